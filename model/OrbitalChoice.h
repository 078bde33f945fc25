// Orbitals and densities named as a user writes them on a command line: "12", "homo",
// "lumo+2", "beta:homo-1", "density", "spin"; and the field such a name picks in a file's
// orbitals.
#pragma once

#include <optional>
#include <string>

#include "model/OrbitalGrid.h"
#include "model/Orbitals.h"

struct OrbitalChoice {
    std::string text; // as written
    GridField::Kind kind = GridField::Kind::orbital;
    enum class Spin { unspecified, alpha, beta } spin = Spin::unspecified;
    enum class From { number, homo, lumo } from = From::number;
    int offset = 0; // the orbital number (from 1), or the signed distance from the HOMO/LUMO
};

// N (from 1), homo, lumo, homo-K, lumo+K, each optionally after alpha: or beta:; density;
// spin. Empty for anything else.
std::optional<OrbitalChoice> parseOrbitalChoice(const std::string& text);

// The field a choice names in these orbitals: without a spin, the restricted set or else the
// alpha set; a spin prefix in a restricted file names the restricted set. Empty, with one line
// in `error` (beginning with the choice's text), when there is no such orbital.
std::optional<GridField> resolveOrbitalChoice(const Orbitals& orbitals, const OrbitalChoice& choice,
                                              std::string& error);
