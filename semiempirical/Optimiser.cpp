// BFGS minimisation of the MINDO/3 heat of formation (Nocedal and Wright, Numerical
// Optimization, 2nd ed., ch. 6): inverse-Hessian update, first-step scaling (6.20), and a
// trust radius on the largest atomic move in place of a line search, so that one step costs
// one SCF and one gradient unless the heat rises.
#include "semiempirical/Optimiser.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace Mindo3 {

namespace {

// The start guess of the inverse Hessian is the identity over this force constant, about
// that of a bond stretch, so that the first step moves no atom far.
constexpr double startForceConstant = 500.0; // kcal/mol/angstrom^2
// A step that raises the heat by more than this is rejected: below it, the SCF's own noise.
constexpr double heatTolerance = 1e-5; // kcal/mol
// Below this trust radius no step makes progress any more.
constexpr double smallestTrustRadius = 1e-6; // angstrom

double largestAtomMove(const Eigen::VectorXd& step) {
    double largest = 0.0;
    for (Eigen::Index a = 0; a + 2 < step.size(); a += 3)
        largest = std::max(largest, step.segment<3>(a).norm());
    return largest;
}

} // namespace

OptimisationResult optimiseGeometry(const std::vector<Atom>& atoms, const JobSettings& settings,
                                    const OptimisationCallback& onStep) {
    const auto start = std::chrono::steady_clock::now();
    OptimisationResult result;
    result.atoms = atoms;
    result.error = jobError(atoms, settings, 2);
    if (!result.error.empty())
        return result;

    Evaluator evaluator(atoms, settings);
    Eigen::VectorXd x = evaluator.positions();
    Eigen::VectorXd reported = x; // the last geometry given to the callback
    auto finish = [&](OptimisationResult& r) -> OptimisationResult& {
        r.atoms = atomsAt(atoms, reported);
        r.scfIterations = evaluator.totalScfIterations;
        r.times = evaluator.times;
        r.times.other = std::max(
            0.0, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                     r.times.scf - r.times.gradient);
        return r;
    };
    ++result.evaluations;
    if (!evaluator.evaluate(x)) {
        result.error = evaluator.error + " at the start geometry";
        return finish(result);
    }
    double heat = evaluator.heat;
    Eigen::VectorXd g = evaluator.gradient;
    result.startHeat = heat;
    result.heatOfFormation = heat;
    result.gradientNorm = g.norm();
    auto report = [&](int step) {
        reported = x;
        if (!onStep)
            return true;
        OptimisationStep s;
        s.step = step;
        s.atoms = atomsAt(atoms, x);
        s.heatOfFormation = heat;
        s.gradientNorm = g.norm();
        s.scfIterations = evaluator.scfIterations;
        return onStep(s);
    };
    if (!report(0)) {
        result.stopped = true;
        return finish(result);
    }
    if (g.norm() >= settings.gradientThreshold && settings.symmetryBreaking > 0.0) {
        // A symmetric start keeps a symmetric gradient, and the optimisation would end on the
        // symmetric stationary point even where that is a saddle (CH3BH2 from a staggered
        // start). The search goes on from a slightly distorted copy of the start; the start
        // itself stays step 0.
        Eigen::VectorXd distorted = x;
        std::uint32_t state = 20250101u;
        for (Eigen::Index i = 0; i < x.size(); ++i) {
            state = state * 1664525u + 1013904223u; // Numerical Recipes' LCG: reproducible
            distorted(i) +=
                settings.symmetryBreaking * (static_cast<double>(state >> 8) / 16777216.0 - 0.5);
        }
        ++result.evaluations;
        if (!evaluator.evaluate(distorted)) {
            result.error = evaluator.error + " near the start geometry";
            return finish(result);
        }
        x = distorted;
        heat = evaluator.heat;
        g = evaluator.gradient;
    }

    const Eigen::Index n = x.size();
    Eigen::MatrixXd inverseHessian = Eigen::MatrixXd::Identity(n, n) / startForceConstant;
    bool scaled = false;
    double trust = settings.trustRadius;
    while (true) {
        if (g.norm() < settings.gradientThreshold) {
            result.converged = true;
            break;
        }
        if (result.steps >= settings.maxSteps) {
            result.stepLimitReached = true;
            break;
        }
        Eigen::VectorXd step = -inverseHessian * g;
        if (!(step.dot(g) < 0.0)) {
            // The update lost positive definiteness to rounding: start it afresh.
            inverseHessian = Eigen::MatrixXd::Identity(n, n) / startForceConstant;
            scaled = false;
            step = -inverseHessian * g;
        }
        const double move = largestAtomMove(step);
        if (move > trust)
            step *= trust / move;
        ++result.evaluations;
        const Eigen::VectorXd trial = x + step;
        if (!evaluator.evaluate(trial)) {
            result.error = evaluator.error + " at step " + std::to_string(result.steps + 1);
            // The accepted geometry's heat and gradient stay those reported.
            return finish(result);
        }
        if (evaluator.heat > heat + heatTolerance) {
            trust = 0.25 * largestAtomMove(step);
            if (trust < smallestTrustRadius) {
                result.error = "no step lowers the heat any more (gradient norm " +
                               std::to_string(g.norm()) + " kcal/mol/A)";
                break;
            }
            continue;
        }
        const Eigen::VectorXd y = evaluator.gradient - g;
        const double ys = y.dot(step);
        if (ys > 1e-10 * y.norm() * step.norm()) {
            if (!scaled) {
                inverseHessian = Eigen::MatrixXd::Identity(n, n) * (ys / y.squaredNorm());
                scaled = true;
            }
            // H+ = (I - rho s y^T) H (I - rho y s^T) + rho s s^T, rho = 1 / y.s (6.17).
            const double rho = 1.0 / ys;
            const Eigen::VectorXd hy = inverseHessian * y;
            const double yhy = y.dot(hy);
            inverseHessian += (rho * rho * yhy + rho) * step * step.transpose() -
                              rho * (hy * step.transpose() + step * hy.transpose());
        }
        if (largestAtomMove(step) >= 0.99 * trust)
            trust = std::min(settings.trustRadius, 2.0 * trust);
        x = trial;
        heat = evaluator.heat;
        g = evaluator.gradient;
        ++result.steps;
        result.heatOfFormation = heat;
        result.gradientNorm = g.norm();
        if (!report(result.steps)) {
            result.stopped = true;
            break;
        }
    }
    return finish(result);
}

} // namespace Mindo3
