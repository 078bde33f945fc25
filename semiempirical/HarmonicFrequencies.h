// MINDO/3 harmonic vibrational analysis: the Hessian from central differences of the analytic
// gradient, mass-weighted, with translations and rotations projected out; frequencies and
// Cartesian normal modes.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/Molecule.h"
#include "semiempirical/Mindo3Job.h"

namespace Mindo3 {

struct HarmonicMode {
    double frequency = 0.0; // cm^-1; imaginary frequencies as negative numbers
    // Cartesian displacement of every atom; the whole vector (all atoms) has unit length.
    std::vector<std::array<double, 3>> displacements;
};

// Called before each of the 3N displaced coordinates with (done, total); returning false
// stops the calculation, which then has no modes and `stopped` set.
using ProgressCallback = std::function<bool(int done, int total)>;

struct FrequencyResult {
    std::string error;               // one line when refused or failed; empty otherwise
    bool stopped = false;            // the callback asked to stop
    bool linear = false;             // 3N - 5 modes instead of 3N - 6
    bool stationary = false;         // gradient norm below the threshold at this geometry
    double heatOfFormation = 0.0;    // kcal/mol at the given geometry
    double gradientNorm = 0.0;       // kcal/mol/angstrom there
    std::vector<HarmonicMode> modes; // ascending by frequency
    // No MINDO/3 dipole moment is computed here, so there are no IR intensities.
    bool intensitiesAvailable = false;
    int scfIterations = 0; // all diagonalisations of all SCFs
    JobTimes times;
};

FrequencyResult harmonicFrequencies(const std::vector<Atom>& atoms,
                                    const JobSettings& settings = {},
                                    const ProgressCallback& onProgress = {});

// The modes as the document keeps them: a positive frequency with the imaginary flag, the
// intensity 0 (none computed) and the displacements in x, y, z of each Atom.
std::vector<VibrationMode> vibrationModes(const FrequencyResult& result,
                                          const std::vector<Atom>& atoms);

// Standard atomic weight of element z [unified atomic mass units]; 0 outside H..Ar.
double standardAtomicWeight(int z);

} // namespace Mindo3
