// Program inputs from a public test-data collection, read in place from the shared data folder.
// Each is paired (NAME.ref.json beside it) with the first geometry its program's own output
// printed: the same elements and the same interatomic distances, whatever the orientation (a
// Z-matrix has none). Inputs that take their geometry from a checkpoint file must say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "support/TempFile.h"

namespace {

// Each entry's path is relative to this folder, and its reference sits at the same path with
// ".ref.json" appended.
const std::string inputsDir = std::string(SHARED_DATA_DIR) + "/structures/inputs";

// This selects how much of the reference each input is checked against. Only geometry compares
// distances.
enum Expect {
    geometry,      // the reference's elements and distances
    checkpoint,    // "geom=allcheck": one line saying the geometry is in the checkpoint file
    otherGeometry, // the paired output was run from other coordinates: the elements only
    noReference,   // the paired output printed no geometry: the atoms of the file itself
};

// The path is relative to inputsDir and is also the string matched against the folder listing in
// EveryInputOfTheFolderIsListed.
struct RealInput {
    const char* path;
    Expect expect;
};

// clang-format off
const RealInput realInputs[] = {
    {"Gaussian/basicGaussian16__CO_TD_delta.gjf", geometry},
    {"Gaussian/basicGaussian16__C_bigbasis.gjf", geometry},
    {"Gaussian/basicGaussian16__Mo4OCl4-sp.com", geometry},
    {"Gaussian/basicGaussian16__Trp_polar.com", geometry},
    {"Gaussian/basicGaussian16__dvb_dispersion_bp86_d3zero.in", geometry},
    {"Gaussian/basicGaussian16__dvb_eomccsd.com", geometry},
    {"Gaussian/basicGaussian16__dvb_gopt.gjf", geometry},
    {"Gaussian/basicGaussian16__dvb_ir.gjf", checkpoint},
    {"Gaussian/basicGaussian16__dvb_nmr.com", geometry},
    {"Gaussian/basicGaussian16__dvb_raman.gjf", geometry},
    {"Gaussian/basicGaussian16__dvb_scan_relaxed.gjf", geometry},
    {"Gaussian/basicGaussian16__dvb_scan_unrelaxed.gjf", otherGeometry},
    {"Gaussian/basicGaussian16__dvb_sp.gjf", checkpoint},
    {"Gaussian/basicGaussian16__dvb_sp_no.gjf", geometry},
    {"Gaussian/basicGaussian16__dvb_td.gjf", checkpoint},
    {"Gaussian/basicGaussian16__dvb_un_sp.gjf", geometry},
    {"Gaussian/basicGaussian16__dvb_un_sp_b.gjf", geometry},
    {"Gaussian/basicGaussian16__dvb_un_sp_nso.gjf", geometry},
    {"Gaussian/basicGaussian16__water_ccd.com", geometry},
    {"Gaussian/basicGaussian16__water_ccsd.com", geometry},
    {"Gaussian/basicGaussian16__water_ccsdt.com", geometry},
    {"Gaussian/basicGaussian16__water_cis.com", geometry},
    {"Gaussian/basicGaussian16__water_cisd.com", geometry},
    {"Gaussian/basicGaussian16__water_hf_solvent_cpcm.com", geometry},
    {"Gaussian/basicGaussian16__water_hf_solvent_ipcm.com", geometry},
    {"Gaussian/basicGaussian16__water_hf_solvent_pcm.com", geometry},
    {"Gaussian/basicGaussian16__water_hf_solvent_scipcm.com", geometry},
    {"Gaussian/basicGaussian16__water_hf_solvent_smd.com", geometry},
    {"Gaussian/basicGaussian16__water_mp2.com", geometry},
    {"Gaussian/basicGaussian16__water_mp3.com", geometry},
    {"Gaussian/basicGaussian16__water_mp4.com", geometry},
    {"Gaussian/basicGaussian16__water_mp4sdq.com", geometry},
    {"Gaussian/basicGaussian16__water_mp5.com", geometry},
    {"ORCA/basicORCA5.0__Trp_polar.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_adc2.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_coupling_nmr.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_dispersion_bp86_d3zero.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_eom_ccsd.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_gopt.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_ir.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_nmr.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_perf.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_pno_eom_ccsd.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_raman.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_rocis.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_scan_relaxed.inp", noReference},
    {"ORCA/basicORCA5.0__dvb_scan_unrelaxed.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_sp.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_sp_un.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_steom_ccsd.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_steom_dlpno_ccsd.inp", geometry},
    {"ORCA/basicORCA5.0__dvb_td.inp", geometry},
    {"ORCA/basicORCA5.0__water_ccsd.inp", geometry},
    {"ORCA/basicORCA5.0__water_ccsd_t.inp", geometry},
    {"ORCA/basicORCA5.0__water_hf_solvent_cpcm.inp", geometry},
    {"ORCA/basicORCA5.0__water_hf_solvent_cpcm_cosmo.inp", geometry},
    {"ORCA/basicORCA5.0__water_hf_solvent_smd.inp", geometry},
    {"ORCA/basicORCA5.0__water_mp2.inp", geometry},
    {"ORCA/basicORCA5.0__water_mp3.inp", geometry},
    {"QChem/basicQChem5.4__C_bigbasis.in", geometry},
    {"QChem/basicQChem5.4__MoOCl4_sp.in", geometry},
    {"QChem/basicQChem5.4__Trp_polar.in", geometry},
    {"QChem/basicQChem5.4__dvb_bomd.in", geometry},
    {"QChem/basicQChem5.4__dvb_dispersion_bp86_d3zero.in", geometry},
    {"QChem/basicQChem5.4__dvb_gopt.in", geometry},
    {"QChem/basicQChem5.4__dvb_ir.in", geometry},
    {"QChem/basicQChem5.4__dvb_raman.in", geometry},
    {"QChem/basicQChem5.4__dvb_sp.in", geometry},
    {"QChem/basicQChem5.4__dvb_sp_un.in", geometry},
    {"QChem/basicQChem5.4__dvb_td.in", geometry},
    {"QChem/basicQChem5.4__water_ccd.in", geometry},
    {"QChem/basicQChem5.4__water_ccsd(t).in", geometry},
    {"QChem/basicQChem5.4__water_ccsd.in", geometry},
    {"QChem/basicQChem5.4__water_cis.in", geometry},
    {"QChem/basicQChem5.4__water_ir.in", geometry},
    {"QChem/basicQChem5.4__water_ir_anharm.in", geometry},
    {"QChem/basicQChem5.4__water_mp2.in", geometry},
    {"QChem/basicQChem5.4__water_mp3.in", geometry},
    {"QChem/basicQChem5.4__water_mp4.in", geometry},
    {"QChem/basicQChem5.4__water_mp4sdq.in", geometry},
    {"Psi4/basicPsi4-1.3.1__C_bigbasis.in", geometry},
    {"Psi4/basicPsi4-1.3.1__dvb_dispersion_bp86_d3zero.in", geometry},
    {"Psi4/basicPsi4-1.3.1__dvb_gopt_rhf.in", geometry},
    {"Psi4/basicPsi4-1.3.1__dvb_gopt_rks.in", geometry},
    {"Psi4/basicPsi4-1.3.1__dvb_ir_rhf.in", geometry},
    {"Psi4/basicPsi4-1.3.1__dvb_sp_rhf.in", geometry},
    {"Psi4/basicPsi4-1.3.1__dvb_sp_rks.in", geometry},
    {"Psi4/basicPsi4-1.3.1__dvb_sp_rohf.in", geometry},
    {"Psi4/basicPsi4-1.3.1__dvb_sp_uhf.in", geometry},
    {"Psi4/basicPsi4-1.3.1__dvb_sp_uks.in", geometry},
    {"Psi4/basicPsi4-1.3.1__water_ccsd(t).in", geometry},
    {"Psi4/basicPsi4-1.3.1__water_ccsd.in", geometry},
    {"Psi4/basicPsi4-1.3.1__water_mp2.in", geometry},
    {"NWChem/basicNWChem7.0__C_bigbasis.in", geometry},
    {"NWChem/basicNWChem7.0__C_bigbasis_spherical.in", geometry},
    {"NWChem/basicNWChem7.0__Trp_polar.in", geometry},
    {"NWChem/basicNWChem7.0__dvb_bomd_ks.in", geometry},
    {"NWChem/basicNWChem7.0__dvb_dispersion_bp86_d3zero.in", geometry},
    {"NWChem/basicNWChem7.0__dvb_gopt_hf.in", geometry},
    {"NWChem/basicNWChem7.0__dvb_gopt_ks.in", geometry},
    {"NWChem/basicNWChem7.0__dvb_ir.in", geometry},
    {"NWChem/basicNWChem7.0__dvb_sp_hf.in", geometry},
    {"NWChem/basicNWChem7.0__dvb_sp_hf_overlaps.in", geometry},
    {"NWChem/basicNWChem7.0__dvb_sp_ks.in", geometry},
    {"NWChem/basicNWChem7.0__dvb_sp_ks_overlaps.in", geometry},
    {"NWChem/basicNWChem7.0__dvb_td.in", geometry},
    {"NWChem/basicNWChem7.0__dvb_un_sp_ks.in", geometry},
    {"NWChem/basicNWChem7.0__water_ccsd(t).in", geometry},
    {"NWChem/basicNWChem7.0__water_mp2.in", geometry},
    {"GAMESS/basicGAMESS-US2018__C_bigbasis.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__MoOCl4-sp.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__Trp_polar_tdhf.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__dvb_dispersion_bp86_d3zero.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__dvb_gopt_a.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__dvb_ir.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__dvb_sp.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__dvb_td.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__dvb_td_trplet.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__dvb_un_sp.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__dvb_un_sp_ghost.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__nh3_ts_ir.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__water_ccd.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__water_ccsd(t).inp", geometry},
    {"GAMESS/basicGAMESS-US2018__water_ccsd.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__water_cis_dets.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__water_cis_saps.inp", geometry},
    {"GAMESS/basicGAMESS-US2018__water_mp2.inp", geometry},
};
// clang-format on

std::vector<double> sortedDistances(const std::vector<std::array<double, 3>>& points) {
    // Every unordered pair i<j is measured once, so n atoms give n(n-1)/2 distances; for water, 3
    // atoms give 3. Sorting makes the list independent of atom order, and rigid moves and
    // rotations leave it unchanged.
    std::vector<double> d;
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j)
            d.push_back(std::hypot(points[i][0] - points[j][0], points[i][1] - points[j][1],
                                   points[i][2] - points[j][2]));
    std::sort(d.begin(), d.end());
    return d;
}

