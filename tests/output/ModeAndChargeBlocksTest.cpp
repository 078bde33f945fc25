// The blocks that real outputs print for modes and charges beyond the plain layouts: GAMESS
// Sayvetz rows with glued values, Raman runs and rigid modes; Gaussian 03+ Mulliken tables
// and periodic (Tv) rows; MOPAC net charges and FORCE runs. Small files of our own first,
// then the real outputs that show them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "OutputTestSupport.h"

namespace {

constexpr double tolerance = 1e-6;

void expectDisplacement(const VibrationMode& mode, std::size_t atom, double x, double y, double z,
                        double within = tolerance) {
    ASSERT_LT(atom, mode.displacements.size());
    EXPECT_NEAR(mode.displacements[atom].x, x, within);
    EXPECT_NEAR(mode.displacements[atom].y, y, within);
    EXPECT_NEAR(mode.displacements[atom].z, z, within);
}

std::vector<double> printedCharges(const Molecule& m) {
    std::vector<double> out;
    for (const Atom& a : m.atoms)
        out.push_back(a.charge * 2.0);
    return out;
}

void expectCharges(const Molecule& m, const std::vector<double>& printed) {
    ASSERT_EQ(m.atoms.size(), printed.size());
    for (std::size_t i = 0; i < printed.size(); ++i)
        EXPECT_NEAR(m.atoms[i].charge, printed[i] / 2.0, tolerance) << "atom " << i;
}

TEST(GamessModes, GroupsAfterGluedSayvetzRowsAreRead) {
    const auto r = readOutput(fixturePath("gamess_sayvetz.gms"));
    const Molecule& m = *r.molecule;
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(m.modes.size(), 9u); // both groups, past "Z-55.01752621" and "TOTAL122.09..."
    for (std::size_t j = 0; j < m.modes.size(); ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(m.modes[j].number, static_cast<int>(j) + 1);
        // "MODES 1 TO 6 ARE TAKEN AS ROTATIONS AND TRANSLATIONS."
        EXPECT_EQ(m.modes[j].translationOrRotation, j < 6);
        EXPECT_EQ(m.modes[j].intensityKind, IntensityKind::debyeSquaredPerAmuAngstromSquared);
    }
    EXPECT_EQ(m.modes[0].imaginary, 1); // imaginary and a rotation: the list greys it
    EXPECT_NEAR(m.modes[6].frequency, 1600.10, 1e-3);
    EXPECT_NEAR(m.modes[6].intensity, 1.5, tolerance);
    EXPECT_NEAR(m.modes[8].intensity, 0.4, tolerance);
    expectDisplacement(m.modes[7], 2, -0.58, 0.0, 0.40);
    expectDisplacement(m.modes[8], 0, -0.07, 0.0, 0.0);
    // The GAMESS heading "NORMAL COORDINATE ANALYSIS IN THE HARMONIC APPROXIMATION" and its
    // closing line start no MOPAC table, and the charges after the table are still read.
    expectCharges(m, {-0.66, 0.33, 0.33});
}

TEST(GamessModes, RamanRunsKeepTheInfraredIntensity) {
    const auto r = readOutput(fixturePath("gamess_raman.gms"));
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.modes.size(), 3u); // the second heading line does not end the table
    EXPECT_NEAR(m.modes[0].intensity, 1.6, tolerance);
    EXPECT_NEAR(m.modes[1].intensity, 0.1, tolerance);
    EXPECT_NEAR(m.modes[2].intensity, 0.9, tolerance);
    EXPECT_FALSE(m.modes[0].translationOrRotation); // no "TAKEN AS" line before this table
    expectDisplacement(m.modes[2], 1, 0.55, 0.0, 0.43);

    // Firefly names the Raman rows "RAMAN ACTIVITY:" under a heading of its own.
    const auto firefly = readOutput(fixturePath("firefly_raman.gms"));
    const Molecule& f = *firefly.molecule;
    ASSERT_EQ(f.modes.size(), 3u);
    EXPECT_EQ(f.modes[0].number, 7);
    EXPECT_NEAR(f.modes[1].frequency, 3800.45, 1e-3);
    EXPECT_NEAR(f.modes[2].intensity, 0.9, tolerance);
    expectDisplacement(f.modes[2], 1, 0.55, 0.0, 0.43);

