// The engine's own orbitals of a molecule, MINDO/3 or extended Hueckel, in the canonical form
// of model/Orbitals.h, so that they are drawn, written and measured like a file's orbitals.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/Molecule.h"
#include "model/Orbitals.h"

enum class Engine { mindo3, huckel };

namespace EngineOrbitals {

inline constexpr double electronVoltsPerHartree = 27.211386245988;

// "MINDO/3", "extended Hueckel".
const char* engineName(Engine engine);

// The engine's STO-6G valence functions as a canonical basis: an s shell on every atom with
// orbitals and a p shell on every atom with four; Shell::atom indexes `atoms`.
Basis engineBasis(const std::vector<Atom>& atoms);

} // namespace EngineOrbitals

// The orbitals of the molecule's shown geometry by the chosen engine: one restricted set,
// energies in hartree, two electrons in each of the lowest (valence electrons - charge) / 2
// orbitals (and one in the next for an odd count, which only the Hueckel route takes). The
// engine solves over Loewdin-orthogonalised functions; the coefficients here are S^-1/2 C
// over engineBasis, so that C^T S C = 1. Each engine keeps its own limits: MINDO/3 refuses
// what its calculation refuses (elements or pairs without parameters, more than 300 atoms,
// an odd electron count), the Hueckel route takes what bond perception takes (at most 100
// atoms of hydrogen to neon, without helium, lithium and beryllium). On refusal or failure
// the result has no sets and `error` (when given) says why in one line.
// `keepGoing`, when set, is asked between the SCF iterations of MINDO/3: false ends the
// calculation without orbitals, `error` saying "stopped".
Orbitals engineOrbitals(const Molecule& molecule, Engine engine, int charge, std::string* error,
                        const std::function<bool()>& keepGoing = {});

// The orbitals a tool draws for a file: its own when it gives coefficients; otherwise the
// engine's, of `engine` only when one is given, else MINDO/3 where it takes the molecule and
// extended Hueckel where not. Null, with one line in `error`, when there are none.
std::shared_ptr<const Orbitals> orbitalsToDraw(const Molecule& molecule,
                                               std::optional<Engine> engine, std::string* error);
