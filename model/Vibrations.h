// What the normal modes of a document show: the intensity of each mode in the unit the
// viewer lists and plots, the label of that unit, and which modes a spectrum draws.
#pragma once

#include <cstddef>
#include <vector>

#include "model/Molecule.h"

// GAMESS prints IR intensities in Debye^2/(amu*A^2); one of them is 42.2561 km/mol.
inline constexpr double kmPerMolPerGamessUnit = 42.2561;

// The unit the shown intensities of these modes are in: "km/mol", or "relative (MOPAC)" when
// they come from MOPAC transition dipoles.
const char* intensityUnitLabel(IntensityKind kind);
const char* intensityUnitLabel(const std::vector<VibrationMode>& modes);

// The intensity shown for each mode: km/mol for Gaussian (as printed) and GAMESS (printed
// value x 42.2561); for MOPAC the square of the transition dipole divided by the largest
// such square among the modes that are not translations or rotations, so the strongest of
// them is 1; 0 where the file prints no intensity.
std::vector<double> shownIntensities(const std::vector<VibrationMode>& modes);
double shownIntensity(const std::vector<VibrationMode>& modes, std::size_t index);

// A spectrum draws the real vibrations only: no imaginary mode and none that the program
// takes as a translation or rotation.
inline bool isPlotted(const VibrationMode& mode) {
    return !mode.imaginary && !mode.translationOrRotation;
}
