// The structure files: PDB, mmCIF and small-molecule CIF, SD files of several records, mol2,
// VASP POSCAR, Turbomole coord and extended XYZ, each read from a small file of our own that
// shows one thing (written inline), and the one-line message for a file that is cut short.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "support/TempFile.h"

namespace {

// Collects atomic numbers in atom order, so that a whole structure's elements compare in one
// EXPECT_EQ and an order change fails as surely as a wrong element.
std::vector<int> elementsOf(const Molecule& m) {
    std::vector<int> elements;
    for (const Atom& a : m.atoms)
        elements.push_back(a.atomicNumber);
    return elements;
}

using BondRow = std::array<double, 3>; // atomA, atomB, radius

// Puts each bond into one row of doubles: its two atom numbers and its radius. Rows keep the
// molecule's bond order and radii compare exactly. The tests therefore pin the radius each bond
// kind gets: 0.1 for single bonds, 0.2 for double, 0.3 for triple and 0.15 for the mol2 aromatic
// type.
std::vector<BondRow> bondsOf(const Molecule& m) {
    std::vector<BondRow> rows;
    for (const Bond& b : m.bonds)
        rows.push_back({double(b.atomA), double(b.atomB), b.radius});
    return rows;
}

// Goes through openMoleculeFile with only the temporary file's path, so each test runs the
// dispatch as well as the reader. That is why the names given to TempFile (POSCAR, coord,
// cell.vasp) are part of each case.
OpenedFile openText(const TempFile& file) {
    return openMoleculeFile(file.path());
}

// An SD record of V2000 fixed columns: atoms as {symbol, x, y, z, charge code}.
struct SdAtom {
    const char* symbol;
    double x, y, z;
    int chargeCode;
};

// Builds one V2000 record: the title line, a program line, an empty comment line, the counts line
// and one line per atom. The caller's bonds and tail follow verbatim, so bondCount must match the
// number of lines in bonds, and the tail must carry "M  END" and "$$$$" itself.
std::string v2000Record(const std::string& title, const std::vector<SdAtom>& atoms,
                        const std::string& bonds, int bondCount, const std::string& tail) {
    char counts[64];
    // Counts are three characters wide as the V2000 columns are: 3 atoms and 2 bonds give "  3  2
    // 0  0  0  0  0  0  0  0999 V2000".
    std::snprintf(counts, sizeof counts, "%3zu%3d  0  0  0  0  0  0  0  0999 V2000\n", atoms.size(),
                  bondCount);
    std::string text = title + "\n  program\n\n" + counts;
    for (const SdAtom& a : atoms) {
        char line[96];
        // Fixed columns: {"H", 0.96, 0, 0, 0} becomes "    0.9600    0.0000    0.0000 H   0  0  0
        // 0  0  0", with the mass difference 0 before the charge code.
        std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0%3d  0  0  0  0\n", a.x, a.y,
                      a.z, a.symbol, a.chargeCode);
        text += line;
    }
    return text + bonds + tail;
}

} // namespace

