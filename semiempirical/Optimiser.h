// MINDO/3 geometry optimisation: quasi-Newton (BFGS) minimisation of the heat of formation in
// Cartesian coordinates with the analytic gradient and a trust radius, reporting every step.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/Molecule.h"
#include "semiempirical/Mindo3Job.h"

namespace Mindo3 {

// One geometry of the optimisation: step 0 is the start, then every accepted step.
struct OptimisationStep {
    int step = 0;
    std::vector<Atom> atoms;      // the given atoms at this step's positions (angstrom)
    double heatOfFormation = 0.0; // kcal/mol
    double gradientNorm = 0.0;    // kcal/mol/angstrom
    int scfIterations = 0;        // of this step's SCF
};

// Called for every step as it is taken; returning false stops the optimisation, which then
// ends with that step's geometry.
using OptimisationCallback = std::function<bool(const OptimisationStep&)>;

struct OptimisationResult {
    std::string error;             // one line when refused or failed; empty otherwise
    bool converged = false;        // gradient norm below the threshold
    bool stopped = false;          // the callback asked to stop
    bool stepLimitReached = false; // maxSteps taken without converging
    int steps = 0;                 // accepted steps after the start
    int evaluations = 0;           // SCF + gradient evaluations, rejected trials included
    int scfIterations = 0;         // all diagonalisations of all SCFs
    double startHeat = 0.0;        // kcal/mol, at the given geometry
    double heatOfFormation = 0.0;  // kcal/mol, at the last accepted geometry
    double gradientNorm = 0.0;     // kcal/mol/angstrom, there
    std::vector<Atom> atoms;       // the last accepted geometry (the start when refused)
    JobTimes times;
};

// Minimises from the given atoms (at least two). Refusals and an SCF that fails on the way
// set `error`; the geometry reached so far is kept.
OptimisationResult optimiseGeometry(const std::vector<Atom>& atoms,
                                    const JobSettings& settings = {},
                                    const OptimisationCallback& onStep = {});

} // namespace Mindo3
