// The output-file reader on small files of our own, in the layouts of Gaussian, GAMESS and
// MOPAC output: the scan loop, the frame rule, each kind of block and its edge cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OutputTestSupport.h"
#include "model/Orbitals.h"

namespace {

// Angstroms per bohr. Expected positions from a bohr-unit table are the printed values times this,
// so a printed 1.0 expects 0.529177249.
constexpr double bohr = 0.529177249;
// Coordinates go through single precision, as the files print them.
constexpr double tolerance = 1e-6;

// Compares the atomic number exactly and each coordinate within tolerance. It uses EXPECT rather
// than ASSERT, so one wrong coordinate still lets the others be reported.
void expectAtom(const Atom& atom, int z, double x, double y, double zc) {
    EXPECT_EQ(atom.atomicNumber, z);
    EXPECT_NEAR(atom.x, x, tolerance);
    EXPECT_NEAR(atom.y, y, tolerance);
    EXPECT_NEAR(atom.z, zc, tolerance);
}

// ASSERT_LT returns from this helper before indexing when the mode has fewer displacement rows
// than the atom asked for, so a short mode fails the check instead of reading past the vector.
void expectDisplacement(const VibrationMode& mode, std::size_t atom, double x, double y, double z) {
    ASSERT_LT(atom, mode.displacements.size());
    EXPECT_NEAR(mode.displacements[atom].x, x, tolerance);
    EXPECT_NEAR(mode.displacements[atom].y, y, tolerance);
    EXPECT_NEAR(mode.displacements[atom].z, z, tolerance);
}

// Builds the orientation table the reader looks for: the heading indented 26 spaces, four lines of
// rules and column headings, the given rows, then a closing rule. The "table cut by the end of
// input" case below shows the four lines after the heading are skipped whatever they hold.
std::string orientationTable(const char* heading, const std::vector<std::string>& rows) {
    std::string s = std::string("                          ") + heading + "\n";
    s += " ---------------------------------------------------------------------\n"
         " Center     Atomic     Atomic              Coordinates (Angstroms)\n"
         " Number     Number      Type              X           Y           Z\n"
         " ---------------------------------------------------------------------\n";
    for (const std::string& row : rows)
        s += row + "\n";
    // With an empty rows vector the table still has its heading and rules, and that alone counts
    // as a frame with no atoms.
    return s + " ---------------------------------------------------------------------\n";
}

// Reads the whole optimisation fixture and checks what each kind of block leaves behind: the
// coordinates of the last input-orientation frame, the last energy and convergence rows, the last
// forces table, and the scan and graph lines gathered across the file.
TEST(OutputScan, GaussianOptimisationKeepsLastInputOrientationAndLastResults) {
    const auto r = readOutput(fixturePath("gaussian_opt.log"));
    const Molecule& m = *r.molecule;
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(m.frameCount, 3); // standard-orientation tables are not frames here
    // No bond is taken from an output file here; bondsFromFile stays 0.
    EXPECT_EQ(m.bondsFromFile, 0);
    ASSERT_EQ(m.atoms.size(), 3u);
    expectAtom(m.atoms[0], 8, 0.0, 0.0, 0.1173);
    expectAtom(m.atoms[1], 1, 0.0, 0.7572, -0.4692);
    expectAtom(m.atoms[2], 1, 0.0, -0.7572, -0.4692);
    // The third frame came after the last charge table: it shows that table's charges (half
    // of -0.5, 0.25, 0.25), the second frame's own.
    EXPECT_DOUBLE_EQ(m.atoms[0].charge, -0.25);
    EXPECT_DOUBLE_EQ(m.atoms[1].charge, 0.125);
    EXPECT_DOUBLE_EQ(m.atoms[2].charge, 0.125);
    // Each frame keeps its own charge list. The third had no charge table after it, so its list is
    // empty even though the atoms show the preceding table's charges.
    ASSERT_EQ(m.frames.size(), 3u);
    EXPECT_TRUE(m.frames[2].charges.empty());
    EXPECT_DOUBLE_EQ(m.lastEnergy, -76.01);
    // One flag per row of the convergence table, in order, with 1 for YES; here the third row read
    // NO.
    EXPECT_EQ(m.convergenceFlags, (std::array<int, 4>{1, 1, 0, 1}));
    // Forces: the second table overwrote the first.
    ASSERT_EQ(m.forces.size(), 3u);
    EXPECT_EQ(m.hasForces, 1);
    EXPECT_EQ(m.forces[1].atomicNumber, 1);
    EXPECT_NEAR(m.forces[1].y, 0.002, tolerance);
    EXPECT_NEAR(m.forces[2].z, -0.0005, tolerance);
    // Scan: the line before any energy is ignored, each value is kept once with the energy
    // current at its first appearance.
    ASSERT_EQ(m.scanPointCount, 2);
    EXPECT_DOUBLE_EQ(m.scanPoints[0].value, 1.5);
    EXPECT_DOUBLE_EQ(m.scanPoints[0].energy, -75.9);
    EXPECT_DOUBLE_EQ(m.scanPoints[1].value, 1.6);
    EXPECT_DOUBLE_EQ(m.scanPoints[1].energy, -76.0);
    EXPECT_DOUBLE_EQ(m.lastScanValue, 1.6);
    // Graph rows: 17 numbers after the label; places without a number stay 0.
    ASSERT_EQ(m.graphRowCount, 2);
    EXPECT_DOUBLE_EQ(m.graphRows[0][0], 1.0);
    EXPECT_DOUBLE_EQ(m.graphRows[0][16], 17.0);
    EXPECT_DOUBLE_EQ(m.graphRows[0][17], 0.0);
    EXPECT_DOUBLE_EQ(m.graphRows[1][0], -1.5);
    EXPECT_DOUBLE_EQ(m.graphRows[1][1], 2.5);
    EXPECT_DOUBLE_EQ(m.graphRows[1][2], 0.0);
    // A file without a frequency table leaves the mode list empty.
    EXPECT_TRUE(m.modes.empty());
}

// Shows that a charge table is applied to the stored atoms at once and does not wait for a later
// frame.
TEST(OutputScan, ChargesOfTheLastTableStandWhenNoFrameFollows) {
    std::string text = fileText(fixturePath("gaussian_opt.log"));
    // Cut the file after the second charge table.
    text = text.substr(
        0, text.find(" Center     Atomic                   Forces", text.find("-0.500000")));
    // The inner find gives the position of the second table's first charge, and the outer find
    // starts from there. The cut therefore lands on the forces heading after that table, not on
    // the earlier forces table, and both charge tables survive.
    const auto r = readText(text);
    ASSERT_EQ(r.molecule->atoms.size(), 3u);
    EXPECT_DOUBLE_EQ(r.molecule->atoms[0].charge, -0.25);
    EXPECT_DOUBLE_EQ(r.molecule->atoms[1].charge, 0.125);
    // The third input orientation lay past the cut, so two frames remain.
    EXPECT_EQ(r.molecule->frameCount, 2);
}

// Each fixture is read twice, once as stored and once with a carriage return before every newline,
// and the two results must agree field by field.
TEST(OutputScan, CrLfLineEndsReadLikeLf) {
    for (const char* name :
         {"gaussian_opt.log", "gamess_freq.gms", "mopac_opt.mop", "gaussian_modes_long.log"}) {
        SCOPED_TRACE(name);
        const std::string lf = fileText(fixturePath(name));
        std::string crlf;
        // Putting '\r' before every '\n' turns each LF into CRLF; a '\r' already in the text is
        // copied unchanged.
        for (char c : lf) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        const auto a = readText(lf);
        const auto b = readText(crlf);
        ASSERT_EQ(a.status, b.status);
        EXPECT_EQ(a.molecule->frameCount, b.molecule->frameCount);
        ASSERT_EQ(a.molecule->atoms.size(), b.molecule->atoms.size());
        for (std::size_t i = 0; i < a.molecule->atoms.size(); ++i) {
            // Exact equality, not a tolerance: the added '\r' must not change how any number is
            // parsed.
            EXPECT_EQ(a.molecule->atoms[i].x, b.molecule->atoms[i].x);
            EXPECT_EQ(a.molecule->atoms[i].charge, b.molecule->atoms[i].charge);
        }
        ASSERT_EQ(a.molecule->modes.size(), b.molecule->modes.size());
        for (std::size_t j = 0; j < a.molecule->modes.size(); ++j)
            EXPECT_EQ(a.molecule->modes[j].frequency, b.molecule->modes[j].frequency);
        EXPECT_EQ(a.molecule->forces.size(), b.molecule->forces.size());
    }
}

// Small inputs with the status and atom count each must give. Status is -1 when no geometry marker
// is found and 0 once any geometry table is read.
TEST(OutputScan, FailuresAndMarkerMatching) {
    struct Case {
        const char* name;
        std::string text;
        int status;
        std::size_t atoms;
    };
    const std::string row =
        "    1          6             0        1.000000    2.000000    3.000000";
    // The marker is matched anywhere in a line ("xx" before it still counts) but only in its exact
    // letter case. A table with no rows still gives status 0. A last row with no newline after it
    // still yields its atom, and the four lines after the heading are skipped whatever they hold.
    const std::vector<Case> cases = {
        {"empty file", "", -1, 0},
        {"no marker", " SCF Done:  E(RHF) =  -1.0\n Normal termination\n", -1, 0},
        {"marker after other text", "xx" + orientationTable("Input orientation:", {row}), 0, 1},
        {"other letter case", orientationTable("input orientation:", {row}), -1, 0},
        {"empty table is a frame", orientationTable("Input orientation:", {}), 0, 0},
        {"table cut by the end of input",
         "                          Input orientation:\n ----\n header\n header\n ----\n" + row, 0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = readText(c.text);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.molecule->atoms.size(), c.atoms);
        EXPECT_EQ(r.molecule->bondsFromFile, 0);
    }
    // A path that cannot be opened makes readOutputFile return -1, the same status as a file
    // without a marker.
    Molecule m;
    EXPECT_EQ(m.readOutputFile(fixturePath("no-such-file.log")), -1);
}

// The first frame fixes how many atoms are stored. Each later frame writes its rows into atoms 0,
// 1, … in row order and never adds or removes an atom.
TEST(OutputScan, LaterFramesWriteByPositionWithinTheStoredAtoms) {
    const std::string a = "    1          6             0        1.000000    0.000000    0.000000";
    const std::string b = "    2          1             0        2.000000    0.000000    0.000000";
    const std::string c = "    3          8             0        3.000000    0.000000    0.000000";
    // The second frame has three rows: c goes to atom 0, a goes to atom 1, and b, the third row,
    // is dropped.
    const auto longer = readText(orientationTable("Input orientation:", {a, b}) +
                                 orientationTable("Input orientation:", {c, a, b}));
    ASSERT_EQ(longer.molecule->atoms.size(), 2u); // the third row has no atom to go to
    expectAtom(longer.molecule->atoms[0], 8, 3.0, 0.0, 0.0);
    expectAtom(longer.molecule->atoms[1], 6, 1.0, 0.0, 0.0);
    EXPECT_EQ(longer.molecule->frameCount, 2);

    // The second frame has one row: c replaces atom 0, and atom 1 keeps b's values from the first
    // frame.
    const auto shorter = readText(orientationTable("Input orientation:", {a, b}) +
                                  orientationTable("Input orientation:", {c}));
    ASSERT_EQ(shorter.molecule->atoms.size(), 2u);
    expectAtom(shorter.molecule->atoms[0], 8, 3.0, 0.0, 0.0);
    expectAtom(shorter.molecule->atoms[1], 1, 2.0, 0.0, 0.0);
}

TEST(OutputScan, FieldWithoutNumberStoresZero) {
    const auto r = readText(
        orientationTable("Input orientation:",
                         {"    1          6             0        1.000000    2.000000    3.000000",
                          "    2          x             0        abc         2.500000    ???"}));
    ASSERT_EQ(r.molecule->atoms.size(), 2u);
    expectAtom(r.molecule->atoms[1], 0, 0.0, 2.5, 0.0);
}

// Frames come from input orientation before standard orientation, and from standard before
// Z-matrix tables. Without any input orientation, the standard tables give both frames here.
TEST(GeometryBlocks, GaussianWithoutInputOrientationUsesStandardThenZMatrix) {
    const auto r = readOutput(fixturePath("gaussian_standard_only.log"));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.molecule->frameCount, 2);
    ASSERT_EQ(r.molecule->atoms.size(), 3u);
    expectAtom(r.molecule->atoms[0], 8, 0.0, 0.0, 0.1173);
    expectAtom(r.molecule->atoms[2], 1, 0.0, -0.7572, -0.4692);

