// Benchmarks of the engine and of bond perception: the Hueckel route against its own two
// eigen-decompositions, the distance rule with cell list and all pairs, MINDO/3 of caffeine.
#include <algorithm>
#include <cmath>
#include <memory>

#include <benchmark/benchmark.h>

#include "model/BondPerception.h"
#include "semiempirical/HarmonicFrequencies.h"
#include "semiempirical/Mindo3Calculator.h"
#include "semiempirical/Optimiser.h"
#include "tests/engine/Structures.h"

namespace {

// A flat flake of 100 heavy atoms on a honeycomb lattice (C-C 1.42 A), some of them N and O:
// 400 basis functions, the largest problem the Hueckel route takes.
std::vector<Atom> heavyFlake() {
    std::vector<Structures::Vec> points;
    for (int i = -12; i <= 12; ++i)
        for (int j = -12; j <= 12; ++j)
            for (int b = 0; b < 2; ++b)
                points.push_back({2.46 * i + 1.23 * j + 1.23 * b, 2.1304 * j + 0.71014 * b, 0.0});
    // Sorting the 1250 points (25 × 25 cells, two each) by squared distance from the origin makes
    // the first 100 a roughly round patch around the origin rather than a strip.
    std::sort(points.begin(), points.end(), [](const auto& p, const auto& q) {
        return p[0] * p[0] + p[1] * p[1] < q[0] * q[0] + q[1] * q[1];
    });
    std::vector<Atom> atoms;
    // Element by position in distance order: every k with k % 10 == 3 (3, 13, …, 93) is nitrogen,
    // k = 7, 32, 57, 82 are oxygen, and the rest carbon. That gives 10 N, 4 O and 86 C, with no
    // index matching both tests.
    for (int k = 0; k < 100; ++k)
        atoms.push_back(Structures::makeAtom(k % 10 == 3 ? 7 : (k % 25 == 7 ? 8 : 6),
                                             points[static_cast<std::size_t>(k)]));
    return atoms;
}

std::vector<Atom> moleculeFor(int which) {
    // Argument 0 picks the flake; any other value picks alkylamine(32).
    return which == 0 ? heavyFlake() : Structures::alkylamine(32).atoms;
}

void huckelPerception(benchmark::State& state) {
    auto m = std::make_unique<Molecule>();
    m->atoms = moleculeFor(static_cast<int>(state.range(0)));
    // The bonds are cleared before each perception so that every iteration perceives from scratch
    // rather than appending to the previous run's bonds.
    for (auto _ : state) {
        m->bonds.clear();
        m->perceiveBonds();
        benchmark::DoNotOptimize(m->bonds.data());
    }
    // The calculator is built after the timed loop and on a copy of the atoms, only to report its
    // basis count next to the bond count.
    std::vector<Atom> copy = m->atoms;
    HuckelCalculator c(copy);
    state.counters["basis"] = c.basisCount;
    state.counters["bonds"] = static_cast<double>(m->bonds.size());
}
BENCHMARK(huckelPerception)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The two symmetric eigen-decompositions of the route alone: S and X H X of the same molecule.
void huckelEigenDecompositionsOnly(benchmark::State& state) {
    std::vector<Atom> atoms = moleculeFor(static_cast<int>(state.range(0)));
    HuckelCalculator c(atoms);
    const Eigen::MatrixXd s = c.OverlapMatrix();
    c.RunHuckel();
    // A · diag(E) · Aᵀ is symmetric by construction, so the self-adjoint solver applies to it as
    // it does to the overlap matrix. Both matrices are built once, outside the loop.
    const Eigen::MatrixXd transformed =
        c.orbitals * c.orbitalEnergies.asDiagonal() * c.orbitals.transpose();
    for (auto _ : state) {
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> first(s);
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> second(transformed);
        // DoNotOptimize on both eigenvalue arrays keeps either solver from being dropped as unused
        // work.
        benchmark::DoNotOptimize(first.eigenvalues().data());
        benchmark::DoNotOptimize(second.eigenvalues().data());
    }
    state.counters["basis"] = c.basisCount;
}
BENCHMARK(huckelEigenDecompositionsOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void distanceRule(benchmark::State& state, bool cellList) {
    auto m = std::make_unique<Molecule>();
    // The argument sizes the water box and is also the count used for the atoms/s rate.
    m->atoms = Structures::waterBox(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        m->bonds.clear();
        if (cellList)
            BondPerception::appendDistanceRuleBonds(*m);
        else
            BondPerception::appendDistanceRuleBondsAllPairs(*m);
        benchmark::DoNotOptimize(m->bonds.data());
    }
    // SetComplexityN feeds the argument to the Complexity(oN) fit declared on the cell-list
    // registration.
    state.SetComplexityN(state.range(0));
    state.counters["bonds"] = static_cast<double>(m->bonds.size());
    // kIsIterationInvariantRate multiplies the value by the iteration count and divides by the
    // time, giving a per-second rate.
    state.counters["atoms/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void distanceRuleCellList(benchmark::State& state) {
    distanceRule(state, true);
}
BENCHMARK(distanceRuleCellList)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void distanceRuleAllPairs(benchmark::State& state) {
    distanceRule(state, false);
}
// The all-pairs variant stops at 100000 and runs each size for a single iteration.
BENCHMARK(distanceRuleAllPairs)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

std::vector<Atom> caffeine() {
    Molecule m;
    m.readXyz(SOURCE_DIR "/caffeine.mindo3.xyz");
    return m.atoms;
}

// A fresh calculator each time: Hueckel start, core Hamiltonian, full SCF. Argument 1 keeps
// the debug file (three matrix dumps per iteration).
void mindo3HeatOfFormation(benchmark::State& state) {
    const std::vector<Atom> start = caffeine();
    int iterations = 0;
    for (auto _ : state) {
        // The start geometry is copied and a new calculator is made on each iteration, so no SCF
        // state from an earlier run is reused. The counter reports the last run's SCF iterations.
        std::vector<Atom> atoms = start;
        Mindo3Calculator c(atoms);
        // Argument 1 turns on writeDebugFile, so the two registrations compare the run with and
        // without the debug dumps.
        c.writeDebugFile = state.range(0) == 1;
        benchmark::DoNotOptimize(c.HeatOfFormation());
        iterations = c.iteration;
    }
    state.counters["scfIterations"] = iterations;
}
BENCHMARK(mindo3HeatOfFormation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void mindo3AnalyticGradient(benchmark::State& state) {
    std::vector<Atom> atoms = caffeine();
    Mindo3Calculator c(atoms);
    // The SCF runs once before the loop, so the timing covers Gradient alone.
    c.HeatOfFormation();
    Eigen::MatrixXd gradient;
    for (auto _ : state) {
        c.Gradient(gradient);
        benchmark::DoNotOptimize(gradient.data());
    }
}
BENCHMARK(mindo3AnalyticGradient)->Unit(benchmark::kMillisecond);

// The structure-formula geometry of caffeine that the optimisation starts from.
std::vector<Atom> caffeineStart() {
    Molecule m;
    m.readXyz(SHARED_DATA_DIR "/mindo3/caffeine.xyz");
    return m.atoms;
}

// Splits the job's time into SCF, gradient and the rest, each as a counter in seconds.
void reportTimes(benchmark::State& state, const Mindo3::JobTimes& times) {
    state.counters["scf_s"] = times.scf;
    state.counters["gradient_s"] = times.gradient;
    state.counters["other_s"] = times.other;
}

// BFGS from the start geometry to a gradient norm below 0.1 kcal/mol/A.
void mindo3OptimiseCaffeine(benchmark::State& state) {
    const std::vector<Atom> start = caffeineStart();
    // An empty atom list is taken to mean the shared data file is absent, and the benchmark is
    // skipped rather than timing nothing.
    if (start.empty()) {
        state.SkipWithError("caffeine.xyz not found in the shared data folder");
        return;
    }
    Mindo3::OptimisationResult result;
    for (auto _ : state) {
        // Each iteration optimises from the same start geometry. The counters come from the last
        // result.
        result = Mindo3::optimiseGeometry(start);
        benchmark::DoNotOptimize(result.heatOfFormation);
    }
    state.counters["steps"] = result.steps;
    state.counters["evaluations"] = result.evaluations;
    state.counters["scfIterations"] = result.scfIterations;
    state.counters["converged"] = result.converged;
    reportTimes(state, result.times);
}
BENCHMARK(mindo3OptimiseCaffeine)->Unit(benchmark::kMillisecond);

// The Hessian (144 displaced SCFs and gradients) and the analysis, at the optimum.
void mindo3FrequenciesCaffeine(benchmark::State& state) {
    const std::vector<Atom> start = caffeineStart();
    if (start.empty()) {
        state.SkipWithError("caffeine.xyz not found in the shared data folder");
        return;
    }
    // The optimisation runs once, outside the loop, so only the Hessian and its analysis are
    // timed.
    const std::vector<Atom> optimum = Mindo3::optimiseGeometry(start).atoms;
    Mindo3::FrequencyResult result;
    for (auto _ : state) {
        result = Mindo3::harmonicFrequencies(optimum);
        benchmark::DoNotOptimize(result.modes.data());
    }
    state.counters["modes"] = static_cast<double>(result.modes.size());
    state.counters["scfIterations"] = result.scfIterations;
    reportTimes(state, result.times);
}
BENCHMARK(mindo3FrequenciesCaffeine)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
