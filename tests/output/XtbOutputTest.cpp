// xtb outputs: the real files of xtb 6.6.1 against their reference values (an optimisation's
// final structure; a single point and a Hessian run print no geometry and say so; the
// optimisation log is an XYZ file behind a ".log" ending; the Gaussian 98-style frequency
// file goes through the Gaussian reader), a small file of our own cut from xtb's layouts, a
// file that grows while it is followed and files cut at random bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "ReferenceChecks.h"

namespace {

namespace fs = std::filesystem;

const std::string xtbDir = std::string(SHARED_DATA_DIR) + "/programs/XTB";

class XtbRealFiles : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(xtbDir))
            GTEST_SKIP() << "no xtb outputs in " << xtbDir;
    }
};

TEST_F(XtbRealFiles, OptimisationAgreesWithTheReference) {
    const std::string path = xtbDir + "/XTB6.6.1__dvb_opt.out";
    const reference::json ref = reference::load(path);
    int dispatch = 0;
    const Molecule m = reference::wholeRead(path, &dispatch);
    ASSERT_EQ(dispatch, 1);
    EXPECT_EQ(m.program, "xtb");
    EXPECT_EQ(m.programVersion, "6.6.1");
    reference::expectAgreesWithReference(m, ref);
    ASSERT_EQ(m.frames.size(), 1u);
    EXPECT_NEAR(m.frames[0].energy,
                ref["scfenergies"].back().get<double>() / reference::eVPerHartree, 1e-5);
    // The last cycle against the optimiser's thresholds:
    //  " * total energy  :   -26.4382425 Eh     change       -0.4673027E-05 Eh"
    //  "   gradient norm :     0.0005969 Eh/α   predicted    -0.3220710E-05 ( -31.08%)"
    const auto& criteria = m.frames[0].convergence;
    ASSERT_EQ(criteria.size(), 2u);
    EXPECT_EQ(criteria[0].name, "energy change");
    EXPECT_DOUBLE_EQ(criteria[0].value, 0.4673027e-5);
    EXPECT_DOUBLE_EQ(criteria[0].threshold, 0.5e-5);
    EXPECT_TRUE(criteria[0].converged);
    EXPECT_DOUBLE_EQ(criteria[1].value, 0.0005969);
    EXPECT_DOUBLE_EQ(criteria[1].threshold, 0.1e-2);
    EXPECT_TRUE(criteria[1].converged);
    EXPECT_EQ(m.summary.method, "GFN2-xTB");
    EXPECT_EQ(m.summary.jobTypes, std::vector<std::string>{"optimisation"});
    ASSERT_TRUE(m.summary.finalEnergy.has_value());
    EXPECT_DOUBLE_EQ(m.summary.finalEnergy->value, -26.438242468348);
}

// Every level by its printed number: the reference's energies where the file prints them,
// unknown where xtb leaves them out ("..."), and the HOMO that the file marks. The reference
// took the "Energy/eV" column for hartree: its value of level 1 of dvb_sp, -474.474, is the
// file's "-17.4366" eV times 27.2114, so its values divided once by that factor are the eV
// column the reads are held to. (Its "homos" list also holds further indices before the
// marked HOMO, its last entry.)
TEST_F(XtbRealFiles, OrbitalLevelsByTheirPrintedNumbers) {
    for (const char* name :
         {"XTB6.6.1__dvb_opt.out", "XTB6.6.1__dvb_sp.out", "XTB6.6.1__dvb_ir.out"}) {
        SCOPED_TRACE(name);
        const std::string path = xtbDir + "/" + name;
        const reference::json ref = reference::load(path);
        const ReadResult r = readOutput(path);
        ASSERT_TRUE(r.molecule->orbitals);
        ASSERT_EQ(r.molecule->orbitals->sets.size(), 1u);
        const OrbitalSet& set = r.molecule->orbitals->sets[0];
        EXPECT_EQ(set.spin, Spin::restricted);
        const reference::json& energies = ref["moenergies"][0];
        ASSERT_EQ(set.energies.size(), energies.size());
        for (std::size_t k = 0; k < energies.size(); ++k) {
            if (energies[k].is_null())
                EXPECT_TRUE(std::isnan(set.energies[k])) << "orbital " << k;
            else
                EXPECT_NEAR(set.energies[k] * reference::eVPerHartree,
                            energies[k].get<double>() / reference::eVPerHartree, 1e-4)
                    << "orbital " << k;
        }
        EXPECT_EQ(set.homo, ref["homos"].back().get<int>());
        // The marked HOMO, found in the file's text without the reader.
        const std::string text = fileText(path);
        const std::size_t mark = text.rfind("(HOMO)");
        const std::size_t row = text.rfind('\n', mark) + 1;
        EXPECT_EQ(set.homo + 1, std::stoi(text.substr(row, 12)));
        for (std::size_t k = 0; k < set.occupations.size(); ++k)
            EXPECT_EQ(set.occupations[k], static_cast<int>(k) <= set.homo ? 2.0 : 0.0) << k;
        EXPECT_FALSE(set.hasCoefficients());
    }
}

