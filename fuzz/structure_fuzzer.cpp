// Feeds arbitrary bytes to the structure-file readers through the format table, under each of
// their endings (the first byte picks one), then to bond perception.
#include <memory>
#include <string>

#include "fuzz/FuzzInput.h"
#include "model/Molecule.h"
#include "readers/FormatDispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const char* const endings[] = {".pdb", ".cif", ".sdf", ".mol2", ".vasp"};
    const FuzzInput input(data + 1, size - 1, endings[data[0] % 5]);
    auto m = std::make_unique<Molecule>();
    int bondsOff = 0;
    std::string message;
    if (readMoleculeFile(*m, input.path(), bondsOff, &message) == 1 && m->atoms.size() <= 200)
        m->perceiveBonds();
    return 0;
}
