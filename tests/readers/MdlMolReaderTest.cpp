// MDL molfiles: told apart from Alchemy MOL files by their counts line, V2000 read with
// atoms and bond orders, V3000 read as the same molecule.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "readers/structures/MdlMolReader.h"
#include "support/TempFile.h"

namespace {

// Both fixtures hold the same molecule in the two molfile versions, and the V3000 test compares
// them atom by atom, so a change to one file needs the same change to the other.
const std::string v2000File = TEST_DATA_DIR "/mdl/chloropropynal.v2000.mol";
const std::string v3000File = TEST_DATA_DIR "/mdl/chloropropynal.v3000.mol";

// Atomic numbers are collected in file order, so one vector comparison checks both which elements
// were read and their order.
std::vector<int> elementsOf(const Molecule& m) {
    std::vector<int> elements;
    for (const Atom& a : m.atoms)
        elements.push_back(a.atomicNumber);
    return elements;
}

using BondRow = std::array<double, 3>; // atomA, atomB, radius

// Each bond is flattened to a row of doubles, so a single vector equality checks both endpoints
// and the radius of every bond, in file order.
std::vector<BondRow> bondsOf(const Molecule& m) {
    std::vector<BondRow> rows;
    for (const Bond& b : m.bonds)
        rows.push_back({double(b.atomA), double(b.atomB), b.radius});
    return rows;
}

// Three header lines and a counts line in the fixed columns of the format.
std::string molfile(int atoms, int bonds, const std::string& blocks,
                    const std::string& version = "V2000") {
    // The counts line is built with fixed three-column fields. For example, molfile(2, 6, ...)
    // gives "  2  6  0  0  0  0  0  0  0  0999 V2000", with the version tag last on the fourth
    // line.
    char counts[64];
    std::snprintf(counts, sizeof counts, "%3d%3d  0  0  0  0  0  0  0  0999 %s\n", atoms, bonds,
                  version.c_str());
    // The three header lines come before the counts line, so whatever a case passes in blocks
    // starts on the fifth line, where the atom block begins.
    return "name\n  program\ncomment\n" + std::string(counts) + blocks;
}

// Coordinates take 10 columns each with four decimals, then a blank and the symbol left-justified
// in 3 columns. For example, atomLine(1.4, 0, 0, "N") starts "    1.4000    0.0000    0.0000 N  ".
std::string atomLine(double x, double y, double z, const char* symbol) {
    char line[96];
    std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n",
                  x, y, z, symbol);
    return line;
}

// Atom numbers and bond type take three columns each. For example, bondLine(1, 2, 4) gives "  1  2
// 4  0  0  0  0".
std::string bondLine(int first, int second, int type) {
    char line[32];
    std::snprintf(line, sizeof line, "%3d%3d%3d  0  0  0  0\n", first, second, type);
    return line;
}

} // namespace

// The flag starts at 1 and the message at "stale", so the checks below prove that the dispatch
// overwrites both on success.
TEST(MdlMolfile, V2000ThroughTheDispatchGivesAtomsCoordinatesAndBondOrders) {
    auto m = std::make_unique<Molecule>();
    int bondsOff = 1;
    std::string message = "stale";
    // Through the dispatch, success is 1, while the reader called directly returns 0.
    ASSERT_EQ(readMoleculeFile(*m, v2000File, bondsOff, &message), 1);
    EXPECT_EQ(message, "");
    EXPECT_EQ(bondsOff, 0);
    EXPECT_EQ(elementsOf(*m), (std::vector<int>{17, 6, 6, 6, 8, 1}));
    EXPECT_DOUBLE_EQ(m->atoms[0].x, -2.912);
    EXPECT_DOUBLE_EQ(m->atoms[4].x, 2.013);
    EXPECT_DOUBLE_EQ(m->atoms[4].y, 1.048);
    EXPECT_DOUBLE_EQ(m->atoms[5].y, -0.953);
    // The z coordinate is compared exactly because a written 0 must read back as exactly 0.0.
    EXPECT_EQ(m->atoms[5].z, 0.0);
    // Single, triple, single, double, single: a tenth of the order, as the other readers
    // and bond perception store it.
    EXPECT_EQ(bondsOf(*m), (std::vector<BondRow>{
                               {1, 2, 0.1}, {2, 3, 0.3}, {3, 4, 0.1}, {4, 5, 0.2}, {4, 6, 0.1}}));
    // The flag marks that the bonds were taken from the file rather than left unset.
    EXPECT_EQ(m->bondsFromFile, 1);
    EXPECT_EQ(m->hasGeometry, 1);
}

