// The H2 Molden fixture with the antibonding orbital's coefficients doubled: orbitals that no
// known convention makes orthonormal, as a file of an unknown writer's making would give.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

inline std::string skewedH2Molden() {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/orbitals/h2.molden");
    std::string molden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string antibonding = "   -1.1360800000";
    const std::size_t at = molden.find(antibonding);
    if (at != std::string::npos)
        molden.replace(at, antibonding.size(), "   -2.2721600000");
    return molden;
}
