// ORCA outputs: the real ORCA 5 files of the shared data folder against the values an
// independent parser read from them, our own ORCA 4 layouts of a relaxed scan and of two jobs
// in one file, and files cut at random bytes or holding damaged tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "OutputTestSupport.h"
#include "support/RealFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string orcaDir = realref::sharedDir("programs") + "/ORCA";

// The ORCA rows of the table of shared files: each listed file must be there.
std::vector<std::string> orcaFiles() {
    std::vector<std::string> files;
    for (const realref::RealFile& file : realref::realFiles)
        if (std::string(file.path).rfind("ORCA/", 0) == 0)
            files.push_back(realref::pathOf(file));
    return files;
}

// The number on the last line of `text` that holds `label`, found without the reader.
double lastNumberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.rfind(label);
    if (at == std::string::npos)
        return Frame::none;
    return std::stod(text.substr(at + label.size(), 40));
}

std::string lowerCaseOf(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const std::vector<double>* chargeTable(const Molecule& m, const std::string& kind) {
    for (const ChargeTable& table : m.chargeTables)
        if (table.kind == kind)
            return &table.values;
    return nullptr;
}

class RealOrcaOutput : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(orcaDir))
            GTEST_SKIP() << "no ORCA outputs in " << orcaDir;
    }
};

// What the reference holds is compared by the table of shared files; these are what ORCA's
// reader states beyond it: the program, its version, the energy ORCA prints as the final one
// (the frame's and the summary's), the basis, every mode with its intensity's unit.
TEST_F(RealOrcaOutput, ProgramFinalEnergyBasisAndModes) {
    for (const std::string& path : orcaFiles()) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(fs::is_regular_file(path)) << "listed but missing";
        const ReadResult r = readOutput(path);
        ASSERT_EQ(r.status, 0);
        const Molecule& m = *r.molecule;
        EXPECT_EQ(m.program, "ORCA");
        EXPECT_EQ(m.programVersion.substr(0, 3), "5.0");
        ASSERT_FALSE(m.frames.empty());
        const Frame& frame = m.frames.back();
        EXPECT_EQ(frame.energyUnit, EnergyUnit::hartree);
        const double finalEnergy = lastNumberAfter(fileText(path), "FINAL SINGLE POINT ENERGY");
        EXPECT_EQ(frame.energy, finalEnergy);
        ASSERT_TRUE(m.summary.finalEnergy);
        EXPECT_EQ(m.summary.finalEnergy->value, finalEnergy);
        EXPECT_EQ(m.summary.finalEnergy->label, "FINAL SINGLE POINT ENERGY");
        EXPECT_EQ(lowerCaseOf(m.summary.basis), "sto-3g");
        if (!m.modes.empty()) {
            EXPECT_EQ(m.modes.size(), 3 * m.atoms.size());
            for (const VibrationMode& mode : m.modes) {
                if (!mode.translationOrRotation) {
                    EXPECT_EQ(mode.intensityKind, IntensityKind::kmPerMol);
                }
            }
        }
        if (m.forces.empty()) {
            EXPECT_EQ(m.hasForces, 0);
        }
    }
}

