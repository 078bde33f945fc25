// What an output file prints for each of its geometries beyond the SCF energy: the energies
// of runs that print none ("Energy= ... NIter=", GAMESS final energies, MOPAC heats of
// formation), the ends of jobs that separate job steps, and the coordinate a Gaussian
// relaxed scan steps with its value at each converged point.
#include "readers/outputs/OutputBlocks.h"

namespace output {
namespace {

// The number in the first field after `label`, if there is one.
std::optional<double> numberAfter(std::string_view line, std::string_view label) {
    const std::size_t at = line.find(label);
    if (at == std::string_view::npos)
        return std::nullopt;
    const text::Fields f(line.substr(at + label.size()));
    return text::parseDouble(f[0]);
}

} // namespace

namespace {

// The last whitespace-separated field of `s`, which loses it and the blanks before it.
std::string_view takeLastField(std::string_view& s) {
    while (!s.empty() && text::isBlank(s.back()))
        s.remove_suffix(1);
    std::size_t start = s.size();
    while (start > 0 && !text::isBlank(s[start - 1]))
        --start;
    const std::string_view field = s.substr(start);
    s = s.substr(0, start);
    return field;
}

} // namespace

// Read from the end of the line: the name may hold blanks ("RMS     Force").
std::optional<ConvergenceCriterion> convergenceCriterion(OutputScan& scan, std::string_view line) {
    std::string_view rest = line;
    const std::string_view verdict = takeLastField(rest);
    if (verdict != "YES" && verdict != "NO")
        return std::nullopt;
    const std::string_view threshold = takeLastField(rest);
    const std::string_view value = takeLastField(rest);
    std::string_view name = text::trimLeft(rest);
    while (!name.empty() && text::isBlank(name.back()))
        name.remove_suffix(1);
    if (value.empty() || name.empty())
        return std::nullopt;
    ConvergenceCriterion c;
    // Gaussian prints stars where a value overflows its column.
    c.value = text::parseDouble(value).value_or(Frame::none);
    c.threshold = text::parseDouble(threshold).value_or(Frame::none);
    c.converged = verdict == "YES";
    c.name = scan.criterionName(name);
    return c;
}

//  It=  9 PL= 0.123D-05 DiagD=F ESCF=     -1.234567 Diff= 0.1D-06 RMSDP= 0.2D-07.
//  Energy=   -0.045402937420 NIter=  10.
// Gaussian's semi-empirical runs before 2009 print this line and no "SCF Done:".
void readSemiEmpiricalEnergy(OutputScan& scan) {
    const std::string_view line = scan.line();
    if (!contains(line, "NIter=") || scan.fragmentScf())
        return;
    if (const auto energy = numberAfter(line, "Energy=")) {
        // The run's SCF energy, as "SCF Done:" gives it in later versions.
        scan.molecule.lastEnergy = *energy;
        scan.noteEnergy(*energy, EnergyUnit::hartree);
        noteFinalEnergy(scan, *energy, EnergyUnit::hartree, "Energy");
    }
}

//  FINAL RHF ENERGY IS      -76.0107465155 AFTER  10 ITERATIONS
//  FINAL R-B3LYP ENERGY IS     -382.0506353326 AFTER  17 ITERATIONS
void readGamessFinalEnergy(OutputScan& scan) {
    const std::string_view line = scan.line();
    const std::size_t final = line.find("FINAL");
    if (final == std::string_view::npos || final > line.find("ENERGY IS"))
        return;
    if (const auto energy = numberAfter(line, "ENERGY IS")) {
        scan.noteEnergy(*energy, EnergyUnit::hartree);
        // The program's label: "FINAL R-B3LYP ENERGY".
        const std::string_view label = line.substr(final, line.find(" IS", final) - final);
        noteFinalEnergy(scan, *energy, EnergyUnit::hartree, std::string(label));
    }
}

//           FINAL HEAT OF FORMATION =         13.25835 KCAL/MOL =      55.47292 KJ/MOL
//           HEAT OF FORMATION =     -57.798979 KCALS/MOLE
// The final heat stands in the results section before the final geometry it belongs to;
// a heat without "FINAL" (a single point or a force run) follows its geometry.
void readMopacHeat(OutputScan& scan) {
    const std::string_view line = scan.line();
    if (!contains(line, "KCAL"))
        return;
    const auto heat = numberAfter(after(line, "HEAT OF FORMATION"), "=");
    if (!heat)
        return;
    const bool final = contains(line, "FINAL HEAT OF FORMATION");
    if (final)
        scan.noteFinalHeat(*heat);
    else
        scan.noteEnergy(*heat, EnergyUnit::kcalPerMol);
    noteFinalEnergy(scan, *heat, EnergyUnit::kcalPerMol,
                    final ? "FINAL HEAT OF FORMATION" : "HEAT OF FORMATION");
}

//  Normal termination of Gaussian 09 at Wed Sep  9 01:44:46 2015.
//  Link1:  Proceeding to internal job step number  2.
//  EXECUTION OF GAMESS BEGUN Mon Aug  5 12:54:31 2019
// The end of a Gaussian job (printed at every Link1 step, and before a second run written
// into the same file) and the start or end of a GAMESS run: the next geometry opens a new
// step. ("termination of Gaussian" rather than "Normal termination": the marker search
// stops less often at the pairs of letters of the former.)
void readJobEnd(OutputScan& scan) {
    scan.noteJobStart();
}

//                            ----------------------------
//                            !    Initial Parameters    !
//                            ! (Angstroms and Degrees)  !
//  --------------------------                            --------------------------
//  ! Name  Definition              Value          Derivative Info.                !
//  --------------------------------------------------------------------------------
//  ! R1    R(1,2)                  1.1            Scan                            !
//  ! R2    R(2,3)                  1.1            estimate D2E/DX2                !
//  --------------------------------------------------------------------------------
// The initial table names the coordinate a relaxed scan steps: the first one it marks
// "Scan". An "Optimized Parameters" table, the same shape, gives its value where the step
// converged, on the frame read last; "Non-Optimized Parameters" (a step that stopped at its
// cycle limit) give no point. The rows are handed to the scan-point handler too, as the
// scan loop would have done.
void readParameterTable(OutputScan& scan) {
    const std::string_view heading = scan.line();
    const std::string_view inside = text::trimLeft(heading);
    if (inside.empty() || inside[0] != '!' || contains(heading, "Non-Optimized"))
        return;
    const bool initial = contains(heading, "Initial Parameters");
    if (!initial && !contains(heading, "Optimized Parameters"))
        return;
    Molecule& m = scan.molecule;
    if (!initial && (m.scanCoordinate.empty() || m.frames.empty()))
        return;    // nothing to take from it: its rows go through the scan loop as any line
    int rules = 0; // the rows lie between the second and the third rule
    while (rules < 3 && scan.next(tableLineLimit) && !scan.blank()) {
        const std::string_view row = scan.line();
        const std::string_view start = text::trimLeft(row);
        if (!start.empty() && start[0] == '-') {
            ++rules;
            continue;
        }
        if (rules < 2 || start.empty() || start[0] != '!')
            continue;
        if (contains(row, "R6    R(3,8)"))
            readScanPoint(scan);
        if (initial) {
            if (!m.scanCoordinate.empty() || !contains(row, "Scan"))
                continue;
            const text::Fields f(row);
            for (std::size_t i = 3; i < f.size(); ++i)
                if (f[i] == "Scan") {
                    m.scanCoordinate = std::string(f[1]);
                    noteRelaxedScan(scan);
                }
        } else {
            const text::Fields f(row);
            if (f[1] == m.scanCoordinate)
                if (const auto value = text::parseDouble(f[3]))
                    m.frames.back().scanValue = *value;
        }
    }
}

//  Summary of the potential surface scan:
//    N      HOX         SCF
//  ----  ---------  -----------
//     1   135.0000    -76.20838
//     2   134.0000    -76.21705
// A scan that does not optimise (keyword "scan") steps its variables as the input wrote
// them and lists every point at the end; the first variable gives each point its value.
// (The name of the scanned coordinate stays a relaxed scan's.)
// The points are the frames of the current job step in order, whose energies are printed
// with more digits than the table's.
void readScanSummary(OutputScan& scan) {
    Molecule& m = scan.molecule;
    if (!scan.next(tableLineLimit))
        return;
    const text::Fields heading(scan.line());
    if (heading[0] != "N" || heading.size() < 3)
        return;
    scan.next(tableLineLimit); // the rule
    std::vector<ScanPoint> points;
    while (scan.next(tableLineLimit)) {
        const text::Fields f(scan.line());
        if (!isInteger(f[0]) || f.size() < 3)
            break;
        const auto value = text::parseDouble(f[1]);
        const auto energy = text::parseDouble(f[f.size() - 1]);
        if (!value || !energy)
            break;
        points.push_back({*value, *energy});
    }
    if (points.empty())
        return;
    // The frames of this job step, if there is one per point.
    std::vector<Frame*> step;
    if (!m.frames.empty())
        for (Frame& frame : m.frames)
            if (frame.jobStep == m.frames.back().jobStep)
                step.push_back(&frame);
    const bool matched = step.size() == points.size();
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (matched) {
            step[i]->scanValue = points[i].value;
            if (!std::isnan(step[i]->energy))
                points[i].energy = step[i]->energy;
        }
        if (m.scanPointCount < Molecule::maxScanPoints)
            m.scanPoints[static_cast<std::size_t>(m.scanPointCount++)] = points[i];
    }
}

} // namespace output
