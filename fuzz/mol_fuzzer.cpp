// Feeds arbitrary bytes as a ".mol" file through the format dispatch, which hands it to the
// MDL molfile reader or to the Alchemy MOL reader, and checks that every stored bond names
// stored atoms.
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/FuzzInput.h"
#include "model/Molecule.h"
#include "readers/FormatDispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size, ".mol");
    auto m = std::make_unique<Molecule>();
    int bondsOff = 0;
    std::string message;
    readMoleculeFile(*m, input.path(), bondsOff, &message);
    const int n = static_cast<int>(m->atoms.size());
    for (const Bond& b : m->bonds)
        if (b.atomA < 1 || b.atomA > n || b.atomB < 1 || b.atomB > n)
            std::abort();
    return 0;
}