// The optimisation: a frame per cycle and the final evaluation, each cycle's convergence
// table; the unrelaxed scan: each step's value on its frame.
TEST_F(RealOrcaOutput, OptimisationAndScanSteps) {
    const ReadResult opt = readOutput(orcaDir + "/ORCA5.0__dvb_gopt.out");
    ASSERT_EQ(opt.status, 0);
    const auto& frames = opt.molecule->frames;
    ASSERT_EQ(frames.size(), 4u);
    ASSERT_EQ(frames[0].convergence.size(), 4u); // no energy change in the first cycle
    EXPECT_EQ(frames[0].convergence[0].name, "RMS gradient");
    EXPECT_EQ(frames[0].convergence[0].value, 0.0003325601);
    EXPECT_EQ(frames[0].convergence[0].threshold, 0.0001);
    EXPECT_FALSE(frames[0].convergence[0].converged);
    ASSERT_EQ(frames[2].convergence.size(), 5u);
    EXPECT_EQ(frames[2].convergence[0].name, "Energy change");
    EXPECT_FALSE(frames[2].convergence[0].converged);
    EXPECT_TRUE(frames[2].convergence[4].converged);
    EXPECT_TRUE(frames[3].convergence.empty()); // the final evaluation
    EXPECT_EQ(opt.molecule->convergenceFlags, (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ(opt.molecule->summary.jobTypes, std::vector<std::string>{"optimisation"});
    EXPECT_EQ(opt.molecule->summary.method, "b3lyp");
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(frames[k].forces.size(), 20u) << k;

    const ReadResult scan = readOutput(orcaDir + "/ORCA5.0__dvb_scan_unrelaxed.out");
    ASSERT_EQ(scan.status, 0);
    const Molecule& s = *scan.molecule;
    EXPECT_EQ(s.scanCoordinate, "D7");
    ASSERT_EQ(s.frames.size(), 12u);
    EXPECT_EQ(s.frames[0].scanValue, 0.0);
    EXPECT_EQ(s.frames[1].scanValue, 32.72727273);
    EXPECT_EQ(s.frames[11].scanValue, 360.0);
    EXPECT_EQ(s.frames[1].energy, -381.414685479447);
    EXPECT_EQ(s.summary.jobTypes, std::vector<std::string>{"scan"});
}

TEST_F(RealOrcaOutput, ThermochemistryAndDipole) {
    const ReadResult r = readOutput(orcaDir + "/ORCA5.0__dvb_ir.out");
    ASSERT_EQ(r.status, 0);
    const FileSummary& s = r.molecule->summary;
    EXPECT_EQ(s.zeroPointCorrection, 0.17701962);
    EXPECT_EQ(s.thermalEnergyCorrection, 0.18592533);
    EXPECT_EQ(s.enthalpy, -381.86823907);
    EXPECT_EQ(s.freeEnergy, -381.91112705);
    EXPECT_EQ(s.gibbsCorrection, 0.14398157);
    EXPECT_EQ(s.temperature, 298.15);
    EXPECT_EQ(s.pressure, 1.0);
    EXPECT_EQ(s.dipoleDebye, 0.0);
    EXPECT_EQ(s.jobTypes, (std::vector<std::string>{"single point", "frequencies"}));
    // The six zero modes are the translations and rotations, and have no intensity.
    const auto& modes = r.molecule->modes;
    ASSERT_EQ(modes.size(), 60u);
    for (std::size_t j = 0; j < modes.size(); ++j) {
        EXPECT_EQ(modes[j].translationOrRotation, j < 6) << j;
        EXPECT_EQ(modes[j].number, static_cast<int>(j));
    }
    EXPECT_EQ(modes[0].intensity, 0.0);
}

// Our ORCA 4 relaxed scan: two steps of the O-H bond, the second converged at once.
TEST(OrcaOutput, RelaxedScanConvergenceAndGradients) {
    const ReadResult r = readOutput(fixturePath("orca/relaxed_scan.out"));
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    EXPECT_EQ(m.program, "ORCA");
    EXPECT_EQ(m.programVersion, "4.2.1");
    ASSERT_EQ(m.frames.size(), 3u);
    EXPECT_EQ(m.scanCoordinate, "Bond ( 1, 0)");
    // The point of a step is the geometry its optimisation converged at.
    EXPECT_TRUE(std::isnan(m.frames[0].scanValue));
    EXPECT_EQ(m.frames[1].scanValue, 0.95);
    EXPECT_EQ(m.frames[2].scanValue, 1.05);
    const double energies[] = {-76.31, -76.32, -76.30}; // not the SCF's -76.30
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(m.frames[k].energy, energies[k]);
        EXPECT_EQ(m.frames[k].jobStep, 0);
    }
    EXPECT_EQ(m.frames[0].convergence.size(), 4u);
    ASSERT_EQ(m.frames[1].convergence.size(), 5u);
    EXPECT_EQ(m.frames[1].convergence[0].value, -0.01);
    EXPECT_EQ(m.frames[1].convergence[0].threshold, 5e-6);
    EXPECT_EQ(m.frames[1].convergence[4].name, "MAX step");
    EXPECT_EQ(m.convergenceFlags, (std::array<int, 4>{1, 1, 1, 1}));
    // Gradients belong to the cycle they follow; the last cycle printed none.
    ASSERT_EQ(m.frames[0].forces.size(), 3u);
    EXPECT_EQ(m.frames[0].forces[0].z, -0.02);
    EXPECT_EQ(m.frames[0].forces[1].atomicNumber, 1);
    EXPECT_EQ(m.frames[1].forces[0].x, 0.0001);
    EXPECT_TRUE(m.frames[2].forces.empty());
    EXPECT_EQ(m.forces[0].x, 0.0001);
    EXPECT_EQ(m.forcesAreGradients, 1);
    EXPECT_EQ(m.summary.method, "B3LYP");
    EXPECT_EQ(m.summary.basis, "def2-SVP");
    EXPECT_EQ(m.summary.charge, 0);
    EXPECT_EQ(m.summary.jobTypes, std::vector<std::string>{"scan"});
}

// Our ORCA 4 file of two jobs ("$new_job"): an open-shell single point with charge tables
// that carry spin populations, then a frequency job with an imaginary mode, the IR table of
// ORCA 4 (intensity under "T**2"), thermochemistry and the dipole.
TEST(OrcaOutput, TwoJobsFrequenciesAndSummary) {
    const ReadResult r = readOutput(fixturePath("orca/two_jobs.out"));
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.frames.size(), 2u);
    EXPECT_EQ(m.frames[0].jobStep, 0);
    EXPECT_EQ(m.frames[1].jobStep, 1);
    EXPECT_EQ(m.frames[0].energy, -74.6);
    EXPECT_EQ(m.frames[1].energy, -75.0);
    EXPECT_EQ(m.frames[0].charges, (std::vector<double>{0.1, 0.45, 0.45}));
    EXPECT_EQ(*chargeTable(m, "loewdin"), (std::vector<double>{0.2, 0.4, 0.4}));
    EXPECT_EQ(m.atoms[1].charge, 0.225);

    ASSERT_EQ(m.modes.size(), 9u);
    EXPECT_EQ(m.modesFrame, 1u);
    for (std::size_t j = 0; j < 6; ++j)
        EXPECT_TRUE(m.modes[j].translationOrRotation) << j;
    const VibrationMode& imaginary = m.modes[6];
    EXPECT_FALSE(imaginary.translationOrRotation);
    EXPECT_EQ(imaginary.imaginary, 1);
    EXPECT_EQ(imaginary.frequency, 512.34);
    EXPECT_EQ(imaginary.intensity, 12.34567);
    EXPECT_EQ(imaginary.intensityKind, IntensityKind::kmPerMol);
    EXPECT_EQ(m.modes[8].intensity, 40.125);
    EXPECT_EQ(m.modes[8].imaginary, 0);
    // Rows are x, y, z of each atom in turn: row 6 to 8 are atom 2.
    EXPECT_EQ(m.modes[8].displacements[2].x, 0.39);
    EXPECT_EQ(m.modes[8].displacements[2].z, 0.06);
    EXPECT_EQ(m.modes[6].displacements[1].z, -0.42);
    EXPECT_EQ(m.modes[0].displacements[0].x, 0.0);

    const FileSummary& s = m.summary;
    EXPECT_EQ(s.method, "HF"); // the first job's
    EXPECT_EQ(s.basis, "STO-3G");
    EXPECT_EQ(s.charge, 1);
    EXPECT_EQ(s.multiplicity, 2);
    EXPECT_EQ(s.jobTypes,
              (std::vector<std::string>{"single point", "single point", "frequencies"}));
    EXPECT_EQ(s.finalEnergy->value, -75.0);
    EXPECT_EQ(s.zeroPointCorrection, 0.021);
    EXPECT_EQ(s.thermalEnergyCorrection, 0.024);
    EXPECT_EQ(s.enthalpy, -74.97505579);
    EXPECT_EQ(s.freeEnergy, -74.99643579);
    EXPECT_EQ(s.gibbsCorrection, 0.00356421);
    EXPECT_EQ(s.dipoleDebye, 1.80468);
}

