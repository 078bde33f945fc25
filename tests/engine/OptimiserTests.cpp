// MINDO/3 geometry optimisation and harmonic frequencies: agreement with an established
// program over the shared molecules, the step and progress callbacks, limits and refusals.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "TestMolecules.h"
#include "semiempirical/HarmonicFrequencies.h"
#include "semiempirical/Optimiser.h"
#include "tests/support/Prerequisites.h"

using TestMolecules::atoms;

namespace {

std::filesystem::path optimisedDir() {
    return TestMolecules::mindo3Dir() / "optimised";
}

// Rows of a tab-separated table after its comment lines and header.
std::vector<std::vector<std::string>> readTable(const std::filesystem::path& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream file(path);
    std::string line;
    bool header = true;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');)
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

std::vector<double> commaSeparated(const std::string& text) {
    std::vector<double> values;
    std::istringstream in(text);
    for (std::string field; std::getline(in, field, ',');)
        values.push_back(std::stod(field));
    return values;
}

double distance(const Atom& a, const Atom& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// Caffeine's 24 atoms take minutes in an unoptimised (and sanitised) build; the other
// molecules a few seconds together.
bool skipInSlowBuild(const std::string& name) {
#ifdef NDEBUG
    (void)name;
    return false;
#else
    return name == "caffeine";
#endif
}

// The lengths of the bonds the viewer perceives, sorted, per pair of atomic numbers.
std::map<std::pair<int, int>, std::vector<double>> bondLengths(Molecule& m) {
    m.bonds.clear();
    m.perceiveBonds();
    std::map<std::pair<int, int>, std::vector<double>> lengths;
    for (const Bond& bond : m.bonds) {
        const Atom& a = m.atoms[static_cast<std::size_t>(bond.atomA - 1)];
        const Atom& b = m.atoms[static_cast<std::size_t>(bond.atomB - 1)];
        lengths[std::minmax(a.atomicNumber, b.atomicNumber)].push_back(distance(a, b));
    }
    for (auto& entry : lengths)
        std::sort(entry.second.begin(), entry.second.end());
    return lengths;
}

// What the reference's status column says about its optimisation.
enum class Caveat { none, otherStationaryPoint, rearranged, notConverged };

Caveat caveatOf(const std::string& status) {
    if (status.find("NOT_CONVERGED") != std::string::npos)
        return Caveat::notConverged;
    if (status.find("REARRANGED") != std::string::npos)
        return Caveat::rearranged;
    if (status.find("ends elsewhere") != std::string::npos)
        return Caveat::otherStationaryPoint;
    return Caveat::none;
}

// Relaxation energy (heat at the minimum minus heat at the start, both from one program)
// cancels the absolute offset of the rounded one-centre integrals of N, Si, S and Cl.
TEST(Mindo3Optimiser, RelaxationAndBondLengthsAgreeWithEstablishedProgram) {
    const auto table = optimisedDir() / "opt_heats.tsv";
    REQUIRE_SHARED_FILE(table);
    const auto rows = readTable(table);
    ASSERT_EQ(rows.size(), 32u);
    int strict = 0;
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 7u);
        const std::string& name = row[0];
        if (skipInSlowBuild(name))
            continue;
        const double referenceRelaxation = std::stod(row[2]) - std::stod(row[1]);
        const Caveat caveat = caveatOf(row[6]);
        const auto start =
            TestMolecules::readXyzAtoms((TestMolecules::mindo3Dir() / (name + ".xyz")).string());
        const Mindo3::OptimisationResult result = Mindo3::optimiseGeometry(start);
        ASSERT_EQ(result.error, "") << name;
        EXPECT_TRUE(result.converged) << name;
        EXPECT_LT(result.gradientNorm, 0.1) << name;
        const double relaxation = result.heatOfFormation - result.startHeat;
        EXPECT_LT(relaxation, 0.0) << name;

        // The reported optimum is what a fresh calculation finds there (the gradient to the
        // SCF's convergence, which leaves about 1e-3 kcal/mol/A).
        Mindo3::Evaluator check(result.atoms, {});
        Eigen::VectorXd positions(static_cast<Eigen::Index>(3 * result.atoms.size()));
        for (std::size_t a = 0; a < result.atoms.size(); ++a)
            positions.segment<3>(static_cast<Eigen::Index>(3 * a)) << result.atoms[a].x,
                result.atoms[a].y, result.atoms[a].z;
        ASSERT_TRUE(check.evaluate(positions)) << name << ": " << check.error;
        EXPECT_NEAR(check.heat, result.heatOfFormation, 1e-5) << name;
        EXPECT_NEAR(check.gradient.norm(), result.gradientNorm, 0.01) << name;

        if (caveat == Caveat::rearranged)
            continue; // bonds change on the way: a different structure, not a test
        if (caveat == Caveat::otherStationaryPoint) {
            // Another optimiser from this start ends elsewhere: only loosely comparable.
            EXPECT_NEAR(relaxation, referenceRelaxation, 3.0) << name;
            continue;
        }
        const double relaxationTolerance = caveat == Caveat::none ? 0.2 : 1.0;
        const double bondTolerance = caveat == Caveat::none ? 0.01 : 0.05;
        EXPECT_NEAR(relaxation, referenceRelaxation, relaxationTolerance) << name;
        Molecule reference;
        ASSERT_EQ(reference.readXyz((optimisedDir() / (name + ".mindo3.xyz")).string()), 0);
        Molecule ours;
        ours.atoms = result.atoms;
        // Equivalent atoms may swap roles (which hydrogen of CH3BH2 bridges depends on the
        // path): bond lengths are compared per element pair, in ascending order.
        const auto ourLengths = bondLengths(ours);
        const auto referenceLengths = bondLengths(reference);
        ASSERT_EQ(ourLengths.size(), referenceLengths.size()) << name;
        for (const auto& [pair, lengths] : referenceLengths) {
            const auto found = ourLengths.find(pair);
            ASSERT_NE(found, ourLengths.end()) << name;
            ASSERT_EQ(found->second.size(), lengths.size()) << name;
            for (std::size_t k = 0; k < lengths.size(); ++k)
                EXPECT_NEAR(found->second[k], lengths[k], bondTolerance)
                    << name << " bond " << pair.first << "-" << pair.second << " #" << k;
        }
        strict += caveat == Caveat::none;
    }
    EXPECT_GE(strict, 22);
}

// Mode by mode in ascending order; below 50 cm-1 the torsions are numerical noise in both.
TEST(Mindo3Frequencies, AgreeWithEstablishedProgram) {
    const auto table = optimisedDir() / "freqs.tsv";
    REQUIRE_SHARED_FILE(table);
    const auto rows = readTable(table);
    ASSERT_EQ(rows.size(), 32u);
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 3u);
        const std::string& name = row[0];
        if (skipInSlowBuild(name))
            continue;
        const std::vector<double> reference = commaSeparated(row[2]);
        const auto structure =
            TestMolecules::readXyzAtoms((optimisedDir() / (name + ".mindo3.xyz")).string());
        ASSERT_EQ(structure.size(), static_cast<std::size_t>(std::stoi(row[1]))) << name;
        const Mindo3::FrequencyResult result = Mindo3::harmonicFrequencies(structure);
        ASSERT_EQ(result.error, "") << name;
        EXPECT_EQ(result.linear, reference.size() == 3 * structure.size() - 5) << name;
        ASSERT_EQ(result.modes.size(), reference.size()) << name;
        for (std::size_t k = 0; k < reference.size(); ++k) {
            const Mindo3::HarmonicMode& mode = result.modes[k];
            if (k > 0) {
                EXPECT_LE(result.modes[k - 1].frequency, mode.frequency) << name;
            }
            double squared = 0.0;
            for (const auto& d : mode.displacements)
                squared += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            EXPECT_NEAR(squared, 1.0, 1e-9) << name << " mode " << k;
            const double expected = reference[k];
            if (std::fabs(expected) <= 50.0)
                continue;
            const double tolerance =
                std::fabs(expected) < 1000.0 ? 20.0 : 0.02 * std::fabs(expected);
            EXPECT_NEAR(mode.frequency, expected, tolerance) << name << " mode " << k + 1;
        }
    }
}