// A single point and a Hessian run print the atoms' elements but no coordinates.
TEST_F(XtbRealFiles, RunsWithoutAStructureSaySo) {
    for (const char* name : {"XTB6.6.1__dvb_sp.out", "XTB6.6.1__dvb_ir.out"}) {
        const OpenedFile opened = openMoleculeFile(xtbDir + "/" + name);
        EXPECT_EQ(opened.dispatch, 0) << name;
        EXPECT_NE(opened.error.find("no geometry found in it"), std::string::npos) << name;
        EXPECT_NE(opened.error.find("xtb"), std::string::npos) << name;
    }
}

// "xtbopt.log" is XYZ: each comment " energy: -26.425939359008 gnorm: 0.088050967149 xtb: ..."
// gives its frame's energy.
TEST_F(XtbRealFiles, OptimisationLogReadsAsXyzWithFrameEnergies) {
    const std::string path = xtbDir + "/XTB6.6.1__xtbopt.log";
    int dispatch = 0;
    const Molecule m = reference::wholeRead(path, &dispatch);
    ASSERT_EQ(dispatch, 1);
    ASSERT_EQ(m.frames.size(), 6u);
    EXPECT_EQ(m.atoms.size(), 20u);
    EXPECT_DOUBLE_EQ(m.frames[0].energy, -26.425939359008);
    EXPECT_DOUBLE_EQ(m.frames.back().energy, -26.438242468165);
    EXPECT_EQ(m.frames.back().energyUnit, EnergyUnit::none);
    // The last frame is the final structure of the optimisation's output.
    const Molecule opt = reference::wholeRead(xtbDir + "/XTB6.6.1__dvb_opt.out");
    ASSERT_EQ(opt.atoms.size(), m.atoms.size());
    for (std::size_t i = 0; i < m.atoms.size(); ++i)
        EXPECT_NEAR(m.atoms[i].x, opt.atoms[i].x, 1e-4);
}

// The Gaussian 98-style frequency file xtb writes reads through the Gaussian path.
TEST_F(XtbRealFiles, Gaussian98StyleFrequencyFileReadsAsGaussian) {
    const std::string path = xtbDir + "/XTB6.6.1__g98.out";
    int dispatch = 0;
    const Molecule m = reference::wholeRead(path, &dispatch);
    ASSERT_EQ(dispatch, 1);
    EXPECT_TRUE(m.program.empty() || m.program == "Gaussian");
    EXPECT_EQ(m.atoms.size(), 20u);
    ASSERT_EQ(m.modes.size(), 54u);
    EXPECT_NEAR(m.modes[0].frequency, 26.15, 0.01);
    EXPECT_NEAR(m.modes.back().frequency, 3131.43, 0.01);
    EXPECT_EQ(m.modes[0].displacements.size(), 20u);
}

TEST_F(XtbRealFiles, FollowedOptimisationAndLogEndAsWholeReads) {
    reference::followInChunks(xtbDir + "/XTB6.6.1__dvb_opt.out", 3u, 1500);
    reference::followInChunks(xtbDir + "/XTB6.6.1__xtbopt.log", 4u, 700);
}

TEST_F(XtbRealFiles, FilesCutAtRandomBytesShowOnlyWholeFrames) {
    for (const char* name : {"XTB6.6.1__dvb_opt.out", "XTB6.6.1__dvb_ir.out",
                             "XTB6.6.1__dvb_sp.out", "XTB6.6.1__g98.out"})
        reference::readCutsOf(xtbDir + "/" + name, 13u, 8);
}