TEST(SdFile, RecordsThatDifferAreAListWithTheirOwnAtomsBondsTitlesAndData) {
    const std::string first =
        v2000Record("water", {{"O", 0, 0, 0, 0}, {"H", 0.96, 0, 0, 0}, {"H", -0.24, 0.93, 0, 0}},
                    "  1  2  1  0\n  1  3  1  0\n", 2,
                    "M  END\n> <NAME>\nwater\n\n>  <NOTE> (1)\nfirst line\nsecond line\n\n$$$$\n");
    // Charges from the atom block (code 3: +1) give way to M  CHG.
    const std::string second =
        v2000Record("ammonium chloride", {{"N", 0, 0, 0, 3}, {"Cl", 3, 0, 0, 0}}, "", 0,
                    "M  CHG  2   1   1   2  -1\nM  END\n> <NAME>\nsalt\n\n$$$$\n");
    // A V3000 record in the same file, its atom line continued with "-".
    const std::string third = "ethyne\n  program\n\n  0  0  0     0  0            999 V3000\n"
                              "M  V30 BEGIN CTAB\nM  V30 COUNTS 2 1 0 0 0\nM  V30 BEGIN ATOM\n"
                              "M  V30 1 C 0 0 0 0 CHG=-1\nM  V30 2 C 1.2 0 -\nM  V30 0 0\n"
                              "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 3 1 2\n"
                              "M  V30 END BOND\nM  V30 END CTAB\nM  END\n$$$$\n\n";
    // The three records differ in their atoms, so they stay separate records rather than frames;
    // the V3000 record follows the V2000 ones in the same file and ends with a blank line after
    // "$$$$".
    const TempFile file("three.sdf", first + second + third);
    OpenedFile opened = openText(file);
    ASSERT_EQ(opened.dispatch, 1) << opened.error;
    Molecule& m = *opened.molecule;
    // Differing records leave frameCount at 1, and the first record is the one shown after
    // opening.
    ASSERT_EQ(m.records.size(), 3u);
    EXPECT_EQ(m.frameCount, 1);
    EXPECT_EQ(m.title, "water");
    EXPECT_EQ(elementsOf(m), (std::vector<int>{8, 1, 1}));
    // Bond type 1 in both bond lines gives radius 0.1; indices stay 1-based as in the file.
    EXPECT_EQ(bondsOf(m), (std::vector<BondRow>{{1, 2, 0.1}, {1, 3, 0.1}}));
    // The second header has extra spaces and a trailing "(1)" and still gives the name NOTE. A
    // value of several lines is joined with "\n", without the empty line that ends it.
    EXPECT_EQ(m.dataItems, (std::vector<std::pair<std::string, std::string>>{
                               {"NAME", "water"}, {"NOTE", "first line\nsecond line"}}));
    // Switching records replaces title, atoms, bonds, charges and data items together.
    m.showRecord(1);
    EXPECT_EQ(m.title, "ammonium chloride");
    EXPECT_EQ(elementsOf(m), (std::vector<int>{7, 17}));
    EXPECT_TRUE(m.bonds.empty());
    // The document holds half a printed charge.
    EXPECT_EQ(m.atoms[0].charge, 0.5);
    // Atom 2 has code 0 in the atom block, so its -0.5 can only come from the M  CHG line, which
    // gives atom 1 +1 and atom 2 -1.
    EXPECT_EQ(m.atoms[1].charge, -0.5);
    m.showRecord(2);
    EXPECT_EQ(elementsOf(m), (std::vector<int>{6, 6}));
    // Atom 2's line "2 C 1.2 0 -" is continued by "0 0", which supplies its z and map number, so x
    // is 1.2.
    EXPECT_EQ(m.atoms[1].x, 1.2);
    EXPECT_EQ(m.atoms[0].charge, -0.5);
    // The V3000 bond "1 3 1 2" is bond 1 of type 3 between atoms 1 and 2, hence radius 0.3.
    EXPECT_EQ(bondsOf(m), (std::vector<BondRow>{{1, 2, 0.3}}));
    // Data items belong to their record: the third has none, so none remain from the first.
    EXPECT_TRUE(m.dataItems.empty());
}

TEST(SdFile, RecordsOfTheSameAtomsAreFramesOfOneStructure) {
    // Each conformer has the same title, atoms and bond; only the hydrogen's x changes, which is
    // what lets the three records fold into frames.
    const auto conformer = [](double x) {
        return v2000Record("conformer", {{"O", 0, 0, 0, 0}, {"H", x, 0, 0, 0}}, "  1  2  1  0\n", 1,
                           "M  END\n$$$$\n");
    };
    const TempFile file("conformers.sdf", conformer(0.9) + conformer(1.0) + conformer(1.1));
    OpenedFile opened = openText(file);
    ASSERT_EQ(opened.dispatch, 1);
    Molecule& m = *opened.molecule;
    EXPECT_TRUE(m.records.empty());
    ASSERT_EQ(m.frames.size(), 3u);
    EXPECT_EQ(m.frameCount, 3);
    // The frames in file order are x = 0.9, 1.0, 1.1, so the shown last frame has 1.1.
    EXPECT_EQ(m.atoms[1].x, 1.1) << "the last frame is shown, as for every file of frames";
    m.showFrame(0);
    EXPECT_EQ(m.atoms[1].x, 0.9);
    // Bonds stay those of the record after a frame switch.
    EXPECT_EQ(bondsOf(m), (std::vector<BondRow>{{1, 2, 0.1}}));
}