    // Without standard orientation, the Z-matrix tables give the frames, dummies left out.
    std::string zOnly = fileText(fixturePath("gaussian_standard_only.log"));
    // Replaces each "Standard orientation:" with another string of the same 21 characters, so no
    // standard table is found and the rest of the file keeps its layout. The search restarts from
    // 0 each time; it ends because the new text no longer holds the marker.
    for (std::size_t at; (at = zOnly.find("Standard orientation:")) != std::string::npos;)
        zOnly.replace(at, 21, "Other orientation:   ");
    const auto z = readText(zOnly);
    EXPECT_EQ(z.molecule->frameCount, 2);
    ASSERT_EQ(z.molecule->atoms.size(), 3u);
    expectAtom(z.molecule->atoms[1], 1, 0.0, 0.0, 0.97);
    expectAtom(z.molecule->atoms[2], 1, 0.94, 0.0, -0.24);

    // Once an input orientation appears, it alone gives the frames.
    const auto mixed =
        readText(fileText(fixturePath("gaussian_standard_only.log")) +
                 orientationTable(
                     "Input orientation:",
                     {"    1          6             0        5.000000    0.000000    0.000000"}));
    // One appended input-orientation table drops the frames the standard tables gave: the count
    // restarts at 1 and the atom list is replaced, shrinking from 3 atoms to 1.
    EXPECT_EQ(mixed.molecule->frameCount, 1);
    ASSERT_EQ(mixed.molecule->atoms.size(), 1u);
    expectAtom(mixed.molecule->atoms[0], 6, 5.0, 0.0, 0.0);
}

