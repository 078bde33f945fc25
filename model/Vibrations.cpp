// Intensities of normal modes as the viewer shows them, from what each program prints.
#include "model/Vibrations.h"

#include <algorithm>
#include <cmath>

namespace {

// MOPAC gives no absolute intensity: its squared transition dipoles are taken relative to
// that of the strongest real vibration.
double strongestDipoleSquared(const std::vector<VibrationMode>& modes) {
    double strongest = 0.0;
    for (const VibrationMode& m : modes)
        if (m.intensityKind == IntensityKind::mopacTransitionDipole && !m.translationOrRotation &&
            std::isfinite(m.intensity))
            strongest = std::max(strongest, m.intensity * m.intensity);
    return strongest;
}

double shown(const VibrationMode& m, double strongestDipole2) {
    switch (m.intensityKind) {
    case IntensityKind::none:
        return 0.0;
    case IntensityKind::kmPerMol:
        return m.intensity;
    case IntensityKind::debyeSquaredPerAmuAngstromSquared:
        return m.intensity * kmPerMolPerGamessUnit;
    case IntensityKind::mopacTransitionDipole:
        return strongestDipole2 > 0.0 ? m.intensity * m.intensity / strongestDipole2 : 0.0;
    }
    return 0.0;
}

} // namespace

const char* intensityUnitLabel(IntensityKind kind) {
    return kind == IntensityKind::mopacTransitionDipole ? "relative (MOPAC)" : "km/mol";
}

const char* intensityUnitLabel(const std::vector<VibrationMode>& modes) {
    const bool mopac = std::any_of(modes.begin(), modes.end(), [](const VibrationMode& m) {
        return m.intensityKind == IntensityKind::mopacTransitionDipole;
    });
    return intensityUnitLabel(mopac ? IntensityKind::mopacTransitionDipole
                                    : IntensityKind::kmPerMol);
}

std::vector<double> shownIntensities(const std::vector<VibrationMode>& modes) {
    const double strongest = strongestDipoleSquared(modes);
    std::vector<double> out;
    out.reserve(modes.size());
    for (const VibrationMode& m : modes)
        out.push_back(shown(m, strongest));
    return out;
}

double shownIntensity(const std::vector<VibrationMode>& modes, std::size_t index) {
    if (index >= modes.size())
        return 0.0;
    const VibrationMode& m = modes[index];
    return shown(m, m.intensityKind == IntensityKind::mopacTransitionDipole
                        ? strongestDipoleSquared(modes)
                        : 0.0);
}
