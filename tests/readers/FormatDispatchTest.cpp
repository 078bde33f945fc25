// The format dispatch's table of endings: the endings it always took, and those of the
// desktop's chemical MIME types, each with the reader that must take it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "readers/FormatDispatch.h"
#include "support/TempFile.h"

namespace {

// Reads the whole file as bytes. A file that cannot be opened yields an empty string rather than
// an error, so callers that need content check for emptiness themselves.
std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

// Each case writes its text under a file name and hands it to readMoleculeFile. The switch then
// identifies the reader that took the file from what it leaves behind: the result, the atom count,
// bondsFromFile, frameCount, orbitals and whether bondsOff was cleared.
TEST(FormatDispatchEndings, EachEndingGoesToItsReader) {
    const std::string outputPath = TEST_DATA_DIR "/output/gaussian_opt.log";
    const std::string output = contentsOf(outputPath);
    ASSERT_FALSE(output.empty());
    Molecule direct;
    // The output file is read once directly, so its atom count becomes the reference that every
    // output-reader case must reproduce, whichever ending it is given.
    ASSERT_EQ(direct.readOutputFile(outputPath), 0);
    const std::size_t outputAtoms = direct.atoms.size();
    ASSERT_GT(outputAtoms, 0u);

    // Water in XYZ: a count line, a comment line and three atoms, so the XYZ case expects 3 atoms
    // and one frame.
    const std::string xyz = "3\nw\nO 0 0 0\nH 0 0.76 0.59\nH 0 -0.76 0.59\n";
    // Alchemy MOL with counts in its header, carbon then oxygen, and one double bond. The Alchemy
    // case checks for 8 at index 1 and for a single bond.
    const std::string alchemy = "2 ATOMS 1 BONDS\n1 C 0 0 0 0\n2 O 0 0 1.2 0\n1 1 2 DOUBLE\n";
    const std::string mdl = contentsOf(TEST_DATA_DIR "/mdl/chloropropynal.v2000.mol");
    // A molfile without its version tag: only the ending says what it is.
    const std::string untaggedMdl = "n\np\nc\n  1  0  0  0  0  0  0  0  0  0999\n"
                                    "    0.0000    0.0000    0.0000 Cl  0  0\n";

    // H2 with its two orbitals, as Molden writes it and as a formatted checkpoint file.
    const std::string molden = contentsOf(TEST_DATA_DIR "/orbitals/h2.molden");
    const std::string fchk = contentsOf(TEST_DATA_DIR "/orbitals/h2.fchk");

    // none marks a file the dispatch must refuse: result 0, no atoms, and bondsOff left as it was.
    enum Reader { none, outputReader, xyzReader, alchemyReader, mdlReader, orbitalReader };
    struct Case {
        const char* name;
        // This is a pointer rather than a copy, so the trace and the Alchemy case can tell which
        // text a case holds by comparing addresses.
        const std::string* contents;
        Reader reader;
    } const cases[] = {
        {"x.out", &output, outputReader},
        {"x.gms", &output, outputReader},
        {"x.log", &output, outputReader},
        {"x.mop", &output, outputReader},
        {"x.g92", &output, outputReader},
        {"x.g94", &output, outputReader},
        {"x.g98", &output, outputReader},
        {"x.g03", &output, outputReader},
        {"x.gal", &output, outputReader},
        {"x.gam", &output, outputReader},
        {"x.gamout", &output, outputReader},
        {"x.moo", &output, outputReader},
        {"x.xyz", &xyz, xyzReader},
        {"x.alc", &alchemy, alchemyReader},
        {"x.mol", &alchemy, alchemyReader},
        {"x.mol", &mdl, mdlReader},
        {"x.mdl", &mdl, mdlReader},
        {"x.mdl", &untaggedMdl, mdlReader},
        {"x.alc", &mdl, alchemyReader}, // the Alchemy type's ending is Alchemy only
        {"x.G03", &output, outputReader},
        {"x.ALC", &alchemy, alchemyReader},
        {"x.MOL", &mdl, mdlReader},
        {"x.molden", &molden, orbitalReader},
        {"x.molf", &molden, orbitalReader},
        {"x.mold", &molden, orbitalReader},
        {"x.MOLF", &molden, orbitalReader},
        {"x.fchk", &fchk, orbitalReader},
        {"x.fch", &fchk, orbitalReader},
        {"x.FCH", &fchk, orbitalReader},
        // Each ending goes to its own reader, which refuses the other's file.
        {"x.molf", &fchk, none},
        {"x.mold", &fchk, none},
        {"x.fch", &molden, none},
        {"x.Out", &output, outputReader},
        {"x_out", &output, none}, // the ending follows a dot
        {"x.chk", &output, none}, // Gaussian's binary checkpoint is no ".fchk"
        {"xout", &output, none},
        {"x.gamou", &output, none},
        {"x.g0", &output, none},
        {"x.txt", &xyz, none},
    };
    for (const Case& c : cases) {
        // Any text not matched by address falls to the last label, so the tagged and untagged
        // molfiles are both traced as MDL.
        SCOPED_TRACE(std::string(c.name) + " holding " +
                     (c.contents == &output    ? "an output file"
                      : c.contents == &xyz     ? "XYZ"
                      : c.contents == &alchemy ? "Alchemy MOL"
                      : c.contents == &molden  ? "Molden"
                      : c.contents == &fchk    ? "a formatted checkpoint file"
                                               : "an MDL molfile"));
        // The case's name is the temporary file's name, so its ending is what the dispatch sees.
        const TempFile file(c.name, *c.contents);
        auto m = std::make_unique<Molecule>();
        // bondsOff starts at 1 so that each reader's effect shows. The XYZ, Alchemy and MDL
        // readers clear it to 0, while output and orbital readers and refused files leave it at 1.
        int bondsOff = 1;
        const int result = readMoleculeFile(*m, file.path(), bondsOff);
        switch (c.reader) {
        case none:
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(m->atoms.empty());
            EXPECT_EQ(bondsOff, 1);
            break;
        case outputReader:
            EXPECT_EQ(result, 1);
            EXPECT_EQ(m->atoms.size(), outputAtoms);
            // A file taken by the output reader must leave bondsFromFile at 0.
            EXPECT_EQ(m->bondsFromFile, 0);
            EXPECT_EQ(bondsOff, 1) << "output files leave Bonds/Off alone";
            break;
        case xyzReader:
            EXPECT_EQ(result, 1);
            EXPECT_EQ(m->atoms.size(), 3u);
            EXPECT_EQ(m->frameCount, 1);
            EXPECT_EQ(bondsOff, 0);
            break;
        case alchemyReader:
            EXPECT_EQ(result, 1);
            EXPECT_EQ(m->bondsFromFile, 1);
            EXPECT_EQ(bondsOff, 0);
            // Only the real Alchemy text has known atoms and a bond to check. The molfile read
            // under ".alc" is checked only to show that it was not parsed as a six-atom molfile.
            if (c.contents == &alchemy) {
                ASSERT_EQ(m->atoms.size(), 2u);
                EXPECT_EQ(m->atoms[1].atomicNumber, 8);
                ASSERT_EQ(m->bonds.size(), 1u);
                EXPECT_EQ(m->bonds[0].radius, 0.2);
            } else {
                // The molfile's first line, "3-chloropropynal", read as an Alchemy header.
                EXPECT_NE(m->atoms.size(), 6u);
            }
            break;
        case mdlReader:
            EXPECT_EQ(result, 1);
            EXPECT_EQ(m->bondsFromFile, 1);
            EXPECT_EQ(bondsOff, 0);
            ASSERT_FALSE(m->atoms.empty());
            // Atomic number 17 on the first atom shows that the chlorine was read from molfile
            // columns, whether or not the version tag is present.
            EXPECT_EQ(m->atoms[0].atomicNumber, 17) << "chlorine first, in molfile columns";
            break;
        case orbitalReader:
            EXPECT_EQ(result, 1);
            ASSERT_EQ(m->atoms.size(), 2u);
            ASSERT_TRUE(m->orbitals);
            // An empty error string means the orbital reader finished without complaint. H2's two
            // electrons give occupations of 2 and 0 across its two orbitals in one set, for both
            // the Molden and checkpoint texts.
            EXPECT_EQ(m->orbitals->error, "");
            ASSERT_EQ(m->orbitals->sets.size(), 1u);
            EXPECT_EQ(m->orbitals->sets[0].occupations, (std::vector<double>{2.0, 0.0}));
            // Orbital files leave bondsOff untouched, just like output files.
            EXPECT_EQ(bondsOff, 1);
            break;
        }
    }
}
