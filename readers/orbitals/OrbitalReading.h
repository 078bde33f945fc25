// Shared by the readers of orbital files (Molden, formatted checkpoint, printed outputs): a
// basis and orbital sets as a file lists them, the program conventions that turn them into
// the canonical form of model/Orbitals.h, and the choice of convention by the orthonormality
// test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <Eigen/Dense>

#include "model/Orbitals.h"

namespace orbitalread {

// A shell as the file lists it; for an sp shell the reader lists an s and a p shell.
struct RawShell {
    int atom = 0;
    std::array<double, 3> centreBohr{};
    int l = 0;
    bool pure = false;
    std::vector<double> exponents;
    std::vector<double> coefficients;
};

// Coefficients as the file orders them (rows: the file's functions, shell by shell).
struct RawSet {
    Spin spin = Spin::restricted;
    std::vector<double> energies;
    std::vector<double> occupations;
    std::vector<std::string> symmetries;
    Eigen::MatrixXd coefficients;
};

// Component orders of a file, as monomial names ("xxy") per l; nullptr: canonical order.
using CartesianOrder = const char* const*;

struct ProgramConvention {
    const char* name = "standard";
    // The file's contraction coefficients multiply unnormalised primitives.
    bool unnormalisedPrimitives = false;
    // The file's contracted functions are not normalised: its orbital coefficients belong to
    // the contraction as written.
    bool unnormalisedContractions = false;
    // Every cartesian component of the file carries the normalisation of x^l (xy of a d
    // shell is not normalised); otherwise each component is normalised on its own.
    bool axisNormalisedCartesians = false;
    // Cartesian functions of l >= 2 carry a further factor sqrt((2l-1)!!) (their norm is
    // that factor): with the above, the monomials times N_l without its 1/sqrt((2l-1)!!).
    bool cartesiansTimesDoubleFactorial = false;
    // Pure components with |m| = 3 or 4 have the opposite sign (those of h with |m| = 5 not).
    bool flipPureComponents34 = false;
    // Cartesian orders for l = 0..5 (nullptr entries: canonical).
    std::array<CartesianOrder, 6> cartesianOrder{};
};

// Cartesian orders that files use.
extern const std::array<CartesianOrder, 6> moldenCartesianOrder;
extern const std::array<CartesianOrder, 6> gaussianCartesianOrder;

// The basis in canonical form and each set's coefficients carried over to it. Sets whose row
// count does not match the basis keep no coefficients.
Orbitals buildOrbitals(const std::vector<RawShell>& shells, const std::vector<RawSet>& sets,
                       const ProgramConvention& convention);

// Tries the conventions in order and keeps the first whose orbitals pass the orthonormality
// test (largest |C^T S C - 1| at most `tolerance`). When none passes, the first one is kept
// with a warning naming the worst deviation.
Orbitals chooseConvention(const std::vector<RawShell>& shells, const std::vector<RawSet>& sets,
                          const std::vector<ProgramConvention>& candidates, double tolerance);

// HOMO of a set: the occupied orbital of the highest energy (-1 when none is occupied).
int highestOccupied(const OrbitalSet& set);

// "file:line: text", the one line readers give when a block cannot be read.
std::string placeText(const std::string& path, int line, std::string_view what);

} // namespace orbitalread
