// The three measurements and the texts of the measurement buttons.
#include "model/Measurements.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "model/Molecule.h"

namespace {

constexpr double degreesPerRadian = 180.0 / 3.14159265358979323846;

struct Vec {
    double x, y, z;
};
Vec operator-(const Vec& a, const Vec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec position(const Molecule& m, int i) {
    const Atom& a = m.atoms[static_cast<std::size_t>(i)];
    return {a.x, a.y, a.z};
}

bool exists(const Molecule& m, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < m.atoms.size();
}

// Every index must name an atom; otherwise the usual diagnostic and no atom is read.
template <typename... Index> bool allExist(const Molecule& m, Index... indices) {
    // The fold stops at the first index that names no atom, and the diagnostic is printed once per
    // failing call, whichever index failed.
    if ((exists(m, indices) && ...))
        return true;
    std::fputs("Errorous atom coordinates.\n", stdout);
    return false;
}

double clampedArcCos(double c) {
    return std::acos(std::clamp(c, -1.0, 1.0));
}

// printf into a string of the size the text needs.
std::string format(const char* pattern, ...) {
    std::va_list args;
    va_start(args, pattern);
    std::va_list copy;
    va_copy(copy, args);
    // A null buffer of size 0 makes vsnprintf only count the characters. The copy is needed
    // because the first call uses up its va_list, and the second call needs a fresh one.
    const int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    // One extra character for the terminator vsnprintf writes, removed by pop_back so the size is
    // the text's length; a negative count (an encoding error) yields an empty string.
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), pattern, args);
    va_end(args);
    text.pop_back();
    return text;
}

// The first mark (in slot order, up to `needed`) that names no atom of `m`, or -1.
int firstStaleMark(const Molecule& m, const Marks& marks, int needed) {
    // Only the first `needed` slots are checked, so a stale third or fourth mark does not block a
    // length text.
    for (int s = 0; s < needed; ++s)
        if (!exists(m, marks[static_cast<std::size_t>(s)]))
            return s;
    return -1;
}

std::string staleMarkText(const Molecule& m, const Marks& marks, int slot) {
    return format("Mark %d (atom %d) is not an atom of this molecule (%zu atoms); pick again.\n",
                  slot + 1, marks[static_cast<std::size_t>(slot)] + 1, m.atoms.size());
}

// Only reached after firstStaleMark has checked the index, so it is never negative and the 1-based
// number fits unsigned.
unsigned number(int index) {
    return static_cast<unsigned>(index + 1);
}

} // namespace

double bondLength(const Molecule& m, int i, int j) {
    if (!allExist(m, i, j))
        return 0.0;
    const Vec d = position(m, i) - position(m, j);
    return std::sqrt(dot(d, d));
}

double bondAngle(const Molecule& m, int i, int j, int k) {
    if (!allExist(m, i, j, k))
        return 0.0;
    const Vec u = position(m, i) - position(m, j);
    const Vec v = position(m, k) - position(m, j);
    const double uu = dot(u, u), vv = dot(v, v);
    // A zero-length arm (atom i where atom j is) leaves the angle undefined; the negated test also
    // rejects a NaN.
    if (!(uu > 0.0)) {
        std::printf("Atoms on single line: %d and %d\n", i + 1, j + 1);
        return 0.0;
    }
    if (!(vv > 0.0)) {
        std::printf("Atoms on single line: %d and %d\n", k + 1, j + 1);
        return 0.0;
    }
    // Clamped like the dihedral: collinear atoms can put the cosine just outside -1..1.
    return clampedArcCos(dot(u, v) / (std::sqrt(vv) * std::sqrt(uu))) * degreesPerRadian;
}

double dihedralAngle(const Molecule& m, int i, int j, int k, int l) {
    if (!allExist(m, i, j, k, l))
        return 0.0;
    const Vec b1 = position(m, j) - position(m, i);
    const Vec b2 = position(m, k) - position(m, j);
    const Vec b3 = position(m, l) - position(m, k);
    const Vec u = cross(b1, b2);
    const Vec w = cross(b2, b3);
    // Zero when either cross product vanishes, that is when i, j, k or j, k, l lie on one line and
    // a plane is undefined.
    const double p = dot(u, u) * dot(w, w);
    if (p == 0.0) {
        std::printf("Error in dihedral (%d,%d,%d,%d)\n", i + 1, j + 1, k + 1, l + 1);
        return 0.0;
    }
    // acos gives 0..180 and the sign comes from the side u lies on; e.g. i=(1,0,0), j=origin,
    // k=(0,0,1), l=(0,1,1) gives u=(0,1,0), w=(-1,0,0), 90 degrees, positive since
    // cross(w,b2)=(0,1,0) points along u.
    double phi = clampedArcCos(dot(u, w) / std::sqrt(p));
    if (dot(cross(w, b2), u) < 0.0)
        phi = -phi;
    return phi * degreesPerRadian;
}

std::string lengthText(const Molecule& m, const Marks& marks) {
    if (const int stale = firstStaleMark(m, marks, 2); stale >= 0)
        return staleMarkText(m, marks, stale);
    return format("Length(%3u,%3u) = %12.6lf\n", number(marks[0]), number(marks[1]),
                  bondLength(m, marks[0], marks[1]));
}

std::string angleText(const Molecule& m, const Marks& marks) {
    if (const int stale = firstStaleMark(m, marks, 3); stale >= 0)
        return staleMarkText(m, marks, stale);
    return format("Angle (%3u,%3u,%3u) = %12.6lf\n", number(marks[0]), number(marks[1]),
                  number(marks[2]), bondAngle(m, marks[0], marks[1], marks[2]));
}

std::string dihedralText(const Molecule& m, const Marks& marks) {
    if (const int stale = firstStaleMark(m, marks, 4); stale >= 0)
        return staleMarkText(m, marks, stale);
    return format("Dihedr(%3u,%3u,%3u,%3u) = %12.6lf\n", number(marks[0]), number(marks[1]),
                  number(marks[2]), number(marks[3]),
                  dihedralAngle(m, marks[0], marks[1], marks[2], marks[3]));
}

std::string zMatrixText(const Molecule& m, const Marks& marks) {
    if (const int stale = firstStaleMark(m, marks, 4); stale >= 0)
        return staleMarkText(m, marks, stale);
    // Each measurement runs on its own, so one undefined quantity prints its diagnostic and puts 0
    // in its column while the others still show.
    const double d = bondLength(m, marks[0], marks[1]);
    const double a = bondAngle(m, marks[0], marks[1], marks[2]);
    const double t = dihedralAngle(m, marks[0], marks[1], marks[2], marks[3]);
    const std::string symbol =
        elementSymbolText(m.atoms[static_cast<std::size_t>(marks[0])].atomicNumber);
    // The row names atom marks[0] by its symbol and 1-based number padded to two digits (e.g.
    // C05), then its partners for distance, angle and dihedral.
    return format("%s%02d  %3d %6.4lf  %3d %7.3lf  %3d %8.3lf\n", symbol.c_str(), marks[0] + 1,
                  marks[1] + 1, d, marks[2] + 1, a, marks[3] + 1, t);
}

// No mark check here; an index that names no atom gets bondLength's diagnostic and a length of 0.
std::string bondPickText(const Molecule& m, int first, int second) {
    return format("Bond  (%3d,%3d) = %12.6lf\n", first + 1, second + 1,
                  bondLength(m, first, second));
}
