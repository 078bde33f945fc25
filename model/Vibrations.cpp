// Intensities of normal modes as the viewer shows them, from what each program prints; the
// displaced geometries, arrows and animation file of a mode.
#include "model/Vibrations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/AtomicFile.h"

namespace {

// MOPAC gives no absolute intensity: its squared transition dipoles are taken relative to
// that of the strongest real vibration.
double strongestDipoleSquared(const std::vector<VibrationMode>& modes) {
    // Squaring removes the sign of the dipole. Only MOPAC modes that are real vibrations and have
    // a finite value count. With none of them the result stays 0, and shown() then gives 0 for
    // every MOPAC mode.
    double strongest = 0.0;
    for (const VibrationMode& m : modes)
        if (m.intensityKind == IntensityKind::mopacTransitionDipole && !m.translationOrRotation &&
            std::isfinite(m.intensity))
            strongest = std::max(strongest, m.intensity * m.intensity);
    return strongest;
}

// Example: a GAMESS value of 1.0 shows as 42.2561. A MOPAC dipole of 0.5 against a strongest
// square of 1.0 shows as 0.25. Translation or rotation modes are left out of the maximum, so their
// ratio can exceed 1.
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
    // Reached only for a kind outside the enumerators, which then shows as 0.
    return 0.0;
}

} // namespace

const char* intensityUnitLabel(IntensityKind kind) {
    return kind == IntensityKind::mopacTransitionDipole ? "relative (MOPAC)" : "km/mol";
}

// A single MOPAC mode labels the whole list as relative. An empty list gives "km/mol".
const char* intensityUnitLabel(const std::vector<VibrationMode>& modes) {
    const bool mopac = std::any_of(modes.begin(), modes.end(), [](const VibrationMode& m) {
        return m.intensityKind == IntensityKind::mopacTransitionDipole;
    });
    return intensityUnitLabel(mopac ? IntensityKind::mopacTransitionDipole
                                    : IntensityKind::kmPerMol);
}

// The strongest square is found once, so every MOPAC mode is divided by the same value in one pass
// over the list.
std::vector<double> shownIntensities(const std::vector<VibrationMode>& modes) {
    const double strongest = strongestDipoleSquared(modes);
    std::vector<double> out;
    out.reserve(modes.size());
    for (const VibrationMode& m : modes)
        out.push_back(shown(m, strongest));
    return out;
}

// The list is scanned for the strongest square only when this mode is MOPAC, because the other
// kinds ignore that argument. An out-of-range index gives 0.
double shownIntensity(const std::vector<VibrationMode>& modes, std::size_t index) {
    if (index >= modes.size())
        return 0.0;
    const VibrationMode& m = modes[index];
    return shown(m, m.intensityKind == IntensityKind::mopacTransitionDipole
                        ? strongestDipoleSquared(modes)
                        : 0.0);
}

// --- a mode in motion ---------------------------------------------------------------------

