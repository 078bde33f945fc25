// quilleron-inspect: reads molecule files the way the viewer does and prints what it found,
// one JSON object per file and line, for scripts and regression tests.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "model/Molecule.h"
#include "model/Spectrum.h"
#include "model/Vibrations.h"
#include "readers/FormatDispatch.h"
#include "semiempirical/HarmonicFrequencies.h"
#include "semiempirical/Mindo3Calculator.h"
#include "semiempirical/Optimiser.h"

namespace {

const char* const usage =
    R"usage(Usage: quilleron-inspect [--frames] [--mindo3] [--gradient] [--optimise] [--frequencies]
                         [--charge Q] [--debug-file] [--spectrum[=SHAPE][:FWHM]] [FILE...]

Reads each FILE through the viewer's format dispatch (by the ending of its name: xyz; mol
(an MDL V2000 molfile, or else Alchemy MOL), mdl, alc; out, log, gms, mop, g92, g94, g98,
g03, gal, gam, gamout, moo for Gaussian, GAMESS and MOPAC output), perceives bonds as the
viewer does when the file gives none, and writes one JSON object per file on one line (JSON
Lines) to standard output:
  {"file", "dispatch" (1 when a reader took the file and succeeded, else 0), "frameCount",
   "hasGeometry", "bondsFromFile", "atoms": [{"atomicNumber","x","y","z","charge"}],
   "bonds": [{"atomA","atomB","radius"}], "lastEnergy", "convergenceFlags",
   "scanPoints": [{"value","energy"}], "graphRows", "hasVibrations",
   "modes": [{"imaginary","frequency","intensity","displacements","number",
              "translationOrRotation","intensityKmPerMol","intensityUnit"}], "hasForces",
   "forces": [{"atomicNumber","x","y","z"}], "frameEnergies": [...] (one per frame: the
   energy the file prints for it, in its own unit, or null)}
Each mode's "intensity" is as the file prints it; "intensityKmPerMol" is the intensity the
viewer shows: km/mol (GAMESS values x 42.2561), or for MOPAC the squared transition dipole
relative to the strongest vibration, when "intensityUnit" is "relative (MOPAC)". "number" is
the mode's number as the file prints it; "translationOrRotation" is true for the modes the
program itself takes as translations and rotations.
Options:
  --frames    add "frames": [{"energy" (number or null), "energyUnit" ("hartree",
              "kcal/mol", "kJ/mol", "eV", or null when the file gives none), "convergence":
              [{"name","value","threshold","converged"}] (empty when the file prints no
              table for the frame), "scanValue" (number or null), "jobStep" (from 0),
              "atoms": [[x,y,z], ...]}] in file order, and "scanCoordinate" (the name of the
              coordinate a relaxed scan steps, or null).
  -h, --help  show this text and end.
  --mindo3    also run a MINDO/3 calculation on the geometry and add
              "mindo3": {"heatOfFormation" (kcal/mol), "iterations", "converged",
              "energyChange" (eV)}, or "mindo3": {"error": "..."} when MINDO/3 refuses the
              molecule (an element or pair without parameters, coincident atoms, coordinates
              that are not finite).
  --gradient  add "gradient": [[gx,gy,gz], ...], the analytic MINDO/3 gradient of the heat
              of formation in kcal/mol/A, one row per atom (or {"error": "..."} as above).
  --spectrum[=SHAPE][:FWHM]
              add "spectrum": {"lineShape", "fwhm", "scale", "points": [[wavenumber, value],
              ...]}, the infrared spectrum as the viewer plots it: every 1 cm-1 from 0 to the
              plot's upper end (the largest mode + 200 cm-1, at least 4000), values in km/mol
              per cm-1 (relative per cm-1 for MOPAC), each band's area being its intensity.
              SHAPE is lorentzian (the default) or gaussian; FWHM, the full width at half
              maximum, is 1 to 200 cm-1 (default 30). Imaginary modes and translations or
              rotations are not plotted. Example: --spectrum=gaussian:20
  --optimise  minimise the MINDO/3 heat of formation (BFGS with the analytic gradient) until
              the gradient norm is below 0.1 kcal/mol/A, and add "optimised":
              {"heatOfFormation" (kcal/mol), "steps", "converged", "gradientNorm"
              (kcal/mol/A), "atoms": [[x,y,z], ...] (A)}, or {"error": "..."} when the
              molecule is refused (also: one atom, more than 300 atoms, an odd number of
              electrons) or an SCF fails on the way.
  --frequencies
              add "harmonic": {"frequencies": [...] (cm-1, ascending, imaginary ones as
              negative numbers), "modes": [[[dx,dy,dz], ...], ...] (Cartesian displacements
              of each mode, normalised to unit length over all atoms), "stationary" (false
              when the gradient norm is above 0.1 kcal/mol/A: not a stationary point)}, or
              {"error": "..."}. The Hessian comes from central differences of the analytic
              gradient; translations and rotations are projected out. With --optimise the
              frequencies are computed at the optimised geometry.
  --charge Q  the molecule's net charge (an integer, default 0) for all MINDO/3 options.
  --debug-file
              let the engine write its "debug" file (matrices of the last SCF) into the
              working directory.
