// XYZ reading shared by the whole-file reader and the follower of a growing file, and the
// energy that a frame's comment line may carry.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/Molecule.h"
#include "readers/LineSource.h"

namespace xyz {

// What the reader carries from one frame to the next.
struct ScanState {
    int atomCount = 0;      // a count line that does not parse keeps the last count
    double secondValue = 0; // a header line holds a count and nothing that reads as non-zero
    int frames = 0;
    bool headerless = false;
    // The working values of an atom line survive into the next line, so a line whose
    // coordinates do not parse repeats the previous atom's coordinates.
    double x = 0, y = 0, z = 0;
};

// Reads frames from the source's next line on. With `wholeFramesOnly`, a frame that the end
// of input cuts off is not stored: the result is then false, and `resumeAt` is the offset
// of its first line (the state is as before it).
bool readFrames(Molecule& molecule, LineSource& source, ScanState& state, bool wholeFramesOnly,
                std::uint64_t& resumeAt);

// The energy in a comment line: a number after the word "E" or "energy" (any letter case
// for "energy"), each followed by "=", ":" or a blank, then the unit word after the number
// when it names one (hartree, Eh, au, a.u., eV, kcal/mol, kJ/mol). False when there is none.
bool commentEnergy(std::string_view comment, double& energy, EnergyUnit& unit);

} // namespace xyz
