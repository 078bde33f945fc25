// Basis sets and orbitals that GAMESS and Gaussian print in their outputs: GAMESS's "ATOMIC
// BASIS SET" and "EIGENVECTORS", Gaussian's basis in general-basis form (gfinput) and
// "Molecular Orbital Coefficients" (pop=full), and Gaussian's orbital energies alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Orbitals.h"
#include "model/RotationFit.h"
#include "readers/outputs/OutputBlocks.h"

namespace output {

namespace {

using namespace orbitalread;

constexpr std::size_t noLimit = LineSource::noLimit;
// More orbitals than any printed set holds: a column number beyond it heads no block.
constexpr int mostOrbitals = 1000000;
constexpr double angstromToBohr = 1.0 / 0.52917721067;

// A real in Fortran or C notation ("0.7161683735D+02"); nullopt for anything else.
std::optional<double> fortranReal(std::string_view field) {
    std::string copy(field);
    for (char& c : copy)
        if (c == 'D' || c == 'd')
            c = 'E';
    const auto value = text::parseDouble(copy);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// The 1-based line number of the line last read: the lines before its offset, counted.
int lineNumber(const OutputScan& scan) {
    const std::uint64_t offset = scan.lineOffset();
    std::FILE* file = std::fopen(scan.orbitalNotes.path.c_str(), "rb");
    if (!file)
        return 0;
    int lines = 1;
    char buffer[65536];
    std::uint64_t done = 0;
    while (done < offset) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, offset - done));
        const std::size_t got = std::fread(buffer, 1, want, file);
        if (got == 0)
            break;
        lines += static_cast<int>(std::count(buffer, buffer + got, '\n'));
        done += got;
    }
    std::fclose(file);
    return lines;
}

// A block of several lines that changes the notes: a follower may find it cut off by the end
// of what was written, and then puts the notes back with the document.
void keepNotes(OutputScan& scan) {
    if (scan.checkpoint)
        scan.checkpoint->keepOrbitalNotes(scan);
}

void giveUp(OutputScan& scan, std::string_view what) {
    publishOrbitalLevels(scan);
    auto orbitals = std::make_shared<Orbitals>();
    orbitals->error = placeText(scan.orbitalNotes.path, lineNumber(scan), what);
    scan.molecule.orbitals = orbitals;
    scan.orbitalNotes.shells.clear();
    scan.orbitalNotes.sets.clear();
}

// The printed columns as the set's coefficients, once a basis was read (without one, the set
// keeps only its levels); false, having given up on the block, when the columns do not fit a
// basis of `n` functions. The set holds `orbitals` orbitals of which the columns are those
// from `first` (0-based) on; the others were not printed and keep columns of zeros.
bool storeCoefficients(OutputScan& scan, orbitalread::RawSet& set,
                       const std::vector<std::vector<double>>& columns, int n,
                       std::size_t first = 0, std::size_t orbitals = 0) {
    if (scan.orbitalNotes.shells.empty())
        return true;
    const std::size_t rows = columns.front().size();
    if (static_cast<int>(rows) != n) {
        giveUp(scan, "orbitals of " + std::to_string(rows) + " coefficients for a basis of " +
                         std::to_string(n) + " functions");
        return false;
    }
    orbitals = std::max(orbitals, first + columns.size());
    set.coefficients =
        Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(orbitals));
    for (std::size_t k = 0; k < columns.size(); ++k)
        for (std::size_t i = 0; i < rows; ++i)
            set.coefficients(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(first + k)) =
                columns[k][i];
    return true;
}

