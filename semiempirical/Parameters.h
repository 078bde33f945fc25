// Parameters of the semi-empirical engine: per-element basis, Hueckel and MINDO/3 values,
// the MINDO/3 pair parameters and the STO-6G expansions.
#pragma once

#include <array>

namespace Semiempirical {

// Rows 0..18 of the element tables; row 0 is an empty dummy row.
inline constexpr int maxElement = 18;
inline constexpr double evToKcalPerMol = 23.06054923;
inline constexpr double e2 = 14.399; // eV * angstrom

struct ElementParameters {
    int n;         // principal quantum number of the valence shell
    int orbitals;  // valence orbitals: 0, 1 or 4
    int electrons; // valence electrons, also the MINDO/3 core charge
    double zetaS;  // Slater exponents [bohr^-1]
    double zetaP;
    double ionisationS; // valence-state orbital energies [eV]
    double ionisationP;
    double uss; // MINDO/3 one-centre one-electron energies [eV]
    double upp;
    double gss; // one-centre Coulomb integrals [eV]
    double gsp;
    double gpp;
    double gp2;
    double hsp; // one-centre exchange integrals [eV]
    double hp2;
    double g;            // one-centre value of the two-centre repulsion [eV]
    double heatOfAtom;   // heat of formation of the free atom [kcal/mol]
    double energyOfAtom; // electronic energy of the free atom [eV]
};

// The row of element z; an all-zero row (no orbitals, no electrons) outside 0..18, so that
// unknown atoms take part in nothing instead of being looked up out of bounds.
const ElementParameters& elementParameters(int z);

inline bool inElementTable(int z) {
    return z >= 0 && z <= maxElement;
}

// MINDO/3 pair parameters of elements a and b (alpha in 1/angstrom, beta dimensionless);
// `found` is false for a pair the parameter set does not cover.
struct PairParameters {
    double alpha = 0.0;
    double beta = 0.0;
    bool found = false;
};
PairParameters pairParameters(int a, int b);

// STO-6G: six primitive exponents (for zeta = 1) and coefficients of one shell.
struct Sto6gShell {
    std::array<double, 6> exponents;
    std::array<double, 6> coefficients;
};
// Row l + 2n - 2: 0 = 1s, 1 unused, 2 = 2s, 3 = 2p, 4 = 3s, 5 = 3p.
inline constexpr int sto6gRowCount = 6;
const Sto6gShell& sto6gShell(int row);

// "S ", "PX", "PY", "PZ".
const char* orbitalLabel(int type);

} // namespace Semiempirical
