// quilleron-inspect: reads molecule files the way the viewer does and prints what it found,
// one JSON object per file and line, for scripts and regression tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Molecule.h"
#include "model/Spectrum.h"
#include "readers/FormatDispatch.h"
#include "tools/InspectJson.h"

namespace {

// Printed for -h or --help, followed by the list of formats from formatListing.
const char* const usage =
    R"usage(Usage: quilleron-inspect [--frames] [--orbitals] [--mindo3] [--gradient] [--optimise]
                         [--frequencies] [--charge Q] [--debug-file]
                         [--spectrum[=SHAPE][:FWHM]] [--record K] [--frame K]
                         [FILE...]

Reads each FILE through the viewer's format dispatch (the formats are listed at the end),
perceives bonds as the viewer does when the file gives none, and writes one JSON object per
file on one line (JSON Lines) to standard output:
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
"summary" holds what the file says about its run, each key only where the file gives it:
"file", "program", "programVersion", "jobTypes" (one per job step: "single point",
"optimisation", "frequencies", "scan", "IRC"), "method", "basis", "charge", "multiplicity",
"formula" (Hill order), "atoms", "frames", "finalEnergy": {"value","unit","label"},
"optimisation": {"converged","steps"}, "imaginaryFrequencies": {"count","lowest" (cm-1,
negative)}, "zeroPointCorrection" (hartree), "thermochemistry": {"thermalEnergyCorrection",
"enthalpyCorrection","gibbsCorrection","enthalpy","freeEnergy" (hartree), "temperature" (K),
"pressure" (atm)}, "dipole" (Debye). "cell" holds the cell when the file gives one:
{"a","b","c" (angstrom), "alpha","beta","gamma" (degrees), "vectors": [[x,y,z], ...]
(angstrom)}, or only the vectors [[x,y,z], ...] for a chain or a slab (one or two vectors);
"spaceGroup" the space group a crystal file names. "records" is the number of structures
of a file whose structures differ (an SD or mol2 file of several molecules), 1 for a file
of one structure, however many frames it has; "title" and "data" ([{"name","value"}]: an
SD record's data items) are those of the shown record, where the file gives them.
Options:
  --frames    add "frames": [{"energy" (number or null), "energyUnit" ("hartree",
              "kcal/mol", "kJ/mol", "eV", or null when the file gives none), "convergence":
              [{"name","value","threshold","converged"}] (empty when the file prints no
              table for the frame), "scanValue" (number or null), "jobStep" (from 0),
              "atoms": [[x,y,z], ...]}] in file order, and "scanCoordinate" (the name of the
              coordinate a relaxed scan steps, or null).
  -h, --help  show this text and end.
  --record K  show the K-th record (from 1) of a file of several structures.
  --frame K   show the K-th frame (from 1) instead of the last.
  --orbitals  add "orbitals": the file's own orbitals, or null when it carries none:
              {"basisFunctions", "functions" ("pure", "cartesian" or "mixed"), "convention"
              (the writing program's convention applied in reading, or "standard"),
              "orthonormalityDeviation" (the largest |C^T S C - 1| with our own overlap
              integrals; null without coefficients), "sets": one per spin [{"spin"
              ("restricted", "alpha" or "beta"), "energies" (hartree), "occupations",
              "symmetries" (as printed, "" where none), "homo" (1-based number, null when
              nothing is occupied), "coefficients" (false when the file prints energies
              only)}]}, with "warning" when no convention makes the orbitals orthonormal and
              "error" ("file:line: what") when a basis or orbital block could not be read
              (its orbitals are then left out).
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

// "--spectrum", "--spectrum=gaussian", "--spectrum:20", "--spectrum=lorentzian:12.5" ...;
// false when the text after "--spectrum" is not of that form or the width is out of range.
bool parseSpectrumOption(std::string_view option, SpectrumSettings& settings) {
    // Traced for "--spectrum=gaussian:20": rest becomes "=gaussian:20", shape "gaussian", then
    // rest ":20" and width "20", so fwhm is 20. "--spectrum:12.5" skips the shape part, and
    // "--spectrum=gaussian" returns true with the width unchanged.
    std::string_view rest = option.substr(std::strlen("--spectrum"));
    if (!rest.empty() && rest[0] == '=') {
        rest.remove_prefix(1);
        const std::size_t colon = rest.find(':');
        const std::string_view shape = rest.substr(0, colon);
        // An empty shape, as in "--spectrum=" or "--spectrum=:20", matches neither name and is
        // refused.
        if (shape == "gaussian")
            settings.lineShape = LineShape::gaussian;
        else if (shape == "lorentzian")
            settings.lineShape = LineShape::lorentzian;
        else
            return false;
        // The colon is kept so that the width check below still sees it.
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon);
    }
    if (rest.empty())
        return true;
    // Anything else after "--spectrum", such as "--spectrumX", or a bare ":" is refused.
    if (rest[0] != ':' || rest.size() < 2)
        return false;
    const std::string width(rest.substr(1));
    char* end = nullptr;
    const double fwhm = std::strtod(width.c_str(), &end);
    // The negated range test also refuses NaN, since every comparison with it is false; trailing
    // text such as "20x" is refused by the end test.
    if (*end != '\0' || !(fwhm >= SpectrumSettings::minFwhm && fwhm <= SpectrumSettings::maxFwhm))
        return false;
    settings.fwhm = fwhm;
    return true;
}

// The positive integer after --record or --frame; false when there is none.
bool parsePosition(const char* text, std::size_t& position) {
    // Same rule as in quilleron-convert: a whole number of at least 1 and nothing else; position
    // is left as it was on failure.
    if (text == nullptr)
        return false;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1)
        return false;
    position = static_cast<std::size_t>(value);
    return true;
}

// Shows the record and frame asked for; false, with a message, when the file has no such.
bool showAsked(Molecule& molecule, const std::string& file, std::size_t record, std::size_t frame) {
    // Zero for either means leave it as the file opened. The record is shown first, so the frame
    // count is that of the chosen record.
    const std::size_t records = molecule.records.empty() ? 1 : molecule.records.size();
    if (record > records) {
        std::fprintf(stderr, "quilleron-inspect: %s has %zu record(s), no record %zu\n",
                     file.c_str(), records, record);
        return false;
    }
    if (record > 0)
        molecule.showRecord(record - 1);
    const std::size_t frames = molecule.frames.empty() ? 1 : molecule.frames.size();
    if (frame > frames) {
        std::fprintf(stderr, "quilleron-inspect: %s has %zu frame(s), no frame %zu\n", file.c_str(),
                     frames, frame);
        return false;
    }
    if (frame > 0)
        molecule.showFrame(frame - 1);
    return true;
}

// The integer after --charge; false when there is none.
bool parseCharge(const char* text, int& charge) {
    // strtol takes a leading sign, so "+2" and "-1" pass, while "2.0" and values beyond ±1000 are
    // refused.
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
    InspectOptions options;
    std::size_t record = 0, frame = 0; // 0: as the file opens
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        // Help ends the program at once, even after file names; nothing is read or written.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            std::fputs(formatListing().c_str(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--frames") == 0) {
            options.frames = true;
        } else if (std::strcmp(argv[i], "--orbitals") == 0) {
            options.orbitals = true;
        } else if (std::strncmp(argv[i], "--spectrum", std::strlen("--spectrum")) == 0) {
            options.spectrum = true;
            if (!parseSpectrumOption(argv[i], options.spectrumSettings)) {
                std::fprintf(stderr,
                             "quilleron-inspect: %s: expected --spectrum[=lorentzian|gaussian]"
                             "[:FWHM] with FWHM from 1 to 200 cm-1\n",
                             argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--mindo3") == 0) {
            options.heat = true;
        } else if (std::strcmp(argv[i], "--gradient") == 0) {
            options.gradient = true;
        } else if (std::strcmp(argv[i], "--optimise") == 0) {
            options.optimise = true;
        } else if (std::strcmp(argv[i], "--frequencies") == 0) {
            options.frequencies = true;
        } else if (std::strcmp(argv[i], "--debug-file") == 0) {
            options.settings.writeDebugFile = true;
        } else if (std::strcmp(argv[i], "--record") == 0 || std::strcmp(argv[i], "--frame") == 0) {
            // The third character tells "--record" ('r') from "--frame" ('f').
            std::size_t& position = argv[i][2] == 'r' ? record : frame;
            if (!parsePosition(i + 1 < argc ? argv[i + 1] : nullptr, position)) {
                std::fprintf(stderr, "quilleron-inspect: %s needs a number from 1\n", argv[i]);
                return 2;
            }
            ++i;
        } else if (std::strcmp(argv[i], "--charge") == 0) {
            if (!parseCharge(i + 1 < argc ? argv[i + 1] : nullptr, options.settings.charge)) {
                std::fputs("quilleron-inspect: --charge needs an integer\n", stderr);
                return 2;
            }
            ++i;
        } else {
            // Any other argument, including an unknown one starting with a dash, is taken as a
            // file name and then gets its own line, with dispatch 0 when no reader takes it.
            files.emplace_back(argv[i]);
        }
    }
    // One buffer serves all files; its destructor flushes whatever is left at the end.
    JsonOutput out(stdout);
    for (const std::string& file : files) {
        // Each file is opened and handled on its own, so a failure in one does not stop the next.
        OpenedFile opened = openMoleculeFile(file);
        const int dispatch = opened.dispatch;
        const std::unique_ptr<Molecule> molecule = std::move(opened.molecule);
        // The record and frame are applied only when a reader took the file. Asking for one the
        // file lacks marks the run as failed, but the file's line is still written.
        if (dispatch != 0 && !showAsked(*molecule, file, record, frame))
            status = 1;
        if (dispatch == 0) {
            std::fprintf(stderr, "quilleron-inspect: %s\n", opened.error.c_str());
            status = 1;
        }
        // Every file gets a line, whether or not it was read or the record or frame asked for
        // existed.
        writeInspection(out, file, *molecule, dispatch, options);
        out.flush(); // each line reaches the stream whole, after its file's messages
    }
    // 1 when any file failed to read or lacked the record or frame asked for, else 0.
    return status;
}
