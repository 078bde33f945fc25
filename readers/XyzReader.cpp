// XYZ files: one or many frames of "count / comment / atom lines", or bare atom lines
// without any header.
#include "model/Molecule.h"
#include "readers/LineSource.h"
#include "readers/TextFields.h"

namespace {

// The element of an atom token: a number at its start, else its symbol; 0 when neither.
int atomicNumberOfToken(std::string_view token) {
    const int number = text::parseInt(token).value_or(0);
    if (number != 0)
        return number;
    return atomicNumberFromSymbol(token, 0);
}

} // namespace

int Molecule::readXyz(const std::string& path) {
    LineSource source(path);
    if (!source.isOpen())
        return -1;

    int atomCount = 0;      // kept across frames: a count line that does not parse keeps it
    double secondValue = 0; // a header line holds a count and nothing that reads as non-zero
    int frameTotal = 0;
    bool headerless = false;
    // The working values of an atom line survive into the next line, so a line whose
    // coordinates do not parse repeats the previous atom's coordinates.
    double x = 0, y = 0, z = 0;

    while (!headerless && source.next()) {
        const text::Fields header(source.line());
        if (header.size() == 0)
            continue; // blank lines between frames (or at the end) are no frame
        text::parseInto(atomCount, header[0], text::parseInt);
        if (header.size() > 1 && text::parseInt(header[0]))
            text::parseInto(secondValue, header[1], text::parseDouble);

        if (atomCount != 0 && secondValue == 0.0) {
            source.next(); // the comment line
        } else {
            // No header: the whole file is one frame of atom lines. It is read once, so
            // a long header-less file cannot send the reader back to its start for ever.
            headerless = true;
            source.rewind();
        }

        std::size_t stored = 0;
        int wanted = atomCount > 0 ? atomCount : 0;
        while ((headerless || wanted > 0) && source.next()) {
            const std::string_view line = source.line();
            if (line.size() > 1 && line[1] == '*')
                continue; // commented-out atom
            const text::Fields fields(line);
            if (fields.size() == 0)
                continue; // a blank line neither ends the frame nor counts as an atom
            --wanted;
            text::parseInto(x, fields[1], text::parseDouble);
            text::parseInto(y, fields[2], text::parseDouble);
            text::parseInto(z, fields[3], text::parseDouble);
            Atom atom;
            atom.atomicNumber = atomicNumberOfToken(fields[0]);
            atom.x = x;
            atom.y = y;
            atom.z = z;
            if (!hasGeometry)
                atoms.push_back(atom);
            else if (stored < atoms.size())
                atoms[stored] = atom; // later frames overwrite by position, never beyond
            ++stored;
        }
        ++frameTotal;
        hasGeometry = 1;
    }
    frameCount = frameTotal;
    return 0;
}
