// PDB files through gemmi: ATOM and HETATM records, MODEL/ENDMDL models, CRYST1 as the cell;
// CONECT records, which gemmi leaves aside, are read here.
#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>

#include "readers/structures/Gemmi.h"

#include <gemmi/pdb.hpp>

#include "readers/LineSource.h"
#include "readers/TextFields.h"
#include "readers/structures/StructureReaders.h"

namespace {

// Converts the CRYST1 angles, which are in degrees, to the radians that `cos` and `sin` take.
constexpr double degree = 3.14159265358979323846 / 180.0;

// `substr` clips to the line's length, so a line shorter than `name` just fails to match. "ATOM  "
// keeps its two blanks to match the full six-column record name.
bool isRecord(std::string_view line, std::string_view name) {
    return line.substr(0, name.size()) == name;
}

// CONECT lines, and the one fault gemmi lets pass that would show a molecule that is not the
// file's: a coordinate record cut short (a file truncated in the middle of a line).
//   CONECT    1    2   12   22
bool scanPdbLines(const std::string& path, std::vector<SerialBond>& bonds, std::string& message) {
    // The file is read here a second time, apart from gemmi, only for what gemmi does not report.
    LineSource source(path);
    if (!source.isOpen())
        return true; // gemmi says why
    std::size_t lineNumber = 0;
    while (source.next()) {
        ++lineNumber;
        const std::string_view line = source.line();
        if (isRecord(line, "ATOM  ") || isRecord(line, "HETATM")) {
            // In the fixed columns, z takes columns 47–54, so a record shorter than 54 characters
            // has no whole z.
            if (line.size() < 54) {
                message = structureReadError(path, lineNumber, "the atom record ends before z");
                return false;
            }
        } else if (isRecord(line, "CONECT")) {
            // The serial is in columns 7–11; partners are in 12–16, 17–21, 22–26 and 27–31. Blank
            // or unreadable partner fields are skipped, so "CONECT    1    2" adds one bond.
            const auto from = text::parseInt(text::column(line, 6, 5));
            if (!from)
                continue;
            for (const std::size_t start : {11, 16, 21, 26})
                if (const auto to = text::parseInt(text::column(line, start, 5)))
                    bonds.push_back({*from, *to});
        }
    }
    return true;
}

} // namespace

// The vector c gets its x from beta, its y from alpha and gamma, and its z from what is left of
// its length. For example, with all angles at 90, c comes out as (0, 0, c).
std::vector<std::array<double, 3>> cellVectors(double a, double b, double c, double alpha,
                                               double beta, double gamma) {
    const double ca = std::cos(alpha * degree), cb = std::cos(beta * degree);
    const double cg = std::cos(gamma * degree), sg = std::sin(gamma * degree);
    const double cx = c * cb;
    const double cy = c * (ca - cb * cg) / sg;
    const double cz = std::sqrt(std::max(0.0, c * c - cx * cx - cy * cy));
    return {{a, 0.0, 0.0}, {b * cg, b * sg, 0.0}, {cx, cy, cz}};
}

void takeStructure(Molecule& molecule, const gemmi::Structure& structure,
                   const std::vector<SerialBond>& listed) {
    std::vector<StructureRecord> records;
    for (const gemmi::Model& model : structure.models) {
        StructureRecord record;
        record.title = structure.name;
        // `emplace` keeps the first atom of a repeated serial; later ones do not replace it.
        std::unordered_map<int, int> indexOfSerial; // serial -> 1-based atom number
        for (const gemmi::Chain& chain : model.chains)
            for (const gemmi::Residue& residue : chain.first_conformer())
                for (const gemmi::Atom& a : residue.first_conformer()) {
                    Atom atom;
                    atom.atomicNumber = a.element.atomic_number();
                    atom.x = a.pos.x;
                    atom.y = a.pos.y;
                    atom.z = a.pos.z;
                    record.atoms.push_back(atom);
                    indexOfSerial.emplace(a.serial, static_cast<int>(record.atoms.size()));
                }
        // A model without atoms gives no record.
        if (record.atoms.empty())
            continue;
        // Each listed bond once, whichever of its atoms lists it.
        std::vector<std::pair<int, int>> pairs;
        for (const SerialBond& b : listed) {
            const auto p = indexOfSerial.find(b.first), q = indexOfSerial.find(b.second);
            // Bonds to serials not in this model, such as skipped alternate locations, are
            // dropped, and so are bonds from an atom to itself.
            if (p == indexOfSerial.end() || q == indexOfSerial.end() || p->second == q->second)
                continue;
            // Storing the smaller number first makes both directions one pair. "CONECT 1 2" and
            // "CONECT 2 1" both give (1, 2), kept once after `unique`.
            pairs.emplace_back(std::min(p->second, q->second), std::max(p->second, q->second));
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        // Index 0 stays unused because atom numbers start at 1.
        std::vector<bool> covered(record.atoms.size() + 1, false);
        for (const auto& [p, q] : pairs)
            covered[static_cast<std::size_t>(p)] = covered[static_cast<std::size_t>(q)] = true;
        // CONECT usually lists the ligands' bonds only: the protein's are perceived, and a
        // listed bond is added where perception did not find it.
        if (std::count(covered.begin() + 1, covered.end(), false) > 0) {
            Molecule perceived;
            perceived.atoms = record.atoms;
            perceived.perceiveBonds();
            for (const Bond& b : perceived.bonds)
                pairs.emplace_back(std::min(b.atomA, b.atomB), std::max(b.atomA, b.atomB));
            std::sort(pairs.begin(), pairs.end());
            pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        }
        for (const auto& [p, q] : pairs)
            record.bonds.push_back({p, q, 0.1});
        records.push_back(std::move(record));
    }
    molecule.takeRecords(std::move(records));
    const gemmi::UnitCell& cell = structure.cell;
    if (cell.is_crystal())
        molecule.latticeVectors =
            cellVectors(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
    molecule.spaceGroup = structure.spacegroup_hm;
}

int readPdbFile(Molecule& molecule, const std::string& path, std::string& message) {
    std::vector<SerialBond> listed;
    if (!scanPdbLines(path, listed, message))
        return -1;
    try {
        const gemmi::Structure structure = gemmi::read_pdb_file(path);
        takeStructure(molecule, structure, listed);
    } catch (const std::exception& e) {
        message = structureReadError(path, 0, e.what());
        return -1;
    }
    // This catches a file that gemmi parsed without error but that left the molecule with no
    // geometry.
    if (!molecule.hasGeometry) {
        message = structureReadError(path, 0, "no ATOM or HETATM record in it");
        return -1;
    }
    return 0;
}
