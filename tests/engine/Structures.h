// Geometries built in code for the engine tests and benchmarks: a few organic molecules from
// internal coordinates, a long alkylamine chain, an alkane and a box of water at liquid density.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <random>
#include <utility>
#include <vector>

#include "model/Molecule.h"

namespace Structures {

using Vec = std::array<double, 3>;
using BondList = std::vector<std::pair<int, int>>; // 1-based, lower number first

inline Vec sub(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline Vec unit(const Vec& a) {
    const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    return {a[0] / l, a[1] / l, a[2] / l};
}

inline Atom makeAtom(int z, const Vec& p) {
    Atom a;
    a.atomicNumber = z;
    a.x = p[0];
    a.y = p[1];
    a.z = p[2];
    return a;
}

inline Vec position(const Atom& a) {
    return {a.x, a.y, a.z};
}

// One row of a Z-matrix: element, then distance to atom `a`, angle with `b` and dihedral with
// `c` (1-based references, degrees).
struct ZRow {
    int z;
    int a;
    double r;
    int b;
    double angle;
    int c;
    double dihedral;
};

// Natural extension reference frame placement of each atom from its three references.
inline std::vector<Atom> fromZMatrix(const std::vector<ZRow>& rows) {
    const double deg = std::acos(-1.0) / 180.0;
    std::vector<Atom> atoms;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ZRow& row = rows[i];
        Vec p{0, 0, 0};
        if (i == 1) {
            p = {row.r, 0, 0};
        } else if (i == 2) {
            const Vec a = position(atoms[static_cast<std::size_t>(row.a - 1)]);
            const Vec b = position(atoms[static_cast<std::size_t>(row.b - 1)]);
            const Vec ab = unit(sub(b, a));
            const double t = row.angle * deg;
            // In the xy plane, at angle t from the direction a -> b.
            const Vec perp = unit(cross(cross(ab, Vec{0, 1, 0.0}), ab));
            const Vec side = std::fabs(perp[1]) > 0.5 ? perp : Vec{0, 1, 0};
            p = {a[0] + row.r * (std::cos(t) * ab[0] + std::sin(t) * side[0]),
                 a[1] + row.r * (std::cos(t) * ab[1] + std::sin(t) * side[1]),
                 a[2] + row.r * (std::cos(t) * ab[2] + std::sin(t) * side[2])};
        } else if (i > 2) {
            const Vec a = position(atoms[static_cast<std::size_t>(row.a - 1)]);
            const Vec b = position(atoms[static_cast<std::size_t>(row.b - 1)]);
            const Vec c = position(atoms[static_cast<std::size_t>(row.c - 1)]);
            const Vec bc = unit(sub(a, b));
            const Vec n = unit(cross(sub(b, c), bc));
            const Vec m = cross(n, bc);
            const double t = row.angle * deg, f = row.dihedral * deg;
            const double d[3] = {-row.r * std::cos(t), row.r * std::sin(t) * std::cos(f),
                                 row.r * std::sin(t) * std::sin(f)};
            for (int k = 0; k < 3; ++k)
                p[static_cast<std::size_t>(k)] =
                    a[static_cast<std::size_t>(k)] + d[0] * bc[static_cast<std::size_t>(k)] +
                    d[1] * m[static_cast<std::size_t>(k)] + d[2] * n[static_cast<std::size_t>(k)];
        }
        atoms.push_back(makeAtom(row.z, p));
    }
    return atoms;
}

struct Sample {
    const char* name;
    std::vector<Atom> atoms;
    BondList bonds;
};

// A planar six-ring of radius 1.39 A, hydrogens at 1.08 A outward; `ring` lists the ring
// elements, a ring atom of element 7 carries no hydrogen.
inline Sample sixRing(const char* name, const std::array<int, 6>& ring) {
    Sample s{name, {}, {}};
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 6; ++i) {
        const double t = pi / 3.0 * i;
        s.atoms.push_back(makeAtom(ring[static_cast<std::size_t>(i)],
                                   {1.39 * std::cos(t), 1.39 * std::sin(t), 0}));
        s.bonds.push_back({i + 1, i == 5 ? 1 : i + 2});
    }
    s.bonds.back() = {1, 6};
    for (int i = 0; i < 6; ++i) {
        if (ring[static_cast<std::size_t>(i)] == 7)
            continue;
        const double t = std::acos(-1.0) / 3.0 * i;
        s.atoms.push_back(makeAtom(1, {2.47 * std::cos(t), 2.47 * std::sin(t), 0}));
        s.bonds.push_back({i + 1, static_cast<int>(s.atoms.size())});
    }
    return s;
}

