// Output files of xtb: its table of markers and the handlers of its blocks. xtb prints no
// geometry of its own but the final structure of an optimisation (a single point or a
// Hessian run carries its geometry only in the input file, which the output names and which
// is read in its place); the optimiser's last cycle, printed before that structure, gives the
// frame's convergence.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Orbitals.h"
#include "readers/orbitals/OrbitalReading.h"
#include "readers/outputs/OutputBlocks.h"

namespace output {
namespace {

constexpr std::size_t xtbLineLimit = 255;
constexpr double angstromPerBohr = 0.52917726; // as xtb converts

std::optional<double> number(std::string_view field) {
    return text::parseDouble(field);
}

// The line that ended a table was written whole: a blank line, or one with more after it
// (the last line of a file cut short may be the start of one more row).
bool wholeLine(OutputScan& scan) {
    return scan.blank() || !scan.atEnd();
}

// xtb writes element symbols in either case ("C", "c", "cl").
int elementOfSymbol(std::string_view field) {
    std::string symbol;
    for (char c : field) {
        if (!std::isalpha(static_cast<unsigned char>(c)) || symbol.size() == 2)
            break;
        symbol += symbol.empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                                 : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (symbol.empty())
        return 0;
    const int number = atomicNumberFromSymbol(symbol, 0);
    if (symbol.size() == 2 && elementSymbolText(number) != symbol)
        return 0; // "Xx": no such element, not its first letter's
    return number;
}

void addJobType(Molecule& m, const char* type) {
    auto& jobs = m.summary.jobTypes;
    if (std::find(jobs.begin(), jobs.end(), type) == jobs.end())
        jobs.push_back(type);
}

// Rows stored as a frame once the whole table was read; the optimiser's criteria go with it
// when its cycles printed them.
void storeFrame(OutputScan& scan, const std::vector<Atom>& atoms) {
    if (atoms.empty())
        return;
    std::vector<ConvergenceCriterion>& pending = scan.state().pendingConvergence;
    if (std::any_of(pending.begin(), pending.end(),
                    [](const ConvergenceCriterion& c) { return std::isnan(c.value); }))
        pending.clear();
    for (std::size_t i = 0; i < atoms.size(); ++i)
        scan.storeFrameAtom(i, atoms[i]);
    scan.endFrame();
}

// A structure in one of the formats xtb reads and writes, from the next line on: XYZ,
//   "20"  " xtb: 6.6.1 (8d0f1dd)"
//   "C            0.23214923366237       -1.39278258168054       -0.00000000000218"
// Turbomole's coordinates in bohr,
//   "$coord"  "    0.43869   -2.63198    0.00000      c"  ...  "$end"
// or an MDL V2000 molfile (title, program and comment lines, then the counts line),
//   "  6  5  0     0  0            999 V2000"
//   "   -0.7460    0.0210    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0"
// Lines of '=' before it are passed over. The rows, once they are whole: a last row is whole
// when a line follows it, or, with `wholeFile`, when the file ends after it.
std::vector<Atom> structureRows(OutputScan& scan, bool wholeFile) {
    const auto whole = [&scan, wholeFile] { return wholeFile || wholeLine(scan); };
    std::vector<Atom> atoms;
    const auto add = [&atoms](int element, double x, double y, double z) {
        Atom atom;
        atom.atomicNumber = element;
        atom.x = x;
        atom.y = y;
        atom.z = z;
        atoms.push_back(atom);
    };
    bool first = true;
    for (int k = 0; k < 6 && scan.next(xtbLineLimit); ++k) {
        const std::string_view line = scan.line();
        const text::Fields f(line);
        if (f.size() == 1 && f[0].find_first_not_of('=') == std::string_view::npos)
            continue;
        if (first && f.size() == 1 && isInteger(f[0])) {
            const int count = intField(f[0]);
            if (count <= 0 || !scan.next(xtbLineLimit))
                return {};
            for (int i = 0; i < count; ++i) {
                if (!scan.next(xtbLineLimit))
                    return {};
                const text::Fields r(scan.line());
                const auto x = number(r[1]), y = number(r[2]), z = number(r[3]);
                const int element = elementOfSymbol(r[0]);
                if (!x || !y || !z || element <= 0)
                    return {};
                add(element, *x, *y, *z);
            }
            return whole() ? atoms : std::vector<Atom>{};
        }
        if (first && f[0] == "$coord") {
            while (scan.next(xtbLineLimit)) {
                const text::Fields r(scan.line());
                if (!r[0].empty() && r[0][0] == '$')
                    return atoms;
                const auto x = number(r[0]), y = number(r[1]), z = number(r[2]);
                const int element = elementOfSymbol(r[3]);
                if (!x || !y || !z || element <= 0)
                    return {};
                add(element, *x * angstromPerBohr, *y * angstromPerBohr, *z * angstromPerBohr);
            }
            return {};
        }
        first = false;
        // The counts line: the atoms in columns 1-3, the version at the end.
        if (contains(line, "V2000")) {
            const auto count = text::parseInt(text::column(line, 0, 3));
            if (!count || *count <= 0)
                return {};
            for (int i = 0; i < *count; ++i) {
                if (!scan.next(xtbLineLimit))
                    return {};
                // Fixed columns: x, y and z ten characters each, the symbol after a blank.
                const std::string_view row = scan.line();
                const auto x = number(text::column(row, 0, 10));
                const auto y = number(text::column(row, 10, 10));
                const auto z = number(text::column(row, 20, 10));
                const int element = elementOfSymbol(text::Fields(text::column(row, 30, 4))[0]);
                if (!x || !y || !z || element <= 0)
                    return {};
                add(element, *x, *y, *z);
            }
            return whole() ? atoms : std::vector<Atom>{};
        }
    }
    return {};
}

//  ================
//   final structure:
//  ================
// The optimised structure, in the format of the input.
void readFinalStructure(OutputScan& scan) {
    storeFrame(scan, structureRows(scan, false));
}

//           coordinate file            : dvb_sp.xyz
// The input structure, named for a run that prints none of its own.
void readCoordinateFileName(OutputScan& scan) {
    const std::string_view line = scan.line();
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !wholeLine(scan))
        return;
    std::string_view name = text::trimLeft(line.substr(colon + 1));
    while (!name.empty() && text::isBlank(name.back()))
        name.remove_suffix(1);
    scan.state().coordinateFile = std::string(name);
}

// The optimiser's thresholds, printed in its setup, and the values of its last cycle are the
// convergence of the final structure printed after them (held as the pending criteria:
// "energy change" first, then "gradient norm"; a value not yet printed is NaN).
//   ":   energy convergence         0.5000000E-05 Eh   :"
//   ":   grad. convergence          0.1000000E-02 Eh/α :"
std::vector<ConvergenceCriterion>& optimiserCriteria(OutputScan& scan) {
    std::vector<ConvergenceCriterion>& pending = scan.state().pendingConvergence;
    if (pending.size() != 2) {
        constexpr double notYet = std::numeric_limits<double>::quiet_NaN();
        // xtb's "normal" level, for a setup that does not print them.
        pending = {{SharedName("energy change"), notYet, 5e-6, false},
                   {SharedName("gradient norm"), notYet, 1e-3, false}};
    }
    return pending;
}

void readEnergyThreshold(OutputScan& scan) {
    if (const auto t = number(after(scan.line(), "energy convergence")))
        optimiserCriteria(scan)[0].threshold = *t;
}

void readGradientThreshold(OutputScan& scan) {
    if (const auto t = number(after(scan.line(), "grad. convergence")))
        optimiserCriteria(scan)[1].threshold = *t;
}

// One cycle of the optimiser:
//   " * total energy  :   -26.4382425 Eh     change       -0.4673027E-05 Eh"
//   "   gradient norm :     0.0005969 Eh/α   predicted    -0.3220710E-05 ( -31.08%)"
void readCycleEnergy(OutputScan& scan) {
    const auto change = number(after(scan.line(), "change"));
    if (!change || !scan.next(xtbLineLimit))
        return;
    const auto gradient = number(after(scan.line(), "gradient norm :"));
    if (!gradient || scan.atEnd())
        return;
    std::vector<ConvergenceCriterion>& criteria = optimiserCriteria(scan);
    criteria[0].value = std::fabs(*change);
    criteria[0].converged = criteria[0].value < criteria[0].threshold;
    criteria[1].value = *gradient;
    criteria[1].converged = criteria[1].value < criteria[1].threshold;
}

// "          | TOTAL ENERGY              -26.438242468348 Eh   |"
// The energy of the last geometry; the box also holds the thermochemistry of a Hessian run.
void readTotalBox(OutputScan& scan) {
    if (scan.atEnd())
        return; // a last line may be cut short
    const std::string_view line = scan.line();
    FileSummary& summary = scan.molecule.summary;
    if (const auto energy = number(after(line, "TOTAL ENERGY"))) {
        scan.replaceEnergy(*energy, EnergyUnit::hartree);
        scan.molecule.lastEnergy = *energy;
        summary.finalEnergy = PrintedEnergy{*energy, "hartree", "TOTAL ENERGY"};
    }
}

void readTotalEnthalpy(OutputScan& scan) {
    if (const auto h = number(after(scan.line(), "TOTAL ENTHALPY")))
        scan.molecule.summary.enthalpy = *h;
}

void readTotalFreeEnergy(OutputScan& scan) {
    if (const auto g = number(after(scan.line(), "TOTAL FREE ENERGY")))
        scan.molecule.summary.freeEnergy = *g;
}

// "         :: zero point energy           0.161236858990 Eh   ::"
void readZeroPointEnergy(OutputScan& scan) {
    if (const auto zpe = number(after(scan.line(), "zero point energy")))
        scan.molecule.summary.zeroPointCorrection = *zpe;
}

// "          :  Hamiltonian                  GFN2-xTB          :"
void readHamiltonian(OutputScan& scan) {
    const text::Fields f(after(scan.line(), "Hamiltonian"));
    if (!f[0].empty() && f[0] != ":")
        scan.molecule.summary.method = std::string(f[0]);
}

// "     #   Z          covCN         q      C6AA      α(0)"
// "     1   6 C        2.970     0.013    27.717     8.636"
// The partial charge is the column headed "q"; the rows hold the element symbol beside Z.
void readCharges(OutputScan& scan) {
    const text::Fields heading(scan.line());
    std::size_t column = 0;
    for (std::size_t i = 0; i < heading.size(); ++i)
        if (heading[i] == "q")
            column = i + 1;
    if (column == 0)
        return;
    std::vector<double> charges;
    while (scan.next(xtbLineLimit)) {
        const text::Fields f(scan.line());
        if (!isInteger(f[0]) || f.size() <= column) {
            if (wholeLine(scan))
                scan.noteChargeTable("mulliken", std::move(charges));
            return;
        }
        charges.push_back(text::parseDouble(f[column]).value_or(0.0));
    }
}

// " projected vibrational frequencies (cm⁻¹)"
// "eigval :       -0.00    -0.00    -0.00    -0.00     0.00     0.00"
// "eigval :       26.15    39.77   119.21   179.62   263.40   269.49"
// The six (five) modes printed as zero are the projected translations and rotations. The
// table is printed again in the frequency printout: each replaces the modes before it.
void readFrequencies(OutputScan& scan) {
    Molecule& m = scan.molecule;
    std::vector<VibrationMode> modes;
    bool ended = false;
    while (scan.next(xtbLineLimit)) {
        if (!contains(scan.line(), "eigval")) {
            ended = wholeLine(scan);
            break;
        }
        const text::Fields f(after(scan.line(), ":"));
        for (std::size_t j = 0; j < f.size(); ++j) {
            const auto value = number(f[j]);
            if (!value)
                break;
            VibrationMode mode;
            mode.number = static_cast<int>(modes.size()) + 1;
            mode.frequency = std::fabs(*value);
            mode.imaginary = *value < 0.0 && mode.frequency >= 0.005 ? 1 : 0;
            mode.translationOrRotation = mode.frequency < 0.005;
            modes.push_back(std::move(mode));
        }
    }
    if (modes.empty() || !ended)
        return;
    m.modes = std::move(modes);
    m.modesFrame = m.frames.empty() ? 0 : m.frames.size() - 1;
    m.hasVibrations = 1;
    addJobType(m, "frequencies");
}

// " IR intensities (km·mol⁻¹)"
// "   1:  0.00   2:  0.00 ...  58:  0.00  59:102.62  60:  0.00"
// A number may follow its mode's colon without a blank.
void readIntensities(OutputScan& scan) {
    Molecule& m = scan.molecule;
    std::vector<std::pair<std::size_t, double>> intensities;
    while (scan.next(xtbLineLimit)) {
        std::string_view rest = scan.line();
        const std::size_t first = rest.find(':');
        if (first == std::string_view::npos || !isInteger(text::Fields(rest.substr(0, first))[0]))
            break;
        for (std::size_t colon = first; colon != std::string_view::npos; colon = rest.find(':')) {
            const text::Fields before(rest.substr(0, colon));
            const int n = intField(before[before.size() > 0 ? before.size() - 1 : 0]);
            rest = rest.substr(colon + 1);
            const auto value = number(text::Fields(rest)[0]);
            if (n >= 1 && value)
                intensities.emplace_back(static_cast<std::size_t>(n) - 1, *value);
        }
    }
    if (!wholeLine(scan))
        return; // the last row may be cut short
    for (const auto& [index, value] : intensities)
        if (index < m.modes.size()) {
            m.modes[index].intensity = value;
            m.modes[index].intensityKind = IntensityKind::kmPerMol;
        }
}

// "   * xtb version 6.6.1 (8d0f1dd) compiled by 'conda@1efc2f54142f' on 2023-08-01"
void readXtbVersion(OutputScan& scan) {
    storeProgramVersion(scan, "xtb version");
}

// "   *** GEOMETRY OPTIMIZATION CONVERGED AFTER 6 ITERATIONS ***"
void readOptimisationEnd(OutputScan& scan) {
    addJobType(scan.molecule, "optimisation");
}

//          #    Occupation            Energy/Eh            Energy/eV
//       -------------------------------------------------------------
//          1        2.0000           -0.6407822             -17.4366
//        ...           ...                  ...                  ...
//         25        2.0000           -0.3773170             -10.2673 (HOMO)
//         26                         -0.2548733              -6.9355 (LUMO)
//        ...                                ...                  ...
//         50                          0.6713792              18.2692
//       -------------------------------------------------------------
// xtb leaves out levels far from the gap ("..."). The set keeps every level by its printed
// number, those left out with an unknown energy and the occupation of the printed levels
// around them, so that orbital numbers and the HOMO are the file's. An empty occupation is
// an empty level. The last whole table of the file (after the final SCC) is kept.
void readOrbitalTable(OutputScan& scan) {
    orbitalread::RawSet set;
    int homo = -1;
    bool rows = false, ended = false;
    while (scan.next(xtbLineLimit)) {
        const text::Fields f(scan.line());
        if (f.size() == 0)
            break;
        if (f[0].find_first_not_of('-') == std::string_view::npos) {
            if (!rows)
                continue;
            ended = true;
            break;
        }
        if (f[0] == "...")
            continue;
        if (!isInteger(f[0]))
            break;
        const int printedNumber = intField(f[0]);
        // Occupation, Eh, eV; or Eh, eV when the level is empty.
        const bool occupied = number(f[3]).has_value();
        const auto occupation = occupied ? number(f[1]) : std::optional<double>(0.0);
        const auto energy = number(f[occupied ? 2 : 1]);
        const auto count = static_cast<int>(set.energies.size());
        if (printedNumber <= count || printedNumber > count + 100000 || !occupation || !energy ||
            !wholeLine(scan))
            break;
        const double before = set.occupations.empty() ? *occupation : set.occupations.back();
        while (static_cast<int>(set.energies.size()) + 1 < printedNumber) {
            set.energies.push_back(Orbitals::unknown);
            set.occupations.push_back(std::min(before, *occupation));
        }
        set.energies.push_back(*energy);
        set.occupations.push_back(*occupation);
        if (contains(scan.line(), "(HOMO)"))
            homo = printedNumber - 1;
        rows = true;
    }
    if (!ended)
        return;
    if (homo < 0)
        for (std::size_t i = 0; i < set.occupations.size(); ++i)
            if (set.occupations[i] > 0.0 && !std::isnan(set.energies[i]))
                homo = static_cast<int>(i);
    Orbitals orbitals = orbitalread::buildOrbitals({}, {set}, orbitalread::ProgramConvention{});
    orbitals.sets[0].homo = homo;
    scan.molecule.orbitals = std::make_shared<Orbitals>(std::move(orbitals));
}

// clang-format off
constexpr std::array<Marker, 16> markers{{
    {"xtb version", readXtbVersion},
    {"final structure:", readFinalStructure},
    {"coordinate file", readCoordinateFileName},
    {" * total energy  :", readCycleEnergy},
    {"GEOMETRY OPTIMIZATION", readOptimisationEnd},
    {"| TOTAL ENERGY", readTotalBox},
    {"| TOTAL ENTHALPY", readTotalEnthalpy},
    {"| TOTAL FREE ENERGY", readTotalFreeEnergy},
    {":: zero point energy", readZeroPointEnergy},
    {":  Hamiltonian", readHamiltonian},
    {"covCN", readCharges},
    {"Occupation            Energy/Eh", readOrbitalTable},
    {"vibrational frequencies", readFrequencies},
    {"IR intensities", readIntensities},
    {"energy convergence", readEnergyThreshold},
    {"grad. convergence", readGradientThreshold},
}};
// clang-format on
static_assert(markers.size() <= 64, "marker sets are kept in one 64-bit mask");

} // namespace

MarkerTable xtbMarkers() {
    return {markers.data(), markers.size()};
}

std::vector<Atom> xtbInputStructure(const std::string& outputPath, const ScanState& state,
                                    std::string& failure) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(outputPath).parent_path();
    const std::string& named = state.coordinateFile;
    std::vector<std::string> tried;
    for (const std::string& name : {named, std::string("xtbopt.xyz")}) {
        if (name.empty())
            continue;
        const fs::path path = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
        std::error_code error;
        if (!fs::is_regular_file(path, error))
            continue;
        LineSource source(path.string());
        if (!source.isOpen())
            continue;
        Molecule scratch;
        OutputScan scan(scratch, source);
        std::vector<Atom> atoms = structureRows(scan, true);
        if (!atoms.empty())
            return atoms;
        tried.push_back(name);
    }
    const std::string quoted = "'" + outputPath + "'";
    if (!tried.empty())
        failure = "Could not read " + quoted + ": xtb prints no coordinates for this run, and '" +
                  tried.front() +
                  "' beside it is not XYZ, Turbomole coordinates or an MDL V2000 molfile.";
    else if (!named.empty() && named != "xtbopt.xyz")
        failure = "Could not read " + quoted +
                  ": xtb prints no coordinates for this run, and neither its coordinate file '" +
                  named + "' nor 'xtbopt.xyz' is in the output's folder.";
    else
        failure = "Could not read " + quoted +
                  ": xtb prints no coordinates for this run, and 'xtbopt.xyz' is not in the "
                  "output's folder.";
    return {};
}

} // namespace output
