// Chooses the reader for a file by the ending of its name, and opens a file as
// every part of the program does: read, then bonds perceived unless the file gave them.
#pragma once

#include <memory>
#include <string>

class Molecule;

// Reads `fileName` into `molecule` with the reader its ending names: the whole text after a
// dot, in any letter case:
//   "out", "gms", "log", "mop", and the endings of the desktop's chemical types "g92", "g94",
//   "g98", "g03", "gal" (Gaussian), "gam", "gamout" (GAMESS), "moo" (MOPAC): output files;
//   "mol": an MDL molfile when its counts line ends in V2000 or V3000, else Alchemy MOL;
//   "mdl": MDL molfile; "alc": Alchemy MOL; "xyz": XYZ;
//   "molden", "molf", "mold", "molden.input": Molden files; "fchk", "fch": formatted
//   checkpoint files; "cube", "cub": Gaussian cube file; "gjf", "com", "gau", "inp", "in",
//   "nw", "dat": the inputs of the quantum-chemistry programs, told by their content (and a
//   ".mop" file that is no MOPAC output is read as a MOPAC input).
// Returns 1 when a reader was chosen and succeeded, else 0. After a successful XYZ, MOL or
// MDL read `bondsOff` is cleared, so bonds are drawn as cylinders again. When the file is
// refused for a reason the user can act on (an MDL V3000 molfile; an xtb output that prints
// no coordinates, whose input structure is not beside it), `message`, if given, receives one
// line saying so, without a line end. When a file was read but part of it could
// not be (a cube file's grid), `message` says what and where in one line; otherwise it is left
// empty.
int readMoleculeFile(Molecule& molecule, const std::string& fileName, int& bondsOff,
                     std::string* message = nullptr);

// Whether some reader takes files with this name's ending.
bool hasReaderFor(const std::string& fileName);

// The kind of file a name's ending names: output files and XYZ files can be followed while
// they grow; the others are read whole.
enum class FileFormat { unknown, output, molfile, xyz, orbitals };
FileFormat formatOfName(const std::string& fileName);
// An XYZ file whatever its ending: an atom count alone on the first line, a comment line, then
// an atom line of a symbol and three numbers.
bool looksLikeXyz(const std::string& path);

// A file opened: the document, whether a reader took it, and when not, one line that says
// what failed for which file.
struct OpenedFile {
    std::unique_ptr<Molecule> molecule; // never null; empty or partly filled on failure
    int dispatch = 0;                   // the dispatch's result
    bool bondsOffCleared = false;       // an XYZ or MOL read asks for bonds as cylinders
    std::string error;                  // empty when the file was read
    // One line when the file was read but part of it could not be (file and line named).
    std::string warning;
};

// The one way to open a file: a fresh document read through the dispatch, bonds perceived
// unless the file supplied them, the last frame shown.
OpenedFile openMoleculeFile(const std::string& path);