inline Sample benzene() {
    return sixRing("benzene", {6, 6, 6, 6, 6, 6});
}
inline Sample pyridine() {
    return sixRing("pyridine", {7, 6, 6, 6, 6, 6});
}

inline Sample aceticAcid() {
    return {"acetic acid",
            fromZMatrix({{6, 0, 0, 0, 0, 0, 0},
                         {6, 1, 1.52, 0, 0, 0, 0},
                         {8, 2, 1.21, 1, 125.0, 0, 0},
                         {8, 2, 1.36, 1, 111.0, 3, 180.0},
                         {1, 4, 0.97, 2, 106.0, 1, 180.0},
                         {1, 1, 1.09, 2, 110.0, 3, 0.0},
                         {1, 1, 1.09, 2, 110.0, 3, 120.0},
                         {1, 1, 1.09, 2, 110.0, 3, 240.0}}),
            {{1, 2}, {2, 3}, {2, 4}, {4, 5}, {1, 6}, {1, 7}, {1, 8}}};
}

inline Sample glycine() {
    return {"glycine",
            fromZMatrix({{7, 0, 0, 0, 0, 0, 0},
                         {6, 1, 1.47, 0, 0, 0, 0},
                         {6, 2, 1.52, 1, 112.0, 0, 0},
                         {8, 3, 1.21, 2, 125.0, 1, 0.0},
                         {8, 3, 1.36, 2, 111.0, 4, 180.0},
                         {1, 5, 0.97, 3, 106.0, 2, 180.0},
                         {1, 2, 1.09, 3, 109.5, 1, 120.0},
                         {1, 2, 1.09, 3, 109.5, 1, -120.0},
                         {1, 1, 1.01, 2, 109.5, 3, 60.0},
                         {1, 1, 1.01, 2, 109.5, 3, -60.0}}),
            {{1, 2}, {2, 3}, {3, 4}, {3, 5}, {5, 6}, {2, 7}, {2, 8}, {1, 9}, {1, 10}}};
}

inline Sample acetonitrile() {
    Sample s{"acetonitrile", {}, {{1, 2}, {2, 3}, {1, 4}, {1, 5}, {1, 6}}};
    s.atoms.push_back(makeAtom(6, {0, 0, 0}));
    s.atoms.push_back(makeAtom(6, {1.46, 0, 0}));
    s.atoms.push_back(makeAtom(7, {1.46 + 1.16, 0, 0}));
    const double pi = std::acos(-1.0), t = 109.5 * pi / 180.0;
    for (int i = 0; i < 3; ++i) {
        const double f = 2.0 * pi / 3.0 * i;
        s.atoms.push_back(makeAtom(1, {1.09 * std::cos(t), 1.09 * std::sin(t) * std::cos(f),
                                       1.09 * std::sin(t) * std::sin(f)}));
    }
    return s;
}

