// What Gaussian, GAMESS and MOPAC outputs say about the run as a whole: the program and its
// version, the job of each step, the method and basis as the input named them, charge and
// multiplicity, the final energy under the program's own label, thermochemistry and the
// dipole moment. Each value is stored only where the file prints it.
#include <algorithm>
#include <array>
#include <cctype>

#include "readers/outputs/OutputBlocks.h"

namespace output {
namespace {

constexpr double kilojoulePerMolPerHartree = 2625.499639479;
constexpr double kcalPerMolPerHartree = 627.5094740631;
constexpr double pascalPerAtmosphere = 101325.0;

std::string trimmed(std::string_view s) {
    s = text::trimLeft(s);
    while (!s.empty() && text::isBlank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

std::string lowerCase(std::string_view s) {
    std::string lower(s);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The number in the first field after `label`, if there is one; Fortran's D exponents
// ("-0.46704103804304D+04") read as E.
std::optional<double> numberAfter(std::string_view line, std::string_view label) {
    const std::size_t at = line.find(label);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string field(text::Fields(line.substr(at + label.size()))[0]);
    for (char& c : field)
        if (c == 'D' || c == 'd')
            c = 'E';
    return text::parseDouble(field);
}

std::optional<int> integerAfter(std::string_view line, std::string_view label) {
    const std::size_t at = line.find(label);
    if (at == std::string_view::npos)
        return std::nullopt;
    return text::parseInt(text::Fields(line.substr(at + label.size()))[0]);
}

// A banner's text between its frames of stars: "*  Firefly version 8.1.0, build ... *".
std::string bannerText(std::string_view s) {
    while (!s.empty() && (text::isBlank(s.back()) || s.back() == '*'))
        s.remove_suffix(1);
    return trimmed(s);
}

// --- Gaussian -------------------------------------------------------------------------

} // namespace

// Keywords of a route that name a method without a basis after a slash.
// clang-format off
constexpr std::array<std::string_view, 32> gaussianMethodKeywords{{
    "hf", "rhf", "uhf", "rohf", "mp2", "mp3", "mp4", "mp4sdq", "mp5", "ccsd", "ccsd(t)",
    "qcisd", "qcisd(t)", "cisd", "cis", "g1", "g2", "g3", "g4", "g2mp2", "g3mp2", "g4mp2",
    "cbs-qb3", "cbs-4m", "cbs-apno", "am1", "pm3", "pm6", "pm7", "mndo", "zindo", "dftb",
}};
// clang-format on

// The job of one step, from its route: the route of an optimisation followed by a
// frequency job names both, and the frequencies come in the next step with a route of
// their own.
std::string gaussianJobType(const std::string& route) {
    bool opt = false, freq = false, scan = false, irc = false, composite = false;
    const text::Fields f(route);
    for (std::size_t i = 0; i < f.size(); ++i) {
        std::string word = lowerCase(f[i]);
        if (!word.empty() && word[0] == '#')
            word.erase(0, 1);
        const std::string name = word.substr(0, word.find_first_of("=("));
        opt = opt || name == "opt";
        freq = freq || name == "freq";
        scan = scan || name == "scan";
        irc = irc || name == "irc";
        composite = composite ||
                    (name.size() >= 2 && name[0] == 'g' && name[1] >= '1' && name[1] <= '4') ||
                    startsWith(name, "cbs-") || startsWith(name, "w1");
    }
    if (irc)
        return "IRC";
    // A composite method's first step is an optimisation; its other steps have routes of
    // their own.
    if (composite)
        opt = true;
    if (scan)
        return "scan";
    if (opt)
        return "optimisation";
    return freq ? "frequencies" : "single point";
}

// The method and basis of a route: "b3lyp/6-31g(d)", else a method keyword alone (the
// basis then comes from "Standard basis:", the method of a density functional without a
// slash from the SCF energy's label).
void storeGaussianMethod(FileSummary& summary, const std::string& route) {
    if (!summary.method.empty())
        return;
    const text::Fields f(route);
    for (std::size_t i = 0; i < f.size(); ++i) {
        std::string_view word = f[i];
        if (!word.empty() && word[0] == '#')
            word.remove_prefix(1);
        const std::size_t slash = word.find('/');
        const std::string lower = lowerCase(word);
        if (slash != std::string_view::npos && slash > 0 && !startsWith(lower, "iop")) {
            summary.method = std::string(word.substr(0, slash));
            if (summary.basis.empty())
                summary.basis = std::string(word.substr(slash + 1));
            return;
        }
        const std::string name = lower.substr(0, lower.find('='));
        for (std::string_view keyword : gaussianMethodKeywords)
            if (name == keyword) {
                summary.method = std::string(word.substr(0, name.size()));
                return;
            }
    }
}

namespace {

//  ------------------------------------------------------------------
//  #N Geom=AllCheck Guess=TCheck SCRF=Check GenChk RB3LYP/6-311++G(3df,3p
//  d) Freq
//  ------------------------------------------------------------------
// The route starts at the current line; Gaussian wraps it anywhere, even inside a word, so
// the lines are joined as they stand. Ends at the rule after it.
void readGaussianRoute(OutputScan& scan) {
    std::string route;
    for (int k = 0; k < 20; ++k) {
        const std::string_view line = scan.line();
        if (k > 0 && (scan.blank() || startsWith(text::trimLeft(line), "-")))
            break;
        route += line.empty() ? line : line.substr(1);
        if (!scan.next(scanLineLimit))
            break;
    }
    route = trimmed(route);
    FileSummary& summary = scan.molecule.summary;
    summary.jobTypes.push_back(gaussianJobType(route));
    storeGaussianMethod(summary, route);
}

// Reads ahead to the next route ("#" after blanks) over the lines Gaussian prints before it:
// the banner's stars and date, the link-0 commands and what they report ("Will use up to",
// "SetLPE:"), the rule. Stops at
// the first other line, which the scan then tests against the other markers.
void readAheadToRoute(OutputScan& scan, int lineLimit) {
    for (int k = 0; k < lineLimit && scan.next(scanLineLimit); ++k) {
        const std::string_view line = text::trimLeft(scan.line());
        if (startsWith(line, "#")) {
            readGaussianRoute(scan);
            return;
        }
        const std::string_view word = text::Fields(line)[0];
        const bool before = line.empty() || startsWith(line, "*") || startsWith(line, "%") ||
                            startsWith(line, "-") || startsWith(line, "Will use") ||
                            startsWith(line, "Default") || (!word.empty() && word.back() == ':') ||
                            std::isdigit(static_cast<unsigned char>(line[0]));
        if (!before)
            return;
    }
}

// --- GAMESS ---------------------------------------------------------------------------

// The KEY=VALUE pairs of a GAMESS options echo ("MULT  =       1     ICHARG=       0"): a
// key is the word before its "=", its value what lies between that and the next key, so a
// key with no value ("FRIEND=             CITYP =NONE") gets an empty one.
template <typename Use> void optionPairs(std::string_view line, Use use) {
    auto keyStartBefore = [line](std::size_t equals) {
        std::size_t end = equals;
        while (end > 0 && text::isBlank(line[end - 1]))
            --end;
        std::size_t start = end;
        while (start > 0 && !text::isBlank(line[start - 1]))
            --start;
        return std::pair<std::size_t, std::size_t>{start, end};
    };
    std::size_t equals = line.find('=');
    while (equals != std::string_view::npos) {
        const auto [keyStart, keyEnd] = keyStartBefore(equals);
        const std::size_t next = line.find('=', equals + 1);
        const std::size_t valueEnd =
            next == std::string_view::npos ? line.size() : keyStartBefore(next).first;
        const std::string value =
            valueEnd > equals ? trimmed(line.substr(equals + 1, valueEnd - equals - 1)) : "";
        use(line.substr(keyStart, keyEnd - keyStart), std::string_view(value));
        equals = next;
    }
}

// The lines of an options echo, up to the blank line that ends it.
template <typename Use> void readOptionBlock(OutputScan& scan, Use use) {
    scan.next(tableLineLimit); // the rule under the heading
    for (int k = 0; k < 30 && scan.next(tableLineLimit) && !scan.blank(); ++k)
        optionPairs(scan.line(), use);
}

std::string gamessJobType(std::string_view runtyp) {
    // clang-format off
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> types{{
        {"ENERGY", "single point"}, {"GRADIENT", "single point"}, {"OPTIMIZE", "optimisation"},
        {"SADPOINT", "optimisation"}, {"HESSIAN", "frequencies"}, {"RAMAN", "frequencies"},
        {"IRC", "IRC"}, {"SURFACE", "scan"}, {"DRC", "IRC"},
    }};
    // clang-format on
    for (const auto& [name, type] : types)
        if (runtyp == name)
            return std::string(type);
    return lowerCase(runtyp);
}

// --- MOPAC ----------------------------------------------------------------------------

// clang-format off
constexpr std::array<std::string_view, 9> spinStates{{
    "SINGLET", "DOUBLET", "TRIPLET", "QUARTET", "QUINTET", "SEXTET", "SEPTET", "OCTET", "NONET",
}};
// clang-format on

} // namespace

void noteFinalEnergy(OutputScan& scan, double value, EnergyUnit unit, std::string label) {
    scan.molecule.summary.finalEnergy =
        PrintedEnergy{value, energyUnitText(unit), std::move(label)};
}

void noteScfMethod(OutputScan& scan, std::string_view label) {
    std::string& method = scan.molecule.summary.method;
    const std::size_t open = label.find('('), close = label.find(')');
    if (method.empty() && open != std::string_view::npos && close != std::string_view::npos &&
        close > open + 1)
        method = std::string(label.substr(open + 1, close - open - 1));
}

void noteRelaxedScan(OutputScan& scan) {
    std::vector<std::string>& types = scan.molecule.summary.jobTypes;
    if (!types.empty() && types.back() == "optimisation")
        types.back() = "scan";
}

//  This is part of the Gaussian(R) 09 program.  It is based on
//  ...
//  ******************************************
//  Gaussian 09:  ES64L-G09RevD.01 24-Apr-2013
//  ******************************************
//  %chk=BSe-B1-2.chk
//  -----------------------------------------------------
//  # opt freq rb3lyp/6-311++g(3df,3pd) geom=connectivity
// The banner names the program; its version and the first route follow before anything
// else that is read.
void readGaussianBanner(OutputScan& scan) {
    Molecule& m = scan.molecule;
    if (!m.program.empty() || !contains(scan.line(), "program"))
        return;
    m.program = "Gaussian";
    for (int k = 0; k < 120 && scan.next(scanLineLimit); ++k) {
        const std::string_view line = text::trimLeft(scan.line());
        if (startsWith(line, "Gaussian ") && contains(line, ":") && contains(line, "Rev")) {
            // "09:  ES64L-G09RevD.01 24-Apr-2013": the release and its revision, which may
            // hold blanks ("Apple M1-G16RevC.02"), without the date.
            const text::Fields f(line.substr(std::string_view("Gaussian ").size()));
            std::string version;
            for (std::size_t i = 0; i < f.size(); ++i) {
                std::string_view word = f[i];
                if (i > 0 && i + 1 == f.size() && std::count(word.begin(), word.end(), '-') == 2)
                    break; // the date
                if (!word.empty() && word.back() == ':')
                    word.remove_suffix(1);
                version += (version.empty() ? "" : " ") + std::string(word);
            }
            m.programVersion = version;
            readAheadToRoute(scan, 30);
            return;
        }
        // No version line where it belongs: the route comes all the same.
        if (startsWith(line, "#")) {
            readGaussianRoute(scan);
            return;
        }
        if (startsWith(line, "%")) {
            readAheadToRoute(scan, 30);
            return;
        }
    }
}

//  Link1:  Proceeding to internal job step number  2.
//  ----------------------------------------------------------------------
//  #N Geom=AllCheck Guess=TCheck SCRF=Check GenChk RB3LYP/6-311++G(3df,3pd) Freq
void readGaussianNextStep(OutputScan& scan) {
    readAheadToRoute(scan, 6);
}

//  Charge =  0 Multiplicity = 1
//  Charge =  0 Multiplicity = 1 in fragment  1.
// The whole molecule's; a fragment's is passed over.
void readGaussianChargeMultiplicity(OutputScan& scan) {
    const std::string_view line = scan.line();
    if (!contains(line, "Charge =") || contains(line, "fragment"))
        return;
    FileSummary& summary = scan.molecule.summary;
    if (const auto charge = integerAfter(line, "Charge ="))
        summary.charge = *charge;
    if (const auto multiplicity = integerAfter(line, "Multiplicity ="))
        summary.multiplicity = *multiplicity;
}

//  Standard basis: 6-311++G(3df,3pd) (5D, 7F)
void readGaussianBasisName(OutputScan& scan) {
    const text::Fields f(after(scan.line(), "Standard basis:"));
    if (f.size() > 0)
        scan.molecule.summary.basis = std::string(f[0]);
}

// The line names the basis and whether its d and f shells are pure: one marker for both
// readings, the classic table being full.
void readGaussianStandardBasis(OutputScan& scan) {
    readGaussianBasisKind(scan);
    readGaussianBasisName(scan);
}

//  Zero-point correction=                           0.097560 (Hartree/Particle)
//  Thermal correction to Energy=                    0.104088
//  Thermal correction to Enthalpy=                  0.105032
//  Thermal correction to Gibbs Free Energy=         0.065820
//  Sum of electronic and zero-point Energies=          -2633.780111
//  Sum of electronic and thermal Energies=             -2633.773584
//  Sum of electronic and thermal Enthalpies=           -2633.772640
//  Sum of electronic and thermal Free Energies=        -2633.811851
void readGaussianThermochemistry(OutputScan& scan) {
    FileSummary& s = scan.molecule.summary;
    if (const auto zpe = numberAfter(scan.line(), "Zero-point correction="))
        s.zeroPointCorrection = *zpe;
    struct Row {
        std::string_view label;
        std::optional<double> FileSummary::*field;
    };
    // clang-format off
    static constexpr std::array<Row, 6> rows{{
        {"Thermal correction to Energy=", &FileSummary::thermalEnergyCorrection},
        {"Thermal correction to Enthalpy=", &FileSummary::enthalpyCorrection},
        {"Thermal correction to Gibbs Free Energy=", &FileSummary::gibbsCorrection},
        {"Sum of electronic and zero-point Energies=", nullptr},
        {"Sum of electronic and thermal Energies=", nullptr},
        {"Sum of electronic and thermal Enthalpies=", &FileSummary::enthalpy},
    }};
    // clang-format on
    for (int k = 0; k < 8 && scan.next(scanLineLimit); ++k) {
        const std::string_view line = scan.line();
        if (const auto free = numberAfter(line, "Sum of electronic and thermal Free Energies=")) {
            s.freeEnergy = *free;
            return;
        }
        bool known = false;
        for (const Row& row : rows)
            if (const auto value = numberAfter(line, row.label)) {
                known = true;
                if (row.field)
                    s.*row.field = *value;
            }
        if (!known)
            return;
    }
}

//  Temperature   298.150 Kelvin.  Pressure   1.00000 Atm.
void readGaussianTemperature(OutputScan& scan) {
    FileSummary& s = scan.molecule.summary;
    if (const auto t = numberAfter(scan.line(), "Temperature"))
        s.temperature = *t;
    if (const auto p = numberAfter(scan.line(), "Pressure"))
        s.pressure = *p;
}

//  Dipole moment (field-independent basis, Debye):
//     X=             -1.1266    Y=              0.3800    Z=              0.3238  Tot=   1.2322
void readGaussianDipole(OutputScan& scan) {
    if (!contains(scan.line(), "Debye") || !scan.next(tableLineLimit))
        return;
    if (const auto total = numberAfter(scan.line(), "Tot="))
        scan.molecule.summary.dipoleDebye = *total;
}

//  E2 =    -0.8084562961D+00 EUMP2 =    -0.46704103804304D+04
void readGaussianMp2(OutputScan& scan) {
    if (scan.fragmentEnergy())
        return;
    if (const auto energy = numberAfter(scan.line(), "EUMP2 ="))
        noteFinalEnergy(scan, *energy, EnergyUnit::hartree, "MP2");
}

//  Counterpoise: corrected energy =   -4670.408680229182
// The energy corrected for the basis set superposition error is the run's result; the frame
// keeps the whole system's own energy, printed before the fragments'.
void readCounterpoiseEnergy(OutputScan& scan) {
    scan.endCounterpoise();
    if (const auto energy = numberAfter(scan.line(), "corrected energy ="))
        noteFinalEnergy(scan, *energy, EnergyUnit::hartree, "Counterpoise: corrected energy");
}

//           *         GAMESS VERSION = 30 SEP 2018 (R3)         *
void readGamessVersion(OutputScan& scan) {
    Molecule& m = scan.molecule;
    if (!m.program.empty())
        return;
    m.program = "GAMESS";
    m.programVersion = bannerText(after(scan.line(), "GAMESS VERSION ="));
}

//           *      Firefly version 8.1.0, build number 9035      *
//           * PC GAMESS version 7.0 (Dragon), build number 3970  *
// Both print a GAMESS version line of their own origin too; this line tells which they are.
void readFireflyVersion(OutputScan& scan) {
    const std::string_view line = scan.line();
    const bool pc = contains(line, "PC GAMESS version");
    const std::string version = bannerText(after(line, pc ? "PC GAMESS version" : "version"));
    if (version.empty() || !std::isdigit(static_cast<unsigned char>(version[0])))
        return; // "Firefly version running under Linux."
    Molecule& m = scan.molecule;
    m.program = pc ? "GAMESS" : "Firefly";
    m.programVersion = pc ? "PC GAMESS " + version : version;
}

//      $CONTRL OPTIONS
//      ---------------
//  SCFTYP=RHF          RUNTYP=OPTIMIZE     EXETYP=RUN
//  MPLEVL=       0     CITYP =NONE         CCTYP =NONE         VBTYP =NONE
//  DFTTYP=B3LYP        TDDFT =NONE
//  MULT  =       1     ICHARG=       0     NZVAR =       0     COORD =PRINAXIS
// The method is the echo's own pairs that name it, the ones set to nothing left out.
void readGamessControl(OutputScan& scan) {
    FileSummary& s = scan.molecule.summary;
    std::string scf, runtyp, others;
    readOptionBlock(scan, [&](std::string_view key, std::string_view value) {
        if (key == "SCFTYP")
            scf = "SCFTYP=" + std::string(value);
        else if (key == "RUNTYP")
            runtyp = std::string(value);
        else if (key == "ICHARG") {
            if (const auto charge = text::parseInt(value))
                s.charge = *charge;
        } else if (key == "MULT") {
            if (const auto multiplicity = text::parseInt(value))
                s.multiplicity = *multiplicity;
        } else if (key == "DFTTYP" || key == "CITYP" || key == "CCTYP" || key == "VBTYP" ||
                   key == "MPLEVL") {
            if (value != "NONE" && value != "0")
                others += " " + std::string(key) + "=" + std::string(value);
        }
    });
    if (!scf.empty())
        s.method = scf + others;
    if (!runtyp.empty())
        s.jobTypes = {gamessJobType(runtyp)};
}

//      BASIS OPTIONS
//      -------------
//      GBASIS=N31          IGAUSS=       6      POLAR=POPN31
//      NDFUNC=       1     NFFUNC=       0     DIFFSP=       F
//      NPFUNC=       0      DIFFS=       F     BASNAM=
// The pairs that shape the basis, those set to nothing left out.
void readGamessBasisOptions(OutputScan& scan) {
    std::string basis;
    readOptionBlock(scan, [&basis](std::string_view key, std::string_view value) {
        const bool shapes = key == "GBASIS" || key == "IGAUSS" || key == "NDFUNC" ||
                            key == "NFFUNC" || key == "NPFUNC" || key == "DIFFSP" ||
                            key == "DIFFS" || key == "BASNAM";
        if (shapes && !value.empty() && value != "0" && value != "F")
            basis += (basis.empty() ? "" : " ") + std::string(key) + "=" + std::string(value);
    });
    if (!basis.empty())
        scan.molecule.summary.basis = basis;
}

//      THERMOCHEMISTRY AT T=  298.15 K
//  P=  1.01325E+05 PASCAL.
//  THE HARMONIC ZERO POINT ENERGY IS (SCALED BY   1.000)
//         0.006789 HARTREE/MOLECULE     1490.031065 CM**-1/MOLECULE
//               E         H         G         CV        CP        S
//            KJ/MOL    KJ/MOL    KJ/MOL   J/MOL-K   J/MOL-K   J/MOL-K
//  TOTAL     24.022    26.501   -31.878    20.787    29.101   195.805
// The TOTAL row of the kJ/mol table holds the thermal corrections (with the zero-point
// energy) to E, H and G; GAMESS prints no sums with the electronic energy.
void readGamessThermochemistry(OutputScan& scan) {
    FileSummary& s = scan.molecule.summary;
    if (const auto t = numberAfter(scan.line(), "AT T="))
        s.temperature = *t;
    bool kilojoules = false;
    for (int k = 0; k < 40 && scan.next(scanLineLimit); ++k) {
        const std::string_view line = scan.line();
        if (const auto p = numberAfter(line, "P="); p && contains(line, "PASCAL"))
            s.pressure = *p / pascalPerAtmosphere;
        else if (contains(line, "ZERO POINT ENERGY IS")) {
            if (scan.next(scanLineLimit) && contains(scan.line(), "HARTREE/MOLECULE"))
                if (const auto zpe = text::parseDouble(text::Fields(scan.line())[0]))
                    s.zeroPointCorrection = *zpe;
        } else if (contains(line, "KJ/MOL") && contains(line, "J/MOL-K"))
            kilojoules = true;
        else if (kilojoules && text::Fields(line)[0] == "TOTAL") {
            const text::Fields f(line);
            const auto e = text::parseDouble(f[1]), h = text::parseDouble(f[2]),
                       g = text::parseDouble(f[3]);
            if (e)
                s.thermalEnergyCorrection = *e / kilojoulePerMolPerHartree;
            if (h)
                s.enthalpyCorrection = *h / kilojoulePerMolPerHartree;
            if (g)
                s.gibbsCorrection = *g / kilojoulePerMolPerHartree;
            return;
        }
    }
}

//          DX          DY          DZ         /D/  (DEBYE)
//     -0.583201    0.000156    0.000597    0.583201
void readGamessDipole(OutputScan& scan) {
    if (!scan.next(scanLineLimit))
        return;
    if (const auto total = text::parseDouble(text::Fields(scan.line())[3]))
        scan.molecule.summary.dipoleDebye = *total;
}

//  RESULTS OF MOLLER-PLESSET 2ND ORDER CORRECTION ARE
//                E(0)=       -74.9643287925
//                E(1)=         0.0
//                E(2)=        -0.0379533247
//              E(MP2)=       -75.0022821173
void readGamessMp2(OutputScan& scan) {
    for (int k = 0; k < 6 && scan.next(scanLineLimit); ++k)
        if (const auto energy = numberAfter(scan.line(), "E(MP2)=")) {
            noteFinalEnergy(scan, *energy, EnergyUnit::hartree, "E(MP2)");
            return;
        }
}

//  ** Site#: 6541         For non-commercial use only     Version 16.093M 64BITS**
void readMopacBanner(OutputScan& scan) {
    Molecule& m = scan.molecule;
    if (!m.program.empty())
        return;
    m.program = "MOPAC";
    const text::Fields f(after(scan.line(), "Version"));
    if (f.size() > 0)
        m.programVersion = std::string(f[0]);
}

//                              PM7 CALCULATION RESULTS
//
//  *******************************************************************************
//  *  CALCULATION DONE:                                Sat Feb 11 10:48:07 2017  *
//  *  PM7        - The PM7 Hamiltonian to be used
//  *  SINGLET    - SPIN STATE DEFINED AS A SINGLET
//  *                 CHARGE ON SYSTEM =    +1
//  *  FORCE      - FORCE CALCULATION SPECIFIED
//  *******************************************************************************
//  PM7 CHARGE=+1 SINGLET PRECISE LARGE AUX ALLVEC PRTXYZ FORCE
// The Hamiltonian heads the results; the box that follows explains each keyword of the
// keyword line, which tell the job, the charge and the spin state.
void readMopacKeywords(OutputScan& scan) {
    FileSummary& s = scan.molecule.summary;
    const text::Fields heading(scan.line());
    if (heading[1] != "CALCULATION" || heading[2] != "RESULTS")
        return;
    s.method = std::string(heading[0]);
    std::string job = "optimisation"; // what MOPAC does unless told otherwise
    bool open = false;
    for (int k = 0; k < 60 && scan.next(scanLineLimit); ++k) {
        const std::string_view line = text::trimLeft(scan.line());
        if (line.empty() && !open)
            continue;
        if (!startsWith(line, "*"))
            return; // no keyword box: nothing is known of the job
        if (startsWith(line, "*****")) {
            if (open)
                break;
            open = true;
            continue;
        }
        if (const auto charge = integerAfter(line, "CHARGE ON SYSTEM ="))
            s.charge = *charge;
        const std::string_view keyword = text::Fields(line.substr(1))[0];
        const std::string_view name = keyword.substr(0, keyword.find('='));
        for (std::size_t i = 0; i < spinStates.size(); ++i)
            if (name == spinStates[i])
                s.multiplicity = static_cast<int>(i) + 1;
        if (name == "FORCE")
            job = "frequencies";
        else if (name == "1SCF")
            job = "single point";
        else if (name == "IRC" || name == "DRC")
            job = "IRC";
    }
    s.jobTypes = {job};
}

//           ZERO POINT ENERGY      10.099 KCAL/MOL
void readMopacZeroPoint(OutputScan& scan) {
    const std::string_view line = scan.line();
    if (!contains(line, "KCAL/MOL") || contains(line, " IS "))
        return;
    if (const auto zpe = numberAfter(line, "ZERO POINT ENERGY"))
        scan.molecule.summary.zeroPointCorrection = *zpe / kcalPerMolPerHartree;
}

//  DIPOLE           X         Y         Z       TOTAL
//  POINT-CHG.     1.100     1.435     0.000     1.808
//  HYBRID         0.196     0.257     0.000     0.323
//  SUM            1.296     1.692     0.000     2.131
void readMopacDipole(OutputScan& scan) {
    for (int k = 0; k < 4 && scan.next(scanLineLimit) && !scan.blank(); ++k) {
        const text::Fields f(scan.line());
        if (f[0] == "SUM") {
            if (const auto total = text::parseDouble(f[4]))
                scan.molecule.summary.dipoleDebye = *total;
            return;
        }
    }
}

} // namespace output
