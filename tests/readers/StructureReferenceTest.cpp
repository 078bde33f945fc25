// Real structure files read as independent readers read them: each file's atoms against the
// NAME.ref.json beside it (a crystal's filled cell made by gemmi, the records of PDB, SD and
// mol2 files made by Open Babel and gemmi).
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "support/TempFile.h"

namespace {

namespace fs = std::filesystem;
const std::string structures = SHARED_DATA_DIR "/structures";

// The files known to be there: one missing is a fault of the data, not a pass.
const std::set<std::string> listed = {
    "cif/1519159.cif",      "cif/test01.cif",     "cif/test02.cif",
    "pdb/00T_ideal.pdb",    "pdb/test09.pdb",     "sdf/3o8g_uff.sdf",
    "sdf/progesterone.sdf", "mol2/culgi_00.mol2", "mol2/mol24.mol2",
};

struct RefAtom {
    int element = 0;
    Eigen::Vector3d position;
};

std::vector<RefAtom> refAtoms(const nlohmann::json& record) {
    std::vector<RefAtom> atoms;
    for (const auto& a : record)
        atoms.push_back({a[0].get<int>(), {a[1].get<double>(), a[2].get<double>(), a[3]}});
    return atoms;
}

std::vector<RefAtom> shownAtoms(const Molecule& m) {
    std::vector<RefAtom> atoms;
    for (const Atom& a : m.atoms)
        atoms.push_back({a.atomicNumber, {a.x, a.y, a.z}});
    return atoms;
}

// The same atoms in the same order, each within `tolerance` angstrom.
void expectSameAtoms(const std::vector<RefAtom>& ours, const std::vector<RefAtom>& ref,
                     double tolerance, const std::string& what) {
    ASSERT_EQ(ours.size(), ref.size()) << what;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        EXPECT_EQ(ours[i].element, ref[i].element) << what << ", atom " << i + 1;
        EXPECT_LT((ours[i].position - ref[i].position).norm(), tolerance)
            << what << ", atom " << i + 1;
    }
}

// Every reference atom matched by one atom of ours of its element, the two the same point of
// the crystal (apart by whole cell vectors) within `tolerance` angstrom.
void expectSameCrystalAtoms(const Molecule& m, const std::vector<RefAtom>& ref, double tolerance,
                            const std::string& what) {
    ASSERT_EQ(m.latticeVectors.size(), 3u) << what;
    Eigen::Matrix3d cell;
    for (int k = 0; k < 3; ++k)
        cell.col(k) << m.latticeVectors[k][0], m.latticeVectors[k][1], m.latticeVectors[k][2];
    const Eigen::Matrix3d toFractional = cell.inverse();
    const std::vector<RefAtom> ours = shownAtoms(m);
    ASSERT_EQ(ours.size(), ref.size()) << what;
    std::vector<bool> used(ours.size(), false);
    for (std::size_t i = 0; i < ref.size(); ++i) {
        bool found = false;
        for (std::size_t j = 0; j < ours.size() && !found; ++j) {
            if (used[j] || ours[j].element != ref[i].element)
                continue;
            Eigen::Vector3d f = toFractional * (ours[j].position - ref[i].position);
            f = f.array() - f.array().round();
            if ((cell * f).norm() < tolerance)
                found = used[j] = true;
        }
        EXPECT_TRUE(found) << what << ": no atom of ours at reference atom " << i + 1;
    }
}

void expectCell(const Molecule& m, const nlohmann::json& ref, const std::string& what) {
    ASSERT_EQ(m.latticeVectors.size(), 3u) << what;
    Eigen::Vector3d v[3];
    for (int k = 0; k < 3; ++k)
        v[k] << m.latticeVectors[k][0], m.latticeVectors[k][1], m.latticeVectors[k][2];
    const auto angle = [](const Eigen::Vector3d& p, const Eigen::Vector3d& q) {
        return std::acos(p.dot(q) / (p.norm() * q.norm())) * 180.0 / M_PI;
    };
    const double ours[6] = {v[0].norm(),       v[1].norm(),       v[2].norm(),
                            angle(v[1], v[2]), angle(v[0], v[2]), angle(v[0], v[1])};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(ours[k], ref[k].get<double>(), 1e-6) << what << ", cell parameter " << k;
    // The standard orientation: a along x, b in the xy plane.
    EXPECT_EQ(v[0].y(), 0.0) << what;
    EXPECT_EQ(v[0].z(), 0.0) << what;
    EXPECT_EQ(v[1].z(), 0.0) << what;
}