TEST(Mol2File, MoleculesAtomsChargesAndBondTypes) {
    const std::string benzeneLike = "@<TRIPOS>MOLECULE\nfragment\n 3 3 1\nSMALL\nUSER_CHARGES\n\n"
                                    "@<TRIPOS>ATOM\n"
                                    "  1 C1   0.0 0.0 0.0 C.ar 1 UNL1 -0.2\n"
                                    "  2 N2   1.4 0.0 0.0 N.ar 1 UNL1  0.4\n"
                                    "  3 CL3  2.0 1.0 0.0 Cl   1 UNL1 -0.2\n"
                                    "@<TRIPOS>BOND\n  1 1 2 ar\n  2 2 3 1\n  3 1 3 am\n";
    // The second molecule is NO_CHARGES and its atom lines stop after the substructure id, with no
    // charge column.
    const std::string second = "@<TRIPOS>MOLECULE\nmetal\n 2 1\nSMALL\nNO_CHARGES\n\n"
                               "@<TRIPOS>ATOM\n  1 Fe  0 0 0 Fe 1\n  2 O   0 0 2 O.2 1\n"
                               "@<TRIPOS>BOND\n  1 1 2 2\n";
    const TempFile file("two.mol2", benzeneLike + second);
    OpenedFile opened = openText(file);
    ASSERT_EQ(opened.dispatch, 1) << opened.error;
    Molecule& m = *opened.molecule;
    ASSERT_EQ(m.records.size(), 2u);
    EXPECT_EQ(m.title, "fragment");
    EXPECT_EQ(elementsOf(m), (std::vector<int>{6, 7, 17}));
    // A printed 0.4 is held as 0.2, the same halving as SD charges.
    EXPECT_EQ(m.atoms[1].charge, 0.2);
    // Bond types "ar", "1" and "am" give 0.15, 0.1 and 0.1 in that order.
    EXPECT_EQ(bondsOf(m), (std::vector<BondRow>{{1, 2, 0.15}, {2, 3, 0.1}, {1, 3, 0.1}}));
    m.showRecord(1);
    EXPECT_EQ(elementsOf(m), (std::vector<int>{26, 8}));
    EXPECT_EQ(bondsOf(m), (std::vector<BondRow>{{1, 2, 0.2}}));
    // With NO_CHARGES the charge is 0.0, even after the first molecule had charges.
    EXPECT_EQ(m.atoms[0].charge, 0.0);
}

