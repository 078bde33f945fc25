// Tripos Alchemy MOL files: a header with the atom and bond counts, one line per atom, one
// line per bond. The only format that brings its own bonds.
#include "model/Molecule.h"
#include "readers/LineSource.h"
#include "readers/TextFields.h"

int Molecule::readAlchemyMol(const std::string& path) {
    LineSource source(path);
    if (!source.isOpen())
        return -1;

    // "<atoms> ATOMS <bonds> BONDS <charges> CHARGES": the counts sit in fields 1 and 3.
    int atomCount = 0;
    int bondCount = 0;
    if (source.next()) {
        const text::Fields header(source.line());
        text::parseInto(atomCount, header[0], text::parseInt);
        text::parseInto(bondCount, header[2], text::parseInt);
    }

    // A field that does not parse keeps the previous line's value.
    float x = 0, y = 0, z = 0;
    for (int k = 0; k < atomCount && source.next(); ++k) {
        const text::Fields fields(source.line());
        text::parseInto(x, fields[2], text::parseFloat);
        text::parseInto(y, fields[3], text::parseFloat);
        text::parseInto(z, fields[4], text::parseFloat);
        Atom atom;
        atom.atomicNumber = atomicNumberFromSymbol(fields[1], -1);
        atom.x = x;
        atom.y = y;
        atom.z = z;
        atoms.push_back(atom);
    }

    int first = 0, second = 0;
    const int stored = static_cast<int>(atoms.size());
    for (int k = 0; k < bondCount && source.next(); ++k) {
        const std::string_view line = source.line();
        const text::Fields fields(line);
        text::parseInto(first, fields[1], text::parseInt);
        text::parseInto(second, fields[2], text::parseInt);
        // A bond that names an atom the file does not hold is dropped: nothing later may
        // reach past the atoms through it.
        if (first < 1 || first > stored || second < 1 || second > stored)
            continue;
        Bond bond;
        bond.atomA = first;
        bond.atomB = second;
        bond.radius = 0.1;
        if (line.find("SINGLE") != std::string_view::npos)
            bond.radius = 0.1;
        if (line.find("DOUBLE") != std::string_view::npos)
            bond.radius = 0.2;
        bonds.push_back(bond);
    }

    // One frame: the atoms as read.
    Frame frame;
    for (const Atom& atom : atoms)
        frame.positions.push_back({atom.x, atom.y, atom.z});
    frames.push_back(std::move(frame));
    shownFrame = frames.size() - 1;
    frameCount = static_cast<int>(frames.size());
    hasGeometry = 1;
    bondsFromFile = 1;
    return 0;
}
