// The semi-empirical engine's base: STO-6G basis over a vector of atoms, overlap integrals
// and their derivatives, the extended Hueckel solution, Wiberg-type bond indices and the
// diagnostic dumps of basis-sized matrices.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "model/Molecule.h"

// One contracted STO-6G valence orbital.
struct BasisFunction {
    int atom = 0;                         // 0-based index into the atom vector
    int type = 0;                         // 0 = s, 1 = px, 2 = py, 3 = pz
    double orbitalEnergy = 0.0;           // valence-state energy [eV]
    std::array<double, 6> exponents{};    // zeta^2 times the expansion exponents [bohr^-2]
    std::array<double, 6> coefficients{}; // expansion coefficients
};

// x^p with the engine's conventions: 0^0 = 1, 0^p = 0 otherwise (also for negative p),
// 1^p = 1, fast paths for 2, 3, 0.5, -0.5, and |x|^p for the rest.
double Power(double x, double p);
double DistanceSquared(const std::array<double, 3>& a, const std::array<double, 3>& b);

class HuckelCalculator {
public:
    // Works on its own copy of the atoms (with valenceElectrons and orbitalCount filled in):
    // the caller's vector is never written. Every result is a function of the positions in
    // `atoms` at the time of the call; move them there to compute at another geometry.
    explicit HuckelCalculator(const std::vector<Atom>& atomVector);

    std::vector<Atom> atoms;
    std::vector<BasisFunction> basis;
    std::vector<int> firstFunction; // per atom: index of its first basis function
    int atomCount = 0;
    int basisCount = 0;
    int occupiedCount = 0;
    bool huckelDone = false;
    // Set by RunHuckel when the overlap matrix is (numerically) singular or not finite:
    // coincident atoms or non-finite coordinates. The solution is then not meaningful.
    bool overlapSingular = false;

    Eigen::VectorXd orbitalEnergies; // ascending [eV]
    Eigen::MatrixXd orbitals;        // columns: orbitals in the Loewdin-orthogonalised basis
    Eigen::MatrixXd density;         // P = 2 C_occ C_occ^T
    Eigen::MatrixXd bondOrders;      // atomCount x atomCount, symmetric

    // The diagnostic dumps go to this file in the working directory, only while
    // writeDebugFile is set (an empty name also keeps them off).
    bool writeDebugFile = false;
    std::string debugFileName = "debug";

    void BuildBasis();

    double Overlap(const BasisFunction& f, const BasisFunction& g) const;
    // dS(f, g)/dA_k for the atom A of f [1/angstrom]; analytic and by differences.
    double OverlapDerivative(const BasisFunction& f, const BasisFunction& g, int k) const;
    double OverlapDerivativeCentral(const BasisFunction& f, const BasisFunction& g, int k);
    double OverlapDerivativeFourPoint(const BasisFunction& f, const BasisFunction& g, int k);
    // The whole overlap matrix, computed atom pair by atom pair (shared primitives).
    Eigen::MatrixXd OverlapMatrix() const;

    double RunHuckel(); // returns the Hueckel energy [eV]
    void FormDensity();
    void ComputeBondOrders();
    double BondOrder(int i, int j) const; // 0 for indices outside the molecule
    double OrbitalEnergy(int k) const;    // 0 for indices outside the basis
    int ElectronCount(int charge) const;

    // Diagnostic dumps into the debug file, one open per dump. DumpMatrix prints the leading
    // basisCount x basisCount block (or less when the matrix is smaller).
    void DumpMatrix(const Eigen::MatrixXd& matrix) const;
    void DumpOrbitals() const;
    void DumpDensity() const;
    void DumpOverlapAnalysis();
    void PrintBondOrders() const; // standard output

    // The texts of the dumps, as written.
    std::string FormatMatrix(const Eigen::MatrixXd& matrix) const;
    std::string FormatOrbitals() const;
    std::string FormatDensity() const;
    std::string FormatBondOrders() const;
    // Appends (or, with truncate, writes afresh) one piece of text to the debug file.
    void WriteDebug(const std::string& text, bool truncate = false) const;

protected:
    std::array<double, 3> Position(int atom) const;
    static double& Coordinate(Atom& atom, int k);
    // Overlaps between the shell of f (its s, or the three p of its atom) and that of g;
    // entry [i][j] is for direction i of f's shell and j of g's (0 for an s shell).
    void ShellOverlaps(const BasisFunction& f, const BasisFunction& g, double result[3][3]) const;
    // The derivatives of ShellOverlaps with respect to the centre of f [1/angstrom]:
    // result[k][i][j] for direction k; the same values as OverlapDerivative, sharing the
    // primitive exponentials between all directions and functions of the two shells.
    void ShellOverlapDerivatives(const BasisFunction& f, const BasisFunction& g,
                                 double result[3][3][3]) const;
    std::string BasisLabel(int function) const;
};

// The two-character element symbol, "X " outside the table.
const char* atomSymbol(int atomicNumber);
