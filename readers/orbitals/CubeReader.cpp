// Gaussian cube files: the header with origin and axes, the atoms, the orbital numbers of an
// orbital cube, and the values of one or more interleaved grids.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "model/ElementTable.h"
#include "model/Grid.h"
#include "readers/LineSource.h"
#include "readers/TextFields.h"
#include "readers/orbitals/CubeFile.h"

namespace {

// Lines of the file counted as they are read, for the messages.
class CubeLines {
public:
    explicit CubeLines(const std::string& path) : source_(path) {}
    bool isOpen() const { return source_.isOpen(); }
    bool next() {
        if (!source_.next())
            return false;
        ++number_;
        return true;
    }
    std::string_view line() const { return source_.line(); }
    int number() const { return number_; }
    std::uint64_t bytesLeft() const { return source_.bytesLeft(); }

private:
    LineSource source_;
    int number_ = 0;
};

struct Header {
    long atomCount = 0; // as printed: negative for an orbital cube
    int valuesPerPoint = 1;
    std::array<double, 3> origin{};
    std::array<int, 3> counts{};
    std::array<std::array<double, 3>, 3> axes{};
    bool angstrom = false;
};

std::string trimmed(std::string_view s) {
    s = text::trimLeft(s);
    while (!s.empty() && text::isBlank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

// A finite number and nothing else in the field.
std::optional<double> finiteNumber(std::string_view field) {
    double value = 0.0;
    const char* end = field.data() + field.size();
    const char* start = field.data();
    if (start != end && *start == '+')
        ++start;
    const auto [ptr, ec] = std::from_chars(start, end, value);
    if (ec != std::errc{} || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Three numbers from fields[first..first+2].
bool readVector(const text::Fields& fields, std::size_t first, std::array<double, 3>& out) {
    for (std::size_t c = 0; c < 3; ++c) {
        const auto v = finiteNumber(fields[first + c]);
        if (!v)
            return false;
        out[c] = *v;
    }
    return true;
}

//  -> Two comment lines, then
//     -3    -4.959870   -4.962685   -4.976424     [NVal]
//      5     2.485368    0.000000    0.000000
//      5     0.000000    2.485368    0.000000
//      5     0.000000    0.000000    2.485368
// Empty on success, else what is wrong with the current line.
std::string readHeader(CubeLines& lines, Header& header) {
    {
        const text::Fields fields(lines.line());
        const auto count = text::parseInt(fields[0]);
        if (!count || fields[0].find('.') != std::string_view::npos ||
            !readVector(fields, 1, header.origin))
            return "expected the atom count and the origin";
        header.atomCount = *count;
        // Gaussian's NVal: several values per point (a density with its gradient).
        constexpr int mostValuesPerPoint = 64;
        if (const auto values = text::parseInt(fields[4]); values && *values > 1) {
            if (*values > mostValuesPerPoint)
                return "values per point " + std::to_string(*values) + " out of range";
            header.valuesPerPoint = *values;
        }
    }
    for (std::size_t a = 0; a < 3; ++a) {
        if (!lines.next())
            return "the file ends in its header";
        const text::Fields fields(lines.line());
        const auto count = text::parseInt(fields[0]);
        if (!count || *count == 0 || !readVector(fields, 1, header.axes[a]))
            return "expected a voxel count and an axis";
        // The one count whose size an int cannot hold.
        if (*count == std::numeric_limits<int>::min())
            return "the voxel count " + std::to_string(*count) + " is out of range";
        header.angstrom = header.angstrom || *count < 0;
        header.counts[a] = *count < 0 ? -*count : *count;
    }
    if (header.angstrom) {
        for (double& v : header.origin)
            v *= UnitConstants::angstromToBohr;
        for (auto& axis : header.axes)
            for (double& v : axis)
                v *= UnitConstants::angstromToBohr;
    }
    return {};
}

//      8    8.000000    0.010866    0.008050   -0.005688
// (atomic number, nuclear charge, x, y, z). Empty on success, else what went wrong.
std::string readAtoms(CubeLines& lines, const Header& header, long count,
                      std::vector<Atom>& atoms) {
    const double toAngstrom = header.angstrom ? 1.0 : UnitConstants::bohrRadius;
    for (long n = 0; n < count; ++n) {
        if (!lines.next())
            return "the file ends after " + std::to_string(n) + " of its " + std::to_string(count) +
                   " atoms";
        const text::Fields fields(lines.line());
        const auto z = text::parseInt(fields[0]);
        std::array<double, 3> p{};
        if (!z || !finiteNumber(fields[1]) || !readVector(fields, 2, p))
            return "expected an atom: atomic number, charge, x, y, z";
        Atom atom;
        atom.atomicNumber = *z >= 1 && *z <= elementSymbolCount ? *z : 0;
        atom.x = p[0] * toAngstrom;
        atom.y = p[1] * toAngstrom;
        atom.z = p[2] * toAngstrom;
        atoms.push_back(atom);
    }
    return {};
}

//     2   23   24
// The number of orbitals and their numbers, which may run over several lines.
std::string readOrbitalNumbers(CubeLines& lines, std::vector<int>& numbers) {
    // More orbitals than any basis a cube is written from has.
    constexpr int mostOrbitals = 1 << 20;
    long wanted = -1;
    while (wanted < 0 || static_cast<long>(numbers.size()) < wanted) {
        if (!lines.next())
            return "the file ends in its list of orbitals";
        const text::Fields fields(lines.line());
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const auto v = text::parseInt(fields[f]);
            if (!v || fields[f].find_first_of(".eE") != std::string_view::npos)
                return "expected the number of orbitals and their numbers";
            if (wanted < 0) {
                if (*v < 1 || *v > mostOrbitals)
                    return "the number of orbitals " + std::to_string(*v) + " is out of range";
                wanted = *v;
            } else if (static_cast<long>(numbers.size()) < wanted) {
                numbers.push_back(*v);
            } else {
                return "more orbital numbers than the " + std::to_string(wanted) + " announced";
            }
        }
    }
    return {};
}

// The values, whitespace-separated in any number per line, the last index of a point running
// through the grids fastest. They are stored only when the file can hold them all: a header
// that claims more points than the file has bytes is found out by reading, not by memory.
std::string readValues(CubeLines& lines, std::vector<ScalarGrid>& grids) {
    const std::size_t sets = grids.size();
    const std::size_t points = grids[0].pointCount();
    const std::size_t wanted = points * sets;
    // Grown as values come rather than sized from the header, so a header that claims more
    // points than the file holds costs no memory.
    const std::size_t room = static_cast<std::size_t>(lines.bytesLeft() / 2 / sets) + 1;
    for (ScalarGrid& grid : grids)
        grid.values.reserve(std::min(points, room));
    std::size_t got = 0;
    const auto countsText = [&] {
        std::string t = std::to_string(grids[0].counts[0]) + "x" +
                        std::to_string(grids[0].counts[1]) + "x" +
                        std::to_string(grids[0].counts[2]);
        if (sets > 1)
            t += "x" + std::to_string(sets);
        return t;
    };
    while (lines.next()) {
        const std::string_view line = lines.line();
        std::size_t pos = 0;
        while (true) {
            while (pos < line.size() && text::isBlank(line[pos]))
                ++pos;
            if (pos == line.size())
                break;
            std::size_t end = pos;
            while (end < line.size() && !text::isBlank(line[end]))
                ++end;
            const std::string_view field = line.substr(pos, end - pos);
            pos = end;
            if (got == wanted)
                return "more values than its counts " + countsText() + " hold";
            const auto value = finiteNumber(field);
            if (!value || std::fabs(*value) > std::numeric_limits<float>::max())
                return "'" + std::string(field) + "' is not a finite number";
            grids[got % sets].values.push_back(static_cast<float>(*value));
            ++got;
        }
    }
    if (got < wanted)
        return "the file ends after " + std::to_string(got) + " of its " + countsText() + " = " +
               std::to_string(wanted) + " values";
    return {};
}

} // namespace

int readCubeFile(Molecule& molecule, const std::string& path, std::string* problem) {
    if (problem)
        problem->clear();
    CubeLines lines(path);
    if (!lines.isOpen())
        return -1;
    const auto say = [&](const char* part, const std::string& what) {
        if (problem)
            *problem = std::string("Could not read ") + part + "'" + path + "': line " +
                       std::to_string(lines.number()) + ": " + what + ".";
    };
    // The second comment line says what the grid holds ("Electron density from Total SCF
    // Density"); it names a grid that is not an orbital.
    std::string description;
    if (lines.next() && lines.next())
        description = trimmed(lines.line());
    Header header;
    std::string error = lines.next() ? readHeader(lines, header) : "the file ends in its header";
    if (!error.empty()) {
        say("", error);
        return -1;
    }

    std::vector<Atom> atoms;
    const long atomCount = header.atomCount < 0 ? -header.atomCount : header.atomCount;
    error = readAtoms(lines, header, atomCount, atoms);
    if (!atoms.empty()) {
        Frame frame;
        for (const Atom& atom : atoms)
            frame.positions.push_back({atom.x, atom.y, atom.z});
        molecule.atoms = std::move(atoms);
        molecule.frames.assign(1, std::move(frame));
        molecule.frameCount = 1;
        molecule.shownFrame = 0;
        molecule.hasGeometry = 1;
    }
    if (!error.empty()) {
        say("the atoms of ", error);
        return molecule.hasGeometry ? 0 : -1;
    }

    std::vector<int> orbitalNumbers;
    if (header.atomCount < 0)
        error = readOrbitalNumbers(lines, orbitalNumbers);
    const std::size_t sets = header.atomCount < 0 ? orbitalNumbers.size()
                                                  : static_cast<std::size_t>(header.valuesPerPoint);
    if (error.empty()) {
        // Compared before the product is formed, which could overflow.
        const double bytes = static_cast<double>(header.counts[0]) * header.counts[1] *
                             header.counts[2] * static_cast<double>(sizeof(float));
        if (bytes > static_cast<double>(Grids::maxBytes))
            error = Grids::tooLargeText(bytes < 1e18 ? static_cast<std::size_t>(bytes)
                                                     : std::size_t{1} << 60);
    }
    std::vector<ScalarGrid> grids;
    if (error.empty()) {
        grids.resize(sets);
        for (std::size_t s = 0; s < sets; ++s) {
            ScalarGrid& grid = grids[s];
            grid.origin = header.origin;
            grid.axes = header.axes;
            grid.counts = header.counts;
            if (header.atomCount < 0) {
                grid.orbitalNumber = orbitalNumbers[s];
                grid.name = "orbital " + std::to_string(orbitalNumbers[s]);
            } else {
                grid.name = description.empty() ? "grid" : description;
                if (sets > 1)
                    grid.name += " (value " + std::to_string(s + 1) + ")";
            }
        }
        error = readValues(lines, grids);
    }
    if (!error.empty()) {
        say("the grid of ", error);
        return molecule.hasGeometry ? 0 : -1;
    }
    for (ScalarGrid& grid : grids)
        molecule.grids.push_back(std::make_shared<const ScalarGrid>(std::move(grid)));
    return 0;
}
