// Writing the shown structure in the exchange formats: XYZ, SD (MDL V2000, V3000 past 999
// atoms or bonds), PDB and CIF (the cell in P1), chosen by the ending of the file's name.
#pragma once

#include <string>

class Molecule;

// Every structure of the document (each record of a list, else each frame), or the shown one.
enum class WrittenStructures { all, shown };

// Whether the name's ending is one of "xyz", "sdf", "sd", "mol", "pdb", "ent", "cif".
bool hasStructureWriterFor(const std::string& path);

// Writes through the atomic file writer (no half-written file); "" on success, else one line
// saying what failed. A CIF needs the document's cell.
std::string writeStructureFile(const Molecule& molecule, const std::string& path,
                               WrittenStructures which);
