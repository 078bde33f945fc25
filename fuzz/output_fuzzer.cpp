// Feeds arbitrary bytes to the output-file reader and checks what it stored: the fixed arrays
// stay within their counts, every list of displacements is no longer than the atoms, a cell
// has at most three vectors, and the spectrum of whatever modes were read keeps its range and
// finite values.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "fuzz/FuzzInput.h"
#include "model/Molecule.h"
#include "model/Spectrum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size, ".log");
    auto m = std::make_unique<Molecule>();
    const int status = m->readOutputFile(input.path());
    if (status != 0 && status != -1)
        std::abort();
    if (status == 0 && !m->hasGeometry)
        std::abort();
    if (m->scanPointCount < 0 || m->scanPointCount > Molecule::maxScanPoints ||
        m->graphRowCount < 0 || m->graphRowCount > Molecule::maxGraphRows || m->frameCount < 0)
        std::abort();
    for (const VibrationMode& mode : m->modes)
        if (mode.displacements.size() > m->atoms.size())
            std::abort();
    if (m->forces.size() > m->atoms.size() || m->latticeVectors.size() > 3)
        std::abort();
    // The spectrum's range and its value at each stick; the whole curve would cost 4001
    // samples per input.
    const auto sticks = spectrumSticks(m->modes, 1.0);
    const double upper = spectrumUpperEnd(sticks);
    if (!(upper >= 4000.0 && upper <= maxSpectrumUpperEnd))
        std::abort();
    for (const SpectrumStick& stick : sticks)
        if (stick.mode >= m->modes.size() ||
            !std::isfinite(spectrumValue(sticks, SpectrumSettings{}, stick.wavenumber)))
            std::abort();
    return 0;
}
