// Bond perception: which atoms are bonded, and how thick each bond is drawn. Small molecules
// of light elements take Wiberg bond indices of an extended Hueckel calculation; all others
// the distance rule on van der Waals radii, with covalent radii for bonds to metals.
#include "model/BondPerception.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "model/ElementTable.h"
#include "model/LargeBuffers.h"
#include "semiempirical/Mindo3Calculator.h"

namespace BondPerception {
namespace {

struct Point {
    double x, y, z;
};

// The atomic number as the cell list keeps it: 0 for none in the covalent table's range.
inline std::uint8_t elementKey(int atomicNumber) {
    return atomicNumber >= 1 && atomicNumber <= 255 ? static_cast<std::uint8_t>(atomicNumber) : 0;
}

// The longest bond a pair may have: van der Waals radii less the offset, or, where either
// atom is a metal, covalent radii plus a tolerance. Metal-ligand bonds are far shorter than
// the sum of van der Waals radii would allow for: Fe-Cl at 2.37 angstrom fails 2.0 + 1.75 -
// 1.4 = 2.35 but passes 1.32 + 1.02 + 0.45 = 2.79.
inline double bondLimit(float lowerRadius, float higherRadius, std::uint8_t lowerElement,
                        std::uint8_t higherElement, const Molecule& m) {
    if (ElementTable::isMetal(lowerElement) || ElementTable::isMetal(higherElement))
        return static_cast<double>(ElementTable::covalentRadius(lowerElement)) +
               static_cast<double>(ElementTable::covalentRadius(higherElement)) +
               metalBondTolerance;
    return static_cast<double>(lowerRadius) + static_cast<double>(higherRadius) + m.bondLimitOffset;
}

// The one test of the distance rule, shared by both searches so that they agree bit for bit.
inline bool distanceBond(const Point& lower, float lowerRadius, std::uint8_t lowerElement,
                         const Point& higher, float higherRadius, std::uint8_t higherElement,
                         int lowerNumber, int higherNumber, const Molecule& m, Bond& bond) {
    const double dx = lower.x - higher.x, dy = lower.y - higher.y, dz = lower.z - higher.z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double limit = bondLimit(lowerRadius, higherRadius, lowerElement, higherElement, m);
    if (!(d < limit) || !(d >= shortestBond))
        return false;
    bond.atomA = higherNumber;
    bond.atomB = lowerNumber;
    bond.radius = limit * m.bondRadiusFactor / d;
    return true;
}

inline Point pointOf(const Atom& a) {
    return {a.x, a.y, a.z};
}

std::vector<float> radiiOf(const std::vector<Atom>& atoms) {
    std::vector<float> radii(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i)
        radii[i] = ElementTable::vdwRadius(atoms[i].atomicNumber);
    return radii;
}

// Coordinates beyond this are kept out of the grid (their cell index would overflow) and
// compared with every atom instead; non-finite coordinates never bond at all.
constexpr double gridCoordinateLimit = 1e9; // angstrom

enum class Placement : std::uint8_t { grid, outlier, never };

Placement placementOf(const Atom& a) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z))
        return Placement::never;
    if (std::fabs(a.x) > gridCoordinateLimit || std::fabs(a.y) > gridCoordinateLimit ||
        std::fabs(a.z) > gridCoordinateLimit)
        return Placement::outlier;
    return Placement::grid;
}

} // namespace

bool takesHuckelRoute(const std::vector<Atom>& atoms) {
    if (atoms.size() > static_cast<std::size_t>(largestHuckelMolecule))
        return false;
    int largest = 0;
    for (const Atom& a : atoms) {
        // The engine gives Li and Be no valence orbitals and He a single electron, so the
        // Hueckel route can bond none of them correctly.
        if (a.atomicNumber == 2 || a.atomicNumber == 3 || a.atomicNumber == 4)
            return false;
        largest = std::max(largest, a.atomicNumber);
    }
    return largest <= heaviestHuckelElement;
}

