// MINDO/3 on top of the Hueckel engine: one- and two-centre integrals, core-core repulsion,
// the SCF and heat of formation, analytic and finite-difference gradients, a Hessian from
// gradients and a single BFGS update of an inverse Hessian.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "semiempirical/HuckelCalculator.h"
#include "semiempirical/Parameters.h"

class Mindo3Calculator : public HuckelCalculator {
public:
    explicit Mindo3Calculator(const std::vector<Atom>& atomVector);

    using PairTable = std::array<std::array<double, Semiempirical::maxElement + 1>,
                                 Semiempirical::maxElement + 1>;
    PairTable alpha{}; // [Z_A][Z_B], 1/angstrom
    PairTable beta{};  // [Z_A][Z_B], dimensionless

    int maxIterations = 64;
    int iteration = 0;
    double convergenceThreshold = 1e-9; // eV
    double energyChange = 0.0;          // eV
    bool converged = false;             // whether the last SCF met the threshold
    // Diagonalise a DIIS extrapolation of the Fock matrices instead of the last one: the
    // same self-consistent solution in fewer iterations. Off by default, as in the SCF's
    // original form; the optimiser and the frequencies turn it on.
    bool useDiis = false;
    // Net charge of the molecule; the SCF occupies (valence electrons - charge) / 2 orbitals.
    int charge = 0;
    // Asked before every SCF iteration when set: false ends the SCF there, unconverged (the
    // window's Stop reaches a job running beside it this way).
    std::function<bool()> keepGoing;

    Eigen::MatrixXd coreHamiltonian; // F0
    Eigen::MatrixXd oneCentreFock;   // F1
    Eigen::MatrixXd twoCentreFock;   // F2
    Eigen::MatrixXd fock;            // F

    // Empty when MINDO/3 is defined for this molecule at its current geometry and charge;
    // otherwise the reason (an element or a pair without parameters, coincident atoms, bad
    // coordinates, an odd or impossible number of electrons).
    // The energy operations then return NaN and the gradients fill with NaN.
    std::string Mindo3Error() const;

    double OneCentreCoulomb(const BasisFunction& f, const BasisFunction& g) const;
    double OneCentreExchange(const BasisFunction& f, const BasisFunction& g) const;
    double Gamma(const Atom& a, const Atom& b) const;
    double CoreScale(int za, int zb, double r) const;
    double CoreRepulsion() const;

    // Rebuilds F0 whenever the positions differ from those it was built for.
    void BuildCoreHamiltonian();
    void BuildOneCentreTerms();
    void BuildTwoCentreTerms();
    double RunScf();
    double AtomicHeatCorrection() const;
    double HeatOfFormation();
    void DiagonalStartDensity();

    // Gradients of the heat of formation: atomCount x 3, kcal/mol per angstrom.
    void Gradient(Eigen::MatrixXd& gradient);
    void ForwardDifferenceGradient(Eigen::MatrixXd& gradient, double h);
    void BackwardDifferenceGradient(Eigen::MatrixXd& gradient, double h);
    void CentralDifferenceGradient(Eigen::MatrixXd& gradient, double h);
    void FourPointGradient(Eigen::MatrixXd& gradient, double h);
    // 3N x 3N, kcal/mol per angstrom^2, by central differences of analytic gradients.
    void HessianFromGradients(Eigen::MatrixXd& hessian, double h);
    // One BFGS update of an inverse Hessian, starting from the identity, over a steepest-
    // descent step of length h (angstrom). Returns false, leaving the identity, when the
    // gradient vanishes, MINDO/3 is refused or the step shows no positive curvature.
    bool QuasiNewtonUpdate(Eigen::MatrixXd& inverseHessian, double h);

    static std::string FormatGradient(const Eigen::MatrixXd& gradient);
    static std::string FormatHessian(const Eigen::MatrixXd& hessian);
    static void PrintGradient(const Eigen::MatrixXd& gradient);
    static void PrintHessian(const Eigen::MatrixXd& hessian);

private:
    std::string parameterError; // fixed at construction
    Eigen::MatrixXd atomGamma;  // gamma of every atom pair at the current geometry
    // The positions F0 and atomGamma belong to (x, y, z per atom); empty before the first.
    std::vector<double> coreHamiltonianPositions;
    bool CoreHamiltonianCurrent() const;
    // Appends F and its error to the history and returns the DIIS Fock matrix.
    Eigen::MatrixXd ExtrapolatedFock(std::vector<Eigen::MatrixXd>& focks,
                                     std::vector<Eigen::MatrixXd>& errors) const;
    double HeatAtDisplacement(int coordinate, double offset);
    void Displace(int coordinate, double value);
};
