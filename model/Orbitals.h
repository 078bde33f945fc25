// Molecular orbitals as a file gives them: the Gaussian basis (shells on atoms), the orbital
// coefficients over it, energies, occupations and labels, and a plain, exact evaluation of
// basis functions and orbitals at a point and of the basis overlap matrix. Every reader turns
// its program's conventions into the one canonical form described here, so that whatever
// draws, writes or tests orbitals knows a single convention.
//
// Canonical form
// --------------
// Units: bohr for positions, bohr^-2 for exponents, hartree for energies.
//
// Radial part of a shell of angular momentum l with exponents a_k and coefficients c_k:
//     R(r) = sum_k c_k * N_l(a_k) * exp(-a_k r^2),
//     N_l(a) = (2a/pi)^(3/4) * (4a)^(l/2) / sqrt((2l-1)!!),
// where N_l(a) normalises the primitive x^l exp(-a r^2). The coefficients are scaled so that
// the contracted function x^l R(r) is normalised to 1 (readers renormalise after applying the
// program's own convention). Every basis function below is then normalised to 1.
//
// Cartesian shells: one function per monomial x^a y^b z^c with a + b + c = l, in the order
//     for a = l down to 0: for b = l - a down to 0: c = l - a - b
//   p: x y z
//   d: xx xy xz yy yz zz
//   f: xxx xxy xxz xyy xyz xzz yyy yyz yzz zzz
//   g: xxxx xxxy xxxz xxyy xxyz xxzz xyyy xyyz xyzz xzzz yyyy yyyz yyzz yzzz zzzz
//   h: xxxxx xxxxy xxxxz xxxyy xxxyz xxxzz xxyyy xxyyz xxyzz xxzzz xyyyy xyyyz xyyzz xyzzz
//      xzzzz yyyyy yyyyz yyyzz yyzzz yzzzz zzzzz
// Each component is normalised to 1 on its own: x^a y^b z^c R(r) times
//     sqrt((2l-1)!! / ((2a-1)!! (2b-1)!! (2c-1)!!))
// (so xy of a d shell is sqrt(3) xy R(r)). A reader of a program that normalises only the
// x^l-type components (xy unnormalised) scales its coefficients into this form.
//
// Pure shells (l >= 2): the 2l+1 real solid harmonics in the order
//     m = 0, +1, -1, +2, -2, ..., +l, -l
// (cos-type "+m", sin-type "-m"), without the Condon-Shortley phase, each normalised to 1:
//   d0 = (2zz - xx - yy)/2, d+1 = sqrt(3) xz, d-1 = sqrt(3) yz, d+2 = sqrt(3)/2 (xx - yy),
//   d-2 = sqrt(3) xy (times R(r)); f+3 is proportional to x^3 - 3xy^2, f-3 to 3x^2y - y^3, and
// every leading term of a +m or -m function is positive. s and p shells are always cartesian
// (p: x y z), whatever `pure` says.
//
// Orbital k of a set is sum_i coefficients(i, k) * phi_i, over the basis functions phi_i in
// basis order: shell by shell, each shell's functions at `Basis::offsets`.
#pragma once

#include <array>
#include <limits>
#include <string>
#include <vector>

#include <Eigen/Dense>

struct Shell {
    int atom = 0;                       // 0-based index into Molecule::atoms
    std::array<double, 3> centreBohr{}; // position of that atom, bohr
    int l = 0;                          // 0 (s) .. 5 (h)
    bool pure = false;                  // ignored for s and p
    std::vector<double> exponents;      // bohr^-2
    std::vector<double> coefficients;   // one per exponent, canonical (see above)

    bool isPure() const { return pure && l >= 2; }
    int functionCount() const { return isPure() ? 2 * l + 1 : (l + 1) * (l + 2) / 2; }
};

struct Basis {
    static constexpr int maxAngularMomentum = 5;

    std::vector<Shell> shells;
    std::vector<int> offsets; // first basis function of each shell
    int functionCount = 0;

    // Fills `offsets` and `functionCount` from `shells`; call after building the shells.
    void index();
};

enum class Spin { restricted, alpha, beta };

// "restricted", "alpha", "beta".
const char* spinText(Spin spin);

