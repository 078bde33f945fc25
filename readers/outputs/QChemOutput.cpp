// Output files of Q-Chem (4.x to 6.x): its table of markers and the handlers of its blocks.
// Each job of a multi-job file echoes its input first ("User input:"), which opens a job step
// and gives the summary its method, basis, charge and multiplicity; every later block is found
// by its label, since the versions move lines and columns around.
#include <algorithm>
#include <array>
#include <cmath>

#include "model/Orbitals.h"
#include "readers/orbitals/OrbitalReading.h"
#include "readers/outputs/OutputBlocks.h"

namespace output {
namespace {

constexpr double angstromPerBohr = 0.529177249;
constexpr double kcalPerMolPerHartree = 627.509474;
// Q-Chem's orbital and gradient rows stay below 100 characters; its input echo may not.
constexpr std::size_t qchemLineLimit = 199;

// The number after the first '=' of the line (after `label` when one is given).
std::optional<double> valueAfterEquals(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return text::parseDouble(text::Fields(line.substr(equals + 1))[0]);
}

// A line is known whole once a line after it exists: a file cut inside the last line read
// shows nothing of it (a number cut short would read as another number).
bool lineIsWhole(OutputScan& scan) {
    return !scan.atEnd();
}

// A field that holds no number reads as 0 (full double precision, unlike realField).
double number(std::string_view field) {
    return text::parseDouble(field).value_or(0.0);
}

std::string trimmed(std::string_view s) {
    s = text::trimLeft(s);
    while (!s.empty() && text::isBlank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

// "Q-Chem 5.4.1 for Intel X86 EM64T Linux"
void readQChemVersion(OutputScan& scan) {
    storeProgramVersion(scan, "Q-Chem");
}

const char* jobTypeName(std::string_view jobType) {
    // clang-format off
    static constexpr std::array<std::pair<std::string_view, const char*>, 9> names{{
        {"sp", "single point"}, {"opt", "optimisation"}, {"ts", "optimisation"},
        {"freq", "frequencies"}, {"pes_scan", "scan"}, {"rpath", "IRC"},
        {"force", "gradient"}, {"aimd", "dynamics"}, {"bsse", "single point"},
    }};
    // clang-format on
    for (const auto& [key, name] : names)
        if (key == jobType)
            return name;
    return nullptr;
}

std::string lowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// --------------------------------------------------------------
// User input:
// --------------------------------------------------------------
// $rem
//  jobtype = opt
//  method = b3lyp
//  basis = sto-3g
// $end
// $molecule
//  0 1
//  C   0.27867948   -1.36683162    0.00000000
// $end
// --------------------------------------------------------------
// Each job of the file starts with the echo of its input: a new job step, and the summary's
// method, basis, job type, charge and multiplicity as the input gives them.
void readQChemInput(OutputScan& scan) {
    scan.noteJobStart();
    FileSummary& summary = scan.molecule.summary;
    std::string section;
    std::string jobType = "sp";
    bool firstMoleculeLine = false;
    int dashes = 0;
    while (scan.next(qchemLineLimit)) {
        const std::string_view line = scan.line();
        const text::Fields f(line);
        if (f[0].size() > 3 && f[0].substr(0, 3) == "---" && ++dashes == 2)
            break;
        if (f[0].size() > 1 && f[0][0] == '$') {
            section = lowercase(f[0]);
            firstMoleculeLine = section == "$molecule";
            continue;
        }
        if (section == "$molecule" && firstMoleculeLine) {
            firstMoleculeLine = false;
            const auto charge = text::parseInt(f[0]);
            const auto multiplicity = text::parseInt(f[1]);
            if (charge && multiplicity && isInteger(f[0]) && isInteger(f[1])) {
                summary.charge = *charge;
                summary.multiplicity = *multiplicity;
            }
            continue;
        }
        if (section != "$rem" || f.size() < 2)
            continue;
        // "key = value" or "key value"
        const std::string key = lowercase(f[0]);
        const std::string_view value = f[1] == "=" ? f[2] : f[1];
        if (value.empty())
            continue;
        if (key == "jobtype")
            jobType = lowercase(value);
        else if (key == "method" || key == "exchange")
            summary.method = std::string(value);
        else if (key == "correlation" && summary.method.empty())
            summary.method = std::string(value);
        else if (key == "basis")
            summary.basis = std::string(value);
    }
    const char* name = jobTypeName(jobType);
    summary.jobTypes.push_back(name ? name : jobType);
}

//  ----------------------------------------------------------------
//              Standard Nuclear Orientation (Angstroms)
//     I     Atom           X                Y                Z
//  ----------------------------------------------------------------
//     1      C       1.3668132833     0.2787694006    -0.0000000000
//  ----------------------------------------------------------------
// Rows up to the closing line of dashes; ghost atoms and dummies take no place in the
// document (they have no element), as the other tables of the program count only real atoms.
void readStandardNuclearOrientation(OutputScan& scan) {
    const double scale = contains(scan.line(), "(Bohr)") ? angstromPerBohr : 1.0;
    std::vector<Atom> atoms;
    bool rows = false, closed = false;
    for (int k = 0; scan.next(tableLineLimit); ++k) {
        const text::Fields f(scan.line());
        if (f[0].size() > 3 && f[0].substr(0, 3) == "---") {
            closed = rows && lineIsWhole(scan);
            if (rows)
                break;
            continue;
        }
        if (!isInteger(f[0])) {
            if (rows || k > 3)
                break;
            continue;
        }
        rows = true;
        Atom atom;
        atom.atomicNumber = atomicNumberFromSymbol(f[1], 0);
        const auto x = text::parseDouble(f[2]), y = text::parseDouble(f[3]),
                   z = text::parseDouble(f[4]);
        if (!x || !y || !z)
            break;
        if (atom.atomicNumber <= 0)
            continue;
        atom.x = *x * scale;
        atom.y = *y * scale;
        atom.z = *z * scale;
        atoms.push_back(atom);
    }
    // Only a whole table (up to its closing line) is a geometry.
    if (!closed)
        return;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        scan.storeFrameAtom(i, atoms[i]);
    scan.endFrame();
}

//  Total energy in the final basis set =     -382.3003620825
void readFinalBasisEnergy(OutputScan& scan) {
    if (!lineIsWhole(scan))
        return;
    if (const auto energy = valueAfterEquals(scan.line()))
        noteTotalEnergy(scan, *energy, "Total energy in the final basis set", false);
}

//  Final energy is   -382.30829551861552
// The optimiser's energy of its last geometry.
void readOptimiserFinalEnergy(OutputScan& scan) {
    if (!lineIsWhole(scan))
        return;
    const auto energy = text::parseDouble(after(scan.line(), "Final energy is"));
    if (!energy)
        return;
    if (!scan.molecule.frames.empty() && std::isnan(scan.molecule.frames.back().energy))
        scan.noteEnergy(*energy, EnergyUnit::hartree);
}

//         MP2         total energy =                   -75.00228214 au
//  CCSD total energy          = -75.01768352
//  CCSD(T) total energy       = -75.01776030
//  RI-MP2 TOTAL ENERGY                   =     -76.33541520 au
// The correlated total energy of the ground state; the excited states' "Total energy for
// state 1" lines are not this.
void readCorrelatedTotal(OutputScan& scan) {
    if (!lineIsWhole(scan))
        return;
    const std::string_view line = scan.line();
    std::size_t at = line.find("total energy");
    if (at == std::string_view::npos)
        at = line.find("TOTAL ENERGY");
    const std::size_t equals = line.find('=');
    if (at == std::string_view::npos || equals == std::string_view::npos || equals < at)
        return;
    const std::string label = trimmed(line.substr(0, at));
    if (label.empty() || label.find(' ') != std::string::npos)
        return;
    if (const auto energy = valueAfterEquals(line))
        noteTotalEnergy(scan, *energy, label, true);
}

//  MP2 energy                 = -75.00237871
//  MP3 energy                 = -75.01287923
// The coupled-cluster module's totals of the perturbation series: the line holds a label and
// '=' and nothing else but the number. (Its MP4 lines, "EMP4SDQ                =", are not
// read: a marker padded with blanks would be tried at every run of blanks of the file.)
void readPerturbationTotal(OutputScan& scan) {
    if (!lineIsWhole(scan))
        return;
    const std::string_view line = scan.line();
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    const std::string label = trimmed(line.substr(0, equals));
    if (label != "MP2 energy" && label != "MP3 energy")
        return;
    const text::Fields f(line.substr(equals + 1));
    if (f.size() != 1)
        return;
    if (const auto energy = text::parseDouble(f[0]))
        noteTotalEnergy(scan, *energy, label.substr(0, 3), true);
}

//                              Maximum     Tolerance    Cnvgd?
//          Gradient           0.041660      0.000300      NO
//          Displacement       0.154495      0.001200      NO
//          Energy change     *********      0.000001      NO
// Rows up to the first line that is not one (stars stand for a value too wide to print).
void readQChemConvergence(OutputScan& scan) {
    std::vector<ConvergenceCriterion> criteria;
    while (criteria.size() < 8 && scan.next(tableLineLimit)) {
        auto criterion = convergenceCriterion(scan, scan.line());
        if (!criterion)
            break;
        criteria.push_back(std::move(*criterion));
    }
    if (criteria.empty())
        return;
    auto& flags = scan.molecule.convergenceFlags;
    flags.fill(0);
    for (std::size_t i = 0; i < criteria.size() && i < flags.size(); ++i)
        flags[i] = criteria[i].converged ? 1 : 0;
    scan.noteConvergence(std::move(criteria));
}

//           Ground-State Mulliken Net Atomic Charges
//
//      Atom                 Charge (a.u.)            (unrestricted: a spin column follows)
//   ----------------------------------------
//       1 C                    -0.004104
//   ----------------------------------------
void readQChemMulliken(OutputScan& scan) {
    std::vector<double> printed;
    bool rows = false, closed = false;
    for (int k = 0; scan.next(tableLineLimit); ++k) {
        const text::Fields f(scan.line());
        if (!isInteger(f[0]) || f.size() < 3) {
            closed = rows && lineIsWhole(scan);
            if (rows || contains(scan.line(), "Sum of"))
                break;
            if (k > 5)
                return;
            continue;
        }
        rows = true;
        const auto charge = text::parseDouble(f[2]);
        if (!charge)
            return;
        printed.push_back(*charge);
    }
    if (closed)
        scan.noteChargeTable("mulliken", std::move(printed));
}

//  Gradient of SCF Energy
//             1           2           3           4           5           6
//     1  -0.0505528   0.0062279  -0.0013690   0.0505528  -0.0062279   0.0013690
//     2  -0.0086123  -0.0191347  -0.0196978   0.0086123   0.0191347   0.0196978
//     3  -0.0000000  -0.0000000   0.0000000  -0.0000000   0.0000000   0.0000000
//  Max gradient component =       5.055E-02
// Columns of atoms, rows x, y and z (hartree/bohr); the table is the last frame's gradient.
void readQChemGradient(OutputScan& scan) {
    if (!contains(scan.line(), "Energy"))
        return;
    Molecule& m = scan.molecule;
    const std::size_t atomCount = m.atoms.size();
    std::vector<AtomForce> block(atomCount);
    std::vector<bool> seen(atomCount, false);
    std::array<std::size_t, 16> columns{};
    std::size_t columnCount = 0;
    int row = 3; // the next row of the current block (3: a header is due)
    bool closed = false;
    while (scan.next(tableLineLimit)) {
        const text::Fields f(scan.line());
        closed = (f.size() < 2 || !isInteger(f[0])) && lineIsWhole(scan);
        if (closed)
            break;
        if (row == 3) {
            columnCount = std::min(f.size(), columns.size());
            bool valid = true;
            for (std::size_t j = 0; j < columnCount; ++j) {
                const int atom = intField(f[j]);
                valid = valid && isInteger(f[j]) && atom >= 1 &&
                        static_cast<std::size_t>(atom) <= atomCount;
                columns[j] = static_cast<std::size_t>(std::max(atom, 1) - 1);
            }
            if (!valid)
                break;
            row = 0;
            continue;
        }
        if (intField(f[0]) != row + 1 || f.size() < columnCount + 1) {
            closed = row == 3 && lineIsWhole(scan);
            break;
        }
        for (std::size_t j = 0; j < columnCount; ++j) {
            AtomForce& force = block[columns[j]];
            const double value = number(f[j + 1]);
            (row == 0 ? force.x : row == 1 ? force.y : force.z) = value;
            if (row == 2)
                seen[columns[j]] = true;
        }
        ++row;
    }
    if (!closed || std::find(seen.begin(), seen.end(), false) != seen.end())
        return; // cut off: a gradient of part of the atoms is none
    // A gradient belongs to the last geometry when it follows that geometry's own energy; in
    // a finite-difference run the gradients of displaced geometries that the file never
    // prints follow other energies.
    if (m.frames.empty() || scan.state().frameOpen || m.frames.back().energy != m.lastEnergy)
        return;
    for (std::size_t i = 0; i < atomCount; ++i)
        block[i].atomicNumber = m.atoms[i].atomicNumber;
    m.forces = block;
    m.hasForces = 1;
    m.forcesAreGradients = 1;
    m.frames.back().forces = std::move(block);
}

// A geometry printed again for a table that follows it (the equilibrium geometry before the
// frequencies of a finite-difference run) and given no energy of its own has the energy of
// the same geometry printed before in the same job.
void takeEnergyOfSameGeometry(OutputScan& scan) {
    auto& frames = scan.molecule.frames;
    if (frames.empty() || scan.state().frameOpen || !std::isnan(frames.back().energy))
        return;
    Frame& last = frames.back();
    for (std::size_t k = frames.size() - 1; k-- > 0 && frames[k].jobStep == last.jobStep;) {
        const Frame& before = frames[k];
        if (before.positions.size() != last.positions.size() || std::isnan(before.energy))
            continue;
        bool same = true;
        for (std::size_t i = 0; same && i < last.positions.size(); ++i)
            same = before.positions[i].x == last.positions[i].x &&
                   before.positions[i].y == last.positions[i].y &&
                   before.positions[i].z == last.positions[i].z;
        if (same) {
            last.energy = before.energy;
            last.energyUnit = before.energyUnit;
            return;
        }
    }
}

bool isQChemFrequency(std::string_view field, double& value, bool& imaginary) {
    imaginary = !field.empty() && field.back() == 'i';
    if (imaginary)
        field.remove_suffix(1);
    const auto parsed = text::parseDouble(field);
    if (!parsed)
        return false;
    imaginary = imaginary || *parsed < 0.0;
    value = std::fabs(*parsed);
    return true;
}

//  Mode:                 1                      2                      3
//  Frequency:      1860.10                3939.13                4272.66
//  Force Cnst:      2.2064                 9.5583                11.6524
//  Red. Mass:       1.0823                 1.0455                 1.0833
//  IR Active:          YES                    YES                    YES
//  IR Intens:        5.911                 61.120                 36.761
//  Raman Active:       YES                    YES                    YES
//                X      Y      Z        X      Y      Z        X      Y      Z
//  O         -0.000 -0.000 -0.070   -0.000 -0.000 -0.050   -0.071 -0.000  0.000
//  H         -0.430  0.000  0.559    0.583  0.000  0.398    0.563  0.000  0.424
//  TransDip  -0.000 -0.000  0.078   -0.000  0.000 -0.250   -0.194 -0.000  0.000
//  (blank line, then the next block or the thermochemistry)
// Q-Chem prints the vibrations only (no zero modes), imaginary ones as negative numbers.
void readQChemModes(OutputScan& scan) {
    Molecule& m = scan.molecule;
    const std::size_t atomCount = m.atoms.size();
    std::vector<VibrationMode> modes;
    std::size_t blockStart = 0; // the first mode of the block being read
    bool inBlock = false;
    for (int idle = 0; idle < 40 && scan.next(resultLineLimit);) {
        const std::string_view line = scan.line();
        const text::Fields f(line);
        if (f[0] == "Mode:") {
            blockStart = modes.size();
            inBlock = true;
            idle = 0;
            for (std::size_t j = 1; j < f.size() && j <= 8; ++j) {
                VibrationMode mode;
                mode.number = intField(f[j]);
                mode.displacements.assign(atomCount, Atom{});
                modes.push_back(std::move(mode));
            }
            continue;
        }
        if (!inBlock) {
            if (contains(line, "STANDARD THERMODYNAMIC"))
                break;
            ++idle;
            continue;
        }
        const std::size_t n = modes.size() - blockStart;
        if (f[0] == "Frequency:") {
            for (std::size_t j = 0; j < n; ++j) {
                bool imaginary = false;
                double value = 0.0;
                if (isQChemFrequency(f[j + 1], value, imaginary)) {
                    modes[blockStart + j].frequency = value;
                    modes[blockStart + j].imaginary = imaginary ? 1 : 0;
                }
            }
        } else if (f[0] == "IR" && f[1] == "Intens:") {
            for (std::size_t j = 0; j < n; ++j) {
                modes[blockStart + j].intensity = number(f[j + 2]);
                modes[blockStart + j].intensityKind = IntensityKind::kmPerMol;
            }
        } else if (f[0] == "X" && f[1] == "Y" && f[2] == "Z") {
            std::size_t row = 0;
            for (; row < atomCount && scan.next(resultLineLimit); ++row) {
                const text::Fields d(scan.line());
                if (d.size() < 1 + 3 * n)
                    break;
                for (std::size_t j = 0; j < n; ++j) {
                    Atom& a = modes[blockStart + j].displacements[row];
                    a.x = number(d[1 + 3 * j]);
                    a.y = number(d[2 + 3 * j]);
                    a.z = number(d[3 + 3 * j]);
                }
            }
            inBlock = false;
            if (row < atomCount || !lineIsWhole(scan)) {
                modes.resize(blockStart); // a cut block shows nothing of its modes
                break;
            }
        }
    }
    if (inBlock)
        modes.resize(blockStart); // the input ended inside a block
    if (modes.empty())
        return;
    // The last table is the file's: a harmonic table printed again after an anharmonic
    // analysis, or a later job's, replaces the one before.
    if (!m.modes.empty() && scan.checkpoint)
        scan.checkpoint->keepAllModes(scan);
    m.modes = std::move(modes);
    m.hasVibrations = 1;
    m.modesFrame = m.frames.empty() ? 0 : m.frames.size() - 1;
    takeEnergyOfSameGeometry(scan);
    if (std::find(m.summary.jobTypes.begin(), m.summary.jobTypes.end(), "frequencies") ==
        m.summary.jobTypes.end())
        m.summary.jobTypes.push_back("frequencies");
}

//  STANDARD THERMODYNAMIC QUANTITIES AT   298.15 K  AND     1.00 ATM
void readThermoConditions(OutputScan& scan) {
    if (!lineIsWhole(scan))
        return;
    const text::Fields f(after(scan.line(), "QUANTITIES AT"));
    FileSummary& summary = scan.molecule.summary;
    if (const auto t = text::parseDouble(f[0]))
        summary.temperature = *t;
    if (const auto p = text::parseDouble(f[3]))
        summary.pressure = *p;
}

//    Zero point vibrational energy:       14.398 kcal/mol
void readZeroPointEnergy(OutputScan& scan) {
    if (!lineIsWhole(scan))
        return;
    if (const auto zpe = text::parseDouble(after(scan.line(), ":")))
        scan.molecule.summary.zeroPointCorrection = *zpe / kcalPerMolPerHartree;
}

//    Total Enthalpy:               16.769 kcal/mol
// The thermal correction to the enthalpy (zero-point energy included).
void readTotalEnthalpy(OutputScan& scan) {
    if (!lineIsWhole(scan))
        return;
    if (!contains(scan.line(), "kcal/mol"))
        return;
    if (const auto h = text::parseDouble(after(scan.line(), ":"))) {
        FileSummary& summary = scan.molecule.summary;
        summary.enthalpyCorrection = *h / kcalPerMolPerHartree;
        if (!std::isnan(scan.molecule.lastEnergy) && scan.molecule.lastEnergy != 0.0)
            summary.enthalpy = scan.molecule.lastEnergy + *summary.enthalpyCorrection;
    }
}

//     Dipole Moment (Debye)
//          X      -0.0000      Y       0.0000      Z      -0.0000
//        Tot       0.0000
void readQChemDipole(OutputScan& scan) {
    for (int k = 0; k < 3 && scan.next(tableLineLimit); ++k) {
        const text::Fields f(scan.line());
        if (f[0] == "Tot" && lineIsWhole(scan)) {
            if (const auto total = text::parseDouble(f[1]))
                scan.molecule.summary.dipoleDebye = *total;
            return;
        }
    }
}

// The heading of a list of orbitals: "-- Occupied --", "-- Virtual --", or a restricted open
// shell's "-- Doubly Occupied --", "-- Singly Occupied (Occupied) --" and "-- Singly Occupied
// (Vacant) --" (vacant in this spin).
enum class ListKind { occupied, virtuals };

std::optional<ListKind> listHeading(std::string_view line) {
    line = text::trimLeft(line);
    if (line.rfind("-- ", 0) != 0)
        return std::nullopt;
    if (contains(line, "Virtual") || contains(line, "Vacant"))
        return ListKind::virtuals;
    if (contains(line, "Occupied"))
        return ListKind::occupied;
    return std::nullopt;
}

// The energies of a line when every field holds them, appended to `out` (when given). Q-Chem
// prints them in fields of eight characters, and a wide value runs into the one before it
// ("-0.107-101.191"); stars fill a field too narrow for its value (an orbital whose energy is
// not known), eight to a field.
bool energyValues(std::string_view line, std::vector<double>* out) {
    const text::Fields f(line);
    if (f.size() == 0)
        return false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        std::string_view field = f[i];
        while (!field.empty()) {
            if (field.front() == '*') {
                const std::size_t stars = std::min(field.find_first_not_of('*'), field.size());
                for (std::size_t k = 0; k < std::max<std::size_t>(stars / 8, 1); ++k)
                    if (out)
                        out->push_back(Orbitals::unknown);
                field.remove_prefix(stars);
                continue;
            }
            // A value runs up to the sign or the stars of the next one (a sign after an
            // exponent's letter is its own).
            std::size_t end = 1;
            while (end < field.size() && field[end] != '*' &&
                   (field[end] != '-' || field[end - 1] == 'e' || field[end - 1] == 'E'))
                ++end;
            const auto value = text::parseDouble(field.substr(0, end));
            if (!value)
                return false;
            if (out)
                out->push_back(*value);
            field.remove_prefix(end);
        }
    }
    return true;
}

//                     Orbital Energies (a.u.) and Symmetries
//  Alpha MOs, Restricted
//  -- Occupied --
// -10.018 -10.018 -10.008 -10.008 -10.007 -10.007 -10.006 -10.005
//   1 Bu    1 Ag    2 Bu    2 Ag    3 Bu    3 Ag    4 Bu    4 Ag
//  -- Virtual --
//   0.050   0.091 ...
//  --------------------------------------------------------------
// Without "and Symmetries" the label lines are left out; versions that do not say
// "Restricted" or "Unrestricted" print the beta list of a restricted run equal to the alpha one.
// A restricted open shell may head its lists "-- Doubly Occupied --", "-- Singly Occupied
// (Occupied) --" and, in the beta list, "-- Singly Occupied (Vacant) --".
void buildQChemOrbitals(OutputScan& scan) {
    std::string table;
    table.swap(scan.orbitalNotes.pendingTable);
    std::string_view rest = table;
    std::array<orbitalread::RawSet, 2> sets;
    std::array<int, 2> occupied{0, 0};
    int spin = -1;
    bool virtuals = false, restricted = false, unrestricted = false;
    std::size_t lineStart = 0; // first orbital of the last line of energies
    std::vector<double> values;
    while (!rest.empty()) {
        const std::size_t lineEnd = rest.find('\n');
        const std::string_view line = rest.substr(0, lineEnd);
        rest.remove_prefix(lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1);
        if (line.rfind("Alpha MOs", 0) == 0 || line.rfind("Beta MOs", 0) == 0) {
            spin = line.front() == 'A' ? 0 : 1;
            restricted = restricted || contains(line, "Restricted");
            unrestricted = unrestricted || contains(line, "Unrestricted");
            virtuals = false;
            continue;
        }
        if (const auto heading = listHeading(line)) {
            virtuals = *heading == ListKind::virtuals;
            continue;
        }
        orbitalread::RawSet& set = sets[static_cast<std::size_t>(spin)];
        values.clear();
        if (energyValues(line, &values)) {
            lineStart = set.energies.size();
            for (const double value : values) {
                set.energies.push_back(value);
                set.occupations.push_back(virtuals ? 0.0 : 1.0);
                set.symmetries.emplace_back();
                if (!virtuals)
                    ++occupied[static_cast<std::size_t>(spin)];
            }
            continue;
        }
        const text::Fields f(line);
        // Symmetry labels: a number and a name for each orbital of the line above.
        if (f.size() % 2 != 0 || !isInteger(f[0]))
            break;
        for (std::size_t i = 1, k = lineStart; i < f.size() && k < set.symmetries.size();
             i += 2, ++k)
            set.symmetries[k] = std::string(f[i]);
        lineStart = set.symmetries.size();
    }
    if (sets[0].energies.empty())
        return;
    const bool single =
        sets[1].energies.empty() ||
        (!unrestricted &&
         (restricted || (sets[1].energies == sets[0].energies && occupied[1] == occupied[0])));
    std::vector<orbitalread::RawSet> kept;
    for (std::size_t s = 0; s < (single ? 1u : 2u); ++s) {
        orbitalread::RawSet& set = sets[s];
        set.spin = single ? Spin::restricted : s == 0 ? Spin::alpha : Spin::beta;
        // Restricted open shells: the beta list says which orbitals hold one electron.
        if (single)
            for (std::size_t i = 0; i < set.occupations.size(); ++i)
                set.occupations[i] =
                    sets[1].energies.empty()
                        ? 2.0 * set.occupations[i]
                        : static_cast<double>(static_cast<int>(i) < occupied[0]) +
                              static_cast<double>(static_cast<int>(i) < occupied[1]);
        kept.push_back(std::move(set));
    }
    Orbitals orbitals = orbitalread::buildOrbitals({}, kept, orbitalread::ProgramConvention{});
    // Q-Chem lists the occupied orbitals first: the last of them is the HOMO, whatever an
    // unknown energy would make of a search by energy.
    for (std::size_t s = 0; s < orbitals.sets.size(); ++s)
        orbitals.sets[s].homo = (single ? std::max(occupied[0], occupied[1]) : occupied[s]) - 1;
    scan.molecule.orbitals = std::make_shared<Orbitals>(std::move(orbitals));
}

// The rows of the table as they are printed: energies ("-10.018 -0.560": blank-separated,
// each a digit after an optional minus) or labels ("1 Bu 1 Ag": a count and a name, the name
// led by a letter that starts no number). Any other row is left to energyValues' full test.
enum class EnergyRow { energies, labels, other };

EnergyRow energyRow(std::string_view line) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto letter = [](char c) {
        return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && c != 'i' && c != 'I' &&
               c != 'n' && c != 'N';
    };
    // Field by field; within a field only the tests still open are made (the table is
    // printed at every step of an optimisation).
    bool energies = true, labels = true;
    std::size_t fields = 0;
    const char* p = line.data();
    const char* const end = p + line.size();
    for (;;) {
        p = text::skipSpaces(p, end);
        if (p == end)
            break;
        const bool countField = ++fields % 2 == 1;
        const char c = *p++;
        energies = energies && (digit(c) || (c == '-' && p != end && digit(*p)));
        labels = labels && (countField ? digit(c) : letter(c));
        if (!energies && !labels)
            return EnergyRow::other;
        for (; p != end && *p != ' '; ++p) {
            const char d = *p;
            energies = energies && (digit(d) || d == '.' || d == '-');
            labels = labels && (countField ? digit(d) : d > ' ' && d <= '~');
            if (!energies && !labels)
                return EnergyRow::other;
        }
    }
    if (energies)
        return EnergyRow::energies;
    return fields % 2 == 0 && fields <= text::Fields::capacity ? EnergyRow::labels
                                                               : EnergyRow::other;
}

// Q-Chem prints the table at every step of an optimisation: each is walked to its end and kept
// as text, and only the one that is shown is parsed (buildQChemOrbitals).
void readQChemOrbitalEnergies(OutputScan& scan) {
    std::string& table = scan.orbitalNotes.pendingTable;
    std::string lines;
    int spin = -1;
    bool alphaEnergies = false, closed = false;
    while (scan.next(qchemLineLimit)) {
        const std::string_view line = text::trimLeft(scan.line());
        if (line.empty())
            continue;
        if (line.rfind("----", 0) == 0) {
            if (spin >= 0) {
                closed = true;
                break;
            }
            continue;
        }
        // A row of energies or labels is never a heading: headings are searched for only in
        // the other lines.
        const EnergyRow row = energyRow(line);
        if (row != EnergyRow::other) {
            if (spin < 0 || !lineIsWhole(scan))
                break;
            alphaEnergies = alphaEnergies || (row == EnergyRow::energies && spin == 0);
        } else if (line.rfind("Alpha MOs", 0) == 0 || line.rfind("Beta MOs", 0) == 0) {
            spin = line.front() == 'A' ? 0 : 1;
        } else if (line.rfind("Warning", 0) == 0 && lineIsWhole(scan)) {
            // "Warning : Irrep of orbital(  51) could not be determined", before the lists and
            // between them.
            continue;
        } else if (!listHeading(line)) {
            if (spin < 0 || !lineIsWhole(scan))
                break;
            if (energyValues(line, nullptr))
                alphaEnergies = alphaEnergies || spin == 0;
            else if (const text::Fields f(line); f.size() % 2 != 0 || !isInteger(f[0]))
                break;
        }
        lines += line;
        lines += '\n';
    }
    // A table cut off by the end of the file is not shown.
    if (!closed || !alphaEnergies)
        return;
    table.swap(lines);
    scan.orbitalNotes.buildPending = buildQChemOrbitals;
}

// -----------------------------------------------------------------
//  SCF on fragment 1 out of 2
// -----------------------------------------------------------------
// -- Serial fragment SCF job
//                   Welcome to Q-Chem
//  ... (a whole job on the fragment: its geometry, energy, orbitals, charges)
// -----------------------------------------------------------------
//  Done with SCF on isolated fragments
// -----------------------------------------------------------------
// The fragments' jobs that guess the molecule's orbitals (SCF_PRINT_FRGM) print everything a
// job prints, of a part of the molecule in axes of its own: nothing of them is the molecule's.
void skipFragmentJobs(OutputScan& scan) {
    // "Done with SCF on isolated fragments"; a counterpoise run's fragments end in "Done with
    // counterpoise correction on fragments".
    while (scan.next(qchemLineLimit))
        if (contains(scan.line(), "Done with") && contains(scan.line(), "fragments"))
            return;
}

// clang-format off
constexpr std::array<Marker, 19> markers{{
    {"for Intel", readQChemVersion},
    {"User input:", readQChemInput},
    {"SCF on fragment", skipFragmentJobs},
    {"Standard Nuclear Orientation", readStandardNuclearOrientation},
    {"Total energy in the final basis set", readFinalBasisEnergy},
    {"Final energy is", readOptimiserFinalEnergy},
    {" total energy", readCorrelatedTotal},
    {" TOTAL ENERGY", readCorrelatedTotal},
    {"MP2 energy", readPerturbationTotal},
    {"MP3 energy", readPerturbationTotal},
    // Padded as printed: a marker ending in blanks would be tried at every run of blanks.
    {"Tolerance    Cnvgd?", readQChemConvergence},
    {"Mulliken Net Atomic Charges", readQChemMulliken},
    {"Orbital Energies (a.u.)", readQChemOrbitalEnergies},
    {"Gradient of", readQChemGradient},
    {"VIBRATIONAL ANALYSIS", readQChemModes},
    // Read on the line the vibrations end at.
    {"STANDARD THERMODYNAMIC QUANTITIES AT", readThermoConditions},
    {"Zero point vibrational energy", readZeroPointEnergy},
    {"Total Enthalpy:", readTotalEnthalpy},
    {"Dipole Moment (Debye)", readQChemDipole},
}};
// clang-format on
static_assert(markers.size() <= 64, "marker sets are kept in one 64-bit mask");

} // namespace

MarkerTable qchemMarkers() {
    return {markers.data(), markers.size()};
}

} // namespace output