The MINDO/3 options write no "debug" file unless --debug-file is given.
Numbers read back to the same double. A file that cannot be read, or whose ending no reader
takes, still gets its line (dispatch 0) and a message on standard error.
Exit status: 1 when any file failed, 2 for a malformed option, else 0.
)usage";

// Writes one JSON object a member at a time, each value serialised by nlohmann-json on its
// own, so that no document of the whole molecule is ever built: the same bytes as dumping
// the whole object at once, in a fraction of the memory.
class ObjectWriter {
public:
    using json = nlohmann::ordered_json;
    explicit ObjectWriter(std::ostream& out) : out_(out) { out_ << '{'; }
    ~ObjectWriter() { out_ << '}'; }
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    void member(const char* key, const json& value) {
        name(key);
        out_ << value.dump();
    }
    // An array of `count` records, each made by `record(i)` when it is written.
    template <typename Record> void array(const char* key, std::size_t count, Record record) {
        name(key);
        out_ << '[';
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                out_ << ',';
            out_ << record(i).dump();
        }
        out_ << ']';
    }

private:
    void name(const char* key) {
        if (!first_)
            out_ << ',';
        first_ = false;
        out_ << json(key).dump() << ':';
    }
    std::ostream& out_;
    bool first_ = true;
};

// What the viewer shows of one mode beyond what the file prints: its number, whether the
// program takes it as a translation or rotation, and its intensity in the shown unit.
void addModeDetails(nlohmann::ordered_json& record, const VibrationMode& mode,
                    double shownIntensity) {
    record["number"] = mode.number;
    record["translationOrRotation"] = mode.translationOrRotation;
    record["intensityKmPerMol"] = shownIntensity;
    record["intensityUnit"] = intensityUnitLabel(mode.intensityKind);
}

void describe(ObjectWriter& out, const std::string& file, const Molecule& m, int dispatch) {
    using json = nlohmann::ordered_json;
    out.member("file", file);
    out.member("dispatch", dispatch);
    out.member("frameCount", m.frameCount);
    out.member("hasGeometry", m.hasGeometry);
    out.member("bondsFromFile", m.bondsFromFile);
    out.array("atoms", m.atoms.size(), [&m](std::size_t i) {
        const Atom& a = m.atoms[i];
        return json{{"atomicNumber", a.atomicNumber},
                    {"x", a.x},
                    {"y", a.y},
                    {"z", a.z},
                    {"charge", a.charge}};
    });
    out.array("bonds", m.bonds.size(), [&m](std::size_t i) {
        const Bond& b = m.bonds[i];
        return json{{"atomA", b.atomA}, {"atomB", b.atomB}, {"radius", b.radius}};
    });
    out.member("lastEnergy", m.lastEnergy);
    out.member("convergenceFlags", m.convergenceFlags);
    out.array("scanPoints", static_cast<std::size_t>(std::max(m.scanPointCount, 0)),
              [&m](std::size_t i) {
                  const ScanPoint& p = m.scanPoints[i];
                  return json{{"value", p.value}, {"energy", p.energy}};
              });
    out.array("graphRows", static_cast<std::size_t>(std::max(m.graphRowCount, 0)),
              [&m](std::size_t i) {
                  const auto& row = m.graphRows[i];
                  return json(std::vector<double>(row.begin(), row.begin() + 17));
              });
    out.member("hasVibrations", m.hasVibrations);
    const std::vector<double> shown = shownIntensities(m.modes);
    out.array("modes", m.modes.size(), [&m, &shown](std::size_t i) {
        const VibrationMode& mode = m.modes[i];
        json displacements = json::array();
        for (const Atom& d : mode.displacements)
            displacements.push_back({d.x, d.y, d.z});
        json record{{"imaginary", mode.imaginary},
                    {"frequency", mode.frequency},
                    {"intensity", mode.intensity},
                    {"displacements", displacements}};
        if (i < shown.size())
            addModeDetails(record, mode, shown[i]);
        return record;
    });
    out.member("hasForces", m.hasForces);
    out.array("forces", m.forces.size(), [&m](std::size_t i) {
        const AtomForce& f = m.forces[i];
        return json{{"atomicNumber", f.atomicNumber}, {"x", f.x}, {"y", f.y}, {"z", f.z}};
    });
}

