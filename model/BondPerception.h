// The two routes of bond perception, exposed for tests and benchmarks. Molecule::perceiveBonds
// chooses between them.
#pragma once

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