// The vector is taken by value and sorted, so two lists compare as multisets of atomic numbers
// whatever their order.
std::vector<int> sortedElements(std::vector<int> z) {
    std::sort(z.begin(), z.end());
    return z;
}

// Binary mode keeps every byte, CR included, so the cut positions index the file exactly as
// stored.
std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Each listed input is opened through the same entry point and checked at the depth its Expect
// value allows.
TEST(RealInputs, EachEqualsTheFirstGeometryItsOutputPrinted) {
    for (const RealInput& input : realInputs) {
        SCOPED_TRACE(input.path);
        const std::string path = inputsDir + "/" + input.path;
        // A missing reference fails with ASSERT, which leaves the whole test, so the inputs after
        // it in the list are not checked.
        std::ifstream refFile(path + ".ref.json");
        ASSERT_TRUE(refFile) << "missing: " << path;
        // The reference supplies "atomnos" as atomic numbers and "first" as a list of xyz triples.
        const nlohmann::json ref = nlohmann::json::parse(refFile);
        const OpenedFile opened = openMoleculeFile(path);
        const Molecule& m = *opened.molecule;

        // For checkpoint inputs the open must fail with dispatch 0 and one message line that names
        // the full path and contains "checkpoint".
        if (input.expect == checkpoint) {
            EXPECT_EQ(opened.dispatch, 0);
            EXPECT_NE(opened.error.find(path), std::string::npos) << opened.error;
            EXPECT_NE(opened.error.find("checkpoint"), std::string::npos) << opened.error;
            EXPECT_EQ(opened.error.find('\n'), std::string::npos);
            continue;
        }
        // All other inputs must open with dispatch 1. The error text is printed if they do not.
        ASSERT_EQ(opened.dispatch, 1) << opened.error;
        // A successful open must also fill the program name and at least one job type.
        EXPECT_FALSE(m.program.empty());
        EXPECT_FALSE(m.summary.jobTypes.empty());
        std::vector<int> elements;
        std::vector<std::array<double, 3>> points;
        for (const Atom& atom : m.atoms) {
            elements.push_back(atom.atomicNumber);
            points.push_back({atom.x, atom.y, atom.z});
        }
        // noReference inputs have an empty reference, so only the file's own atom count, 20, is
        // checked.
        if (input.expect == noReference) {
            EXPECT_TRUE(ref["atomnos"].empty());
            EXPECT_EQ(m.atoms.size(), 20u);
            continue;
        }
        // Elements are compared as sorted multisets because the reference may list atoms in
        // another order.
        EXPECT_EQ(sortedElements(elements), sortedElements(ref["atomnos"].get<std::vector<int>>()));
        // otherGeometry stops after the elements, since the reference coordinates come from a
        // different starting geometry.
        if (input.expect == otherGeometry)
            continue;
        const std::vector<double> ours = sortedDistances(points);
        const std::vector<double> theirs =
            sortedDistances(ref["first"].get<std::vector<std::array<double, 3>>>());
        // Equal element counts give equal pair counts, and this ASSERT keeps the indexing below in
        // range.
        ASSERT_EQ(ours.size(), theirs.size());
        // The largest absolute gap between matching sorted distances must stay within 2e-3, in the
        // units that both sets of coordinates share.
        double worst = 0.0;
        for (std::size_t k = 0; k < ours.size(); ++k)
            worst = std::max(worst, std::abs(ours[k] - theirs[k]));
        EXPECT_LE(worst, 2e-3);
    }
}

