// Output files of ORCA (2.x to 6): its table of markers, and the blocks that give the frames,
// their energies, the optimiser's convergence, scans, job steps and the run's summary. The
// per-atom and per-mode tables are read in OrcaResults.cpp.
//
// Every block is found by its heading and read by its labels and fields: the versions move
// columns and add lines between a heading and its rows.
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "readers/outputs/orca/OrcaBlocks.h"

namespace output {
namespace orca {

int elementOfSymbol(std::string_view token) {
    std::array<char, 2> symbol{};
    std::size_t letters = 0;
    while (letters < token.size() && std::isalpha(static_cast<unsigned char>(token[letters]))) {
        if (letters == symbol.size())
            return 0;
        const auto c = static_cast<unsigned char>(token[letters]);
        symbol[letters] = static_cast<char>(letters == 0 ? std::toupper(c) : std::tolower(c));
        ++letters;
    }
    return atomicNumberFromSymbol(std::string_view(symbol.data(), letters), 0);
}

std::optional<double> numberAfterLabel(std::string_view line, std::string_view label) {
    const std::size_t at = line.find(label);
    if (at == std::string_view::npos)
        return std::nullopt;
    const text::Fields f(line.substr(at + label.size()));
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i].find_first_not_of(".:=") == std::string_view::npos)
            continue;
        return text::parseDouble(f[i]);
    }
    return std::nullopt;
}

} // namespace orca