TEST(PdbFile, ElementsAlternateLocationsModelsBondsAndCell) {
    // Atom 3 has no element column (named by its atom name), atom 4 has two locations.
    const std::string atoms[2] = {
        "ATOM      1  N   GLY A   1       0.000   0.000   0.000  1.00  0.00           N\n"
        "ATOM      2  CA  GLY A   1       1.450   0.000   0.000  1.00  0.00           C\n"
        "ATOM      3  C   GLY A   1       2.000   1.400   0.000  1.00  0.00\n"
        "ATOM      4  O  AGLY A   1       3.200   1.500   0.000  0.60  0.00           O\n"
        "ATOM      5  O  BGLY A   1       3.300   1.700   0.300  0.40  0.00           O\n"
        "HETATM    6 ZN    ZN A 101       5.000   5.000   5.000  1.00  0.00          ZN\n",
        "ATOM      1  N   GLY A   1       0.100   0.000   0.000  1.00  0.00           N\n"
        "ATOM      2  CA  GLY A   1       1.550   0.000   0.000  1.00  0.00           C\n"
        "ATOM      3  C   GLY A   1       2.100   1.400   0.000  1.00  0.00\n"
        "ATOM      4  O  AGLY A   1       3.300   1.500   0.000  0.60  0.00           O\n"
        "ATOM      5  O  BGLY A   1       3.400   1.700   0.300  0.40  0.00           O\n"
        "HETATM    6 ZN    ZN A 101       5.100   5.000   5.000  1.00  0.00          ZN\n"};
    // CRYST1 comes before the models and CONECT after the last ENDMDL, so the cell and the listed
    // bond apply to both frames.
    const std::string text =
        "CRYST1   20.000   30.000   40.000  90.00  90.00 120.00 P 1           1\n"
        "MODEL        1\n" +
        atoms[0] + "ENDMDL\nMODEL        2\n" + atoms[1] + "ENDMDL\nCONECT    4    6\nEND\n";
    const TempFile file("two-models.pdb", text);
    OpenedFile opened = openText(file);
    ASSERT_EQ(opened.dispatch, 1) << opened.error;
    Molecule& m = *opened.molecule;
    // Six lines give five atoms. The B location of atom 5 is dropped, and atom 3, with no element
    // column, is read as carbon from its name.
    EXPECT_EQ(elementsOf(m), (std::vector<int>{7, 6, 6, 8, 30}));
    EXPECT_TRUE(m.records.empty());
    ASSERT_EQ(m.frames.size(), 2u);
    // Models of the same atoms become frames; frame 0 is model 1.
    m.showFrame(0);
    EXPECT_EQ(m.atoms[3].x, 3.2) << "the first location";
    // Zn is at x 5.0 in model 1 and 5.1 in model 2, so this confirms the frame switch.
    EXPECT_EQ(m.atoms[4].x, 5.0);
    // Perceived bonds for the residue, and the listed O-Zn bond that no distance rule finds.
    const std::vector<BondRow> bonds = bondsOf(m);
    EXPECT_NE(std::find(bonds.begin(), bonds.end(), BondRow{1, 2, 0.1}), bonds.end());
    // CONECT 4 6 names serials, but Zn is the fifth kept atom once the B location is dropped, so
    // the bond reads 4-5.
    EXPECT_NE(std::find(bonds.begin(), bonds.end(), BondRow{4, 5, 0.1}), bonds.end());
    EXPECT_EQ(m.bondsFromFile, 1);
    ASSERT_EQ(m.latticeVectors.size(), 3u);
    // CRYST1 gives b = 30 at gamma 120: 30 cos 120 = -15 along x and 30 sin 120 = 15 sqrt 3 along
    // y.
    EXPECT_NEAR(m.latticeVectors[1][0], -15.0, 1e-9);
    EXPECT_NEAR(m.latticeVectors[1][1], 15.0 * std::sqrt(3.0), 1e-9);
    // The space group is "P 1" without the trailing spaces or the Z value of 1 that follow it on
    // the line.
    EXPECT_EQ(m.spaceGroup, "P 1");
}

TEST(PdbFile, ModelsOfDifferentAtomsAreRecords) {
    const TempFile file(
        "differ.pdb",
        "MODEL        1\n"
        "HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00           O\n"
        "ENDMDL\nMODEL        2\n"
        "HETATM    1 NA    NA A   1       0.000   0.000   0.000  1.00  0.00          NA\n"
        "ENDMDL\nEND\n");
    OpenedFile opened = openText(file);
    ASSERT_EQ(opened.dispatch, 1);
    ASSERT_EQ(opened.molecule->records.size(), 2u);
    // Unlike frames, records open on the first one, here the water oxygen.
    EXPECT_EQ(elementsOf(*opened.molecule), std::vector<int>{8});
    opened.molecule->showRecord(1);
    EXPECT_EQ(elementsOf(*opened.molecule), std::vector<int>{11});
}

TEST(CifFile, TheFilledCellKeepsSpecialPositionsOnceAndTheFirstPartOfADisorder) {
    // P -1 given by its operations: the atom at the origin is its own image, the one at
    // (0.25, 0.25, 0.25) has two places; of the disorder only part 1 is kept.
    const TempFile file("small.cif",
                        "data_test\n_cell_length_a 5.0\n_cell_length_b 6.0\n_cell_length_c 7.0\n"
                        "_cell_angle_alpha 90\n_cell_angle_beta 100\n_cell_angle_gamma 90\n"
                        "_symmetry_space_group_name_H-M 'P -1'\n"
                        "loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n"
                        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                        "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_disorder_group\n"
                        "Fe1 Fe 0 0 0 .\nO1 O 0.25 0.25 0.25 .\nC1 C 0.4 0.1 0.2 1\n"
                        "C2 C 0.4 0.15 0.2 2\n");
    OpenedFile opened = openText(file);
    ASSERT_EQ(opened.dispatch, 1) << opened.error;
    Molecule& m = *opened.molecule;
    // Each atom is followed by its images. Fe at the origin maps onto itself and is kept once, O
    // gives two, C1 gives two and C2 of part 2 gives none.
    EXPECT_EQ(elementsOf(m), (std::vector<int>{26, 8, 8, 6, 6}));
    EXPECT_EQ(m.spaceGroup, "P -1");
    ASSERT_EQ(m.latticeVectors.size(), 3u);
    // The a vector lies along x, so with a = 5 it is (5, 0, 0).
    EXPECT_EQ(m.latticeVectors[0], (std::array<double, 3>{5.0, 0.0, 0.0}));
    // (-0.25, -0.25, -0.25) is drawn inside the cell, at (0.75, 0.75, 0.75).
    const auto& c = m.latticeVectors;
    // The image of O is the wrapped point (0.75, 0.75, 0.75) in fractions, turned into Cartesian
    // through the cell vectors.
    EXPECT_NEAR(m.atoms[2].x, 0.75 * (c[0][0] + c[1][0] + c[2][0]), 1e-9);
    EXPECT_NEAR(m.atoms[2].z, 0.75 * c[2][2], 1e-9);
    // Atom 3 is C1 itself; with alpha and gamma 90 the b vector is (0, 6, 0), so y = 0.1 x 6.0 =
    // 0.6.
    EXPECT_NEAR(m.atoms[3].y, 0.1 * 6.0, 1e-9);
}

