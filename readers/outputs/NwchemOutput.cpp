// Output files of NWChem (6.x, 7.x): its table of markers and the handlers of its blocks.
// NWChem prints numbers with Fortran's D exponent (1.0D-05) in many places; every number is
// read through fortranNumber below. Each task opens with the input module's heading, which
// starts a job step.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "model/Orbitals.h"
#include "readers/orbitals/OrbitalReading.h"
#include "readers/outputs/OutputBlocks.h"

namespace output {
namespace {

constexpr double angstromPerBohr = 0.529177249;
// Geometries of a gradient table (bohr, six decimals) that differ from the last frame by less
// than this are the same geometry.
constexpr double sameGeometryAngstrom = 2e-4;

// A number as NWChem prints it: 1.234D-05 as well as 1.234E-05 and plain decimals.
std::optional<double> fortranNumber(std::string_view field) {
    field = text::trimLeft(field);
    char buffer[40];
    const std::size_t n = std::min(field.size(), sizeof buffer);
    if (n == 0) // an empty field may carry no storage at all
        return std::nullopt;
    std::memcpy(buffer, field.data(), n);
    for (std::size_t i = 0; i < n; ++i)
        if (buffer[i] == 'D' || buffer[i] == 'd')
            buffer[i] = 'E';
    return text::parseDouble(std::string_view(buffer, n));
}

std::string trimmed(std::string_view s) {
    s = text::trimLeft(s);
    while (!s.empty() && text::isBlank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

// A line is known whole once a line after it exists: a file cut inside the last line read
// shows nothing of it (a number cut short would read as another number).
bool lineIsWhole(OutputScan& scan) {
    return !scan.atEnd();
}

bool isDashes(std::string_view field) {
    return field.size() >= 3 && field.find_first_not_of('-') == std::string_view::npos;
}

void addJobType(FileSummary& summary, const char* type) {
    if (summary.jobTypes.empty() || summary.jobTypes.back() != type)
        summary.jobTypes.push_back(type);
}

// "             Northwest Computational Chemistry Package (NWChem) 7.0.0"
void readNwchemVersion(OutputScan& scan) {
    storeProgramVersion(scan, "(NWChem)");
}

//                                 NWChem Input Module
// Printed before each task's input is taken: the next geometry opens a new job step.
void readInputModule(OutputScan& scan) {
    scan.noteJobStart();
}

//  Output coordinates in angstroms (scale by  1.889725989 to convert to a.u.)
//
//   No.       Tag          Charge          X              Y              Z
//  ---- ---------------- ---------- -------------- -------------- --------------
//     1 C                    6.0000     0.23680554     1.41416660     0.00000000
//  (blank line)
// The element is the nuclear charge column (tags are the user's names, "H1", "C_a", "bq");
// centres without charge (ghosts, dummies) take no place. A geometry printed again
// unchanged (the optimiser's final geometry after its last step) keeps that step's energy.
void readNwchemGeometry(OutputScan& scan) {
    // "Output coordinates in a.u." when the input asked for atomic units.
    const double scale = contains(scan.line(), "in a.u.") ? angstromPerBohr : 1.0;
    std::vector<Atom> atoms;
    bool rows = false, closed = false;
    for (int k = 0; scan.next(tableLineLimit); ++k) {
        const text::Fields f(scan.line());
        if (!rows && k < 4 && (f.size() == 0 || f[0] == "No." || isDashes(f[0])))
            continue;
        const auto charge = fortranNumber(f[2]);
        const auto x = fortranNumber(f[3]), y = fortranNumber(f[4]), z = fortranNumber(f[5]);
        if (!isInteger(f[0]) || f.size() < 6 || !charge || !x || !y || !z) {
            // A row cut short does not close the table.
            closed = rows && !isInteger(f[0]) && lineIsWhole(scan);
            break;
        }
        rows = true;
        Atom atom;
        atom.atomicNumber = elementFromCharge(std::round(*charge));
        if (atom.atomicNumber <= 0)
            continue;
        atom.x = *x * scale;
        atom.y = *y * scale;
        atom.z = *z * scale;
        atoms.push_back(atom);
    }
    // Only a whole table (a line after its rows was read) is a geometry.
    if (!closed)
        return;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        scan.storeFrameAtom(i, atoms[i]);
    scan.endFrame();
    auto& frames = scan.molecule.frames;
    if (frames.size() < 2)
        return;
    Frame& last = frames.back();
    const Frame& before = frames[frames.size() - 2];
    if (last.positions.size() != before.positions.size() || last.jobStep != before.jobStep)
        return;
    for (std::size_t i = 0; i < last.positions.size(); ++i) {
        const Position& a = last.positions[i];
        const Position& b = before.positions[i];
        if (a.x != b.x || a.y != b.y || a.z != b.z)
            return;
    }
    last.energy = before.energy;
    last.energyUnit = before.energyUnit;
    last.convergence = before.convergence;
}

//          Total DFT energy =     -382.308236371958
//          Total SCF energy =    -74.964328768121
void readScfTotal(OutputScan& scan) {
    if (!lineIsWhole(scan))
        return;
    const std::string_view line = scan.line();
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    if (const auto energy = fortranNumber(text::Fields(line.substr(equals + 1))[0]))
        noteTotalEnergy(scan, *energy, trimmed(line.substr(0, equals)), false);
}

//           Total MP2 energy           -75.002378700325
void readMp2Total(OutputScan& scan) {
    if (!lineIsWhole(scan))
        return;
    const text::Fields f(after(scan.line(), "Total MP2 energy"));
    if (f.size() != 1)
        return;
    if (const auto energy = fortranNumber(f[0]))
        noteTotalEnergy(scan, *energy, "MP2", true);
}

//  CCSD total energy / hartree       =       -75.017758156124472
//  CCSD(T) total energy / hartree       =       -75.017834858913247
//  Total CCSD energy:            -75.017758156
// The tensor contraction engine's totals and the older coupled-cluster module's.
void readCoupledClusterTotal(OutputScan& scan) {
    if (!lineIsWhole(scan))
        return;
    const std::string_view line = scan.line();
    std::string label;
    std::string_view value;
    if (contains(line, "total energy / hartree")) {
        label = trimmed(line.substr(0, line.find("total energy")));
        value = after(line, "=");
    } else {
        const std::size_t colon = line.find(':');
        const std::string_view head = line.substr(0, colon);
        const text::Fields f(head);
        if (colon == std::string_view::npos || f.size() != 3 || f[0] != "Total" || f[2] != "energy")
            return;
        label = std::string(f[1]);
        value = line.substr(colon + 1);
    }
    // "CCSD[T]" is a variant printed beside "CCSD(T)": only the latter is the method's total.
    if (label.empty() || label.find(' ') != std::string::npos ||
        label.find('[') != std::string::npos)
        return;
    const text::Fields f(value);
    if (const auto energy = fortranNumber(f[0]))
        noteTotalEnergy(scan, *energy, label, true);
}

//  maximum gradient threshold         (gmax) =   0.000450
//  rms gradient threshold             (grms) =   0.000300
//  maximum cartesian step threshold   (xmax) =   0.001800
//  rms cartesian step threshold       (xrms) =   0.001200
void readStepThreshold(OutputScan& scan) {
    if (!lineIsWhole(scan))
        return;
    constexpr std::array<std::string_view, 4> names{"(gmax)", "(grms)", "(xrms)", "(xmax)"};
    const std::string_view line = scan.line();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (contains(line, names[i]))
            if (const auto value = fortranNumber(after(line, "=")))
                scan.state().stepThresholds[i] = *value;
}

//                            NWChem Geometry Optimization
void readOptimizationStart(OutputScan& scan) {
    addJobType(scan.molecule.summary, "optimisation");
}

// @ Step       Energy      Delta E   Gmax     Grms     Xrms     Xmax   Walltime
// @ ---- ---------------- -------- -------- -------- -------- -------- --------
// @    1    -382.30826064 -2.4D-05  0.00023  0.00007  0.00465  0.01494      6.1
//                                               ok       ok
// The columns are told by the runs of dashes, the criteria by the heading above each run,
// and a criterion is met where "ok" stands under its column.
void readOptimizationStep(OutputScan& scan) {
    const std::string header(scan.line());
    if (!contains(header, "Gmax"))
        return;
    if (!scan.next(tableLineLimit))
        return;
    const std::string dashes(scan.line());
    struct Column {
        std::size_t start, width;
    };
    std::vector<Column> columns;
    for (std::size_t i = 0; i < dashes.size();) {
        if (dashes[i] != '-') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < dashes.size() && dashes[i] == '-')
            ++i;
        columns.push_back({start, i - start});
    }
    if (!scan.next(tableLineLimit))
        return;
    const std::string values(scan.line());
    if (text::Fields(values)[0] != "@")
        return;
    // The verdicts' line may be blank (nothing met yet); it ends the table either way.
    if (!scan.next(tableLineLimit))
        return;
    const std::string verdicts(scan.line());
    if (!lineIsWhole(scan))
        return;
    constexpr std::array<std::string_view, 4> names{"Gmax", "Grms", "Xrms", "Xmax"};
    std::vector<ConvergenceCriterion> criteria;
    auto& flags = scan.molecule.convergenceFlags;
    for (const Column& c : columns) {
        // A heading may stand a little to the side of its run of dashes.
        const std::size_t from = c.start > 0 ? c.start - 1 : 0;
        const std::string name = trimmed(text::column(header, from, c.width + 2));
        const auto named = std::find(names.begin(), names.end(), name);
        if (named == names.end())
            continue;
        const std::size_t k = static_cast<std::size_t>(named - names.begin());
        ConvergenceCriterion criterion;
        criterion.name = scan.criterionName(name);
        criterion.value =
            fortranNumber(text::column(values, c.start, c.width)).value_or(Frame::none);
        criterion.threshold = scan.state().stepThresholds[k];
        criterion.converged = contains(text::column(verdicts, from, c.width + 2), "ok");
        // In the order of the other programs' tables: maximum and RMS force, then step.
        constexpr std::array<std::size_t, 4> flagOf{0, 1, 3, 2};
        flags[flagOf[k]] = criterion.converged ? 1 : 0;
        criteria.push_back(std::move(criterion));
    }
    if (!criteria.empty())
        scan.noteConvergence(std::move(criteria));
}

//           ----- Total      gross population on atoms ----
//
//               1  C    6.0     6.00441
//  (blank line)
//   Mulliken analysis of the total density
//   --------------------------------------
//
//     Atom       Charge   Shell Charges
//  -----------   ------   -------------------------------------------------------
//     1 O    8     8.34   2.00  1.84  4.51
//  (blank line)
// 7.2 heads the latter "Total Density - Mulliken Population Analysis" between lines of dashes.
// Both tables give the nuclear charge and the electron population: the charge is their
// difference.
void readPopulationCharges(OutputScan& scan) {
    const std::string_view line = scan.line();
    if (contains(line, "gross population") && !contains(line, "Total"))
        return; // the spin populations of an open shell
    std::vector<double> printed;
    bool closed = false;
    // Shell charges run on over further lines when an atom has many shells.
    for (int k = 0; scan.next(LineSource::noLimit);) {
        const text::Fields f(scan.line());
        if (isInteger(f[0]) && f.size() >= 4) {
            const auto nuclear = fortranNumber(f[2]);
            const auto population = fortranNumber(f[3]);
            if (!nuclear || !population)
                return;
            printed.push_back(*nuclear - *population);
            continue;
        }
        closed = !printed.empty() && lineIsWhole(scan);
        if (printed.empty() ? ++k > 6 : f.size() == 0)
            break;
    }
    if (closed)
        scan.noteChargeTable("mulliken", std::move(printed));
}

//                          DFT ENERGY GRADIENTS
//
//     atom               coordinates                        gradient
//                  x          y          z           x          y          z
//    1 C       0.447498   2.672387   0.000000    0.000233  -0.000680   0.000000
// Coordinates in bohr, gradient in hartree/bohr. A geometry that the file printed no
// coordinates table for (a dynamics run) is a frame of its own, with the energy computed for
// it just before.
void readNwchemGradient(OutputScan& scan) {
    Molecule& m = scan.molecule;
    std::vector<AtomForce> block;
    std::vector<Position> positions;
    bool closed = false;
    for (int k = 0; scan.next(tableLineLimit);) {
        const text::Fields f(scan.line());
        if (isInteger(f[0]) && f.size() >= 8) {
            std::array<double, 6> v{};
            for (std::size_t c = 0; c < 6; ++c) {
                const auto value = fortranNumber(f[2 + c]);
                if (!value)
                    return;
                v[c] = *value;
            }
            positions.push_back(
                {v[0] * angstromPerBohr, v[1] * angstromPerBohr, v[2] * angstromPerBohr});
            AtomForce force;
            force.x = v[3];
            force.y = v[4];
            force.z = v[5];
            block.push_back(force);
            continue;
        }
        closed = !block.empty() && lineIsWhole(scan);
        if (!block.empty() || ++k > 5)
            break;
    }
    if (!closed || block.size() != m.atoms.size() || block.empty() || scan.state().frameOpen)
        return;
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i].atomicNumber = m.atoms[i].atomicNumber;
    bool same = !m.frames.empty() && m.frames.back().positions.size() == positions.size();
    for (std::size_t i = 0; same && i < positions.size(); ++i) {
        const Position& a = positions[i];
        const Position& b = m.frames.back().positions[i];
        same = std::fabs(a.x - b.x) < sameGeometryAngstrom &&
               std::fabs(a.y - b.y) < sameGeometryAngstrom &&
               std::fabs(a.z - b.z) < sameGeometryAngstrom;
    }
    if (!same) {
        for (std::size_t i = 0; i < positions.size(); ++i) {
            Atom atom = m.atoms[i];
            atom.x = positions[i].x;
            atom.y = positions[i].y;
            atom.z = positions[i].z;
            scan.storeFrameAtom(i, atom);
        }
        scan.endFrame();
        if (m.lastEnergy != 0.0) {
            m.frames.back().energy = m.lastEnergy;
            m.frames.back().energyUnit = EnergyUnit::hartree;
        }
    }
    m.forces = block;
    m.hasForces = 1;
    m.forcesAreGradients = 1;
    m.frames.back().forces = std::move(block);
}

// Whether the atoms lie on one line (a linear molecule has 5 zero modes, not 6).
bool isLinear(const std::vector<Atom>& atoms) {
    if (atoms.size() < 3)
        return true;
    const Atom& a = atoms[0];
    const Atom& b = atoms[1];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    for (std::size_t i = 2; i < atoms.size(); ++i) {
        const double vx = atoms[i].x - a.x, vy = atoms[i].y - a.y, vz = atoms[i].z - a.z;
        const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        if (cx * cx + cy * cy + cz * cz > 1e-6)
            return false;
    }
    return true;
}

// The zero modes of the last whole table: NWChem prints all 3N projected modes, the
// translations and rotations among them with frequencies near zero (imaginary modes sort
// before them, so they are told by size, not by place).
void markZeroModes(Molecule& m) {
    const std::size_t total = 3 * m.atoms.size();
    if (total == 0 || m.modes.size() < total)
        return;
    const std::size_t first = m.modes.size() - total;
    std::vector<std::size_t> order(total);
    for (std::size_t i = 0; i < total; ++i)
        order[i] = first + i;
    std::stable_sort(order.begin(), order.end(), [&m](std::size_t a, std::size_t b) {
        return m.modes[a].frequency < m.modes[b].frequency;
    });
    const std::size_t zero = std::min(total, isLinear(m.atoms) ? std::size_t{5} : std::size_t{6});
    for (std::size_t i = 0; i < total; ++i)
        m.modes[order[i]].translationOrRotation = i < zero;
}

//                     7           8           9          10          11          12
//
//  P.Frequency       49.01       81.56      151.70      181.04      265.73      300.97
//
//            1    -0.00000     0.00000     0.00000     0.05680    -0.06713    -0.00000
//  (3N rows: x, y, z of each atom in turn)
// One block of the projected modes, read from its frequency line; the blocks follow one
// another, and a table is whole once it holds 3N modes.
void readProjectedModes(OutputScan& scan) {
    Molecule& m = scan.molecule;
    const std::size_t atomCount = m.atoms.size();
    const text::Fields frequencies(after(scan.line(), "P.Frequency"));
    const std::size_t n = std::min<std::size_t>(frequencies.size(), 8);
    if (n == 0 || atomCount == 0)
        return;
    std::vector<VibrationMode> block(n);
    for (std::size_t j = 0; j < n; ++j) {
        const double value = fortranNumber(frequencies[j]).value_or(0.0);
        block[j].frequency = std::fabs(value);
        block[j].imaginary = value < 0.0 && std::fabs(value) > 0.5 ? 1 : 0;
        block[j].displacements.assign(atomCount, Atom{});
    }
    std::size_t row = 0;
    for (int k = 0; row < 3 * atomCount && scan.next(resultLineLimit);) {
        const text::Fields f(scan.line());
        if (!isInteger(f[0]) || f.size() < n + 1) {
            if (row == 0 && f.size() == 0 && ++k < 3)
                continue;
            break;
        }
        for (std::size_t j = 0; j < n; ++j) {
            Atom& d = block[j].displacements[row / 3];
            const double value = fortranNumber(f[j + 1]).value_or(0.0);
            (row % 3 == 0 ? d.x : row % 3 == 1 ? d.y : d.z) = value;
        }
        ++row;
    }
    if (row < 3 * atomCount || !lineIsWhole(scan))
        return; // cut off: the block shows nothing
    // A whole table is there already: this block starts the next one, which replaces it.
    if (m.modes.size() >= 3 * atomCount) {
        if (scan.checkpoint)
            scan.checkpoint->keepAllModes(scan);
        m.modes.clear();
    }
    for (VibrationMode& mode : block) {
        mode.number = static_cast<int>(m.modes.size() % (3 * atomCount)) + 1;
        m.modes.push_back(std::move(mode));
    }
    m.hasVibrations = 1;
    m.modesFrame = m.frames.empty() ? 0 : m.frames.size() - 1;
    if (m.modes.size() % (3 * atomCount) == 0)
        markZeroModes(m);
    addJobType(m.summary, "frequencies");
}

//  Normal Eigenvalue ||           Projected Infra Red Intensities
//   Mode   [cm**-1]  || [atomic units] [(debye/angs)**2] [(KM/mol)] [arbitrary]
//  ------ ---------- || -------------- ----------------- ---------- -----------
//     7       49.010 ||    0.000030           0.001         0.030       0.068
//  ----------------------------------------------------------------------------
// The intensities (km/mol) of the last table of projected modes, and their frequencies to
// one more decimal than the modes' table prints.
void readProjectedIntensities(OutputScan& scan) {
    Molecule& m = scan.molecule;
    const std::size_t total = 3 * m.atoms.size();
    std::vector<std::pair<double, double>> rows; // frequency, km/mol
    bool closed = false;
    for (int k = 0; scan.next(tableLineLimit);) {
        const text::Fields f(scan.line());
        if (isInteger(f[0]) && f[2] == "||" && f.size() >= 6) {
            const auto frequency = fortranNumber(f[1]);
            const auto intensity = fortranNumber(f[5]);
            if (!frequency || !intensity)
                return;
            rows.emplace_back(*frequency, *intensity);
            continue;
        }
        closed = !rows.empty() && lineIsWhole(scan);
        if (!rows.empty() || ++k > 4)
            break;
    }
    if (!closed || rows.size() != total || m.modes.size() < total)
        return;
    const std::size_t first = m.modes.size() - total;
    for (std::size_t i = 0; i < total; ++i) {
        VibrationMode& mode = m.modes[first + i];
        const double frequency = std::fabs(rows[i].first);
        if (std::fabs(frequency - mode.frequency) < 0.006)
            mode.frequency = frequency;
        mode.intensity = rows[i].second;
        mode.intensityKind = IntensityKind::kmPerMol;
    }
}

//  Temperature                      =   298.15K
//  Zero-Point correction to Energy  =  111.089 kcal/mol  (  0.177031 au)
//  Thermal correction to Energy     =  116.660 kcal/mol  (  0.185909 au)
//  Thermal correction to Enthalpy   =  117.252 kcal/mol  (  0.186853 au)
void readThermochemistry(OutputScan& scan) {
    if (!lineIsWhole(scan))
        return;
    const std::string_view line = scan.line();
    FileSummary& summary = scan.molecule.summary;
    if (contains(line, "Temperature") && contains(line, "=") && contains(line, "K") &&
        line.find('(') == std::string_view::npos) {
        if (const auto t = text::parseDouble(after(line, "=")))
            summary.temperature = *t;
        return;
    }
    const auto hartree = text::parseDouble(after(line, "("));
    if (!hartree || !contains(line, " au)"))
        return;
    if (contains(line, "Zero-Point"))
        summary.zeroPointCorrection = *hartree;
    else if (contains(line, "to Energy"))
        summary.thermalEnergyCorrection = *hartree;
    else if (contains(line, "to Enthalpy")) {
        summary.enthalpyCorrection = *hartree;
        if (summary.finalEnergy)
            summary.enthalpy = summary.finalEnergy->value + *hartree;
    }
}

// The value after the ':' or '=' of a "label : value" line.
std::optional<double> labelledValue(std::string_view line) {
    const std::size_t sign = line.find_first_of(":=");
    if (sign == std::string_view::npos)
        return std::nullopt;
    return fortranNumber(text::Fields(line.substr(sign + 1))[0]);
}

//             General Information
//             -------------------
//           SCF calculation type: DFT
//           Charge           :     1
//           Spin multiplicity:     2
//  (blank line)
// The DFT module's settings, up to the blank line that ends them. (The labels are padded with
// blanks, so the block's heading is the marker: a padded marker would be tried at every run
// of blanks of the file.)
void readGeneralInformation(OutputScan& scan) {
    FileSummary& summary = scan.molecule.summary;
    for (int k = 0; k < 40 && scan.next(tableLineLimit) && text::Fields(scan.line()).size() > 0;
         ++k) {
        const std::string_view line = scan.line();
        if (!lineIsWhole(scan))
            return;
        const auto value = labelledValue(line);
        if (!value)
            continue;
        if (contains(line, "Charge"))
            summary.charge = static_cast<int>(std::lround(*value));
        else if (contains(line, "Spin multiplicity"))
            summary.multiplicity = static_cast<int>(std::lround(*value));
    }
}

//   closed shells   =     5
//   open shells     =     0
//   charge          =   0.00
//   wavefunction    = RHF
// The SCF module's settings: the charge, the wave function (the method, unless a functional
// or a correlated method named it) and, for a high-spin open shell, the multiplicity.
void readScfSettings(OutputScan& scan) {
    FileSummary& summary = scan.molecule.summary;
    int openShells = -1;
    for (int k = 0; k < 4 && scan.next(tableLineLimit); ++k) {
        const std::string_view line = scan.line();
        if (!lineIsWhole(scan))
            return;
        const text::Fields f(line);
        if (f[0] == "open" && f[1] == "shells")
            openShells = static_cast<int>(labelledValue(line).value_or(-1.0));
        else if (f[0] == "charge") {
            if (const auto charge = labelledValue(line))
                summary.charge = static_cast<int>(std::lround(*charge));
        } else if (f[0] == "wavefunction") {
            const std::string name(text::Fields(after(line, "="))[0]);
            if (!name.empty() && (summary.method.empty() || summary.method == "RHF" ||
                                  summary.method == "UHF" || summary.method == "ROHF"))
                summary.method = name;
            if (openShells >= 0)
                summary.multiplicity = openShells + 1;
            return;
        }
    }
}

//                          B3LYP Method XC Potential
void readFunctional(OutputScan& scan) {
    const text::Fields f(scan.line());
    if (f[1] == "Method" && f[2] == "XC")
        scan.molecule.summary.method = std::string(f[0]);
}

// Summary of "ao basis" -> "ao basis" (cartesian)
//  ------------------------------------------------------------------------------
//        Tag                 Description            Shells   Functions and Types
//  ---------------- ------------------------------  ------  ---------------------
//  *                           sto-3g                   on all atoms
// The basis of the first row ("sto-3g"); a mixed basis is named by its rows' names joined.
void readBasisSummary(OutputScan& scan) {
    std::string basis;
    for (int k = 0; k < 200 && scan.next(tableLineLimit); ++k) {
        const text::Fields f(scan.line());
        if (k < 3)
            continue;
        if (f.size() < 2)
            break;
        const std::string name(f[1]);
        if (basis.find(name) == std::string::npos)
            basis += basis.empty() ? name : "/" + name;
    }
    if (!basis.empty())
        scan.molecule.summary.basis = basis;
}

// The highest vector that holds electrons, by the file's numbering; -1 when none does.
int highestOccupiedVector(const std::vector<double>& occupations) {
    for (std::size_t i = occupations.size(); i-- > 0;)
        if (occupations[i] > 0.0)
            return static_cast<int>(i);
    return -1;
}

//  Vector    2  Occ=2.000000D+00  E=-7.255323D-01  Symmetry=bu
//               MO Center=  4.4D-16, -1.1D-15, -3.7D-16, r^2= 8.4D-01
// NWChem prints the vectors of a window around the HOMO (all of them on request): each level
// stands at its vector's number, those below the window occupied like its first vector with
// an unknown energy, so that orbital numbers and the HOMO are the file's. A plain or ROHF
// analysis is one restricted set; an alpha analysis opens a pair the beta one closes.
void readVectorAnalysis(OutputScan& scan) {
    const std::string_view heading = scan.line();
    const bool beta = contains(heading, "Final Beta");
    const bool alpha = contains(heading, "Final Alpha");
    orbitalread::RawSet set;
    set.spin = beta ? Spin::beta : alpha ? Spin::alpha : Spin::restricted;
    while (scan.next(LineSource::noLimit)) {
        const std::string_view line = text::trimLeft(scan.line());
        if (line.empty() || line.front() == '-' || (line.front() >= '0' && line.front() <= '9') ||
            line.rfind("MO Center=", 0) == 0 || line.rfind("Bfn.", 0) == 0)
            continue;
        if (line.rfind("Vector", 0) != 0 || !contains(line, "Occ=") || !contains(line, "E="))
            break;
        // "Vector" and a number of five places: "Vector12345" runs together.
        const std::string_view vector = text::Fields(line.substr(6))[0];
        const auto occupation = fortranNumber(text::Fields(after(line, "Occ="))[0]);
        const auto energy = fortranNumber(text::Fields(after(line, "E="))[0]);
        const int number = isInteger(vector) ? intField(vector) : 0;
        const auto count = static_cast<int>(set.energies.size());
        // A vector line cut short by the end of the file is not taken; nor is one whose number
        // does not follow the vectors before it.
        if (!occupation || !energy || scan.atEnd() || number <= count || number > count + 100000)
            break;
        const double before = set.occupations.empty() ? *occupation : set.occupations.back();
        while (static_cast<int>(set.energies.size()) + 1 < number) {
            set.energies.push_back(Orbitals::unknown);
            set.occupations.push_back(std::min(before, *occupation));
            set.symmetries.emplace_back();
        }
        set.occupations.push_back(*occupation);
        set.energies.push_back(*energy);
        set.symmetries.emplace_back(contains(line, "Symmetry=") ? trimmed(after(line, "Symmetry="))
                                                                : std::string());
    }
    std::vector<orbitalread::RawSet> sets;
    if (beta && scan.molecule.orbitals && scan.molecule.orbitals->sets.size() == 1 &&
        scan.molecule.orbitals->sets[0].spin == Spin::alpha) {
        const OrbitalSet& first = scan.molecule.orbitals->sets[0];
        orbitalread::RawSet kept;
        kept.spin = Spin::alpha;
        kept.energies = first.energies;
        kept.occupations = first.occupations;
        kept.symmetries = first.symmetries;
        sets.push_back(std::move(kept));
    }
    if (set.energies.empty() && sets.empty())
        return;
    if (!set.energies.empty())
        sets.push_back(std::move(set));
    Orbitals orbitals = orbitalread::buildOrbitals({}, sets, orbitalread::ProgramConvention{});
    for (OrbitalSet& built : orbitals.sets)
        built.homo = highestOccupiedVector(built.occupations);
    scan.molecule.orbitals = std::make_shared<Orbitals>(std::move(orbitals));
}

// clang-format off
constexpr std::array<Marker, 27> markers{{
    {"Computational Chemistry Package (NWChem)", readNwchemVersion},
    {"NWChem Input Module", readInputModule},
    {"Output coordinates in angstroms", readNwchemGeometry},
    {"Output coordinates in a.u.", readNwchemGeometry},
    {"Total DFT energy =", readScfTotal},
    {"Total SCF energy =", readScfTotal},
    {"Total MP2 energy", readMp2Total},
    {"total energy / hartree", readCoupledClusterTotal},
    {"Total CCSD", readCoupledClusterTotal},
    {"threshold", readStepThreshold},
    {"NWChem Geometry Optimization", readOptimizationStart},
    {"Walltime", readOptimizationStep},
    {"gross population on atoms", readPopulationCharges},
    {"Mulliken analysis of the total density", readPopulationCharges},
    {"ENERGY GRADIENTS", readNwchemGradient},
    {"P.Frequency", readProjectedModes},
    {"Projected Infra Red Intensities", readProjectedIntensities},
    {"Temperature", readThermochemistry},
    {"correction to", readThermochemistry},
    {"General Information", readGeneralInformation},
    {"closed shells", readScfSettings},
    {"Method XC Potential", readFunctional},
    {"Summary of \"ao basis\"", readBasisSummary},
    {"Final Molecular Orbital Analysis", readVectorAnalysis},
    {"Final Alpha Molecular Orbital Analysis", readVectorAnalysis},
    {"Final Beta Molecular Orbital Analysis", readVectorAnalysis},
    // After the vector analyses, whose reading ends on this heading (7.2).
    {"Total Density - Mulliken Population Analysis", readPopulationCharges},
}};
// clang-format on
static_assert(markers.size() <= 64, "marker sets are kept in one 64-bit mask");

} // namespace

MarkerTable nwchemMarkers() {
    return {markers.data(), markers.size()};
}

} // namespace output