// A number the file may not give (NaN inside the document) as a number or null.
nlohmann::ordered_json numberOrNull(double value) {
    return std::isnan(value) ? nlohmann::ordered_json() : nlohmann::ordered_json(value);
}

// One energy per frame, in file order.
void addFrameEnergies(ObjectWriter& out, const Molecule& m) {
    out.array("frameEnergies", m.frames.size(),
              [&m](std::size_t i) { return numberOrNull(m.frames[i].energy); });
}

// Every frame with what the file prints for it.
void addFrames(ObjectWriter& out, const Molecule& m) {
    using json = nlohmann::ordered_json;
    out.member("scanCoordinate", m.scanCoordinate.empty() ? json() : json(m.scanCoordinate));
    out.array("frames", m.frames.size(), [&m](std::size_t i) {
        const Frame& frame = m.frames[i];
        json convergence = json::array();
        for (const ConvergenceCriterion& c : frame.convergence)
            convergence.push_back({{"name", c.name},
                                   {"value", numberOrNull(c.value)},
                                   {"threshold", numberOrNull(c.threshold)},
                                   {"converged", c.converged}});
        json atoms = json::array();
        for (const Position& p : frame.positions)
            atoms.push_back({p.x, p.y, p.z});
        const char* unit = energyUnitText(frame.energyUnit);
        return json{{"energy", numberOrNull(frame.energy)},
                    {"energyUnit", *unit ? json(unit) : json()},
                    {"convergence", convergence},
                    {"scanValue", numberOrNull(frame.scanValue)},
                    {"jobStep", frame.jobStep},
                    {"atoms", atoms}};
    });
}

// What the MINDO/3 options ask for.
struct EngineOptions {
    bool heat = false;
    bool gradient = false;
    bool optimise = false;
    bool frequencies = false;
    Mindo3::JobSettings settings;
};

// Adds the MINDO/3 results that the options ask for; the engine works on its own copies.
void addMindo3(ObjectWriter& out, const Molecule& m, const EngineOptions& options) {
    using json = nlohmann::ordered_json;
    const bool heat = options.heat, gradient = options.gradient;
    Mindo3Calculator calculator(m.atoms);
    calculator.charge = options.settings.charge;
    calculator.writeDebugFile = options.settings.writeDebugFile;
    const std::string error = calculator.Mindo3Error();
    if (!error.empty()) {
        if (heat)
            out.member("mindo3", json{{"error", error}});
        if (gradient)
            out.member("gradient", json{{"error", error}});
        return;
    }
    const double heatOfFormation = calculator.HeatOfFormation();
    if (heat)
        out.member("mindo3", json{{"heatOfFormation", heatOfFormation},
                                  {"iterations", calculator.iteration},
                                  {"converged", calculator.converged},
                                  {"energyChange", calculator.energyChange}});
    if (gradient) {
        Eigen::MatrixXd g;
        calculator.Gradient(g);
        json rows = json::array();
        for (Eigen::Index a = 0; a < g.rows(); ++a)
            rows.push_back({g(a, 0), g(a, 1), g(a, 2)});
        out.member("gradient", rows);
    }
}

// "--spectrum", "--spectrum=gaussian", "--spectrum:20", "--spectrum=lorentzian:12.5" ...;
// false when the text after "--spectrum" is not of that form or the width is out of range.
bool parseSpectrumOption(std::string_view option, SpectrumSettings& settings) {
    std::string_view rest = option.substr(std::strlen("--spectrum"));
    if (!rest.empty() && rest[0] == '=') {
        rest.remove_prefix(1);
        const std::size_t colon = rest.find(':');
        const std::string_view shape = rest.substr(0, colon);
        if (shape == "gaussian")
            settings.lineShape = LineShape::gaussian;
        else if (shape == "lorentzian")
            settings.lineShape = LineShape::lorentzian;
        else
            return false;
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon);
    }
    if (rest.empty())
        return true;
    if (rest[0] != ':' || rest.size() < 2)
        return false;
    const std::string width(rest.substr(1));
    char* end = nullptr;
    const double fwhm = std::strtod(width.c_str(), &end);
    if (*end != '\0' || !(fwhm >= SpectrumSettings::minFwhm && fwhm <= SpectrumSettings::maxFwhm))
        return false;
    settings.fwhm = fwhm;
    return true;
}

void addSpectrum(ObjectWriter& out, const Molecule& m, const SpectrumSettings& settings) {
    using json = nlohmann::ordered_json;
    const SpectrumSettings s = clampedSettings(settings);
    json points = json::array();
    for (const SpectrumPoint& p : spectrumCurve(m.modes, s))
        points.push_back({p[0], p[1]});
    out.member("spectrum", json{{"lineShape", lineShapeName(s.lineShape)},
                                {"fwhm", s.fwhm},
                                {"scale", s.scale},
                                {"points", points}});
}

