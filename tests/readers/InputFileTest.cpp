// Program inputs written here, each showing one thing the readers must get right: Z-matrix
// placement, dummies and ghosts, tags and frozen-atom flags, the first geometry of several
// jobs, bohr, a geometry in another file, symmetry-unique atoms, and the one-line messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "support/TempFile.h"

namespace {

double distance(const Atom& a, const Atom& b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

std::vector<int> elements(const Molecule& m) {
    std::vector<int> z;
    for (const Atom& atom : m.atoms)
        z.push_back(atom.atomicNumber);
    return z;
}

// Hydrogen peroxide: O-O 1.45, O-H 0.97, angles 100 degrees, dihedral 120 degrees. The H-H
// distance depends on the dihedral: from the O-O axis each H stands 0.97 sin 100 away, and
// the two stand 120 degrees apart about it, 1.45 - 2 * 0.97 cos 100 along it apart.
double peroxideHH() {
    const double pi = 3.14159265358979323846;
    const double across = 0.97 * std::sin(100.0 * pi / 180.0);
    const double along = 1.45 - 2.0 * 0.97 * std::cos(100.0 * pi / 180.0);
    const double apart = 2.0 * across * std::sin(60.0 * pi / 180.0);
    return std::hypot(along, apart);
}

} // namespace

// The same molecule in each program's Z-matrix or internal coordinates: every layout reaches
// the one placement, with dummy atoms placing others and left out.
TEST(InputZMatrix, EachProgramPlacesThePeroxideAlike) {
    struct Case {
        const char* name;
        const char* text;
    } const cases[] = {
        {"gaussian.gjf", "#p hf/sto-3g\n\nperoxide with a dummy\n\n0 1\nO\nO 1 r\nX 2 1.0 1 90.\n"
                         "H 1 oh 2 a 3 d1\nH 2 oh 1 a 4 d\n\nVariables:\nr=1.45\noh 0.97\n"
                         "a=100.\n\nConstants:\nd=120.\nd1 = 0.0\n\n"},
        {"gaussian-commas.com", "#p hf/sto-3g\n\nlabels and commas\n\n0,1\nO1\nO2,O1,1.45\n"
                                "H3,O1,0.97,O2,100.\nH4,O2,0.97,O1,100.,H3,120.,0\n\n"},
        {"orca-int.inp", "! HF STO-3G\n%paras\n r = 1.45\nend\n*int 0 1\nO 0 0 0 0 0 0\n"
                         "O 1 0 0 {r} 0 0\nH 1 2 0 0.97 100 0\nH 2 1 3 0.97 100 120\n*\n"},
        {"orca-gzmt.inp", "! HF STO-3G\n* gzmt 0 1\nO\nO 1 1.45\nH 1 0.97 2 100\n"
                          "H 2 0.97 1 100 3 120\n*\n"},
        {"qchem.in", "$molecule\n0 1\nO\nO 1 R\nH 1 OH 2 A\nH 2 OH 1 A 3 D\n\nR=1.45\nOH=0.97\n"
                     "A=100\nD=120\n$end\n$rem\nmethod hf\nbasis sto-3g\n$end\n"},
        {"psi4.in", "molecule hooh {\n0 1\nO\nO 1 r\nH 1 oh 2 a\nH 2 oh 1 a 3 d\nr = 1.45\n"
                    "oh = 0.97\na = 100.0\nd = 120.0\n}\nenergy('scf')\n"},
        {"nwchem.nw", "geometry units angstroms\n zmatrix\n  O1\n  O2 O1 r\n  H1 O1 oh O2 a\n"
                      "  H2 O2 oh O1 a H1 d\n  variables\n   r 1.45\n   oh 0.97\n  end\n"
                      "  constants\n   a 100.0\n   d 120.0\n  end\n end\nend\ntask scf\n"},
        {"gamess.inp", " $CONTRL COORD=ZMT $END\n $DATA\nperoxide\nC1\nO\nO 1 1.45\n"
                       "H 1 0.97 2 100.\nH 2 0.97 1 100. 3 120.\n $END\n"},
        // MOPAC's ending names its outputs too; an input is what is left when none is found.
        {"mopac.mop", "PM7 1SCF +\nCHARGE=0\nperoxide\n\nO 0.0 0 0.0 0 0.0 0 0 0 0\n"
                      "O 1.45 1 0.0 0 0.0 0 1 0 0\nH 0.97 1 100.0 1 0.0 0 1 2 0\n"
                      "H 0.97 1 100.0 1 120.0 1 2 1 3\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file(c.name, c.text);
        const OpenedFile opened = openMoleculeFile(file.path());
        ASSERT_EQ(opened.dispatch, 1) << opened.error;
        const Molecule& m = *opened.molecule;
        ASSERT_EQ(elements(m), (std::vector<int>{8, 8, 1, 1}));
        EXPECT_NEAR(distance(m.atoms[0], m.atoms[1]), 1.45, 1e-9);
        EXPECT_NEAR(distance(m.atoms[0], m.atoms[2]), 0.97, 1e-9);
        EXPECT_NEAR(distance(m.atoms[1], m.atoms[3]), 0.97, 1e-9);
        EXPECT_NEAR(distance(m.atoms[2], m.atoms[3]), peroxideHH(), 1e-9);
    }
}

// Gaussian's tags, flags and ghosts; several jobs, of which the first with coordinates counts.
TEST(GaussianInput, TagsFlagsGhostsAndJobs) {
    const TempFile file("tags.gjf",
                        "%chk=a.chk\n%mem=1GB\n! a comment line\n#p opt b3lyp/6-31g(d)\n"
                        "# freq\n\ntitle line one\nline two\n\n-1 2 0 1 -1 2\n"
                        "C(Fragment=1)  0  0.0 0.0 0.0\nO(Iso=18,Spin=0) -1 0.0 0.0 1.2\n"
                        "H-Bq 0.0 1.0 0.0 ! a ghost\n\n");
    const OpenedFile opened = openMoleculeFile(file.path());
    ASSERT_EQ(opened.dispatch, 1) << opened.error;
    const Molecule& m = *opened.molecule;
    EXPECT_EQ(elements(m), (std::vector<int>{6, 8, 0}));
    EXPECT_NEAR(m.atoms[1].z, 1.2, 1e-12);
    EXPECT_EQ(m.program, "Gaussian");
    EXPECT_EQ(m.summary.jobTypes, std::vector<std::string>{"optimisation"});
    EXPECT_EQ(m.summary.method, "b3lyp");
    EXPECT_EQ(m.summary.basis, "6-31g(d)");
    EXPECT_EQ(m.summary.charge, -1);
    EXPECT_EQ(m.summary.multiplicity, 2);

    // The title's "Geometry" is no NWChem block.
    const TempFile link1("link1.com", "%chk=a\n#p hf/sto-3g geom=check guess=read\n\nt\n\n0 1\n\n"
                                      "--Link1--\n%chk=b\n#p mp2/sto-3g\n\nGeometry of He2\n\n2 1\n"
                                      "He 0 0 0\nHe 0 0 2.5\n\n");
    const OpenedFile second = openMoleculeFile(link1.path());
    ASSERT_EQ(second.dispatch, 1) << second.error;
    EXPECT_EQ(second.molecule->atoms.size(), 2u);
    EXPECT_EQ(second.molecule->summary.method, "hf");
    EXPECT_EQ(second.molecule->summary.charge, 2);
}

// An input without coordinates of its own, and inputs at fault, each in one line naming the
// file and, where one is at fault, the line.
TEST(InputMessages, OneLineNamingTheFileAndLine) {
    struct Case {
        const char* name;
        const char* text;
        const char* says;
    } const cases[] = {
        {"check.gjf", "%chk=x\n#p b3lyp/sto-3g geom=allcheck\n\n",
         "line 2: its geometry is not "
         "in it but read from the "
         "checkpoint file "
         "(geom=allcheck)"},
        {"absent.inp", "! HF\n* xyzfile 0 1 elsewhere.xyz\n",
         "line 2: its geometry is in "
         "\"elsewhere.xyz\", which is not "
         "beside it"},
        {"forward.com", "#p hf\n\nt\n\n0 1\nO\nH 3 0.9\nH 1 0.9 2 104\n\n",
         "line 7: \"3\" is no earlier atom"},
        {"unknown.com", "#p hf\n\nt\n\n0 1\nO\nH 1 R1\n\nR2=0.9\n",
         "line 7: \"R1\" is neither a number nor a variable given"},
        {"cut.inp", "! HF\n* xyz 0 1\nO 0 0 0\nH 0 0 1\n",
         "line 4: the file ends inside its "
         "geometry"},
        {"read.in", "$molecule\nread\n$end\n$rem\nmethod hf\n$end\n",
         "line 2: its geometry is not in it but read from the previous job"},
        {"line.in", "$molecule\n0 1\nC\nC 1 1.2\nC 2 1.2 1 180\nH 3 1 2 90 1 0\n$end\n",
         "line 6: its bond, angle and dihedral atoms are in one line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file(c.name, c.text);
        const OpenedFile opened = openMoleculeFile(file.path());
        EXPECT_EQ(opened.dispatch, 0);
        EXPECT_NE(opened.error.find("'" + file.path() + "', " + c.says), std::string::npos)
            << opened.error;
        EXPECT_EQ(opened.error.find('\n'), std::string::npos);
    }
}

// ORCA: "* xyzfile" read from the file beside the input; "Bohrs" and Psi4's "units bohr"
// scale to angstrom; ghost atoms have no nucleus.
TEST(InputUnitsAndFiles, XyzFileBesideAndBohr) {
    const TempFile input("job.inp", "! B3LYP def2-SVP Opt\n* xyzfile -1 2 start.xyz\n");
    {
        std::ofstream(std::filesystem::path(input.path()).parent_path() / "start.xyz")
            << "2\nbeside\nCl 0 0 0\nH 0 0 1.3\n";
    }
    const OpenedFile beside = openMoleculeFile(input.path());
    ASSERT_EQ(beside.dispatch, 1) << beside.error;
    EXPECT_EQ(elements(*beside.molecule), (std::vector<int>{17, 1}));
    EXPECT_EQ(beside.molecule->summary.charge, -1);
    EXPECT_EQ(beside.molecule->summary.jobTypes, std::vector<std::string>{"optimisation"});
    EXPECT_EQ(beside.molecule->summary.basis, "def2-SVP");

    const double bohr = 0.529177210903;
    struct Case {
        const char* name;
        const char* text;
    } const cases[] = {
        {"bohrs.inp", "! HF STO-3G Bohrs\n* xyz 0 1\nH 0 0 0\nH 0 0 2\nHe: 0 0 5\n*\n"},
        {"orca-coords.inp", "! HF\n%coords\n CTyp xyz\n Charge 0\n Mult 1\n Units bohrs\n"
                            " coords\n  H 0 0 0\n  H 0 0 2\n  He: 0 0 5\n end\nend\n"},
        {"psi4-bohr.in", "molecule h2 {\nunits bohr\n0 1\nH 0 0 0\n--\n0 1\nH 0 0 2\n"
                         "@He 0 0 5\n}\n"},
        {"gamess-bohr.inp", " $CONTRL UNITS=BOHR COORD=CART $END\n $DATA\nh2\nC1\n"
                            "H 1.0 0 0 0\nH 1.0 0 0 2\nX 0.0 0 0 5\n $END\n"},
        {"nwchem-au.nw", "geometry units au noautoz\n symmetry c1\n H 0 0 0\n H 0 0 2 charge 1\n"
                         " bqHe 0 0 5\nend\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file(c.name, c.text);
        const OpenedFile opened = openMoleculeFile(file.path());
        ASSERT_EQ(opened.dispatch, 1) << opened.error;
        EXPECT_EQ(elements(*opened.molecule), (std::vector<int>{1, 1, 0}));
        EXPECT_NEAR(distance(opened.molecule->atoms[0], opened.molecule->atoms[1]), 2 * bohr, 1e-9);
    }
}

// GAMESS gives only the symmetry-unique atoms: the group's operations make the rest, atoms on
// a symmetry element kept once.
TEST(GamessInput, SymmetryUniqueAtomsExpanded) {
    struct Case {
        const char* group;
        const char* atoms;
        std::vector<int> elements;
    } const cases[] = {
        // Water in C2v: O on the axis, one H in the xz plane.
        {"CNV 2\n\n", "O 8.0 0 0 0.12\nH 1.0 0.76 0 -0.47\n", {8, 1, 1}},
        // Ethylene in D2h: C on the x axis, one H.
        {"DNH 2\n\n", "C 6.0 0.67 0 0\nH 1.0 1.23 0.92 0\n", {6, 6, 1, 1, 1, 1}},
        // Methane in Td: C at the centre, one H on a diagonal.
        {"TD\n\n", "C 6.0 0 0 0\nH 1.0 0.63 0.63 0.63\n", {6, 1, 1, 1, 1}},
        // Benzene's carbons in D6h, one given.
        {"DNH 6\n\n", "C 6.0 1.39 0 0\n", {6, 6, 6, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const TempFile file("sym.inp", std::string(" $CONTRL SCFTYP=RHF RUNTYP=OPTIMIZE $END\n"
                                                   " $DATA\ntitle\n") +
                                           c.group + c.atoms + " $END\n");
        const OpenedFile opened = openMoleculeFile(file.path());
        ASSERT_EQ(opened.dispatch, 1) << opened.error;
        std::vector<int> z = elements(*opened.molecule);
        std::sort(z.begin(), z.end(), std::greater<int>());
        EXPECT_EQ(z, c.elements);
        EXPECT_EQ(opened.molecule->summary.jobTypes, std::vector<std::string>{"optimisation"});
        // Every image is as far from the centre as the atom it came from.
        for (const Atom& a : opened.molecule->atoms)
            for (const Atom& b : opened.molecule->atoms)
                if (a.atomicNumber == b.atomicNumber) {
                    EXPECT_NEAR(std::hypot(a.x, a.y, a.z), std::hypot(b.x, b.y, b.z), 1e-9);
                }
    }
}

// Q-Chem runs several jobs from one file, later ones reading the geometry of the one before:
// the first job's molecule, method and basis are the file's.
TEST(QChemInput, FirstJobOfSeveral) {
    const TempFile file("jobs.in", "$molecule\n0 3\nO 0 0 0\nO 0 0 1.21\n$end\n$rem\n"
                                   "jobtype opt\nmethod b3lyp\nbasis 6-31G*\n$end\n@@@\n"
                                   "$molecule\nread\n$end\n$rem\njobtype freq\nmethod mp2\n"
                                   "$end\n");
    const OpenedFile opened = openMoleculeFile(file.path());
    ASSERT_EQ(opened.dispatch, 1) << opened.error;
    const Molecule& m = *opened.molecule;
    EXPECT_EQ(m.program, "Q-Chem");
    EXPECT_EQ(elements(m), (std::vector<int>{8, 8}));
    EXPECT_EQ(m.summary.jobTypes, std::vector<std::string>{"optimisation"});
    EXPECT_EQ(m.summary.method, "b3lyp");
    EXPECT_EQ(m.summary.basis, "6-31G*");
    EXPECT_EQ(m.summary.multiplicity, 3);
}

// Gaussian's Z-matrix may give a second bond angle in place of a dihedral (a last field of 1
// or -1, the side): ammonia with every H-N-H angle 107 degrees.
TEST(GaussianInput, TwoBondAnglesInPlaceOfADihedral) {
    const double pi = 3.14159265358979323846;
    for (const char* side : {"1", "-1"}) {
        SCOPED_TRACE(side);
        const TempFile file("nh3.gjf", std::string("#p hf/sto-3g\n\nammonia\n\n0 1\nN\n"
                                                   "H 1 1.01\nH 1 1.01 2 107.0\n"
                                                   "H 1 1.01 2 107.0 3 107.0 ") +
                                           side + "\n\n");
        const OpenedFile opened = openMoleculeFile(file.path());
        ASSERT_EQ(opened.dispatch, 1) << opened.error;
        const std::vector<Atom>& a = opened.molecule->atoms;
        ASSERT_EQ(a.size(), 4u);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_NEAR(distance(a[0], a[static_cast<std::size_t>(i)]), 1.01, 1e-9);
            for (int j = i + 1; j <= 3; ++j) {
                const double hh =
                    distance(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(j)]);
                EXPECT_NEAR(hh, 2.0 * 1.01 * std::sin(107.0 * pi / 360.0), 1e-9);
            }
        }
    }
}

// MOPAC's geometry ends at a blank line; a line of separators alone ends it too, and is no
// atom without a symbol.
TEST(MopacInput, ALineOfSeparatorsEndsTheGeometry) {
    const TempFile file("sep.dat", "PM7 1SCF\nwater\n\nO 0.0 0 0.0 0 0.0 0\n,\nH 1 1 1\n");
    const OpenedFile opened = openMoleculeFile(file.path());
    ASSERT_EQ(opened.dispatch, 1) << opened.error;
    EXPECT_EQ(elements(*opened.molecule), std::vector<int>{8});
}