// The fixture's first job prints an unrestricted table, its second a restricted one with
// irreps: the last whole table is what the file shows.
TEST(OrcaOutput, OrbitalEnergiesOfTheLastWholeTable) {
    const std::string text = fileText(fixturePath("orca/two_jobs.out"));
    const std::size_t second = text.find("ORBITAL ENERGIES", text.find("JOB NUMBER  2"));
    ASSERT_NE(second, std::string::npos);

    const ReadResult whole = readText(text);
    ASSERT_TRUE(whole.molecule->orbitals);
    ASSERT_EQ(whole.molecule->orbitals->sets.size(), 1u);
    const OrbitalSet& restricted = whole.molecule->orbitals->sets[0];
    EXPECT_EQ(restricted.spin, Spin::restricted);
    EXPECT_EQ(restricted.energies,
              (std::vector<double>{-20.55, -1.33, -0.69, -0.56, -0.49, 0.18, 0.25}));
    EXPECT_EQ(restricted.occupations, (std::vector<double>{2, 2, 2, 2, 2, 0, 0}));
    EXPECT_EQ(restricted.symmetries,
              (std::vector<std::string>{"A1", "A1", "B2", "A1", "B1", "A1", "B2"}));
    EXPECT_EQ(restricted.homo, 4);
    EXPECT_FALSE(restricted.hasCoefficients());

    // Cut anywhere before the second table is whole, the first job's sets are shown; cut
    // inside the first, none.
    const std::size_t first = text.find("ORBITAL ENERGIES");
    const std::size_t downRows = text.find("SPIN DOWN ORBITALS");
    struct Cut {
        const char* what;
        std::size_t at;
        std::size_t sets;
    };
    for (const Cut& cut :
         {Cut{"before the second table", second, 2},
          Cut{"inside the second table's rows", text.find("   3   2.0000", second), 2},
          Cut{"after the second table's last row", text.find("\n\n", second + 300), 2},
          Cut{"between the two spins", downRows, 0},
          Cut{"inside the beta rows", text.find("   5   0.0000", downRows), 0},
          Cut{"at the first table's heading", first + 10, 0}}) {
        SCOPED_TRACE(cut.what);
        ASSERT_NE(cut.at, std::string::npos);
        const ReadResult r = readText(text.substr(0, cut.at));
        const auto& orbitals = r.molecule->orbitals;
        ASSERT_EQ(orbitals ? orbitals->sets.size() : 0u, cut.sets);
        if (cut.sets == 0)
            continue;
        const OrbitalSet& alpha = orbitals->sets[0];
        const OrbitalSet& beta = orbitals->sets[1];
        EXPECT_EQ(alpha.spin, Spin::alpha);
        EXPECT_EQ(beta.spin, Spin::beta);
        ASSERT_EQ(alpha.energies.size(), 7u);
        ASSERT_EQ(beta.energies.size(), 7u);
        EXPECT_EQ(alpha.energies[4], -0.854321);
        EXPECT_EQ(beta.energies[4], -0.354321);
        EXPECT_EQ(alpha.homo, 4);
        EXPECT_EQ(beta.homo, 3);
        EXPECT_EQ(beta.occupations, (std::vector<double>{1, 1, 1, 1, 0, 0, 0}));
        EXPECT_EQ(alpha.symmetries[0], "");
    }

    // Stars in an energy end the second table before its end: it is not shown.
    std::string starred = text;
    starred.replace(text.find("-0.560000", second), 9, "*********");
    const ReadResult r = readText(starred);
    ASSERT_TRUE(r.molecule->orbitals);
    EXPECT_EQ(r.molecule->orbitals->sets.size(), 2u);
}

