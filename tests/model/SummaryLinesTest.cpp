// The summary's derived values (Hill formula, optimisation progress, imaginary modes) and its
// lines: only what the document holds is shown, never a zero for what the file did not say.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/Orbitals.h"
#include "model/SummaryLines.h"

namespace {

std::vector<Atom> atomsOf(std::initializer_list<int> numbers) {
    std::vector<Atom> atoms;
    for (int z : numbers) {
        Atom a;
        a.atomicNumber = z;
        atoms.push_back(a);
    }
    return atoms;
}

bool hasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

ConvergenceCriterion criterion(bool converged) {
    ConvergenceCriterion c;
    c.name = "Maximum Force";
    c.converged = converged;
    return c;
}

} // namespace

TEST(HillFormula, CarbonFirstThenHydrogenThenAlphabetical) {
    const struct {
        std::initializer_list<int> atoms;
        const char* formula;
    } cases[] = {
        {{8, 1, 1}, "H2O"},               // no carbon: alphabetical, H among the others
        {{6, 1, 1, 1, 1}, "CH4"},         // a count of one is not written
        {{17, 6, 1, 8, 7, 6}, "C2HClNO"}, // C, H, then Cl before N before O
        {{26, 17, 17, 17, 17, 17, 17}, "Cl6Fe"},
        {{6, 6, 0, -1, 34}, "C2Se"}, // atoms of no element are left out
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hillFormula(atomsOf(c.atoms)), c.formula);
}

TEST(OptimisationProgress, CountsTheTablesOfTheOptimisationStepOnly) {
    Molecule m;
    for (int i = 0; i < 4; ++i) {
        Frame f;
        f.jobStep = i < 3 ? 0 : 1;
        f.convergence = {criterion(i >= 2), criterion(true)};
        m.frames.push_back(f);
    }
    // The frequency step's table (frame 3) does not count.
    m.summary.jobTypes = {"optimisation", "frequencies"};
    auto progress = optimisationProgress(m);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->steps, 3);
    EXPECT_TRUE(progress->converged);

    // Without named steps every table counts.
    m.summary.jobTypes.clear();
    m.frames.back().convergence[0].converged = false;
    progress = optimisationProgress(m);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->steps, 4);
    EXPECT_FALSE(progress->converged);

    // A frequency job alone has no optimisation, though it prints a table.
    m.summary.jobTypes = {"frequencies"};
    EXPECT_FALSE(optimisationProgress(m));
}

TEST(ImaginaryModes, CountsRealImaginaryModesAndTheLowest) {
    Molecule m;
    EXPECT_FALSE(imaginaryModes(m)); // no modes: nothing to say
    const struct {
        int imaginary;
        double frequency;
        bool rigid;
    } modes[] = {{1, 12.0, true}, {1, 85.5, false}, {1, 402.3, false}, {0, 1500.0, false}};
    for (const auto& d : modes) {
        VibrationMode mode;
        mode.imaginary = d.imaginary;
        mode.frequency = d.frequency;
        mode.translationOrRotation = d.rigid;
        m.modes.push_back(mode);
    }
    const auto result = imaginaryModes(m);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->count, 2);
    ASSERT_TRUE(result->lowest);
    EXPECT_DOUBLE_EQ(*result->lowest, -402.3);
}

TEST(SummaryLines, ShowsWhatTheDocumentHoldsAndNothingElse) {
    Molecule m;
    m.atoms = atomsOf({8, 1, 1});
    std::vector<std::string> lines = summaryLines(m, "water.xyz");
    EXPECT_EQ(lines, (std::vector<std::string>{"File: water.xyz", "Formula: H2O, 3 atoms"}));

    m.program = "Gaussian";
    m.programVersion = "ES64L-G09RevD.01";
    m.summary.jobTypes = {"optimisation", "frequencies"};
    m.summary.method = "rb3lyp";
    m.summary.basis = "6-31G(d)";
    m.summary.charge = 0;
    m.summary.finalEnergy = PrintedEnergy{-76.40895, "hartree", "SCF Done"};
    m.summary.zeroPointCorrection = 0.021;
    m.summary.gibbsCorrection = 0.0036;
    m.summary.temperature = 298.15;
    m.summary.pressure = 1.0;
    m.summary.dipoleDebye = 2.1;
    lines = summaryLines(m, "water.log");
    const std::vector<std::string> expected = {
        "File: water.log",
        "Program: Gaussian ES64L-G09RevD.01",
        "Job: optimisation, frequencies",
        "Method: rb3lyp, basis 6-31G(d)",
        "Charge 0", // the multiplicity is not given, so it is not shown
        "Formula: H2O, 3 atoms",
        "Final energy: -76.40895000 hartree (SCF Done)",
        "Zero-point correction: 0.021000 hartree",
        "Thermal corrections at 298.15 K, 1 atm: G 0.003600 hartree",
        "Dipole: 2.1000 Debye",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(hasLineStarting(lines, "Imaginary"));
    EXPECT_FALSE(hasLineStarting(lines, "Optimisation"));
}

// The panel says how the orbitals were read: the convention that made them orthonormal and
// how nearly, a doubt when none did, and a block that could not be read, with its place.
TEST(SummaryLines, SayHowTheOrbitalsWereRead) {
    Molecule m;
    m.atoms = atomsOf({8, 1, 1});
    const auto orbitalLines = [&m](const Orbitals& o) {
        m.orbitals = std::make_shared<const Orbitals>(o);
        std::vector<std::string> lines = summaryLines(m, "");
        lines.erase(lines.begin()); // the formula
        return lines;
    };
    Orbitals drawn;
    drawn.basis.functionCount = 24;
    drawn.functions = "pure";
    drawn.sets.resize(1);
    drawn.sets[0].energies = {-20.5, -1.3};
    drawn.sets[0].coefficients = Eigen::MatrixXd::Identity(24, 2);
    drawn.convention = "ORCA";
    drawn.orthonormalityDeviation = 3.2e-10;
    EXPECT_EQ(
        orbitalLines(drawn),
        (std::vector<std::string>{
            "Orbitals: 24 basis functions (pure), ORCA convention, largest |C'SC - 1| 3.2e-10"}));

    drawn.convention = "standard";
    drawn.warning = "The orbitals are not orthonormal under any known convention (largest |C^T S "
                    "C - 1| 0.31 with the standard reading).";
    drawn.orthonormalityDeviation = 0.31;
    const std::vector<std::string> doubted = orbitalLines(drawn);
    ASSERT_EQ(doubted.size(), 2u);
    EXPECT_EQ(doubted[0], "Orbitals: 24 basis functions (pure), standard convention, largest "
                          "|C'SC - 1| 0.31");
    EXPECT_EQ(doubted[1], "Warning: " + drawn.warning);

    Orbitals levels;
    levels.sets.resize(1);
    levels.sets[0].energies = {-0.5, 0.1};
    levels.error = "h2o.molden:41: more coefficients than basis functions";
    EXPECT_EQ(orbitalLines(levels),
              (std::vector<std::string>{
                  "Orbitals: energy levels only (no coefficients to draw)",
                  "Orbitals not read: h2o.molden:41: more coefficients than basis functions"}));
}
