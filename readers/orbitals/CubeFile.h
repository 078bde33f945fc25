// Gaussian cube files: a molecule and one or more scalar grids (an orbital, a density, or
// several orbitals of one calculation interleaved).
#pragma once

#include <string>
#include <vector>

#include "model/Molecule.h"

struct ScalarGrid;

// Reads a cube file into `molecule`: its atoms (angstrom, one frame) and its grids, appended
// to `molecule.grids`. A negative voxel count means the file gives lengths in angstrom;
// a negative atom count marks an orbital cube, whose orbital numbers follow the atoms and
// whose values run through the orbitals fastest. Returns 0 when the header and at least one
// atom (or a grid, for a file without atoms) were read, else -1. When part of the file could
// not be read (atoms cut short, values that do not match the counts, a value that is not a
// finite number), `problem`, if given, receives one line naming the file and the line, and
// no grid comes from that block; what was read before stays.
int readCubeFile(Molecule& molecule, const std::string& path, std::string* problem = nullptr);

// Writes `grids` with the atoms as a cube file in bohr: one grid that is not an orbital as a
// plain cube, otherwise an orbital cube with the line of orbital numbers (a grid without a
// number takes its place in the list). All grids must have the same points. The first
// comment line is `title` (the first grid's name when empty). The file is written beside its
// final place as its text is made, a piece at a time (a cube may be larger than the memory
// left), and renamed. Returns an empty string on success, else one line that says what
// failed.
std::string writeCubeFile(const std::string& path, const std::vector<Atom>& atoms,
                          const std::vector<const ScalarGrid*>& grids,
                          const std::string& title = "");