// ORCA 6 closes its orbital-energy table after ten virtual orbitals with a remark and no blank
// line; the orbital block printed after it holds every level and extends the table, but only
// a whole block of the same orbitals does.
TEST(OrcaOutput, Orca6TableAndTheLevelsOfTheOrbitalBlock) {
    const std::string text = fileText(fixturePath("orca/orca6_levels.out"));
    const ReadResult r = readText(text);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.molecule->programVersion, "6.0.1");
    ASSERT_TRUE(r.molecule->orbitals);
    ASSERT_EQ(r.molecule->orbitals->sets.size(), 1u);
    const OrbitalSet& set = r.molecule->orbitals->sets[0];
    EXPECT_EQ(set.spin, Spin::restricted);
    ASSERT_EQ(set.energies.size(), 18u);
    EXPECT_EQ(set.energies[0], -20.512345);
    EXPECT_EQ(set.energies[14], 1.28612); // the table's six decimals
    EXPECT_EQ(set.energies[15], 1.47277); // the block's five
    EXPECT_EQ(set.energies[17], 1.87908);
    EXPECT_EQ(set.occupations[4], 2.0);
    EXPECT_EQ(set.occupations[17], 0.0);
    EXPECT_EQ(set.symmetries.size(), 18u);
    EXPECT_EQ(set.homo, 4);
    EXPECT_FALSE(set.hasCoefficients());

    const std::size_t block = text.find("MOLECULAR ORBITALS");
    const std::size_t second = text.find("      6         7", block);
    std::string rowLeftOut = text;
    const std::size_t row = rowLeftOut.find("  1H   2s", second);
    rowLeftOut.erase(row, rowLeftOut.find('\n', row) + 1 - row);
    std::string otherLevels = text;
    otherLevels.replace(otherLevels.find(" -1.29876", block), 9, " -1.39876");
    std::string noRemark = text;
    const std::size_t remark = noRemark.find("*Only");
    noRemark.erase(remark, noRemark.find('\n', remark) + 1 - remark);
    struct Case {
        const char* what;
        std::string text;
        std::size_t levels;
    };
    for (const Case& c :
         {Case{"the table alone", text.substr(0, block), 15},
          Case{"the block cut inside its third group",
               text.substr(0, text.find("  0O   3s", text.find("     12    "))), 15},
          Case{"a row left out of the second group", rowLeftOut, 15},
          Case{"a block of other orbitals", otherLevels, 15},
          Case{"the table ended by the block's rule", noRemark, 18}}) {
        SCOPED_TRACE(c.what);
        const ReadResult d = readText(c.text);
        ASSERT_TRUE(d.molecule->orbitals);
        ASSERT_EQ(d.molecule->orbitals->sets.size(), 1u);
        EXPECT_EQ(d.molecule->orbitals->sets[0].energies.size(), c.levels);
        EXPECT_EQ(d.molecule->orbitals->sets[0].homo, 4);
    }
}