    // The intensity rows of a block in every order the programs print them.
    struct Case {
        const char* rows;
        double intensity;
        IntensityKind kind;
    };
    const Case cases[] = {
        {"    IR INTENSITY:      1.60000\n RAMAN INTENSITY:     12.00000\n", 1.6,
         IntensityKind::debyeSquaredPerAmuAngstromSquared},
        {" RAMAN INTENSITY:     12.00000\n    IR INTENSITY:      1.60000\n", 1.6,
         IntensityKind::debyeSquaredPerAmuAngstromSquared},
        // Older versions: "INTENSITY:" alone is the infrared one.
        {"       INTENSITY:      2.50000\n RAMAN INTENSITY:     12.00000\n", 2.5,
         IntensityKind::debyeSquaredPerAmuAngstromSquared},
        {"       INTENSITY:      2.50000\n    IR INTENSITY:      1.60000\n", 1.6,
         IntensityKind::debyeSquaredPerAmuAngstromSquared},
        {" RAMAN INTENSITY:     12.00000\n", 0.0, IntensityKind::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        const std::string text =
            " ATOM      ATOMIC                      COORDINATES (BOHR)\n"
            "           CHARGE         X                   Y                   Z\n"
            " H           1.0     0.0000000000        0.0000000000        0.7000000000\n"
            " H           1.0     0.0000000000        0.0000000000       -0.7000000000\n"
            "\n"
            "     FREQUENCIES IN CM**-1, IR INTENSITIES IN DEBYE**2/AMU-ANGSTROM**2\n"
            "\n"
            "                          1\n"
            "       FREQUENCY:      4400.00\n" +
            std::string(c.rows) +
            "\n"
            "  1   H            X  0.00000000\n"
            "                   Y  0.00000000\n"
            "                   Z  0.70710678\n"
            "  2   H            X  0.00000000\n"
            "                   Y  0.00000000\n"
            "                   Z -0.70710678\n"
            "\n";
        const auto t = readText(text);
        ASSERT_EQ(t.molecule->modes.size(), 1u);
        EXPECT_NEAR(t.molecule->modes[0].intensity, c.intensity, tolerance);
        EXPECT_EQ(t.molecule->modes[0].intensityKind, c.kind);
        expectDisplacement(t.molecule->modes[0], 1, 0.0, 0.0, -0.70710678);
    }
}

TEST(GaussianModes, NumbersAndIntensityKind) {
    const auto r = readOutput(fixturePath("gaussian_modes_long.log"));
    const auto& modes = r.molecule->modes;
    ASSERT_EQ(modes.size(), 6u);
    for (std::size_t j = 0; j < modes.size(); ++j) {
        EXPECT_EQ(modes[j].number, static_cast<int>(j) + 1);
        EXPECT_EQ(modes[j].intensityKind, IntensityKind::kmPerMol);
        EXPECT_FALSE(modes[j].translationOrRotation);
    }
}

// The modes are printed in the standard axes (x, y, z of the standard table is x, -z, y of
// the input table) and belong to the frequency job's frame, not to the later job's.
TEST(GaussianModes, TurnedIntoInputAxesAndKeptWithTheirFrame) {
    const auto r = readOutput(fixturePath("gaussian_modes_turned.log"));
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.frames.size(), 2u);
    ASSERT_EQ(m.modes.size(), 1u);
    EXPECT_EQ(m.modesFrame, 0u);
    expectDisplacement(m.modes[0], 0, 0.01, -0.03, 0.02);
    expectDisplacement(m.modes[0], 1, 0.00, 0.00, -0.50);
    expectDisplacement(m.modes[0], 2, 0.10, -0.30, 0.20);
}