// CH3-(CH2)_{carbons-1}-NH2, all-trans zigzag: with 32 carbons exactly 100 atoms.
inline Sample alkylamine(int carbons) {
    Sample s{"alkylamine chain", {}, {}};
    const double pi = std::acos(-1.0), half = 109.5 * pi / 360.0;
    const double step = 1.54 * std::sin(half), rise = 1.54 * std::cos(half);
    auto backbone = [&](int i) { return Vec{step * i, (i % 2 == 0) ? 0.0 : rise, 0.0}; };
    for (int i = 1; i <= carbons; ++i)
        s.atoms.push_back(makeAtom(6, backbone(i)));
    Vec nitrogen = backbone(carbons + 1);
    const Vec last = backbone(carbons);
    const Vec towards = unit(sub(nitrogen, last));
    nitrogen = {last[0] + 1.47 * towards[0], last[1] + 1.47 * towards[1], 0.0};
    s.atoms.push_back(makeAtom(7, nitrogen));
    const int nNumber = carbons + 1;
    for (int i = 1; i < carbons; ++i)
        s.bonds.push_back({i, i + 1});
    s.bonds.push_back({carbons, nNumber});
    // Two hydrogens on every backbone atom, out of the backbone plane and away from it.
    auto addPair = [&](const Vec& centre, int number, bool up, double length) {
        const double c = std::cos(half), sn = std::sin(half);
        for (double side : {-1.0, 1.0}) {
            s.atoms.push_back(
                makeAtom(1, {centre[0], centre[1] + (up ? c : -c) * length, side * sn * length}));
            s.bonds.push_back({number, static_cast<int>(s.atoms.size())});
        }
    };
    for (int i = 1; i <= carbons; ++i)
        addPair(backbone(i), i, i % 2 == 1, 1.09);
    addPair(nitrogen, nNumber, (carbons + 1) % 2 == 1, 1.01);
    // The third hydrogen of the methyl group continues the zigzag.
    const Vec first = backbone(1);
    const Vec out = unit(sub(backbone(0), first));
    s.atoms.push_back(makeAtom(
        1, {first[0] + 1.09 * out[0], first[1] + 1.09 * out[1], first[2] + 1.09 * out[2]}));
    s.bonds.push_back({1, static_cast<int>(s.atoms.size())});
    std::sort(s.bonds.begin(), s.bonds.end());
    return s;
}

// CnH2n+2: the alkylamine chain with its amino group turned into the last hydrogen of a
// methyl end. With 98 carbons, the 296 atoms of C98H198.
inline std::vector<Atom> alkane(int carbons) {
    std::vector<Atom> atoms = alkylamine(carbons).atoms;
    const auto n = static_cast<std::size_t>(carbons);
    const Vec last = position(atoms[n - 1]);
    const Vec out = unit(sub(position(atoms[n]), last));
    atoms[n] = makeAtom(1, {last[0] + 1.09 * out[0], last[1] + 1.09 * out[1], last[2]});
    // The amino hydrogens follow the backbone's.
    const auto aminoHydrogens = static_cast<std::ptrdiff_t>(3 * n + 1);
    atoms.erase(atoms.begin() + aminoHydrogens, atoms.begin() + aminoHydrogens + 2);
    return atoms;
}

// Water at liquid density (0.0334 molecules per A^3) on a cubic lattice of 3.10 A, each
// molecule turned at random; O-H 0.9572 A, H-O-H 104.52 degrees.
inline std::vector<Atom> waterBox(std::size_t atomCount, unsigned seed = 7) {
    const std::size_t molecules = atomCount / 3;
    const auto side =
        static_cast<std::size_t>(std::ceil(std::cbrt(static_cast<double>(molecules))));
    const double spacing = std::cbrt(1.0 / 0.0334);
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double pi = std::acos(-1.0), half = 104.52 * pi / 360.0;
    std::vector<Atom> atoms;
    atoms.reserve(molecules * 3);
    for (std::size_t m = 0; m < molecules; ++m) {
        const Vec o{spacing * static_cast<double>(m % side),
                    spacing * static_cast<double>((m / side) % side),
                    spacing * static_cast<double>(m / (side * side))};
        // A random orthonormal pair (u, v) for the molecular plane.
        const Vec u = unit({gauss(random), gauss(random), gauss(random)});
        Vec v = cross(u, unit({gauss(random), gauss(random), gauss(random)}));
        v = unit(v);
        atoms.push_back(makeAtom(8, o));
        for (double sign : {-1.0, 1.0}) {
            const double c = 0.9572 * std::cos(half), sn = sign * 0.9572 * std::sin(half);
            atoms.push_back(makeAtom(1, {o[0] + c * u[0] + sn * v[0], o[1] + c * u[1] + sn * v[1],
                                         o[2] + c * u[2] + sn * v[2]}));
        }
    }
    return atoms;
}

} // namespace Structures