// Unrestricted MINIPRINT runs of ORCA 5 go from the beta rows straight on to "Total SCF
// time:"; the block printed by an unrestricted run holds the beta orbitals after a blank line.
TEST(OrcaOutput, MiniprintTableEndsAtTheNextLine) {
    const std::string text = fileText(fixturePath("orca/miniprint_uhf.out"));
    const ReadResult r = readText(text);
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(r.molecule->orbitals);
    const auto& sets = r.molecule->orbitals->sets;
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].spin, Spin::alpha);
    EXPECT_EQ(sets[1].spin, Spin::beta);
    EXPECT_EQ(sets[1].energies, (std::vector<double>{-15.587654, -1.012345, -0.598765, 0.045678,
                                                     0.045678, 0.276543}));
    EXPECT_EQ(sets[0].homo, 4);
    EXPECT_EQ(sets[1].homo, 2);

    // A last beta row cut short is no row: the table is not shown.
    const ReadResult cut = readText(text.substr(0, text.find("0.276543")));
    EXPECT_FALSE(cut.molecule->orbitals);

    // The same run printed with the orbital block, which adds a virtual orbital to each spin.
    std::string withBlock = text;
    std::string block = "------------------\nMOLECULAR ORBITALS\n------------------\n";
    // The groups of six orbitals of one spin: numbers, energies, occupations, a rule and a
    // row for each of seven functions.
    const auto groups = [](const std::vector<double>& energies, int occupied) {
        std::string g;
        for (std::size_t first = 0; first < energies.size(); first += 6) {
            const std::size_t end = std::min(first + 6, energies.size());
            std::string numbers, levels, occupations, rule;
            for (std::size_t i = first; i < end; ++i) {
                numbers += "         " + std::to_string(i);
                levels += " " + std::to_string(energies[i]).substr(0, 9);
                occupations += i < static_cast<std::size_t>(occupied) ? "   1.00000" : "   0.00000";
                rule += "  --------";
            }
            g += "             " + numbers + "\n             " + levels + "\n             " +
                 occupations + "\n             " + rule + "\n";
            for (const char* function : {"1s", "2s", "1pz", "1px", "1py", "3s", "4s"}) {
                g += std::string("  0N   ") + function + "     ";
                for (std::size_t i = first; i < end; ++i)
                    g += "  0.100000";
                g += "\n";
            }
        }
        return g;
    };
    block += groups({-15.61234, -1.12346, -0.63457, -0.45679, -0.45679, 0.23457, 0.31234}, 5) +
             "\n" + groups({-15.58765, -1.01235, -0.59877, 0.04568, 0.04568, 0.27654, 0.35678}, 3) +
             "\n\n";
    withBlock.insert(withBlock.find("Maximum memory"), block);
    const ReadResult b = readText(withBlock);
    ASSERT_TRUE(b.molecule->orbitals);
    ASSERT_EQ(b.molecule->orbitals->sets.size(), 2u);
    EXPECT_EQ(b.molecule->orbitals->sets[0].energies.size(), 7u);
    EXPECT_EQ(b.molecule->orbitals->sets[1].energies.back(), 0.35678);
    EXPECT_EQ(b.molecule->orbitals->sets[1].energies[2], -0.598765);
}

