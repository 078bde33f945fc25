// Positions of a normal mode at one phase.
#include "model/Vibration.h"

#include <algorithm>
#include <cmath>

// Copies every atom's position, then moves only the first min(displacements, atoms) atoms, each by
// factor times its displacement. The factor makes the largest finite displacement vector reach
// amplitudeAngstrom when sin(phase) is 1. An index past the modes returns the copied positions.
std::vector<Position> displacedPositions(const Molecule& molecule, std::size_t modeIndex,
                                         double phaseRadians, double amplitudeAngstrom) {
    std::vector<Position> positions;
    positions.reserve(molecule.atoms.size());
    for (const Atom& atom : molecule.atoms)
        positions.push_back({atom.x, atom.y, atom.z});
    if (modeIndex >= molecule.modes.size())
        return positions;
    const std::vector<Atom>& d = molecule.modes[modeIndex].displacements;
    const std::size_t count = std::min(d.size(), positions.size());
    double largest = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double length = std::sqrt(d[i].x * d[i].x + d[i].y * d[i].y + d[i].z * d[i].z);
        if (std::isfinite(length))
            largest = std::max(largest, length);
    }
    // Written as a negation so a zero largest returns the positions unchanged. Example: amplitude
    // 0.25, largest 0.5 and phase pi/2 give factor 0.5, so (0.5, 0, 0) moves its atom 0.25
    // angstrom.
    if (!(largest > 0.0))
        return positions;
    const double factor = amplitudeAngstrom / largest * std::sin(phaseRadians);
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(d[i].x) || !std::isfinite(d[i].y) || !std::isfinite(d[i].z))
            continue;
        positions[i].x += factor * d[i].x;
        positions[i].y += factor * d[i].y;
        positions[i].z += factor * d[i].z;
    }
    return positions;
}
