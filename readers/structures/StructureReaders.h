// The readers of structure files: PDB and mmCIF, small-molecule CIF, Tripos mol2, VASP POSCAR,
// Turbomole coord (SD files are read with the MDL molfiles). Each returns 0 on success and -1
// on failure, with `message` then one line naming the file and, where known, the line.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/Molecule.h"

namespace gemmi {
struct Structure;
}

int readPdbFile(Molecule& molecule, const std::string& path, std::string& message);
// mmCIF (atom_site with Cartesian coordinates) or small-molecule CIF (fractional ones).
int readCifFile(Molecule& molecule, const std::string& path, std::string& message);
int readMol2File(Molecule& molecule, const std::string& path, std::string& message);
int readPoscarFile(Molecule& molecule, const std::string& path, std::string& message);
int readTurbomoleCoord(Molecule& molecule, const std::string& path, std::string& message);

// One line saying that `path` could not be read and why; `line` 1-based, 0 when no line is
// to blame.
std::string structureReadError(const std::string& path, std::size_t line, std::string_view why);

// A bond a PDB file lists (CONECT), by the atoms' serial numbers.
struct SerialBond {
    int first = 0, second = 0;
};

// The models of a macromolecular structure, each the first conformer of every residue (the
// first alternate location), with the listed bonds; atoms the bonds do not cover get bonds
// perceived from their distances. Sets the cell and space group when the structure has them.
void takeStructure(Molecule& molecule, const gemmi::Structure& structure,
                   const std::vector<SerialBond>& listed);

// The cell from its edges (angstrom) and angles (degrees) in the standard orientation: a along
// x, b in the xy plane.
std::vector<std::array<double, 3>> cellVectors(double a, double b, double c, double alpha,
                                               double beta, double gamma);