TEST(GaussianCharges, MullikenHeadingsOfEveryVersionLastTableWins) {
    const auto r = readOutput(fixturePath("gaussian_mulliken.log"));
    // The spin-density table came last; "... with hydrogens summed into heavy atoms" tables
    // are not per atom and are not read.
    expectCharges(*r.molecule, {-0.6, 0.3, 0.3});

    const std::string geometry =
        fileText(fixturePath("gaussian_mulliken.log"))
            .substr(0, fileText(fixturePath("gaussian_mulliken.log")).find(" SCF Done:"));
    for (const char* heading : {" Mulliken charges:", " Mulliken atomic charges:",
                                " Mulliken charges and spin densities:"}) {
        SCOPED_TRACE(heading);
        const auto t = readText(geometry + heading +
                                "\n               1\n     1  O   -0.500000\n"
                                "     2  H    0.250000\n"
                                " Sum of Mulliken charges =   0.00000\n"
                                "     3  H    9.000000\n");
        // Ends at the sum line: the row after it is not atom 3's, and a table of two rows
        // does not stand for a molecule of three atoms.
        expectCharges(*t.molecule, {0.0, 0.0, 0.0});
        EXPECT_TRUE(t.molecule->chargeTables.empty());
    }
}

TEST(GaussianPeriodic, TranslationVectorsAreNoAtomsAndTheirForcesAreSkipped) {
    const auto r = readOutput(fixturePath("gaussian_periodic.log"));
    const Molecule& m = *r.molecule;
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(m.atoms.size(), 2u);
    EXPECT_EQ(m.atoms[1].atomicNumber, 6);
    EXPECT_NEAR(m.atoms[1].x, 1.23, tolerance);
    ASSERT_EQ(m.latticeVectors.size(), 2u);
    EXPECT_NEAR(m.latticeVectors[0][0], 2.46, tolerance);
    EXPECT_NEAR(m.latticeVectors[1][1], 2.13, tolerance);
    ASSERT_EQ(m.forces.size(), 2u);
    EXPECT_EQ(m.forces[0].atomicNumber, 6);
    EXPECT_NEAR(m.forces[0].x, 0.000012345, 1e-12);
    // The row after the first Tv row is atom 2's, not shifted.
    EXPECT_EQ(m.forces[1].atomicNumber, 6);
    EXPECT_NEAR(m.forces[1].x, -0.000012345, 1e-12);
    EXPECT_NEAR(m.forces[1].y, 0.000001, 1e-12);
}

TEST(MopacCharges, NetAtomicChargesEndAtTheDipoleTable) {
    const auto r = readOutput(fixturePath("mopac_net_charges.out"));
    expectCharges(*r.molecule, {-0.648660, 0.324465, 0.324195});
}

TEST(MopacModes, ForceRunModesDescriptionsAndAxes) {
    const auto r = readOutput(fixturePath("mopac_force.out"));
    const Molecule& m = *r.molecule;
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(m.atoms.size(), 3u);
    ASSERT_EQ(m.modes.size(), 3u); // groups of 2 and 1; the mass-weighted table is not read
    EXPECT_EQ(m.hasVibrations, 1);
    struct Expected {
        int number;
        double frequency;
        int imaginary;
        double tDipole, travel;
    };
    // Frequencies as the descriptions print them (two decimals, not the table's one).
    const Expected expected[] = {
        {1, 1397.86, 0, 0.5294, 0.1687},
        {2, 809.36, 1, 1.2584, 0.1265},
        {3, 2857.09, 0, 0.3915, 0.1433},
    };
    for (std::size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const VibrationMode& mode = m.modes[j];
        EXPECT_EQ(mode.number, expected[j].number);
        EXPECT_NEAR(mode.frequency, expected[j].frequency, 1e-3);
        EXPECT_EQ(mode.imaginary, expected[j].imaginary);
        EXPECT_NEAR(mode.intensity, expected[j].tDipole, tolerance);
        EXPECT_NEAR(mode.travel, expected[j].travel, tolerance);
        EXPECT_EQ(mode.intensityKind, IntensityKind::mopacTransitionDipole);
        EXPECT_EQ(mode.displacements.size(), 3u);
    }
    // The force calculation's axes are the document's turned by 90 degrees about z, so a
    // printed (x, y, z) is (y, -x, z) here.
    expectDisplacement(m.modes[0], 0, -0.0420, 0.0320, 0.0, 1e-5);
    expectDisplacement(m.modes[0], 1, 0.4666, -0.0777, 0.0, 1e-5);
    expectDisplacement(m.modes[1], 2, -0.4592, -0.1261, 0.0, 1e-5);
    expectDisplacement(m.modes[2], 1, -0.1036, -0.4760, 0.0, 1e-5);
}