// Gaussian prints orbital energies in fields of ten characters: a value that fills its field
// runs into the one before it ("-104.89345-104.89340"), and one too wide for it is ten stars,
// an unknown level. Each run of non-blanks is cut into fields from its end (only its first
// field may be shorter). False at a field that is neither a number nor stars.
bool gaussianEnergies(std::string_view line, std::vector<double>& energies) {
    constexpr std::size_t width = 10;
    for (line = text::trimLeft(line); !line.empty(); line = text::trimLeft(line)) {
        std::size_t run = 0;
        while (run < line.size() && !text::isBlank(line[run]))
            ++run;
        for (std::size_t at = 0, field = run % width == 0 ? width : run % width; at < run;
             at += field, field = width) {
            const std::string_view piece = line.substr(at, field);
            if (piece.find_first_not_of('*') == std::string_view::npos) {
                energies.push_back(Orbitals::unknown);
                continue;
            }
            const auto value = text::parseDouble(piece);
            if (!value || !std::isfinite(*value))
                return false;
            energies.push_back(*value);
        }
        line.remove_prefix(run);
    }
    return true;
}

// The level lines kept in `levelLines`, read into `levels`.
void parseLevelLines(OrbitalNotes& notes) {
    std::vector<double> values;
    for (std::size_t spin = 0; spin < 2; ++spin) {
        std::string_view lines = notes.levelLines[spin];
        while (!lines.empty()) {
            const std::size_t lineEnd = lines.find('\n');
            const bool occupiedLine = lines.front() == 'o';
            values.clear();
            gaussianEnergies(lines.substr(1, lineEnd - 1), values); // up to a field unread
            lines.remove_prefix(lineEnd + 1);
            for (const double value : values) {
                notes.levels[spin].push_back(value);
                notes.levelOccupations[spin].push_back(occupiedLine ? 1.0 : 0.0);
            }
        }
        notes.levelLines[spin].clear();
    }
}

std::array<double, 3> atomBohr(const OutputScan& scan, std::size_t atom,
                               const std::vector<Position>* table) {
    if (table && atom < table->size())
        return {(*table)[atom].x * angstromToBohr, (*table)[atom].y * angstromToBohr,
                (*table)[atom].z * angstromToBohr};
    const Atom& a = scan.molecule.atoms[atom];
    return {a.x * angstromToBohr, a.y * angstromToBohr, a.z * angstromToBohr};
}

int functionCount(const std::vector<RawShell>& shells) {
    int n = 0;
    for (const RawShell& s : shells)
        n += Shell{0, {}, s.l, s.pure, {}, {}}.functionCount();
    return n;
}

// Orbitals from the basis and the sets read so far; energies alone when no basis was read.
// Gaussian prints orbitals in its standard orientation; where the document shows the input
// orientation, they are turned into it, as the normal modes are.
void publish(OutputScan& scan, const std::vector<ProgramConvention>& candidates,
             bool standardOrientation) {
    publishOrbitalLevels(scan);
    OrbitalNotes& notes = scan.orbitalNotes;
    auto orbitals = std::make_shared<Orbitals>(
        notes.shells.empty() ? buildOrbitals({}, notes.sets, candidates.front())
                             : chooseConvention(notes.shells, notes.sets, candidates, 1e-3));
    const ScanState& state = scan.state();
    const std::vector<Position> standardTable = standardTablePositions(state);
    if (standardOrientation && !notes.shells.empty() && state.orientation == Orientation::input &&
        !standardTable.empty() && standardTable.size() == state.inputTable.size()) {
        std::vector<Eigen::Vector3d> from, to;
        Eigen::Vector3d fromCentre = Eigen::Vector3d::Zero(), toCentre = Eigen::Vector3d::Zero();
        for (std::size_t i = 0; i < state.inputTable.size(); ++i) {
            const Position& a = standardTable[i];
            const Position& b = state.inputTable[i];
            from.emplace_back(a.x, a.y, a.z);
            to.emplace_back(b.x, b.y, b.z);
            fromCentre += from.back();
            toCentre += to.back();
        }
        fromCentre /= static_cast<double>(from.size());
        toCentre /= static_cast<double>(to.size());
        const Eigen::Matrix3d rotation = rotationFitting(from, to);
        rotateOrbitals(*orbitals, rotation, (toCentre - rotation * fromCentre) * angstromToBohr);
    }
    scan.molecule.orbitals = orbitals;
}

