// Output files of quantum-chemistry programs. Placeholder until the scanning reader lands:
// it recognises no block, so every output file reads as holding no geometry.
#include "model/Molecule.h"
#include "readers/LineSource.h"

int Molecule::readOutputFile(const std::string& path) {
    bondsFromFile = 0;
    LineSource source(path);
    if (!source.isOpen())
        return -1;
    return hasGeometry ? 0 : -1;
}
