// ORCA's tables of one row per atom, mode or orbital: Mulliken and Loewdin charges, the
// Cartesian gradient, the vibrational frequencies with their normal modes and IR intensities,
// and the orbital energies.
//
// A table that a followed file has not finished yet changes nothing (it is read again from
// its heading); in a whole file, what was whole of a table cut off by the end is kept.
#include <cmath>
#include <memory>
#include <vector>

#include "model/Orbitals.h"
#include "readers/orbitals/OrbitalReading.h"
#include "readers/outputs/orca/OrcaBlocks.h"

namespace output {
namespace orca {
namespace {

// "   6:" : the number of a row of the frequency and IR tables.
std::optional<int> modeNumberField(std::string_view field) {
    if (field.size() < 2 || field.back() != ':')
        return std::nullopt;
    field.remove_suffix(1);
    if (!isInteger(field))
        return std::nullopt;
    return text::parseInt(field);
}

// The mode of the last frequency table that ORCA numbers `number`.
VibrationMode* modeNumbered(Molecule& m, int number) {
    if (number < 0 || static_cast<std::size_t>(number) >= m.modes.size())
        return nullptr;
    VibrationMode& mode = m.modes[static_cast<std::size_t>(number)];
    return mode.number == number ? &mode : nullptr;
}

// "   0 C :   -0.004317" (open shell: a spin population follows): the charge after the colon.
std::optional<double> chargeOfRow(std::string_view line) {
    const text::Fields f(line);
    const std::size_t colon = line.find(':');
    if (!isInteger(f[0]) || colon == std::string_view::npos)
        return std::nullopt;
    return text::parseDouble(text::Fields(line.substr(colon + 1))[0]);
}

// -----------------------
// MULLIKEN ATOMIC CHARGES            (open shell: "... CHARGES AND SPIN POPULATIONS")
// -----------------------
//    0 C :   -0.004317
//    1 H :    0.077763
// Sum of atomic charges:    0.0000000
// The Loewdin table ends at a blank line. A row without a number (stars) ends the table,
// which is then shorter than the molecule and stored by no one.
void readChargeTable(OutputScan& scan, std::string_view kind) {
    std::vector<double> charges;
    bool ended = false;
    for (int lead = 0; scan.next(tableLineLimit);) {
        const auto charge = chargeOfRow(scan.line());
        if (!charge) {
            if (charges.empty() && lead++ < 2)
                continue;
            ended = true;
            break;
        }
        charges.push_back(*charge);
    }
    if (charges.empty() || (!ended && !mayStoreCutTable(scan)))
        return;
    scan.noteChargeTable(kind, std::move(charges));
}

} // namespace

void readMullikenCharges(OutputScan& scan) {
    readChargeTable(scan, "mulliken");
}

void readLoewdinCharges(OutputScan& scan) {
    readChargeTable(scan, "loewdin");
}

// ------------------
// CARTESIAN GRADIENT                 (also "CARTESIAN GRADIENT (NUMERICAL)")
// ------------------
// (blank line)
//    1   C   :    0.000743452    0.000204807   -0.000000000
//    2   H   :   -0.000743449   -0.000204809   -0.000000000
// (blank line)
// The gradient (hartree/bohr) of the energy at the frame before it.
void readGradient(OutputScan& scan) {
    Molecule& m = scan.molecule;
    std::vector<AtomForce> block;
    bool ended = false;
    for (int lead = 0; scan.next(resultLineLimit);) {
        const std::string_view line = scan.line();
        const text::Fields f(line);
        const std::size_t colon = line.find(':');
        AtomForce force;
        bool row = isInteger(f[0]) && colon != std::string_view::npos;
        if (row) {
            const text::Fields components(line.substr(colon + 1));
            row = text::parseInto(force.x, components[0], text::parseDouble) &&
                  text::parseInto(force.y, components[1], text::parseDouble) &&
                  text::parseInto(force.z, components[2], text::parseDouble);
        }
        if (!row) {
            if (block.empty() && lead++ < 3)
                continue;
            ended = true;
            break;
        }
        force.atomicNumber = elementOfSymbol(f[1]);
        block.push_back(force);
    }
    if (block.empty() || (!ended && !mayStoreCutTable(scan)))
        return;
    // Sized to the document's atoms, as every force table: a longer block is cut to them.
    if (block.size() > m.atoms.size())
        block.resize(m.atoms.size());
    if (!m.hasForces)
        m.forces = block;
    else
        for (std::size_t i = 0; i < block.size() && i < m.forces.size(); ++i)
            m.forces[i] = block[i];
    m.hasForces = 1;
    m.forcesAreGradients = 1;
    if (!m.frames.empty())
        m.frames.back().forces = std::move(block);
}

// -----------------------
// VIBRATIONAL FREQUENCIES
// -----------------------
// (blank line)
// Scaling factor for frequencies =  1.000000000  (already applied!)
// (blank line)
//    0:         0.00 cm**-1
//    6:      -123.45 cm**-1 ***imaginary mode***
//    7:        78.63 cm**-1
// (blank line)
// All 3N modes, numbered from 0; those printed as zero are the translations and rotations
// ORCA projected out. A negative frequency is imaginary. The table replaces the modes of an
// earlier one; the normal modes and the IR spectrum printed after it fill them in.
void readFrequencies(OutputScan& scan) {
    Molecule& m = scan.molecule;
    std::vector<VibrationMode> modes;
    bool ended = false;
    for (int lead = 0; scan.next(resultLineLimit);) {
        const text::Fields f(scan.line());
        const auto number = modeNumberField(f[0]);
        const auto frequency = text::parseDouble(f[1]);
        if (!number || !frequency || *number != static_cast<int>(modes.size())) {
            if (modes.empty() && lead++ < 12)
                continue;
            ended = true;
            break;
        }
        VibrationMode mode;
        mode.number = *number;
        mode.numberedFromZero = true;
        mode.frequency = std::fabs(*frequency);
        mode.imaginary = *frequency < 0.0 ? 1 : 0;
        mode.translationOrRotation = *frequency == 0.0;
        mode.displacements.assign(m.atoms.size(), Atom{});
        modes.push_back(std::move(mode));
    }
    if (modes.empty() || (!ended && !mayStoreCutTable(scan)))
        return;
    m.modes = std::move(modes);
    m.hasVibrations = 1;
    m.modesFrame = m.frames.empty() ? 0 : m.frames.size() - 1;
    auto& types = m.summary.jobTypes;
    if (types.empty() || types.back() != "frequencies")
        types.emplace_back("frequencies");
}

// ------------
// NORMAL MODES
// ------------
// (blank line)
// These modes are the Cartesian displacements weighted by the diagonal matrix
// M(i,i)=1/sqrt(m[i]) where m[i] is the mass of the displaced atom
// Thus, these vectors are normalized but *not* orthogonal
// (blank line)
//                   0          1          2          3          4          5
//       0       0.000000   0.000000   0.000000   0.000000   0.000000   0.000000
//       1       0.000000   0.000000   0.000000   0.000000   0.000000   0.000000
// (3N rows: x, y, z of each atom; then the next six modes' numbers and rows; a blank line)
void readNormalModes(OutputScan& scan) {
    Molecule& m = scan.molecule;
    if (m.modes.empty())
        return;
    const std::size_t atomCount = m.atoms.size();
    std::vector<std::vector<Atom>> displacements(m.modes.size(),
                                                 std::vector<Atom>(atomCount, Atom{}));
    std::vector<int> columns;
    bool started = false, ended = false;
    for (int lead = 0; scan.next(tableLineLimit);) {
        const text::Fields f(scan.line());
        bool heading = f.size() > 0;
        for (std::size_t i = 0; i < f.size() && heading; ++i)
            heading = isInteger(f[i]);
        if (heading) {
            columns.clear();
            for (std::size_t i = 0; i < f.size(); ++i)
                columns.push_back(intField(f[i]));
            started = true;
            continue;
        }
        if (!started || !isInteger(f[0]) || f.size() != columns.size() + 1) {
            if (!started && lead++ < 12)
                continue;
            ended = started;
            break;
        }
        const int coordinate = intField(f[0]);
        const auto atom = static_cast<std::size_t>(coordinate / 3);
        if (coordinate < 0 || atom >= atomCount)
            continue;
        for (std::size_t j = 0; j < columns.size(); ++j) {
            if (!modeNumbered(m, columns[j]))
                continue;
            Atom& d = displacements[static_cast<std::size_t>(columns[j])][atom];
            const double value = text::parseDouble(f[j + 1]).value_or(0.0);
            (coordinate % 3 == 0 ? d.x : coordinate % 3 == 1 ? d.y : d.z) = value;
        }
    }
    if (!started || (!ended && !mayStoreCutTable(scan)))
        return;
    for (std::size_t k = 0; k < m.modes.size(); ++k)
        m.modes[k].displacements = std::move(displacements[k]);
}

// -----------
// IR SPECTRUM
// -----------
// (blank line)
//  Mode   freq       eps      Int      T**2         TX        TY        TZ
//        cm**-1   L/(mol*cm) km/mol    a.u.
// ----------------------------------------------------------------------------
//   6:     45.66   0.000006    0.03  0.000039  ( 0.000000  0.000000  0.006256)
// (blank line)
// ORCA 4 prints no "Int" column: " Mode    freq (cm**-1)   T**2         TX ...", its intensity
// in km/mol under "T**2". The column is found from the heading, whose "(cm**-1)" has no field
// in the rows. Modes without a row (the translations and rotations) have no intensity.
void readIrSpectrum(OutputScan& scan) {
    Molecule& m = scan.molecule;
    if (m.modes.empty())
        return;
    std::size_t column = 0;
    std::vector<std::pair<int, double>> rows;
    bool ended = false;
    for (int lead = 0; scan.next(tableLineLimit);) {
        const text::Fields f(scan.line());
        if (f[0] == "Mode") {
            std::size_t position = 0, tSquared = 0;
            for (std::size_t i = 0; i < f.size(); ++i) {
                if (f[i].substr(0, 1) == "(")
                    continue;
                if (f[i] == "Int")
                    column = position;
                if (f[i] == "T**2")
                    tSquared = position;
                ++position;
            }
            if (column == 0)
                column = tSquared;
            continue;
        }
        const auto number = modeNumberField(f[0]);
        const auto intensity = column > 0 ? text::parseDouble(f[column]) : std::nullopt;
        if (!number || !intensity) {
            if (rows.empty() && lead++ < 8)
                continue;
            ended = true;
            break;
        }
        rows.emplace_back(*number, *intensity);
    }
    if (rows.empty() || (!ended && !mayStoreCutTable(scan)))
        return;
    for (VibrationMode& mode : m.modes) {
        mode.intensity = 0.0;
        mode.intensityKind = IntensityKind::kmPerMol;
    }
    for (const auto& [number, intensity] : rows)
        if (VibrationMode* mode = modeNumbered(m, number))
            mode->intensity = intensity;
}

namespace {

// "12" (ORBITAL ENERGIES) or "12:" (the CASSCF table of ORCA 3): the number of an orbital's
// row.
std::optional<int> orbitalNumberField(std::string_view field) {
    if (!field.empty() && field.back() == ':')
        field.remove_suffix(1);
    if (!isInteger(field))
        return std::nullopt;
    return text::parseInt(field);
}

} // namespace

// ----------------
// ORBITAL ENERGIES
// ----------------
//                  SPIN UP ORBITALS                (unrestricted and ROHF runs only)
//   NO   OCC          E(Eh)            E(eV)    Irrep
//    0   2.0000     -10.016661      -272.5672    1-Bu
//    1   2.0000     -10.016613      -272.5659    1-Ag
// (blank line; an unrestricted run then prints "SPIN DOWN ORBITALS" and its own table)
// ORCA 6 prints the occupied orbitals and ten virtual ones, and closes the table with
// "*Only the first 10 virtual orbitals were printed." in place of the blank line; MINIPRINT
// runs go straight on to "Total SCF time:". Any line that is not a row ends the rows.
// A CASSCF run of ORCA 3 prints its orbitals only under "CASSCF RESULTS", with fractional
// occupations and a colon after each number:
// Orbital   Occ.   Energy(Eh)   Energy(eV):
//     0:  2.000000       -4.711840   -128.2157
// The "Irrep" column is there only in runs that use symmetry; its label keeps the name of the
// irreducible representation ("Bu" of "1-Bu"). Every SCF prints this table again (each step
// of an optimisation): the last one read replaces the earlier ones. Only a table whose end
// was read is stored.
void readOrbitalEnergies(OutputScan& scan) {
    std::vector<orbitalread::RawSet> sets(1);
    bool spinBlocks = false, rows = false, ended = false;
    const auto lastSpin = [&]() { return !spinBlocks || sets.size() == 2; };
    for (int lead = 0; scan.next(tableLineLimit);) {
        const std::string_view line = scan.line();
        const text::Fields f(line);
        if (f.size() == 0 || f[0].find_first_not_of('-') == std::string_view::npos) {
            // A blank line ends a spin's rows; the dashes under the heading come before them.
            if (rows) {
                if (lastSpin()) {
                    ended = true;
                    break;
                }
                rows = false;
            }
            if (lead++ < 6)
                continue;
            break;
        }
        if (contains(line, "SPIN UP ORBITALS") || contains(line, "SPIN DOWN ORBITALS")) {
            const bool down = contains(line, "DOWN");
            // Up first, down once after up's rows.
            const bool inTurn =
                down ? spinBlocks && sets.size() == 1 && !sets[0].energies.empty() : !spinBlocks;
            if (!inTurn)
                break;
            if (down)
                sets.emplace_back();
            spinBlocks = true;
            continue;
        }
        if (f[0] == "NO" && f[1] == "OCC")
            continue;
        const auto number = orbitalNumberField(f[0]);
        if (!number) {
            ended = rows && lastSpin();
            break;
        }
        orbitalread::RawSet& set = sets.back();
        const auto occupation = text::parseDouble(f[1]);
        const auto energy = text::parseDouble(f[2]);
        if (*number != static_cast<int>(set.energies.size()) || !occupation || !energy ||
            scan.atEnd())
            break;
        set.energies.push_back(*energy);
        set.occupations.push_back(*occupation);
        const std::string_view irrep = f[4];
        const std::size_t dash = irrep.find('-');
        set.symmetries.emplace_back(dash == std::string_view::npos ? irrep
                                                                   : irrep.substr(dash + 1));
        rows = true;
    }
    if (!ended || sets.back().energies.empty())
        return;
    if (spinBlocks) {
        sets[0].spin = Spin::alpha;
        sets[1].spin = Spin::beta;
    }
    scan.molecule.orbitals = std::make_shared<Orbitals>(
        orbitalread::buildOrbitals({}, sets, orbitalread::ProgramConvention{}));
}

namespace {

// The levels of one set of the orbital block, with their occupations.
struct BlockLevels {
    std::vector<double> energies, occupations;
};

// Whether the fields are exactly `width` numbers; they are appended to `into`.
bool appendNumbers(const text::Fields& f, std::size_t width, std::vector<double>& into) {
    if (f.size() != width)
        return false;
    for (std::size_t i = 0; i < width; ++i) {
        const auto value = text::parseDouble(f[i]);
        if (!value)
            return false;
        into.push_back(*value);
    }
    return true;
}

// The table's levels followed by those that only the block has, when the block begins with
// the table's levels (the block prints five decimals, the table six).
std::optional<orbitalread::RawSet> extendedLevels(const OrbitalSet& table,
                                                  const BlockLevels& block) {
    const std::size_t known = table.energies.size();
    if (block.energies.size() < known)
        return std::nullopt;
    for (std::size_t i = 0; i < known; ++i)
        if (std::fabs(block.energies[i] - table.energies[i]) > 1.5e-5 ||
            std::fabs(block.occupations[i] - table.occupations[i]) > 1e-4)
            return std::nullopt;
    orbitalread::RawSet set;
    set.spin = table.spin;
    set.energies = table.energies;
    set.occupations = table.occupations;
    set.symmetries = table.symmetries;
    set.energies.insert(set.energies.end(),
                        block.energies.begin() + static_cast<std::ptrdiff_t>(known),
                        block.energies.end());
    set.occupations.insert(set.occupations.end(),
                           block.occupations.begin() + static_cast<std::ptrdiff_t>(known),
                           block.occupations.end());
    set.symmetries.resize(set.energies.size());
    return set;
}

} // namespace

// ------------------
// MOLECULAR ORBITALS                      (ORCA 6: "MOLECULAR ORBITALS (RHF, ROHF)")
// ------------------
//                       0         1         2         3         4         5
//                  -20.24227  -1.26578  -0.61535  -0.45228  -0.39088   0.60058
//                    2.00000   2.00000   2.00000   2.00000   2.00000   0.00000
//                   --------  --------  --------  --------  --------  --------
//   0O   1s         0.994217 -0.233762  0.000000 -0.104073  0.000000  0.129631
//   0O   2s         0.025593  0.835643  0.000000 -0.536020  0.000000 -0.825402
// (a row for each basis function, then the next six orbitals; an unrestricted run prints its
// beta orbitals after a blank line, numbered from 0 again)
// Printed on request with every orbital, where ORCA 6's table of orbital energies stops ten
// orbitals above the occupied ones: the block's levels extend the table read before it. Only
// the levels are read, from a block whose groups were all whole.
void readMolecularOrbitalLevels(OutputScan& scan) {
    const std::shared_ptr<const Orbitals> table = scan.molecule.orbitals;
    if (!table || table->sets.empty() || table->sets[0].hasCoefficients())
        return;
    enum class Next { heading, energies, occupations, rule, rows };
    std::vector<BlockLevels> sets(1);
    Next next = Next::heading;
    std::size_t width = 0, rows = 0, functions = 0;
    bool ended = false;
    // A group is whole with as many rows as the first one had.
    const auto groupWhole = [&]() {
        return next == Next::rows && rows > 0 && (functions == 0 || rows == functions);
    };
    for (int lead = 0; scan.next(tableLineLimit);) {
        const text::Fields f(scan.line());
        BlockLevels& set = sets.back();
        bool heading = f.size() > 0 && f.size() <= 6;
        for (std::size_t i = 0; i < f.size() && heading; ++i)
            heading =
                isInteger(f[i]) && intField(f[i]) == static_cast<int>(set.energies.size() + i);
        if (heading && (next == Next::heading || groupWhole())) {
            if (groupWhole())
                functions = rows;
            width = f.size();
            rows = 0;
            next = Next::energies;
            continue;
        }
        if (f.size() == 0 ||
            (next != Next::rule && f[0].find_first_not_of('-') == std::string_view::npos)) {
            if (groupWhole()) {
                functions = rows;
                if (sets.size() == table->sets.size()) {
                    ended = true;
                    break;
                }
                sets.emplace_back();
                next = Next::heading;
                continue;
            }
            if (next == Next::heading && sets.size() == 1 && lead++ < 2)
                continue;
            break;
        }
        if (next == Next::energies || next == Next::occupations) {
            if (!appendNumbers(f, width, next == Next::energies ? set.energies : set.occupations))
                break;
            next = next == Next::energies ? Next::occupations : Next::rule;
            continue;
        }
        if (next == Next::rule) {
            if (f.size() != width || f[0].find_first_not_of('-') != std::string_view::npos)
                break;
            next = Next::rows;
            continue;
        }
        // A coefficient row: the atom ("0O"), the function ("1s"), then a value per orbital.
        const bool row = next == Next::rows && f.size() == width + 2 &&
                         text::parseDouble(f[f.size() - 1]).has_value();
        if (scan.atEnd() || (row && functions > 0 && rows == functions))
            break;
        if (!row) {
            ended = groupWhole() && sets.size() == table->sets.size();
            break;
        }
        ++rows;
    }
    if (!ended)
        return;
    std::vector<orbitalread::RawSet> extended;
    bool longer = false;
    for (std::size_t k = 0; k < sets.size(); ++k) {
        auto set = extendedLevels(table->sets[k], sets[k]);
        if (!set)
            return;
        longer = longer || set->energies.size() > table->sets[k].energies.size();
        extended.push_back(std::move(*set));
    }
    if (!longer)
        return;
    scan.molecule.orbitals = std::make_shared<Orbitals>(
        orbitalread::buildOrbitals({}, extended, orbitalread::ProgramConvention{}));
}

} // namespace orca
} // namespace output
