// The Alchemy MOL reader: atoms, bonds with their types, and what happens to bad counts.
#include <gtest/gtest.h>

#include <memory>

#include "model/Molecule.h"
#include "support/TempFile.h"

namespace {

// Bonds are stored as double triples so the radius can sit beside the two integer atom numbers.
// The test casts the endpoints back to int.
struct MolCase {
    const char* name;
    std::string contents;
    std::vector<int> elements;
    std::vector<std::array<double, 3>> bonds; // atomA, atomB, radius
};

// The cases expect DOUBLE and "SINGLE DOUBLE" to read as 0.2 and TRIPLE, AROMATIC and AMIDE as
// 0.1. Symbols map as Cl to 17 but CL to 6, an unknown Q gives -1, and bond lines past the counted
// number are ignored.
const MolCase molCases[] = {
    {"water with two single bonds",
     "3 ATOMS 2 BONDS 0 CHARGES\n"
     "1 O 0.0 0.0 0.0 0.0\n2 H 0.96 0.0 0.0 0.0\n3 H -0.24 0.93 0.0 0.0\n"
     "1 1 2 SINGLE\n2 1 3 SINGLE\n",
     {8, 1, 1},
     {{1, 2, 0.1}, {1, 3, 0.1}}},
    {"bond types",
     "2 ATOMS 5 BONDS 0 CHARGES\n1 C3 0 0 0 0\n2 C.ar 1.3 0 0 0\n"
     "1 1 2 DOUBLE\n2 2 1 TRIPLE\n3 1 2 AROMATIC\n4 1 2 AMIDE\n5 1 2 SINGLE DOUBLE\n",
     {6, 6},
     {{1, 2, 0.2}, {2, 1, 0.1}, {1, 2, 0.1}, {1, 2, 0.1}, {1, 2, 0.2}}},
    {"atom types by the symbol rule",
     "4 ATOMS 0 BONDS\n1 Cl 0 0 0 0\n2 N 0 0 1 0\n3 CL 0 0 2 0\n4 Q 0 0 3 0\n",
     {17, 7, 6, -1},
     {}},
    {"zero bonds reads no bond lines", "1 ATOMS 0 BONDS\n1 O 0 0 0 0\n1 1 1 SINGLE\n", {8}, {}},
    {"bonds naming missing atoms are dropped",
     "2 ATOMS 4 BONDS\n1 C 0 0 0 0\n2 O 0 0 1.2 0\n1 1 3 SINGLE\n2 0 1 SINGLE\n3 -1 2 DOUBLE\n4 2 "
     "1 DOUBLE\n",
     {6, 8},
     {{2, 1, 0.2}}},
    {"fewer lines than the header announces",
     "3 ATOMS 2 BONDS\n1 C 0 0 0 0\n2 O 0 0 1.2 0\n",
     {6, 8},
     {}},
    {"huge counts end at the end of the file",
     "2147483647 ATOMS 2147483647 BONDS\n1 H 0 0 0 0\n",
     {1},
     {}},
    {"CR LF line ends",
     "2 ATOMS 1 BONDS\r\n1 N 0 0 0 0\r\n2 N 0 0 1.1 0\r\n1 1 2 TRIPLE\r\n",
     {7, 7},
     {{1, 2, 0.1}}},
    {"empty file", "", {}, {}},
};

} // namespace

// This is an empty fixture that only exists so each MolCase runs as its own parameterized test.
class MolReader : public testing::TestWithParam<MolCase> {};

TEST_P(MolReader, ReadsAsExpected) {
    const MolCase& c = GetParam();
    const TempFile file("case.mol", c.contents);
    auto m = std::make_unique<Molecule>();
    // The Alchemy reader returns 0 on success even for the empty file and for short or huge
    // counts.
    ASSERT_EQ(m->readAlchemyMol(file.path()), 0);
    std::vector<int> elements;
    for (const Atom& a : m->atoms)
        elements.push_back(a.atomicNumber);
    EXPECT_EQ(elements, c.elements);
    // This is an ASSERT rather than an EXPECT so the loop below never indexes past the end of
    // m->bonds.
    ASSERT_EQ(m->bonds.size(), c.bonds.size());
    for (std::size_t i = 0; i < c.bonds.size(); ++i) {
        EXPECT_EQ(m->bonds[i].atomA, int(c.bonds[i][0])) << "bond " << i;
        EXPECT_EQ(m->bonds[i].atomB, int(c.bonds[i][1])) << "bond " << i;
        EXPECT_DOUBLE_EQ(m->bonds[i].radius, c.bonds[i][2]) << "bond " << i;
    }
    EXPECT_EQ(m->hasGeometry, 1);
    EXPECT_EQ(m->bondsFromFile, 1);
}

// Test names are built from the index because gtest names allow only letters, digits and
// underscores, and the case names contain spaces.
INSTANTIATE_TEST_SUITE_P(Cases, MolReader, testing::ValuesIn(molCases),
                         [](const testing::TestParamInfo<MolCase>& param) {
                             return "case" + std::to_string(param.index);
                         });

// 0.1 and 3.3 differ from their float rounding while -2.25 is exact in float, so the three checks
// together show the values pass through single precision.
TEST(MolReaderFile, CoordinatesAreSinglePrecisionWidened) {
    const TempFile file("c.mol", "1 ATOMS 0 BONDS\n1 C 0.1 -2.25 3.3 0.0\n");
    Molecule m;
    ASSERT_EQ(m.readAlchemyMol(file.path()), 0);
    EXPECT_EQ(m.atoms[0].x, double(0.1f));
    EXPECT_EQ(m.atoms[0].y, -2.25);
    EXPECT_EQ(m.atoms[0].z, double(3.3f));
}

// The flag must be set and the two file bonds kept, with no others added.
TEST(MolReaderFile, MolFileBondsAreNotPerceivedAgain) {
    const TempFile file("w.mol", molCases[0].contents);
    Molecule m;
    ASSERT_EQ(m.readAlchemyMol(file.path()), 0);
    ASSERT_EQ(m.bondsFromFile, 1);
    EXPECT_EQ(m.bonds.size(), 2u);
}

// A failed open returns -1 and leaves no atoms and the flag at 0.
TEST(MolReaderFile, UnopenableFileFails) {
    Molecule m;
    EXPECT_EQ(m.readAlchemyMol("/nonexistent/x.mol"), -1);
    EXPECT_TRUE(m.atoms.empty());
    EXPECT_EQ(m.bondsFromFile, 0);
}