// Tables in both units count as frames; every expected position is in angstroms.
TEST(GeometryBlocks, GamessBohrAndAngstromTables) {
    const auto r = readOutput(fixturePath("gamess_freq.gms"));
    const Molecule& m = *r.molecule;
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(m.frameCount, 3); // one bohr table, two angstrom tables
    ASSERT_EQ(m.atoms.size(), 4u);
    expectAtom(m.atoms[0], 7, 0.0, 0.0, 0.116);
    expectAtom(m.atoms[1], 1, 0.0, 0.939, -0.271);

    // In a bohr table each coordinate is multiplied by bohr. The charge column gives the atomic
    // number with its fraction dropped, not rounded, so 1.9 reads as 1. The blank line ends the
    // table, so the row after it is not read.
    const auto bohrOnly = readText(" ATOM      ATOMIC                      COORDINATES (BOHR)\n"
                                   "           CHARGE         X                   Y          Z\n"
                                   " C           6.0     1.0000000000    0.0    -2.0\n"
                                   " H           1.9     0.0000000000    1.0     0.0\n"
                                   "\n"
                                   " C           6.0     7.0000000000    7.0     7.0\n");
    ASSERT_EQ(bohrOnly.molecule->atoms.size(), 2u);
    expectAtom(bohrOnly.molecule->atoms[0], 6, bohr, 0.0, -2.0 * bohr);
    expectAtom(bohrOnly.molecule->atoms[1], 1, 0.0, bohr, 0.0);
}

