// Distances, angles and dihedral angles between atoms, and the one-line texts that the
// measurement buttons append to the information panel.
#pragma once

#include <array>
#include <string>

class Molecule;

// 0-based atom indices; each returns 0 after writing a diagnostic line to standard output
// when the atoms do not define the quantity.
double bondLength(const Molecule& m, int i, int j);
double bondAngle(const Molecule& m, int i, int j, int k);            // degrees, 0..180
double dihedralAngle(const Molecule& m, int i, int j, int k, int l); // degrees, -180..180

// The marked atoms, slot 1 (the latest pick) first, as 0-based indices.
using Marks = std::array<int, 4>;

// The texts of the four buttons, each one line ending in "\n". When a mark it needs does not
// name an atom of `m` (a stale mark after another file was opened), the text says so
// instead and no atom is read.
std::string lengthText(const Molecule& m, const Marks& marks);
std::string angleText(const Molecule& m, const Marks& marks);
std::string dihedralText(const Molecule& m, const Marks& marks);
std::string zMatrixText(const Molecule& m, const Marks& marks);

// The line a bond pick appends, for the bond's two atoms as 0-based indices.
std::string bondPickText(const Molecule& m, int first, int second);
