// Every real file of the orbitals data set, read in place: energies, occupations, the
// orthonormality of the orbitals with our own overlap, the convention each writer needed, and
// the HOMO and LUMO at the reference points; then every file cut at random bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "readers/FormatDispatch.h"
#include "support/RealFiles.h"

namespace {

using realref::RealFile;

std::vector<RealFile> orbitalFiles() {
    std::vector<RealFile> files;
    std::copy_if(realref::realFiles.begin(), realref::realFiles.end(), std::back_inserter(files),
                 [](const RealFile& f) { return std::string(f.folder) == "orbitals"; });
    return files;
}

// The convention each file needs, as its writer made it.
// clang-format off
const std::map<std::string, std::string> expectedConvention = {
    {"h2o.molden.input", "ORCA"},
    {"li2.molden.input", "ORCA"},
    {"nh3_orca.molden", "ORCA"},
    {"h2o_ccpvdz_cfour.molden", "CFOUR"},
    {"h_donly_sph_cfour.molden", "CFOUR"},
    {"h_fonly_cart_cfour.molden", "CFOUR"},
    {"nh3_psi4.molden", "Psi4 before 1.0"},
    {"nh3_psi4_1.0.molden", "standard (contractions renormalised)"},
    {"nh3_turbomole.molden", "Turbomole"},
    {"nh3_molden_cart.molden", "standard"},
    {"nh3_molden_pure.molden", "standard"},
    {"nh3_molpro2012.molden", "standard"},
};
// clang-format on

class RealOrbitalFile : public testing::TestWithParam<RealFile> {
protected:
    void SetUp() override {
        // A developer's checkout without the shared folder skips (CI fails on a skip); a
        // listed file missing from the folder fails below.
        if (!std::filesystem::is_directory(realref::sharedDir("orbitals")))
            GTEST_SKIP() << "no " << realref::sharedDir("orbitals");
    }
};

// The reference's atoms, energies, occupations, basis size, orthonormality and orbital values
// at its points, by the one comparison of the shared files; then what only our reader states:
// the file read whole, the convention its writer needed, the basis on the atoms shown.
TEST_P(RealOrbitalFile, AgreesWithTheReference) {
    const RealFile& file = GetParam();
    const std::string path = realref::pathOf(file);
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path << " is listed but missing";
    const realref::json expected = realref::expectedFrom(file);
    const OpenedFile opened = openMoleculeFile(path);
    ASSERT_EQ(opened.dispatch, 1) << opened.error;
    const Molecule& m = *opened.molecule;
    ASSERT_FALSE(m.atoms.empty());
    ASSERT_TRUE(m.orbitals) << "no orbitals read";
    const Orbitals& o = *m.orbitals;
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.warning, "");
    ASSERT_FALSE(o.sets.empty());
    realref::expectAgrees(m, expected, file);
    if (const auto it = expectedConvention.find(std::filesystem::path(path).filename().string());
        it != expectedConvention.end()) {
        EXPECT_EQ(o.convention, it->second);
    }
    // The basis sits on the atoms the document shows (Gaussian prints its orbitals in
    // another orientation than the geometry it shows).
    for (const Shell& shell : o.basis.shells) {
        ASSERT_LT(static_cast<std::size_t>(shell.atom), m.atoms.size());
        const Atom& a = m.atoms[static_cast<std::size_t>(shell.atom)];
        EXPECT_NEAR(shell.centreBohr[0] * realref::angstromPerBohr, a.x, 2e-5);
        EXPECT_NEAR(shell.centreBohr[1] * realref::angstromPerBohr, a.y, 2e-5);
        EXPECT_NEAR(shell.centreBohr[2] * realref::angstromPerBohr, a.z, 2e-5);
    }
}

// Cutting a file anywhere gives a defined outcome: the reader returns, whatever it kept is
// whole (coefficients of the basis's size, or an error line that names the file, without
// orbitals).
TEST_P(RealOrbitalFile, CutAtRandomBytesShowsOnlyWholeParts) {
    const std::string path = realref::pathOf(GetParam());
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path << " is listed but missing";
    realref::expectCutsAreWhole(path, 20261217u, 12);
}

INSTANTIATE_TEST_SUITE_P(Shared, RealOrbitalFile, testing::ValuesIn(orbitalFiles()),
                         [](const testing::TestParamInfo<RealFile>& param) {
                             std::string name = param.param.path;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace

// An fchk file's job line, charge, multiplicity and total energy make its summary; Q-Chem
// writes "R" where Gaussian writes the method, and no total energy.
TEST(RealOrbitalFiles, FchkFilesGiveTheirJobMethodBasisChargeAndEnergy) {
    struct Case {
        const char* file;
        const char* method;
        const char* basis;
        int charge, multiplicity;
        double energy; // 0: none printed
    } const cases[] = {
        {"Gaussian16_dvb_sp.fchk", "RB3LYP", "STO-3G", 0, 1, -3.823082666020143E+02},
        {"dvb_un_sp.fchk", "UB3LYP", "STO-3G", 1, 2, -3.820813927196577E+02},
        {"QChem5.4_dvb_sp.fchk", "", "STO-3G", 0, 1, 0.0},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path =
            std::filesystem::path(realref::sharedDir("orbitals")) / c.file;
        if (!std::filesystem::is_directory(path.parent_path()))
            GTEST_SKIP() << "no " << path.parent_path().string();
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path << " is listed but missing";
        SCOPED_TRACE(c.file);
        const OpenedFile opened = openMoleculeFile(path.string());
        ASSERT_EQ(opened.dispatch, 1) << opened.error;
        const FileSummary& s = opened.molecule->summary;
        EXPECT_EQ(s.jobTypes, std::vector<std::string>{"single point"});
        EXPECT_EQ(s.method, c.method);
        EXPECT_EQ(s.basis, c.basis);
        EXPECT_EQ(s.charge, c.charge);
        EXPECT_EQ(s.multiplicity, c.multiplicity);
        if (c.energy == 0.0) {
            EXPECT_FALSE(s.finalEnergy);
        } else {
            ASSERT_TRUE(s.finalEnergy);
            EXPECT_DOUBLE_EQ(s.finalEnergy->value, c.energy);
            EXPECT_EQ(s.finalEnergy->label, "Total Energy");
        }
    }
}
