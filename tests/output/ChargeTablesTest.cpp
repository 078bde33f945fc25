// Charge tables per frame: each frame keeps the Mulliken table printed for it and the shown
// frame's (or the last one before it) gives the atoms' charges; a fragment's table never
// stands for the molecule. Also the points of a Gaussian scan that does not optimise.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OutputTestSupport.h"

namespace {

// The readers keep the printed charges in single precision.
constexpr double tolerance = 1e-6;

void expectValues(const std::vector<double>& got, const std::vector<double>& printed) {
    ASSERT_EQ(got.size(), printed.size());
    for (std::size_t i = 0; i < printed.size(); ++i)
        EXPECT_NEAR(got[i], printed[i], tolerance) << "row " << i;
}

std::string geometry(const char* z) {
    return std::string(R"(                          Input orientation:
 ---------------------------------------------------------------------
 Center     Atomic      Atomic             Coordinates (Angstroms)
 Number     Number       Type             X           Y           Z
 ---------------------------------------------------------------------
      1          8           0        0.000000    0.000000    )") +
           z + R"(
      2          1           0        0.000000    0.000000    0.960000
 ---------------------------------------------------------------------
)";
}

std::string mulliken(double first, double second) {
    return " Mulliken charges:\n               1\n     1  O    " + std::to_string(first) +
           "\n     2  H    " + std::to_string(second) + "\n Sum of Mulliken charges =   0.00000\n";
}

void expectShown(const Molecule& m, double first, double second) {
    ASSERT_EQ(m.atoms.size(), 2u);
    EXPECT_NEAR(m.atoms[0].charge, first / 2.0, tolerance);
    EXPECT_NEAR(m.atoms[1].charge, second / 2.0, tolerance);
}

} // namespace

TEST(FrameCharges, EachFrameShowsItsOwnTableOrTheLastBefore) {
    const std::string text = geometry("0.000000") + mulliken(-0.4, 0.4) + geometry("0.010000") +
                             geometry("0.020000") + mulliken(-0.3, 0.3) + geometry("0.030000");
    auto r = readText(text);
    Molecule& m = *r.molecule;
    ASSERT_EQ(m.frames.size(), 4u);
    expectValues(m.frames[0].charges, {-0.4, 0.4});
    EXPECT_TRUE(m.frames[1].charges.empty());
    expectValues(m.frames[2].charges, {-0.3, 0.3});
    EXPECT_TRUE(m.frames[3].charges.empty());
    // The last table comes before the last geometry: that frame shows it.
    expectShown(m, -0.3, 0.3);
    const struct {
        std::size_t frame;
        double first, second;
    } cases[] = {{0, -0.4, 0.4}, {1, -0.4, 0.4}, {2, -0.3, 0.3}, {3, -0.3, 0.3}, {0, -0.4, 0.4}};
    for (const auto& c : cases) {
        m.showFrame(c.frame);
        SCOPED_TRACE(c.frame);
        expectShown(m, c.first, c.second);
    }
}

TEST(FrameCharges, AFramesBeforeEveryTableShowNone) {
    auto r = readText(geometry("0.000000") + geometry("0.010000") + mulliken(-0.4, 0.4));
    Molecule& m = *r.molecule;
    expectShown(m, -0.4, 0.4);
    m.showFrame(0);
    expectShown(m, 0.0, 0.0);
}

TEST(FrameCharges, AFragmentsTableNeverStandsForTheMolecule) {
    // A fragment-guess job: the molecule's table, then each fragment's, which lists every
    // atom with zeros outside the fragment; and a table of fewer rows than the molecule.
    const std::string text = geometry("0.000000") + mulliken(-0.584891, 0.584891) +
                             " Fragment guess: doing MCBS calculation for fragment   1\n" +
                             mulliken(0.111683, 0.000000) +
                             " Counterpoise: doing DCBS calculation for fragment   2 NewBq=T\n" +
                             mulliken(0.0, 0.2) +
                             " Mulliken charges:\n               1\n     1  O   -0.100000\n"
                             " Sum of Mulliken charges =   0.00000\n";
    auto r = readText(text);
    const Molecule& m = *r.molecule;
    expectShown(m, -0.584891, 0.584891);
    ASSERT_EQ(m.chargeTables.size(), 1u);
    expectValues(m.chargeTables[0].values, {-0.584891, 0.584891});
    EXPECT_EQ(m.frames[0].charges, m.chargeTables[0].values);
    // The next geometry ends a fragment's wait: its table is the molecule's again.
    auto again = readText(text + " Fragment guess: doing MCBS calculation for fragment   3\n" +
                          geometry("0.010000") + mulliken(-0.5, 0.5));
    expectShown(*again.molecule, -0.5, 0.5);
}