// clang-format off
constexpr const char* gamessD[] = {"xx", "yy", "zz", "xy", "xz", "yz"};
constexpr const char* gamessF[] = {"xxx", "yyy", "zzz", "xxy", "xxz", "xyy", "yyz", "xzz",
                                   "yzz", "xyz"};
constexpr const char* gamessG[] = {"xxxx", "yyyy", "zzzz", "xxxy", "xxxz", "xyyy", "yyyz",
                                   "xzzz", "yzzz", "xxyy", "xxzz", "yyzz", "xxyz", "xyyz",
                                   "xyzz"};
// clang-format on

std::vector<ProgramConvention> gamessConventions() {
    ProgramConvention standard;
    standard.name = "standard";
    standard.cartesianOrder = {nullptr, nullptr, gamessD, gamessF, gamessG, nullptr};
    ProgramConvention axis = standard;
    axis.name = "GAMESS, x^l normalisation";
    axis.axisNormalisedCartesians = true;
    return {standard, axis};
}

std::vector<ProgramConvention> gaussianConventions() {
    ProgramConvention standard;
    standard.cartesianOrder = gaussianCartesianOrder;
    return {standard};
}

int angularMomentum(std::string_view letter) {
    static constexpr std::string_view letters = "SPDFGHI";
    if (letter.size() != 1)
        return -2;
    const std::size_t at = letters.find(letter[0]);
    return at == std::string_view::npos || at > 5 ? -2 : static_cast<int>(at);
}

} // namespace

//      ATOMIC BASIS SET
//      ----------------
//  ...
//   SHELL TYPE  PRIMITIVE        EXPONENT          CONTRACTION COEFFICIENT(S)
//
//  C
//
//       3   S       1            71.6168373    0.154328967295
//       4   L       4             2.9412494   -0.099967229187    0.155916274999
//
//  TOTAL NUMBER OF BASIS SET SHELLS             =   30
// Only the symmetry-unique atoms are printed, each with the shell numbers of its last
// symmetry copy: the jump in shell numbers tells how many atoms (in a row) share its basis.
void readGamessBasis(OutputScan& scan) {
    OrbitalNotes& notes = scan.orbitalNotes;
    if (scan.molecule.atoms.empty())
        return;
    keepNotes(scan);
    notes.shells.clear();
    notes.sets.clear();
    struct Printed {
        int number;
        int l; // -1: L (sp)
        std::vector<double> exponents, coefficients, coefficientsP;
    };
    std::vector<std::vector<Printed>> atoms; // per unique atom
    while (scan.next(noLimit)) {
        const std::string_view line = scan.line();
        if (contains(line, "TOTAL NUMBER OF BASIS SET SHELLS"))
            break;
        const text::Fields f(line);
        if (f.size() == 0 || contains(line, "SHELL TYPE") || contains(line, "CONTRACTED") ||
            contains(line, "----"))
            continue;
        if (f.size() == 1 && !isInteger(f[0])) {
            atoms.emplace_back();
            continue;
        }
        if (f.size() < 5 || !isInteger(f[0]) || atoms.empty()) {
            if (atoms.empty())
                continue;
            return giveUp(scan, "unreadable line in the basis set");
        }
        const int number = intField(f[0]);
        const int l = f[1] == "L" ? -1 : angularMomentum(f[1]);
        if (l == -2)
            return giveUp(scan, "unknown shell type '" + std::string(f[1]) + "'");
        const auto exponent = fortranReal(f[3]);
        const auto c = fortranReal(f[4]);
        const auto cp = l == -1 ? fortranReal(f[5]) : std::optional<double>(0.0);
        if (!exponent || !c || !cp || *exponent <= 0.0)
            return giveUp(scan, "unreadable primitive");
        auto& shells = atoms.back();
        if (shells.empty() || shells.back().number != number)
            shells.push_back({number, l, {}, {}, {}});
        shells.back().exponents.push_back(*exponent);
        shells.back().coefficients.push_back(*c);
        shells.back().coefficientsP.push_back(*cp);
    }
    std::size_t atom = 0;
    int lastShell = 0;
    for (const auto& shells : atoms) {
        if (shells.empty())
            continue;
        const int highest = shells.back().number;
        const int perAtom = static_cast<int>(shells.size());
        const int copies = (highest - lastShell) / perAtom;
        if (copies < 1 || (highest - lastShell) % perAtom != 0)
            return giveUp(scan, "shell numbers that do not fit the atoms");
        lastShell = highest;
        for (int k = 0; k < copies; ++k, ++atom) {
            if (atom >= scan.molecule.atoms.size())
                return giveUp(scan, "a basis for more atoms than the geometry has");
            const auto centre = atomBohr(scan, atom, nullptr);
            const int a = static_cast<int>(atom);
            for (const Printed& s : shells) {
                if (s.l == -1) {
                    notes.shells.push_back({a, centre, 0, false, s.exponents, s.coefficients});
                    notes.shells.push_back({a, centre, 1, false, s.exponents, s.coefficientsP});
                } else {
                    notes.shells.push_back({a, centre, s.l, false, s.exponents, s.coefficients});
                }
            }
        }
    }
}

