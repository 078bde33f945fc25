// The element symbols that fix the atomic numbering, and the symbol lookup the readers share.
#include "model/Molecule.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string_view>

// clang-format off
const char elementSymbols[elementSymbolCount][3] = {
    "H ", "He", "Li", "Be", "B ", "C ", "N ", "O ", "F ", "Ne",
    "Na", "Mg", "Al", "Si", "P ", "S ", "Cl", "Ar", "K ", "Ca",
    "Sc", "Ti", "V ", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y ", "Zr",
    "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",
    "Sb", "Te", "I ", "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",
    "Lu", "Hf", "Ta", "W ", "Re", "Os", "Ir", "Pt", "Au", "Hg",
    "Tl", "Pb", "Bi", "Po", "At", "Rn",
};
// clang-format on

namespace {

// The element of each two-character symbol (one-letter symbols with a blank second
// character), 0 where there is none: the readers look up every atom line, a million of them
// in a large file, and the walk through all the symbols showed.
using SymbolTable = std::array<std::array<unsigned char, 128>, 128>;

const SymbolTable& symbolTable() {
    static const SymbolTable table = [] {
        SymbolTable t{};
        for (int z = elementSymbolCount; z >= 1; --z) {
            const char* symbol = elementSymbols[z - 1];
            t[static_cast<unsigned char>(symbol[0])][static_cast<unsigned char>(symbol[1])] =
                static_cast<unsigned char>(z);
        }
        return t;
    }();
    return table;
}

} // namespace

int atomicNumberFromSymbol(std::string_view token, int notFound) {
    if (token.empty())
        return notFound;
    const auto first = static_cast<unsigned char>(token[0]);
    const auto second = static_cast<unsigned char>(token.size() > 1 ? token[1] : '\0');
    if (first >= 128)
        return notFound;
    const SymbolTable& table = symbolTable();
    if (second < 128 && table[first][second] != 0)
        return table[first][second];
    return table[first][' '] != 0 ? table[first][' '] : notFound;
}

std::string elementSymbolText(int atomicNumber) {
    if (atomicNumber < 1 || atomicNumber > elementSymbolCount)
        return "X";
    const char* symbol = elementSymbols[atomicNumber - 1];
    return symbol[1] == ' ' ? std::string(1, symbol[0]) : std::string(symbol, 2);
}

const std::string& SharedName::noText() {
    static const std::string none;
    return none;
}

std::ostream& operator<<(std::ostream& out, const SharedName& name) {
    return out << name.str();
}

const char* energyUnitText(EnergyUnit unit) {
    switch (unit) {
    case EnergyUnit::hartree:
        return "hartree";
    case EnergyUnit::kcalPerMol:
        return "kcal/mol";
    case EnergyUnit::kilojoulePerMol:
        return "kJ/mol";
    case EnergyUnit::electronVolt:
        return "eV";
    case EnergyUnit::none:
        break;
    }
    return "";
}

double toKcalPerMol(double energy, EnergyUnit unit) {
    // CODATA 2018 through the thermochemical calorie.
    constexpr double kcalPerHartree = 627.5094740631;
    constexpr double kcalPerElectronVolt = 23.06054783;
    constexpr double kcalPerKilojoule = 1.0 / 4.184;
    switch (unit) {
    case EnergyUnit::hartree:
        return energy * kcalPerHartree;
    case EnergyUnit::electronVolt:
        return energy * kcalPerElectronVolt;
    case EnergyUnit::kilojoulePerMol:
        return energy * kcalPerKilojoule;
    case EnergyUnit::kcalPerMol:
    case EnergyUnit::none:
        break;
    }
    return energy;
}

void Molecule::showFrame(std::size_t k) {
    if (frames.empty())
        return;
    if (k >= frames.size())
        k = frames.size() - 1;
    shownFrame = k;
    const std::vector<Position>& positions = frames[k].positions;
    const std::size_t n = std::min(positions.size(), atoms.size());
    for (std::size_t i = 0; i < n; ++i) {
        atoms[i].x = positions[i].x;
        atoms[i].y = positions[i].y;
        atoms[i].z = positions[i].z;
    }
    // The charges printed for this frame, else the last table printed before it; none when
    // every table comes later. A file that keeps no table with its frames keeps its charges.
    const auto withCharges = [](const Frame& f) { return !f.charges.empty(); };
    if (std::none_of(frames.begin(), frames.end(), withCharges))
        return;
    const auto shown =
        std::find_if(frames.rbegin() + static_cast<std::ptrdiff_t>(frames.size() - 1 - k),
                     frames.rend(), withCharges);
    for (std::size_t i = 0; i < atoms.size(); ++i)
        atoms[i].charge =
            shown != frames.rend() && i < shown->charges.size() ? shown->charges[i] / 2.0 : 0.0;
}

namespace {

bool sameAtoms(const StructureRecord& a, const StructureRecord& b) {
    return std::equal(
        a.atoms.begin(), a.atoms.end(), b.atoms.begin(), b.atoms.end(),
        [](const Atom& p, const Atom& q) { return p.atomicNumber == q.atomicNumber; });
}

} // namespace

void Molecule::takeRecords(std::vector<StructureRecord> read) {
    if (read.empty())
        return;
    hasGeometry = 1;
    bondsFromFile = std::any_of(read.begin(), read.end(),
                                [](const StructureRecord& r) { return !r.bonds.empty(); })
                        ? 1
                        : 0;
    const bool alike = std::all_of(read.begin() + 1, read.end(), [&read](const StructureRecord& r) {
        return sameAtoms(read.front(), r);
    });
    if (!alike) {
        records = std::move(read);
        frameCount = 1;
        showRecord(0);
        return;
    }
    // One structure in several geometries (conformers, the models of an NMR entry): played as
    // frames, the first record giving the atoms, bonds and title.
    frames.clear();
    for (const StructureRecord& r : read) {
        Frame frame;
        frame.positions.reserve(r.atoms.size());
        for (const Atom& a : r.atoms)
            frame.positions.push_back({a.x, a.y, a.z});
        frames.push_back(std::move(frame));
    }
    frameCount = static_cast<int>(frames.size());
    StructureRecord& first = read.front();
    atoms = std::move(first.atoms);
    bonds = std::move(first.bonds);
    title = std::move(first.title);
    dataItems = std::move(first.data);
    showFrame(frames.size() - 1);
}

void Molecule::showRecord(std::size_t k) {
    if (records.empty())
        return;
    if (k >= records.size())
        k = records.size() - 1;
    shownRecord = k;
    const StructureRecord& r = records[k];
    atoms = r.atoms;
    bonds = r.bonds;
    title = r.title;
    dataItems = r.data;
}
