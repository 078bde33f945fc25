// MDL molfiles, V2000: three header lines, the counts line, then the atom and bond blocks in
// fixed columns. V3000 files are only recognised (molfileVersion) and not read.
#include "readers/structures/MdlMolReader.h"

#include <string_view>

#include "model/Molecule.h"
#include "readers/LineSource.h"
#include "readers/TextFields.h"

namespace {

constexpr int headerLines = 3; // name, program and time stamp, comment

std::string_view trimmed(std::string_view s) {
    s = text::trimLeft(s);
    while (!s.empty() && text::isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool startsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// The properties block ("M  CHG", "M  END") or the end of an SD record: whatever comes
// before it is all the file holds of the atom and bond blocks, whatever the counts said.
bool endsBlocks(std::string_view line) {
    return startsWith(line, "M  ") || startsWith(line, "$$$$");
}

// Molfile symbols are written in their proper case, so only an exact match counts (a "Co"
// is cobalt, never carbon). Deuterium and tritium are hydrogen; query atoms ("A", "Q", "*",
// "R#", "L") and unknown symbols give 0.
int atomicNumberOfMolfileSymbol(std::string_view symbol) {
    if (symbol == "D" || symbol == "T")
        return 1;
    for (int z = 1; z <= elementSymbolCount; ++z)
        if (symbol == elementSymbolText(z))
            return z;
    return 0;
}

// The bond radius encodes the order as everywhere in the document (a tenth of the order, as
// the Alchemy reader and bond perception store it); aromatic bonds sit between single and
// double, and query types (single or double, any ...) draw as single bonds.
double radiusOfBondType(int type) {
    switch (type) {
    case 2:
        return 0.2;
    case 3:
        return 0.3;
    case 4:
        return 0.15;
    default:
        return 0.1;
    }
}

} // namespace

MolfileVersion molfileVersion(const std::string& path) {
    LineSource source(path);
    if (!source.isOpen() || !source.skip(headerLines) || !source.next())
        return MolfileVersion::none;
    const std::string_view counts = trimmed(source.line());
    constexpr std::string_view v2000 = "V2000", v3000 = "V3000";
    if (counts.size() >= v2000.size() && counts.substr(counts.size() - v2000.size()) == v2000)
        return MolfileVersion::v2000;
    if (counts.size() >= v3000.size() && counts.substr(counts.size() - v3000.size()) == v3000)
        return MolfileVersion::v3000;
    return MolfileVersion::none;
}

int Molecule::readMdlMol(const std::string& path) {
    LineSource source(path);
    if (!source.isOpen())
        return -1;

    //   caffeine                                   <- three header lines
    //   ...
    //
    //    24 25  0  0  0  0  0  0  0  0999 V2000    <- atoms in columns 1-3, bonds in 4-6
    int atomCount = 0;
    int bondCount = 0;
    if (source.skip(headerLines) && source.next()) {
        text::parseInto(atomCount, text::column(source.line(), 0, 3), text::parseInt);
        text::parseInto(bondCount, text::column(source.line(), 3, 3), text::parseInt);
    }

    //     1.2345   -0.5000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    // x, y and z ten columns each, the symbol in columns 32-34. A coordinate that does not
    // parse keeps the previous atom's value.
    double x = 0, y = 0, z = 0;
    for (int k = 0; k < atomCount && source.next() && !endsBlocks(source.line()); ++k) {
        const std::string_view line = source.line();
        text::parseInto(x, text::column(line, 0, 10), text::parseDouble);
        text::parseInto(y, text::column(line, 10, 10), text::parseDouble);
        text::parseInto(z, text::column(line, 20, 10), text::parseDouble);
        Atom atom;
        atom.atomicNumber = atomicNumberOfMolfileSymbol(trimmed(text::column(line, 31, 3)));
        atom.x = x;
        atom.y = y;
        atom.z = z;
        atoms.push_back(atom);
    }

    //     1  2  2  0  0  0  0                      <- first atom, second atom, bond type
    const int stored = static_cast<int>(atoms.size());
    const bool atomBlockComplete = stored == atomCount;
    for (int k = 0;
         atomBlockComplete && k < bondCount && source.next() && !endsBlocks(source.line()); ++k) {
        const std::string_view line = source.line();
        int first = 0, second = 0, type = 1;
        text::parseInto(first, text::column(line, 0, 3), text::parseInt);
        text::parseInto(second, text::column(line, 3, 3), text::parseInt);
        text::parseInto(type, text::column(line, 6, 3), text::parseInt);
        // A bond that names an atom the file does not hold is dropped: nothing later may
        // reach past the atoms through it.
        if (first < 1 || first > stored || second < 1 || second > stored)
            continue;
        Bond bond;
        bond.atomA = first;
        bond.atomB = second;
        bond.radius = radiusOfBondType(type);
        bonds.push_back(bond);
    }

    hasGeometry = 1;
    bondsFromFile = 1;
    return 0;
}