bool appendHuckelBonds(Molecule& m) {
    std::vector<Atom> copies(m.atoms.size());
    for (std::size_t i = 0; i < m.atoms.size(); ++i) {
        copies[i].atomicNumber = m.atoms[i].atomicNumber;
        copies[i].x = m.atoms[i].x;
        copies[i].y = m.atoms[i].y;
        copies[i].z = m.atoms[i].z;
    }
    Mindo3Calculator calculator(copies);
    calculator.RunHuckel();
    if (calculator.overlapSingular)
        return false;
    calculator.ComputeBondOrders();
    const int n = static_cast<int>(copies.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const double index = calculator.BondOrder(i, j);
            if (index > bondIndexThreshold) {
                Bond bond;
                bond.atomA = i + 1;
                bond.atomB = j + 1;
                bond.radius = index / 10.0;
                m.bonds.push_back(bond);
            }
        }
    return true;
}

void appendDistanceRuleBondsAllPairs(Molecule& m) {
    const std::vector<float> radii = radiiOf(m.atoms);
    const std::size_t n = m.atoms.size();
    Bond bond;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (distanceBond(pointOf(m.atoms[i]), radii[i], elementKey(m.atoms[i].atomicNumber),
                             pointOf(m.atoms[j]), radii[j], elementKey(m.atoms[j].atomicNumber),
                             static_cast<int>(i + 1), static_cast<int>(j + 1), m, bond))
                m.bonds.push_back(bond);
}

