// VASP POSCAR and CONTCAR files: the cell scaled by the scale line, the element names (VASP 5;
// for older files the comment line's first words), the atom counts, Direct (fractional) or
// Cartesian coordinates.
#include <cctype>
#include <cmath>

#include "readers/TextFields.h"
#include "readers/structures/NumberedLines.h"
#include "readers/structures/StructureReaders.h"

namespace {

using Vector = std::array<double, 3>;

// Expands along the first row, giving the signed volume of the cell as read, before scaling. Only
// a negative scale line uses it.
double determinant(const std::vector<Vector>& v) {
    return v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
           v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
           v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
}

// Element names for the counts: every word a symbol, as many as there are counts.
bool elementsOf(const text::Fields& words, std::size_t count, std::vector<int>& elements) {
    // Stops at the first word that names no element.
    elements.clear();
    for (std::size_t i = 0; i < count && i < words.size(); ++i) {
        const int z = elementOfName(words[i]);
        if (z == 0)
            return false;
        elements.push_back(z);
    }
    // Fewer words than counts fail here. Words beyond the counts are ignored, so "Si O bulk" with
    // two counts gives Si and O.
    return elements.size() == count;
}

// The line's first character that is not blank, in lower case; 0 for a blank line.
char firstLetter(std::string_view line) {
    line = text::trimLeft(line);
    return line.empty() ? '\0'
                        : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
}

} // namespace

// Reads comment, scale, three cell vectors, optional names, counts, optional Selective dynamics,
// mode and coordinates, in that order. It produces one record plus the cell. When the file cannot
// be opened, it returns -1 with no message.
int readPoscarFile(Molecule& molecule, const std::string& path, std::string& message) {
    NumberedLines lines(path);
    if (!lines.isOpen())
        return -1;
    const auto fail = [&](std::string_view why) {
        message = structureReadError(path, lines.number(), why);
        return -1;
    };
    //   Si8 bulk            <- comment
    //   1.0                 <- scale (a negative number: the cell's volume)
    //   5.43 0.00 0.00      <- the three cell vectors
    //   ...
    //   Si                  <- element names (VASP 5)
    //   8                   <- atoms of each element
    //   Selective dynamics  <- optional
    //   Direct              <- or Cartesian
    if (!lines.next())
        return fail("the file is empty");
    StructureRecord record;
    record.title = std::string(text::trimLeft(lines.line()));
    // The raw comment line is kept because, without a names line, the element names are taken from
    // its first words.
    std::string commentLine(lines.line());
    if (!lines.next())
        return fail("expected the scale line");
    const auto scale = text::parseDouble(text::Fields(lines.line())[0]);
    // A zero scale is rejected because it would shrink the cell to a point.
    if (!scale || *scale == 0.0)
        return fail("expected the scale line");
    std::vector<Vector> cell(3);
    for (Vector& v : cell) {
        if (!lines.next())
            return fail("expected a cell vector");
        const text::Fields f(lines.line());
        for (std::size_t i = 0; i < 3; ++i) {
            const auto value = text::parseDouble(f[i]);
            if (!value)
                return fail("expected a cell vector of three numbers");
            v[i] = *value;
        }
    }
    // A negative scale is the target volume. For example, a 2×2×2 cube (volume 8) with scale -64
    // gives factor cbrt(64/8) = 2, so the edges become 4 and the volume 64.
    const double factor = *scale > 0 ? *scale : std::cbrt(-*scale / std::fabs(determinant(cell)));
    for (Vector& v : cell)
        for (double& c : v)
            c *= factor;

    if (!lines.next())
        return fail("expected the element names or the atom counts");
    std::vector<int> elements;
    std::string namesLine;
    // A line that begins with a digit is already the counts line, as in older files. Anything
    // else, even a blank line whose `firstLetter` is 0, is taken as the names line.
    if (!std::isdigit(static_cast<unsigned char>(firstLetter(lines.line())))) {
        namesLine = std::string(lines.line());
        if (!lines.next())
            return fail("expected the atom counts");
    }
    std::vector<int> counts;
    const text::Fields countFields(lines.line());
    // Counts end at the first field that is not an integer, so words after the numbers are
    // allowed.
    for (std::size_t i = 0; i < countFields.size(); ++i) {
        const auto n = text::parseInt(countFields[i]);
        if (!n)
            break;
        if (*n < 0)
            return fail("a negative atom count");
        counts.push_back(*n);
    }
    if (counts.empty())
        return fail("expected the atom counts");
    // Names come from the names line when there is one, and from the comment line otherwise.
    if (!elementsOf(text::Fields(namesLine.empty() ? commentLine : namesLine), counts.size(),
                    elements))
        return fail(namesLine.empty() ? "no element names (neither a names line nor a comment "
                                        "line that begins with them)"
                                      : "the element names do not match the atom counts");

    if (!lines.next())
        return fail("expected Direct or Cartesian");
    char mode = firstLetter(lines.line());
    // Only the first letter is checked, so "Selective dynamics" and "s" are both skipped the same
    // way.
    if (mode == 's') { // Selective dynamics
        if (!lines.next())
            return fail("expected Direct or Cartesian");
        mode = firstLetter(lines.line());
    }
    // A first letter of C or K selects Cartesian and D selects Direct. Any other letter is
    // rejected.
    const bool cartesian = mode == 'c' || mode == 'k';
    if (!cartesian && mode != 'd')
        return fail("expected Direct or Cartesian");

    for (std::size_t e = 0; e < counts.size(); ++e)
        for (int k = 0; k < counts[e]; ++k) {
            if (!lines.next())
                return fail("the coordinates end before the counts' atoms");
            const text::Fields f(lines.line());
            // Only the first three fields are read, so trailing selective-dynamics flags such as
            // "T T F" are ignored.
            double c[3];
            for (std::size_t i = 0; i < 3; ++i) {
                const auto value = text::parseDouble(f[i]);
                if (!value)
                    return fail("expected an atom's three coordinates");
                c[i] = *value;
            }
            Atom atom;
            atom.atomicNumber = elements[e];
            // Cartesian coordinates are scaled by the same factor as the cell.
            if (cartesian) {
                atom.x = c[0] * factor;
                atom.y = c[1] * factor;
                atom.z = c[2] * factor;
            } else {
                // Fractional coordinates are multiplied by the cell vectors, already scaled. For
                // example, (0.5, 0.5, 0) with a = (5.43, 0, 0) and b = (0, 5.43, 0) gives (2.715,
                // 2.715, 0).
                atom.x = c[0] * cell[0][0] + c[1] * cell[1][0] + c[2] * cell[2][0];
                atom.y = c[0] * cell[0][1] + c[1] * cell[1][1] + c[2] * cell[2][1];
                atom.z = c[0] * cell[0][2] + c[1] * cell[1][2] + c[2] * cell[2][2];
            }
            record.atoms.push_back(atom);
        }
    // Counts that are all zero leave no atoms and fail here.
    if (record.atoms.empty())
        return fail("no atoms in it");
    std::vector<StructureRecord> records;
    records.push_back(std::move(record));
    molecule.takeRecords(std::move(records));
    // The cell is stored with the scale already applied.
    molecule.latticeVectors = cell;
    return 0;
}