std::vector<Atom> distortedWater() {
    return atoms({{8, 0.02, -0.01, 0.03}, {1, 1.01, 0.05, -0.02}, {1, -0.3, 0.9, 0.1}});
}

TEST(Mindo3Optimiser, ReportsEveryStepAndStopsWhenAsked) {
    const std::vector<Atom> start = distortedWater();
    std::vector<Mindo3::OptimisationStep> steps;
    const Mindo3::OptimisationResult full =
        Mindo3::optimiseGeometry(start, {}, [&](const Mindo3::OptimisationStep& s) {
            steps.push_back(s);
            return true;
        });
    ASSERT_TRUE(full.converged);
    ASSERT_EQ(steps.size(), static_cast<std::size_t>(full.steps) + 1);
    // Step 0 is the given geometry, untouched; then every accepted step, downhill.
    EXPECT_EQ(steps[0].atoms[1].x, start[1].x);
    EXPECT_EQ(steps[0].atoms[2].atomicNumber, 1);
    EXPECT_DOUBLE_EQ(steps[0].heatOfFormation, full.startHeat);
    for (std::size_t k = 0; k < steps.size(); ++k)
        EXPECT_EQ(steps[k].step, static_cast<int>(k));
    EXPECT_LT(steps.back().heatOfFormation, steps[0].heatOfFormation - 1.0);
    EXPECT_DOUBLE_EQ(steps.back().heatOfFormation, full.heatOfFormation);
    EXPECT_DOUBLE_EQ(steps.back().gradientNorm, full.gradientNorm);
    EXPECT_EQ(steps.back().atoms[2].y, full.atoms[2].y);
    EXPECT_GT(full.scfIterations, full.steps);
    // The heat command gives the start's heat, as a calculation of its own.
    const Mindo3::HeatResult heat = Mindo3::heatOfFormation(start);
    EXPECT_TRUE(heat.converged);
    EXPECT_EQ(heat.error, "");
    EXPECT_NEAR(heat.heatOfFormation, full.startHeat, 1e-9);
    EXPECT_NEAR(heat.heatOfFormation, Mindo3Calculator(start).HeatOfFormation(), 1e-6);
    EXPECT_GT(heat.scfIterations, 1);

    // Stopping after the second step keeps that step's geometry as the result.
    int calls = 0;
    const Mindo3::OptimisationResult stopped = Mindo3::optimiseGeometry(
        start, {}, [&](const Mindo3::OptimisationStep&) { return ++calls < 3; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.converged);
    EXPECT_EQ(stopped.steps, 2);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(stopped.atoms[1].x, steps[2].atoms[1].x);
    EXPECT_DOUBLE_EQ(stopped.heatOfFormation, steps[2].heatOfFormation);

    // The step limit ends it, reported as such.
    Mindo3::JobSettings limited;
    limited.maxSteps = 1;
    const Mindo3::OptimisationResult one = Mindo3::optimiseGeometry(start, limited);
    EXPECT_TRUE(one.stepLimitReached);
    EXPECT_FALSE(one.converged);
    EXPECT_EQ(one.steps, 1);
    EXPECT_EQ(one.error, "");

    // A looser threshold stops earlier, above the default one.
    Mindo3::JobSettings loose;
    loose.gradientThreshold = 5.0;
    const Mindo3::OptimisationResult early = Mindo3::optimiseGeometry(start, loose);
    EXPECT_TRUE(early.converged);
    EXPECT_LT(early.gradientNorm, 5.0);
    EXPECT_LT(early.steps, full.steps);
}

TEST(Mindo3Optimiser, ChargedMoleculeAndScfLimit) {
    // NH4+ from a squashed start relaxes to a tetrahedron: four equal N-H bonds.
    const auto ammonium = atoms({{7, 0, 0, 0},
                                 {1, 0.95, 0.1, 0.05},
                                 {1, -0.3, 1.0, 0},
                                 {1, -0.35, -0.5, 0.8},
                                 {1, -0.3, -0.45, -0.95}});
    Mindo3::JobSettings cation;
    cation.charge = 1;
    const Mindo3::OptimisationResult result = Mindo3::optimiseGeometry(ammonium, cation);
    ASSERT_EQ(result.error, "");
    ASSERT_TRUE(result.converged);
    const double first = distance(result.atoms[0], result.atoms[1]);
    for (std::size_t h = 2; h < 5; ++h)
        EXPECT_NEAR(distance(result.atoms[0], result.atoms[h]), first, 2e-3);
    EXPECT_GT(result.heatOfFormation, 100.0); // a cation's heat includes the ionisation
    // Neutral, NH4 has an odd number of electrons.
    EXPECT_NE(Mindo3::optimiseGeometry(ammonium).error.find("odd number of electrons"),
              std::string::npos);

    Mindo3::JobSettings strict;
    strict.maxScfIterations = 1;
    strict.symmetryBreaking = 0.0;
    const Mindo3::OptimisationResult failed = Mindo3::optimiseGeometry(distortedWater(), strict);
    EXPECT_EQ(failed.error, "the SCF did not converge within 1 iterations at the start geometry");
    EXPECT_FALSE(failed.converged);
}

TEST(Mindo3Frequencies, WaterAndCarbonDioxideAtTheirMinima) {
    const Mindo3::OptimisationResult water = Mindo3::optimiseGeometry(distortedWater());
    ASSERT_TRUE(water.converged);
    std::vector<std::pair<int, int>> progress;
    const Mindo3::FrequencyResult bent =
        Mindo3::harmonicFrequencies(water.atoms, {}, [&](int done, int total) {
            progress.emplace_back(done, total);
            return true;
        });
    ASSERT_EQ(bent.error, "");
    EXPECT_TRUE(bent.stationary);
    EXPECT_FALSE(bent.linear);
    EXPECT_FALSE(bent.intensitiesAvailable);
    ASSERT_EQ(bent.modes.size(), 3u);
    // The bend, then the two stretches, all real.
    EXPECT_GT(bent.modes[0].frequency, 1000.0);
    EXPECT_GT(bent.modes[1].frequency, 2.0 * bent.modes[0].frequency);
    ASSERT_EQ(progress.size(), 10u);
    EXPECT_EQ(progress.front(), std::make_pair(0, 9));
    EXPECT_EQ(progress.back(), std::make_pair(9, 9));
    // The bend moves the hydrogens against the oxygen: no net motion of the centre of mass.
    double momentum[3] = {0, 0, 0};
    for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t k = 0; k < 3; ++k)
            momentum[k] += Mindo3::standardAtomicWeight(water.atoms[a].atomicNumber) *
                           bent.modes[0].displacements[a][k];
    for (double p : momentum)
        EXPECT_NEAR(p, 0.0, 1e-8);

    // The modes as the document keeps them.
    const std::vector<VibrationMode> modes = Mindo3::vibrationModes(bent, water.atoms);
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[2].imaginary, 0);
    EXPECT_DOUBLE_EQ(modes[2].frequency, bent.modes[2].frequency);
    ASSERT_EQ(modes[2].displacements.size(), 3u);
    EXPECT_EQ(modes[2].displacements[1].atomicNumber, 1);
    EXPECT_DOUBLE_EQ(modes[2].displacements[1].y, bent.modes[2].displacements[1][1]);

    // Linear: 3N - 5, the bend twice.
    const auto co2 =
        Mindo3::optimiseGeometry(atoms({{6, 0, 0, 0}, {8, 0, 0, 1.2}, {8, 0, 0, -1.2}}), [] {
            Mindo3::JobSettings exact;
            exact.symmetryBreaking = 0.0;
            return exact;
        }());
    ASSERT_TRUE(co2.converged);
    const Mindo3::FrequencyResult linear = Mindo3::harmonicFrequencies(co2.atoms);
    EXPECT_TRUE(linear.linear);
    ASSERT_EQ(linear.modes.size(), 4u);
    EXPECT_NEAR(linear.modes[0].frequency, linear.modes[1].frequency, 1.0);
}