// Cell list: cells at least as wide as the longest possible bond, so every bonded pair lies
// in the same or in neighbouring cells. The pairs are found cell by cell; sorting them gives
// the order of the all-pairs loop.
// A million atoms take some hundred megabytes of working arrays here, and on a loaded
// machine the first touch of each fresh page is a large part of the time, so the arrays are
// kept few and narrow: each is filled in place, none is copied while it grows.
void appendDistanceRuleBonds(Molecule& m) {
    const std::size_t n = m.atoms.size();
    if (n < 2)
        return;
    float largestRadius = 0.0f, largestCovalent = 0.0f, largestMetal = 0.0f;
    for (const Atom& a : m.atoms) {
        const std::uint8_t element = elementKey(a.atomicNumber);
        largestRadius = std::max(largestRadius, ElementTable::vdwRadius(a.atomicNumber));
        largestCovalent = std::max(largestCovalent, ElementTable::covalentRadius(element));
        if (ElementTable::isMetal(element))
            largestMetal = std::max(largestMetal, ElementTable::covalentRadius(element));
    }
    double cutoff = 2.0 * static_cast<double>(largestRadius) + m.bondLimitOffset;
    if (largestMetal > 0.0f)
        cutoff = std::max(cutoff, static_cast<double>(largestMetal) +
                                      static_cast<double>(largestCovalent) + metalBondTolerance);
    if (!(cutoff >= shortestBond))
        return; // no pair can pass the test
    if (!std::isfinite(cutoff)) {
        appendDistanceRuleBondsAllPairs(m);
        return;
    }

    std::vector<Placement> placement(n);
    std::vector<std::size_t> outliers;
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    bool anyInGrid = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Atom& a = m.atoms[i];
        placement[i] = placementOf(a);
        if (placement[i] == Placement::outlier)
            outliers.push_back(i);
        if (placement[i] != Placement::grid)
            continue;
        const double p[3] = {a.x, a.y, a.z};
        for (int k = 0; k < 3; ++k) {
            low[k] = anyInGrid ? std::min(low[k], p[k]) : p[k];
            high[k] = anyInGrid ? std::max(high[k], p[k]) : p[k];
        }
        anyInGrid = true;
    }

    // A little wider than the cutoff so rounding in the cell index cannot split a bonded pair
    // across two cells; wider still when a sparse structure would need too many cells.
    double cellSize = cutoff * (1.0 + 1e-9) + 1e-9;
    const double cellBudget = 8.0 * static_cast<double>(n) + 64.0;
    std::int64_t dims[3] = {1, 1, 1};
    for (;;) {
        double total = 1.0;
        for (int k = 0; k < 3; ++k)
            total *= std::floor((high[k] - low[k]) / cellSize) + 1.0;
        if (total <= cellBudget)
            break;
        cellSize *= std::max(1.01, std::cbrt(total / cellBudget));
    }
    for (int k = 0; k < 3; ++k)
        dims[k] = static_cast<std::int64_t>(std::floor((high[k] - low[k]) / cellSize)) + 1;
    const std::size_t cellCount = static_cast<std::size_t>(dims[0] * dims[1] * dims[2]);

    auto index = [&](int k, double value) {
        const auto c = static_cast<std::int64_t>((value - low[k]) / cellSize);
        return std::min<std::int64_t>(std::max<std::int64_t>(c, 0), dims[k] - 1);
    };
    auto cellOf = [&](const Atom& a) {
        return static_cast<std::size_t>((index(0, a.x) * dims[1] + index(1, a.y)) * dims[2] +
                                        index(2, a.z));
    };
    // cellStart[c] is where cell c's atoms begin in the arrays below; the last entry is their
    // number. Filled by counting, then used as a moving end while the atoms are placed, then
    // moved up one place to be the starts again.
    std::vector<std::uint32_t> cellStart = largeVector<std::uint32_t>(cellCount + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (placement[i] == Placement::grid)
            ++cellStart[cellOf(m.atoms[i]) + 1];
    for (std::size_t c = 0; c < cellCount; ++c)
        cellStart[c + 1] += cellStart[c];
    // Atom numbers, positions and radii in cell order, so that a cell is read in one sweep.
    const std::size_t inGrid = cellStart[cellCount];
    std::vector<std::uint32_t> cellAtoms = largeVector<std::uint32_t>(inGrid);
    std::vector<Point> cellPoints = largeVector<Point>(inGrid);
    std::vector<float> cellRadii = largeVector<float>(inGrid);
    std::vector<std::uint8_t> cellElements = largeVector<std::uint8_t>(inGrid);
    for (std::size_t i = 0; i < n; ++i) {
        if (placement[i] != Placement::grid)
            continue;
        const Atom& a = m.atoms[i];
        const std::uint32_t slot = cellStart[cellOf(a)]++;
        cellAtoms[slot] = static_cast<std::uint32_t>(i);
        cellPoints[slot] = pointOf(a);
        cellRadii[slot] = ElementTable::vdwRadius(a.atomicNumber);
        cellElements[slot] = elementKey(a.atomicNumber);
    }
    std::copy_backward(cellStart.begin(), cellStart.end() - 1, cellStart.end());
    cellStart[0] = 0;

    // Cells are swept in their own order, so that neighbouring cells are near in memory
    // whatever the order of the atoms in the file. Each pair is met once, from the atom in
    // the cell that comes first: an atom meets the atoms after it in its own cell, the next
    // cell along z, the three cells of the next row along y (x, y + 1) and the nine of the
    // next layer (x + 1, y - 1 .. y + 1): half of the 26 neighbours, each cell row being
    // contiguous along z. Most structures have about one bond per atom; room for that is
    // reserved, and pages of it that stay unused are never touched.
    std::vector<Bond> found;
    reserveLarge(found, n);
    Bond bond;
    auto meet = [&](std::size_t p, std::size_t first, std::size_t last) {
        for (std::size_t q = first; q < last; ++q) {
            const bool pLower = cellAtoms[p] < cellAtoms[q];
            const std::size_t lower = pLower ? p : q, higher = pLower ? q : p;
            if (distanceBond(cellPoints[lower], cellRadii[lower], cellElements[lower],
                             cellPoints[higher], cellRadii[higher], cellElements[higher],
                             static_cast<int>(cellAtoms[lower]) + 1,
                             static_cast<int>(cellAtoms[higher]) + 1, m, bond))
                found.push_back(bond);
        }
    };
    for (std::int64_t cx = 0; cx < dims[0]; ++cx)
        for (std::int64_t cy = 0; cy < dims[1]; ++cy)
            for (std::int64_t cz = 0; cz < dims[2]; ++cz) {
                const auto own = static_cast<std::size_t>((cx * dims[1] + cy) * dims[2] + cz);
                if (cellStart[own] == cellStart[own + 1])
                    continue; // most cells of a dense grid are empty
                const auto zLow = static_cast<std::size_t>(std::max<std::int64_t>(cz - 1, 0));
                const auto zHigh = static_cast<std::size_t>(std::min(cz + 1, dims[2] - 1));
                // The rows ahead: (x, y + 1), then (x + 1, y - 1 .. y + 1) inside the grid.
                std::size_t rows[4];
                std::size_t rowCount = 0;
                if (cy + 1 < dims[1])
                    rows[rowCount++] = static_cast<std::size_t>((cx * dims[1] + cy + 1) * dims[2]);
                if (cx + 1 < dims[0])
                    for (std::int64_t y = std::max<std::int64_t>(cy - 1, 0);
                         y <= std::min(cy + 1, dims[1] - 1); ++y)
                        rows[rowCount++] =
                            static_cast<std::size_t>(((cx + 1) * dims[1] + y) * dims[2]);
                const std::size_t ownEnd = cellStart[own + 1 + (cz + 1 < dims[2] ? 1 : 0)];
                for (std::size_t p = cellStart[own]; p < cellStart[own + 1]; ++p) {
                    meet(p, p + 1, ownEnd);
                    for (std::size_t r = 0; r < rowCount; ++r)
                        meet(p, cellStart[rows[r] + zLow], cellStart[rows[r] + zHigh + 1]);
                }
            }
    // Atoms beyond the grid meet every other atom.
    for (std::size_t i : outliers)
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || (placement[j] == Placement::outlier && j < i))
                continue; // an outlier pair is tested once, from its lower atom
            const std::size_t lower = std::min(i, j), higher = std::max(i, j);
            const Atom &a = m.atoms[lower], &b = m.atoms[higher];
            if (distanceBond(pointOf(a), ElementTable::vdwRadius(a.atomicNumber),
                             elementKey(a.atomicNumber), pointOf(b),
                             ElementTable::vdwRadius(b.atomicNumber), elementKey(b.atomicNumber),
                             static_cast<int>(lower + 1), static_cast<int>(higher + 1), m, bond))
                found.push_back(bond);
        }

    // Into the order of the all-pairs loop: by the lower atom number (counting sort), then by
    // the higher one. start[i] is where atom i + 1's bonds begin, used as a moving end while
    // they are placed, like cellStart above.
    std::vector<std::size_t> start = largeVector<std::size_t>(n + 1, 0);
    for (const Bond& b : found)
        ++start[static_cast<std::size_t>(b.atomB)];
    for (std::size_t i = 0; i < n; ++i)
        start[i + 1] += start[i];
    const std::size_t base = m.bonds.size();
    reserveLarge(m.bonds, base + found.size());
    m.bonds.resize(base + found.size());
    for (const Bond& b : found)
        m.bonds[base + start[static_cast<std::size_t>(b.atomB) - 1]++] = b;
    std::copy_backward(start.begin(), start.end() - 1, start.end());
    start[0] = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (start[i + 1] - start[i] > 1)
            std::sort(m.bonds.begin() + static_cast<std::ptrdiff_t>(base + start[i]),
                      m.bonds.begin() + static_cast<std::ptrdiff_t>(base + start[i + 1]),
                      [](const Bond& a, const Bond& b) { return a.atomA < b.atomA; });
}

} // namespace BondPerception

