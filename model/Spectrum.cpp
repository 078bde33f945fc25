// Sticks and broadened curve of an infrared spectrum. Every band has unit area over the whole
// line times the mode's intensity, so curves of different widths hold the same intensities
// and the curve reads in km/mol per cm^-1.
#include "model/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/AtomicFile.h"
#include "model/Vibrations.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// The Gaussian's FWHM is 2 sqrt(2 ln 2) standard deviations.
const double fwhmPerSigma = 2.0 * std::sqrt(2.0 * std::log(2.0));
// A Gaussian band is negligible beyond this many standard deviations (e^-50 of its peak).
constexpr double gaussianReachSigmas = 10.0;

// Infinities as well as NaN take the fallback rather than the nearer bound, because std::clamp
// would pass a NaN through unchanged. So an infinite width gives the 30 cm^-1 default, not 200.
double clampOr(double value, double low, double high, double fallback) {
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, low, high);
}

} // namespace

// The line shape is copied as it is. For example, a width of 0.5 becomes 1, 500 becomes 200, and a
// NaN scale becomes 1.0.
SpectrumSettings clampedSettings(const SpectrumSettings& settings) {
    SpectrumSettings out = settings;
    out.fwhm = clampOr(settings.fwhm, SpectrumSettings::minFwhm, SpectrumSettings::maxFwhm,
                       SpectrumSettings::defaultFwhm);
    out.scale =
        clampOr(settings.scale, SpectrumSettings::minScale, SpectrumSettings::maxScale, 1.0);
    return out;
}

const char* lineShapeName(LineShape shape) {
    return shape == LineShape::gaussian ? "gaussian" : "lorentzian";
}

// Each stick keeps its mode's index i, so sticks can be mapped back to modes even where modes are
// skipped. A mode is dropped when it is not plotted, or when its scaled wavenumber or its shown
// intensity is not finite.
std::vector<SpectrumStick> spectrumSticks(const std::vector<VibrationMode>& modes, double scale) {
    const std::vector<double> intensities = shownIntensities(modes);
    std::vector<SpectrumStick> sticks;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const double wavenumber = modes[i].frequency * scale;
        if (!isPlotted(modes[i]) || !std::isfinite(wavenumber) || !std::isfinite(intensities[i]))
            continue;
        sticks.push_back({i, wavenumber, intensities[i]});
    }
    return sticks;
}

// The axis upper end is the largest stick plus 200, clamped to [4000, 20000]. A top stick at 3100
// gives 3300, raised to 4000. One at 4100 gives 4300. No sticks gives 200, which becomes 4000.
double spectrumUpperEnd(const std::vector<SpectrumStick>& sticks) {
    double largest = 0.0;
    for (const SpectrumStick& s : sticks)
        largest = std::max(largest, s.wavenumber);
    return std::clamp(largest + 200.0, 4000.0, maxSpectrumUpperEnd);
}

// For a 30 cm^-1 width, the Gaussian has sigma of about 12.74 and a peak of about 0.0313 per
// cm^-1. The Lorentzian has gamma 15 and a peak of 1/(15 pi), about 0.0212. Both integrate to 1.
double lineShapeValue(LineShape shape, double fwhm, double offset) {
    if (shape == LineShape::gaussian) {
        const double sigma = fwhm / fwhmPerSigma;
        const double u = offset / sigma;
        return std::exp(-0.5 * u * u) / (sigma * std::sqrt(2.0 * pi));
    }
    const double gamma = 0.5 * fwhm; // half width at half maximum
    return gamma / (pi * (offset * offset + gamma * gamma));
}

double spectrumValue(const std::vector<SpectrumStick>& sticks, const SpectrumSettings& settings,
                     double wavenumber) {
    // A Gaussian band is summed only within 10 sigma, about 127 cm^-1 for a 30 cm^-1 width. A
    // Lorentzian's slow tails reach everywhere, so every stick counts. The settings are used as
    // given here, with no clamping.
    const double reach = settings.lineShape == LineShape::gaussian
                             ? gaussianReachSigmas * settings.fwhm / fwhmPerSigma
                             : HUGE_VAL;
    double sum = 0.0;
    for (const SpectrumStick& s : sticks) {
        const double offset = wavenumber - s.wavenumber;
        if (std::fabs(offset) <= reach)
            sum += s.intensity * lineShapeValue(settings.lineShape, settings.fwhm, offset);
    }
    return sum;
}

std::vector<SpectrumPoint> spectrumCurve(const std::vector<VibrationMode>& modes,
                                         const SpectrumSettings& settings) {
    const SpectrumSettings s = clampedSettings(settings);
    const std::vector<SpectrumStick> sticks = spectrumSticks(modes, s.scale);
    // The samples sit at whole wavenumbers 0..steps. An upper end of 4000 gives 4001 points, and
    // each point sums over all sticks.
    const auto steps = static_cast<std::size_t>(std::ceil(spectrumUpperEnd(sticks)));
    std::vector<SpectrumPoint> curve;
    curve.reserve(steps + 1);
    for (std::size_t i = 0; i <= steps; ++i) {
        const auto wavenumber = static_cast<double>(i);
        curve.push_back({wavenumber, spectrumValue(sticks, s, wavenumber)});
    }
    return curve;
}

std::string spectrumCsv(const std::vector<SpectrumPoint>& curve, const std::string& unit) {
    std::string out = "wavenumber (cm-1),absorbance (" + unit + " per cm-1)\n";
    char row[64];
    for (const SpectrumPoint& p : curve) {
        // The wavenumbers are whole numbers, so they are printed with no decimals. Values get nine
        // significant digits, which fits easily in the 64-byte row.
        std::snprintf(row, sizeof row, "%.0f,%.9g\n", p[0], p[1]);
        out += row;
    }
    return out;
}

bool writeSpectrumCsv(const std::string& path, const std::vector<SpectrumPoint>& curve,
                      const std::string& unit, std::string* error) {
    return writeFileAtomically(path, spectrumCsv(curve, unit), error);
}
