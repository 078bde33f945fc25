// Feeds arbitrary bytes to the Alchemy MOL reader and checks that every stored bond names
// stored atoms.
#include <cstdlib>
#include <memory>

#include "fuzz/FuzzInput.h"
#include "model/Molecule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size, ".mol");
    auto m = std::make_unique<Molecule>();
    m->readAlchemyMol(input.path());
    const int n = static_cast<int>(m->atoms.size());
    for (const Bond& b : m->bonds)
        if (b.atomA < 1 || b.atomA > n || b.atomB < 1 || b.atomB > n)
            std::abort();
    return 0;
}
