// Chooses the reader for a file through the table of formats, and opens a file as
// every part of the program does: read, then bonds perceived unless the file gave them.
#pragma once

#include <memory>
#include <string>

#include "readers/Formats.h"

class Molecule;

// Reads `fileName` into `molecule` with the reader of its format (readers/Formats.cpp: the
// ending of its name, the whole text after a dot in any letter case, and where formats share
// an ending, its content). Returns 1 when a reader was chosen and succeeded, else 0. After a
// successful read of a plain structure file (XYZ, MOL, MDL, cube) `bondsOff` is cleared, so
// bonds are drawn as cylinders again. When the file is refused for a reason the user can act
// on (a structure file cut short, naming its line; an xtb output that prints no coordinates, whose
// input structure is not beside it), `message`, if given, receives one line saying so, without a
// line end. When a file was read but part of it could not be (a cube file's grid), `message` says
// what and where in one line; otherwise it is left empty.
int readMoleculeFile(Molecule& molecule, const std::string& fileName, int& bondsOff,
                     std::string* message = nullptr);

// Whether some reader takes files with this name's ending.
bool hasReaderFor(const std::string& fileName);

// How a file with this name's ending is followed while it grows (the first format that
// claims the ending).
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
