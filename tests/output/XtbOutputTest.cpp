// xtb outputs: the real files of xtb 6.6.1 against their reference values (an optimisation's
// final structure; a single point and a Hessian run print no geometry and say so; the
// optimisation log is an XYZ file behind a ".log" ending; the Gaussian 98-style frequency
// file goes through the Gaussian reader), a small file of our own cut from xtb's layouts, a
// file that grows while it is followed and files cut at random bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "OutputTestSupport.h"
#include "readers/FollowedFile.h"
#include "readers/FormatDispatch.h"
#include "support/RealFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string xtbDir = realref::sharedDir("programs") + "/XTB";

// The file read as the user opens it, and whether a reader took it.
Molecule wholeRead(const std::string& path, int* dispatch = nullptr) {
    OpenedFile opened = openMoleculeFile(path);
    if (dispatch)
        *dispatch = opened.dispatch;
    return std::move(*opened.molecule);
}

class XtbRealFiles : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(xtbDir))
            GTEST_SKIP() << "no xtb outputs in " << xtbDir;
    }
};

// The reference's atoms, geometry, energy, charges and orbital levels are compared by the table
// of shared files; these are what xtb's reader states beyond it.
TEST_F(XtbRealFiles, OptimisationsLastCycleAndSummary) {
    const std::string path = xtbDir + "/XTB6.6.1__dvb_opt.out";
    int dispatch = 0;
    const Molecule m = wholeRead(path, &dispatch);
    ASSERT_EQ(dispatch, 1);
    EXPECT_EQ(m.program, "xtb");
    EXPECT_EQ(m.programVersion, "6.6.1");
    ASSERT_EQ(m.frames.size(), 1u);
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

// The HOMO that the file marks, found in its text without the reader, and the levels below it
// doubly occupied; the levels themselves are compared with the reference by the table of
// shared files.
TEST_F(XtbRealFiles, MarkedHomoAndOccupations) {
    for (const char* name :
         {"XTB6.6.1__dvb_opt.out", "XTB6.6.1__dvb_sp.out", "XTB6.6.1__dvb_ir.out"}) {
        SCOPED_TRACE(name);
        const std::string path = xtbDir + "/" + name;
        const ReadResult r = readOutput(path);
        ASSERT_TRUE(r.molecule->orbitals);
        ASSERT_EQ(r.molecule->orbitals->sets.size(), 1u);
        const OrbitalSet& set = r.molecule->orbitals->sets[0];
        const std::string text = fileText(path);
        const std::size_t mark = text.rfind("(HOMO)");
        const std::size_t row = text.rfind('\n', mark) + 1;
        EXPECT_EQ(set.homo + 1, std::stoi(text.substr(row, 12)));
        for (std::size_t k = 0; k < set.occupations.size(); ++k)
            EXPECT_EQ(set.occupations[k], static_cast<int>(k) <= set.homo ? 2.0 : 0.0) << k;
        EXPECT_FALSE(set.hasCoefficients());
    }
}

// A single point and a Hessian run print the atoms' elements but no coordinates, and their
// coordinate files are not beside them: one line says which files were sought.
TEST_F(XtbRealFiles, RunsWithoutAStructureSaySo) {
    for (const auto& [name, input] : {std::pair{"XTB6.6.1__dvb_sp.out", "dvb_sp.xyz"},
                                      std::pair{"XTB6.6.1__dvb_ir.out", "dvb_ir.xyz"}}) {
        SCOPED_TRACE(name);
        const OpenedFile opened = openMoleculeFile(xtbDir + "/" + name);
        EXPECT_EQ(opened.dispatch, 0);
        EXPECT_EQ(opened.error, "Could not read '" + xtbDir + "/" + name +
                                    "': xtb prints no coordinates for this run, and neither its "
                                    "coordinate file '" +
                                    input + "' nor 'xtbopt.xyz' is in the output's folder.");
    }
}

// "xtbopt.log" is XYZ: each comment " energy: -26.425939359008 gnorm: 0.088050967149 xtb: ..."
// gives its frame's energy.
TEST_F(XtbRealFiles, OptimisationLogReadsAsXyzWithFrameEnergies) {
    const std::string path = xtbDir + "/XTB6.6.1__xtbopt.log";
    int dispatch = 0;
    const Molecule m = wholeRead(path, &dispatch);
    ASSERT_EQ(dispatch, 1);
    ASSERT_EQ(m.frames.size(), 6u);
    EXPECT_EQ(m.atoms.size(), 20u);
    EXPECT_DOUBLE_EQ(m.frames[0].energy, -26.425939359008);
    EXPECT_DOUBLE_EQ(m.frames.back().energy, -26.438242468165);
    EXPECT_EQ(m.frames.back().energyUnit, EnergyUnit::none);
    // The last frame is the final structure of the optimisation's output.
    const Molecule opt = wholeRead(xtbDir + "/XTB6.6.1__dvb_opt.out");
    ASSERT_EQ(opt.atoms.size(), m.atoms.size());
    for (std::size_t i = 0; i < m.atoms.size(); ++i)
        EXPECT_NEAR(m.atoms[i].x, opt.atoms[i].x, 1e-4);
}

// The Gaussian 98-style frequency file xtb writes reads through the Gaussian path.
TEST_F(XtbRealFiles, Gaussian98StyleFrequencyFileReadsAsGaussian) {
    const std::string path = xtbDir + "/XTB6.6.1__g98.out";
    int dispatch = 0;
    const Molecule m = wholeRead(path, &dispatch);
    ASSERT_EQ(dispatch, 1);
    EXPECT_TRUE(m.program.empty() || m.program == "Gaussian");
    EXPECT_EQ(m.atoms.size(), 20u);
    ASSERT_EQ(m.modes.size(), 54u);
    EXPECT_NEAR(m.modes[0].frequency, 26.15, 0.01);
    EXPECT_NEAR(m.modes.back().frequency, 3131.43, 0.01);
    EXPECT_EQ(m.modes[0].displacements.size(), 20u);
}

TEST_F(XtbRealFiles, FollowedOptimisationAndLogEndAsWholeReads) {
    realref::followInChunks(xtbDir + "/XTB6.6.1__dvb_opt.out", 3u, 1500);
    realref::followInChunks(xtbDir + "/XTB6.6.1__xtbopt.log", 4u, 700);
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
    realref::expectCutsAreWhole(fixturePath("xtb/opt_coord.out"), 5u, 40);
}

// The final structure of an optimisation whose input was an MDL molfile is printed as a V2000
// molfile (xtb 6.7): title, program and comment lines, the counts line, atoms in fixed columns,
// bonds. Cut inside its atoms, the file shows no frame.
TEST(XtbFixture, FinalStructureAsMolfile) {
    const std::string text = fileText(fixturePath("xtb/opt_sdf.out"));
    const ReadResult r = readText(text);
    ASSERT_EQ(r.status, 0);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.frames.size(), 1u);
    ASSERT_EQ(m.atoms.size(), 6u);
    const std::vector<int> elements{6, 8, 1, 1, 1, 1};
    for (std::size_t i = 0; i < elements.size(); ++i)
        EXPECT_EQ(m.atoms[i].atomicNumber, elements[i]) << i;
    EXPECT_DOUBLE_EQ(m.atoms[0].x, -0.746);
    EXPECT_DOUBLE_EQ(m.atoms[3].z, 0.89);
    EXPECT_DOUBLE_EQ(m.atoms[5].y, 0.772);
    EXPECT_DOUBLE_EQ(m.frames[0].energy, -8.210000123456);
    ASSERT_EQ(m.frames[0].convergence.size(), 2u);
    EXPECT_TRUE(m.frames[0].convergence[1].converged);

    const auto cut = readText(text.substr(0, text.find("   -1.1180")));
    EXPECT_TRUE(cut.molecule->frames.empty());
}

