// placeholder
#include "readers/OrbitalFiles.h"
#include "model/Molecule.h"
// Ignores both arguments, returns -1, and leaves the molecule untouched.
int readFchkFile(Molecule&, const std::string&) { return -1; }
