// Cube output: one grid, or several orbitals of one calculation interleaved, with the atoms,
// in the layout Gaussian's cubegen writes; written beside the target and renamed over it.
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "model/AtomicFile.h"
#include "model/ElementTable.h"
#include "model/Grid.h"
#include "readers/orbitals/CubeFile.h"

namespace {

std::string failure(const std::string& path, const std::string& what) {
    return "Could not write '" + path + "': " + what + ".";
}

void appendFormatted(std::string& out, const char* format, double a, double b, double c, double d) {
    char line[96];
    const int n = std::snprintf(line, sizeof line, format, a, b, c, d);
    out.append(line, static_cast<std::size_t>(n > 0 ? n : 0));
}

// " %12.5E" as printf writes it, character for character: a float's exponent has two digits,
// so every value takes valueWidth characters. printf, parsing its format for each of the
// millions of values, took most of the time of writing a cube.
constexpr std::size_t valueWidth = 13;

char* putValue(char* out, float value) {
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value),
                                       std::chars_format::scientific, 5);
    const auto length = static_cast<std::size_t>(written.ptr - digits);
    *out++ = ' ';
    for (std::size_t pad = length; pad < valueWidth - 1; ++pad)
        *out++ = ' ';
    // 1.5E-05, INF, NAN as %E has them; toupper, asking the locale, cost as much as the rest.
    for (std::size_t k = 0; k < length; ++k) {
        const char c = digits[k];
        *out++ = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

std::string commitFile(AtomicFileWriter& file) {
    std::string error;
    file.commit(&error);
    return error;
}

// A comment line must stay one line.
std::string oneLine(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return line;
}

} // namespace

std::string writeCubeFile(const std::string& path, const std::vector<Atom>& atoms,
                          const std::vector<const ScalarGrid*>& grids, const std::string& title) {
    if (grids.empty() || !grids[0])
        return failure(path, "no grid to write");
    const ScalarGrid& first = *grids[0];
    for (const ScalarGrid* grid : grids) {
        if (!grid || !grid->sameShape(first))
            return failure(path, "the grids do not share one set of points");
        if (grid->values.size() != grid->pointCount() || grid->pointCount() == 0)
            return failure(path, "a grid has no values");
    }
    const bool orbitals = grids.size() > 1 || first.orbitalNumber > 0;

    std::string out;
    out += oneLine(title.empty() ? first.name : title) + "\n";
    out += orbitals ? " MO coefficients\n" : " " + oneLine(first.name) + "\n";
    const long atomCount = static_cast<long>(atoms.size());
    char line[96];
    std::snprintf(line, sizeof line, "%5ld", orbitals ? -atomCount : atomCount);
    out += line;
    appendFormatted(out, "%12.6f%12.6f%12.6f\n", first.origin[0], first.origin[1], first.origin[2],
                    0.0);
    for (std::size_t a = 0; a < 3; ++a) {
        std::snprintf(line, sizeof line, "%5d", first.counts[a]);
        out += line;
        appendFormatted(out, "%12.6f%12.6f%12.6f\n", first.axes[a][0], first.axes[a][1],
                        first.axes[a][2], 0.0);
    }
    for (const Atom& atom : atoms) {
        const int z = atom.atomicNumber > 0 ? atom.atomicNumber : 0;
        std::snprintf(line, sizeof line, "%5d", z);
        out += line;
        appendFormatted(out, "%12.6f%12.6f%12.6f%12.6f\n", static_cast<double>(z),
                        atom.x * UnitConstants::angstromToBohr,
                        atom.y * UnitConstants::angstromToBohr,
                        atom.z * UnitConstants::angstromToBohr);
    }
    if (orbitals) {
        // As Gaussian writes it: the count, then the numbers, ten fields to a line.
        std::vector<int> fields{static_cast<int>(grids.size())};
        for (std::size_t s = 0; s < grids.size(); ++s)
            fields.push_back(grids[s]->orbitalNumber > 0 ? grids[s]->orbitalNumber
                                                         : static_cast<int>(s + 1));
        for (std::size_t f = 0; f < fields.size(); ++f) {
            std::snprintf(line, sizeof line, "%5d", fields[f]);
            out += line;
            if (f % 10 == 9 || f + 1 == fields.size())
                out += '\n';
        }
    }
    AtomicFileWriter file(path);
    file.write(out);
    // Six values to a line, and a new line after each row along the last axis. The text goes
    // out through one buffer of a fixed size: a cube can be larger than the memory left.
    constexpr std::size_t bufferSize = std::size_t{1} << 16;
    // Room for one more point of every grid, with its line ends, and the row's last line end.
    const std::size_t room = (valueWidth + 1) * grids.size() + 1;
    std::string buffer(bufferSize + room, '\0');
    char* next = buffer.data();
    const char* const full = buffer.data() + bufferSize;
    std::vector<const float*> values;
    for (const ScalarGrid* grid : grids)
        values.push_back(grid->values.data());
    const auto rowPoints = static_cast<std::size_t>(first.counts[2]);
    const std::size_t rows = first.pointCount() / rowPoints;
    for (std::size_t row = 0, point = 0; row < rows; ++row) {
        int onLine = 0;
        for (std::size_t p = 0; p < rowPoints; ++p, ++point) {
            for (const float* grid : values) {
                next = putValue(next, grid[point]);
                if (++onLine == 6) {
                    *next++ = '\n';
                    onLine = 0;
                }
            }
            if (next >= full) {
                if (!file.write({buffer.data(), static_cast<std::size_t>(next - buffer.data())}))
                    return commitFile(file);
                next = buffer.data();
            }
        }
        if (onLine > 0)
            *next++ = '\n';
    }
    file.write({buffer.data(), static_cast<std::size_t>(next - buffer.data())});
    return commitFile(file);
}