TEST(MdlMolfile, V3000ReadsAsTheSameMoleculeAsV2000) {
    auto v2000 = std::make_unique<Molecule>();
    auto v3000 = std::make_unique<Molecule>();
    int bondsOff = 1;
    std::string message = "stale";
    // The message pointer is optional here; the V2000 read serves only as the reference.
    ASSERT_EQ(readMoleculeFile(*v2000, v2000File, bondsOff), 1);
    ASSERT_EQ(readMoleculeFile(*v3000, v3000File, bondsOff, &message), 1);
    EXPECT_EQ(message, "");
    EXPECT_EQ(elementsOf(*v3000), elementsOf(*v2000));
    EXPECT_EQ(bondsOf(*v3000), bondsOf(*v2000));
    // Coordinates are compared with exact equality, so both versions must parse to identical
    // doubles and not merely close ones.
    for (std::size_t i = 0; i < v2000->atoms.size(); ++i) {
        EXPECT_EQ(v3000->atoms[i].x, v2000->atoms[i].x);
        EXPECT_EQ(v3000->atoms[i].y, v2000->atoms[i].y);
    }
    EXPECT_EQ(v3000->bondsFromFile, 1);
}

// These cases read the version tag only when it ends the fourth line in upper case. Trailing
// blanks and CR are allowed, and every other shape gives none.
TEST(MdlMolfile, TheCountsLineNamesTheVersion) {
    struct Case {
        const char* name;
        std::string contents;
        MolfileVersion version;
    } const cases[] = {
        {"V2000", molfile(0, 0, ""), MolfileVersion::v2000},
        {"V3000", molfile(0, 0, "", "V3000"), MolfileVersion::v3000},
        {"blanks and CR after the tag", "a\r\nb\r\nc\r\n  0  0  0  0999 V2000  \r\n",
         MolfileVersion::v2000},
        {"lower case", molfile(0, 0, "", "v2000"), MolfileVersion::none},
        {"tag not at the end", "a\nb\nc\n  0  0 V2000 0\n", MolfileVersion::none},
        {"tag on the third line", "a\nb\nV2000\n  0  0\n", MolfileVersion::none},
        {"three lines only", "a\nb\nc\n", MolfileVersion::none},
        {"Alchemy MOL", "3 ATOMS 2 BONDS 0 CHARGES\n1 O 0 0 0 0\n2 H 1 0 0 0\n3 H 0 1 0 0\n",
         MolfileVersion::none},
        {"empty", "", MolfileVersion::none},
    };
    // Each case goes through a temporary file because molfileVersion takes a path, not text.
    for (const Case& c : cases) {
        const TempFile file("v.mol", c.contents);
        EXPECT_EQ(molfileVersion(file.path()), c.version) << c.name;
    }
    // A file that cannot be opened reports none, the same as a file that is not a molfile.
    EXPECT_EQ(molfileVersion("/nonexistent/v.mol"), MolfileVersion::none);
}