namespace {
std::atomic<std::uint64_t> runs{0};
} // namespace

std::uint64_t BondPerception::perceptionRuns() {
    return runs.load();
}

void Molecule::perceiveBonds() {
    ++runs;
    if (BondPerception::takesHuckelRoute(atoms) && BondPerception::appendHuckelBonds(*this))
        return;
    BondPerception::appendDistanceRuleBonds(*this);
}

namespace {

// FNV-1a over the bytes of what bond perception reads: elements, positions and the two
// constants of the distance rule.
std::uint64_t geometryKey(const Molecule& molecule) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    for (const Atom& a : molecule.atoms) {
        add(&a.atomicNumber, sizeof a.atomicNumber);
        add(&a.x, sizeof a.x);
        add(&a.y, sizeof a.y);
        add(&a.z, sizeof a.z);
    }
    add(&molecule.bondRadiusFactor, sizeof molecule.bondRadiusFactor);
    add(&molecule.bondLimitOffset, sizeof molecule.bondLimitOffset);
    return hash;
}

} // namespace

void BondCache::perceive(Molecule& molecule) {
    const std::uint64_t key = geometryKey(molecule);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->key == key && it->atoms == molecule.atoms.size()) {
            entries_.splice(entries_.begin(), entries_, it);
            molecule.bonds = it->bonds;
            return;
        }
    molecule.bonds.clear();
    molecule.perceiveBonds();
    if (molecule.bonds.size() > capacity_)
        return;
    entries_.push_front(Entry{key, molecule.atoms.size(), molecule.bonds});
    bonds_ += molecule.bonds.size();
    while (entries_.size() > mostGeometries || bonds_ > capacity_) {
        bonds_ -= entries_.back().bonds.size();
        entries_.pop_back();
    }
}