// Elements are written as symbols here, and 14, 17, 35 and 11 come from them; the charges checked
// below come from the same file.
TEST(GeometryBlocks, MopacCartesianCoordinates) {
    const auto r = readOutput(fixturePath("mopac_opt.mop"));
    const Molecule& m = *r.molecule;
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(m.frameCount, 2);
    ASSERT_EQ(m.atoms.size(), 4u); // the second table overwrites the first
    expectAtom(m.atoms[0], 14, 0.1, 0.0, 0.0);
    expectAtom(m.atoms[1], 17, 2.1, 0.0, 0.0);
    expectAtom(m.atoms[2], 35, -0.75, 2.2, 0.0);
    expectAtom(m.atoms[3], 11, -0.75, -1.1, 1.9);
    EXPECT_NEAR(m.atoms[0].charge, 0.4, tolerance);
    EXPECT_NEAR(m.atoms[3].charge, -0.25, tolerance);

    // The final table of MOPAC: the rows follow the heading after one blank line.
    const auto final = readText("          CARTESIAN COORDINATES\n"
                                "\n"
                                "   1    C        0.280372823     1.380025782     0.007040423\n"
                                "   2    H       -1.042138330     0.922649883     0.007192916\n"
                                "\n");
    // The blank line right after the heading is passed over and the next blank line ends the rows.
    // C gives 6, and this one table is the only frame.
    ASSERT_EQ(final.molecule->atoms.size(), 2u);
    expectAtom(final.molecule->atoms[0], 6, 0.280372823, 1.380025782, 0.007040423);
    EXPECT_EQ(final.molecule->frameCount, 1);
}

// Atoms from an XYZ dump are appended to the list and add nothing to frameCount, yet they still
// give status 0.
TEST(GeometryBlocks, XyzDumpAppendsWithoutCountingFrames) {
    const auto r = readOutput(fixturePath("xyz_dump.out"));
    const Molecule& m = *r.molecule;
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(m.frameCount, 0);
    ASSERT_EQ(m.atoms.size(), 5u);
    // Letter case of the symbol matters: "Cl" gives 17, while "CL" gives 6 and "cl" gives 1.
    const int expected[] = {8, 17, 6, 6, 1}; // 8, Cl, C, CL, cl
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(m.atoms[i].atomicNumber, expected[i]) << i;
    EXPECT_NEAR(m.atoms[3].x, 3.0, tolerance);

    // After the marker and the two lines it skips, a count of 0 adds no atoms but still sets
    // hasGeometry and gives status 0.
    const auto empty = readText(" Dump information in style XYZ to output\n a\n b\n 0\n");
    EXPECT_EQ(empty.status, 0);
    EXPECT_TRUE(empty.molecule->atoms.empty());
    EXPECT_EQ(empty.molecule->hasGeometry, 1);
}