//  NUMBER OF OCCUPIED ORBITALS (ALPHA)          =   35
//  NUMBER OF OCCUPIED ORBITALS (BETA )          =   35
void readGamessOccupiedCount(OutputScan& scan) {
    const std::string_view value = after(scan.line(), "=");
    const auto count = text::parseInt(value);
    if (!count || *count < 0)
        return;
    (contains(scan.line(), "(ALPHA)") ? scan.orbitalNotes.alphaOccupied
                                      : scan.orbitalNotes.betaOccupied) = *count;
}

//  ----- ALPHA SET -----
//  ----- BETA SET -----
void readGamessSpinSet(OutputScan& scan) {
    scan.orbitalNotes.betaNext = contains(scan.line(), "BETA");
}

//           EIGENVECTORS
//           ------------
//
//                       1          2          3          4          5
//                   -10.0162   -10.0162   -10.0039   -10.0039   -10.0029
//                      BU         AG         BU         AG         AG
//     1  C  1  S    0.699297   0.699293  -0.027509   0.027742   0.003166
void readGamessEigenvectors(OutputScan& scan) {
    if (text::Fields(scan.line()).size() != 1)
        return; // another heading that holds the word
    keepNotes(scan);
    OrbitalNotes& notes = scan.orbitalNotes;
    const bool beta = notes.betaNext;
    notes.betaNext = false;
    const int n = functionCount(notes.shells);
    RawSet set;
    std::vector<std::vector<double>> columns;
    bool inBlock = false;
    std::size_t blockStart = 0;
    int row = 0;
    while (scan.next(noLimit)) {
        const text::Fields f(scan.line());
        if (f.size() == 0) {
            if (inBlock && row > 0)
                inBlock = false;
            continue;
        }
        if (contains(scan.line(), "----") && !inBlock && columns.empty())
            continue;
        if (!inBlock) {
            // A header of orbital numbers opens a block; anything else ends the table.
            bool numbers = true;
            for (std::size_t k = 0; k < f.size() && numbers; ++k)
                numbers =
                    isInteger(f[k]) && intField(f[k]) == static_cast<int>(columns.size() + k + 1);
            if (!numbers)
                break;
            blockStart = columns.size();
            columns.resize(columns.size() + f.size());
            if (!scan.next(noLimit))
                break;
            const text::Fields energies(scan.line());
            for (std::size_t k = 0; k < f.size(); ++k) {
                const auto e = fortranReal(energies[k]);
                if (!e)
                    return giveUp(scan, "unreadable orbital energy");
                set.energies.push_back(*e);
                set.symmetries.emplace_back();
            }
            inBlock = true;
            row = 0;
            continue;
        }
        const std::size_t count = columns.size() - blockStart;
        if (f.size() < count + 2 || !isInteger(f[0])) {
            // The symmetry labels under the energies.
            if (row == 0 && f.size() == count) {
                for (std::size_t k = 0; k < count; ++k)
                    set.symmetries[blockStart + k] = std::string(f[k]);
                continue;
            }
            if (row == 0)
                return giveUp(scan, "unreadable orbital coefficient row");
            break; // the last block ends without a blank line
        }
        for (std::size_t k = 0; k < count; ++k) {
            const auto v = fortranReal(f[f.size() - count + k]);
            if (!v)
                return giveUp(scan, "unreadable orbital coefficient");
            columns[blockStart + k].push_back(*v);
        }
        ++row;
    }
    if (columns.empty())
        return;
    const std::size_t rows = columns.front().size();
    for (const auto& column : columns)
        if (column.size() != rows)
            return giveUp(scan, "orbitals with different numbers of coefficients");
    if (!storeCoefficients(scan, set, columns, n))
        return;
    // Occupations from the counts GAMESS printed before.
    const int alpha = std::max(notes.alphaOccupied, 0), betaCount = std::max(notes.betaOccupied, 0);
    for (std::size_t k = 0; k < set.energies.size(); ++k) {
        const int k1 = static_cast<int>(k);
        if (beta)
            set.occupations.push_back(k1 < betaCount ? 1.0 : 0.0);
        else
            set.occupations.push_back((k1 < alpha ? 1.0 : 0.0) + (k1 < betaCount ? 1.0 : 0.0));
    }
    if (beta) {
        if (notes.sets.empty())
            return;
        notes.sets.resize(1);
        notes.sets[0].spin = Spin::alpha;
        // The alpha set of an unrestricted run holds one electron per orbital.
        for (std::size_t k = 0; k < notes.sets[0].occupations.size(); ++k)
            notes.sets[0].occupations[k] = static_cast<int>(k) < alpha ? 1.0 : 0.0;
        set.spin = Spin::beta;
        notes.sets.push_back(std::move(set));
    } else {
        notes.sets.assign(1, std::move(set));
    }
    publish(scan, gamessConventions(), false);
}