// A single point prints no coordinates: the coordinate file the output names, beside it, gives
// the geometry; the output's energy, charges and levels then belong to it.
TEST(XtbFixture, SinglePointTakesTheCoordinateFileBesideIt) {
    const OpenedFile opened = openMoleculeFile(fixturePath("xtb/sp.out"));
    ASSERT_EQ(opened.dispatch, 1) << opened.error;
    EXPECT_EQ(opened.error, "");
    const Molecule& m = *opened.molecule;
    EXPECT_EQ(m.program, "xtb");
    ASSERT_EQ(m.frames.size(), 1u);
    EXPECT_EQ(m.frameCount, 1);
    ASSERT_EQ(m.atoms.size(), 3u);
    EXPECT_EQ(m.atoms[0].atomicNumber, 1);
    EXPECT_EQ(m.atoms[2].atomicNumber, 7);
    EXPECT_DOUBLE_EQ(m.atoms[0].z, -1.633);
    EXPECT_DOUBLE_EQ(m.frames[0].energy, -5.90123456789);
    EXPECT_DOUBLE_EQ(m.atoms[2].charge, -0.169 / 2.0);
    ASSERT_EQ(m.chargeTables.size(), 1u);
    ASSERT_TRUE(m.orbitals);
    EXPECT_EQ(m.orbitals->sets[0].homo, 4);
    EXPECT_EQ(m.summary.method, "GFN2-xTB");
}

