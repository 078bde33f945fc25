// The XYZ reader and the format dispatch.
#include <gtest/gtest.h>

#include <memory>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "support/TempFile.h"

namespace {

// What one case must read: each atom's element in order, the number of frames, and the leading
// positions.
struct Expected {
    std::vector<int> elements;
    int frameCount;
    std::vector<std::array<double, 3>> positions; // checked for as many atoms as given
};

struct XyzCase {
    const char* name;
    std::string contents;
    Expected expected;
};

// Repeats one atom line `count` times, which builds header-less files of any length, such as the
// 300-line case.
std::string manyAtoms(int count, const char* line) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

// These cases pin the reader's rules. The first frame fixes the atom count, and later frames
// overwrite the elements and coordinates of the atoms they reach: one H followed by He, Li and Be
// leaves a single He at z 5. An integer followed by 0.0 is a header, while any other number makes
// an atom line. Bad coordinates copy the previous atom's. Cl resolves to 17, C1 and CA to 6, and
// xx to 0. A negative count reads no atoms but counts two frames, and an empty file still reads,
// with no frames.
const XyzCase xyzCases[] = {
    {"standard water",
     "3\nwater\nO 0.0 0.0 0.117\nH 0.0 0.757 -0.469\nH 0.0 -0.757 -0.469\n",
     {{8, 1, 1}, 1, {{0.0, 0.0, 0.117}, {0.0, 0.757, -0.469}}}},
    {"two frames keep the first frame's atoms and the last coordinates",
     "2\nfirst\nH 0 0 0\nH 0 0 0.7\n2\nsecond\nH 0 0 0.1\nH 0 0 0.9\n",
     {{1, 1}, 2, {{0, 0, 0.1}, {0, 0, 0.9}}}},
    {"no line break at the end", "2\nx\nC 1 2 3\nO 4 5 6", {{6, 8}, 1, {{1, 2, 3}, {4, 5, 6}}}},
    {"CR LF line ends",
     "2\r\nwindows\r\nN 1 2 3\r\nN 1 2 4.5\r\n",
     {{7, 7}, 1, {{1, 2, 3}, {1, 2, 4.5}}}},
    {"header-less file",
     "C 0 0 0\nH 0 0 1.09\nH 1.03 0 -0.36\n",
     {{6, 1, 1}, 1, {{0, 0, 0}, {0, 0, 1.09}}}},
    {"atomic numbers instead of symbols",
     "3\n\n8 0 0 0\n1 1 0 0\n 17 0 1 0\n",
     {{8, 1, 17}, 1, {}}},
    {"a line with '*' as second character is skipped and not counted",
     "2\nc\nC 0 0 0\n ***** ignored\nO 0 0 1.2\n",
     {{6, 8}, 1, {{0, 0, 0}, {0, 0, 1.2}}}},
    {"an empty line inside the atoms is skipped",
     "2\nc\nC 0 0 0\n\nO 0 0 1.2\n",
     {{6, 8}, 1, {{0, 0, 0}, {0, 0, 1.2}}}},
    {"symbols by the lookup rule",
     "6\n\nCl 0 0 0\nC1 0 0 1\nCA 0 0 2\nB 0 0 3\nxx 0 0 4\nS 0 0 5\n",
     {{17, 6, 6, 5, 0, 16}, 1, {}}},
    {"6 then 0.0 is a header of six atoms",
     "6 0.0 1.0 2.0\nsix\nC 0 0 0\nC 0 0 1\nC 0 0 2\nC 0 0 3\nC 0 0 4\nC 0 0 5\n",
     {{6, 6, 6, 6, 6, 6}, 1, {}}},
    {"6 then a non-zero number is an atom line",
     "6 0.5 1.0 2.0\nC 0 0 1\n",
     {{6, 6}, 1, {{0.5, 1.0, 2.0}, {0, 0, 1}}}},
    {"unparsable coordinates repeat the previous atom's",
     "2\n\nC 1 2 3\nO x y z\n",
     {{6, 8}, 1, {{1, 2, 3}, {1, 2, 3}}}},
    {"a later frame with more atoms never writes beyond the first frame's",
     "1\na\nH 0 0 0\n3\nb\nHe 0 0 5\nLi 0 0 6\nBe 0 0 7\n",
     {{2}, 2, {{0, 0, 5}}}},
    {"a later frame with fewer atoms overwrites what it has",
     "2\na\nH 0 0 0\nH 0 0 1\n1\nb\nO 0 0 9\n",
     {{8, 1}, 2, {{0, 0, 9}, {0, 0, 1}}}},
    {"blank lines after the last frame are no frame", "1\na\nH 0 0 0\n\n\n", {{1}, 1, {}}},
    {"header-less file longer than 256 lines ends",
     manyAtoms(300, "C 0 0 0\n"),
     {std::vector<int>(300, 6), 1, {}}},
    {"a count far beyond the file reads the atoms that are there",
     "2147483647\nhuge\nC 0 0 0\nO 0 0 1.2\n",
     {{6, 8}, 1, {{0, 0, 0}, {0, 0, 1.2}}}},
    {"negative count reads no atoms", "-4\nc\nC 0 0 0\n", {{}, 2, {}}},
    {"empty file", "", {{}, 0, {}}},
};

} // namespace

