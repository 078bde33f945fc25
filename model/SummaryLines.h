// What the document tells at a glance: the values worked out from it (formula, progress of an
// optimisation, imaginary modes) and the summary's lines as the Information panel shows them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Molecule.h"

// Hill order: carbon, then hydrogen, then the others alphabetically; without carbon, every
// element alphabetically. Atoms of no known element are left out.
std::string hillFormula(const std::vector<Atom>& atoms);

struct OptimisationProgress {
    bool converged = false; // the last convergence table says YES on every line
    int steps = 0;          // convergence tables printed
};
// From the frames' convergence tables, in the job steps the file calls optimisations (every
// step when it names none); empty when there is no such table.
std::optional<OptimisationProgress> optimisationProgress(const Molecule& molecule);

struct ImaginaryModes {
    int count = 0;
    std::optional<double> lowest; // cm^-1, negative
};
// From the vibration modes, those the program takes as translations or rotations left out;
// empty when the file gives no modes.
std::optional<ImaginaryModes> imaginaryModes(const Molecule& molecule);

// The summary's lines, one fact each, for what the file gives; `file` is shown as given.
std::vector<std::string> summaryLines(const Molecule& molecule, const std::string& file);