// Each case is read after one input-orientation frame so the scan succeeds; energy and flags stay
// 0 when a block gives nothing.
TEST(ResultBlocks, EnergyConvergenceAndChargeLines) {
    struct Case {
        const char* name;
        std::string text;
        double energy;
        std::array<int, 4> flags;
    };
    const std::string frame = orientationTable(
        "Input orientation:",
        {"    1          6             0        0.000000    0.000000    0.000000"});
    // The energy is the number after the first '='. A line with no '=' leaves 0, and a later line
    // whose number fails to parse keeps the earlier -2.5. Convergence rows after the heading map
    // YES to 1 and NO to 0 in order; when input ends after two rows, the last two flags stay 0.
    const std::vector<Case> cases = {
        {"energy after the first equals sign",
         " SCF Done:  E(RB+HF-LYP) =  -40.5  A.U.\n",
         -40.5,
         {}},
        {"energy without equals sign", " SCF Done:  nothing here\n", 0.0, {}},
        {"energy without a number keeps the last",
         " SCF Done:  E(RHF) =  -2.5\n SCF Done:  E(RHF) =  n/a\n",
         -2.5,
         {}},
        {"third criterion not met",
         "         Item               Value     Threshold  Converged?\n YES\n YES\n NO\n YES\n",
         0.0,
         {1, 1, 0, 1}},
        {"table cut short",
         "         Item               Value     Threshold  Converged?\n YES\n YES\n",
         0.0,
         {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = readText(frame + c.text);
        EXPECT_DOUBLE_EQ(r.molecule->lastEnergy, c.energy);
        EXPECT_EQ(r.molecule->convergenceFlags, c.flags);
    }
}

// Charges come from the Mulliken table; the expected values are half the printed charge column.
TEST(ResultBlocks, MullikenChargesAndPopulationOnlyRows) {
    const auto r = readOutput(fixturePath("gamess_freq.gms"));
    ASSERT_EQ(r.molecule->atoms.size(), 4u);
    EXPECT_DOUBLE_EQ(r.molecule->atoms[0].charge, -0.25);
    EXPECT_NEAR(r.molecule->atoms[3].charge, 0.08, tolerance);

    // Some versions print an empty table first, then a population-only row before each
    // charge row; the charge rows alone go to the atoms, in order.
    const auto split =
        readText(" ATOM      ATOMIC                      COORDINATES (BOHR)\n"
                 "           CHARGE         X                   Y                   Z\n"
                 " C           6.0     0.0000000000        0.0000000000        0.0\n"
                 " N           7.0     0.0000000000        0.0000000000        2.2\n"
                 "\n"
                 "          TOTAL MULLIKEN AND LOWDIN ATOMIC POPULATIONS\n"
                 "       ATOM         MULL.POP.                    LOW.POP.\n"
                 "\n"
                 "          TOTAL MULLIKEN AND LOWDIN ATOMIC POPULATIONS\n"
                 "       ATOM         MULL.POP.    CHARGE          LOW.POP.     CHARGE\n"
                 "    1 C             6.405900                     6.526519\n"
                 "    1 C             6.405900   -0.405900         6.526519   -0.526519\n"
                 "    2 N             7.594100                     7.473481\n"
                 "    2 N             7.594100   -0.594100         7.473481   -0.473481\n"
                 "\n");
    // The empty first table reads no rows and takes no charges. Rows with a population but no
    // charge are passed over, so only the two full rows reach atoms 0 and 1.
    ASSERT_EQ(split.molecule->atoms.size(), 2u);
    // -0.405900 / 2 = -0.20295, taken from the first charge column; the Lowdin column is not used.
    EXPECT_NEAR(split.molecule->atoms[0].charge, -0.4059 / 2, tolerance);
    EXPECT_NEAR(split.molecule->atoms[1].charge, -0.5941 / 2, tolerance);
}

// One stored atom, but three charge rows and two force rows.
TEST(ResultBlocks, ChargeAndForceRowsBeyondTheAtomsAreDropped) {
    const std::string frame = orientationTable(
        "Input orientation:",
        {"    1          6             0        0.000000    0.000000    0.000000"});
    const auto r =
        readText(frame + " Total atomic charges:\n              1\n"
                         "  1  C   -0.200000\n  2  H    0.400000\n  3  H    0.400000\n"
                         " Sum of Mulliken charges=   0.00000\n"
                         " Center     Atomic                   Forces (Hartrees/Bohr)\n"
                         " Number     Number              X              Y              Z\n"
                         " -------------------------------------------------------------------\n"
                         "    1          6           0.1    0.2    0.3\n"
                         "    2          1           0.4    0.5    0.6\n");
    ASSERT_EQ(r.molecule->atoms.size(), 1u);
    // A table of more rows than the molecule has atoms is not the molecule's: no charge.
    EXPECT_EQ(r.molecule->atoms[0].charge, 0.0);
    // A refused table is not stored either, so chargeTables stays empty.
    EXPECT_TRUE(r.molecule->chargeTables.empty());
    // Force rows are instead cut at the atom count: the first row is kept (z 0.3) and the second
    // dropped, whereas the charge table was refused whole.
    ASSERT_EQ(r.molecule->forces.size(), 1u);
    EXPECT_NEAR(r.molecule->forces[0].z, 0.3, tolerance);
}

// One energy, then 600 distinct scan values and 300 graph lines, each more than its cap.
TEST(ResultBlocks, ScanPointsPast512AndGraphRowsPast256AreDropped) {
    std::string text = orientationTable(
        "Input orientation:",
        {"    1          6             0        0.000000    0.000000    0.000000"});
    text += " SCF Done:  E(RHF) =  -1.25\n";
    // std::to_string prints six decimals, so the values run 1.000000 to 1.599000 and none repeats;
    // each would be a new point.
    for (int i = 0; i < 600; ++i)
        text += " ! R6    R(3,8)   " + std::to_string(1.0 + i * 0.001) + "  -DE/DX = 0.0 !\n";
    for (int i = 0; i < 300; ++i)
        text += " QRN_Graph " + std::to_string(i) + "\n";
    const auto r = readText(text);
    const Molecule& m = *r.molecule;
    // Points past the cap are dropped. Index 511 holds 1.0 + 511 * 0.001 = 1.511, with the -1.25
    // energy read before all of them.
    EXPECT_EQ(m.scanPointCount, Molecule::maxScanPoints);
    EXPECT_NEAR(m.scanPoints[511].value, 1.511, 1e-9);
    EXPECT_DOUBLE_EQ(m.scanPoints[511].energy, -1.25);
    // Graph rows likewise: row 255 came from the line labelled 255, and the 44 lines after it are
    // ignored.
    EXPECT_EQ(m.graphRowCount, Molecule::maxGraphRows);
    EXPECT_DOUBLE_EQ(m.graphRows[255][0], 255.0);
}

// Two fixtures in different table layouts. Each gives one mode per column, with a frequency, an
// imaginary flag, an intensity and one displacement row for every stored atom.
TEST(VibrationBlocks, GaussianTables) {
    struct Case {
        const char* file;
        std::size_t modes;
        double frequency0;
        int imaginary0;
        double intensity2;
    };
    const Case cases[] = {
        {"gaussian_modes_long.log", 6, 250.5, 1, 11.6116},
        {"gaussian_modes_short.log", 3, 129.5512, 0, 0.3196},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto r = readOutput(fixturePath(c.file));
        const Molecule& m = *r.molecule;
        EXPECT_EQ(m.hasVibrations, 1);
        ASSERT_EQ(m.modes.size(), c.modes);
        // An imaginary mode is stored with a positive frequency and imaginary set to 1; the
        // high-precision test below reads -1407.9574 as 1407.9574.
        EXPECT_NEAR(m.modes[0].frequency, c.frequency0, 1e-4);
        EXPECT_EQ(m.modes[0].imaginary, c.imaginary0);
        EXPECT_EQ(m.modes[1].imaginary, 0);
        EXPECT_NEAR(m.modes[2].intensity, c.intensity2, 1e-4);
        // Every mode has as many displacement rows as there are stored atoms.
        for (const VibrationMode& mode : m.modes)
            EXPECT_EQ(mode.displacements.size(), m.atoms.size());
    }
    const auto longTable = readOutput(fixturePath("gaussian_modes_long.log"));
    const auto& modes = longTable.molecule->modes;
    expectDisplacement(modes[0], 2, 0.17, -0.10, -0.53);
    expectDisplacement(modes[2], 3, -0.32, 0.13, -0.10);
    expectDisplacement(modes[5], 3, 0.0, 0.10, -0.20);
    EXPECT_NEAR(modes[5].frequency, 3590.25, 1e-3);
    EXPECT_NEAR(modes[5].intensity, 0.25, 1e-6);

    const auto shortTable = readOutput(fixturePath("gaussian_modes_short.log"));
    expectDisplacement(shortTable.molecule->modes[1], 2, 0.27, 0.28, 0.29);
}

// The same diatomic mode is printed twice: first in a high-precision block with "---" labels and
// one row per coordinate, then in the usual block. Only one mode results.
TEST(VibrationBlocks, GaussianHighPrecisionTableIsNotReadTwice) {
    const std::string hp =
        orientationTable(
            "Input orientation:",
            {"    1          1             0        0.000000    0.000000    0.370000",
             "    2          1             0        0.000000    0.000000   -0.370000"}) +
        " reduced masses (AMU), force constants (mDyne/A) and normal coordinates:\n"
        "                           1\n"
        "                          SGG\n"
        "       Frequencies --- -1407.9574\n"
        "    Reduced masses ---     1.0078\n"
        "    IR Intensities ---     0.0000\n"
        " Coord Atom Element:\n"
        "   3     1     1          0.70711\n"
        "   3     2     1         -0.70711\n"
        " reduced masses (AMU), force constants (mDyne/A) and normal coordinates:\n"
        "                     1\n"
        "                    SGG\n"
        " Frequencies -- -1407.9574\n"
        " Red. masses --     1.0078\n"
        " Frc consts  --     1.1771\n"
        " IR Inten    --     0.0000\n"
        " Atom AN      X      Y      Z\n"
        "   1   1     0.00   0.00   0.71\n"
        "   2   1     0.00   0.00  -0.71\n"
        "\n";
    const auto r = readText(hp);
    ASSERT_EQ(r.molecule->modes.size(), 1u); // a diatomic has its one mode
    EXPECT_EQ(r.molecule->modes[0].imaginary, 1);
    EXPECT_NEAR(r.molecule->modes[0].frequency, 1407.9574, 1e-3);
    // -0.71 comes from the usual block, not -0.70711 from the first, so the high-precision rows
    // add neither a mode nor a displacement.
    expectDisplacement(r.molecule->modes[0], 1, 0.0, 0.0, -0.71);
}

// The fixture prints 12 modes in blocks of 5, 5 and 2 columns, and every one is kept.
TEST(VibrationBlocks, GamessTableStoresEveryPrintedMode) {
    const auto r = readOutput(fixturePath("gamess_freq.gms"));
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.modes.size(), 12u); // blocks of 5, 5 and 2; nothing after the table
    EXPECT_EQ(m.hasVibrations, 1);
    EXPECT_EQ(m.modes[0].imaginary, 1);
    EXPECT_NEAR(m.modes[0].frequency, 825.18, 1e-3); // kept as printed
    EXPECT_EQ(m.modes[1].imaginary, 0);
    EXPECT_EQ(m.modes[4].intensity, 0.0); // the first block prints no intensities
    EXPECT_NEAR(m.modes[5].intensity, 0.1, 1e-6);
    EXPECT_NEAR(m.modes[11].frequency, 3520.9, 1e-3);
    EXPECT_NEAR(m.modes[11].intensity, 0.02, 1e-6);
    // Mode j, atom i, component c was written as (j+1)/100 + i/1000 + c/10000.
    for (int j : {0, 4, 5, 11})
        for (int i = 0; i < 4; ++i) {
            // The j values pick the first and last columns of the first block, the first of the
            // second and the last of the third. For mode 5, atom 2: 0.06 + 0.002 = 0.062, so the
            // row expected is 0.062, 0.0621, 0.0622.
            const double base = (j + 1) * 0.01 + i * 0.001;
            expectDisplacement(m.modes[static_cast<std::size_t>(j)], static_cast<std::size_t>(i),
                               base, base + 0.0001, base + 0.0002);
        }
    // Gradients: the second table overwrote the first.
    ASSERT_EQ(m.forces.size(), 4u);
    EXPECT_EQ(m.forces[0].atomicNumber, 7);
    EXPECT_NEAR(m.forces[0].z, 0.002, tolerance);
    EXPECT_NEAR(m.forces[3].x, -0.002, tolerance);
}

// A forces table in the other layout, read after this file's gradient tables, still replaces them:
// the last table read wins whichever layout it has.
TEST(VibrationBlocks, GaussianForcesAfterGamessGradientOverwrite) {
    const std::string text =
        fileText(fixturePath("gamess_freq.gms")) +
        " Center     Atomic                   Forces (Hartrees/Bohr)\n"
        " Number     Number              X              Y              Z\n"
        " -------------------------------------------------------------------\n"
        "    1          7           0.5    0.6    0.7\n"
        "    2          1           0.1    0.2    0.3\n"
        "    3          1           0.1    0.2    0.3\n"
        "    4          1           0.1    0.2    0.9\n"
        " -------------------------------------------------------------------\n";
    const auto r = readText(text);
    ASSERT_EQ(r.molecule->forces.size(), 4u);
    EXPECT_NEAR(r.molecule->forces[0].x, 0.5, tolerance);
    EXPECT_NEAR(r.molecule->forces[3].z, 0.9, tolerance);
}

} // namespace