// Adds "optimised" and returns the geometry the optimisation ended with (the given one when
// it was refused).
std::vector<Atom> addOptimised(ObjectWriter& out, const std::vector<Atom>& atoms,
                               const Mindo3::JobSettings& settings) {
    using json = nlohmann::ordered_json;
    const Mindo3::OptimisationResult result = Mindo3::optimiseGeometry(atoms, settings);
    if (!result.error.empty()) {
        out.member("optimised", json{{"error", result.error}});
        return result.atoms;
    }
    json positions = json::array();
    for (const Atom& a : result.atoms)
        positions.push_back({a.x, a.y, a.z});
    out.member("optimised", json{{"heatOfFormation", result.heatOfFormation},
                                 {"steps", result.steps},
                                 {"converged", result.converged},
                                 {"gradientNorm", result.gradientNorm},
                                 {"atoms", positions}});
    return result.atoms;
}

void addHarmonic(ObjectWriter& out, const std::vector<Atom>& atoms,
                 const Mindo3::JobSettings& settings) {
    using json = nlohmann::ordered_json;
    const Mindo3::FrequencyResult result = Mindo3::harmonicFrequencies(atoms, settings);
    if (!result.error.empty()) {
        out.member("harmonic", json{{"error", result.error}});
        return;
    }
    json frequencies = json::array();
    json modes = json::array();
    for (const Mindo3::HarmonicMode& mode : result.modes) {
        frequencies.push_back(mode.frequency);
        json displacements = json::array();
        for (const auto& d : mode.displacements)
            displacements.push_back({d[0], d[1], d[2]});
        modes.push_back(displacements);
    }
    out.member(
        "harmonic",
        json{{"frequencies", frequencies}, {"modes", modes}, {"stationary", result.stationary}});
}

// The integer after --charge; false when there is none.
bool parseCharge(const char* text, int& charge) {
    if (text == nullptr)
        return false;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < -1000 || value > 1000)
        return false;
    charge = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int status = 0;
    bool frames = false, spectrum = false;
    SpectrumSettings spectrumSettings;
    EngineOptions engine;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--frames") == 0) {
            frames = true;
        } else if (std::strncmp(argv[i], "--spectrum", std::strlen("--spectrum")) == 0) {
            spectrum = true;
            if (!parseSpectrumOption(argv[i], spectrumSettings)) {
                std::fprintf(stderr,
                             "quilleron-inspect: %s: expected --spectrum[=lorentzian|gaussian]"
                             "[:FWHM] with FWHM from 1 to 200 cm-1\n",
                             argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--mindo3") == 0) {
            engine.heat = true;
        } else if (std::strcmp(argv[i], "--gradient") == 0) {
            engine.gradient = true;
        } else if (std::strcmp(argv[i], "--optimise") == 0) {
            engine.optimise = true;
        } else if (std::strcmp(argv[i], "--frequencies") == 0) {
            engine.frequencies = true;
        } else if (std::strcmp(argv[i], "--debug-file") == 0) {
            engine.settings.writeDebugFile = true;
        } else if (std::strcmp(argv[i], "--charge") == 0) {
            if (!parseCharge(i + 1 < argc ? argv[i + 1] : nullptr, engine.settings.charge)) {
                std::fputs("quilleron-inspect: --charge needs an integer\n", stderr);
                return 2;
            }
            ++i;
        } else {
            files.emplace_back(argv[i]);
        }
    }
    for (const std::string& file : files) {
        OpenedFile opened = openMoleculeFile(file);
        const int dispatch = opened.dispatch;
        const std::unique_ptr<Molecule> molecule = std::move(opened.molecule);
        if (dispatch == 0) {
            std::fprintf(stderr, "quilleron-inspect: %s\n", opened.error.c_str());
            status = 1;
        }
        {
            ObjectWriter line(std::cout);
            describe(line, file, *molecule, dispatch);
            addFrameEnergies(line, *molecule);
            if (frames)
                addFrames(line, *molecule);
            if (spectrum)
                addSpectrum(line, *molecule, spectrumSettings);
            if (engine.heat || engine.gradient)
                addMindo3(line, *molecule, engine);
            std::vector<Atom> geometry = molecule->atoms;
            if (engine.optimise)
                geometry = addOptimised(line, geometry, engine.settings);
            if (engine.frequencies)
                addHarmonic(line, geometry, engine.settings);
        }
        std::cout << '\n';
    }
    return status;
}