TEST(CifFile, AMacromolecularCifReadsLikeAPdbFile) {
    const TempFile file("tiny.cif", "data_TINY\nloop_\n_atom_site.group_PDB\n_atom_site.id\n"
                                    "_atom_site.type_symbol\n_atom_site.label_atom_id\n"
                                    "_atom_site.label_alt_id\n_atom_site.label_comp_id\n"
                                    "_atom_site.label_asym_id\n_atom_site.label_seq_id\n"
                                    "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n"
                                    "_atom_site.occupancy\n_atom_site.B_iso_or_equiv\n"
                                    "_atom_site.auth_seq_id\n_atom_site.pdbx_PDB_model_num\n"
                                    "ATOM 1 N N . GLY A 1 0.0 0.0 0.0 1 20 1 1\n"
                                    "ATOM 2 C CA . GLY A 1 1.45 0.0 0.0 1 20 1 1\n");
    OpenedFile opened = openText(file);
    ASSERT_EQ(opened.dispatch, 1) << opened.error;
    EXPECT_EQ(elementsOf(*opened.molecule), (std::vector<int>{7, 6}));
    // Cartn_x is taken as given in angstrom: 1.45.
    EXPECT_EQ(opened.molecule->atoms[1].x, 1.45);
}

TEST(PeriodicFiles, PoscarCoordAndExtendedXyzGiveAtomsAndCell) {
    struct Case {
        const char* name;
        const char* fileName;
        std::string contents;
        std::vector<int> elements;
        // secondAtom is the expected Cartesian position of atom 2, after scaling or unit
        // conversion.
        std::array<double, 3> secondAtom;
        // thirdVector is the expected third cell vector; for POSCAR a scale of 2 on (0, 0, 2)
        // gives (0, 0, 4), and a volume of 27 on a unit cube gives 3 per side.
        std::array<double, 3> thirdVector;
    } const cases[] = {
        {"POSCAR, VASP 5 names, Direct, scale 2",
         "POSCAR",
         "NaCl\n2.0\n2 0 0\n0 2 0\n0 0 2\nNa Cl\n1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n",
         {11, 17},
         {2, 2, 2},
         {0, 0, 4}},
        {"CONTCAR, VASP 4 names from the comment, selective dynamics, Cartesian",
         "CONTCAR",
         "Si C\n1.0\n3 0 0\n0 3 0\n0 0 3\n1 1\nSelective dynamics\nCartesian\n"
         "0 0 0 T T T\n1.5 1.5 1.5 F F F\n",
         {14, 6},
         {1.5, 1.5, 1.5},
         {0, 0, 3}},
        {"*.vasp, a negative scale is the cell's volume",
         "cell.vasp",
         "cube\n-27.0\n1 0 0\n0 1 0\n0 0 1\nO\n2\nd\n0 0 0\n0.5 0 0\n",
         {8, 8},
         {1.5, 0, 0},
         {0, 0, 3}},
        {"coord in bohr with a lattice",
         "coord",
         "$coord\n 0 0 0 o\n 1.8897261246 0 0 h\n 0 1.8897261246 0 h\n"
         "$periodic 3\n$lattice bohr\n 18.897261246 0 0\n 0 18.897261246 0\n"
         " 0 0 18.897261246\n$end\n",
         {8, 1, 1},
         {1, 0, 0},
         {0, 0, 10}},
        {"extended XYZ",
         "slab.xyz",
         "2\nLattice=\"4 0 0 0 5 0 0 0 6\" Properties=species:S:1:pos:R:3\n"
         "Cu 0 0 0\nCu 2 2.5 3\n",
         {29, 29},
         {2, 2.5, 3},
         {0, 0, 6}},
    };
    for (const Case& c : cases) {
        // Names the failing case, since every case runs in one test.
        SCOPED_TRACE(c.name);
        const TempFile file(c.fileName, c.contents);
        OpenedFile opened = openText(file);
        ASSERT_EQ(opened.dispatch, 1) << opened.error;
        const Molecule& m = *opened.molecule;
        EXPECT_EQ(elementsOf(m), c.elements);
        // Asserted before atoms[1] is read.
        ASSERT_GE(m.atoms.size(), 2u);
        EXPECT_NEAR(m.atoms[1].x, c.secondAtom[0], 1e-9);
        EXPECT_NEAR(m.atoms[1].y, c.secondAtom[1], 1e-9);
        EXPECT_NEAR(m.atoms[1].z, c.secondAtom[2], 1e-9);
        ASSERT_EQ(m.latticeVectors.size(), 3u);
        // 1e-6 allows for the bohr conversion, where 18.897261246 bohr is 10 angstrom only to
        // about that precision.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m.latticeVectors[2][static_cast<std::size_t>(k)],
                        c.thirdVector[static_cast<std::size_t>(k)], 1e-6);
    }
}

