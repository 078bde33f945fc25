// Scalar fields sampled on a regular grid (orbitals, densities, cube files), and the boxes
// such grids are laid out in around a molecule.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "model/Molecule.h"

// One scalar field on a regular, possibly oblique grid, laid out as cube files store it: the
// first index (along axis 0) runs slowest and the last fastest, so a grid reads from and
// writes to a cube file in one pass. Values are single precision: cube files print five or
// six digits, surfaces need no more, and a cache of grids holds twice as many of them.
struct ScalarGrid {
    // What the field is, as shown to the user: "orbital 23", "density".
    std::string name;
    // The orbital's number (1-based) as the file or the caller numbers it; 0 for a field
    // that is not one orbital.
    int orbitalNumber = 0;
    std::array<double, 3> origin{0, 0, 0};       // bohr
    std::array<std::array<double, 3>, 3> axes{}; // step along each index, bohr
    std::array<int, 3> counts{0, 0, 0};          // points along each axis
    std::vector<float> values;                   // pointCount() of them, or none yet

    std::size_t pointCount() const {
        return static_cast<std::size_t>(counts[0] > 0 ? counts[0] : 0) *
               static_cast<std::size_t>(counts[1] > 0 ? counts[1] : 0) *
               static_cast<std::size_t>(counts[2] > 0 ? counts[2] : 0);
    }
    // The memory the values take once filled, whether they are yet or not.
    std::size_t bytes() const { return pointCount() * sizeof(float); }
    std::size_t index(int i, int j, int k) const {
        return (static_cast<std::size_t>(i) * static_cast<std::size_t>(counts[1]) +
                static_cast<std::size_t>(j)) *
                   static_cast<std::size_t>(counts[2]) +
               static_cast<std::size_t>(k);
    }
    float at(int i, int j, int k) const { return values[index(i, j, k)]; }
    // The position of point (i, j, k) in bohr.
    std::array<double, 3> point(int i, int j, int k) const {
        std::array<double, 3> p = origin;
        for (int c = 0; c < 3; ++c)
            p[c] += i * axes[0][c] + j * axes[1][c] + k * axes[2][c];
        return p;
    }
    // Both grids have the same points (counts, origin and axes equal).
    bool sameShape(const ScalarGrid& other) const {
        return counts == other.counts && origin == other.origin && axes == other.axes;
    }
};

namespace Grids {

// The largest single grid the program computes or reads; a larger one is refused with
// tooLargeText.
inline constexpr std::size_t maxBytes = std::size_t{2} << 30;
inline constexpr double defaultMarginAngstrom = 4.0;
inline constexpr int defaultPointsOnLongestSide = 80;
inline constexpr double finestSpacingAngstrom = 0.05;

// "1.5 GB", "320 MB", "12 kB": a memory size for messages.
std::string sizeText(std::size_t bytes);
// "The grid would take 2.4 GB; a single grid may take at most 2 GB."
std::string tooLargeText(std::size_t bytes);

// How fine a box's grid is: about `pointsOnLongestSide` points along its longest side, or,
// when `spacingAngstrom` is above zero, that spacing (at least finestSpacingAngstrom).
struct Fineness {
    int pointsOnLongestSide = defaultPointsOnLongestSide;
    double spacingAngstrom = 0.0;
    double marginAngstrom = defaultMarginAngstrom;
};

// The shape of a grid around the atoms: their bounding box widened by the margin on every
// side, cut into cubes of one spacing along x, y and z, and centred on the atoms. Values are
// left empty: compare bytes() with maxBytes before filling them. Without atoms the box is
// around the origin.
ScalarGrid boxAround(const std::vector<Atom>& atoms, const Fineness& fineness = {});

} // namespace Grids