// The structures a file holds: its records when they differ, else its frames.
std::size_t structureCount(const Molecule& m) {
    if (!m.records.empty())
        return m.records.size();
    return m.frames.empty() ? 1 : m.frames.size();
}

void showStructure(Molecule& m, std::size_t k) {
    if (!m.records.empty())
        m.showRecord(k);
    else
        m.showFrame(k);
}

void checkAgainstReference(const std::string& file) {
    SCOPED_TRACE(file);
    std::ifstream in(file + ".ref.json");
    const nlohmann::json ref = nlohmann::json::parse(in);
    OpenedFile opened = openMoleculeFile(file);
    ASSERT_EQ(opened.dispatch, 1) << opened.error;
    Molecule& m = *opened.molecule;
    const std::string kind = ref["kind"];
    const auto& records = ref["records"];
    if (kind == "cif") {
        expectCell(m, ref["cell"], file);
        expectSameCrystalAtoms(m, refAtoms(records[0]), 2e-3, file);
        EXPECT_FALSE(m.spaceGroup.empty());
        return;
    }
    // A PDB file's reference holds its first model.
    if (kind != "pdb") {
        EXPECT_EQ(structureCount(m), records.size());
    }
    showStructure(m, 0);
    expectSameAtoms(shownAtoms(m), refAtoms(records[0]), 1e-3, "first record");
    if (kind != "pdb") {
        showStructure(m, records.size() - 1);
        expectSameAtoms(shownAtoms(m), refAtoms(records.back()), 1e-3, "last record");
    }
}

} // namespace

TEST(StructureReference, EveryRealStructureFileEqualsItsReference) {
    if (!fs::is_directory(structures))
        GTEST_SKIP() << "no real structure files in " << structures;
    // The files known to be there: one missing is a fault of the data, not a pass.
    const std::set<std::string> listed = {
        "cif/1519159.cif",      "cif/test01.cif",     "cif/test02.cif",
        "pdb/00T_ideal.pdb",    "pdb/test09.pdb",     "sdf/3o8g_uff.sdf",
        "sdf/progesterone.sdf", "mol2/culgi_00.mol2", "mol2/mol24.mol2",
    };
    std::set<std::string> checked;
    for (const char* kind : {"cif", "pdb", "sdf", "mol2"})
        for (const auto& entry : fs::directory_iterator(structures + "/" + kind)) {
            const std::string name = entry.path().filename().string();
            const std::string suffix = ".ref.json";
            if (name.size() <= suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string data = name.substr(0, name.size() - suffix.size());
            checkAgainstReference(structures + "/" + kind + "/" + data);
            checked.insert(std::string(kind) + "/" + data);
        }
    for (const std::string& name : listed) {
        EXPECT_TRUE(fs::exists(structures + "/" + name)) << name << " is missing";
        EXPECT_TRUE(checked.count(name)) << name << " has no reference beside it";
    }
}

TEST(StructureReference, EveryRealFileCutAtRandomBytesHasADefinedOutcome) {
    if (!fs::is_directory(structures))
        GTEST_SKIP() << "no real structure files in " << structures;
    std::mt19937 random(20261217);
    for (const std::string& name : listed) {
        SCOPED_TRACE(name);
        std::ifstream in(structures + "/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name << " is missing";
        const std::string whole{std::istreambuf_iterator<char>(in), {}};
        const OpenedFile full = openMoleculeFile(structures + "/" + name);
        ASSERT_EQ(full.dispatch, 1);
        const std::size_t fullAtoms = full.molecule->atoms.size();
        const bool countsItsBlocks = name.rfind("sdf/", 0) == 0 || name.rfind("mol2/", 0) == 0;
        for (int cut = 0; cut < 40; ++cut) {
            const std::size_t length = random() % whole.size();
            // The same name, so that the same reader takes the piece.
            const TempFile piece(fs::path(name).filename().string(), whole.substr(0, length));
            const OpenedFile opened = openMoleculeFile(piece.path());
            if (opened.dispatch == 0) {
                EXPECT_NE(opened.error.find(piece.path()), std::string::npos) << length;
                EXPECT_EQ(opened.error.find('\n'), std::string::npos) << length;
            } else if (countsItsBlocks) {
                // Counted blocks: a piece is read whole or refused, never shown as the molecule.
                EXPECT_EQ(opened.molecule->atoms.size(), fullAtoms) << length;
            }
        }
    }
}