//  Standard basis: STO-3G (5D, 7F)
void readGaussianBasisKind(OutputScan& scan) {
    const std::string_view line = scan.line();
    if (contains(line, "(5D"))
        scan.orbitalNotes.pureD = 1;
    else if (contains(line, "(6D"))
        scan.orbitalNotes.pureD = 0;
    if (contains(line, " 7F)"))
        scan.orbitalNotes.pureF = 1;
    else if (contains(line, "10F)"))
        scan.orbitalNotes.pureF = 0;
}

//  AO basis set in the form of general basis input (Overlap normalization):
//       1 0
//  S   3 1.00       0.000000000000
//       0.7161683735D+02  0.1543289673D+00
//  SP   3 1.00       0.000000000000
//       0.2941249355D+01 -0.9996722919D-01  0.1559162750D+00
//  ****
// The centres are those of the standard orientation, in which Gaussian prints orbitals.
void readGaussianBasis(OutputScan& scan) {
    keepNotes(scan);
    OrbitalNotes& notes = scan.orbitalNotes;
    notes.shells.clear();
    notes.sets.clear();
    const std::vector<Position> standard = standardTablePositions(scan.state());
    const std::vector<Position>* table = standard.empty() ? nullptr : &standard;
    int atom = -1;
    const bool pureD = notes.pureD == 1, pureF = notes.pureF == 1;
    while (scan.next(noLimit)) {
        const text::Fields f(scan.line());
        if (f.size() == 0)
            break;
        if (f[0] == "****") {
            atom = -1;
            continue;
        }
        if (atom < 0) {
            if (f.size() != 2 || !isInteger(f[0]))
                break;
            atom = intField(f[0]) - 1;
            if (atom < 0 || static_cast<std::size_t>(atom) >= scan.molecule.atoms.size())
                return giveUp(scan, "a basis for an atom that is not there");
            continue;
        }
        const int l = f[0] == "SP" ? -1 : angularMomentum(f[0]);
        if (l == -2)
            return giveUp(scan, "unknown shell type '" + std::string(f[0]) + "'");
        const auto count = text::parseInt(f[1]);
        if (!count || *count <= 0 || *count > 100)
            return giveUp(scan, "no primitive count on the shell line");
        const auto centre = atomBohr(scan, static_cast<std::size_t>(atom), table);
        RawShell s{atom, centre, std::max(l, 0), false, {}, {}};
        RawShell p{atom, centre, 1, false, {}, {}};
        for (int k = 0; k < *count; ++k) {
            if (!scan.next(noLimit))
                return giveUp(scan, "the basis ends inside a shell");
            const text::Fields primitive(scan.line());
            const auto e = fortranReal(primitive[0]);
            const auto c = fortranReal(primitive[1]);
            const auto cp = l == -1 ? fortranReal(primitive[2]) : std::optional<double>(0.0);
            if (!e || !c || !cp || *e <= 0.0)
                return giveUp(scan, "unreadable primitive");
            s.exponents.push_back(*e);
            s.coefficients.push_back(*c);
            p.exponents.push_back(*e);
            p.coefficients.push_back(*cp);
        }
        s.pure = (s.l == 2 && pureD) || (s.l >= 3 && pureF) || (s.l < 2 && pureD);
        p.pure = pureD;
        notes.shells.push_back(std::move(s));
        if (l == -1)
            notes.shells.push_back(std::move(p));
    }
}

