// Output files of Psi4: its table of markers and the handlers of its blocks. Psi4 reprints
// the same geometry before every module that uses it (SCF, gradient, optimiser), so a table
// that repeats the last frame's positions is not a new frame; the finite differences of a
// frequency job print displaced geometries that are not frames either.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "readers/outputs/OutputBlocks.h"
#include "readers/outputs/psi4/Psi4Blocks.h"

namespace output {

int psi4::elementOfLabel(std::string_view label) {
    if (label.substr(0, 3) == "Gh(")
        label.remove_prefix(3);
    std::string symbol;
    for (char c : label) {
        if (!std::isalpha(static_cast<unsigned char>(c)) || symbol.size() == 2)
            break;
        symbol += symbol.empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                                 : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (symbol.empty())
        return 0;
    if (symbol.size() == 2 && atomicNumberFromSymbol(symbol, 0) > 0) {
        // A two-letter match only counts as such ("Cl"), not as its first letter's element.
        const std::string found = elementSymbolText(atomicNumberFromSymbol(symbol, 0));
        if (found == symbol)
            return atomicNumberFromSymbol(symbol, 0);
    }
    return atomicNumberFromSymbol(symbol.substr(0, 1), 0);
}

namespace {

using psi4::elementOfLabel;

// Psi4's table lines (geometries with masses, convergence tables) run past 120 characters.
constexpr std::size_t psi4LineLimit = 255;
constexpr double angstromPerBohr = 0.52917721067; // CODATA 2014, as Psi4 converts
// Two prints of one geometry agree to the printed digits; a real step moves farther.
constexpr double sameGeometryAngstrom = 1e-6;

std::optional<double> number(std::string_view field) {
    return text::parseDouble(field);
}
// Psi4 prints its numbers to more digits than a float holds.
double real(std::string_view field) {
    return text::parseDouble(field).value_or(0.0);
}

// The line that ended a table was written whole: a blank line, or one with more after it
// (the last line of a file cut short may be the start of one more row).
bool wholeLine(OutputScan& scan) {
    return scan.blank() || !scan.atEnd();
}

// One atom row of a geometry table: a label and three coordinates (a mass may follow).
std::optional<Atom> geometryRow(std::string_view line, double unitToAngstrom) {
    const text::Fields f(line);
    if (f.size() < 4 || f.size() > 5)
        return std::nullopt;
    const int element = elementOfLabel(f[0]);
    const auto x = number(f[1]), y = number(f[2]), z = number(f[3]);
    if (element <= 0 || !x || !y || !z)
        return std::nullopt;
    Atom atom;
    atom.atomicNumber = element;
    atom.x = *x * unitToAngstrom;
    atom.y = *y * unitToAngstrom;
    atom.z = *z * unitToAngstrom;
    return atom;
}

bool sameAsLastFrame(const Molecule& m, const std::vector<Atom>& atoms) {
    if (m.frames.empty())
        return false;
    const std::vector<Position>& last = m.frames.back().positions;
    if (last.size() != atoms.size())
        return false;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        if (std::fabs(last[i].x - atoms[i].x) > sameGeometryAngstrom ||
            std::fabs(last[i].y - atoms[i].y) > sameGeometryAngstrom ||
            std::fabs(last[i].z - atoms[i].z) > sameGeometryAngstrom)
            return false;
    return true;
}

// "    Geometry (in Angstrom), charge = 0, multiplicity = 1:"
// (blank)
// "       Center              X                  Y                   Z               Mass"
// "    ------------   -----------------  -----------------  -----------------  -----------"
// "         C           -1.415253322400     0.230221785400     0.000000000000    12.0000000"
// (blank)
// The final optimised geometry is printed without the two header lines.
void readGeometry(OutputScan& scan) {
    const double unit = contains(scan.line(), "(in Bohr)") ? angstromPerBohr : 1.0;
    FileSummary& summary = scan.molecule.summary;
    if (auto charge = text::parseInt(after(scan.line(), "charge =")))
        summary.charge = *charge;
    if (auto multiplicity = text::parseInt(after(scan.line(), "multiplicity =")))
        summary.multiplicity = *multiplicity;

    std::vector<Atom> atoms;
    // Up to a blank, a header and a rule line before the first row.
    for (int k = 0; k < 4 && atoms.empty(); ++k) {
        if (!scan.next(psi4LineLimit))
            return;
        if (auto atom = geometryRow(scan.line(), unit))
            atoms.push_back(*atom);
        else if (!scan.blank() && !contains(scan.line(), "Center") &&
                 !contains(scan.line(), "-----"))
            return; // a heading without a table
    }
    bool ended = false;
    while (!atoms.empty() && scan.next(psi4LineLimit)) {
        auto atom = geometryRow(scan.line(), unit);
        if (!atom) {
            ended = wholeLine(scan);
            break;
        }
        atoms.push_back(*atom);
    }
    // A table the end of the file cut off may lack atoms: it is not shown.
    if (!ended || scan.state().displacedGeometries || sameAsLastFrame(scan.molecule, atoms))
        return;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        scan.storeFrameAtom(i, atoms[i]);
    scan.endFrame();
}

// Whether this Psi4 computes the undisplaced geometry of its finite differences last: the
// drivers before 1.2 (and the 4.0 betas) do, the later ones first. A version that cannot be
// told ("(no tag)", "undefined") is a build of the older drivers.
bool referenceComputedLast(std::string_view version) {
    std::size_t at = 0;
    const auto digits = [&]() {
        int n = -1;
        for (; at < version.size() && n < 1000 &&
               std::isdigit(static_cast<unsigned char>(version[at]));
             ++at)
            n = std::max(n, 0) * 10 + (version[at] - '0');
        return n;
    };
    const int major = digits();
    if (major < 0 || at >= version.size() || version[at] != '.')
        return true;
    ++at;
    const int minor = digits(); // "2" of "1.2rc1"
    return minor < 0 || major != 1 || minor < 2;
}

// The finite differences are over; an optimisation that takes its gradients from energies
// goes on.
void endDisplacements(ScanState& state) {
    state.displacedGeometries = false;
    state.displacementRuns = -1;
}

// "  //    Loading displacement 1 of 74   //": the geometry of each computation of the finite
// differences. After a frame, they are all displaced copies of it, or a copy of it (the
// undisplaced one). A job whose first geometry is one of them has its molecule in the
// undisplaced computation: the last one before Psi4 1.2, the first one since.
void readDisplacement(OutputScan& scan) {
    ScanState& state = scan.state();
    const text::Fields f(after(scan.line(), "Loading displacement"));
    const auto number = text::parseInt(f[0]);
    const auto count = text::parseInt(f[2]);
    if (!scan.molecule.frames.empty() || !number || !count || f[1] != "of") {
        state.displacedGeometries = true;
        return;
    }
    const int reference = referenceComputedLast(scan.molecule.programVersion) ? *count : 1;
    state.displacedGeometries = *number != reference;
}

// "  //    FiniteDifference Computations  //" (the QCSchema driver of later versions, 1.7 among
// them), then a "==> Input QCSchema <==" run for each geometry, the undisplaced one first:
// it is the molecule unless a frame came before.
void readDisplacementRuns(OutputScan& scan) {
    ScanState& state = scan.state();
    state.displacementRuns = 0;
    state.displacedGeometries = !scan.molecule.frames.empty();
}

void readQcSchemaRun(OutputScan& scan) {
    ScanState& state = scan.state();
    if (state.displacementRuns < 0)
        return;
    ++state.displacementRuns;
    state.displacedGeometries = state.displacedGeometries || state.displacementRuns > 1;
}

// "  74 gradients passed in, including the reference geometry." (or energies), or
// "  //      FiniteDifference Results     //".
void readDisplacementsEnd(OutputScan& scan) {
    endDisplacements(scan.state());
}

// "  @DF-RHF Final Energy:  -379.77011151701305": the SCF energy, and the method's name.
void readFinalEnergy(OutputScan& scan) {
    const std::string_view line = text::trimLeft(scan.line());
    if (line.empty() || line[0] != '@' || scan.state().displacedGeometries)
        return;
    const std::size_t end = line.find(" Final Energy:");
    const auto energy = number(after(line, "Final Energy:"));
    if (!energy || end == std::string_view::npos || scan.atEnd())
        return;
    scan.molecule.summary.method = std::string(line.substr(1, end - 1));
    scan.replaceEnergy(*energy, EnergyUnit::hartree);
    scan.molecule.lastEnergy = *energy;
    scan.molecule.summary.finalEnergy = PrintedEnergy{*energy, "hartree", "SCF"};
}

void noteTotalEnergy(OutputScan& scan, double energy, std::string label) {
    // The last line of a file cut short may hold only some of the number's digits.
    if (scan.state().displacedGeometries || scan.atEnd())
        return;
    scan.replaceEnergy(energy, EnergyUnit::hartree);
    scan.molecule.lastEnergy = energy;
    scan.molecule.summary.finalEnergy = PrintedEnergy{energy, "hartree", std::move(label)};
}

// "    Total Energy =                       -379.7701115170129924"   (SCF energetics)
// "	 Total Energy              =     -75.0024665893107141 [Eh]"       (DF-MP2)
// Other labels that end in these words ("SCS Total Energy") are not the total energy; the
// SCF iterations' column heading has no "=".
void readTotalEnergy(OutputScan& scan) {
    const std::string_view line = text::trimLeft(scan.line());
    if (line.substr(0, 12) != "Total Energy")
        return;
    const std::string_view rest = text::trimLeft(line.substr(12));
    if (rest.empty() || rest[0] != '=')
        return;
    if (const auto energy = number(rest.substr(1)))
        noteTotalEnergy(scan, *energy, contains(rest, "[Eh]") ? "MP2" : "SCF");
}

// "      * CCSD(T) total energy                  =  -75.017834880707767"
void readMethodTotalEnergy(OutputScan& scan) {
    std::string_view line = text::trimLeft(scan.line());
    if (!line.empty() && line[0] == '*')
        line = text::trimLeft(line.substr(1));
    const std::size_t at = line.find(" total energy");
    if (at == std::string_view::npos || at == 0)
        return;
    const std::string_view method = line.substr(0, at);
    // Spin-scaled variants are printed beside the energy, not as it.
    if (method.find(' ') != std::string_view::npos || method.substr(0, 3) == "SCS" ||
        method.substr(0, 3) == "SOS")
        return;
    const std::string_view rest = text::trimLeft(line.substr(at + 13));
    if (rest.empty() || rest[0] != '=')
        return;
    if (const auto energy = number(rest.substr(1)))
        noteTotalEnergy(scan, *energy, std::string(method));
}

// The optimiser's check of each step (optking 1.x; later versions write "Max Force"):
//   Step     Total Energy     Delta E     MAX Force     RMS Force      MAX Disp      RMS Disp
//   ------------------------------------------------------------------------------------------
//     Convergence Criteria    1.00e-06 *    3.00e-04 *             o    1.20e-03 *             o
//   ------------------------------------------------------------------------------------------
//       5    -379.77910360   -2.64e-06      4.86e-05 *    1.47e-05 o    1.31e-04 *    3.84e-05 o
// A criterion marked "o" is not used; "*" on a step's value means it is met. Each column's
// name takes two words of the heading.
struct CheckColumn {
    std::string name;
    std::optional<double> threshold; // none: the criterion is not used
};

void readConvergenceCheck(OutputScan& scan) {
    endDisplacements(scan.state());
    auto& jobs = scan.molecule.summary.jobTypes;
    if (std::find(jobs.begin(), jobs.end(), "optimisation") == jobs.end())
        jobs.insert(jobs.begin(), "optimisation");
    std::vector<CheckColumn> columns;
    bool haveCriteria = false;
    for (int k = 0; k < 12 && scan.next(psi4LineLimit); ++k) {
        const std::string_view line = scan.line();
        const text::Fields f(line);
        if (contains(line, "Step") && contains(line, "Total Energy")) {
            const text::Fields names(after(line, "Total Energy"));
            columns.clear();
            for (std::size_t i = 0; i + 1 < names.size(); i += 2)
                columns.push_back({std::string(names[i]) + " " + std::string(names[i + 1]), {}});
        } else if (contains(line, "Convergence Criteria")) {
            const text::Fields t(after(line, "Convergence Criteria"));
            std::size_t i = 0;
            for (CheckColumn& column : columns) {
                if (i < t.size() && t[i] == "o") {
                    ++i;
                    continue;
                }
                column.threshold = number(t[i]);
                ++i;
                if (i < t.size() && (t[i] == "*" || t[i] == "o")) {
                    if (t[i] == "o")
                        column.threshold.reset();
                    ++i;
                }
            }
            haveCriteria = true;
        } else if (haveCriteria && isInteger(f[0]) && f.size() >= 3 && !scan.atEnd()) {
            std::vector<ConvergenceCriterion> criteria;
            std::array<int, 4> flags{1, 1, 1, 1};
            std::size_t i = 2; // past the step number and its total energy
            for (const CheckColumn& column : columns) {
                const auto value = number(f[i]);
                if (!value)
                    return; // a row cut short
                ++i;
                bool met = false;
                if (f[i] == "*" || f[i] == "o") {
                    met = f[i] == "*";
                    ++i;
                }
                if (!column.threshold)
                    continue;
                criteria.push_back(
                    {scan.criterionName(column.name), *value, *column.threshold, met});
                // The four of a Gaussian table, whose unused criteria hold nothing back.
                std::string lower = column.name;
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const std::array<const char*, 4> gaussianOrder{"max force", "rms force", "max disp",
                                                               "rms disp"};
                for (std::size_t g = 0; g < gaussianOrder.size(); ++g)
                    if (lower == gaussianOrder[g])
                        flags[g] = met ? 1 : 0;
            }
            scan.molecule.convergenceFlags = flags;
            scan.noteConvergence(std::move(criteria));
            return;
        }
    }
}

// "  -Total Gradient:"
// "     Atom            X                  Y                   Z"
// "    ------   -----------------  -----------------  -----------------"
// "       1       -0.024735613819     0.003903993741     0.000000000000"
// The energy gradient (hartree/bohr) at the last frame's geometry.
void readGradient(OutputScan& scan) {
    if (scan.state().displacedGeometries)
        return;
    Molecule& m = scan.molecule;
    std::vector<AtomForce> block;
    bool started = false, ended = false;
    for (int k = 0; scan.next(psi4LineLimit);) {
        const text::Fields f(scan.line());
        if (!isInteger(f[0]) || f.size() < 4) {
            if (started || ++k > 3) {
                ended = started && wholeLine(scan);
                break;
            }
            continue;
        }
        started = true;
        const std::size_t i = block.size();
        AtomForce force;
        force.atomicNumber = i < m.atoms.size() ? m.atoms[i].atomicNumber : 0;
        force.x = real(f[1]);
        force.y = real(f[2]);
        force.z = real(f[3]);
        block.push_back(force);
    }
    if (!ended || block.size() != m.atoms.size())
        return;
    m.forces = block;
    m.hasForces = 1;
    m.forcesAreGradients = 1;
    if (!m.frames.empty())
        m.frames.back().forces = std::move(block);
}

// "  Mulliken Charges: (a.u.)"
// "   Center  Symbol    Alpha    Beta     Spin     Total"
// "       1     C     3.20002  2.70874  0.49128  0.09124"
// The charge is the column headed "Total".
void readCharges(OutputScan& scan, std::string_view kind) {
    if (scan.state().displacedGeometries)
        return;
    std::size_t column = 0;
    std::vector<double> charges;
    while (scan.next(psi4LineLimit)) {
        const text::Fields f(scan.line());
        if (column == 0) {
            for (std::size_t i = 0; i < f.size(); ++i)
                if (f[i] == "Total")
                    column = i;
            if (column == 0)
                return;
            continue;
        }
        if (!isInteger(f[0]) || f.size() <= column) {
            if (wholeLine(scan))
                scan.noteChargeTable(kind, std::move(charges));
            return;
        }
        charges.push_back(real(f[column]));
    }
}

void readMullikenCharges(OutputScan& scan) {
    readCharges(scan, "mulliken");
}

void readLowdinCharges(OutputScan& scan) {
    readCharges(scan, "loewdin");
}

// "  ==> Harmonic Vibrational Analysis <==": the modes of the geometry the job ends at; the
// displaced geometries are over, and a new analysis replaces an earlier one's modes.
void readVibrationalAnalysis(OutputScan& scan) {
    Molecule& m = scan.molecule;
    endDisplacements(scan.state());
    m.modes.clear();
    m.modesFrame = m.frames.empty() ? 0 : m.frames.size() - 1;
    if (std::find(m.summary.jobTypes.begin(), m.summary.jobTypes.end(), "frequencies") ==
        m.summary.jobTypes.end())
        m.summary.jobTypes.push_back("frequencies");
}

// One group of modes:
//   Vibration                       7                   8                   9
//   Freq [cm^-1]                 137.2532            244.0764            247.5369
//   Irrep                           Au                  Bg                  Bu
//   ...                          (reduced mass, force constant, ...)
//   IR activ [km/mol]              0.1224              0.0000              4.3567
//   ----------------------------------------------------------------------------------
//       1   C               -0.00  0.00 -0.11    0.00  0.00 -0.14    0.02 -0.12 -0.00
// (blank)
// An imaginary frequency is printed with a trailing "i" (or, elsewhere, a minus sign).
void readModes(OutputScan& scan) {
    Molecule& m = scan.molecule;
    std::vector<VibrationMode> group;
    const text::Fields freqs(after(scan.line(), "Freq [cm^-1]"));
    for (std::size_t j = 0; j < freqs.size(); ++j) {
        std::string_view field = freqs[j];
        VibrationMode mode;
        if (!field.empty() && field.back() == 'i') {
            mode.imaginary = 1;
            field.remove_suffix(1);
        }
        const auto value = number(field);
        if (!value)
            return;
        if (*value < 0.0)
            mode.imaginary = 1;
        mode.frequency = std::fabs(*value);
        group.push_back(std::move(mode));
    }
    if (group.empty())
        return;
    bool rows = false, ended = false;
    while (scan.next(psi4LineLimit)) {
        const std::string_view line = scan.line();
        const text::Fields f(line);
        if (!rows) {
            if (contains(line, "IR activ")) {
                const text::Fields v(after(line, "]"));
                for (std::size_t j = 0; j < group.size(); ++j) {
                    group[j].intensity = real(v[j]);
                    group[j].intensityKind = IntensityKind::kmPerMol;
                }
            } else if (contains(line, "-----")) {
                rows = true;
            } else if (scan.blank()) {
                return; // a group without its rows
            }
            continue;
        }
        if (!isInteger(f[0]) || f.size() < 2 + 3 * group.size()) {
            ended = wholeLine(scan);
            break;
        }
        for (std::size_t j = 0; j < group.size(); ++j) {
            Atom d;
            d.x = real(f[2 + 3 * j]);
            d.y = real(f[3 + 3 * j]);
            d.z = real(f[4 + 3 * j]);
            group[j].displacements.push_back(d);
        }
    }
    if (!ended || group.front().displacements.size() != m.atoms.size())
        return;
    for (VibrationMode& mode : group)
        m.modes.push_back(std::move(mode));
    m.hasVibrations = 1;
}

// Psi4 before 1.2 lists the frequencies of its finite differences without the modes:
//   "  Irrep      Harmonic Frequency   "
//   "                  (cm-1)          "
//   "  -----------------------------------------------"
//   "      A1         1775.6582 "
//   "      B1          412.5000i"
//   "  -----------------------------------------------"
void readFrequencyList(OutputScan& scan) {
    Molecule& m = scan.molecule;
    std::vector<VibrationMode> modes;
    int rules = 0;
    while (rules < 2 && scan.next(psi4LineLimit)) {
        if (contains(scan.line(), "-----")) {
            ++rules;
            continue;
        }
        const text::Fields f(scan.line());
        if (rules == 0)
            continue; // the heading's second line
        std::string_view field = f[1];
        VibrationMode mode;
        if (!field.empty() && field.back() == 'i') {
            mode.imaginary = 1;
            field.remove_suffix(1);
        }
        const auto value = number(field);
        if (!value || f.size() != 2)
            return;
        if (*value < 0.0)
            mode.imaginary = 1;
        mode.frequency = std::fabs(*value);
        modes.push_back(std::move(mode));
    }
    if (rules < 2 || modes.empty())
        return;
    endDisplacements(scan.state());
    m.modes = std::move(modes);
    m.modesFrame = m.frames.empty() ? 0 : m.frames.size() - 1;
    m.hasVibrations = 1;
    auto& jobs = m.summary.jobTypes;
    if (std::find(jobs.begin(), jobs.end(), "frequencies") == jobs.end())
        jobs.push_back("frequencies");
}

// The thermochemistry of a frequency job, in hartree:
//   "  Correction ZPE                     0.021331 [Eh]     13.386 [kcal/mol]  ..."
//   "  Total H, Enthalpy at  298.15 [K]                 -75.96...  [Eh]"
//   "  Total G,  Free enthalpy at  298.15 [K]           -75.99...  [Eh]"
void readThermochemistry(OutputScan& scan) {
    const std::string_view line = scan.line();
    FileSummary& summary = scan.molecule.summary;
    struct Item {
        std::string_view label;
        std::optional<double> FileSummary::*field;
    };
    // clang-format off
    static constexpr Item items[] = {
        {"Correction ZPE", &FileSummary::zeroPointCorrection},
        {"Correction E", &FileSummary::thermalEnergyCorrection},
        {"Correction H", &FileSummary::enthalpyCorrection},
        {"Correction G", &FileSummary::gibbsCorrection},
    };
    // clang-format on
    for (const Item& item : items)
        if (contains(line, item.label)) {
            if (const auto value = number(after(line, item.label)))
                summary.*item.field = *value;
            return;
        }
    const auto total = number(after(line, "[K]"));
    if (!total)
        return;
    if (contains(line, "Enthalpy at"))
        summary.enthalpy = *total;
    else if (contains(line, "Free enthalpy at"))
        summary.freeEnergy = *total;
    if (const auto kelvin = number(after(line, " at ")))
        summary.temperature = *kelvin;
}

// "  Basis Set: STO-3G" (the fitting sets are printed in parentheses).
void readBasis(OutputScan& scan) {
    const std::string_view name = text::trimLeft(after(scan.line(), "Basis Set:"));
    if (scan.molecule.summary.basis.empty() && !name.empty() && name[0] != '(')
        scan.molecule.summary.basis = std::string(text::Fields(name)[0]);
}

// "  Dipole Moment: [D]"
// "     X:     0.0000      Y:     0.0000      Z:     0.0000     Total:     0.0000"
void readDipole(OutputScan& scan) {
    if (!scan.next(psi4LineLimit) || scan.state().displacedGeometries)
        return;
    if (const auto total = number(after(scan.line(), "Total:")))
        scan.molecule.summary.dipoleDebye = *total;
}

// "          Psi4: An Open-Source Ab Initio Electronic Structure Package"
// "                               Psi4 1.3.1 release"
// The 4.0 betas: "PSI4: An Open-Source ..." and "PSI 4.0.0-beta5 Driver".
void readPsi4Version(OutputScan& scan) {
    if (!scan.next(scanLineLimit))
        return;
    storeProgramVersion(scan, "Psi4 ");
    storeProgramVersion(scan, "PSI ");
}

// clang-format off
constexpr std::array<Marker, 28> markers{{
    {"Psi4: An Open-Source Ab Initio", readPsi4Version},
    {"PSI4: An Open-Source Ab Initio", readPsi4Version},
    {"Geometry (in Angstrom), charge", readGeometry},
    {"Geometry (in Bohr), charge", readGeometry},
    {"Loading displacement", readDisplacement},
    {"passed in, including the reference geometry", readDisplacementsEnd},
    {"FiniteDifference Computations", readDisplacementRuns},
    {"==> Input QCSchema <==", readQcSchemaRun},
    {"FiniteDifference Results", readDisplacementsEnd},
    {" Final Energy:", readFinalEnergy},
    {"Total Energy", readTotalEnergy},
    {" total energy", readMethodTotalEnergy},
    {"==> Convergence Check <==", readConvergenceCheck},
    {"-Total Gradient:", readGradient},
    {"Mulliken Charges: (a.u.)", readMullikenCharges},
    {"Lowdin Charges: (a.u.)", readLowdinCharges},
    {"Harmonic Vibrational Analysis", readVibrationalAnalysis},
    {"Freq [cm^-1]", readModes},
    {"Harmonic Frequency", readFrequencyList},
    {"  Correction ", readThermochemistry},
    {"Total H, Enthalpy at", readThermochemistry},
    {"Free enthalpy at", readThermochemistry},
    {"Basis Set:", readBasis},
    {"Orbital Energies [Eh]", psi4::readOrbitalEnergies},
    {"Orbital Energies (a.u.)", psi4::readOrbitalEnergies},
    {"AO Basis Functions <==", psi4::readBasisFunctions},
    // Also the heading of the alpha orbitals of an unrestricted run, and of the beta ones.
    {"Molecular Orbitals <==", psi4::readMolecularOrbitals},
    {"Dipole Moment: [D]", readDipole},
}};
// clang-format on
static_assert(markers.size() <= 64, "marker sets are kept in one 64-bit mask");

} // namespace

MarkerTable psi4Markers() {
    return {markers.data(), markers.size()};
}

} // namespace output
