// Feeds arbitrary bytes to the cube reader, then surfaces of whatever grid it stored, and
// bond perception on its atoms.
#include <memory>

#include "fuzz/FuzzInput.h"
#include "model/Grid.h"
#include "model/Isosurface.h"
#include "model/Molecule.h"
#include "readers/orbitals/CubeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size, ".cube");
    auto m = std::make_unique<Molecule>();
    std::string problem;
    readCubeFile(*m, input.path(), &problem);
    if (m->atoms.size() <= 200)
        m->perceiveBonds();
    for (const auto& grid : m->grids)
        if (grid->pointCount() <= 100000)
            extractLobes(*grid, 0.05);
    return 0;
}
