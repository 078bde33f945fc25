// The orbital energies of a read against the reference that an independent parser wrote
// beside a real program output (energies in eV there, 0-based HOMO indices). Shared by the
// reference checks of the newer programs' tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/Molecule.h"
#include "model/Orbitals.h"

namespace reference {

// Orbital energies (1e-4 Eh) and HOMOs of each spin. The reference holds null for an orbital
// the file does not print (NWChem's window of vectors around the HOMO), where the reader keeps
// an unknown energy: each orbital stands at its number, and so does the HOMO.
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
        ASSERT_EQ(set.energies.size(), sets[s].size());
        for (std::size_t k = 0; k < set.energies.size(); ++k) {
            if (sets[s][k].is_null())
                EXPECT_TRUE(std::isnan(set.energies[k])) << "orbital " << k;
            else
                EXPECT_NEAR(set.energies[k], sets[s][k].get<double>() / electronVoltsPerHartree,
                            1e-4)
                    << "orbital " << k;
        }
        EXPECT_EQ(set.homo, ref["homos"][s].get<int>());
        ASSERT_EQ(set.occupations.size(), set.energies.size());
        for (std::size_t k = 0; k < set.occupations.size(); ++k)
            EXPECT_EQ(set.occupations[k] > 0.0, static_cast<int>(k) <= set.homo) << "orbital " << k;
    }
}

} // namespace reference
