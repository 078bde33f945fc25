// A mode in motion: displaced geometries, arrows of displacements and forces, the frequency
// text and the animation file, on a small hand-made molecule whose numbers are checked by hand.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/Molecule.h"
#include "model/Vibrations.h"
#include "support/TempFile.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Displacement vectors are stored as Atoms too, with x, y and z carrying the displacement, so this
// helper builds both positions and displacements.
Atom atomAt(int z, double x, double y, double zc) {
    Atom a;
    a.atomicNumber = z;
    a.x = x;
    a.y = y;
    a.z = zc;
    return a;
}

// Water with one mode: the oxygen moves 0.1 along z, one hydrogen (0, 0.3, 0.4), the other
// not at all; the largest displacement is the first hydrogen's, 0.5.
Molecule water() {
    Molecule m;
    m.atoms = {atomAt(8, 0, 0, 0.1), atomAt(1, 0, 0.76, -0.47), atomAt(1, 0, -0.76, -0.47)};
    VibrationMode mode;
    mode.number = 7;
    mode.frequency = 1634.56;
    // The first hydrogen's displacement has length hypot(0.3, 0.4) = 0.5, larger than the oxygen's
    // 0.1, so it sets the scale for amplitudes and arrows.
    mode.displacements = {atomAt(8, 0, 0, 0.1), atomAt(1, 0, 0.3, 0.4), atomAt(1, 0, 0, 0)};
    m.modes.push_back(mode);
    return m;
}

TEST(Vibration, DisplacedPositionsMoveTheLargestAtomByTheAmplitudeTimesTheSine) {
    const Molecule m = water();
    const struct {
        double phase, expectedSine;
    } cases[] = {{0.0, 0.0}, {pi / 2, 1.0}, {pi / 6, 0.5}, {3 * pi / 2, -1.0}, {pi, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        const std::vector<Position> p = displacedPositions(m, 0, c.phase, 0.25);
        ASSERT_EQ(p.size(), 3u);
        // 0.25 / 0.5 = 0.5 angstrom per unit of displacement, times the sine.
        const double f = 0.5 * c.expectedSine;
        // At pi/6, f = 0.25, so the oxygen's z becomes 0.1 + 0.025 = 0.125.
        EXPECT_NEAR(p[0].z, 0.1 + f * 0.1, 1e-12);
        EXPECT_NEAR(p[1].y, 0.76 + f * 0.3, 1e-12);
        EXPECT_NEAR(p[1].z, -0.47 + f * 0.4, 1e-12);
        EXPECT_NEAR(p[2].y, -0.76, 1e-12);
        // The first hydrogen moves by the amplitude times |sine|: at pi/6 that is 0.25 × 0.5 =
        // 0.125.
        const double moved = std::hypot(p[1].y - 0.76, p[1].z + 0.47);
        EXPECT_NEAR(moved, 0.25 * std::fabs(c.expectedSine), 1e-12);
    }
    // The document stays where it was.
    EXPECT_EQ(m.atoms[1].y, 0.76);
}

TEST(Vibration, ModesThatCannotMoveLeaveTheEquilibrium) {
    Molecule m = water();
    VibrationMode still;
    // Every displacement is zero, so there is no largest displacement to scale by; the positions
    // are expected to stay at equilibrium.
    still.displacements.assign(3, Atom{});
    m.modes.push_back(still);
    VibrationMode partial; // covers the first atom only
    partial.displacements = {atomAt(8, 1, 0, 0)};
    m.modes.push_back(partial);

    // Index 1 is the all-zero mode and 9 lies past the end of the modes; both are expected to give
    // the equilibrium geometry.
    for (std::size_t index : {std::size_t{1}, std::size_t{9}}) {
        const std::vector<Position> p = displacedPositions(m, index, pi / 2, 0.25);
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[1].y, 0.76) << index;
    }
    // Even a NaN phase must leave finite coordinates.
    EXPECT_TRUE(std::isfinite(displacedPositions(m, 0, NAN, 0.25)[0].z));
    // The partial mode's only displacement, (1, 0, 0), is its largest, so at pi/2 the oxygen moves
    // the full 0.25 along x.
    const std::vector<Position> p = displacedPositions(m, 2, pi / 2, 0.25);
    EXPECT_NEAR(p[0].x, 0.25, 1e-12);
    EXPECT_EQ(p[1].y, 0.76) << "atoms the mode does not cover stay";
}

