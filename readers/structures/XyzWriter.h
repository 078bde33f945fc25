// Writing frames of the document as an XYZ file.
#pragma once

#include <string>

class Molecule;

enum class XyzFrames { shown, all };

// Writes the shown frame (the positions in `atoms`) or every frame, in file order, as XYZ.
// Each comment line carries the frame's energy as "energy=<value> <unit>" (without the unit
// when the file gave none; empty when there is no energy); numbers are written so that they
// read back to the same double. The file is written beside its final place and renamed, so
// a failed write leaves no partial file. Returns an empty string on success, else one line
// that says what failed.
std::string writeXyz(const Molecule& molecule, const std::string& path, XyzFrames which);
