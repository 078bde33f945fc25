// Sizes of grids for messages, and the box a molecule's grid is laid out in.
#include "model/Grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/ElementTable.h"

namespace Grids {

std::string sizeText(std::size_t bytes) {
    // Binary units, as the 2 GB limit itself is counted.
    constexpr const char* units[] = {"bytes", "kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024.0 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    char number[32];
    std::snprintf(number, sizeof number, unit == 0 || value >= 100.0 ? "%.0f" : "%.1f", value);
    std::string text = number;
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    return text + " " + units[unit];
}

std::string tooLargeText(std::size_t bytes) {
    return "The grid would take " + sizeText(bytes) + "; a single grid may take at most " +
           sizeText(maxBytes) + ".";
}

ScalarGrid boxAround(const std::vector<Atom>& atoms, const Fineness& fineness) {
    std::array<double, 3> low{0, 0, 0}, high{0, 0, 0};
    if (!atoms.empty()) {
        low = high = {atoms[0].x, atoms[0].y, atoms[0].z};
        for (const Atom& atom : atoms) {
            const double p[3] = {atom.x, atom.y, atom.z};
            for (int c = 0; c < 3; ++c) {
                low[c] = std::min(low[c], p[c]);
                high[c] = std::max(high[c], p[c]);
            }
        }
    }
    const double margin = std::max(0.0, fineness.marginAngstrom);
    double longest = 0.0;
    std::array<double, 3> side{};
    for (int c = 0; c < 3; ++c) {
        side[c] = high[c] - low[c] + 2.0 * margin;
        longest = std::max(longest, side[c]);
    }
    double spacing = 0.0; // angstrom
    if (fineness.spacingAngstrom > 0.0) {
        spacing = std::max(fineness.spacingAngstrom, finestSpacingAngstrom);
    } else {
        const int points = std::max(2, fineness.pointsOnLongestSide);
        spacing = longest > 0.0 ? longest / (points - 1) : finestSpacingAngstrom;
    }

    ScalarGrid grid;
    for (int c = 0; c < 3; ++c) {
        // Enough points to cover the side, and the box centred on the atoms: the few
        // hundredths of a spacing that rounding adds go equally to both ends.
        const double steps = std::ceil(side[c] / spacing - 1e-9);
        const double clamped = std::min(std::max(steps, 1.0), 1e6);
        grid.counts[static_cast<std::size_t>(c)] = static_cast<int>(clamped) + 1;
        const double centre = 0.5 * (low[c] + high[c]);
        grid.origin[static_cast<std::size_t>(c)] =
            (centre - 0.5 * clamped * spacing) * UnitConstants::angstromToBohr;
        grid.axes[static_cast<std::size_t>(c)][static_cast<std::size_t>(c)] =
            spacing * UnitConstants::angstromToBohr;
    }
    return grid;
}

} // namespace Grids
