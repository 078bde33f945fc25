// Chooses the reader for a file by the last three characters of its name.
#pragma once

#include <string>

class Molecule;

// Reads `fileName` into `molecule` with the reader its ending names (case-sensitive):
//   "out", "gms", "log", "mop", and the endings of the desktop's chemical types "g92", "g94",
//   "g98", "g03", "gal" (Gaussian), "gam" (GAMESS; "gamout" ends in "out"), "moo" (MOPAC):
//   output files;
//   "mol": an MDL molfile when its counts line ends in V2000 or V3000, else Alchemy MOL;
//   "mdl": MDL molfile; "alc": Alchemy MOL; "xyz": XYZ.
// Returns 1 when a reader was chosen and succeeded, else 0. After a successful XYZ, MOL or
// MDL read `bondsOff` is cleared, so bonds are drawn as cylinders again. When the file is
// refused for a reason the user can act on (an MDL V3000 molfile), `message`, if given,
// receives one line saying so, without a line end; otherwise it is left empty.
int readMoleculeFile(Molecule& molecule, const std::string& fileName, int& bondsOff,
                     std::string* message = nullptr);