TEST(Mindo3Frequencies, SaddlePointsAndStopping) {
    // Planar ammonia is the top of the inversion barrier: one imaginary mode, shown negative,
    // and the document's record carries it as imaginary with a positive number.
    const auto planar =
        atoms({{7, 0, 0, 0}, {1, 1.0, 0, 0}, {1, -0.5, 0.866, 0}, {1, -0.5, -0.866, 0}});
    const Mindo3::FrequencyResult result = Mindo3::harmonicFrequencies(planar);
    ASSERT_EQ(result.error, "");
    EXPECT_FALSE(result.stationary); // the bonds are not at their length
    ASSERT_EQ(result.modes.size(), 6u);
    EXPECT_LT(result.modes[0].frequency, -100.0);
    EXPECT_GT(result.modes[1].frequency, 0.0);
    const std::vector<VibrationMode> modes = Mindo3::vibrationModes(result, planar);
    EXPECT_EQ(modes[0].imaginary, 1);
    EXPECT_DOUBLE_EQ(modes[0].frequency, -result.modes[0].frequency);
    // The inversion moves the atoms out of the plane only.
    for (const auto& d : result.modes[0].displacements)
        EXPECT_NEAR(std::hypot(d[0], d[1]), 0.0, 1e-6);

    int calls = 0;
    const Mindo3::FrequencyResult stopped =
        Mindo3::harmonicFrequencies(planar, {}, [&](int, int) { return ++calls < 4; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.modes.empty());
    EXPECT_EQ(calls, 4);
}

struct BadInput {
    const char* name;
    std::vector<Atom> atoms;
    const char* message;
};

std::vector<Atom> hydrogenMolecules(int count) {
    std::vector<Atom> result;
    for (int i = 0; i < count; ++i) {
        const double x = 3.0 * (i % 10), y = 3.0 * ((i / 10) % 10), z = 3.0 * (i / 100);
        const auto pair = atoms({{1, x, y, z}, {1, x + 0.74, y, z}});
        result.insert(result.end(), pair.begin(), pair.end());
    }
    return result;
}

TEST(Mindo3Jobs, RefuseWhatTheyCannotTakeInOneLine) {
    const BadInput cases[] = {
        {"lithium", atoms({{3, 0, 0, 0}, {1, 1.6, 0, 0}}),
         "MINDO/3 has no parameters for the element Li"},
        {"one atom", atoms({{6, 0, 0, 0}}), "this needs at least 2 atoms; the molecule has 1"},
        {"no atoms", {}, "this needs at least 2 atoms; the molecule has 0"},
        {"coincident", atoms({{8, 0, 0, 0}, {1, 0.96, 0, 0}, {1, 0.96, 0, 0}}),
         "atoms 2 and 3 coincide"},
        {"not a number", atoms({{8, 0, 0, 0}, {1, std::nan(""), 0, 0}, {1, 0, 0.96, 0}}),
         "the coordinates of atom 2 are not finite or too large"},
        {"odd electrons", atoms({{8, 0, 0, 0}, {1, 0.96, 0, 0}}),
         "odd number of electrons (7 valence electrons at charge 0): only closed shells are "
         "computed"},
        {"301 atoms",
         [] {
             auto many = hydrogenMolecules(150);
             many.push_back(atoms({{1, 50, 50, 50}})[0]);
             return many;
         }(),
         "MINDO/3 takes at most 300 atoms; this molecule has 301"},
    };
    for (const BadInput& c : cases) {
        bool called = false;
        const Mindo3::OptimisationResult optimised =
            Mindo3::optimiseGeometry(c.atoms, {}, [&](const Mindo3::OptimisationStep&) {
                called = true;
                return true;
            });
        EXPECT_EQ(optimised.error, c.message) << c.name;
        EXPECT_FALSE(optimised.converged) << c.name;
        EXPECT_EQ(optimised.atoms.size(), c.atoms.size()) << c.name;
        const Mindo3::FrequencyResult frequencies =
            Mindo3::harmonicFrequencies(c.atoms, {}, [&](int, int) {
                called = true;
                return true;
            });
        EXPECT_EQ(frequencies.error, c.message) << c.name;
        EXPECT_TRUE(frequencies.modes.empty()) << c.name;
        EXPECT_FALSE(called) << c.name;
        EXPECT_EQ(optimised.error.find('\n'), std::string::npos) << c.name;
    }
    EXPECT_EQ(Mindo3::heatOfFormation(cases[6].atoms).error, cases[6].message);
    EXPECT_EQ(Mindo3::heatOfFormation(cases[5].atoms).error, cases[5].message);
    // The heat alone takes a single atom.
    const Mindo3::HeatResult carbon = Mindo3::heatOfFormation(atoms({{6, 0, 0, 0}}));
    EXPECT_EQ(carbon.error, "");
    EXPECT_TRUE(carbon.converged);
    // 300 atoms are taken (the check alone: the calculation would take a while here).
    EXPECT_EQ(Mindo3::jobError(hydrogenMolecules(150), {}, 2), "");
}

} // namespace
