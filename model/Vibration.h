// The geometry of a normal mode at one phase of its period, as animations and pictures show it.
#pragma once

#include <cstddef>
#include <vector>

#include "model/Molecule.h"

// The largest atom displacement of a mode shown at its default amplitude, in angstrom.
inline constexpr double defaultModeAmplitude = 0.25;

// Equilibrium positions (the atoms as they stand) plus A * sin(phase) * displacement, with A
// chosen so that the atom that moves most moves `amplitudeAngstrom` at the turning points.
// The equilibrium positions when the mode does not exist or does not move any atom.
std::vector<Position> displacedPositions(const Molecule& molecule, std::size_t modeIndex,
                                         double phaseRadians,
                                         double amplitudeAngstrom = defaultModeAmplitude);
