// The summary of a document as short lines of text, and the values it works out from the
// document itself rather than from what the file printed about its run.
#include "model/SummaryLines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "model/Orbitals.h"

namespace {

// The decimals are passed as the precision argument, so fixed(-1.23456, 1) gives "-1.2".
std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Short numbers for temperatures and pressures: 298.15, 1.
std::string compact(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

// Energies keep the decimals the programs print: eight for hartree, fewer for the others.
std::string energyText(double value, const std::string& unit) {
    // For example, -76.0266327 hartree prints as "-76.02663270 hartree", while an energy in eV
    // gets five decimals.
    return fixed(value, unit == "hartree" ? 8 : 5) + " " + unit;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        // A separator goes in only once text exists, so an empty list gives "" and leading empty
        // parts add no separator.
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

} // namespace

// Atoms whose number is outside 1..elementSymbolCount are left out. With carbon present, C comes
// first, then H, then the rest in the map's alphabetical order. Without carbon, H sorts among the
// others, so water gives "H2O" and ethanol "C2H6O"; a count of 1 is not written.
std::string hillFormula(const std::vector<Atom>& atoms) {
    std::map<std::string, int> counts;
    for (const Atom& a : atoms)
        if (a.atomicNumber >= 1 && a.atomicNumber <= elementSymbolCount)
            ++counts[elementSymbolText(a.atomicNumber)];
    std::string formula;
    auto put = [&formula](const std::string& symbol, int count) {
        formula += symbol;
        if (count > 1)
            formula += std::to_string(count);
    };
    const bool carbon = counts.count("C") > 0;
    if (carbon) {
        put("C", counts["C"]);
        counts.erase("C");
        if (counts.count("H")) {
            put("H", counts["H"]);
            counts.erase("H");
        }
    }
    for (const auto& [symbol, count] : counts) // std::map keeps them alphabetical
        put(symbol, count);
    return formula;
}

std::optional<OptimisationProgress> optimisationProgress(const Molecule& m) {
    const std::vector<std::string>& types = m.summary.jobTypes;
    const bool named = std::find(types.begin(), types.end(), "optimisation") != types.end();
    // A file that names its job steps and names none an optimisation prints its tables for
    // a frequency job or a scan: there is no optimisation to report.
    if (!named && !types.empty())
        return std::nullopt;
    std::optional<OptimisationProgress> progress;
    // Only frames with a convergence table count. When job steps are named, the frame's step must
    // be an optimisation step, with a negative jobStep read as step 0. "converged" reflects the
    // last counted frame only, and with no counted frame the result stays empty.
    for (const Frame& frame : m.frames) {
        if (frame.convergence.empty())
            continue;
        const auto step = static_cast<std::size_t>(std::max(frame.jobStep, 0));
        if (named && (step >= types.size() || types[step] != "optimisation"))
            continue;
        if (!progress)
            progress.emplace();
        ++progress->steps;
        progress->converged =
            std::all_of(frame.convergence.begin(), frame.convergence.end(),
                        [](const ConvergenceCriterion& c) { return c.converged; });
    }
    return progress;
}

std::optional<ImaginaryModes> imaginaryModes(const Molecule& m) {
    if (m.modes.empty())
        return std::nullopt;
    // Modes without imaginary ones still give a result with count 0, which is shown as "none";
    // only an empty mode list gives nothing.
    ImaginaryModes result;
    for (const VibrationMode& mode : m.modes) {
        if (!mode.imaginary || mode.translationOrRotation)
            continue;
        ++result.count;
        // The absolute value is negated whatever sign the file used, so an imaginary mode printed
        // as 120 or as -120 both become -120. "lowest" is then the most negative.
        const double frequency = -std::fabs(mode.frequency);
        if (!result.lowest || frequency < *result.lowest)
            result.lowest = frequency;
    }
    return result;
}

namespace {

// How the orbitals were read: which program's conventions made them orthonormal, how nearly,
// and what could not be read.
void orbitalLines(const Orbitals& o, std::vector<std::string>& lines) {
    const bool coefficients = std::any_of(o.sets.begin(), o.sets.end(),
                                          [](const OrbitalSet& s) { return s.hasCoefficients(); });
    if (coefficients) {
        // The buffer stays empty for an unknown (NaN) deviation, so nothing is appended to the
        // line.
        char deviation[48] = "";
        if (!std::isnan(o.orthonormalityDeviation))
            std::snprintf(deviation, sizeof deviation, ", largest |C'SC - 1| %.2g",
                          o.orthonormalityDeviation);
        // This produces, for example, "Orbitals: 38 basis functions (pure), ORCA convention,
        // largest |C'SC - 1| 3.1e-07".
        lines.push_back(
            "Orbitals: " + std::to_string(o.basis.functionCount) + " basis functions" +
            (o.functions.empty() ? "" : " (" + o.functions + ")") + ", " +
            (o.convention == "standard" ? "standard convention" : o.convention + " convention") +
            deviation);
    } else if (!o.sets.empty()) {
        lines.emplace_back("Orbitals: energy levels only (no coefficients to draw)");
    }
    if (!o.warning.empty())
        lines.push_back("Warning: " + o.warning);
    if (!o.error.empty())
        lines.push_back("Orbitals not read: " + o.error);
}

} // namespace

// The lines come in a fixed order: file, record or title, program, job, method, charge, formula,
// energies, optimisation, frequencies, thermochemistry, dipole, cell, data items, orbitals. Each
// line appears only when its data exists.
std::vector<std::string> summaryLines(const Molecule& m, const std::string& file) {
    const FileSummary& s = m.summary;
    std::vector<std::string> lines;
    if (!file.empty())
        lines.push_back("File: " + file);
    // shownRecord is 0-based and is shown 1-based, so shownRecord 0 of 3 reads "Record 1 of 3".
    if (!m.records.empty())
        lines.push_back("Record " + std::to_string(m.shownRecord + 1) + " of " +
                        std::to_string(m.records.size()) + (m.title.empty() ? "" : ": " + m.title));
    else if (!m.title.empty())
        lines.push_back("Title: " + m.title);
    if (!m.program.empty())
        lines.push_back("Program: " + m.program +
                        (m.programVersion.empty() ? "" : " " + m.programVersion));
    if (!s.jobTypes.empty())
        lines.push_back("Job: " + joined(s.jobTypes, ", "));
    if (!s.method.empty() || !s.basis.empty()) {
        std::vector<std::string> parts;
        if (!s.method.empty())
            parts.push_back(s.method);
        if (!s.basis.empty())
            parts.push_back("basis " + s.basis);
        lines.push_back("Method: " + joined(parts, ", "));
    }
    if (s.charge || s.multiplicity) {
        std::vector<std::string> parts;
        if (s.charge)
            parts.push_back("Charge " + std::to_string(*s.charge));
        if (s.multiplicity)
            parts.push_back(std::string(s.charge ? "multiplicity " : "Multiplicity ") +
                            std::to_string(*s.multiplicity));
        lines.push_back(joined(parts, ", "));
    }
    if (!m.atoms.empty()) {
        // When no frames are held, frameCount gives the number instead, and a frame count of 1 is
        // not mentioned.
        const std::size_t frames =
            m.frames.empty() ? static_cast<std::size_t>(m.frameCount) : m.frames.size();
        std::string line = "Formula: " + hillFormula(m.atoms) + ", " +
                           std::to_string(m.atoms.size()) +
                           (m.atoms.size() == 1 ? " atom" : " atoms");
        if (frames > 1)
            line += ", " + std::to_string(frames) + " frames";
        lines.push_back(line);
    }
    if (s.finalEnergy)
        lines.push_back("Final energy: " + energyText(s.finalEnergy->value, s.finalEnergy->unit) +
                        " (" + s.finalEnergy->label + ")");
    if (const auto progress = optimisationProgress(m))
        lines.push_back(std::string("Optimisation: ") +
                        (progress->converged ? "converged in " : "not converged after ") +
                        std::to_string(progress->steps) +
                        (progress->steps == 1 ? " step" : " steps"));
    if (const auto imaginary = imaginaryModes(m)) {
        if (imaginary->count == 0)
            lines.emplace_back("Imaginary frequencies: none");
        else
            lines.push_back("Imaginary frequencies: " + std::to_string(imaginary->count) +
                            ", lowest " + fixed(*imaginary->lowest, 1) + " cm-1");
    }
    if (s.zeroPointCorrection)
        lines.push_back("Zero-point correction: " + fixed(*s.zeroPointCorrection, 6) + " hartree");
    {
        std::vector<std::string> corrections;
        if (s.thermalEnergyCorrection)
            corrections.push_back("E " + fixed(*s.thermalEnergyCorrection, 6));
        if (s.enthalpyCorrection)
            corrections.push_back("H " + fixed(*s.enthalpyCorrection, 6));
        if (s.gibbsCorrection)
            corrections.push_back("G " + fixed(*s.gibbsCorrection, 6));
        std::string where;
        if (s.temperature)
            where += " at " + compact(*s.temperature) + " K";
        if (s.pressure)
            where += (where.empty() ? " at " : ", ") + compact(*s.pressure) + " atm";
        if (!corrections.empty())
            lines.push_back("Thermal corrections" + where + ": " + joined(corrections, ", ") +
                            " hartree");
        if (s.enthalpy)
            lines.push_back("Enthalpy: " + fixed(*s.enthalpy, 6) + " hartree");
        if (s.freeEnergy)
            lines.push_back("Free energy: " + fixed(*s.freeEnergy, 6) + " hartree");
    }
    if (s.dipoleDebye)
        lines.push_back("Dipole: " + fixed(*s.dipoleDebye, 4) + " Debye");
    if (m.latticeVectors.size() == 3) {
        const auto& v = m.latticeVectors;
        const auto length = [](const std::array<double, 3>& p) {
            return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        };
        const auto angle = [&length](const std::array<double, 3>& p,
                                     const std::array<double, 3>& q) {
            const double cosine =
                (p[0] * q[0] + p[1] * q[1] + p[2] * q[2]) / (length(p) * length(q));
            // Rounding can push the cosine just outside [-1, 1], where acos would return NaN, so
            // it is clamped first. Alpha is the angle between b and c, beta between a and c, and
            // gamma between a and b.
            return std::acos(std::max(-1.0, std::min(1.0, cosine))) * 180.0 /
                   3.14159265358979323846;
        };
        lines.push_back("Cell: a " + fixed(length(v[0]), 4) + ", b " + fixed(length(v[1]), 4) +
                        ", c " + fixed(length(v[2]), 4) + " A, alpha " +
                        fixed(angle(v[1], v[2]), 2) + ", beta " + fixed(angle(v[0], v[2]), 2) +
                        ", gamma " + fixed(angle(v[0], v[1]), 2) + " degrees" +
                        (m.spaceGroup.empty() ? "" : ", space group " + m.spaceGroup));
    }
    // A record's data items, a value of several lines on one.
    for (const auto& [name, value] : m.dataItems) {
        std::string shown = value;
        // Newlines become semicolons so that each data item stays on one summary line.
        for (char& c : shown)
            if (c == '\n')
                c = ';';
        lines.push_back(name + ": " + shown);
    }
    // The orbital lines come last, and they include any warning or read error about the orbitals.
    if (m.orbitals)
        orbitalLines(*m.orbitals, lines);
    return lines;
}
