// Feeds arbitrary bytes to the XYZ reader, then to bond perception and the orientation
// commands that run on what it stored.
#include <memory>

#include "fuzz/FuzzInput.h"
#include "model/Molecule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size, ".xyz");
    auto m = std::make_unique<Molecule>();
    m->readXyz(input.path());
    if (m->atoms.size() <= 200)
        m->perceiveBonds();
    m->standardOrientation();
    m->zMatrixOrientation(0, 1, 2);
    return 0;
}