namespace {

using namespace orca;

// Lines of the echoed input are as long as the user wrote them.
constexpr std::size_t inputLineLimit = 255;

std::string lowerCase(std::string_view s) {
    std::string lower(s);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

// Keywords of the "!" lines that name an orbital basis (auxiliary sets carry a "/").
bool isBasisKeyword(std::string_view keyword) {
    const std::string k = lowerCase(keyword);
    if (k.find('/') != std::string::npos)
        return false;
    // clang-format off
    static constexpr std::string_view prefixes[] = {
        "sto-", "3-21", "6-31", "def2-", "def-", "ma-def2", "cc-p", "aug-cc-", "jun-cc-",
        "may-cc-", "apr-cc-", "pc-", "pcseg-", "aug-pc", "pcsseg-", "pcj-", "sv(p)", "svp", "sv",
        "tzv", "qzv", "ano-", "saug-", "x2c-", "dkh-def2", "zora-def2", "sarc", "lanl", "d95",
        "iglo-", "ahlrichs",
    };
    static constexpr std::string_view names[] = {"mini", "minis", "minix", "midi"};
    // clang-format on
    for (std::string_view prefix : prefixes)
        if (startsWith(k, prefix))
            return true;
    for (std::string_view name : names)
        if (k == name)
            return true;
    return false;
}

// Keywords that name the method: Hartree-Fock, the correlated methods, the functionals, the
// semi-empirical and tight-binding models.
bool isMethodKeyword(std::string_view keyword) {
    const std::string k = lowerCase(keyword);
    // clang-format off
    static constexpr std::string_view names[] = {
        "hf", "rhf", "uhf", "rohf", "mp3", "cis", "cisd", "qcisd", "qcisd(t)", "bp86", "bp",
        "blyp", "pw91", "lda", "lsd", "vwn", "vwn5", "scan", "am1", "pm3", "mndo", "hse06", "olyp",
        "xlyp", "bhandhlyp", "hfs", "xalpha", "casscf", "dft",
    };
    static constexpr std::string_view parts[] = {
        "ccsd", "mp2", "lyp", "pbe", "b97", "m06", "m05", "-3c", "xtb", "nevpt", "tpss", "r2scan",
        "adc2", "b2plyp", "dlpno",
    };
    // clang-format on
    for (std::string_view name : names)
        if (k == name)
            return true;
    for (std::string_view part : parts)
        if (k.find(part) != std::string::npos)
            return true;
    return false;
}

namespace {

// Job types of the summary: one for each job's calculation, and one for a frequency run.
void noteJobType(Molecule& m, const char* type) {
    m.summary.jobTypes.emplace_back(type);
}
void noteJobTypeOnce(Molecule& m, const char* type) {
    auto& types = m.summary.jobTypes;
    if (types.empty() || types.back() != type)
        types.emplace_back(type);
}

// Runs of blanks as one blank, none at either end: "Bond (  1,   0)" becomes "Bond ( 1, 0)".
std::string collapsedBlanks(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (text::isBlank(c)) {
            if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// "                         Program Version 5.0.0 -  RELEASE  -"
void readVersion(OutputScan& scan) {
    storeProgramVersion(scan, "Program Version");
}

// ================================================================================
//                                        INPUT FILE
// ================================================================================
// NAME = dvb_gopt.inp
// |  1> ! rks b3lyp sto-3g usesym opt
// |  9> * xyz 0 1
// | 35>                          ****END OF INPUT****
// The first job's "!" lines name the method and the basis; its coordinate line the charge and
// the multiplicity ("* xyz 0 1", "*xyzfile 1 2 name.xyz", "* int 0 1").
void readInputEcho(OutputScan& scan) {
    FileSummary& summary = scan.molecule.summary;
    bool firstJob = true;
    for (int lead = 0; scan.next(inputLineLimit);) {
        const std::string_view line = scan.line();
        const std::size_t prompt = line.find('>');
        if (text::trimLeft(line).substr(0, 1) != "|" || prompt == std::string_view::npos) {
            if (lead++ < 3)
                continue;
            return;
        }
        const std::string_view content = text::trimLeft(line.substr(prompt + 1));
        if (contains(content, "END OF INPUT"))
            return;
        if (contains(lowerCase(content), "$new_job"))
            firstJob = false;
        if (!firstJob || content.empty())
            continue;
        if (content[0] == '!') {
            const text::Fields keywords(content.substr(1));
            for (std::size_t i = 0; i < keywords.size(); ++i) {
                if (summary.basis.empty() && isBasisKeyword(keywords[i]))
                    summary.basis = std::string(keywords[i]);
                else if (summary.method.empty() && isMethodKeyword(keywords[i]))
                    summary.method = std::string(keywords[i]);
            }
        } else if (content[0] == '*' && !summary.charge) {
            const text::Fields f(content.substr(1));
            if (f.size() >= 3) {
                const auto charge = text::parseInt(f[1]);
                const auto multiplicity = text::parseInt(f[2]);
                if (charge && multiplicity && isInteger(f[1]) && isInteger(f[2])) {
                    summary.charge = *charge;
                    summary.multiplicity = *multiplicity;
                }
            }
        }
    }
}

//  Total Charge           Charge          ....    0
//  Multiplicity           Mult            ....    1
// Printed with the settings of every SCF: the run's charge when the input echo gave none.
void readChargeAndMultiplicity(OutputScan& scan) {
    FileSummary& summary = scan.molecule.summary;
    if (!contains(scan.line(), "....") || summary.charge)
        return;
    const text::Fields charge(scan.line());
    if (!isInteger(charge[charge.size() - 1]) || !scan.next(tableLineLimit))
        return;
    const text::Fields multiplicity(scan.line());
    if (!contains(scan.line(), "Multiplicity") || !isInteger(multiplicity[multiplicity.size() - 1]))
        return;
    summary.charge = intField(charge[charge.size() - 1]);
    summary.multiplicity = intField(multiplicity[multiplicity.size() - 1]);
}

// Each job of the file (the first, each "$new_job", each step of a compound job) announces
// its calculation in a starred box; a box after frames opens the next job step.
//                        ****************************
//                        * Single Point Calculation *
//                        ****************************
void readSinglePointJob(OutputScan& scan) {
    scan.noteJobStart();
    noteJobType(scan.molecule, "single point");
}
//                        * Geometry Optimization Run *
void readOptimizationJob(OutputScan& scan) {
    scan.noteJobStart();
    noteJobType(scan.molecule, "optimisation");
}
//                        * Parameter Scan Calculation *
void readParameterScanJob(OutputScan& scan) {
    scan.noteJobStart();
    noteJobType(scan.molecule, "scan");
}
//                    $$$$$$$$$$$$$$$$  JOB NUMBER  2 $$$$$$$$$$$$$$
void readJobNumber(OutputScan& scan) {
    scan.noteJobStart();
}

// ---------------------------------
// CARTESIAN COORDINATES (ANGSTROEM)
// ---------------------------------
//   C     -1.415253    0.230222    0.000000
//   H      0.879551   -2.343734    0.000000
//   Ca>   -3.120000    3.215000    6.300000
// (blank line)
// The geometry of each calculation, each optimisation cycle and each scan step. A label that
// ends in ">" is an embedding centre (a point charge with a core potential and no electrons
// of its own), listed after the atoms: not an atom.
void readGeometry(OutputScan& scan) {
    std::size_t index = 0;
    for (int lead = 0; scan.next(tableLineLimit);) {
        const text::Fields f(scan.line());
        Atom atom;
        const bool row = f.size() >= 4 && text::parseInto(atom.x, f[1], text::parseDouble) &&
                         text::parseInto(atom.y, f[2], text::parseDouble) &&
                         text::parseInto(atom.z, f[3], text::parseDouble);
        if (!row) {
            if (index == 0 && lead++ < 2)
                continue; // the rule under the heading
            break;
        }
        if (f[0].back() == '>')
            continue;
        atom.atomicNumber = elementOfSymbol(f[0]);
        // The last charge table stays on the atoms: ORCA prints charges once for a scan.
        const auto& atoms = scan.molecule.atoms;
        if (scan.molecule.hasGeometry && index < atoms.size())
            atom.charge = atoms[index].charge;
        scan.storeFrameAtom(index++, atom);
    }
    if (index == 0)
        return;
    scan.endFrame();
    ScanState& state = scan.state();
    if (!state.relaxedScan && !std::isnan(state.pendingScanValue)) {
        scan.molecule.frames.back().scanValue = state.pendingScanValue;
        state.pendingScanValue = Frame::none;
    }
}

// -------------------------   --------------------
// FINAL SINGLE POINT ENERGY      -382.055108639488
// -------------------------   --------------------
// ORCA's total energy of the geometry: SCF plus correlation, dispersion and solvation, printed
// once after everything else of that geometry. The SCF energy printed before it is not the
// frame's energy.
void readFinalEnergy(OutputScan& scan) {
    // The first number after the label: a remark may follow it.
    const text::Fields f(after(scan.line(), "FINAL SINGLE POINT ENERGY"));
    std::optional<double> energy;
    for (std::size_t i = 0; i < f.size() && !energy; ++i)
        energy = text::parseDouble(f[i]);
    if (!energy)
        return;
    Molecule& m = scan.molecule;
    m.lastEnergy = *energy;
    scan.noteEnergy(*energy, EnergyUnit::hartree);
    m.summary.finalEnergy = PrintedEnergy{*energy, "hartree", "FINAL SINGLE POINT ENERGY"};
}

//                                 .--------------------.
//           ----------------------|Geometry convergence|-------------------------
//           Item                value                   Tolerance       Converged
//           ---------------------------------------------------------------------
//           Energy change      -0.0000066688            0.0000050000      NO
//           RMS gradient        0.0000493654            0.0001000000      YES
//           MAX gradient        0.0001400469            0.0003000000      YES
//           RMS step            0.0001724210            0.0020000000      YES
//           MAX step            0.0006887532            0.0040000000      YES
//           ........................................................
// The first cycle prints no energy change. The four flags follow the order of the other
// programs' tables: largest gradient, RMS gradient, largest step, RMS step.
void readGeometryConvergence(OutputScan& scan) {
    std::vector<ConvergenceCriterion> criteria;
    for (int k = 0; k < 16 && scan.next(tableLineLimit); ++k) {
        if (auto criterion = convergenceCriterion(scan, scan.line())) {
            criteria.push_back(std::move(*criterion));
            continue;
        }
        if (!criteria.empty())
            break;
    }
    if (criteria.empty())
        return;
    auto& flags = scan.molecule.convergenceFlags;
    flags.fill(0);
    for (const ConvergenceCriterion& c : criteria) {
        const std::string name = lowerCase(c.name);
        const bool largest = contains(name, "max");
        const bool rms = contains(name, "rms");
        if (!largest && !rms)
            continue;
        const std::size_t flag = contains(name, "grad") ? 0 : contains(name, "step") ? 2 : 4;
        if (flag < 4)
            flags[flag + (rms ? 1 : 0)] = c.converged ? 1 : 0;
    }
    scan.noteConvergence(std::move(criteria));
}

//                     ***********************HURRAY********************
//                     ***        THE OPTIMIZATION HAS CONVERGED     ***
// The geometry of the cycle that converged is the point of a relaxed scan's step.
void readOptimizationConverged(OutputScan& scan) {
    ScanState& state = scan.state();
    auto& frames = scan.molecule.frames;
    if (!state.relaxedScan || std::isnan(state.pendingScanValue) || frames.empty())
        return;
    frames.back().scanValue = state.pendingScanValue;
    state.pendingScanValue = Frame::none;
}

// The scanned coordinate and its value at this step, on a line of its own below the heading:
//          *************************************************************
//          *               RELAXED SURFACE SCAN STEP   1               *
//          *                                                           *
//          *                 Bond (  1,   0)  :   0.90000000           *
//          *************************************************************
// or, for a scan of fixed geometries,
//                                 TRAJECTORY STEP   1
//                  D7  :   0.00000000
// A scan of several coordinates gives the first one.
void readScanStep(OutputScan& scan, bool relaxed) {
    for (int k = 0; k < 4 && scan.next(tableLineLimit); ++k) {
        const std::string_view line = scan.line();
        const std::size_t colon = line.rfind(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = line.substr(0, colon);
        while (!name.empty() && (name.front() == '*' || text::isBlank(name.front())))
            name.remove_prefix(1);
        const auto value = text::parseDouble(text::Fields(line.substr(colon + 1))[0]);
        if (name.empty() || !value)
            continue;
        Molecule& m = scan.molecule;
        if (m.scanCoordinate.empty())
            m.scanCoordinate = collapsedBlanks(name);
        ScanState& state = scan.state();
        state.pendingScanValue = *value;
        state.relaxedScan = relaxed;
        auto& types = m.summary.jobTypes;
        if (relaxed && !types.empty() && types.back() == "optimisation")
            types.back() = "scan";
        noteJobTypeOnce(m, "scan");
        return;
    }
}
void readRelaxedScanStep(OutputScan& scan) {
    readScanStep(scan, true);
}
void readTrajectoryStep(OutputScan& scan) {
    readScanStep(scan, false);
}

// --------------------------
// THERMOCHEMISTRY AT 298.15K
// --------------------------
// (blank line)
// Temperature         ... 298.15 K
// Pressure            ... 1.00 atm
void readThermochemistry(OutputScan& scan) {
    FileSummary& summary = scan.molecule.summary;
    for (int k = 0; k < 6 && scan.next(tableLineLimit); ++k) {
        if (const auto t = numberAfterLabel(scan.line(), "Temperature"))
            summary.temperature = *t;
        if (const auto p = numberAfterLabel(scan.line(), "Pressure")) {
            summary.pressure = *p;
            return;
        }
    }
}

// Zero point energy                ...      0.17701962 Eh     111.08 kcal/mol
void readZeroPointEnergy(OutputScan& scan) {
    if (const auto e = numberAfterLabel(scan.line(), "Zero point energy"))
        scan.molecule.summary.zeroPointCorrection = *e;
}

// Total correction                          0.18592533 Eh     116.67 kcal/mol
// (zero-point and thermal energy together: what other programs call the thermal correction
// to the energy)
void readTotalCorrection(OutputScan& scan) {
    if (const auto e = numberAfterLabel(scan.line(), "Total correction"))
        scan.molecule.summary.thermalEnergyCorrection = *e;
}

// Total Enthalpy                    ...   -381.86823907 Eh
// Total enthalpy                    ...   -381.86823907 Eh      (repeated for the free energy)
void readTotalEnthalpy(OutputScan& scan) {
    if (const auto e = numberAfterLabel(scan.line(), "nthalpy"))
        scan.molecule.summary.enthalpy = *e;
}

// Final Gibbs free energy         ...   -381.91112705 Eh
void readFinalGibbsEnergy(OutputScan& scan) {
    if (const auto e = numberAfterLabel(scan.line(), "Final Gibbs free energy"))
        scan.molecule.summary.freeEnergy = *e;
}

// For completeness - the Gibbs free energy minus the electronic energy
// G-E(el)                           ...      0.14398157 Eh     90.35 kcal/mol
void readGibbsCorrection(OutputScan& scan) {
    if (!scan.next(tableLineLimit))
        return;
    if (const auto e = numberAfterLabel(scan.line(), "G-E(el)"))
        scan.molecule.summary.gibbsCorrection = *e;
}

// Magnitude (Debye)      :      2.03847
void readDipole(OutputScan& scan) {
    if (const auto d = numberAfterLabel(scan.line(), "Magnitude (Debye)"))
        scan.molecule.summary.dipoleDebye = *d;
}

// clang-format off
constexpr std::array<Marker, 31> markers{{
    {"Program Version", readVersion},
    {"INPUT FILE", readInputEcho},
    {"Total Charge", readChargeAndMultiplicity},
    {"* Single Point Calculation *", readSinglePointJob},
    {"* Geometry Optimization Run *", readOptimizationJob},
    {"* Energy+Gradient Calculation *", readSinglePointJob},
    {"* Parameter Scan Calculation *", readParameterScanJob},
    {"JOB NUMBER", readJobNumber},
    {"CARTESIAN COORDINATES (ANGSTROEM)", readGeometry},
    {"FINAL SINGLE POINT ENERGY", readFinalEnergy},
    {"|Geometry convergence|", readGeometryConvergence},
    {"THE OPTIMIZATION HAS CONVERGED", readOptimizationConverged},
    {"RELAXED SURFACE SCAN STEP", readRelaxedScanStep},
    {"TRAJECTORY STEP", readTrajectoryStep},
    {"MULLIKEN ATOMIC CHARGES", orca::readMullikenCharges},
    {"LOEWDIN ATOMIC CHARGES", orca::readLoewdinCharges},
    {"CARTESIAN GRADIENT", orca::readGradient},
    {"VIBRATIONAL FREQUENCIES", orca::readFrequencies},
    {"NORMAL MODES", orca::readNormalModes},
    {"IR SPECTRUM", orca::readIrSpectrum},
    {"ORBITAL ENERGIES", orca::readOrbitalEnergies},
    {"Occ.   Energy(Eh)", orca::readOrbitalEnergies},
    {"MOLECULAR ORBITALS", orca::readMolecularOrbitalLevels},
    {"THERMOCHEMISTRY AT", readThermochemistry},
    {"Zero point energy", readZeroPointEnergy},
    {"Total correction", readTotalCorrection},
    {"Total Enthalpy", readTotalEnthalpy},
    {"Total enthalpy", readTotalEnthalpy},
    {"Final Gibbs free energy", readFinalGibbsEnergy},
    {"the Gibbs free energy minus the electronic energy", readGibbsCorrection},
    {"Magnitude (Debye)", readDipole},
}};
// clang-format on
static_assert(markers.size() <= 64, "marker sets are kept in one 64-bit mask");

} // namespace

MarkerTable orcaMarkers() {
    return {markers.data(), markers.size()};
}

} // namespace output