// Turbomole coordinates in bohr as the final structure, the optimiser's thresholds from its
// setup, charges, frequencies with a negative one and intensities glued to their numbers.
TEST(XtbFixture, FinalStructureConvergenceChargesAndModes) {
    const ReadResult r = readOutput(fixturePath("xtb/opt_coord.out"));
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    EXPECT_EQ(m.programVersion, "6.5.1");
    ASSERT_EQ(m.frames.size(), 1u);
    ASSERT_EQ(m.atoms.size(), 3u);
    EXPECT_EQ(m.atoms[0].atomicNumber, 8);
    EXPECT_EQ(m.atoms[2].atomicNumber, 1);
    EXPECT_NEAR(m.atoms[1].y, -1.46 * 0.52917726, 1e-9);
    EXPECT_DOUBLE_EQ(m.frames[0].energy, -5.070201234567);

    const auto& criteria = m.frames[0].convergence;
    ASSERT_EQ(criteria.size(), 2u);
    EXPECT_DOUBLE_EQ(criteria[0].value, 0.5e-6);
    EXPECT_DOUBLE_EQ(criteria[0].threshold, 0.1e-5);
    EXPECT_TRUE(criteria[0].converged);
    EXPECT_DOUBLE_EQ(criteria[1].value, 0.0004);
    EXPECT_DOUBLE_EQ(criteria[1].threshold, 0.2e-3);
    EXPECT_FALSE(criteria[1].converged);

    EXPECT_DOUBLE_EQ(m.atoms[0].charge, -0.565 / 2.0);
    ASSERT_EQ(m.modes.size(), 9u);
    for (std::size_t j = 0; j < 6; ++j)
        EXPECT_TRUE(m.modes[j].translationOrRotation) << j;
    EXPECT_FALSE(m.modes[6].translationOrRotation);
    EXPECT_EQ(m.modes[6].imaginary, 1);
    EXPECT_DOUBLE_EQ(m.modes[6].frequency, 120.5);
    EXPECT_DOUBLE_EQ(m.modes[6].intensity, 12.5);
    EXPECT_DOUBLE_EQ(m.modes[8].intensity, 102.62);
    EXPECT_EQ(m.modes[8].intensityKind, IntensityKind::kmPerMol);

    ASSERT_TRUE(m.summary.enthalpy && m.summary.freeEnergy);
    EXPECT_DOUBLE_EQ(*m.summary.enthalpy, -5.045);
    EXPECT_DOUBLE_EQ(*m.summary.freeEnergy, -5.066);
    EXPECT_EQ(m.summary.jobTypes, (std::vector<std::string>{"optimisation", "frequencies"}));
}

// The fixture's table leaves out levels 2-3 and 7-8; its HOMO holds one electron.
TEST(XtbFixture, OrbitalTableWithLevelsLeftOut) {
    const std::string text = fileText(fixturePath("xtb/opt_coord.out"));
    const ReadResult r = readText(text);
    ASSERT_TRUE(r.molecule->orbitals);
    ASSERT_EQ(r.molecule->orbitals->sets.size(), 1u);
    const OrbitalSet& set = r.molecule->orbitals->sets[0];
    ASSERT_EQ(set.energies.size(), 9u);
    for (const std::size_t k : {1u, 2u, 6u, 7u})
        EXPECT_TRUE(std::isnan(set.energies[k])) << k;
    EXPECT_EQ(set.energies[0], -0.7);
    EXPECT_EQ(set.energies[4], -0.4);
    EXPECT_EQ(set.energies[5], -0.2);
    EXPECT_EQ(set.energies[8], 0.3);
    EXPECT_EQ(set.occupations, (std::vector<double>{2, 2, 2, 2, 1, 0, 0, 0, 0}));
    EXPECT_EQ(set.homo, 4);

    // Damaged or cut tables are not shown.
    const std::size_t table = text.find("Energy/Eh");
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        const std::size_t at = t.find(from, table);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    for (const std::string& damaged :
         {replaced("-0.5000000", "**********"), replaced("       ...           ...", "     3"),
          replaced("         6     ", "         4     "),
          text.substr(0, text.find("         9", table)),
          text.substr(0, text.find("      ----", text.find("(LUMO)")))}) {
        const ReadResult d = readText(damaged);
        EXPECT_FALSE(d.molecule->orbitals && !d.molecule->orbitals->sets.empty())
            << damaged.substr(table, 700);
        EXPECT_EQ(d.molecule->atoms.size(), 3u);
    }
}

TEST(XtbFixture, CutFixtureShowsOnlyWholeBlocks) {
    reference::readCutsOf(fixturePath("xtb/opt_coord.out"), 5u, 40);
}

} // namespace