// Runs ReadsAsExpected once for each entry of xyzCases.
class XyzReader : public testing::TestWithParam<XyzCase> {};

TEST_P(XyzReader, ReadsAsExpected) {
    const XyzCase& c = GetParam();
    // Each case is written to its own temporary file before it is read.
    const TempFile file("case.xyz", c.contents);
    auto m = std::make_unique<Molecule>();
    // Every case, even an empty or malformed file, must read with result 0.
    ASSERT_EQ(m->readXyz(file.path()), 0);
    std::vector<int> elements;
    for (const Atom& a : m->atoms)
        elements.push_back(a.atomicNumber);
    EXPECT_EQ(elements, c.expected.elements);
    EXPECT_EQ(m->frameCount, c.expected.frameCount);
    for (std::size_t i = 0; i < c.expected.positions.size(); ++i) {
        // Stops the case before it indexes past the atoms that were read.
        ASSERT_LT(i, m->atoms.size());
        EXPECT_DOUBLE_EQ(m->atoms[i].x, c.expected.positions[i][0]) << "atom " << i;
        EXPECT_DOUBLE_EQ(m->atoms[i].y, c.expected.positions[i][1]) << "atom " << i;
        EXPECT_DOUBLE_EQ(m->atoms[i].z, c.expected.positions[i][2]) << "atom " << i;
        // XYZ carries no charges, so each checked atom's charge must be 0.
        EXPECT_EQ(m->atoms[i].charge, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XyzReader, testing::ValuesIn(xyzCases),
                         [](const testing::TestParamInfo<XyzCase>& param) {
                             // Names the cases by index, because their descriptions hold spaces
                             // and punctuation that test names cannot.
                             return "case" + std::to_string(param.index);
                         });

TEST(XyzReaderFile, UnopenableFileFails) {
    Molecule m;
    // An unopenable file returns -1 and leaves the molecule without atoms or geometry.
    EXPECT_EQ(m.readXyz("/nonexistent/folder/file.xyz"), -1);
    EXPECT_TRUE(m.atoms.empty());
    EXPECT_EQ(m.hasGeometry, 0);
}

TEST(XyzReaderFile, DefaultMoleculeIsCaffeine) {
    Molecule m;
    // Caffeine's 24 atoms must split into 8 C, 4 N, 2 O and 10 H, and the last atom's z is checked
    // as well.
    ASSERT_EQ(m.readXyz(SOURCE_DIR "/caffeine.mindo3.xyz"), 0);
    ASSERT_EQ(m.atoms.size(), 24u);
    int carbons = 0, nitrogens = 0, oxygens = 0, hydrogens = 0;
    for (const Atom& a : m.atoms) {
        carbons += a.atomicNumber == 6;
        nitrogens += a.atomicNumber == 7;
        oxygens += a.atomicNumber == 8;
        hydrogens += a.atomicNumber == 1;
    }
    EXPECT_EQ(carbons, 8);
    EXPECT_EQ(nitrogens, 4);
    EXPECT_EQ(oxygens, 2);
    EXPECT_EQ(hydrogens, 10);
    EXPECT_DOUBLE_EQ(m.atoms[23].z, -1.001004);
}

// Only a lowercase xyz, mol or out ending picks a reader, and out is read as XYZ. On success the
// result is 1 and bondsOff drops to 0. Otherwise the result is 0, nothing is read and bondsOff
// stays 1.
TEST(FormatDispatch, ChoosesTheReaderByTheLastThreeCharacters) {
    const std::string water = "3\nw\nO 0 0 0\nH 0 0.76 0.59\nH 0 -0.76 0.59\n";
    const std::string mol = "1 ATOMS 0 BONDS 0 CHARGES\n1 O 0 0 0 0\n";
    struct Case {
        const char* name;
        std::string contents;
        int result;
        std::size_t atoms;
        int bondsOffAfter;
    } const cases[] = {
        {"water.xyz", water, 1, 3, 0},
        {"water.mol", mol, 1, 1, 0},
        {"water.XYZ", water, 0, 0, 1},
        {"water.txt", water, 0, 0, 1},
        // An XYZ file behind an output ending (xtb's "xtbopt.log") is read as XYZ.
        {"water.out", water, 1, 3, 0},
        {"xy", water, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const TempFile file(c.name, c.contents);
        auto m = std::make_unique<Molecule>();
        int bondsOff = 1;
        EXPECT_EQ(readMoleculeFile(*m, file.path(), bondsOff), c.result) << c.name;
        EXPECT_EQ(m->atoms.size(), c.atoms) << c.name;
        EXPECT_EQ(bondsOff, c.bondsOffAfter) << c.name;
    }
    auto m = std::make_unique<Molecule>();
    int bondsOff = 1;
    // A name shorter than three characters and a missing file both give 0 and leave bondsOff
    // untouched.
    EXPECT_EQ(readMoleculeFile(*m, "ab", bondsOff), 0);
    EXPECT_EQ(readMoleculeFile(*m, "/nonexistent/missing.xyz", bondsOff), 0);
    EXPECT_EQ(bondsOff, 1);
}
