// Every real file of the orbitals data set, read in place: energies, occupations, the
// orthonormality of the orbitals with our own overlap, the convention each writer needed, and
// the HOMO and LUMO at the reference points; then every file cut at random bytes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "readers/FormatDispatch.h"
#include "support/TempFile.h"

namespace {

const std::filesystem::path orbitalData = std::filesystem::path(SHARED_DATA_DIR) / "orbitals";

std::vector<std::filesystem::path> dataFiles() {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(orbitalData))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(orbitalData)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 9 && name.compare(name.size() - 9, 9, ".ref.json") == 0)
            continue;
        // Cube files are grids, read by their own reader.
        const std::string ext = entry.path().extension().string();
        if (ext == ".cube" || ext == ".cub" || name == "README.md")
            continue;
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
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

} // namespace

TEST(RealOrbitalFiles, EnergiesOccupationsOrthonormalityAndPointValuesAgreeWithTheReference) {
    const auto files = dataFiles();
    if (files.empty())
        GTEST_SKIP() << "no orbital data in " << orbitalData;
    int compared = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        const OpenedFile opened = openMoleculeFile(path.string());
        ASSERT_EQ(opened.dispatch, 1) << opened.error;
        const Molecule& m = *opened.molecule;
        ASSERT_FALSE(m.atoms.empty());
        ASSERT_TRUE(m.orbitals) << "no orbitals read";
        const Orbitals& o = *m.orbitals;
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(o.warning, "");
        ASSERT_FALSE(o.sets.empty());
        // The basis sits on the atoms the document shows (Gaussian prints its orbitals in
        // another orientation than the geometry it shows).
        for (const Shell& shell : o.basis.shells) {
            ASSERT_LT(static_cast<std::size_t>(shell.atom), m.atoms.size());
            const Atom& a = m.atoms[static_cast<std::size_t>(shell.atom)];
            EXPECT_NEAR(shell.centreBohr[0] * 0.52917721067, a.x, 2e-5);
            EXPECT_NEAR(shell.centreBohr[1] * 0.52917721067, a.y, 2e-5);
            EXPECT_NEAR(shell.centreBohr[2] * 0.52917721067, a.z, 2e-5);
        }

        std::ifstream refIn(path.string() + ".ref.json");
        if (!refIn)
            continue;
        const auto ref = nlohmann::json::parse(refIn);
        if (!ref.contains("orbitals")) {
            // The independent readers read no orbitals from these outputs: ours must (their
            // coefficients are printed to five or six decimals).
            EXPECT_TRUE(o.sets[0].hasCoefficients());
            EXPECT_LE(o.orthonormalityDeviation, 1e-4);
            EXPECT_EQ(o.sets[0].homo, 34); // divinylbenzene: 35 doubly occupied orbitals
            continue;
        }
        const auto& r = ref["orbitals"];
        if (const auto it = expectedConvention.find(name); it != expectedConvention.end()) {
            EXPECT_EQ(o.convention, it->second);
        }
        EXPECT_EQ(o.basis.functionCount, r["nbasis"].get<int>());
        std::vector<double> energies, occupations;
        for (const OrbitalSet& set : o.sets) {
            energies.insert(energies.end(), set.energies.begin(), set.energies.end());
            occupations.insert(occupations.end(), set.occupations.begin(), set.occupations.end());
            EXPECT_TRUE(set.hasCoefficients());
        }
        const auto refEnergies = r["energies"].get<std::vector<double>>();
        const auto refOccupations = r["occupations"].get<std::vector<double>>();
        ASSERT_EQ(energies.size(), refEnergies.size());
        ASSERT_EQ(occupations.size(), refOccupations.size());
        for (std::size_t k = 0; k < energies.size(); ++k) {
            EXPECT_NEAR(energies[k], refEnergies[k], 1e-6) << "orbital " << k;
            EXPECT_EQ(occupations[k], refOccupations[k]) << "orbital " << k;
        }
        const double tolerance = name.rfind("nh3_molden_", 0) == 0 ? 1e-4 : 1e-5;
        EXPECT_LE(o.orthonormalityDeviation, tolerance);

        if (!r.contains("pointsBohr") || r["gridOrthonormality"].get<double>() >= 0.01)
            continue;
        const auto points = r["pointsBohr"].get<std::vector<std::array<double, 3>>>();
        for (const auto& [key, values] : r["values"].items()) {
            const int orbital = std::stoi(key);
            const auto refValues = values.get<std::vector<double>>();
            ASSERT_EQ(refValues.size(), points.size());
            for (std::size_t p = 0; p < points.size(); ++p)
                EXPECT_NEAR(orbitalValue(o.basis, o.sets[0], orbital, points[p]), refValues[p],
                            1e-6)
                    << "orbital " << orbital << " point " << p;
        }
        ++compared;
    }
    EXPECT_GT(compared, 15);
}

// Cutting a file anywhere gives a defined outcome: the reader returns, whatever it kept is
// consistent (coefficients of the basis's size, or an error line without orbitals).
TEST(RealOrbitalFiles, EveryFileCutAtRandomBytesReadsToADefinedEnd) {
    const auto files = dataFiles();
    if (files.empty())
        GTEST_SKIP() << "no orbital data in " << orbitalData;
    std::mt19937 random(20261217);
    for (const auto& path : files) {
        const std::string contents = contentsOf(path);
        if (contents.size() < 2)
            continue;
        std::uniform_int_distribution<std::size_t> at(1, contents.size() - 1);
        for (int cut = 0; cut < 6; ++cut) {
            const std::size_t length = at(random);
            SCOPED_TRACE(path.filename().string() + " cut at " + std::to_string(length));
            const TempFile file(path.filename().string(), contents.substr(0, length));
            const OpenedFile opened = openMoleculeFile(file.path());
            const Molecule& m = *opened.molecule;
            if (!m.orbitals)
                continue;
            const Orbitals& o = *m.orbitals;
            if (!o.error.empty()) {
                EXPECT_NE(o.error.find(file.path() + ":"), std::string::npos) << o.error;
                EXPECT_TRUE(o.sets.empty());
            }
            for (const OrbitalSet& set : o.sets) {
                EXPECT_EQ(set.occupations.size(), set.energies.size());
                if (set.hasCoefficients()) {
                    EXPECT_EQ(set.coefficients.rows(), o.basis.functionCount);
                    EXPECT_EQ(set.coefficients.cols(), set.orbitalCount());
                }
            }
        }
    }
}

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
        const std::filesystem::path path = orbitalData / c.file;
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "no orbital data in " << orbitalData;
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