namespace {

//      Molecular Orbital Coefficients:
//                            1         2         3         4         5
//                         (BU)--O   (AG)--O   (BU)--O   (AG)--O   (BU)--O
//      Eigenvalues --   -10.02021 -10.02016 -10.00812 -10.00811 -10.00679
//    1 1   C  1S          0.69929   0.69929  -0.02805   0.02825   0.02753
//    2        2S          0.03157   0.03136   0.00413  -0.00407  -0.00789
// Gaussian 03 and before print "Molecular Orbital Coefficients" without the colon and
// "EIGENVALUES --" in capitals; a label line may give the symmetry of some orbitals only
// ("(A1G)--O      O         O").
// pop=regular prints a window of the orbitals around the frontier, numbered as in the whole
// set: the orbitals before it keep their places, with the levels the file listed before
// ("occ. eigenvalues") where they are there, and no coefficients.
void readGaussianOrbitalBlock(OutputScan& scan) {
    OrbitalNotes& notes = scan.orbitalNotes;
    const bool beta = contains(scan.line(), "Beta");
    const bool alpha = contains(scan.line(), "Alpha");
    RawSet set;
    set.spin = beta ? Spin::beta : alpha ? Spin::alpha : Spin::restricted;
    std::vector<std::vector<double>> columns;
    std::vector<double> energies;
    std::vector<std::string> symmetries;
    std::vector<bool> occupied;
    std::size_t blockStart = 0;
    int firstNumber = 0;  // the file's number of the first printed orbital
    bool printed = false; // a line under the heading
    while (scan.next(noLimit)) {
        const text::Fields f(scan.line());
        if (f.size() == 0)
            break;
        printed = true;
        const int expected = firstNumber > 0   ? firstNumber + static_cast<int>(columns.size())
                             : isInteger(f[0]) ? std::max(intField(f[0]), 0)
                                               : 0;
        bool numbers = expected > 0 && expected <= mostOrbitals - static_cast<int>(f.size());
        for (std::size_t k = 0; k < f.size() && numbers; ++k)
            numbers = isInteger(f[k]) && intField(f[k]) == expected + static_cast<int>(k);
        if (numbers) {
            firstNumber = expected - static_cast<int>(columns.size());
            blockStart = columns.size();
            columns.resize(columns.size() + f.size());
            continue;
        }
        const std::size_t count = columns.size() - blockStart;
        if (count == 0)
            break;
        if (contains(scan.line(), "Eigenvalues --") || contains(scan.line(), "EIGENVALUES --")) {
            std::vector<double> values;
            if (!gaussianEnergies(after(scan.line(), "--"), values) || values.size() < count)
                return giveUp(scan, "unreadable orbital energy");
            energies.insert(energies.end(), values.begin(),
                            values.begin() + static_cast<std::ptrdiff_t>(count));
            continue;
        }
        if (energies.size() < columns.size()) {
            // "(BU)--O" or "O": symmetry and whether the orbital is occupied.
            if (f.size() != count)
                break;
            for (std::size_t k = 0; k < count; ++k) {
                const std::string_view label = f[k];
                const std::size_t dash = label.rfind("--");
                const std::string_view kind =
                    dash == std::string_view::npos ? label : label.substr(dash + 2);
                std::string symmetry(dash == std::string_view::npos ? "" : label.substr(0, dash));
                if (symmetry.size() >= 2 && symmetry.front() == '(' && symmetry.back() == ')')
                    symmetry = symmetry.substr(1, symmetry.size() - 2);
                symmetries.push_back(symmetry);
                occupied.push_back(kind == "O");
            }
            continue;
        }
        if (f.size() < count + 2 || !isInteger(f[0]))
            break;
        for (std::size_t k = 0; k < count; ++k) {
            const auto v = fortranReal(f[f.size() - count + k]);
            if (!v)
                return giveUp(scan, "unreadable orbital coefficient");
            columns[blockStart + k].push_back(*v);
        }
    }
    // A heading over nothing (an edited file's "*cut*"): the levels listed before stand.
    if (!printed)
        return;
    if (columns.empty() || energies.size() != columns.size())
        return giveUp(scan, "an orbital block without energies");
    const std::size_t rows = columns.front().size();
    for (const auto& column : columns)
        if (column.size() != rows)
            return giveUp(scan, "orbitals with different numbers of coefficients");
    // Pure or cartesian, when the file did not say: whatever gives the printed count.
    if (notes.pureD < 0 || notes.pureF < 0) {
        for (const bool pure : {true, false}) {
            for (RawShell& s : notes.shells)
                s.pure = pure;
            if (functionCount(notes.shells) == static_cast<int>(rows))
                break;
        }
    }
    const int n = functionCount(notes.shells);
    const auto skipped = static_cast<std::size_t>(firstNumber - 1);
    const std::size_t printedEnd = skipped + columns.size();
    // No more orbitals than functions.
    if (skipped > 0 && !notes.shells.empty() && printedEnd > static_cast<std::size_t>(n))
        return giveUp(scan, "orbital numbers beyond the basis");
    // The levels listed before, when there are as many as the printed orbitals need: they
    // also give the orbitals after a window.
    parseLevelLines(notes);
    const std::size_t spin = set.spin == Spin::beta ? 1 : 0;
    const double electrons = set.spin == Spin::restricted ? 2.0 : 1.0;
    const std::vector<double>& listed = notes.levels[spin];
    const bool useListed = listed.size() >= printedEnd &&
                           (notes.shells.empty() || static_cast<int>(listed.size()) <= n);
    const std::size_t total = useListed ? listed.size() : printedEnd;
    if (!storeCoefficients(scan, set, columns, n, skipped, total))
        return;
    set.energies.assign(total, Orbitals::unknown);
    set.occupations.assign(total, 0.0);
    set.symmetries.assign(total, std::string());
    for (std::size_t k = 0; k < total; ++k) {
        if (useListed) {
            set.energies[k] = listed[k];
            set.occupations[k] = electrons * notes.levelOccupations[spin][k];
        } else if (k < skipped) {
            set.occupations[k] = electrons; // the window begins among the occupied orbitals
        }
    }
    symmetries.resize(energies.size());
    occupied.resize(energies.size(), false);
    for (std::size_t k = 0; k < energies.size(); ++k) {
        set.energies[skipped + k] = energies[k];
        set.occupations[skipped + k] = occupied[k] ? electrons : 0.0;
        set.symmetries[skipped + k] = std::move(symmetries[k]);
    }
    if (set.spin == Spin::beta) {
        notes.sets.resize(std::min<std::size_t>(notes.sets.size(), 1));
        notes.sets.push_back(std::move(set));
    } else {
        notes.sets.assign(1, std::move(set));
    }
    publish(scan, gaussianConventions(), true);
}

} // namespace

