// Turbomole (and xtb) coord files: the $coord group in bohr, one atom a line with the element
// last, and the cell of a periodic structure ($periodic with $lattice or $cell).
#include <cmath>

#include "readers/TextFields.h"
#include "readers/structures/NumberedLines.h"
#include "readers/structures/StructureReaders.h"

namespace {

// Coordinates, lattice vectors and the first three cell parameters are multiplied by this unless
// their group line names angstrom; the example's z of -0.73578586109551 bohr becomes about
// -0.3894.
constexpr double bohrInAngstrom = 0.52917721092;

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// "bohr" unless the group line names angstrom ("$coord angs", "$lattice angs").
double unitOf(std::string_view groupLine) {
    // A plain substring test, so "angs" and "angstrom" both match, and so does any other group
    // line containing "ang".
    return groupLine.find("ang") != std::string_view::npos ? 1.0 : bohrInAngstrom;
}

} // namespace

int readTurbomoleCoord(Molecule& molecule, const std::string& path, std::string& message) {
    NumberedLines lines(path);
    if (!lines.isOpen())
        return -1;
    // Each failure records the number of the line being read, so a message points at the offending
    // line; the caller gets -1.
    const auto fail = [&](std::string_view why) {
        message = structureReadError(path, lines.number(), why);
        return -1;
    };
    //   $coord
    //       0.00000000000000      0.00000000000000     -0.73578586109551      o
    //   $periodic 3
    //   $lattice bohr
    //       10.0  0.0  0.0
    //   $end
    StructureRecord record;
    std::vector<std::array<double, 3>> lattice;
    std::vector<double> cellParameters;
    // Only coord, lattice and cell lines are read; lines of any other group, $periodic among them,
    // are skipped until the next "$" line.
    enum class Group { none, coord, vectors, cell } group = Group::none;
    double unit = bohrInAngstrom;
    bool seenCoord = false, ended = false;
    while (lines.next()) {
        const std::string_view line = text::trimLeft(lines.line());
        if (startsWith(line, "$")) {
            // The unit is reset on every group line, so each group takes its unit from its own
            // line, and a line naming no unit falls back to bohr.
            unit = unitOf(line);
            if (startsWith(line, "$coord")) {
                group = Group::coord;
                seenCoord = true;
            } else if (startsWith(line, "$lattice")) {
                group = Group::vectors;
            } else if (startsWith(line, "$cell")) {
                group = Group::cell;
            } else {
                group = Group::none;
                if (startsWith(line, "$end")) {
                    ended = true;
                    // Reading stops at the first $end, and nothing after it is looked at.
                    break;
                }
            }
            continue;
        }
        const text::Fields f(line);
        if (f.size() == 0 || group == Group::none)
            continue;
        if (group == Group::cell) {
            for (std::size_t i = 0; i < f.size(); ++i)
                if (const auto v = text::parseDouble(f[i]))
                    cellParameters.push_back(*v * (cellParameters.size() < 3 ? unit : 1.0));
            continue;
        }
        double c[3];
        for (std::size_t i = 0; i < 3; ++i) {
            const auto v = text::parseDouble(f[i]);
            if (!v)
                return fail("expected three coordinates");
            c[i] = *v * unit;
        }
        if (group == Group::vectors) {
            lattice.push_back({c[0], c[1], c[2]});
            continue;
        }
        Atom atom;
        // The element is the fourth field, after the coordinates. A name giving 0 rejects the
        // whole file rather than skipping the atom.
        atom.atomicNumber = elementOfName(f[3]);
        if (atom.atomicNumber == 0)
            return fail("expected an element after the coordinates");
        atom.x = c[0];
        atom.y = c[1];
        atom.z = c[2];
        record.atoms.push_back(atom);
    }
    if (!seenCoord)
        return fail("no $coord group in it");
    if (!ended)
        return fail("the file ends before $end");
    if (record.atoms.empty())
        return fail("the $coord group holds no atoms");
    std::vector<StructureRecord> records;
    records.push_back(std::move(record));
    molecule.takeRecords(std::move(records));
    // Explicit $lattice vectors win over $cell. A cell that does not hold exactly six numbers sets
    // no lattice at all.
    if (!lattice.empty())
        molecule.latticeVectors = lattice;
    else if (cellParameters.size() == 6)
        molecule.latticeVectors =
            cellVectors(cellParameters[0], cellParameters[1], cellParameters[2], cellParameters[3],
                        cellParameters[4], cellParameters[5]);
    return 0;
}
