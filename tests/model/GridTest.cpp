// The box a molecule's grid is laid out in, and the sizes grids are refused by.
#include <gtest/gtest.h>

#include "model/ElementTable.h"
#include "model/Grid.h"

namespace {

// Element 6 is used throughout, so the tests vary only the positions.
Atom atomAt(double x, double y, double z) {
    Atom a;
    a.atomicNumber = 6;
    a.x = x;
    a.y = y;
    a.z = z;
    return a;
}

TEST(GridBox, CoversTheAtomsWithTheMarginAtTheChosenFineness) {
    const std::vector<Atom> atoms = {atomAt(-1.0, 0.5, 0.0), atomAt(3.0, -0.5, 0.2)};
    struct Case {
        Grids::Fineness fineness;
        double expectedSpacing; // angstrom
    };
    // The longest side is x: 4 + 2 * 4 = 12 angstrom.
    const Case cases[] = {
        {{}, 12.0 / 79},
        {{40, 0.0, 4.0}, 12.0 / 39},
        {{80, 0.3, 4.0}, 0.3},
        {{80, 0.01, 1.0}, 0.05}, // no finer than 0.05 angstrom
        {{80, 0.0, 2.0}, 8.0 / 79},
    };
    for (const Case& c : cases) {
        const ScalarGrid grid = Grids::boxAround(atoms, c.fineness);
        // The axes are stored in bohr, so multiplying by the bohr radius converts the spacing back
        // to angstrom.
        const double spacing = grid.axes[0][0] * UnitConstants::bohrRadius;
        EXPECT_NEAR(spacing, c.expectedSpacing, 1e-9);
        EXPECT_TRUE(grid.values.empty());
        const double low[3] = {-1.0, -0.5, 0.0}, high[3] = {3.0, 0.5, 0.2};
        for (std::size_t m = 0; m < 3; ++m) {
            EXPECT_DOUBLE_EQ(grid.axes[m][(m + 1) % 3], 0.0);
            EXPECT_DOUBLE_EQ(grid.axes[m][m], grid.axes[0][0]);
            const double first = grid.origin[m] * UnitConstants::bohrRadius;
            const double last = first + (grid.counts[m] - 1) * spacing;
            const double margin = c.fineness.marginAngstrom;
            EXPECT_LE(first, low[m] - margin + 1e-9);
            EXPECT_GE(last, high[m] + margin - 1e-9);
            // The box may exceed atoms plus margins by at most one spacing.
            EXPECT_LT(last - first, high[m] - low[m] + 2 * margin + spacing + 1e-9);
            EXPECT_NEAR(first + last, low[m] + high[m], 1e-9) << "not centred";
        }
        // Only when the spacing comes from the point count does the longest side get exactly that
        // many points.
        if (c.fineness.spacingAngstrom == 0.0) {
            EXPECT_EQ(grid.counts[0], c.fineness.pointsOnLongestSide);
        }
        EXPECT_EQ(grid.bytes(), grid.pointCount() * sizeof(float));
    }
}

TEST(GridBox, SingleAtomAndNoAtomsGiveACubeOfTwiceTheMargin) {
    for (const std::vector<Atom>& atoms :
         {std::vector<Atom>{}, std::vector<Atom>{atomAt(1, 2, 3)}}) {
        const ScalarGrid grid = Grids::boxAround(atoms);
        EXPECT_EQ(grid.counts, (std::array<int, 3>{80, 80, 80}));
        // Taking the origin plus half of the 79 steps gives the box's x centre, which must be at
        // the atom (x = 1), or at 0 when there are no atoms.
        EXPECT_NEAR((grid.origin[0] + 79 * grid.axes[0][0] / 2) * UnitConstants::bohrRadius,
                    atoms.empty() ? 0.0 : 1.0, 1e-9);
    }
}

TEST(GridSize, LargeGridsAreNamedByTheirSize) {
    ScalarGrid grid;
    // 1000 × 1000 × 600 floats take 2.4e9 bytes. Divided by 2^30 that is about 2.24, so the text
    // shows "2.2 GB".
    grid.counts = {1000, 1000, 600}; // 2.4e9 bytes
    EXPECT_GT(grid.bytes(), Grids::maxBytes);
    EXPECT_EQ(Grids::tooLargeText(grid.bytes()),
              "The grid would take 2.2 GB; a single grid may take at most 2 GB.");
    EXPECT_EQ(Grids::sizeText(512), "512 bytes");
    // 80³ × 4 = 2,048,000 bytes, which is 1.95 × 2^20 and rounds to "2 MB".
    EXPECT_EQ(Grids::sizeText(80 * 80 * 80 * 4), "2 MB");
    EXPECT_EQ(Grids::sizeText(1536), "1.5 kB");
    grid.counts = {-3, 4, 5};
    // A negative count gives zero points instead of a negative product.
    EXPECT_EQ(grid.pointCount(), 0u);
}

} // namespace