// An unrestricted run prints the beta block right under the alpha one, without a line between:
// the alpha block ends on the beta heading.
void readGaussianOrbitals(OutputScan& scan) {
    keepNotes(scan);
    for (;;) {
        const std::uint64_t start = scan.lineOffset();
        readGaussianOrbitalBlock(scan);
        if (scan.lineOffset() == start ||
            !contains(scan.line(), "Molecular Orbital Coefficients") ||
            (scan.molecule.orbitals && !scan.molecule.orbitals->error.empty()))
            return;
    }
}

//  Alpha  occ. eigenvalues --  -10.02021 -10.02016 -10.00812 -10.00811 -10.00679
//  Alpha virt. eigenvalues --    0.03742   0.09036   0.11061   0.18220   0.27253
// The level diagram of a file that prints no coefficients.
void readGaussianEigenvalues(OutputScan& scan) {
    OrbitalNotes& notes = scan.orbitalNotes;
    // The spin and the kind of level lead the line: a look at its start, not searches through
    // a line of numbers, as an optimisation prints these lines by the thousand.
    const std::string_view line = scan.line();
    const std::string_view spinWord = text::trimLeft(line);
    const bool beta = startsWith(spinWord, "Beta");
    if (!beta && !startsWith(spinWord, "Alpha"))
        return;
    const std::string_view kind = text::trimLeft(spinWord.substr(beta ? 4 : 5));
    const bool occupiedLine = startsWith(kind, "occ. eigenvalues");
    if (!occupiedLine && !startsWith(kind, "virt. eigenvalues"))
        return;
    const std::size_t spin = beta ? 1 : 0;
    if (occupiedLine && notes.levelsClosed && !beta) {
        for (auto& list : notes.levels)
            list.clear();
        for (auto& list : notes.levelOccupations)
            list.clear();
        for (auto& lines : notes.levelLines)
            lines.clear();
    }
    notes.levelsClosed = !occupiedLine;
    // An optimisation prints the levels at every step and only the last step's are kept:
    // the numbers are read when the orbitals are built.
    std::string& lines = notes.levelLines[spin];
    lines += occupiedLine ? 'o' : 'v';
    lines += after(line, "--");
    lines += '\n';
    // Orbitals with coefficients say everything these lines say.
    notes.levelsPending = notes.sets.empty() || notes.sets[0].coefficients.cols() == 0;
}

void publishOrbitalLevels(OutputScan& scan) {
    OrbitalNotes& notes = scan.orbitalNotes;
    if (notes.buildPending) {
        const auto build = notes.buildPending;
        notes.buildPending = nullptr;
        build(scan);
    }
    if (!notes.levelsPending)
        return;
    notes.levelsPending = false;
    parseLevelLines(notes);
    const bool unrestricted = !notes.levels[1].empty();
    std::vector<RawSet> sets(unrestricted ? 2 : 1);
    for (std::size_t s = 0; s < sets.size(); ++s) {
        sets[s].spin = unrestricted ? (s == 0 ? Spin::alpha : Spin::beta) : Spin::restricted;
        sets[s].energies = notes.levels[s];
        for (const double o : notes.levelOccupations[s])
            sets[s].occupations.push_back(unrestricted ? o : 2.0 * o);
    }
    auto orbitals = std::make_shared<Orbitals>(buildOrbitals({}, sets, ProgramConvention{}));
    scan.molecule.orbitals = orbitals;
}

} // namespace output