struct OrbitalSet {
    Spin spin = Spin::restricted;
    std::vector<double> energies;        // hartree, one per orbital; Orbitals::unknown if unsaid
    std::vector<double> occupations;     // electrons in each orbital (0..2 restricted, 0..1 else)
    std::vector<std::string> symmetries; // as printed ("a1", "B2u"); empty strings if none
    // basis functions x orbitals, canonical order; no columns when the file gives energies
    // (and occupations) without coefficients, and a column of zeros for an orbital the file
    // left out of the ones it printed.
    Eigen::MatrixXd coefficients;
    int homo = -1; // 0-based highest occupied orbital; -1 when nothing is occupied

    int orbitalCount() const { return static_cast<int>(energies.size()); }
    bool hasCoefficients() const { return coefficients.cols() > 0; }
};

struct Orbitals {
    static constexpr double unknown = std::numeric_limits<double>::quiet_NaN();

    Basis basis;                  // empty when the file gives only energies
    std::vector<OrbitalSet> sets; // one restricted set, or an alpha and a beta set
    // The program convention applied in reading ("standard" when none was needed, else the
    // program's name: "ORCA", "Psi4 1.0", "Turbomole", "CFOUR", ...).
    std::string convention = "standard";
    // Largest |C^T S C - 1| over the sets with coefficients, with overlapMatrix(basis);
    // `unknown` when no set has coefficients.
    double orthonormalityDeviation = unknown;
    std::string functions; // "pure", "cartesian" or "mixed" (shells of l >= 2); "" if none
    // One line, no line end: orbitals shown with a doubt (no convention passed the test).
    std::string warning;
    // One line, no line end: the basis or an orbital block could not be read, and where
    // ("file:line: what"); the sets of that block are left out.
    std::string error;
};

// Cartesian exponents (a, b, c) of the components of a shell of angular momentum l, in the
// canonical order. l must be 0..5.
const std::vector<std::array<int, 3>>& cartesianPowers(int l);

// Rows: the shell's functions (pure or cartesian, canonical order); columns: the monomials
// x^a y^b z^c of cartesianPowers(l). Function i = R(r) * sum_j matrix(i, j) * monomial j.
const Eigen::MatrixXd& shellTransform(int l, bool pure);

// N_l(a) above.
double primitiveNormalisation(int l, double exponent);

// Scales `shell.coefficients` so that its x^l contracted function is normalised to 1; returns
// the norm it had before (1 for an already normalised shell).
double normaliseContraction(Shell& shell);

// Name of the "functions" kind of a basis: "pure", "cartesian" or "mixed" by its shells of
// l >= 2, or by the `pure` flags of s and p shells when it has none; "" without shells.
std::string functionsKind(const Basis& basis);

// Values of every basis function at a point (bohr), in basis order; `out` is resized to
// `basis.functionCount`. Exact: no screening.
void basisFunctionValues(const Basis& basis, const std::array<double, 3>& pointBohr,
                         std::vector<double>& out);

// Value of orbital `orbital` (0-based) of `set` at a point (bohr); 0 for a set without
// coefficients or an orbital out of range.
double orbitalValue(const Basis& basis, const OrbitalSet& set, int orbital,
                    const std::array<double, 3>& pointBohr);

// The overlap matrix of the basis (analytic, Obara-Saika), functionCount x functionCount.
Eigen::MatrixXd overlapMatrix(const Basis& basis);

// Largest |C^T S C - 1| of one set's coefficients; 0 for a set without coefficients.
double orthonormalityDeviation(const Eigen::MatrixXd& overlap, const OrbitalSet& set);

// Carries the orbitals into other axes: every centre c becomes rotation * c + shiftBohr and
// each shell's coefficients are turned with it, so that the new orbital at rotation * p +
// shift has the old one's value at p. `rotation` must be a proper rotation.
void rotateOrbitals(Orbitals& orbitals, const Eigen::Matrix3d& rotation,
                    const Eigen::Vector3d& shiftBohr);

// Fills `orthonormalityDeviation` and `functions` of the orbitals from their basis and sets.
void measureOrbitals(Orbitals& orbitals);
