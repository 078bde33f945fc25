// Psi4's orbitals: the "Orbital Energies [Eh]" table that every SCF prints, and, printed on
// request, the basis ("print_basis": "==> AO Basis Functions <==") and the orbital
// coefficients over it ("print_mos": "==> Molecular Orbitals <==").
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/Orbitals.h"
#include "readers/orbitals/OrbitalReading.h"
#include "readers/outputs/psi4/Psi4Blocks.h"

namespace output {
namespace psi4 {
namespace {

// The energy lines stay short; the headings are padded with blanks to about 80 characters.
constexpr std::size_t orbitalLineLimit = 160;

// One of the lists of the table: which set it belongs to and its electrons per orbital.
struct OrbitalList {
    const char* heading;
    std::size_t set; // 0: restricted or alpha, 1: beta
    double occupation;
    bool unrestricted;
};

// clang-format off
constexpr std::array<OrbitalList, 7> orbitalLists{{
    {"Doubly Occupied:", 0, 2.0, false},
    {"Singly Occupied:", 0, 1.0, false},
    {"Virtual:",         0, 0.0, false},
    {"Alpha Occupied:",  0, 1.0, true},
    {"Alpha Virtual:",   0, 0.0, true},
    {"Beta Occupied:",   1, 1.0, true},
    {"Beta Virtual:",    1, 0.0, true},
}};
// clang-format on

const OrbitalList* listOfHeading(std::string_view line) {
    for (const OrbitalList& list : orbitalLists)
        if (line == list.heading)
            return &list;
    return nullptr;
}

// "1Ag", "12B1u", "1A": the irrep's name after the orbital's number within it.
std::string_view irrepOfLabel(std::string_view label) {
    const std::size_t name = label.find_first_not_of("0123456789");
    return name == std::string_view::npos || name == 0 ? std::string_view{} : label.substr(name);
}

constexpr double bohrPerAngstrom = 1.0 / 0.52917721067; // CODATA 2014, as Psi4 converts
// Psi4 prints coefficients to 7 decimals; a wrong reading is off by far more.
constexpr double orthonormalityTolerance = 1e-4;
// Coefficient rows of a large basis stay well below this (five columns of 13 characters).
constexpr std::size_t coefficientLineLimit = 255;

// Pure shells list p as p0, p+1, p-1: z, x, y.
constexpr const char* psi4PureP[] = {"z", "x", "y"};

// The shells of the basis read before, in the form the conventions start from. Their
// coefficients are canonical already; read again under the standard convention, they stay so.
std::vector<orbitalread::RawShell> rawShellsOf(const Basis& basis) {
    std::vector<orbitalread::RawShell> shells;
    for (const Shell& shell : basis.shells)
        shells.push_back({shell.atom, shell.centreBohr, shell.l, shell.pure, shell.exponents,
                          shell.coefficients});
    return shells;
}

bool spherical(const Basis& basis) {
    return std::any_of(basis.shells.begin(), basis.shells.end(),
                       [](const Shell& shell) { return shell.pure; });
}

// The orbitals of the Psi4 reading of `sets` over the basis read before: a spherical basis
// lists p as z, x, y; a cartesian one normalises every component of a shell as its x^l one
// (the test of orthonormality tells, a standard reading being the other candidate).
Orbitals psi4Orbitals(const Basis& basis, const std::vector<orbitalread::RawSet>& sets) {
    orbitalread::ProgramConvention pure;
    pure.name = "Psi4";
    pure.cartesianOrder[1] = psi4PureP;
    orbitalread::ProgramConvention cartesian;
    cartesian.name = "Psi4";
    cartesian.axisNormalisedCartesians = true;
    const bool isPure = spherical(basis);
    return orbitalread::chooseConvention(
        rawShellsOf(basis), sets,
        isPure ? std::vector<orbitalread::ProgramConvention>{pure}
               : std::vector<orbitalread::ProgramConvention>{cartesian, {}},
        orthonormalityTolerance);
}

// "S", "P", ... "I": the angular momentum of a shell letter; -1 for any other text.
int angularMomentumOf(std::string_view letter) {
    constexpr std::string_view letters = "SPDFGHI";
    if (letter.size() != 1)
        return -1;
    const std::size_t l = letters.find(letter[0]);
    return l == std::string_view::npos || static_cast<int>(l) > Basis::maxAngularMomentum
               ? -1
               : static_cast<int>(l);
}

} // namespace

//     Orbital Energies [Eh]
//     ---------------------
//
//     Doubly Occupied:
//
//        1Bu   -11.297741     1Ag   -11.297690     2Bu   -11.249191
//        2Ag   -11.249084
//
//     Singly Occupied:                  (ROHF)
//        3Bg    -0.311830
//
//     Virtual:
//        3Au     0.005240     4Au     0.076133
//
//     Final Occupation by Irrep:
// UHF and UKS print "Alpha Occupied:", "Alpha Virtual:", "Beta Occupied:", "Beta Virtual:".
// Each list runs by energy; a set holds its lists in the order printed (occupied first).
// The table of the last SCF replaces the earlier ones; those of the displaced geometries of
// finite differences are passed over, and a table cut off before its end is not stored.
void readOrbitalEnergies(OutputScan& scan) {
    if (scan.state().displacedGeometries)
        return;
    std::array<orbitalread::RawSet, 2> sets;
    const OrbitalList* list = nullptr;
    bool unrestricted = false, ended = false;
    for (int lead = 0; scan.next(orbitalLineLimit);) {
        const std::string_view line = text::trimLeft(scan.line());
        const text::Fields f(line);
        if (f.size() == 0)
            continue;
        if (line.front() == '-') {
            if (list == nullptr && lead++ < 2)
                continue;
            break;
        }
        const std::size_t colon = line.find(':');
        if (const OrbitalList* heading = colon == std::string_view::npos
                                             ? nullptr
                                             : listOfHeading(line.substr(0, colon + 1))) {
            if (list != nullptr && heading->unrestricted != unrestricted)
                break;
            list = heading;
            unrestricted = heading->unrestricted;
            continue;
        }
        // Pairs of label and energy, each field parsed once (a frequency or optimisation job
        // prints the table at every step); anything else ends the table.
        std::array<double, text::Fields::capacity / 2> energies{};
        const std::size_t pairs = f.size() / 2;
        bool entries = list != nullptr && f.size() % 2 == 0 && !scan.atEnd();
        for (std::size_t k = 0; k < pairs && entries; ++k)
            entries = text::parseInto(energies[k], f[2 * k + 1], text::parseDouble) &&
                      !irrepOfLabel(f[2 * k]).empty();
        if (!entries) {
            ended = list != nullptr && !scan.atEnd();
            break;
        }
        orbitalread::RawSet& set = sets[list->set];
        for (std::size_t k = 0; k < pairs; ++k) {
            set.energies.push_back(energies[k]);
            set.occupations.push_back(list->occupation);
            set.symmetries.emplace_back(irrepOfLabel(f[2 * k]));
        }
    }
    if (!ended || sets[0].energies.empty() || (unrestricted && sets[1].energies.empty()))
        return;
    std::vector<orbitalread::RawSet> kept;
    kept.push_back(std::move(sets[0]));
    if (unrestricted) {
        kept[0].spin = Spin::alpha;
        sets[1].spin = Spin::beta;
        kept.push_back(std::move(sets[1]));
    }
    Orbitals orbitals = orbitalread::buildOrbitals({}, kept, orbitalread::ProgramConvention{});
    // The basis printed before this SCF stays, for the coefficients that may follow.
    if (scan.molecule.orbitals)
        orbitals.basis = scan.molecule.orbitals->basis;
    measureOrbitals(orbitals);
    scan.molecule.orbitals = std::make_shared<Orbitals>(std::move(orbitals));
}

//   ==> AO Basis Functions <==
//
//     [ AUG-CC-PVQZ ]
//     spherical                            (or "cartesian")
//     ****
//     C   1                                (an atom's label and number)
//     S   9 1.00
//                      33980.00000000           0.00009100
//                       5089.00000000           0.00070400
//     P   1 1.00
//                          0.81320000           1.00000000
//     ****
//     H   2
//     ...
//     ****
// Psi4 prints the atoms that symmetry does not make equivalent to one printed before: each
// other atom takes the shells of the first printed atom of its element. The coefficients are
// those of the basis file, over normalised primitives. The basis replaces the orbitals read
// before (it opens a new SCF); one cut off before its end is not stored, nor one printed for a
// displaced geometry of finite differences.
void readBasisFunctions(OutputScan& scan) {
    Molecule& m = scan.molecule;
    if (scan.state().displacedGeometries)
        return;
    std::vector<std::vector<orbitalread::RawShell>> printed(m.atoms.size());
    bool pure = false, started = false, ended = false;
    std::size_t atom = m.atoms.size();
    orbitalread::RawShell* shell = nullptr;
    int primitivesLeft = 0;
    for (int lead = 0; scan.next(orbitalLineLimit);) {
        const std::string_view line = text::trimLeft(scan.line());
        const text::Fields f(line);
        if (primitivesLeft > 0) {
            const auto exponent = text::parseDouble(f[0]);
            const auto coefficient = text::parseDouble(f[1]);
            if (f.size() != 2 || !exponent || !coefficient || scan.atEnd())
                break;
            shell->exponents.push_back(*exponent);
            shell->coefficients.push_back(*coefficient);
            --primitivesLeft;
            continue;
        }
        if (f.size() == 0) {
            if (started) {
                ended = !scan.atEnd() || scan.blank();
                break;
            }
            if (lead++ < 2)
                continue;
            break;
        }
        if (line.front() == '[')
            continue;
        if (line == "spherical" || line == "cartesian") {
            pure = line == "spherical";
            continue;
        }
        if (line == "****") {
            started = true;
            atom = m.atoms.size();
            continue;
        }
        const int l = angularMomentumOf(f[0]);
        if (f.size() == 3 && l >= 0 && isInteger(f[1]) && atom < m.atoms.size()) {
            primitivesLeft = intField(f[1]);
            if (primitivesLeft < 1 || primitivesLeft > 1000)
                break;
            printed[atom].push_back({static_cast<int>(atom), {}, l, pure, {}, {}});
            shell = &printed[atom].back();
            continue;
        }
        // An atom's heading: its label and its number among the molecule's atoms.
        if (f.size() != 2 || !isInteger(f[1]) || intField(f[1]) < 1 ||
            static_cast<std::size_t>(intField(f[1])) > m.atoms.size())
            break;
        atom = static_cast<std::size_t>(intField(f[1]) - 1);
        if (elementOfLabel(f[0]) != m.atoms[atom].atomicNumber || !printed[atom].empty())
            break;
    }
    if (!ended || primitivesLeft > 0)
        return;
    std::vector<orbitalread::RawShell> shells;
    for (std::size_t a = 0; a < m.atoms.size(); ++a) {
        std::size_t from = a;
        for (std::size_t b = 0; b < m.atoms.size() && printed[from].empty(); ++b)
            if (!printed[b].empty() && m.atoms[b].atomicNumber == m.atoms[a].atomicNumber)
                from = b;
        // An atom with no shells at all leaves the basis unknown.
        if (printed[from].empty())
            return;
        for (orbitalread::RawShell raw : printed[from]) {
            raw.atom = static_cast<int>(a);
            raw.centreBohr = {m.atoms[a].x * bohrPerAngstrom, m.atoms[a].y * bohrPerAngstrom,
                              m.atoms[a].z * bohrPerAngstrom};
            shells.push_back(std::move(raw));
        }
    }
    m.orbitals = std::make_shared<Orbitals>(
        orbitalread::buildOrbitals(shells, {}, orbitalread::ProgramConvention{}));
}

//   ==> Molecular Orbitals <==            (unrestricted: "==> Alpha-Spin Molecular Orbitals <=="
//                                          and, after it, "==> Beta-Spin Molecular Orbitals <==")
//
//                             1            2            3            4            5
//
//  1    C1 s0         0.7014836    0.7015422    0.0096669    0.0100033    0.0016015
//  2    C1 s0         0.0252590    0.0251753   -0.0037887   -0.0037342    0.0016016
//  3    C1 p0         0.0000000    0.0000000    0.0000000    0.0000000    0.0000000
//  ...
//             Ene   -11.0407466  -11.0406841  -11.0317461  -11.0317457  -11.0291146
//             Sym            Bu           Ag           Bu           Ag           Bu
//             Occ             2            2            2            2            2
// (groups of five orbitals until the last). Read only over a basis printed before; the sets
// replace those of the energy table, and are stored once every group is whole (both spins'
// for an unrestricted run).
void readMolecularOrbitals(OutputScan& scan) {
    Molecule& m = scan.molecule;
    // Beta orbitals are read with the alpha ones they follow.
    if (!m.orbitals || m.orbitals->basis.functionCount == 0 || scan.state().displacedGeometries ||
        contains(scan.line(), "Beta-Spin"))
        return;
    const auto functions = static_cast<std::size_t>(m.orbitals->basis.functionCount);
    const bool unrestricted = contains(scan.line(), "Alpha-Spin");
    std::vector<orbitalread::RawSet> sets(1);
    std::vector<std::vector<double>> columns; // coefficients of each orbital of the set
    std::size_t first = 0, width = 0;         // the group's first orbital and its count
    bool ended = false, broken = false;
    const auto closeSet = [&]() {
        orbitalread::RawSet& set = sets.back();
        set.coefficients.resize(static_cast<Eigen::Index>(functions),
                                static_cast<Eigen::Index>(columns.size()));
        for (std::size_t k = 0; k < columns.size(); ++k)
            for (std::size_t i = 0; i < functions; ++i)
                set.coefficients(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(k)) =
                    columns[k][i];
        columns.clear();
    };
    while (!broken && scan.next(coefficientLineLimit)) {
        const text::Fields f(scan.line());
        if (f.size() == 0)
            continue;
        orbitalread::RawSet& set = sets.back();
        bool heading = true;
        for (std::size_t i = 0; i < f.size() && heading; ++i)
            heading = isInteger(f[i]) && intField(f[i]) == static_cast<int>(columns.size() + i + 1);
        if (heading) {
            // A new group only after the last one's energies, symmetries and occupations.
            if (set.occupations.size() != columns.size())
                break;
            first = columns.size();
            width = f.size();
            columns.resize(first + width, std::vector<double>(functions, Orbitals::unknown));
            continue;
        }
        if (contains(scan.line(), "==> Beta-Spin Molecular Orbitals <==")) {
            if (!unrestricted || sets.size() != 1 || set.occupations.size() != columns.size() ||
                columns.empty())
                break;
            closeSet();
            sets.emplace_back();
            // The beta set's rows come under headings of their own.
            first = width = 0;
            continue;
        }
        const int row = isInteger(f[0]) ? intField(f[0]) : 0;
        const bool values = f[0] == "Ene" || f[0] == "Occ" || f[0] == "Sym";
        if (!values && (row < 1 || static_cast<std::size_t>(row) > functions)) {
            // Any other line ends the orbitals, once every group is whole.
            ended = set.occupations.size() == columns.size() && !columns.empty();
            break;
        }
        // A line of values is whole when a line follows it.
        if (width == 0 || scan.atEnd())
            break;
        if (f[0] == "Ene" || f[0] == "Occ") {
            std::vector<double>& into = f[0] == "Ene" ? set.energies : set.occupations;
            if (f.size() != width + 1 || into.size() != first)
                break;
            for (std::size_t i = 1; i < f.size() && !broken; ++i) {
                const auto value = text::parseDouble(f[i]);
                broken = !value;
                into.push_back(value.value_or(0.0));
            }
            continue;
        }
        if (f[0] == "Sym") {
            if (f.size() != width + 1 || set.symmetries.size() != first)
                break;
            for (std::size_t i = 1; i < f.size(); ++i)
                set.symmetries.emplace_back(f[i]);
            continue;
        }
        // A coefficient row: the function's number, its atom and its label, then a value for
        // each orbital of the group.
        if (f.size() != width + 3)
            break;
        for (std::size_t i = 0; i < width && !broken; ++i) {
            const auto value = text::parseDouble(f[i + 3]);
            broken = !value;
            columns[first + i][static_cast<std::size_t>(row - 1)] = value.value_or(0.0);
        }
    }
    if (!ended || broken || (unrestricted && sets.size() != 2))
        return;
    closeSet();
    for (const orbitalread::RawSet& set : sets)
        for (Eigen::Index k = 0; k < set.coefficients.cols(); ++k)
            for (Eigen::Index i = 0; i < set.coefficients.rows(); ++i)
                if (std::isnan(set.coefficients(i, k)))
                    return; // a row left out of a group
    if (unrestricted) {
        sets[0].spin = Spin::alpha;
        sets[1].spin = Spin::beta;
    }
    m.orbitals = std::make_shared<Orbitals>(psi4Orbitals(m.orbitals->basis, sets));
}

} // namespace psi4
} // namespace output
