// Feeds arbitrary bytes to the program-input readers under each of their endings (the first
// byte picks one, so that MOPAC's by-ending reading is reached too), then to bond perception.
#include <memory>

#include "fuzz/FuzzInput.h"
#include "model/Molecule.h"
#include "readers/inputs/InputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const char* const endings[] = {".gjf", ".inp", ".in", ".nw", ".dat"};
    const char* ending = endings[data[0] % 5];
    const FuzzInput input(data + 1, size - 1, ending);
    auto m = std::make_unique<Molecule>();
    std::string message;
    if (readInputFile(*m, input.path(), data[0] % 5 == 4, &message) == 0 && m->atoms.size() <= 200)
        m->perceiveBonds();
    return 0;
}
