// The empty document, the element symbols and the element table's lookups.
#include <gtest/gtest.h>

#include "model/ElementTable.h"
#include "model/Molecule.h"

// The only nonzero defaults are the two bond-perception constants; everything else starts empty or
// zero.
TEST(Molecule, FreshDocumentIsEmptyWithPerceptionConstants) {
    const auto m = std::make_unique<Molecule>();
    EXPECT_TRUE(m->atoms.empty());
    EXPECT_TRUE(m->bonds.empty());
    EXPECT_TRUE(m->modes.empty());
    EXPECT_TRUE(m->forces.empty());
    EXPECT_EQ(m->hasGeometry, 0);
    EXPECT_EQ(m->bondsFromFile, 0);
    EXPECT_EQ(m->frameCount, 0);
    EXPECT_EQ(m->scanPointCount, 0);
    EXPECT_EQ(m->graphRowCount, 0);
    EXPECT_EQ(m->lastEnergy, 0.0);
    EXPECT_DOUBLE_EQ(m->bondRadiusFactor, 0.08);
    EXPECT_DOUBLE_EQ(m->bondLimitOffset, -1.4);
}

TEST(ElementSymbols, TableFixesTheNumbering) {
    // The table is indexed by atomic number minus one, and each entry has two characters, with
    // one-letter symbols padded by a space.
    EXPECT_STREQ(elementSymbols[0], "H ");
    EXPECT_STREQ(elementSymbols[5], "C ");
    EXPECT_STREQ(elementSymbols[16], "Cl");
    EXPECT_STREQ(elementSymbols[73], "W ");
    EXPECT_STREQ(elementSymbols[85], "Rn");
    // Every symbol's text must look up to its own atomic number, so no two entries clash.
    for (int z = 1; z <= elementSymbolCount; ++z)
        EXPECT_EQ(atomicNumberFromSymbol(elementSymbolText(z), 0), z) << elementSymbols[z - 1];
}

TEST(ElementSymbols, LookupRule) {
    struct Case {
        const char* token;
        int expected;
    } const cases[] = {
        {"C", 6},   {"Cl", 17}, {"C1", 6}, {"CA", 6},  {"CL", 6}, {"C.ar", 6}, {"C3", 6},
        {"B", 5},   {"Br", 35}, {"S", 16}, {"Si", 14}, {"N", 7},  {"Na", 11},  {"Xe", 54},
        {"cl", -1}, {"X", -1},  {"Q", -1}, {"", -1},   {"h", -1}, {"W", 74},   {"Rn", 86},
    };
    // A second letter counts only when it is lowercase and the pair is a symbol, so CA and CL give
    // carbon. A lowercase first letter, or no match, returns the second argument.
    for (const Case& c : cases)
        EXPECT_EQ(atomicNumberFromSymbol(c.token, -1), c.expected) << c.token;
    EXPECT_EQ(atomicNumberFromSymbol("Qq", 0), 0);
    // Bytes beyond ASCII (UTF-8 text) match no symbol: the one-letter rule still applies.
    EXPECT_EQ(atomicNumberFromSymbol("C\xc3\xa9", -1), 6);
    EXPECT_EQ(atomicNumberFromSymbol("\xc3\xa9", -1), -1);
    // A lone byte that is no letter also falls back.
    EXPECT_EQ(atomicNumberFromSymbol("\xff", -1), -1);
}

TEST(ElementTable, ColumnsHoldTheirValues) {
    using namespace ElementTable;
    EXPECT_FLOAT_EQ(vdwRadius(1), 1.2f);
    EXPECT_FLOAT_EQ(vdwRadius(6), 1.7f);
    EXPECT_FLOAT_EQ(vdwRadius(98), 2.0f);
    EXPECT_FLOAT_EQ(ballRadius(1), 0.43f);
    // These six atomic numbers share the small ball radius 0.2.
    for (int z : {85, 86, 87, 94, 96, 97})
        EXPECT_FLOAT_EQ(ballRadius(z), 0.2f) << z;
    EXPECT_FLOAT_EQ(elementColour(8)[0], 0.9f);
    EXPECT_FLOAT_EQ(elementColour(79)[2], 0.16f);
    EXPECT_FLOAT_EQ(elementColour(80)[1], 0.0f);
    // Two carbon atoms bond below 1.7 + 1.7 - 1.4, computed from the single-precision radii.
    EXPECT_DOUBLE_EQ(double(vdwRadius(6)) + double(vdwRadius(6)) - 1.4, 2.0000000953674317);
}

TEST(ElementTable, OutsideItsRangeEachColumnGivesItsNeutralValue) {
    using namespace ElementTable;
    // The extremes of int are included, so the range check must hold without arithmetic on z that
    // could overflow.
    for (int z : {0, -1, 99, 200, -2147483647 - 1, 2147483647}) {
        EXPECT_EQ(vdwRadius(z), unknownVdwRadius) << z;
        EXPECT_EQ(ballRadius(z), unknownBallRadius) << z;
        EXPECT_EQ(elementColour(z), unknownColour) << z;
    }
    // 98 has a van der Waals radius above, yet these numbers inside the radius range take the
    // neutral colour.
    for (int z : {84, 85, 86, 98})
        EXPECT_EQ(elementColour(z), unknownColour) << z;
}

TEST(UnitConstants, AngstromToBohrIsTheInverseOfTheBohrRadius) {
    EXPECT_DOUBLE_EQ(UnitConstants::bohrRadius, 0.5291772108);
    // 1 / 0.5291772108 is about 1.88972612499, checked here to 1e-15.
    EXPECT_NEAR(UnitConstants::angstromToBohr, 1.8897261249935897, 1e-15);
}