TEST(MopacModes, DescriptionsWithoutATableGiveModesWithoutDisplacements) {
    const std::string text = fileText(fixturePath("mopac_net_charges.out")) +
                             "          DESCRIPTION OF VIBRATIONS\n\n\n"
                             " VIBRATION    1    1A1      ATOM PAIR        ENERGY CONTRIBUTION\n"
                             " FREQ.      1397.86        O  1 --  H  3          +50.1% ( 56.9%)\n"
                             " T-DIPOLE    0.5294        O  1 --  H  2          +49.9% ( 56.8%)\n"
                             " TRAVEL      0.1687\n\n"
                             " VIBRATION    2    1B2      ATOM PAIR        ENERGY CONTRIBUTION\n"
                             " FREQ.      2809.36        O  1 --  H  3          +50.0% ( 71.6%)\n"
                             " T-DIPOLE    1.2584        O  1 --  H  2          +50.0% ( 71.6%)\n"
                             " TRAVEL      0.1265\n";
    const auto r = readText(text);
    const auto& modes = r.molecule->modes;
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(r.molecule->hasVibrations, 1);
    EXPECT_NEAR(modes[1].frequency, 2809.36, 1e-3);
    EXPECT_NEAR(modes[1].intensity, 1.2584, tolerance);
    EXPECT_EQ(modes[1].number, 2);
    expectDisplacement(modes[1], 2, 0.0, 0.0, 0.0);
}

// Truncated and malformed versions of each new block end cleanly and never list more
// displacements or forces than there are atoms.
TEST(ModeAndChargeBlocks, TruncatedBlocksEndCleanly) {
    for (const char* name : {"gamess_sayvetz.gms", "gamess_raman.gms", "gaussian_mulliken.log",
                             "gaussian_periodic.log", "mopac_force.out", "mopac_net_charges.out"}) {
        const std::string whole = fileText(fixturePath(name));
        for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            const auto r = readText(whole.substr(0, cut));
            for (const VibrationMode& mode : r.molecule->modes)
                ASSERT_LE(mode.displacements.size(), r.molecule->atoms.size());
            ASSERT_LE(r.molecule->forces.size(), r.molecule->atoms.size());
            ASSERT_LE(r.molecule->latticeVectors.size(), 3u);
        }
    }
}

// ---- Real outputs ----

const std::string realDataDir = std::string(SHARED_DATA_DIR) + "/realdata";

class RealModesAndCharges : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::is_directory(realDataDir))
            GTEST_SKIP() << "no real output files in " << realDataDir;
    }
    static ReadResult read(const std::string& path) { return readOutput(realDataDir + "/" + path); }
};

