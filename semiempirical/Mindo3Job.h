// What the MINDO/3 geometry optimisation and harmonic frequencies share: their settings, the
// one-line refusal of molecules they cannot take, and one evaluation of heat and analytic
// gradient at a given geometry, timed by part.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "model/Molecule.h"
#include "semiempirical/Mindo3Calculator.h"

namespace Mindo3 {

// Larger molecules are refused: the dense n^3 SCF would keep the window waiting for minutes.
inline constexpr int maxAtoms = 300;

struct JobSettings {
    int charge = 0;                 // net charge; the engine is closed-shell
    double gradientThreshold = 0.1; // kcal/mol/angstrom, Euclidean norm of the 3N components
    int maxSteps = 500;             // accepted optimisation steps
    int maxScfIterations = 200;     // diagonalisations per SCF
    double trustRadius = 0.3;       // angstrom: the largest move of any atom in one step
    // angstrom: the optimisation starts its search from the start moved by up to half this
    // in each coordinate (pseudo-random, reproducible), so that symmetry does not hold it
    // on a saddle point; 0 keeps the start's symmetry.
    double symmetryBreaking = 0.01;
    double hessianStep = 5e-3;   // angstrom: central-difference step of the Hessian
    bool writeDebugFile = false; // the engine's "debug" file (last SCF only)
    // Asked before every SCF iteration when set: false ends the job, which then reports
    // `stoppedError`.
    std::function<bool()> keepGoing;
};

inline constexpr const char* stoppedError = "stopped";

// Empty when the job can run on these atoms with these settings; otherwise one line saying
// why (too many or too few atoms, an element or pair without parameters, coincident atoms,
// coordinates that are not finite, an odd number of electrons, impossible settings).
std::string jobError(const std::vector<Atom>& atoms, const JobSettings& settings, int minimumAtoms);

// Seconds spent in each part of a job.
struct JobTimes {
    double scf = 0.0;      // core Hamiltonian, SCF and heat of formation
    double gradient = 0.0; // analytic gradients
    double other = 0.0;    // everything else: the optimiser's algebra, the Hessian's analysis
};

// Heat and gradient at given positions with one calculator, whose density carries over as
// the next start. The first SCF runs from two start densities and keeps the lower solution;
// a later SCF that misses its limit is tried once more from the Hueckel density.
class Evaluator {
public:
    Evaluator(const std::vector<Atom>& atoms, const JobSettings& settings);

    // Positions as 3N coordinates (x, y, z per atom, angstrom). False when the SCF did not
    // converge; `error` then says so.
    bool evaluate(const Eigen::VectorXd& positions);
    Eigen::VectorXd positions() const;
    // The times so far of a job that began at `start`: what the evaluations did not take
    // counts as `other`.
    JobTimes timesSince(std::chrono::steady_clock::time_point start) const;

    Mindo3Calculator calculator;
    double heat = 0.0;        // kcal/mol
    Eigen::VectorXd gradient; // 3N, kcal/mol/angstrom
    int scfIterations = 0;    // of the last evaluation
    int totalScfIterations = 0;
    std::string error;
    JobTimes times;

private:
    bool firstEvaluation = true;
    bool runScf();
    bool continueScf();
    bool lowestOfTwoStarts();
};

struct HeatResult {
    std::string error;            // one line when refused or the SCF failed; empty otherwise
    double heatOfFormation = 0.0; // kcal/mol
    int scfIterations = 0;        // diagonalisations, both start densities together
    bool converged = false;
};

// The heat of formation as the optimiser sees its start: the lower SCF solution of the
// Hueckel and the diagonal start densities, with DIIS. One atom is enough.
HeatResult heatOfFormation(const std::vector<Atom>& atoms, const JobSettings& settings = {});

// The atoms at the given 3N positions (x, y, z per atom), everything else as given.
std::vector<Atom> atomsAt(const std::vector<Atom>& atoms, const Eigen::VectorXd& positions);

} // namespace Mindo3
