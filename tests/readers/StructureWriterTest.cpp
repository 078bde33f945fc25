// The structure writers: what they write reads back, through our own readers and through
// Open Babel, as the same atoms (within the printed precision) and the same bonds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "readers/structures/StructureWriter.h"
#include "support/TempFile.h"

namespace {

namespace fs = std::filesystem;
// Unlike the reference test, this one asserts that the directory exists instead of skipping.
const std::string structures = SHARED_DATA_DIR "/structures";

using BondSet = std::set<std::array<int, 3>>; // lower atom, higher atom, radius x 100

// Puts each bond's lower atom number first and its radius times 100, rounded, so 0.15 becomes 15
// and 0.2 becomes 20. As a set, the result ignores bond order and direction.
BondSet bondSetOf(const Molecule& m) {
    BondSet set;
    for (const Bond& b : m.bonds)
        set.insert({std::min(b.atomA, b.atomB), std::max(b.atomA, b.atomB),
                    static_cast<int>(std::lround(b.radius * 100))});
    return set;
}

// Atoms must match one for one, in order and element, and each pair must lie within the tolerance
// measured as a straight distance.
void expectSameAtoms(const Molecule& read, const Molecule& written, double tolerance) {
    ASSERT_EQ(read.atoms.size(), written.atoms.size());
    for (std::size_t i = 0; i < read.atoms.size(); ++i) {
        const Atom &a = read.atoms[i], &b = written.atoms[i];
        EXPECT_EQ(a.atomicNumber, b.atomicNumber) << "atom " << i + 1;
        EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), tolerance) << "atom " << i + 1;
    }
}

// Open Babel's reading of `path`, as an SD file that our reader then takes.
std::unique_ptr<Molecule> throughOpenBabel(const std::string& path, const std::string& folder) {
    const std::string sd = folder + "/babel.sdf";
    // Needs obabel on the path; the single quotes keep the path whole, and stderr is discarded.
    const std::string command = "obabel '" + path + "' -osdf -O '" + sd + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    OpenedFile opened = openMoleculeFile(sd);
    EXPECT_EQ(opened.dispatch, 1) << opened.error;
    return std::move(opened.molecule);
}

} // namespace

TEST(StructureWriter, EachFormatReadsBackThroughOurReadersAndOpenBabel) {
    ASSERT_TRUE(fs::is_directory(structures)) << "no real structure files in " << structures;
    struct Case {
        const char* source; // under the real structure files
        const char* ending;
        // The largest coordinate error the written format can cause; the xyz case uses 1e-9 as the
        // test expects it to come back unchanged.
        double precision;       // angstrom, as the format prints
        // Only for SD output is the bond pair set compared after Open Babel.
        bool bondsThroughBabel; // Open Babel takes the listed bonds as they are
    } const cases[] = {
        {"sdf/progesterone.sdf", "xyz", 1e-9, false}, {"sdf/progesterone.sdf", "sdf", 1e-4, true},
        {"mol2/mol24.mol2", "sdf", 1e-4, true},       {"sdf/3o8g_uff.sdf", "pdb", 1e-3, false},
        {"pdb/00T_ideal.pdb", "pdb", 1e-3, false},    {"cif/test02.cif", "cif", 1e-5, false},
        {"cif/1519159.cif", "pdb", 1e-3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " as " + c.ending);
        const OpenedFile source = openMoleculeFile(structures + "/" + c.source);
        ASSERT_EQ(source.dispatch, 1) << source.error;
        const TempFile written(std::string("written.") + c.ending, "");
        // The file is made only for its path, then removed, so the writer meets no existing file
        // there.
        fs::remove(written.path());
        // An empty string means the write succeeded; any other value is the error.
        ASSERT_EQ(writeStructureFile(*source.molecule, written.path(), WrittenStructures::all), "");
        const OpenedFile ours = openMoleculeFile(written.path());
        ASSERT_EQ(ours.dispatch, 1) << ours.error;
        if (std::string(c.ending) != "cif") {
            expectSameAtoms(*ours.molecule, *source.molecule, c.precision);
        } else {
            // A crystal comes back as its filled cell: the same atoms, P1 adding no copies.
            EXPECT_EQ(ours.molecule->atoms.size(), source.molecule->atoms.size());
            expectSameAtoms(*ours.molecule, *source.molecule, c.precision);
            EXPECT_EQ(ours.molecule->latticeVectors, source.molecule->latticeVectors);
        }
        const std::string ending = c.ending;
        // Written PDB files are only held to the same bond count; written SD files must give the
        // identical set, radii included.
        if (ending == "sdf" || ending == "pdb") {
            EXPECT_EQ(bondSetOf(*ours.molecule).size(), bondSetOf(*source.molecule).size());
        }
        if (ending == "sdf") {
            EXPECT_EQ(bondSetOf(*ours.molecule), bondSetOf(*source.molecule));
        }

        const std::unique_ptr<Molecule> babel =
            throughOpenBabel(written.path(), fs::path(written.path()).parent_path().string());
        // Open Babel's SD output has four decimals, so the tolerance is at least 1e-4 with 1%
        // margin: the xyz case gets 1.01e-4.
        expectSameAtoms(*babel, *source.molecule, std::max(c.precision, 1e-4) * 1.01);
        if (c.bondsThroughBabel) {
            // Open Babel writes aromatic bonds as alternating single and double ones.
            BondSet babelPairs, sourcePairs;
            // Radii are zeroed to compare atom pairs only.
            for (auto b : bondSetOf(*babel))
                babelPairs.insert({b[0], b[1], 0});
            for (auto b : bondSetOf(*source.molecule))
                sourcePairs.insert({b[0], b[1], 0});
            EXPECT_EQ(babelPairs, sourcePairs);
        }
    }
}