// Where the structure is sought: the named file in the output's folder, in each format xtb
// reads and the viewer knows (XYZ, Turbomole coordinates in bohr, V2000 molfile), else
// "xtbopt.xyz"; when neither is there or readable, one line says what was sought.
TEST(XtbFixture, InputStructureBesideTheOutput) {
    const std::string output = fileText(fixturePath("xtb/sp.out"));
    const std::string xyz = fileText(fixturePath("xtb/hcn.xyz"));
    const std::string coord = "$coord\n"
                              "    0.0    0.0   -3.0   h\n"
                              "    0.0    0.0   -1.0   c\n"
                              "    0.0    0.0    1.0   n\n"
                              "$end\n";
    const std::string molfile =
        "hcn\n     RDKit          3D\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000   -1.6330 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    0.0000    0.0000   -0.5670 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    0.0000    0.0000    0.5900 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  1  2  1  0\n  2  3  3  0\nM  END\n$$$$\n";
    const std::string pdb = "ATOM      1  H   HCN     1       0.000   0.000  -1.633  1.00  0.00\n";
    struct Case {
        const char* named;                                       // after "coordinate file :"
        std::vector<std::pair<const char*, std::string>> beside; // files in the folder
        double firstZ;                                           // NaN: not read
        std::string failure;                                     // after "Could not read 'PATH': "
    };
    const double none = std::nan("");
    const std::string lead = "xtb prints no coordinates for this run, and ";
    // clang-format off
    const Case cases[] = {
        {"hcn.xyz", {{"hcn.xyz", xyz}}, -1.633, ""},
        {"coord", {{"coord", coord}}, -3.0 * 0.52917726, ""},
        {"hcn.sdf", {{"hcn.sdf", molfile}}, -1.633, ""},
        {"hcn.xyz", {{"xtbopt.xyz", xyz}}, -1.633, ""},
        {"sub/hcn.xyz", {{"sub/hcn.xyz", xyz}}, -1.633, ""},
        {"hcn.xyz", {}, none,
         lead + "neither its coordinate file 'hcn.xyz' nor 'xtbopt.xyz' is in the output's folder."},
        {"hcn.pdb", {{"hcn.pdb", pdb}}, none,
         lead + "'hcn.pdb' beside it is not XYZ, Turbomole coordinates or an MDL V2000 molfile."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        std::string text = output;
        const std::string from = ": hcn.xyz\n";
        text.replace(text.find(from), from.size(), std::string(": ") + c.named + "\n");
        const TempFile out("run/sp.out", text);
        const fs::path folder = fs::path(out.path()).parent_path();
        for (const auto& [name, contents] : c.beside) {
            fs::create_directories((folder / name).parent_path());
            std::ofstream(folder / name, std::ios::binary) << contents;
        }
        const OpenedFile opened = openMoleculeFile(out.path());
        if (std::isnan(c.firstZ)) {
            EXPECT_EQ(opened.dispatch, 0);
            EXPECT_EQ(opened.error, "Could not read '" + out.path() + "': " + c.failure);
            continue;
        }
        ASSERT_EQ(opened.dispatch, 1) << opened.error;
        ASSERT_EQ(opened.molecule->atoms.size(), 3u);
        EXPECT_EQ(opened.molecule->atoms[1].atomicNumber, 6);
        EXPECT_NEAR(opened.molecule->atoms[0].z, c.firstZ, 1e-12);
        EXPECT_DOUBLE_EQ(opened.molecule->atoms[2].charge, -0.169 / 2.0);
    }
}

// Followed while it is written, a single point shows nothing until its output names the
// coordinate file beside it, then that structure, and in the end what a whole read shows.
TEST(XtbFixture, FollowedSinglePointTakesTheCoordinateFile) {
    const std::string text = fileText(fixturePath("xtb/sp.out"));
    const Molecule whole = wholeRead(fixturePath("xtb/sp.out"));
    const TempFile growing("run/sp.out", "");
    std::ofstream(fs::path(growing.path()).parent_path() / "hcn.xyz")
        << fileText(fixturePath("xtb/hcn.xyz"));
    const std::size_t named = text.find('\n', text.find("coordinate file")) + 1;
    for (const std::size_t step : {std::size_t{40}, std::size_t{333}, text.size()}) {
        SCOPED_TRACE(step);
        std::ofstream(growing.path(), std::ios::binary | std::ios::trunc);
        FollowedFile followed(growing.path());
        Molecule m;
        for (std::size_t written = 0; written < text.size();) {
            const std::size_t cut = std::min(text.size(), written + step);
            std::ofstream(growing.path(), std::ios::binary | std::ios::app)
                << text.substr(written, cut - written);
            written = cut;
            ASSERT_NE(followed.poll(m, SIZE_MAX), FollowedFile::Change::failed);
            // The name is known once the line after it was written.
            if (written < named) {
                EXPECT_TRUE(m.frames.empty()) << written;
            } else if (written > named + 80) {
                ASSERT_EQ(m.atoms.size(), 3u) << written;
            }
        }
        ASSERT_EQ(m.frames.size(), 1u);
        EXPECT_EQ(m.frameCount, 1);
        realref::expectOnlyWholeParts(m, whole);
        EXPECT_EQ(m.frames[0].energy, whole.frames[0].energy);
        EXPECT_EQ(m.chargeTables.size(), 1u);
        EXPECT_EQ(m.atoms[2].charge, whole.atoms[2].charge);
        ASSERT_TRUE(m.orbitals);
        EXPECT_EQ(m.orbitals->sets[0].homo, 4);
    }
}

} // namespace