// A CASSCF run of ORCA 3 prints its orbitals only under "CASSCF RESULTS": numbers with a
// colon and fractional occupations.
TEST(OrcaOutput, CasscfTableOfOrca3) {
    const ReadResult r = readOutput(fixturePath("orca/casscf_v3.out"));
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(r.molecule->orbitals);
    ASSERT_EQ(r.molecule->orbitals->sets.size(), 1u);
    const OrbitalSet& set = r.molecule->orbitals->sets[0];
    EXPECT_EQ(set.energies.size(), 8u);
    EXPECT_EQ(set.energies[1], -0.654321);
    EXPECT_EQ(set.energies[7], 0.412345);
    EXPECT_EQ(set.occupations, (std::vector<double>{2.0, 1.912345, 1.84321, 0.121234, 0.061234,
                                                    0.061977, 0.0, 0.0}));
    EXPECT_EQ(set.homo, 5);
}

// Embedding centres ("Mg>", "F>": point charges with a core potential) follow the atoms in
// the coordinate tables, and are not atoms.
TEST(OrcaOutput, EmbeddingCentresAreNotAtoms) {
    const ReadResult r = readOutput(fixturePath("orca/embedded_centres.out"));
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.atoms.size(), 4u);
    EXPECT_EQ(m.atoms[0].atomicNumber, 12);
    EXPECT_EQ(m.atoms[3].atomicNumber, 9);
    EXPECT_EQ(m.atoms[3].y, 1.985);
    ASSERT_EQ(m.frames.size(), 1u);
    EXPECT_EQ(m.frames[0].positions.size(), 4u);
    EXPECT_EQ(m.frames[0].energy, -497.123456789012);
}