// These cases are read through the dispatch. Each must still return 1, keep only what its columns
// allow, and set the bonds-from-file flag even when nothing was read.
TEST(MdlMolfile, BlocksReadAsTheirColumnsSayAndBadInputStaysInBounds) {
    struct Case {
        const char* name;
        std::string contents;
        std::vector<int> elements;
        std::vector<BondRow> bonds;
    } const cases[] = {
        {"aromatic and query bond types",
         molfile(2, 6,
                 atomLine(0, 0, 0, "C") + atomLine(1.4, 0, 0, "N") + bondLine(1, 2, 4) +
                     bondLine(1, 2, 5) + bondLine(1, 2, 6) + bondLine(1, 2, 7) + bondLine(1, 2, 8) +
                     bondLine(2, 1, 9)),
         {6, 7},
         {{1, 2, 0.15}, {1, 2, 0.1}, {1, 2, 0.1}, {1, 2, 0.1}, {1, 2, 0.1}, {2, 1, 0.1}}},
        {"exact symbols: cobalt is no carbon, deuterium is hydrogen, query atoms are none",
         molfile(7, 0,
                 atomLine(0, 0, 0, "Co") + atomLine(0, 0, 1, "D") + atomLine(0, 0, 2, "T") +
                     atomLine(0, 0, 3, "A") + atomLine(0, 0, 4, "*") + atomLine(0, 0, 5, "CL") +
                     atomLine(0, 0, 6, "Rn")),
         {27, 1, 1, 0, 0, 0, 86},
         {}},
        {"the properties block ends an atom block shorter than counted",
         molfile(4, 1,
                 atomLine(0, 0, 0, "O") + atomLine(0, 0, 1, "H") + "M  CHG  1   1  -1\nM  END\n"),
         {8, 1},
         {}},
        {"bonds naming atoms the file does not hold are dropped",
         molfile(2, 4,
                 atomLine(0, 0, 0, "C") + atomLine(0, 0, 1.2, "O") + bondLine(1, 3, 1) +
                     bondLine(0, 1, 1) + bondLine(2, 1, 2) + bondLine(-1, 2, 1)),
         {6, 8},
         {{2, 1, 0.2}}},
        {"fewer bond lines than counted before the properties block",
         molfile(2, 3,
                 atomLine(0, 0, 0, "N") + atomLine(0, 0, 1.1, "N") + bondLine(1, 2, 3) +
                     "M  END\n"),
         {7, 7},
         {{1, 2, 0.3}}},
        {"CR LF line ends",
         "n\r\np\r\nc\r\n  2  1  0  0  0  0  0  0  0  0999 V2000\r\n"
         "    0.0000    0.0000    0.0000 C   0  0\r\n    0.0000    0.0000    1.2000 O   0  0\r\n"
         "  1  2  2  0\r\nM  END\r\n",
         {6, 8},
         {{1, 2, 0.2}}},
        {"atom lines cut before the symbol",
         molfile(2, 1, "    1.0000    2.0000\n    1.5\n" + bondLine(1, 2, 1)),
         {0, 0},
         {{1, 2, 0.1}}},
        {"counts that are not numbers",
         "n\np\nc\n  x  y  0  0  0  0  0  0  0  0999 V2000\n" + atomLine(0, 0, 0, "C"),
         {},
         {}},
    };
    // SCOPED_TRACE attaches the case name to every failure inside the loop body.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file("case.mol", c.contents);
        auto m = std::make_unique<Molecule>();
        int bondsOff = 1;
        // The dispatch returns 1 even for the counts that are not numbers, where nothing at all is
        // read.
        ASSERT_EQ(readMoleculeFile(*m, file.path(), bondsOff), 1);
        EXPECT_EQ(elementsOf(*m), c.elements);
        EXPECT_EQ(bondsOf(*m), c.bonds);
        EXPECT_EQ(m->bondsFromFile, 1);
    }
}

// The second atom's x and y fail to parse and come out equal to the first atom's values, while its
// z and symbol still read normally.
TEST(MdlMolfile, CoordinatesThatDoNotParseKeepThePreviousAtomsValues) {
    const TempFile file("c.mol", molfile(2, 0,
                                         atomLine(1.5, -2.25, 3.125, "C") +
                                             "    x.xxxx    y.yyyy    4.0000 O   0  0\n"));
    Molecule m;
    // The reader called directly signals success with 0, unlike the dispatch's 1.
    ASSERT_EQ(m.readMdlMol(file.path()), 0);
    ASSERT_EQ(m.atoms.size(), 2u);
    EXPECT_EQ(m.atoms[1].atomicNumber, 8);
    EXPECT_EQ(m.atoms[1].x, 1.5);
    EXPECT_EQ(m.atoms[1].y, -2.25);
    EXPECT_EQ(m.atoms[1].z, 4.0);
}

// A .mol file with no molfile counts line must reach the Alchemy reader through the dispatch. This
// case checks that the version test sends it there.
TEST(MdlMolfile, AlchemyFilesEndingInMolReadAsBefore) {
    // The same file as the Alchemy reader's own first case: O, H, H with a single and a double
    // bond, which a molfile reader would turn into nonsense.
    const TempFile file("water.mol", "3 ATOMS 2 BONDS 0 CHARGES\n1 O 0.0 0.0 0.0 0.0\n"
                                     "2 H 0.96 0.0 0.0 0.0\n3 H -0.24 0.93 0.0 0.0\n"
                                     "1 1 2 SINGLE\n2 1 3 DOUBLE\n");
    auto m = std::make_unique<Molecule>();
    int bondsOff = 1;
    ASSERT_EQ(readMoleculeFile(*m, file.path(), bondsOff), 1);
    EXPECT_EQ(elementsOf(*m), (std::vector<int>{8, 1, 1}));
    EXPECT_EQ(bondsOf(*m), (std::vector<BondRow>{{1, 2, 0.1}, {1, 3, 0.2}}));
    // 0.93 has no exact float form, so this equality proves the value went through a float.
    EXPECT_DOUBLE_EQ(m->atoms[2].y, double(0.93f)) << "single precision, as the Alchemy reader";
}

// On an unopenable file the reader returns -1 and leaves the molecule untouched: no atoms, and the
// flag still 0.
TEST(MdlMolfile, UnopenableFileFails) {
    Molecule m;
    EXPECT_EQ(m.readMdlMol("/nonexistent/x.mol"), -1);
    EXPECT_TRUE(m.atoms.empty());
    EXPECT_EQ(m.bondsFromFile, 0);
}
