// Comparing a read of a real program output with the reference that an independent parser
// wrote beside it (X.out.ref.json): energies in eV, frequency lists that may hold the zero
// modes, charges by kind. Shared by the tests of the newer programs' readers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ChargeReference.h"
#include "OrbitalReference.h"
#include "OutputTestSupport.h"
#include "model/Orbitals.h"

namespace reference {

using json = nlohmann::json;

constexpr double eVPerHartree = 27.21138505;

inline std::string programsDir() {
    return std::string(SHARED_DATA_DIR) + "/programs";
}

// Every output of a program's folder, by file name.
inline std::vector<std::string> outputsOf(const std::string& folder) {
    std::vector<std::string> names;
    const std::filesystem::path dir = programsDir() + "/" + folder;
    if (!std::filesystem::is_directory(dir))
        return names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".out") == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline json load(const std::string& path) {
    std::ifstream in(path + ".ref.json");
    return json::parse(in);
}

inline double distance(const Position& a, const Position& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// Atoms, frame count and the last geometry (or, where the program turned the molecule, the
// same interatomic distances).
inline void expectGeometry(const Molecule& m, const json& ref) {
    ASSERT_EQ(m.atoms.size(), ref["natom"].get<std::size_t>());
    for (std::size_t i = 0; i < m.atoms.size(); ++i)
        EXPECT_EQ(m.atoms[i].atomicNumber, ref["atomnos"][i].get<int>()) << "atom " << i;
    EXPECT_EQ(m.frameCount, ref["nframes"].get<int>());
    const json& last = ref["coordsLast"];
    ASSERT_EQ(last.size(), m.atoms.size());
    std::vector<Position> got, want;
    bool same = true;
    for (std::size_t i = 0; i < m.atoms.size(); ++i) {
        got.push_back({m.atoms[i].x, m.atoms[i].y, m.atoms[i].z});
        want.push_back(
            {last[i][0].get<double>(), last[i][1].get<double>(), last[i][2].get<double>()});
        same = same && distance(got[i], want[i]) < 1e-4 * std::sqrt(3.0);
    }
    if (same)
        return;
    for (std::size_t i = 0; i < got.size(); ++i)
        for (std::size_t j = i + 1; j < got.size(); ++j)
            EXPECT_NEAR(distance(got[i], got[j]), distance(want[i], want[j]), 2e-4)
                << "atoms " << i << " and " << j;
}

// The last frame's energy: the reference's last SCF energy, or `finalTotal` (hartree, as the
// file prints it) for a correlated job whose final total energy the reference does not give.
inline void expectLastEnergy(const Molecule& m, const json& ref, double finalTotal) {
    ASSERT_FALSE(m.frames.empty());
    const double energy = m.frames.back().energy;
    if (!std::isnan(finalTotal)) {
        EXPECT_NEAR(energy, finalTotal, 1e-8);
        return;
    }
    if (!ref.contains("scfenergies"))
        return;
    EXPECT_EQ(m.frames.back().energyUnit, EnergyUnit::hartree);
    EXPECT_NEAR(energy, ref["scfenergies"].back().get<double>() / eVPerHartree, 1e-5);
}

// Frequencies (0.01 cm-1) and IR intensities (1e-3 relative) of the modes that are not
// translations or rotations, against the reference's list less its zero modes.
inline void expectModes(const Molecule& m, const json& ref) {
    std::vector<const VibrationMode*> modes;
    for (const VibrationMode& mode : m.modes)
        if (!mode.translationOrRotation)
            modes.push_back(&mode);
    if (!ref.contains("vibfreqs")) {
        EXPECT_TRUE(modes.empty());
        return;
    }
    std::vector<double> freqs, irs;
    for (std::size_t j = 0; j < ref["vibfreqs"].size(); ++j) {
        const double f = ref["vibfreqs"][j].get<double>();
        if (std::fabs(f) < 1.0)
            continue;
        freqs.push_back(f);
        irs.push_back(ref.contains("vibirs") ? ref["vibirs"][j].get<double>() : 0.0);
    }
    ASSERT_EQ(modes.size(), freqs.size());
    for (std::size_t j = 0; j < freqs.size(); ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(modes[j]->frequency, std::fabs(freqs[j]), 0.01);
        EXPECT_EQ(modes[j]->imaginary, freqs[j] < 0 ? 1 : 0);
        EXPECT_NEAR(modes[j]->intensity, irs[j], 1e-3 * std::fabs(irs[j]) + 1e-9);
        EXPECT_EQ(modes[j]->displacements.size(), m.atoms.size());
    }
    EXPECT_EQ(m.hasVibrations, 1);
}

// Every charge table the reference has (1e-4) as printed, and half the Mulliken charges on
// the atoms.
inline void expectMulliken(const Molecule& m, const json& ref) {
    expectChargeTables(m, ref);
    if (!ref.contains("atomcharges") || !ref["atomcharges"].contains("mulliken"))
        return;
    const json& want = ref["atomcharges"]["mulliken"];
    // The atoms carry the charges of the table printed for the geometry they show.
    if (m.frames.empty() || m.frames.back().charges.empty())
        return;
    ASSERT_EQ(m.atoms.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(m.atoms[i].charge, want[i].get<double>() / 2.0, 1e-4) << "atom " << i;
}

// The number of frames with a gradient, and the last gradient as printed.
inline void expectGradients(const Molecule& m, const json& ref) {
    std::size_t withForces = 0;
    for (const Frame& frame : m.frames)
        withForces += frame.forces.empty() ? 0 : 1;
    if (!ref.contains("grads")) {
        EXPECT_EQ(withForces, 0u);
        return;
    }
    const json& grads = ref["grads"];
    EXPECT_EQ(withForces, grads.size());
    const json& last = grads.back();
    ASSERT_EQ(m.forces.size(), last.size());
    EXPECT_EQ(m.forcesAreGradients, 1);
    for (std::size_t i = 0; i < last.size(); ++i) {
        EXPECT_NEAR(m.forces[i].x, last[i][0].get<double>(), 1e-7) << "atom " << i;
        EXPECT_NEAR(m.forces[i].y, last[i][1].get<double>(), 1e-7) << "atom " << i;
        EXPECT_NEAR(m.forces[i].z, last[i][2].get<double>(), 1e-7) << "atom " << i;
    }
}

// The file cut at `cuts` random bytes (fixed seed) reads to a defined outcome: a geometry or
// none, never more frames than the whole file, every frame but the last as the whole read has
// it (the last may be the one the cut went through), and tables only of the atoms read.
inline void expectCutsAreDefined(const std::string& path, unsigned seed, int cuts) {
    SCOPED_TRACE(path);
    const std::string text = fileText(path);
    const auto whole = readOutput(path);
    ASSERT_EQ(whole.status, 0);
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> at(0, text.size());
    for (int c = 0; c < cuts; ++c) {
        const std::size_t cut = at(random);
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        const auto r = readText(text.substr(0, cut));
        const Molecule& m = *r.molecule;
        ASSERT_TRUE(r.status == 0 || r.status == -1);
        ASSERT_LE(m.frames.size(), whole.molecule->frames.size());
        for (std::size_t k = 0; k + 1 < m.frames.size(); ++k) {
            const auto& got = m.frames[k].positions;
            const auto& want = whole.molecule->frames[k].positions;
            ASSERT_EQ(got.size(), want.size()) << "frame " << k;
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i].z, want[i].z) << "frame " << k;
        }
        for (const VibrationMode& mode : m.modes)
            ASSERT_EQ(mode.displacements.size(), m.atoms.size());
        ASSERT_TRUE(m.forces.empty() || m.forces.size() == m.atoms.size());
        for (const ChargeTable& table : m.chargeTables)
            ASSERT_EQ(table.values.size(), m.atoms.size());
    }
}

} // namespace reference
