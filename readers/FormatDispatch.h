// Chooses the reader for a file by the ending of its name, and opens a file as every part of
// the program does: read, then bonds perceived unless the file gave them.
#pragma once

#include <memory>
#include <string>

class Molecule;

enum class FileFormat { unknown, output, alchemyMol, xyz };
// The format a file name's ending names.
FileFormat formatOfName(const std::string& fileName);

// Reads `fileName` into `molecule` with the reader its ending names ("out", "gms", "log",
// "mop": output files; "mol": Alchemy MOL; "xyz": XYZ; case-sensitive). Returns 1 when a
// reader was chosen and succeeded, else 0. After a successful XYZ or MOL read `bondsOff` is
// cleared, so bonds are drawn as cylinders again.
int readMoleculeFile(Molecule& molecule, const std::string& fileName, int& bondsOff);

// A file opened: the document, whether a reader took it, and when not, one line that says
// what failed for which file.
struct OpenedFile {
    std::unique_ptr<Molecule> molecule; // never null; empty or partly filled on failure
    int dispatch = 0;                   // the dispatch's result
    bool bondsOffCleared = false;       // an XYZ or MOL read asks for bonds as cylinders
    std::string error;                  // empty when the file was read
};

// The one way to open a file: a fresh document read through the dispatch, bonds perceived
// unless the file supplied them, the last frame shown.
OpenedFile openMoleculeFile(const std::string& path);
