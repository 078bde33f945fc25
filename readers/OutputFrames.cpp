// What an output file prints for each of its geometries beyond the SCF energy: the energies
// of runs that print none ("Energy= ... NIter=", GAMESS final energies, MOPAC heats of
// formation), the ends of jobs that separate job steps, and the coordinate a Gaussian
// relaxed scan steps with its value at each converged point.
#include "readers/OutputBlocks.h"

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

std::optional<ConvergenceCriterion> convergenceCriterion(std::string_view line) {
    const text::Fields f(line);
    if (f.size() < 4)
        return std::nullopt;
    const std::string_view verdict = f[f.size() - 1];
    if (verdict != "YES" && verdict != "NO")
        return std::nullopt;
    const std::string_view valueField = f[f.size() - 3];
    ConvergenceCriterion c;
    // Gaussian prints stars where a value overflows its column.
    c.value = text::parseDouble(valueField).value_or(Frame::none);
    c.threshold = text::parseDouble(f[f.size() - 2]).value_or(Frame::none);
    c.converged = verdict == "YES";
    const auto nameStart = static_cast<std::size_t>(f[0].data() - line.data());
    const auto nameEnd = static_cast<std::size_t>(valueField.data() - line.data());
    std::string_view name = line.substr(nameStart, nameEnd - nameStart);
    while (!name.empty() && text::isBlank(name.back()))
        name.remove_suffix(1);
    c.name = std::string(name);
    return c;
}

//  It=  9 PL= 0.123D-05 DiagD=F ESCF=     -1.234567 Diff= 0.1D-06 RMSDP= 0.2D-07.
//  Energy=   -0.045402937420 NIter=  10.
// Gaussian's semi-empirical runs before 2009 print this line and no "SCF Done:".
void readSemiEmpiricalEnergy(OutputScan& scan) {
    const std::string_view line = scan.line();
    if (!contains(line, "NIter="))
        return;
    if (const auto energy = numberAfter(line, "Energy="))
        scan.noteEnergy(*energy, EnergyUnit::hartree);
}

//  FINAL RHF ENERGY IS      -76.0107465155 AFTER  10 ITERATIONS
//  FINAL R-B3LYP ENERGY IS     -382.0506353326 AFTER  17 ITERATIONS
void readGamessFinalEnergy(OutputScan& scan) {
    const std::string_view line = scan.line();
    const std::size_t final = line.find("FINAL");
    if (final == std::string_view::npos || final > line.find("ENERGY IS"))
        return;
    if (const auto energy = numberAfter(line, "ENERGY IS"))
        scan.noteEnergy(*energy, EnergyUnit::hartree);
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
    if (contains(line, "FINAL HEAT OF FORMATION"))
        scan.noteFinalHeat(*heat);
    else
        scan.noteEnergy(*heat, EnergyUnit::kcalPerMol);
}

//  Normal termination of Gaussian 09 at Wed Sep  9 01:44:46 2015.
//  Link1:  Proceeding to internal job step number  2.
//  EXECUTION OF GAMESS BEGUN Mon Aug  5 12:54:31 2019
// The end of a job (Gaussian prints it at every Link1 step, and before a second run written
// into the same file) and the start of a GAMESS run: the next geometry opens a new step.
void readJobEnd(OutputScan& scan) {
    scan.noteJobStart();
}

//                            ----------------------------
//                            !    Initial Parameters    !
//                            !   Optimized Parameters   !
//                            ! Non-Optimized Parameters !
void readParameterHeading(OutputScan& scan) {
    const std::string_view line = scan.line();
    const std::string_view inside = text::trimLeft(line);
    if (inside.empty() || inside[0] != '!')
        return;
    using Kind = ScanState::Parameters;
    Kind& kind = scan.state().parameters;
    if (contains(line, "Initial Parameters"))
        kind = Kind::initial;
    else if (contains(line, "Non-Optimized Parameters"))
        kind = Kind::other;
    else if (contains(line, "Optimized Parameters"))
        kind = Kind::optimized;
    else
        kind = Kind::other;
}

//  ! Name  Definition              Value          Derivative Info.                !
//  ! R1    R(1,2)                  1.1            Scan                            !
// The first coordinate the initial table marks "Scan" is the one the scan steps.
void readScanParameter(OutputScan& scan) {
    if (scan.state().parameters != ScanState::Parameters::initial)
        return;
    const text::Fields f(scan.line());
    if (f[0] != "!" || f.size() < 5 || !scan.molecule.scanCoordinate.empty())
        return;
    for (std::size_t i = 3; i < f.size(); ++i)
        if (f[i] == "Scan") {
            scan.molecule.scanCoordinate = std::string(f[1]);
            return;
        }
}

//  ! R1    R(1,2)                  1.102          -DE/DX =    0.084               !
// In the table of a completed optimisation: the scanned coordinate's value at the frame
// the optimisation converged on, which is the last one read.
void readOptimizedParameter(OutputScan& scan) {
    Molecule& m = scan.molecule;
    if (scan.state().parameters != ScanState::Parameters::optimized || m.frames.empty() ||
        m.scanCoordinate.empty())
        return;
    const text::Fields f(scan.line());
    if (f[0] != "!" || f[1] != m.scanCoordinate)
        return;
    if (const auto value = text::parseDouble(f[3]))
        m.frames.back().scanValue = *value;
}

} // namespace output
