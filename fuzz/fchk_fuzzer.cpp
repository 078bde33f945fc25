// Feeds arbitrary bytes as a ".fchk" file through the format dispatch, then checks that the
// orbitals it kept fit their basis and evaluates them at a point.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/FuzzInput.h"
#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "readers/FormatDispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size, ".fchk");
    auto m = std::make_unique<Molecule>();
    int bondsOff = 0;
    readMoleculeFile(*m, input.path(), bondsOff);
    if (!m->orbitals)
        return 0;
    const Orbitals& o = *m->orbitals;
    if (!o.error.empty() && !o.sets.empty())
        std::abort();
    for (const Shell& shell : o.basis.shells)
        if (shell.atom < 0 || static_cast<std::size_t>(shell.atom) >= m->atoms.size())
            std::abort();
    for (const OrbitalSet& set : o.sets) {
        if (set.occupations.size() != set.energies.size())
            std::abort();
        if (!set.hasCoefficients())
            continue;
        if (set.coefficients.rows() != o.basis.functionCount)
            std::abort();
        for (int k = 0; k < set.orbitalCount() && k < 4; ++k)
            (void)orbitalValue(o.basis, set, k, {0.1, -0.2, 0.3});
    }
    return 0;
}
