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
// The converged geometry is checked from a distortion this many times larger than the one
// at the start, and counts as a saddle point when the heat then falls by more than this.
constexpr double checkDistortion = 2.0;
constexpr double saddleDrop = 1e-3; // kcal/mol
// Below this trust radius no step makes progress any more.
constexpr double smallestTrustRadius = 1e-6; // angstrom

// Lindh's model Hessian (Lindh, Bernhardsson, Karlstroem and Malmqvist, Chem. Phys. Lett.
// 241, 423 (1995)): stretches k_r rho_ij and bends k_phi rho_ij rho_jk over all pairs and
// triples, rho_ij = exp(alpha_ij (r_ref,ij^2 - r_ij^2)) by the rows of the two elements.
// Torsions are left to the constant added below and to the BFGS updates.
int lindhRow(int z) {
    return z <= 2 ? 0 : (z <= 10 ? 1 : 2);
}

// clang-format off
constexpr double lindhAlpha[3][3] = {{1.0000, 0.3949, 0.3949},   // bohr^-2
                                     {0.3949, 0.2800, 0.2800},
                                     {0.3949, 0.2800, 0.2800}};
constexpr double lindhReference[3][3] = {{1.35, 2.10, 2.53},       // bohr
                                         {2.10, 2.87, 3.40},
                                         {2.53, 3.40, 3.40}};
// clang-format on
constexpr double hartreePerBohr2 = 627.509474 / (0.529177210903 * 0.529177210903); // kcal/mol/A^2
constexpr double lindhStretch = 0.45 * hartreePerBohr2;                            // kcal/mol/A^2
constexpr double lindhBend = 0.15 * 627.509474;                                    // kcal/mol/rad^2
// Added to every diagonal element: soft torsions and the rigid motions get a finite step.
constexpr double modelFloor = 10.0; // kcal/mol/A^2
// Pairs and triples weighing less than this add nothing worth the time.
constexpr double smallestWeight = 1e-3;

Eigen::MatrixXd modelHessian(const std::vector<Atom>& atoms, const Eigen::VectorXd& x) {
    const auto n = static_cast<Eigen::Index>(atoms.size());
    Eigen::MatrixXd h = Eigen::MatrixXd::Identity(3 * n, 3 * n) * modelFloor;
    Eigen::MatrixXd rho = Eigen::MatrixXd::Zero(n, n);
    const double bohr = 0.529177210903;
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < i; ++j) {
            const int ri = lindhRow(atoms[static_cast<std::size_t>(i)].atomicNumber);
            const int rj = lindhRow(atoms[static_cast<std::size_t>(j)].atomicNumber);
            const Eigen::Vector3d d = x.segment<3>(3 * i) - x.segment<3>(3 * j);
            const double r = d.norm() / bohr;
            const double reference = lindhReference[ri][rj];
            rho(i, j) = rho(j, i) = std::exp(lindhAlpha[ri][rj] * (reference * reference - r * r));
            if (rho(i, j) < smallestWeight)
                continue;
            const Eigen::Vector3d u = d.normalized();
            const Eigen::Matrix3d block = lindhStretch * rho(i, j) * u * u.transpose();
            h.block<3, 3>(3 * i, 3 * i) += block;
            h.block<3, 3>(3 * j, 3 * j) += block;
            h.block<3, 3>(3 * i, 3 * j) -= block;
            h.block<3, 3>(3 * j, 3 * i) -= block;
        }
    for (Eigen::Index j = 0; j < n; ++j)
        for (Eigen::Index i = 0; i < n; ++i) {
            if (i == j || rho(i, j) < smallestWeight)
                continue;
            for (Eigen::Index k = 0; k < i; ++k) {
                if (k == j || rho(i, j) * rho(j, k) < smallestWeight)
                    continue;
                // Wilson's B vectors of the angle i-j-k.
                const Eigen::Vector3d u = x.segment<3>(3 * i) - x.segment<3>(3 * j);
                const Eigen::Vector3d v = x.segment<3>(3 * k) - x.segment<3>(3 * j);
                const double lu = u.norm(), lv = v.norm();
                const double cosine = u.dot(v) / (lu * lv);
                const double sine = std::sqrt(std::max(0.0, 1.0 - cosine * cosine));
                if (sine < 1e-3)
                    continue; // a linear angle has no single bending direction
                const Eigen::Vector3d bi = (cosine * u / lu - v / lv) / (lu * sine);
                const Eigen::Vector3d bk = (cosine * v / lv - u / lu) / (lv * sine);
                const Eigen::Vector3d bj = -bi - bk;
                const double force = lindhBend * rho(i, j) * rho(j, k);
                const Eigen::Index index[3] = {i, j, k};
                const Eigen::Vector3d* b[3] = {&bi, &bj, &bk};
                for (int p = 0; p < 3; ++p)
                    for (int q = 0; q < 3; ++q)
                        h.block<3, 3>(3 * index[p], 3 * index[q]) +=
                            force * (*b[p]) * b[q]->transpose();
            }
        }
    return h;
}

// Far from the minimum the gradient need not be exact to point downhill. The SCF's error in
// the gradient grows as the square root of its energy threshold (about 1e-3 kcal/mol/A at
// 1e-9 eV); this keeps it near 1 % of the gradient norm, and at the engine's own threshold
// once the norm is down to 0.1 kcal/mol/A.
double scfThreshold(double gradientNorm) {
    return std::clamp(1e-7 * gradientNorm * gradientNorm, 1e-9, 1e-5); // eV
}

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
        r.times = evaluator.timesSince(start);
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
    // A symmetric start keeps a symmetric gradient, and the optimisation would end on the
    // symmetric stationary point even where that is a saddle (CH3BH2 from a staggered start
    // ends 6.7 kcal/mol above its minimum). The search goes on from a slightly distorted copy
    // of the start (the start itself stays step 0), and a converged geometry is distorted
    // once more and followed down again: a saddle point falls away, a minimum comes back.
    std::uint32_t state = 20250101u;
    auto distort = [&](double amplitude) {
        ++result.evaluations;
        Eigen::VectorXd distorted = x;
        for (Eigen::Index i = 0; i < x.size(); ++i) {
            state = state * 1664525u + 1013904223u; // Numerical Recipes' LCG: reproducible
            distorted(i) += amplitude * (static_cast<double>(state >> 8) / 16777216.0 - 0.5);
        }
        if (!evaluator.evaluate(distorted))
            return false;
        x = distorted;
        heat = evaluator.heat;
        g = evaluator.gradient;
        return true;
    };
    if (g.norm() >= settings.gradientThreshold && settings.symmetryBreaking > 0.0 &&
        !distort(settings.symmetryBreaking)) {
        result.error = evaluator.error + " near the start geometry";
        return finish(result);
    }
    bool checked = settings.symmetryBreaking <= 0.0;
    double convergedHeat = 0.0;

    const Eigen::Index n = x.size();
    Eigen::MatrixXd inverseHessian = modelHessian(atoms, x).inverse();
    bool scaled = true; // the model carries its own scale
    double trust = settings.trustRadius;
    while (true) {
        if (g.norm() < settings.gradientThreshold) {
            if (checked && !(heat < convergedHeat - saddleDrop)) {
                result.converged = true;
                break;
            }
            checked = true;
            convergedHeat = heat;
            if (!distort(checkDistortion * settings.symmetryBreaking)) {
                result.error = evaluator.error + " near the converged geometry";
                return finish(result);
            }
            continue;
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
        evaluator.calculator.convergenceThreshold = scfThreshold(g.norm());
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