namespace {

constexpr double pi = 3.14159265358979323846;

double length(const Atom& d) {
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

std::vector<Position> atomPositions(const Molecule& molecule) {
    std::vector<Position> positions;
    positions.reserve(molecule.atoms.size());
    for (const Atom& a : molecule.atoms)
        positions.push_back({a.x, a.y, a.z});
    return positions;
}

} // namespace

// Displacements of non-finite length are skipped. A mode with no displacements gives 0, which the
// callers below treat as no motion.
double largestDisplacement(const Molecule& molecule, std::size_t modeIndex) {
    if (modeIndex >= molecule.modes.size())
        return 0.0;
    double largest = 0.0;
    for (const Atom& d : molecule.modes[modeIndex].displacements) {
        const double l = length(d);
        if (std::isfinite(l) && l > largest)
            largest = l;
    }
    return largest;
}

// A zero largest displacement, or a non-finite phase or amplitude, returns the atoms' positions
// unchanged. Example: amplitude 0.25, sin 1 and largest 0.5 give factor 0.5.
std::vector<Position> displacedPositions(const Molecule& molecule, std::size_t modeIndex,
                                         double phaseRadians, double amplitudeAngstrom) {
    std::vector<Position> positions = atomPositions(molecule);
    const double largest = largestDisplacement(molecule, modeIndex);
    if (!(largest > 0.0) || !std::isfinite(phaseRadians) || !std::isfinite(amplitudeAngstrom))
        return positions;
    const double factor = amplitudeAngstrom * std::sin(phaseRadians) / largest;
    const std::vector<Atom>& d = molecule.modes[modeIndex].displacements;
    // Bounded by both sizes. Atoms without a displacement stay in place, and extra displacements
    // are ignored.
    for (std::size_t i = 0; i < positions.size() && i < d.size(); ++i) {
        if (!std::isfinite(length(d[i])))
            continue;
        positions[i].x += factor * d[i].x;
        positions[i].y += factor * d[i].y;
        positions[i].z += factor * d[i].z;
    }
    return positions;
}

// Starts with one zero vector per atom. Example: longestAngstrom 1.0 and largest 0.2 give factor
// 5, so (0.1, 0, 0) becomes (0.5, 0, 0). Entries of non-finite length stay zero.
std::vector<Position> displacementArrows(const Molecule& molecule, std::size_t modeIndex,
                                         double longestAngstrom) {
    std::vector<Position> arrows(molecule.atoms.size());
    const double largest = largestDisplacement(molecule, modeIndex);
    if (!(largest > 0.0) || !std::isfinite(longestAngstrom))
        return arrows;
    const double factor = longestAngstrom / largest;
    const std::vector<Atom>& d = molecule.modes[modeIndex].displacements;
    for (std::size_t i = 0; i < arrows.size() && i < d.size(); ++i)
        if (std::isfinite(length(d[i])))
            arrows[i] = {factor * d[i].x, factor * d[i].y, factor * d[i].z};
    return arrows;
}

namespace {

// Returns empty unless there is exactly one force per atom and the scale is finite. A single
// non-finite product becomes a zero arrow instead of emptying the whole result.
std::vector<Position> arrowsOf(const std::vector<AtomForce>& forces, const Molecule& molecule,
                               double angstromPerForceUnit) {
    std::vector<Position> arrows;
    if (forces.size() != molecule.atoms.size() || !std::isfinite(angstromPerForceUnit))
        return arrows;
    // A gradient points uphill; the force is its negative.
    const double factor =
        molecule.forcesAreGradients ? -angstromPerForceUnit : angstromPerForceUnit;
    arrows.reserve(forces.size());
    for (const AtomForce& f : forces) {
        Position p{factor * f.x, factor * f.y, factor * f.z};
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            p = {};
        arrows.push_back(p);
    }
    return arrows;
}

} // namespace

std::vector<Position> forceArrows(const Molecule& molecule, double angstromPerForceUnit) {
    return arrowsOf(molecule.forces, molecule, angstromPerForceUnit);
}

// A frame past the end gives the same empty result as a mismatched force count.
std::vector<Position> frameForceArrows(const Molecule& molecule, std::size_t frame,
                                       double angstromPerForceUnit) {
    if (frame >= molecule.frames.size())
        return {};
    return arrowsOf(molecule.frames[frame].forces, molecule, angstromPerForceUnit);
}

// The "i" comes only from the imaginary flag, and the stored frequency is printed as it is.
// Example: 123.44 flagged imaginary gives "123.4i cm-1".
std::string modeFrequencyText(const VibrationMode& mode) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f%s cm-1", mode.frequency, mode.imaginary ? "i" : "");
    return text;
}

// Each frame holds the atom count, a comment line and one line per atom. Frame k uses phase 2 pi k
// / 20. Frames 1 and 11 (sin 0 and sin pi) are the equilibrium, frame 6 is the positive turning
// point and frame 16 the negative one. The mode number is the file's own when it is positive, else
// index + 1.
std::string modeAnimationXyz(const Molecule& molecule, std::size_t modeIndex,
                             double amplitudeAngstrom) {
    std::string out;
    if (modeIndex >= molecule.modes.size())
        return out;
    const VibrationMode& mode = molecule.modes[modeIndex];
    const int number = mode.number > 0 ? mode.number : static_cast<int>(modeIndex) + 1;
    char line[160];
    for (int k = 0; k < modeFramesPerPeriod; ++k) {
        const double phase = 2.0 * pi * k / modeFramesPerPeriod;
        const std::vector<Position> positions =
            displacedPositions(molecule, modeIndex, phase, amplitudeAngstrom);
        out += std::to_string(positions.size()) + "\n";
        std::snprintf(line, sizeof line, "mode %d: %s, amplitude %.3f A, frame %d/%d\n", number,
                      modeFrequencyText(mode).c_str(), amplitudeAngstrom, k + 1,
                      modeFramesPerPeriod);
        out += line;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            // Indexing atoms is within range because displacedPositions returns one position per
            // atom.
            const std::string symbol = elementSymbolText(molecule.atoms[i].atomicNumber);
            std::snprintf(line, sizeof line, "%-2s %14.8f %14.8f %14.8f\n", symbol.c_str(),
                          positions[i].x, positions[i].y, positions[i].z);
            out += line;
        }
    }
    return out;
}

// The index is checked here so that an invalid mode reports an error rather than writing an empty
// animation.
bool writeModeAnimationXyz(const std::string& path, const Molecule& molecule, std::size_t modeIndex,
                           double amplitudeAngstrom, std::string& error) {
    if (modeIndex >= molecule.modes.size()) {
        error = "no mode selected";
        return false;
    }
    return writeFileAtomically(path, modeAnimationXyz(molecule, modeIndex, amplitudeAngstrom),
                               &error);
}
