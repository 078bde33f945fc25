// What an output file says about its run as a whole, beside its geometries: the facts a
// chemist reads first. Every field is empty when the file does not print it; a value is never
// made up (no zero charge for a file that names none).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct PrintedEnergy {
    double value = 0.0;
    std::string unit;  // "hartree", "kcal/mol", "eV"
    std::string label; // the program's own name for it: "SCF Done", "MP2", ...
};

struct FileSummary {
    // By job step: "single point", "optimisation", "frequencies", "scan", "IRC".
    std::vector<std::string> jobTypes;
    std::string method; // as printed (a route line, a keyword line)
    std::string basis;  // as printed
    std::optional<int> charge;
    std::optional<int> multiplicity;
    // The highest-level total energy printed for the last geometry.
    std::optional<PrintedEnergy> finalEnergy;
    // Thermochemistry as printed, in hartree (per particle), at `temperature` and `pressure`.
    std::optional<double> zeroPointCorrection;
    std::optional<double> thermalEnergyCorrection;
    std::optional<double> enthalpyCorrection;
    std::optional<double> gibbsCorrection;
    std::optional<double> enthalpy;    // electronic plus thermal enthalpy
    std::optional<double> freeEnergy;  // electronic plus thermal free energy
    std::optional<double> temperature; // kelvin
    std::optional<double> pressure;    // atm
    std::optional<double> dipoleDebye; // total dipole moment
};
