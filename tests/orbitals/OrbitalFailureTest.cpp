// Broken basis and orbital blocks: the geometry stays readable, no orbital of the broken block
// is kept, and one line names the file and the line that could not be read.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "readers/FormatDispatch.h"
#include "support/TempFile.h"

namespace {

// Reads in binary mode so the text keeps its bytes as stored. lineOf then counts lines in exactly
// the contents that are written out.
std::string fixture(const char* name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/orbitals/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces only the first occurrence. A `from` that is not found fails the test and returns the
// text unchanged, so a fixture that drifts cannot leave a case silently intact.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// 1-based number of the line on which `marker` stands in `text`.
int lineOf(const std::string& text, const std::string& marker) {
    // Counts the newlines before the first occurrence of the marker. A marker on the first line
    // gives 1, and one after two newlines gives 3.
    const std::size_t at = text.find(marker);
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

} // namespace

TEST(OrbitalFailures, TheIntactFixturesReadWithOrthonormalOrbitals) {
    // The Molden and fchk forms of the same H2 fixture must give the same molecule, orbitals and
    // orthonormality.
    for (const char* name : {"h2.molden", "h2.fchk"}) {
        SCOPED_TRACE(name);
        const OpenedFile opened =
            openMoleculeFile(std::string(TEST_DATA_DIR) + "/orbitals/" + name);
        ASSERT_EQ(opened.dispatch, 1);
        const Molecule& m = *opened.molecule;
        ASSERT_EQ(m.atoms.size(), 2u);
        // 1.4 bohr × 0.52917721067 Å per bohr ≈ 0.74085 Å, so the reader stores atoms in ångström.
        EXPECT_NEAR(m.atoms[1].z, 1.4 * 0.52917721067, 1e-9);
        ASSERT_TRUE(m.orbitals);
        EXPECT_EQ(m.orbitals->error, "");
        ASSERT_EQ(m.orbitals->sets.size(), 1u);
        EXPECT_EQ(m.orbitals->sets[0].homo, 0);
        EXPECT_EQ(m.orbitals->sets[0].occupations, (std::vector<double>{2.0, 0.0}));
        EXPECT_LT(m.orbitals->orthonormalityDeviation, 1e-4);
    }
}

TEST(OrbitalFailures, ABrokenBlockKeepsTheGeometryAndNamesFileAndLine) {
    const std::string molden = fixture("h2.molden");
    const std::string fchk = fixture("h2.fchk");
    // Each case breaks the intact fixture in one place. For the fchk cases the marker is the
    // array's header line, not the damaged value, because that header is the line the message must
    // name.
    struct Case {
        const char* what;
        const char* fileName;
        std::string contents;
        std::string marker;  // the text on the line the message must name
        const char* message; // a part of the message
    } const cases[] = {
        {"a cut orbital block", "cut.molden",
         molden.substr(0, molden.find("    2      -1.1360800000")), "    1       1.1360800000",
         "orbital 2 ends after 1 of 2 coefficients"},
        {"an unknown shell letter", "letter.molden",
         replaced(molden, " s    1  1.00\n      0.5000000000    1.0000000000\n\n  2 0",
                  " k    1  1.00\n      0.5000000000    1.0000000000\n\n  2 0"),
         " k    1  1.00", "unknown shell type 'k'"},
        {"a NaN coefficient", "nan.molden",
         replaced(molden, "    2      -1.1360800000", "    2      nan"), "    2      nan",
         "unreadable orbital coefficient"},
        {"more coefficients than functions", "more.molden",
         replaced(molden, "    2      -1.1360800000", "    2      -1.1360800000\n    3  0.1"),
         "    3  0.1", "more coefficients than the basis has functions (2)"},
        {"a cut coefficient array", "cut.fchk", fchk.substr(0, fchk.rfind(" -1.13608000E+00")),
         "Alpha MO coefficients", "\"Alpha MO coefficients\" is cut short"},
        {"a NaN in a checkpoint array", "nan.fchk",
         replaced(fchk, " -1.13608000E+00", "             NaN"), "Alpha MO coefficients",
         "\"Alpha MO coefficients\" is cut short or unreadable"},
        {"an unknown shell type", "type.fchk",
         replaced(fchk,
                  "Shell types                                I   N=           2\n"
                  "           0           0",
                  "Shell types                                I   N=           2\n"
                  "           0           7"),
         "Shell types", "unknown shell type"},
        {"more coefficients than functions", "more.fchk",
         replaced(fchk,
                  "R   N=           4\n  5.56830000E-01  5.56830000E-01  1.13608000E+00 "
                  "-1.13608000E+00",
                  "R   N=           6\n  5.56830000E-01  5.56830000E-01  1.13608000E+00 "
                  "-1.13608000E+00  0.1  0.1"),
         "Alpha MO coefficients", "6 orbital coefficients for 2 orbitals of 2 functions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file name, and the message's "path:line: " prefix must name this
        // written file.
        const TempFile file(c.fileName, c.contents);
        const OpenedFile opened = openMoleculeFile(file.path());
        EXPECT_EQ(opened.dispatch, 1) << "the geometry is still read";
        const Molecule& m = *opened.molecule;
        EXPECT_EQ(m.atoms.size(), 2u);
        ASSERT_TRUE(m.orbitals);
        const Orbitals& o = *m.orbitals;
        // The orbitals object still exists, carrying the error, but no set from the broken block
        // is kept.
        EXPECT_TRUE(o.sets.empty());
        const std::string where =
            file.path() + ":" + std::to_string(lineOf(c.contents, c.marker)) + ": ";
        // rfind(where, 0) == 0 is a starts-with test: the error must begin with the path and the
        // 1-based line of the marker.
        EXPECT_EQ(o.error.rfind(where, 0), 0u) << o.error;
        EXPECT_NE(o.error.find(c.message), std::string::npos) << o.error;
        // The whole message must fit on one line.
        EXPECT_EQ(o.error.find('\n'), std::string::npos);
    }
}