TEST(RealInputs, EveryInputOfTheFolderIsListed) {
    std::set<std::string> listed;
    for (const RealInput& input : realInputs)
        listed.insert(input.path);
    // The folder is walked recursively, and each file's path relative to inputsDir must match an
    // entry in the list.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(inputsDir)) {
        const std::string name = entry.path().lexically_relative(inputsDir).string();
        // Directories and reference files are skipped. An input that is listed but absent is
        // caught instead by the missing-reference ASSERT in the first test.
        if (entry.is_regular_file() && name.find(".ref.json") == std::string::npos) {
            EXPECT_EQ(listed.count(name), 1u) << name;
        }
    }
}

// Every input cut at byte positions spread over it: a message naming the file, or the whole
// molecule (never part of one shown as the whole), and never a crash.
TEST(RealInputs, CutAnywhereGiveTheWholeMoleculeOrAMessage) {
    // For each input, twelve prefixes are tried, each cut at a byte position chosen by the
    // generator below.
    for (const RealInput& input : realInputs) {
        SCOPED_TRACE(input.path);
        const std::string path = inputsDir + "/" + input.path;
        const std::string text = contentsOf(path);
        // An empty file would make the modulo below divide by zero, so this ASSERT stops the test
        // first.
        ASSERT_FALSE(text.empty());
        // The uncut file's atom count is the standard that a successful read of a prefix must
        // reach.
        const OpenedFile whole = openMoleculeFile(path);
        // The temporary copy keeps the input's file name so that anything the dispatch takes from
        // the name sees the same name as the original.
        const std::string name = std::filesystem::path(path).filename().string();
        // The seed comes from the file size, so the cut positions are the same on every run and a
        // failure can be repeated.
        std::uint32_t seed = static_cast<std::uint32_t>(text.size());
        for (int cut = 0; cut < 12; ++cut) {
            // This is a linear congruential step; the unsigned 32-bit arithmetic wraps modulo
            // 2^32.
            seed = seed * 1664525u + 1013904223u;
            // The cut lies in [0, size), so it never keeps the whole file, and 0 gives an empty
            // file.
            const std::size_t at = seed % text.size();
            const TempFile file(name, text.substr(0, at));
            const OpenedFile opened = openMoleculeFile(file.path());
            // The cut position is traced so a failure shows exactly which prefix broke.
            SCOPED_TRACE(at);
            // A prefix that opens must hold every atom of the whole file. A partial molecule
            // reported as success fails here.
            if (opened.dispatch == 1) {
                EXPECT_EQ(opened.molecule->atoms.size(), whole.molecule->atoms.size());
            } else {
                // A prefix that fails must give a one-line message naming the temporary file's
                // path.
                EXPECT_NE(opened.error.find(file.path()), std::string::npos) << opened.error;
                EXPECT_EQ(opened.error.find('\n'), std::string::npos);
            }
        }
    }
}