TEST(FrameCharges, ATableEndsAtItsSumLineInEverySpellingOrAtTheFirstLineThatIsNoAtomRow) {
    // Gaussian 09 follows its sum line at once with the table of hydrogens summed into heavy
    // atoms; a table read on into it has too many rows and is no table of this molecule.
    const char* const ends[] = {
        " Sum of Mulliken charges=   0.00000\n",         // Gaussian 03
        " Sum of Mulliken atomic charges =   0.00000\n", // Gaussian 09
        " Sum of Mulliken charges =   0.00000\n",        // Gaussian 16
        "",                                              // no sum line at all
    };
    for (const char* end : ends) {
        SCOPED_TRACE(end);
        const std::string text = geometry("0.000000") +
                                 " Mulliken atomic charges:\n              1\n"
                                 "     1  O   -0.649000\n     2  H    0.649000\n" +
                                 end +
                                 " Mulliken charges with hydrogens summed into heavy atoms:\n"
                                 "              1\n     1  O    0.000000\n";
        auto r = readText(text);
        expectShown(*r.molecule, -0.649, 0.649);
        ASSERT_EQ(r.molecule->chargeTables.size(), 1u);
        expectValues(r.molecule->chargeTables[0].values, {-0.649, 0.649});
    }
}

TEST(FrameCharges, Mopac2016NetChargesWithPopulationColumns) {
    //               NET ATOMIC CHARGES AND DIPOLE CONTRIBUTIONS
    //   ATOM NO.   TYPE          CHARGE      No. of ELECS.   s-Pop       p-Pop
    // as MOPAC 2016 prints it: hydrogens have no p-Pop column.
    const std::string text = R"(          CARTESIAN COORDINATES

    NO.       ATOM         X         Y         Z

     1         C        0.0000    0.0000    0.0000
     2         C        1.3900    0.0000    0.0000
     3         H       -0.5400    0.9400    0.0000


              NET ATOMIC CHARGES AND DIPOLE CONTRIBUTIONS

  ATOM NO.   TYPE          CHARGE      No. of ELECS.   s-Pop       p-Pop       
    1          C          -0.148084        4.1481     1.08348     3.06460
    2          C          -0.148057        4.1481     1.08351     3.06454
    3          H           0.148068        0.8519     0.85193
 DIPOLE           X         Y         Z       TOTAL
 POINT-CHG.     0.000     0.000     0.000     0.000
 HYBRID         0.000     0.000     0.000     0.000
 SUM            0.000     0.000     0.000     0.000
)";
    auto r = readText(text);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.atoms.size(), 3u);
    ASSERT_EQ(m.chargeTables.size(), 1u);
    EXPECT_EQ(m.chargeTables[0].kind, "mulliken");
    expectValues(m.chargeTables[0].values, {-0.148084, -0.148057, 0.148068});
    EXPECT_NEAR(m.atoms[2].charge, 0.148068 / 2.0, tolerance);
    ASSERT_TRUE(m.summary.dipoleDebye);
    EXPECT_EQ(*m.summary.dipoleDebye, 0.0);
}

TEST(GaussianScan, ANonOptimisingScanGetsItsPointsInTheFilesOwnValues) {
    std::string text = " Scan the potential surface.\n";
    const char* z[] = {"0.000000", "0.010000", "0.020000"};
    const char* energies[] = {"-76.2083845924", "-76.2170491883", "-76.2251854016"};
    for (int i = 0; i < 3; ++i)
        text += geometry(z[i]) + " SCF Done:  E(RHF) =  " + energies[i] +
                "     A.U. after    9 cycles\n Variable Step   Value    \n -------- ---- "
                "-----------\n     2       1    2.338741\n";
    text += R"( Summary of the potential surface scan:
   N      HOX         SCF    
 ----  ---------  -----------
    1   135.0000    -76.20838
    2   134.0000    -76.21705
    3   133.0000    -76.22519
 ----  ---------  -----------
)";
    auto r = readText(text);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.frames.size(), 3u);
    ASSERT_EQ(m.scanPointCount, 3);
    const double values[] = {135.0, 134.0, 133.0};
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(m.frames[k].scanValue, values[i]);
        EXPECT_EQ(m.scanPoints[k].value, values[i]);
        // The frame's energy, printed with more digits than the table's.
        EXPECT_EQ(m.scanPoints[k].energy, m.frames[k].energy);
    }
    EXPECT_EQ(m.scanPoints[1].energy, -76.2170491883);
}
