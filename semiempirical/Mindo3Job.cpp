// The refusal checks and the timed heat-and-gradient evaluation shared by the MINDO/3 jobs.
#include "semiempirical/Mindo3Job.h"

#include <chrono>
#include <cmath>

namespace Mindo3 {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// The checks run in order and the first that fails gives the only line returned. A throwaway
// calculator is built only so that Mindo3Error can judge the elements, pairs, geometry and
// electron count.
std::string jobError(const std::vector<Atom>& atoms, const JobSettings& settings,
                     int minimumAtoms) {
    const std::size_t count = atoms.size();
    if (count > static_cast<std::size_t>(maxAtoms))
        return "MINDO/3 takes at most " + std::to_string(maxAtoms) + " atoms; this molecule has " +
               std::to_string(count);
    if (count < static_cast<std::size_t>(minimumAtoms))
        return "this needs at least " + std::to_string(minimumAtoms) + " atoms; the molecule has " +
               std::to_string(count);
    // Written as negated comparisons so that NaN fails too: NaN > 0 is false, so the negation
    // rejects it.
    if (!(settings.gradientThreshold > 0.0) || !std::isfinite(settings.gradientThreshold))
        return "the gradient threshold must be a positive number";
    if (!(settings.trustRadius > 0.0) || !(settings.hessianStep > 0.0) ||
        !std::isfinite(settings.trustRadius) || !std::isfinite(settings.hessianStep))
        return "the step sizes must be positive numbers";
    // Zero steps is accepted, so only the start is evaluated; an SCF needs at least one iteration.
    if (settings.maxScfIterations < 1 || settings.maxSteps < 0)
        return "the step and SCF iteration limits must be positive";
    Mindo3Calculator calculator(atoms);
    // Set before Mindo3Error, because the charge changes the electron count it judges.
    calculator.charge = settings.charge;
    return calculator.Mindo3Error();
}

Evaluator::Evaluator(const std::vector<Atom>& atoms, const JobSettings& settings)
    : calculator(atoms) {
    calculator.charge = settings.charge;
    calculator.maxIterations = settings.maxScfIterations;
    calculator.writeDebugFile = settings.writeDebugFile;
    // Always on here; continueScf turns it off only for its fallback and then back on.
    calculator.useDiis = true;
    calculator.keepGoing = settings.keepGoing;
}

// Example: 10 s elapsed, 7 s of SCF and 2 s of gradient give 1 s of other. The max keeps rounding
// from making it negative.
JobTimes Evaluator::timesSince(std::chrono::steady_clock::time_point start) const {
    JobTimes t = times;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.other = std::max(0.0, elapsed - t.scf - t.gradient);
    return t;
}

Eigen::VectorXd Evaluator::positions() const {
    // Layout is x0, y0, z0, x1, and so on, the same that evaluate and atomsAt read.
    Eigen::VectorXd x(3 * static_cast<Eigen::Index>(calculator.atoms.size()));
    for (std::size_t a = 0; a < calculator.atoms.size(); ++a) {
        const auto i = static_cast<Eigen::Index>(3 * a);
        x(i) = calculator.atoms[a].x;
        x(i + 1) = calculator.atoms[a].y;
        x(i + 2) = calculator.atoms[a].z;
    }
    return x;
}

// Writes the positions into the calculator before any check, so a refused geometry stays in the
// calculator. Mindo3Error is asked again at each geometry because coincident atoms and bad
// coordinates depend on where the atoms are.
bool Evaluator::evaluate(const Eigen::VectorXd& positions) {
    for (std::size_t a = 0; a < calculator.atoms.size(); ++a) {
        const auto i = static_cast<Eigen::Index>(3 * a);
        calculator.atoms[a].x = positions(i);
        calculator.atoms[a].y = positions(i + 1);
        calculator.atoms[a].z = positions(i + 2);
    }
    error = calculator.Mindo3Error();
    if (!error.empty())
        return false;
    const auto scfStart = std::chrono::steady_clock::now();
    // Only the first geometry compares two start densities; later ones start from the density the
    // calculator still holds.
    const bool converged = firstEvaluation ? lowestOfTwoStarts() : continueScf();
    firstEvaluation = false;
    times.scf += secondsSince(scfStart);
    if (!converged) {
        // Asks keepGoing once more: if it now says stop, the failure is reported as stoppedError
        // rather than as non-convergence.
        error = calculator.keepGoing && !calculator.keepGoing()
                    ? stoppedError
                    : "the SCF did not converge within " +
                          std::to_string(calculator.maxIterations) + " iterations";
        return false;
    }
    const auto gradientStart = std::chrono::steady_clock::now();
    Eigen::MatrixXd rows;
    calculator.Gradient(rows);
    // Flattens the atomCount x 3 rows into the same 3a + k layout as the positions.
    gradient.resize(rows.rows() * 3);
    for (Eigen::Index a = 0; a < rows.rows(); ++a)
        for (Eigen::Index k = 0; k < 3; ++k)
            gradient(3 * a + k) = rows(a, k);
    times.gradient += secondsSince(gradientStart);
    return true;
}

bool Evaluator::runScf() {
    heat = calculator.HeatOfFormation();
    scfIterations += calculator.iteration;
    totalScfIterations += calculator.iteration;
    // Both are needed: the heat is NaN when MINDO/3 is refused, whatever the converged flag says.
    return calculator.converged && std::isfinite(heat);
}

bool Evaluator::continueScf() {
    // Counts this evaluation only; totalScfIterations keeps growing across evaluations.
    scfIterations = 0;
    if (runScf())
        return true;
    // A start density far from this geometry's can oscillate, and so can an extrapolation;
    // the plain SCF from the Hueckel start is the fallback.
    calculator.huckelDone = false;
    calculator.useDiis = false;
    const bool converged = runScf();
    calculator.useDiis = true;
    return converged;
}

// The SCF equations can have more than one solution, and the Hueckel start does not always
// lead to the lowest (NF3 after its rearrangement: 108 kcal/mol above the ground state).
// A second SCF from the diagonal start density decides; later geometries follow by continuity.
bool Evaluator::lowestOfTwoStarts() {
    const bool huckelConverged = continueScf();
    const double huckelHeat = heat;
    // Saved so that the Hueckel solution can be restored if the diagonal one loses.
    const Eigen::MatrixXd huckelDensity = calculator.density;
    const int huckelIterations = scfIterations;
    calculator.DiagonalStartDensity();
    // Set after the diagonal density so that the SCF keeps that density instead of rebuilding the
    // Hueckel start.
    calculator.huckelDone = true;
    const bool diagonalConverged = runScf();
    scfIterations += huckelIterations;
    // Example: Hueckel 50 kcal/mol, diagonal 40 kcal/mol, both converged: the diagonal solution
    // stays. A diagonal run that did not converge never wins.
    if (diagonalConverged && (!huckelConverged || heat < huckelHeat))
        return true;
    heat = huckelHeat;
    // Restored so that the next geometry continues from the Hueckel solution's density.
    calculator.density = huckelDensity;
    return huckelConverged;
}

HeatResult heatOfFormation(const std::vector<Atom>& atoms, const JobSettings& settings) {
    HeatResult result;
    // One atom is enough here, where the optimiser asks for two.
    result.error = jobError(atoms, settings, 1);
    if (!result.error.empty())
        return result;
    Evaluator evaluator(atoms, settings);
    // Also computes the gradient, which this result does not report.
    result.converged = evaluator.evaluate(evaluator.positions());
    result.error = evaluator.error;
    result.heatOfFormation = evaluator.heat;
    result.scfIterations = evaluator.scfIterations;
    return result;
}

std::vector<Atom> atomsAt(const std::vector<Atom>& atoms, const Eigen::VectorXd& positions) {
    // A copy: only x, y and z are overwritten, and the caller's atoms are left unchanged.
    std::vector<Atom> result = atoms;
    for (std::size_t a = 0; a < result.size(); ++a) {
        const auto i = static_cast<Eigen::Index>(3 * a);
        result[a].x = positions(i);
        result[a].y = positions(i + 1);
        result[a].z = positions(i + 2);
    }
    return result;
}

} // namespace Mindo3