TEST(StructureWriter, RecordsFramesChargesAndDataSurviveAnSdFile) {
    const TempFile source(
        "two.sdf",
        "first\n  p\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 N   0  0\n    1.0000    0.0000    0.0000 O   0  0\n"
        "  1  2  2  0\nM  CHG  1   1   1\nM  END\n> <ID>\n7\n\n$$$$\n"
        "second\n  p\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 Cl  0  0\nM  CHG  1   1  -1\nM  END\n$$$$\n");
    const OpenedFile read = openMoleculeFile(source.path());
    ASSERT_EQ(read.dispatch, 1);
    const TempFile written("out.sdf", "");
    fs::remove(written.path());
    ASSERT_EQ(writeStructureFile(*read.molecule, written.path(), WrittenStructures::all), "");
    OpenedFile back = openMoleculeFile(written.path());
    ASSERT_EQ(back.dispatch, 1);
    Molecule& m = *back.molecule;
    ASSERT_EQ(m.records.size(), 2u);
    EXPECT_EQ(m.title, "first");
    // M  CHG +1 on atom 1 comes back halved, as 0.5.
    EXPECT_EQ(m.atoms[0].charge, 0.5);
    EXPECT_EQ(m.dataItems, (std::vector<std::pair<std::string, std::string>>{{"ID", "7"}}));
    // The double bond written and read back has radius 0.2, stored as 20.
    EXPECT_EQ(bondSetOf(m), (BondSet{{1, 2, 20}}));
    m.showRecord(1);
    EXPECT_EQ(m.atoms[0].atomicNumber, 17);
    EXPECT_EQ(m.atoms[0].charge, -0.5);
}

TEST(StructureWriter, ALargeStructureIsWrittenAsV3000AndErrorsAreOneLine) {
    Molecule big;
    // Bonds {i, i + 1} for i from 1 join atoms 1-2 through 1199-1200, which makes 1199 bonds.
    for (int i = 0; i < 1200; ++i) {
        Atom a;
        a.atomicNumber = 6;
        a.x = i * 1.5;
        big.atoms.push_back(a);
        if (i > 0)
            big.bonds.push_back({i, i + 1, 0.1});
    }
    big.hasGeometry = 1;
    const TempFile written("big.sdf", "");
    fs::remove(written.path());
    ASSERT_EQ(writeStructureFile(big, written.path(), WrittenStructures::all), "");
    const OpenedFile back = openMoleculeFile(written.path());
    ASSERT_EQ(back.dispatch, 1) << back.error;
    EXPECT_EQ(back.molecule->atoms.size(), 1200u);
    EXPECT_EQ(back.molecule->bonds.size(), 1199u);
    // The last atom sits at x = 1199 x 1.5 = 1798.5.
    EXPECT_EQ(back.molecule->atoms[1199].x, 1798.5);

    const TempFile cif("nocell.cif", "");
    // A structure with no lattice vectors can't be written as CIF, and the error is one line
    // naming the path.
    EXPECT_EQ(writeStructureFile(big, cif.path(), WrittenStructures::all),
              "Could not write '" + cif.path() + "': the structure has no cell to write a CIF of.");
    EXPECT_EQ(writeStructureFile(big, "/tmp/x.png", WrittenStructures::all),
              "Could not write '/tmp/x.png': its ending names no format Quilleron writes (xyz, "
              "sdf, pdb, cif).");
}
