// What the normal modes of a document show: the intensity of each mode in the unit the viewer
// lists and plots, the label of that unit, and which modes a spectrum draws; and a mode in
// motion: the geometry displaced along it at one phase of its period, the arrows of its
// displacements and of the forces, and its animation written as a multi-frame XYZ file. Pure
// functions of the document; nothing here changes it.
#pragma once

#include <cstddef>
#include <string>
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

// --- a mode in motion ---------------------------------------------------------------------

inline constexpr double defaultModeAmplitude = 0.25; // angstrom, of the atom that moves most
inline constexpr double minModeAmplitude = 0.05;
inline constexpr double maxModeAmplitude = 1.0;
inline constexpr int modeFramesPerPeriod = 20;

// The largest displacement of one atom in the mode (0 for an index past the end).
double largestDisplacement(const Molecule& molecule, std::size_t modeIndex);

// The atoms' positions moved along mode `modeIndex` so that the atom that moves most is
// `amplitudeAngstrom` * sin(phaseRadians) away from its place: one position per atom. The
// positions of `atoms` unchanged for an index past the end, a mode without displacements or
// atoms the mode does not cover.
std::vector<Position> displacedPositions(const Molecule& molecule, std::size_t modeIndex,
                                         double phaseRadians, double amplitudeAngstrom);

// The mode's displacement of each atom, scaled so that the largest is `longestAngstrom` long;
// zero vectors for atoms the mode does not cover.
std::vector<Position> displacementArrows(const Molecule& molecule, std::size_t modeIndex,
                                         double longestAngstrom);

// The forces (minus the gradient, hartree/bohr) of the last force block, one per atom, times
// `angstromPerForceUnit`; empty when the file printed none for these atoms.
std::vector<Position> forceArrows(const Molecule& molecule, double angstromPerForceUnit);
// The same for the block printed for frame `frame`: empty when the file printed none for it.
std::vector<Position> frameForceArrows(const Molecule& molecule, std::size_t frame,
                                       double angstromPerForceUnit);

// "1234.5 cm-1", or "123.4i cm-1" for an imaginary mode.
std::string modeFrequencyText(const VibrationMode& mode);

// One period of the mode as an XYZ file of `modeFramesPerPeriod` frames at phases 2 pi k / 20.
std::string modeAnimationXyz(const Molecule& molecule, std::size_t modeIndex,
                             double amplitudeAngstrom);
// Writes that text through the atomic file writer (model/AtomicFile.h), so that a failed write
// never leaves half a file; false on failure (the reason in `error`).
bool writeModeAnimationXyz(const std::string& path, const Molecule& molecule, std::size_t modeIndex,
                           double amplitudeAngstrom, std::string& error);
