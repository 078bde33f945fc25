// The two routes of bond perception, exposed for tests and benchmarks. Molecule::perceiveBonds
// chooses between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "model/Molecule.h"

namespace BondPerception {

inline constexpr int largestHuckelMolecule = 100; // atoms
inline constexpr int heaviestHuckelElement = 10;  // neon
inline constexpr double bondIndexThreshold = 0.3;
// Pairs closer than this are the same place in practice (duplicated atoms): the distance
// rule's drawn radius, limit * factor / d, would have no bound, so they get no bond.
inline constexpr double shortestBond = 0.1; // angstrom
// A pair with a metal bonds below the sum of covalent radii plus this.
inline constexpr double metalBondTolerance = 0.45; // angstrom

// How many times Molecule::perceiveBonds has run in this process: the work a window saves by
// remembering bonds shows here.
std::uint64_t perceptionRuns();

// True when the molecule goes through the extended Hueckel route.
bool takesHuckelRoute(const std::vector<Atom>& atoms);

// Hueckel route: appends bonds of index above 0.3 (atomA < atomB, radius = index / 10).
// Returns false, appending nothing, when the calculation cannot be solved (the overlap
// matrix is singular or not finite: coincident atoms, non-finite coordinates).
bool appendHuckelBonds(Molecule& molecule);

// Distance rule, with a cell list: linear in the number of atoms. A pair in which an atom is
// a metal (ElementTable::isMetal) bonds below the sum of covalent radii plus
// metalBondTolerance; every other pair below the sum of van der Waals radii plus the
// molecule's bondLimitOffset.
void appendDistanceRuleBonds(Molecule& molecule);
// The same rule over every pair; the reference for the cell list.
void appendDistanceRuleBondsAllPairs(Molecule& molecule);

} // namespace BondPerception

// Bonds remembered by geometry: a geometry perceived before (a frame shown again, a followed
// file looked at again) takes the bonds found for it then, so that each is perceived once. The
// least recently used geometries are forgotten beyond `capacityBonds` bonds in all.
class BondCache {
public:
    static constexpr std::size_t defaultCapacityBonds = std::size_t{1} << 22;
    static constexpr std::size_t mostGeometries = 4096;

    explicit BondCache(std::size_t capacityBonds = defaultCapacityBonds)
        : capacity_(capacityBonds) {}

    // Replaces the molecule's bonds by those of its atoms as they stand.
    void perceive(Molecule& molecule);

private:
    struct Entry {
        std::uint64_t key = 0;
        std::size_t atoms = 0;
        std::vector<Bond> bonds;
    };
    std::list<Entry> entries_; // most recently used first
    std::size_t bonds_ = 0;
    std::size_t capacity_;
};
