// A mode's geometry at a phase: equilibrium plus the scaled displacement, the largest atom
// moving the amplitude at a quarter period.
#include <gtest/gtest.h>

#include <cmath>

#include "model/Vibration.h"

namespace {

Molecule twoAtomsWithOneMode() {
    Molecule m;
    Atom a;
    a.atomicNumber = 8;
    a.x = 1.0;
    Atom b;
    b.atomicNumber = 1;
    b.y = 2.0;
    m.atoms = {a, b};
    VibrationMode mode;
    Atom da, db;
    da.x = 0.3; // length 0.5 with z: the larger one
    da.z = 0.4;
    db.y = -0.1;
    mode.displacements = {da, db};
    m.modes.push_back(mode);
    return m;
}

TEST(ModeGeometry, LargestAtomMovesTheAmplitudeAtAQuarterPeriod) {
    const Molecule m = twoAtomsWithOneMode();
    const double pi = std::acos(-1.0);
    struct Case {
        double phase, amplitude, factor; // factor: displacement multiplier
    };
    for (const Case& c : {Case{pi / 2, 0.25, 0.5}, Case{0.0, 0.25, 0.0},
                          Case{3 * pi / 2, 0.25, -0.5}, Case{pi / 6, 1.0, 1.0}}) {
        const auto p = displacedPositions(m, 0, c.phase, c.amplitude);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_NEAR(p[0].x, 1.0 + c.factor * 0.3, 1e-12) << c.phase;
        EXPECT_NEAR(p[0].z, c.factor * 0.4, 1e-12);
        EXPECT_NEAR(p[1].y, 2.0 - c.factor * 0.1, 1e-12);
    }
    // The default amplitude is the window's 0.25 angstrom.
    const auto p = displacedPositions(m, 0, pi / 2);
    EXPECT_NEAR(std::hypot(p[0].x - 1.0, p[0].z), 0.25, 1e-12);
}

TEST(ModeGeometry, NoSuchModeOrAStillModeGivesTheEquilibrium) {
    Molecule m = twoAtomsWithOneMode();
    for (std::size_t index : {std::size_t{1}, std::size_t{99}}) {
        const auto p = displacedPositions(m, index, 1.0);
        EXPECT_EQ(p[0].x, 1.0);
        EXPECT_EQ(p[1].y, 2.0);
    }
    m.modes[0].displacements = {Atom{}, Atom{}};
    EXPECT_EQ(displacedPositions(m, 0, 1.0)[0].x, 1.0);
    // A table shorter than the atoms moves only the atoms it covers.
    m = twoAtomsWithOneMode();
    m.modes[0].displacements.pop_back();
    const auto p = displacedPositions(m, 0, std::acos(-1.0) / 2);
    EXPECT_NEAR(p[0].x, 1.15, 1e-12);
    EXPECT_EQ(p[1].y, 2.0);
}

} // namespace
