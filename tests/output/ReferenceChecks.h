// Checks shared by the tests of the newer programs' outputs: comparing a read with the
// reference values of an independent parser (.ref.json beside each real file), following a
// real file that grows in chunks cut at random bytes, and reading it cut at random bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ChargeReference.h"
#include "OrbitalReference.h"
#include "OutputTestSupport.h"
#include "model/Molecule.h"
#include "readers/FollowedFile.h"
#include "readers/FormatDispatch.h"
#include "support/TempFile.h"

namespace reference {

using json = nlohmann::json;

constexpr double eVPerHartree = 27.21138505;

inline json load(const std::string& path) {
    return json::parse(fileText(path + ".ref.json"));
}

inline Molecule wholeRead(const std::string& path, int* dispatch = nullptr) {
    Molecule m;
    int bondsOff = 1;
    const int result = readMoleculeFile(m, path, bondsOff);
    if (dispatch)
        *dispatch = result;
    return m;
}

inline double distance(const Position& a, const Position& b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Atoms, the last geometry (1e-4 angstrom), the frame count, Mulliken charges on the atoms and
// every charge table the reference has (1e-4), and the frequencies (0.01 cm-1, translations and
// rotations left out) with their intensities (1e-3 relative), wherever the reference has them.
inline void expectAgreesWithReference(const Molecule& m, const json& ref) {
    if (ref.contains("atomnos")) {
        ASSERT_EQ(m.atoms.size(), ref["atomnos"].size());
        for (std::size_t i = 0; i < m.atoms.size(); ++i)
            EXPECT_EQ(m.atoms[i].atomicNumber, ref["atomnos"][i].get<int>()) << "atom " << i;
    }
    if (ref.contains("coordsLast") && !ref["coordsLast"].empty()) {
        const json& last = ref["coordsLast"];
        ASSERT_EQ(m.atoms.size(), last.size());
        for (std::size_t i = 0; i < m.atoms.size(); ++i) {
            EXPECT_NEAR(m.atoms[i].x, last[i][0].get<double>(), 1e-4) << "atom " << i;
            EXPECT_NEAR(m.atoms[i].y, last[i][1].get<double>(), 1e-4) << "atom " << i;
            EXPECT_NEAR(m.atoms[i].z, last[i][2].get<double>(), 1e-4) << "atom " << i;
        }
    }
    if (ref.contains("nframes")) {
        EXPECT_EQ(m.frames.size(), ref["nframes"].get<std::size_t>());
        EXPECT_EQ(m.frameCount, ref["nframes"].get<int>());
    }
    if (ref.contains("atomcharges") && ref["atomcharges"].contains("mulliken")) {
        const json& q = ref["atomcharges"]["mulliken"];
        ASSERT_EQ(m.atoms.size(), q.size());
        for (std::size_t i = 0; i < q.size(); ++i)
            EXPECT_NEAR(2.0 * m.atoms[i].charge, q[i].get<double>(), 1e-4) << "atom " << i;
    }
    expectChargeTables(m, ref);
    if (ref.contains("vibfreqs")) {
        std::vector<const VibrationMode*> vibrations;
        for (const VibrationMode& mode : m.modes)
            if (!mode.translationOrRotation)
                vibrations.push_back(&mode);
        std::vector<double> expected;
        std::vector<double> intensities;
        for (std::size_t j = 0; j < ref["vibfreqs"].size(); ++j) {
            const double f = ref["vibfreqs"][j].get<double>();
            if (f == 0.0) // the zero modes, where the reference keeps them
                continue;
            expected.push_back(f);
            if (ref.contains("vibirs"))
                intensities.push_back(ref["vibirs"][j].get<double>());
        }
        ASSERT_EQ(vibrations.size(), expected.size());
        for (std::size_t j = 0; j < expected.size(); ++j) {
            const double signedFrequency =
                vibrations[j]->imaginary ? -vibrations[j]->frequency : vibrations[j]->frequency;
            EXPECT_NEAR(signedFrequency, expected[j], 0.01) << "mode " << j;
            if (!intensities.empty()) {
                EXPECT_NEAR(vibrations[j]->intensity, intensities[j],
                            1e-3 * std::max(std::fabs(intensities[j]), 1e-2))
                    << "mode " << j;
            }
        }
    }
}

inline void append(const std::string& path, std::string_view bytes) {
    std::FILE* out = std::fopen(path.c_str(), "ab");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

inline void expectSamePositions(const Frame& got, const Frame& whole) {
    ASSERT_EQ(got.positions.size(), whole.positions.size());
    for (std::size_t i = 0; i < got.positions.size(); ++i) {
        EXPECT_EQ(got.positions[i].x, whole.positions[i].x);
        EXPECT_EQ(got.positions[i].y, whole.positions[i].y);
        EXPECT_EQ(got.positions[i].z, whole.positions[i].z);
    }
}

inline bool sameNumber(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Grows a copy of `source` in chunks cut at random bytes, polling after each: every frame
// shown is one of the whole read's, and after the last chunk the document equals it.
inline void followInChunks(const std::string& source, unsigned seed, std::size_t meanChunk) {
    SCOPED_TRACE(source);
    const std::string text = fileText(source);
    const Molecule whole = wholeRead(source);
    ASSERT_FALSE(whole.frames.empty());
    const TempFile growing("growing" + std::filesystem::path(source).extension().string(), "");
    FollowedFile followed(growing.path());
    Molecule m;
    followed.poll(m, SIZE_MAX);
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> chunk(1, 2 * meanChunk);
    std::size_t written = 0;
    while (written < text.size()) {
        const std::size_t cut = std::min(text.size(), written + chunk(random));
        append(growing.path(), std::string_view(text).substr(written, cut - written));
        written = cut;
        ASSERT_NE(followed.poll(m, SIZE_MAX), FollowedFile::Change::failed) << followed.error();
        ASSERT_LE(m.frames.size(), whole.frames.size()) << "at byte " << cut;
        for (std::size_t k = 0; k < m.frames.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k) + " at byte " + std::to_string(cut));
            expectSamePositions(m.frames[k], whole.frames[k]);
            // An energy or table still to come may be missing; what is there is right.
            if (!std::isnan(m.frames[k].energy) && k + 1 < m.frames.size()) {
                EXPECT_TRUE(sameNumber(m.frames[k].energy, whole.frames[k].energy));
            }
        }
        if (testing::Test::HasFailure())
            return;
    }
    ASSERT_EQ(m.frames.size(), whole.frames.size());
    for (std::size_t k = 0; k < m.frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        expectSamePositions(m.frames[k], whole.frames[k]);
        EXPECT_TRUE(sameNumber(m.frames[k].energy, whole.frames[k].energy));
        EXPECT_EQ(m.frames[k].convergence.size(), whole.frames[k].convergence.size());
        EXPECT_EQ(m.frames[k].forces.size(), whole.frames[k].forces.size());
    }
    EXPECT_EQ(m.modes.size(), whole.modes.size());
    EXPECT_EQ(m.chargeTables.size(), whole.chargeTables.size());
    EXPECT_EQ(m.atoms.size(), whole.atoms.size());
}

// Reads the first `cut` bytes of `source` for several random cuts: whatever is shown is
// whole (each frame one of the whole read's, the atoms those of the last frame).
inline void readCutsOf(const std::string& source, unsigned seed, int cuts) {
    SCOPED_TRACE(source);
    const std::string text = fileText(source);
    const Molecule whole = wholeRead(source);
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> at(0, text.size());
    for (int c = 0; c < cuts; ++c) {
        const std::size_t cut = at(random);
        const TempFile file("cut" + std::filesystem::path(source).extension().string(),
                            text.substr(0, cut));
        int dispatch = 0;
        const Molecule m = wholeRead(file.path(), &dispatch);
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        ASSERT_LE(m.frames.size(), whole.frames.size());
        for (std::size_t k = 0; k < m.frames.size(); ++k)
            expectSamePositions(m.frames[k], whole.frames[k]);
        if (dispatch == 1 && !m.frames.empty()) {
            ASSERT_EQ(m.atoms.size(), m.frames.back().positions.size());
        }
        for (const VibrationMode& mode : m.modes)
            EXPECT_TRUE(mode.displacements.empty() || mode.displacements.size() == m.atoms.size());
        for (const ChargeTable& table : m.chargeTables)
            EXPECT_EQ(table.values.size(), m.atoms.size());
        // Orbitals come whole: a level for every energy, coefficients over the whole basis.
        if (m.orbitals)
            for (const OrbitalSet& set : m.orbitals->sets) {
                EXPECT_EQ(set.occupations.size(), set.energies.size());
                EXPECT_EQ(set.symmetries.size(), set.energies.size());
                if (set.hasCoefficients()) {
                    EXPECT_EQ(set.coefficients.rows(), m.orbitals->basis.functionCount);
                    EXPECT_EQ(set.coefficients.cols(), set.orbitalCount());
                    EXPECT_FALSE(set.coefficients.hasNaN());
                }
            }
        if (testing::Test::HasFailure())
            return;
    }
}

} // namespace reference
