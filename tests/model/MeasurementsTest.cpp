// Distances, angles, dihedrals and the exact texts of the four measurement buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "model/Measurements.h"
#include "model/Molecule.h"
#include "support/Molecules.h"

namespace {

// Runs f and returns what it wrote to standard output.
template <typename F> std::string stdoutOf(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(Measurements, DistanceAndAngle) {
    // Oxygen sits at the origin, with one hydrogen along x, another in the xy plane and a carbon 3
    // units up the z axis.
    const Molecule m =
        moleculeOf({{8, 0, 0, 0}, {1, 0.96, 0, 0}, {1, -0.24, 0.93, 0}, {6, 0, 0, 3}});
    EXPECT_DOUBLE_EQ(bondLength(m, 0, 1), 0.96);
    EXPECT_DOUBLE_EQ(bondLength(m, 0, 3), 3.0);
    // Seen from the oxygen, the cosine is 0.96 * -0.24 / (0.96 * 0.9605), about -0.25, which gives
    // close to 104.5 degrees.
    EXPECT_NEAR(bondAngle(m, 1, 0, 2), std::acos(-0.24 / std::hypot(0.24, 0.93)) * 180 / M_PI,
                1e-12);
    EXPECT_DOUBLE_EQ(bondAngle(m, 1, 0, 3), 90.0);
}

TEST(Measurements, DihedralSignFollowsIupac) {
    struct Case {
        double x4, y4, z4, expected;
    } const cases[] = {
        {1, -1, 0, 180.0}, // planar zig-zag (trans)
        {1, 1, 0, 0.0},    // cis
        {1, 0, 1, 90.0},   // fourth atom turned clockwise looking from j to k
        {1, 0, -1, -90.0}, {1, 1, 1, 45.0},
    };
    // The first three atoms stay fixed, and looking from atom 2 to atom 3 along +x, atom 1 points
    // along +y. Only the fourth atom's y and z set the angle: (y 1, z 1) lies halfway from +y to
    // +z, so it is 45 degrees.
    for (const Case& c : cases) {
        const Molecule m =
            moleculeOf({{6, 0, 1, 0}, {6, 0, 0, 0}, {6, 1, 0, 0}, {6, c.x4, c.y4, c.z4}});
        EXPECT_NEAR(dihedralAngle(m, 0, 1, 2, 3), c.expected, 1e-9)
            << c.x4 << " " << c.y4 << " " << c.z4;
    }
}

TEST(Measurements, CosinesJustOutsideTheRangeAreClamped) {
    // Collinear atoms whose cosine comes out as -1.0000000000000002 in double precision.
    const Molecule line =
        moleculeOf({{6, -3.4050131624672315, -4.07094323250052, -3.9609200403020717},
                    {6, -2.832150095496946, -1.6223698123378565, -1.9367324463685038},
                    {6, -2.2494862864183616, 0.8680946599939863, 0.12208565829406015}});
    // The check is exact equality: an unclamped cosine below -1 makes acos return NaN, and NaN
    // equals nothing.
    EXPECT_EQ(bondAngle(line, 0, 1, 2), 180.0);
    const Molecule nearlyTrans =
        moleculeOf({{6, 0, 1e-9, 1}, {6, 0, 0, 0}, {6, 1, 0, 0}, {6, 1, -1e-9, -1}});
    // The end atoms lie 1e-9 off opposite sides of the plane, so the angle sits at the 180 degree
    // seam and either sign is accepted.
    const double phi = dihedralAngle(nearlyTrans, 0, 1, 2, 3);
    EXPECT_FALSE(std::isnan(phi));
    EXPECT_NEAR(std::fabs(phi), 180.0, 1e-6);
}

TEST(Measurements, DegenerateGeometriesReportAndYieldZero) {
    const Molecule m = moleculeOf({{6, 0, 0, 0}, {6, 1, 0, 0}, {6, 2, 0, 0}, {6, 3, 1, 0}});
    // Atoms 1 to 3 lie on the x axis, so any dihedral through them is collinear. Messages name
    // atoms by 1-based number, and indices -1, -3, 4 or 99 on four atoms give the coordinates
    // message.
    struct Case {
        std::function<double()> measure;
        const char* message;
    } const cases[] = {
        {[&] { return bondAngle(m, 1, 1, 2); }, "Atoms on single line: 2 and 2\n"},
        {[&] { return bondAngle(m, 0, 2, 2); }, "Atoms on single line: 3 and 3\n"},
        {[&] { return dihedralAngle(m, 0, 1, 2, 3); }, "Error in dihedral (1,2,3,4)\n"},
        {[&] { return bondLength(m, -1, 2); }, "Errorous atom coordinates.\n"},
        {[&] { return bondAngle(m, 0, -3, 2); }, "Errorous atom coordinates.\n"},
        {[&] { return bondLength(m, 0, 4); }, "Errorous atom coordinates.\n"},
        {[&] { return dihedralAngle(m, 0, 1, 2, 99); }, "Errorous atom coordinates.\n"},
    };
    for (const Case& c : cases) {
        // Starting at -1 lets the check below tell a returned zero from a value left untouched.
        double value = -1;
        EXPECT_EQ(stdoutOf([&] { value = c.measure(); }), c.message);
        EXPECT_EQ(value, 0.0) << c.message;
    }
}

TEST(MeasurementTexts, ExactLines) {
    const Molecule m = moleculeOf({{6, 0, 1, 0}, {17, 0, 0, 0}, {8, 1, 0, 0}, {1, 1, 1, 1}});
    // Marks hold zero-based indices. Each text prints them plus one in three-wide columns, with
    // the value in a twelve-wide field to six decimals.
    const Marks marks{0, 1, 2, 3};
    EXPECT_EQ(lengthText(m, marks), "Length(  1,  2) =     1.000000\n");
    EXPECT_EQ(angleText(m, marks), "Angle (  1,  2,  3) =    90.000000\n");
    EXPECT_EQ(dihedralText(m, marks), "Dihedr(  1,  2,  3,  4) =    45.000000\n");
    // The line holds the first mark's symbol and number, then mark 2 with length 1-2, mark 3 with
    // angle 1-2-3 and mark 4 with dihedral 1-2-3-4.
    EXPECT_EQ(zMatrixText(m, marks), "C01    2 1.0000    3  90.000    4   45.000\n");
    // A two-letter symbol prints both letters; numbers of two and three digits keep their
    // columns.
    Molecule big = m;
    // All 120 atoms are copies of the hydrogen except index 111, which becomes the chlorine, so
    // the first mark gets a three-digit number.
    big.atoms.resize(120, m.atoms[3]);
    big.atoms[111] = m.atoms[1];
    const Marks late{111, 0, 2, 3};
    EXPECT_EQ(zMatrixText(big, late), "Cl112    1 1.0000    3  45.000    4 -125.264\n");
    EXPECT_EQ(lengthText(big, late), "Length(112,  1) =     1.000000\n");
    // The two atoms print in the order given, not sorted.
    EXPECT_EQ(bondPickText(m, 1, 0), "Bond  (  2,  1) =     1.000000\n");
}

TEST(MeasurementTexts, ErrorsStillAppendTheirLineWithZero) {
    const Molecule m = moleculeOf({{6, 0, 0, 0}, {6, 1, 0, 0}, {6, 2, 0, 0}, {6, 3, 0, 0}});
    std::string text;
    EXPECT_EQ(stdoutOf([&] {
                  text = angleText(m, {0, 0, 1, 2});
              }),
              "Atoms on single line: 1 and 1\n");
    // The message goes to standard output, while the returned line keeps its usual form with the
    // value 0.
    EXPECT_EQ(text, "Angle (  1,  1,  2) =     0.000000\n");
    EXPECT_EQ(stdoutOf([&] {
                  text = dihedralText(m, {0, 1, 2, 3});
              }),
              "Error in dihedral (1,2,3,4)\n");
    EXPECT_EQ(text, "Dihedr(  1,  2,  3,  4) =     0.000000\n");
}

TEST(MeasurementTexts, StaleMarksNeverReachAtoms) {
    const Molecule water = moleculeOf({{8, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}});
    // Only the marks a text uses are checked: three atoms suffice for length and angle, while
    // dihedral and Z-matrix read mark 4, which is index 3.
    const Marks initial{0, 1, 2, 3}; // the initial marks assume four atoms
    EXPECT_EQ(lengthText(water, initial), "Length(  1,  2) =     1.000000\n");
    // At atom 2, (1,0,0), the vectors to the other two are (-1,0,0) and (-1,1,0), which are 45
    // degrees apart.
    EXPECT_EQ(angleText(water, initial), "Angle (  1,  2,  3) =    45.000000\n");
    for (const std::string& text : {dihedralText(water, initial), zMatrixText(water, initial)})
        EXPECT_EQ(text, "Mark 4 (atom 4) is not an atom of this molecule (3 atoms); pick again.\n");
    const Molecule empty;
    // With no atoms even mark 1 is stale, and this line stands in for the measurement.
    EXPECT_EQ(lengthText(empty, initial),
              "Mark 1 (atom 1) is not an atom of this molecule (0 atoms); pick again.\n");
}

TEST(MeasurementTexts, HugeValuesDoNotOverflowTheLine) {
    const Molecule m = moleculeOf({{6, 0, 0, 0}, {6, 1e150, 0, 0}, {6, 0, 1, 0}, {6, 0, 0, 1}});
    const std::string text = lengthText(m, {0, 1, 2, 3});
    // Only three things are checked: the prefix with a run of nines, a length above 150
    // characters, and the final newline. The number is not cut to the usual field width.
    EXPECT_EQ(text.rfind("Length(  1,  2) = 9999999999", 0), 0u);
    EXPECT_GT(text.size(), 150u);
    EXPECT_EQ(text.back(), '\n');
}