namespace {

// A three-atom Z-matrix frame, a one-mode table over those three atoms, then a
// standard-orientation frame with only two rows.
TEST(GeometryBlocks, OrientationSwitchKeepsAtomsThatModesReferTo) {
    const std::string z3 = orientationTable(
        "Z-Matrix orientation:",
        {"    1          8             0        0.000000    0.000000    0.000000",
         "    2          1             0        0.000000    0.000000    0.960000",
         "    3          1             0        0.930000    0.000000   -0.240000"});
    const std::string modes = " and normal coordinates:\n"
                              "                     1\n"
                              "                     A\n"
                              " Frequencies --  1600.0000\n"
                              " IR Inten    --     1.0000\n"
                              "  Atom  AN      X      Y      Z\n"
                              "     1   8     0.00   0.00   0.07\n"
                              "     2   1     0.00   0.43  -0.56\n"
                              "     3   1     0.00  -0.43  -0.56\n"
                              "\n";
    const std::string standard2 = orientationTable(
        "Standard orientation:",
        {"    1          8             0        1.000000    0.000000    0.000000",
         "    2          1             0        2.000000    0.000000    0.000000"});
    // Switching to standard orientation does not shrink the atoms to two, so the mode's three
    // displacement rows still match the atom count. The two rows overwrite atoms 0 and 1 by
    // position, and atom 2 keeps its Z-matrix values.
    const auto r = readText(z3 + modes + standard2);
    const Molecule& m = *r.molecule;
    ASSERT_EQ(m.modes.size(), 1u);
    ASSERT_EQ(m.atoms.size(), 3u);
    EXPECT_EQ(m.modes[0].displacements.size(), m.atoms.size());
    expectAtom(m.atoms[1], 1, 2.0, 0.0, 0.0);
    // Of the two tables only one counts, giving 1.
    EXPECT_EQ(m.frameCount, 1);
}

// Malformed or extreme inputs. Each must end with the given status and atom count, and no mode may
// hold more displacement rows than there are atoms.
TEST(OutputScan, BadInputEndsCleanly) {
    struct Case {
        const char* name;
        std::string text;
        int status;
        std::size_t atoms;
    };
    std::string garbage;
    // 7919 is odd, so each run of 256 consecutive i gives every byte value once, zero bytes and
    // newlines included; with no marker the status is -1.
    for (int i = 0; i < 5000; ++i)
        garbage += static_cast<char>((i * 7919 + 13) % 256);
    // The marker, the two lines skipped after it, and the start of the count line that each case
    // completes.
    const std::string dump = " Dump information in style XYZ to output\n a\n b\n ";
    // A 100 kB line does not hide the table after it. The long row is 17 + 100000 = 100017
    // characters: 840 pieces of 119 take 99960, and the last 57 make the 841st. A count of 2^31 -
    // 1 reads the two rows present and stops at end of input, while a count past int or a negative
    // count adds nothing. Charges of 3e38 or 2^31 and non-finite coordinates still store both
    // rows.
    const std::vector<Case> cases = {
        {"binary garbage", garbage, -1, 0},
        {"100 kB line before a table",
         std::string(100000, 'x') + "\n" +
             orientationTable("Input orientation:", {"    1  6  0  1.0  2.0  3.0"}),
         0, 1},
        // A row longer than the table's line limit of 119 characters is split, and each piece
        // is read as a row of its own: ceil(100017 / 119) rows.
        {"100 kB row",
         orientationTable("Input orientation:", {"    1  6  0  1.0 " + std::string(100000, '7')}),
         0, 841},
        {"dump count 2^31 - 1", dump + "2147483647\n C 1 2 3\n H 1 2 3\n", 0, 2},
        {"dump count past int", dump + "2147483648\n C 1 2 3\n", 0, 0},
        {"dump count -2^31", dump + "-2147483648\n C 1 2 3\n", 0, 0},
        {"huge nuclear charge",
         " ATOM      ATOMIC                      COORDINATES (BOHR)\n x\n C 3e38 1 2 3\n"
         " H 2147483648.0 inf nan 0\n\n",
         0, 2},
        {"truncated frequency table", fileText(fixturePath("gamess_freq.gms")).substr(0, 3000), 0,
         4},
        {"truncated Gaussian modes",
         fileText(fixturePath("gaussian_modes_long.log")).substr(0, 1500), 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = readText(c.text);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.molecule->atoms.size(), c.atoms);
        // This holds even when a mode table stops part way through a block.
        for (const VibrationMode& mode : r.molecule->modes)
            EXPECT_LE(mode.displacements.size(), r.molecule->atoms.size());
    }
}

// Gaussian's orbital energies without coefficients: an optimisation prints them at every step
// and the document keeps the last step's; numbers that fill their field run together; an
// unrestricted run gives one set per spin; the levels are there even when the file ends right
// after them.
TEST(OrbitalLevels, GaussianLevelsOfTheLastStep) {
    // A one-atom frame goes before each step's orbital lines, so every text has geometry and
    // status 0.
    const std::string geometry = orientationTable(
        "Input orientation:",
        {"      1          1           0        0.000000    0.000000    0.000000"});
    // The first step's levels, -9 and 9, must be replaced by the last step's, not added to them.
    const std::string firstStep =
        geometry +
        " Alpha  occ. eigenvalues --   -9.00000\n Alpha virt. eigenvalues --    9.00000\n";
    // -100.12345 fills ten characters and -100.00001 follows with no space between them, yet the
    // expected list reads them as two values.
    const std::string lastStep = geometry +
                                 " Alpha  occ. eigenvalues -- -100.12345-100.00001  -0.50000\n"
                                 " Alpha virt. eigenvalues --    0.10000   0.20000\n"
                                 " SCF Done:  E(RHF) =  -1.00000000     A.U. after    5 cycles\n";
    const auto restricted = readText(firstStep + lastStep);
    ASSERT_EQ(restricted.status, 0);
    ASSERT_TRUE(restricted.molecule->orbitals);
    ASSERT_EQ(restricted.molecule->orbitals->sets.size(), 1u);
    const OrbitalSet& set = restricted.molecule->orbitals->sets[0];
    EXPECT_EQ(set.spin, Spin::restricted);
    // Occupied levels come first, then virtual ones, each in printed order.
    EXPECT_EQ(set.energies, (std::vector<double>{-100.12345, -100.00001, -0.5, 0.1, 0.2}));
    // A restricted set gives each occupied level 2 and each virtual level 0.
    EXPECT_EQ(set.occupations, (std::vector<double>{2, 2, 2, 0, 0}));
    // homo is the zero-based index of the last occupied level: three occupied levels give 2.
    EXPECT_EQ(set.homo, 2);

    // Beta lines after alpha lines give one set per spin, with 1 per occupied level. No SCF line
    // follows, so the levels stand even when input ends right after them.
    const auto unrestricted =
        readText(geometry + " Alpha  occ. eigenvalues --   -1.00000  -0.40000\n"
                            " Alpha virt. eigenvalues --    0.30000\n"
                            "  Beta  occ. eigenvalues --   -0.90000\n"
                            "  Beta virt. eigenvalues --    0.10000   0.35000\n");
    ASSERT_EQ(unrestricted.status, 0);
    ASSERT_TRUE(unrestricted.molecule->orbitals);
    const auto& sets = unrestricted.molecule->orbitals->sets;
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].spin, Spin::alpha);
    EXPECT_EQ(sets[0].energies, (std::vector<double>{-1.0, -0.4, 0.3}));
    EXPECT_EQ(sets[0].occupations, (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(sets[1].spin, Spin::beta);
    EXPECT_EQ(sets[1].energies, (std::vector<double>{-0.9, 0.1, 0.35}));
    EXPECT_EQ(sets[1].occupations, (std::vector<double>{1, 0, 0}));
}

} // namespace
