// Chooses the reader for a file by the last three characters of its name.
#pragma once

#include <string>

class Molecule;

// Reads `fileName` into `molecule` with the reader its ending names ("out", "gms", "log",
// "mop": output files; "mol": Alchemy MOL; "xyz": XYZ; case-sensitive). Returns 1 when a
// reader was chosen and succeeded, else 0. After a successful XYZ or MOL read `bondsOff` is
// cleared, so bonds are drawn as cylinders again.
int readMoleculeFile(Molecule& molecule, const std::string& fileName, int& bondsOff);