TEST(StructureFiles, AFileCutShortIsRefusedWithOneLineNamingFileAndLine) {
    struct Case {
        const char* fileName;
        std::string contents;
        const char* where; // the part of the message after the file's name
    } const cases[] = {
        {"cut.sdf",
         "water\n  p\n\n  3  0  0  0  0  0  0  0  0  0999 V2000\n"
         "    0.0000    0.0000    0.0000 O   0  0\n",
         ", line 5: the file ends inside the atom block."},
        {"cut.sdf",
         "w\n  p\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n"
         "M  V30 BEGIN ATOM\nM  V30 1 O 0 0",
         ", line 7: expected an atom: number, symbol, x, y, z."},
        {"cut.mol",
         "n\np\nc\n  2  3  0  0  0  0  0  0  0  0999 V2000\n"
         "    0.0000    0.0000    0.0000 N   0  0\n    0.0000    0.0000    1.1000 N   0  0\n"
         "  1  2  3  0\n",
         ", line 7: the file ends inside the bond block."},
        {"cut.mol2", "@<TRIPOS>MOLECULE\nm\n 2 0\nSMALL\n\n@<TRIPOS>ATOM\n 1 O 0 0 0 O.3\n",
         ", line 7: the atom section ends before its 2 atoms."},
        {"cut.mol2",
         "@<TRIPOS>MOLECULE\nm\n 2 1\nSMALL\n\n@<TRIPOS>ATOM\n 1 O 0 0 0 O.3\n"
         " 2 H 0 0 1 H\n",
         ", line 8: the file ends before the bonds of molecule 1."},
        {"cut.pdb",
         "ATOM      1  N   GLY A   1       0.000   0.000   0.000  1.00  0.00           N\n"
         "ATOM      2  CA  GLY A   1       1.450   0",
         ", line 2: the atom record ends before z."},
        {"POSCAR", "cut\n1.0\n1 0 0\n0 1 0\n0 0 1\nO\n3\nDirect\n0 0 0\n0.5 0",
         ", line 10: expected an atom's three coordinates."},
        {"coord", "$coord\n 0 0 0 o\n 1.0 0", ", line 3: expected three coordinates."},
        {"coord", "$coord\n 0 0 0 o\n", ", line 2: the file ends before $end."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents);
        const TempFile file(c.fileName, c.contents);
        const OpenedFile opened = openText(file);
        // Dispatch 0 means refused, with no molecule to show.
        EXPECT_EQ(opened.dispatch, 0);
        // The whole message is "Could not read '<path>'" followed by the case's text, with no line
        // break.
        EXPECT_EQ(opened.error, "Could not read '" + file.path() + "'" + c.where);
    }
}