// Followed while it is written, the ORCA 6 file shows its orbitals only whole (the table's
// 15 levels, or with the block's 18), and ends with the levels of the whole read.
TEST(OrcaOutput, FollowedOrca6FileEndsWithTheWholeLevels) {
    realref::followInChunks(fixturePath("orca/orca6_levels.out"), 23u, 150,
                            [](const Molecule& m, std::size_t) {
                                if (!m.orbitals)
                                    return;
                                ASSERT_EQ(m.orbitals->sets.size(), 1u);
                                const std::size_t levels = m.orbitals->sets[0].energies.size();
                                EXPECT_TRUE(levels == 15u || levels == 18u) << levels;
                            });
}

// Cut anywhere, the fixtures of the orbital tables read to a defined outcome.
TEST(OrcaOutput, CutOrbitalFixturesReadToADefinedOutcome) {
    for (const char* name : {"orca/orca6_levels.out", "orca/miniprint_uhf.out",
                             "orca/casscf_v3.out", "orca/embedded_centres.out"})
        realref::expectCutsAreWhole(fixturePath(name), 5u, 40);
}

// Damaged tables: stars in place of numbers, a missing column, a table cut short.
TEST(OrcaOutput, DamagedTablesHaveADefinedOutcome) {
    const std::string text = fileText(fixturePath("orca/two_jobs.out"));
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        const std::size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    {
        SCOPED_TRACE("stars in a charge row: the table is shorter than the molecule");
        const ReadResult r = readText(replaced("   1 H :    0.450000", "   1 H :    ********"));
        EXPECT_EQ(chargeTable(*r.molecule, "mulliken"), nullptr);
        EXPECT_TRUE(r.molecule->frames[0].charges.empty());
        EXPECT_NE(chargeTable(*r.molecule, "loewdin"), nullptr);
    }
    {
        SCOPED_TRACE("stars in a frequency: the modes before it");
        const ReadResult r = readText(replaced("3650.12 cm**-1", "******* cm**-1"));
        ASSERT_EQ(r.molecule->modes.size(), 7u);
        EXPECT_EQ(r.molecule->modes[6].intensity, 12.34567);
    }
    {
        SCOPED_TRACE("an IR table without its intensity column");
        const ReadResult r = readText(
            replaced(" Mode    freq (cm**-1)   T**2         TX", " Mode    freq (cm**-1)"));
        ASSERT_EQ(r.molecule->modes.size(), 9u);
        EXPECT_EQ(r.molecule->modes[6].intensityKind, IntensityKind::none);
    }
    {
        SCOPED_TRACE("a geometry row with stars ends the frame");
        const ReadResult r = readText(replaced("  H      0.905000", "  H      ********"));
        ASSERT_EQ(r.molecule->frames.size(), 2u);
        EXPECT_EQ(r.molecule->frames[1].positions.size(), 2u);
        EXPECT_EQ(r.molecule->atoms.size(), 3u);
    }
    {
        SCOPED_TRACE("a normal-mode table cut inside its second group keeps what was whole");
        const std::size_t at = text.find("      4       0.000000   0.000000   0.000000\n");
        const ReadResult r = readText(text.substr(0, at));
        ASSERT_EQ(r.molecule->modes.size(), 9u);
        EXPECT_EQ(r.molecule->modes[8].displacements[1].x, 0.41);
        EXPECT_EQ(r.molecule->modes[8].displacements[2].x, 0.0);
    }
}

} // namespace
