// Psi4's orbitals: the "Orbital Energies [Eh]" table that every SCF prints.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/Orbitals.h"
#include "readers/OrbitalReading.h"
#include "readers/Psi4Blocks.h"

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
        // Pairs of label and energy; anything else ends the table.
        bool entries = list != nullptr && f.size() % 2 == 0 && !scan.atEnd();
        for (std::size_t i = 0; i < f.size() && entries; i += 2)
            entries = text::parseDouble(f[i + 1]).has_value() && !irrepOfLabel(f[i]).empty();
        if (!entries) {
            ended = list != nullptr && !scan.atEnd();
            break;
        }
        orbitalread::RawSet& set = sets[list->set];
        for (std::size_t i = 0; i < f.size(); i += 2) {
            set.energies.push_back(*text::parseDouble(f[i + 1]));
            set.occupations.push_back(list->occupation);
            set.symmetries.emplace_back(irrepOfLabel(f[i]));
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
    scan.molecule.orbitals = std::make_shared<Orbitals>(
        orbitalread::buildOrbitals({}, kept, orbitalread::ProgramConvention{}));
}

} // namespace psi4
} // namespace output