TEST_F(RealModesAndCharges, MopacForceRuns) {
    // T-DIPOLE, TRAVEL and coordinate rows as the files print them. h2o-force's force axes
    // differ from the document's by a shift only.
    const auto h2o = read("MOPAC/h2o-force.out");
    ASSERT_EQ(h2o.molecule->modes.size(), 3u);
    EXPECT_NEAR(h2o.molecule->modes[0].intensity, 0.5294, tolerance);
    EXPECT_NEAR(h2o.molecule->modes[1].intensity, 1.2584, tolerance);
    EXPECT_NEAR(h2o.molecule->modes[2].travel, 0.1433, tolerance);
    expectDisplacement(h2o.molecule->modes[0], 0, -0.0320, -0.0420, 0.0, 2e-4);
    expectDisplacement(h2o.molecule->modes[2], 2, -0.2250, 0.4317, 0.0, 2e-4);

    const auto cs = read("MOPAC/9S3_uuu_Cs_cation_freq_PM7.out");
    const Molecule& m = *cs.molecule;
    ASSERT_EQ(m.modes.size(), 60u);
    EXPECT_NEAR(m.modes[0].intensity, 0.3212, tolerance);
    EXPECT_NEAR(m.modes[0].travel, 0.0435, tolerance);
    EXPECT_NEAR(m.modes[59].intensity, 0.2633, tolerance);
    EXPECT_NEAR(m.modes[59].frequency, 2699.24, 1e-3);
    EXPECT_EQ(m.modes[59].number, 60);
    // The modes are printed in the principal axes of the force calculation, which here are
    // turned against the input geometry. Only in the document's axes do they satisfy the
    // Eckart rotation condition, sum of m_i (r_i - centre) x d_i = 0, with the document's
    // positions r_i.
    const std::map<int, double> mass{{1, 1.008}, {6, 12.011}, {16, 32.06}, {55, 132.905}};
    Eigen::Vector3d centre = Eigen::Vector3d::Zero();
    double total = 0.0;
    for (const Atom& a : m.atoms) {
        centre += mass.at(a.atomicNumber) * Eigen::Vector3d(a.x, a.y, a.z);
        total += mass.at(a.atomicNumber);
    }
    centre /= total;
    for (const VibrationMode& mode : m.modes) {
        SCOPED_TRACE(mode.number);
        Eigen::Vector3d angular = Eigen::Vector3d::Zero();
        double size = 0.0;
        for (std::size_t i = 0; i < m.atoms.size(); ++i) {
            const Atom& a = m.atoms[i];
            const double mi = mass.at(a.atomicNumber);
            const Eigen::Vector3d r = Eigen::Vector3d(a.x, a.y, a.z) - centre;
            const Eigen::Vector3d d(mode.displacements[i].x, mode.displacements[i].y,
                                    mode.displacements[i].z);
            angular += mi * r.cross(d);
            size += mi * r.norm() * d.norm();
        }
        // Unturned, the first mode gives 0.40 here; turned, all stay near 0.001.
        EXPECT_LT(angular.norm() / size, 0.01);
    }
}

TEST_F(RealModesAndCharges, MopacNetAtomicCharges) {
    struct Case {
        const char* path;
        std::vector<double> printed; // as the last NET ATOMIC CHARGES table prints them
    };
    const Case cases[] = {
        {"MOPAC/h2o.out", {-0.648660, 0.324465, 0.324195}},
        {"MOPAC/dvb_gopt.out", {-0.007595, -0.148769, -0.158224, -0.007590, -0.148771, 0.154330}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = read(c.path);
        const std::vector<double> charges = printedCharges(*r.molecule);
        ASSERT_GE(charges.size(), c.printed.size());
        for (std::size_t i = 0; i < c.printed.size(); ++i)
            EXPECT_NEAR(charges[i], c.printed[i], 1e-6) << "atom " << i;
    }
    // co-.out prints its table before its last geometry, which shows it:
    //     1          C          -0.276613        4.2766     1.72996     2.54666
    //     2          O          -0.723387        6.7234     1.85059     4.87280
    const std::vector<double> co = printedCharges(*read("MOPAC/co-.out").molecule);
    ASSERT_EQ(co.size(), 2u);
    EXPECT_NEAR(co[0], -0.276613, 1e-6);
    EXPECT_NEAR(co[1], -0.723387, 1e-6);
}

TEST_F(RealModesAndCharges, GamessRigidModesAndNumbers) {
    struct Case {
        const char* path;
        std::size_t modes;
        int rigid; // modes 1 to `rigid` are taken as translations and rotations
    };
    const Case cases[] = {
        {"GAMESS/trithiolane_polar_freq.out", 27, 6},
        {"GAMESS/CN_ir.out", 6, 5},
        {"GAMESS/Bug2935847.log", 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = read(c.path);
        const auto& modes = r.molecule->modes;
        ASSERT_EQ(modes.size(), c.modes);
        for (std::size_t j = 0; j < modes.size(); ++j) {
            EXPECT_EQ(modes[j].number, static_cast<int>(j) + 1);
            EXPECT_EQ(modes[j].translationOrRotation, static_cast<int>(j) < c.rigid) << j;
        }
    }
}

} // namespace