TEST(Vibration, ArrowsScaleTheLargestToTheLengthAndForcesPointDownhill) {
    Molecule m = water();
    // The length 2.0 over the largest displacement, 0.5, gives a scale of 4: the hydrogen's (0,
    // 0.3, 0.4) becomes (0, 1.2, 1.6) and the oxygen's 0.1 becomes 0.4.
    const std::vector<Position> arrows = displacementArrows(m, 0, 2.0);
    ASSERT_EQ(arrows.size(), 3u);
    EXPECT_NEAR(arrows[1].y, 1.2, 1e-12);
    EXPECT_NEAR(arrows[1].z, 1.6, 1e-12);
    EXPECT_NEAR(arrows[0].z, 0.4, 1e-12);
    // A mode index out of range is expected to give zero arrows.
    EXPECT_EQ(displacementArrows(m, 5, 2.0)[1].y, 0.0);

    EXPECT_TRUE(forceArrows(m, 10.0).empty()) << "no force table";
    // The force rows are Atoms: the atomic number, then x, y and z. The hydrogen's −0.02 along y
    // times the length 10 gives −0.2.
    m.forces = {{8, 0.01, 0, 0}, {1, 0, -0.02, 0}, {1, 0, 0, 0}};
    EXPECT_NEAR(forceArrows(m, 10.0)[1].y, -0.2, 1e-12) << "Gaussian prints forces";
    // Gradients point uphill, so their sign is flipped: the same row now gives +0.2.
    m.forcesAreGradients = 1;
    EXPECT_NEAR(forceArrows(m, 10.0)[1].y, 0.2, 1e-12) << "GAMESS prints gradients";
    m.forces.pop_back();
    // A table with two rows for three atoms matches no atoms, so no arrows are drawn.
    EXPECT_TRUE(forceArrows(m, 10.0).empty()) << "a table for other atoms";
}

TEST(Vibration, FrequencyTextMarksImaginaryModes) {
    VibrationMode mode;
    mode.frequency = 1234.54;
    // The frequency is rounded to one decimal (1234.54 → 1234.5), and an imaginary mode gains an
    // "i".
    EXPECT_EQ(modeFrequencyText(mode), "1234.5 cm-1");
    mode.frequency = 123.44;
    mode.imaginary = 1;
    EXPECT_EQ(modeFrequencyText(mode), "123.4i cm-1");
}

TEST(Vibration, AnimationFileHoldsTwentyFramesOfOnePeriodAndReadsBack) {
    const Molecule m = water();
    // The file "keep" only provides a fresh directory; the animation is written beside it, and
    // counting entries shows that nothing else is left there.
    TempFile dir("keep", "");
    const std::string path =
        (std::filesystem::path(dir.path()).parent_path() / "mode.xyz").string();
    std::string error;
    ASSERT_TRUE(writeModeAnimationXyz(path, m, 0, 0.25, error)) << error;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        ++files;
    EXPECT_EQ(files, 2u) << "keep and mode.xyz: the temporary file was renamed";

    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "3");
    std::getline(in, line);
    // The frequency appears with one decimal (1634.56 → 1634.6) and the amplitude with three.
    EXPECT_EQ(line, "mode 7: 1634.6 cm-1, amplitude 0.250 A, frame 1/20");

    Molecule back;
    ASSERT_EQ(back.readXyz(path), 0);
    EXPECT_EQ(back.frameCount, 20);

    // Frame 6 is a quarter period: the first hydrogen is 0.25 away from its place.
    std::ifstream again(path);
    std::vector<std::string> lines;
    while (std::getline(again, line))
        lines.push_back(line);
    // Twenty frames of five lines each: the atom count, the comment and three atoms.
    ASSERT_EQ(lines.size(), 20u * 5u);
    std::istringstream hydrogen(lines[5 * 5 + 3]);
    std::string symbol;
    double x = 0, y = 0, z = 0;
    hydrogen >> symbol >> x >> y >> z;
    EXPECT_EQ(symbol, "H");
    EXPECT_NEAR(std::hypot(y - 0.76, z + 0.47), 0.25, 1e-6);
    EXPECT_EQ(lines[5 * 5 + 1], "mode 7: 1634.6 cm-1, amplitude 0.250 A, frame 6/20");

    // The water has only mode 0, so mode 3 cannot be written.
    EXPECT_FALSE(writeModeAnimationXyz(path, m, 3, 0.25, error));
    // The path continues below an existing regular file, so the folder cannot be created, and the
    // error must start with the quoted path.
    EXPECT_FALSE(writeModeAnimationXyz(path + "/no/such/folder/x.xyz", m, 0, 0.25, error));
    EXPECT_EQ(error.rfind("Could not write '" + path + "/no/such/folder/x.xyz': ", 0), 0u) << error;
}

} // namespace
