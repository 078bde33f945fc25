// The orbital energies of a read against the reference that an independent parser wrote
// beside a real program output (energies in eV there, 0-based HOMO indices). Shared by the
// reference checks of the newer programs' tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/Molecule.h"
#include "model/Orbitals.h"

namespace reference {

// Orbital energies (1e-4 Eh) and HOMOs of each spin. The reference holds null for an orbital
// the file does not print (NWChem's window of vectors around the HOMO); the reader keeps only
// the printed ones, in order, so its HOMO index counts from the first printed orbital.
inline void expectOrbitalEnergies(const Molecule& m, const nlohmann::json& ref) {
    if (!ref.contains("moenergies")) {
        EXPECT_TRUE(!m.orbitals || m.orbitals->sets.empty());
        return;
    }
    constexpr double electronVoltsPerHartree = 27.21138505;
    ASSERT_TRUE(m.orbitals);
    const nlohmann::json& sets = ref["moenergies"];
    ASSERT_EQ(m.orbitals->sets.size(), sets.size());
    for (std::size_t s = 0; s < sets.size(); ++s) {
        SCOPED_TRACE("set " + std::to_string(s));
        const OrbitalSet& set = m.orbitals->sets[s];
        EXPECT_EQ(set.spin, sets.size() == 1 ? Spin::restricted
                            : s == 0         ? Spin::alpha
                                             : Spin::beta);
        std::vector<double> printed;
        int skipped = 0;
        for (const nlohmann::json& e : sets[s]) {
            if (e.is_null()) {
                if (printed.empty())
                    ++skipped;
                continue;
            }
            printed.push_back(e.get<double>() / electronVoltsPerHartree);
        }
        ASSERT_EQ(set.energies.size(), printed.size());
        for (std::size_t k = 0; k < printed.size(); ++k)
            EXPECT_NEAR(set.energies[k], printed[k], 1e-4) << "orbital " << k;
        EXPECT_EQ(set.homo, ref["homos"][s].get<int>() - skipped);
        ASSERT_EQ(set.occupations.size(), printed.size());
        for (std::size_t k = 0; k < printed.size(); ++k)
            EXPECT_EQ(set.occupations[k] > 0.0, static_cast<int>(k) <= set.homo) << "orbital " << k;
    }
}

} // namespace reference
