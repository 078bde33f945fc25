// Output files of quantum-chemistry programs: the program is told once from its banner, then
// one pass over the file tests every line against that program's ordered table of markers (one
// table for Gaussian, GAMESS and MOPAC, one for each newer program); a marker that is found
// runs the handler of its block, which reads the block's lines itself and stores what it finds.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "readers/outputs/OutputBlocks.h"
#include "readers/outputs/OutputFile.h"

namespace output {

Frame& OutputScan::openFrame() {
    auto& frames = molecule.frames;
    if (!state_.frameOpen) {
        state_.frameOpen = true;
        // A job that started since the last frame opens the next step, once a step holds
        // frames: the end of one job and the start of the next both count only once.
        if (state_.jobStarted && state_.framesInStep > 0) {
            ++state_.jobStep;
            state_.framesInStep = 0;
        }
        state_.jobStarted = false;
        state_.fragmentTablePending = false;
        state_.inFragment = false;
        ++state_.framesInStep;
        if (frames.size() == frames.capacity())
            reserveFrames();
        frames.emplace_back();
        frames.back().jobStep = state_.jobStep;
        frames.back().positions.reserve(molecule.atoms.size());
        frameKinds_.push_back(state_.tableKind);
    }
    return frames.back();
}

// A long optimisation keeps thousands of frames. Grown by doubling, their records took up to
// twice the room they need, and each new stretch of memory costs a page fault per page; once a
// few frames show how many bytes of the file each takes, room is made for as many as the rest
// of the file holds at that rate (at most 64 times as many as so far, so that a misleading
// start cannot claim much).
void OutputScan::reserveFrames() {
    auto& frames = molecule.frames;
    const std::size_t have = frames.size();
    const std::uint64_t read = source_.lineOffset();
    if (have < 8 || read == 0)
        return;
    const double bytesPerFrame = static_cast<double>(read) / static_cast<double>(have);
    const double more = static_cast<double>(source_.bytesLeft()) / bytesPerFrame;
    const double wanted = std::min(1.1 * more + 8.0, 64.0 * static_cast<double>(have));
    frames.reserve(have + std::max(have / 2, static_cast<std::size_t>(wanted)));
}

void OutputScan::storeFrameAtom(std::size_t index, const Atom& atom) {
    auto& atoms = molecule.atoms;
    Frame& frame = openFrame();
    if (!molecule.hasGeometry)
        atoms.push_back(atom);
    else if (index < atoms.size())
        atoms[index] = atom;
    else
        return;
    if (index == frame.positions.size())
        frame.positions.push_back({atom.x, atom.y, atom.z});
}

void OutputScan::endFrame() {
    Frame& frame = openFrame();
    state_.frameOpen = false;
    state_.tableKind = Orientation::none;
    if (state_.heatPending) {
        frame.energy = state_.pendingHeat;
        frame.energyUnit = EnergyUnit::kcalPerMol;
        state_.heatPending = false;
    }
    ++state_.frames;
    molecule.hasGeometry = 1;
    if (!state_.pendingConvergence.empty()) {
        frame.convergence = std::move(state_.pendingConvergence);
        state_.pendingConvergence.clear();
    }
}

bool OutputScan::acceptOrientation(Orientation kind) {
    if (kind > state_.orientation)
        return false;
    if (kind < state_.orientation) {
        // The frames a poorer orientation gave so far yield to the better one. Its atoms
        // are dropped too, unless other blocks already hold modes or forces sized to them;
        // the new frames then write over them by position.
        state_.frames -= state_.orientationFrames;
        if (state_.orientationFrames > 0) {
            if (checkpoint)
                checkpoint->keepAllFrames(*this);
            auto& frames = molecule.frames;
            std::size_t kept = 0;
            std::size_t modesFrame = 0; // where the frame the modes belong to moves
            for (std::size_t i = 0; i < frames.size(); ++i) {
                if (i == molecule.modesFrame)
                    modesFrame = kept > 0 ? kept - 1 : 0;
                if (frameKinds_[i] != Orientation::none && frameKinds_[i] > kind)
                    continue;
                if (i == molecule.modesFrame)
                    modesFrame = kept;
                if (kept != i) {
                    frames[kept] = std::move(frames[i]);
                    frameKinds_[kept] = frameKinds_[i];
                }
                ++kept;
            }
            frames.resize(kept);
            frameKinds_.resize(kept);
            molecule.modesFrame = modesFrame;
        }
        if (state_.orientationFrames > 0 && !state_.otherGeometry && molecule.modes.empty() &&
            molecule.forces.empty()) {
            molecule.atoms.clear();
            molecule.hasGeometry = 0;
        }
        state_.orientation = kind;
        state_.orientationFrames = 0;
    }
    ++state_.orientationFrames;
    state_.tableKind = kind;
    return true;
}

void OutputScan::noteEnergy(double energy, EnergyUnit unit) {
    auto& frames = molecule.frames;
    if (frames.empty() || state_.frameOpen || !std::isnan(frames.back().energy))
        return;
    frames.back().energy = energy;
    frames.back().energyUnit = unit;
}

bool OutputScan::fragmentScf() {
    if (!state_.inFragment)
        return false;
    if (!state_.counterpoiseFragment && state_.fragmentScfSeen) {
        state_.inFragment = false;
        return false;
    }
    state_.fragmentScfSeen = true;
    return true;
}

void OutputScan::replaceEnergy(double energy, EnergyUnit unit) {
    auto& frames = molecule.frames;
    if (frames.empty() || state_.frameOpen)
        return;
    frames.back().energy = energy;
    frames.back().energyUnit = unit;
}

void OutputScan::noteConvergence(std::vector<ConvergenceCriterion> criteria) {
    auto& frames = molecule.frames;
    if (frames.empty() || state_.frameOpen || !frames.back().convergence.empty())
        return;
    frames.back().convergence = std::move(criteria);
}

SharedName OutputScan::criterionName(std::string_view name) {
    auto& names = state_.criterionNames;
    for (const SharedName& known : names)
        if (known == name)
            return known;
    SharedName made(name);
    // A table is a handful of names; a file that prints ever new ones is not helped by more.
    if (names.size() < 32)
        names.push_back(made);
    return made;
}

void OutputScan::noteFinalHeat(double kcalPerMol) {
    state_.heatPending = true;
    state_.pendingHeat = kcalPerMol;
}

void OutputScan::finish(bool settle) {
    auto& frames = molecule.frames;
    if (settle && state_.heatPending && !frames.empty() && std::isnan(frames.back().energy)) {
        frames.back().energy = state_.pendingHeat;
        frames.back().energyUnit = EnergyUnit::kcalPerMol;
        state_.heatPending = false;
    }
    molecule.frameCount = state_.frames;
    molecule.shownFrame = 0;
    if (!frames.empty())
        molecule.showFrame(frames.size() - 1);
}

void OutputScan::storeCharge(std::size_t index, double printedCharge) {
    if (index < molecule.atoms.size())
        molecule.atoms[index].charge = printedCharge / 2.0;
}

void noteTotalEnergy(OutputScan& scan, double energy, std::string label, bool correlated) {
    Molecule& m = scan.molecule;
    auto& frames = m.frames;
    if (correlated && !frames.empty() && !scan.state().frameOpen &&
        frames.back().energy == m.lastEnergy) {
        frames.back().energy = energy;
        frames.back().energyUnit = EnergyUnit::hartree;
    } else {
        scan.noteEnergy(energy, EnergyUnit::hartree);
    }
    m.lastEnergy = energy;
    m.summary.finalEnergy = PrintedEnergy{energy, "hartree", std::move(label)};
}

void OutputScan::noteChargeTable(std::string_view kind, std::vector<double> printed) {
    const bool mulliken = kind == "mulliken";
    if (mulliken && state_.fragmentTablePending) {
        // A fragment's table lists every atom, those outside the fragment with zeros.
        state_.fragmentTablePending = false;
        return;
    }
    if (printed.size() != molecule.atoms.size())
        return;
    if (mulliken) {
        for (std::size_t i = 0; i < printed.size(); ++i)
            molecule.atoms[i].charge = printed[i] / 2.0;
        if (!molecule.frames.empty() && !state_.frameOpen)
            molecule.frames.back().charges = printed;
    }
    auto& tables = molecule.chargeTables;
    for (ChargeTable& table : tables)
        if (table.kind == kind) {
            table.values = std::move(printed);
            return;
        }
    tables.push_back({std::string(kind), std::move(printed)});
}

namespace {

// One bit per marker.
using MarkerSet = std::uint64_t;

// The first marker of a set that is not empty.
std::size_t lowestBit(MarkerSet v) {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<std::size_t>(__builtin_ctzll(v));
#else
    std::size_t n = 0;
    while (!(v & 1u)) {
        v >>= 1;
        ++n;
    }
    return n;
#endif
}

// Gaussian, GAMESS and MOPAC, and every file that names no newer program.
// clang-format off
constexpr std::array<Marker, 64> classicMarkers{{
    // The run as a whole (OutputSummary.cpp): handlers that read ahead over lines of their
    // own layout come first, so that every other marker is tested on the line they stop at.
    {"Gaussian(R)", readGaussianBanner},
    {"Link1:  Proceeding to internal job step", readGaussianNextStep},
    {"CALCULATION RESULTS", readMopacKeywords},
    {"$CONTRL OPTIONS", readGamessControl},
    {"BASIS OPTIONS", readGamessBasisOptions},
    {"THERMOCHEMISTRY AT T=", readGamessThermochemistry},
    {"Zero-point correction=", readGaussianThermochemistry},
    {"RESULTS OF MOLLER-PLESSET", readGamessMp2},
    {"ATOM      ATOMIC                      COORDINATES (BOHR)", readBohrGeometry},
    {"COORDINATES OF ALL ATOMS ARE (ANGS)", readAngstromGeometry},
    {"SCF Done:", readScfEnergy},
    // Energies of the runs that print no "SCF Done:", and the ends of jobs.
    {" Energy= ", readSemiEmpiricalEnergy},
    {"ENERGY IS", readGamessFinalEnergy},
    {"HEAT OF FORMATION", readMopacHeat},
    {"termination of Gaussian", readJobEnd},
    {"EXECUTION OF GAMESS", readJobEnd},
    // Gaussian's parameter tables: the coordinate a relaxed scan steps, and its value.
    {" Parameters ", readParameterTable},
    {"Item               Value     Threshold", readConvergence},
    {"R6    R(3,8)", readScanPoint},
    {"Summary of the potential surface scan", readScanSummary},
    {"Input orientation:", readInputOrientation},
    // Read only when the file prints no "Input orientation:" table.
    {"Standard orientation:", readStandardOrientation},
    {"Z-Matrix orientation:", readZMatrixOrientation},
    {"TOTAL MULLIKEN", readMullikenCharges},
    {"MOPAC CHARGES", readMopacCharges},
    {"Total atomic charges:", readTotalAtomicCharges},
    // Gaussian 03 and later print the same table under these headings.
    {"Mulliken charges:", readTotalAtomicCharges},
    {"Mulliken atomic charges:", readTotalAtomicCharges},
    {"Mulliken charges and spin densities:", readTotalAtomicCharges},
    {"NET ATOMIC CHARGES AND DIPOLE CONTRIBUTIONS", readMopacNetCharges},
    {"ARE TAKEN AS ROTATIONS AND TRANSLATIONS", readGamessRigidModes},
    {"FREQUENCIES IN CM**-1, IR INTENSITIES IN DEBYE**2/AMU-ANGSTROM**2", readGamessModes},
    // Also the end of the long heading "... reduced masses (AMU), force constants (mDyne/A)
    // and normal coordinates:".
    {"and normal coordinates:", readGaussianModes},
    {"ORIENTATION OF MOLECULE IN FORCE CALCULATION", readMopacForceOrientation},
    {"NORMAL COORDINATE ANALYSIS", readMopacModes},
    {"DESCRIPTION OF VIBRATIONS", readMopacVibrationDescriptions},
    {"GRADIENT (HARTREE/BOHR)", readGamessGradient},
    {"Forces (Hartrees/Bohr)", readGaussianForces},
    {"CARTESIAN COORDINATES", readCartesianCoordinates},
    {"QRN_Graph", readGraphRow},
    {"Dump information in style XYZ to output", readXyzDump},
    // Basis sets and orbitals.
    {"ATOMIC BASIS SET", readGamessBasis},
    {"NUMBER OF OCCUPIED ORBITALS (", readGamessOccupiedCount},
    {"----- ALPHA SET -----", readGamessSpinSet},
    {"----- BETA SET -----", readGamessSpinSet},
    {"EIGENVECTORS", readGamessEigenvectors},
    {"Standard basis:", readGaussianStandardBasis},
    {"General basis read from cards:", readGaussianBasisKind},
    {"AO basis set in the form of general basis input", readGaussianBasis},
    // Gaussian 03 and before print the heading without its colon.
    {"Molecular Orbital Coefficients", readGaussianOrbitals},
    {" eigenvalues -- ", readGaussianEigenvalues},
    // The rest of the run as a whole; the MOPAC dipole after the charge table that ends on
    // its heading.
    {"Multiplicity =", readGaussianChargeMultiplicity},
    {"Kelvin.  Pressure", readGaussianTemperature},
    {"Dipole moment (", readGaussianDipole},
    {" EUMP2 = ", readGaussianMp2},
    {"GAMESS VERSION =", readGamessVersion},
    {"Firefly version", readFireflyVersion},
    {"PC GAMESS version", readFireflyVersion},
    {"/D/  (DEBYE)", readGamessDipole},
    {"** Site#:", readMopacBanner},
    {"ZERO POINT ENERGY", readMopacZeroPoint},
    {"DIPOLE           X         Y         Z       TOTAL", readMopacDipole},
    {"calculation for fragment", readFragmentCalculation},
    {"Counterpoise: corrected energy", readCounterpoiseEnergy},
}};
// clang-format on
static_assert(classicMarkers.size() <= 64, "marker sets are kept in one 64-bit mask");

// Finds which markers of a table a line holds in one sweep over it, skipping ahead as the
// multi-pattern search of Wu and Manber does: each marker is represented by a window of
// `window_` characters (the length of the table's shortest marker, at most 9), and a table
// over pairs of characters tells how far the search may jump before a window could end. Most
// lines of a large output hold no marker and are crossed in strides of several characters;
// only windows that may match are compared in full.
class MarkerFinder {
public:
    explicit MarkerFinder(MarkerTable table) : table_(table) {
        // A marker set is one 64-bit mask; each program file checks its table's size.
        table_.size = std::min<std::size_t>(table_.size, 64);
        for (std::size_t m = 0; m < table_.size; ++m)
            window_ = std::min(window_, table_.markers[m].text.size());
        window_ = std::max<std::size_t>(window_, 2);
        const std::size_t window = window_;
        // The jump by each pair of ASCII characters; only the table by bytes below is kept.
        std::array<std::uint8_t, pairKeys> shift;
        shift.fill(static_cast<std::uint8_t>(window - 1));
        for (std::size_t m = 0; m < table_.size; ++m) {
            const std::string_view text = table_.markers[m].text;
            // The window whose last run of blanks lies farthest from its end: blanks fill
            // most lines of an output, and a pair near the window's end allows short jumps.
            // Among equal ones, the window whose pairs near its end are rarest in text.
            std::size_t offset = 0, bestRun = 0, bestCommonness = 0;
            for (std::size_t o = 0; o + window <= text.size(); ++o) {
                const std::string_view w = text.substr(o, window);
                const std::size_t run = w.rfind("  ");
                const std::size_t fromEnd = run == std::string_view::npos ? window : window - run;
                const std::size_t commonness = windowCommonness(w);
                if (fromEnd > bestRun || (fromEnd == bestRun && commonness < bestCommonness)) {
                    bestRun = fromEnd;
                    bestCommonness = commonness;
                    offset = o;
                }
            }
            offset_[m] = offset;
            if (text.size() >= sizeof(std::uint64_t))
                std::memcpy(&head_[m], text.data(), sizeof(std::uint64_t));
            for (std::size_t q = 1; q < window; ++q) {
                const unsigned key = pairKey(text[offset + q - 1], text[offset + q]);
                const auto distance = static_cast<std::uint8_t>(window - 1 - q);
                if (distance < shift[key])
                    shift[key] = distance;
                if (distance == 0) {
                    // Each pair that ends a window gets a slot of its own: 64 markers give
                    // at most 64 pairs.
                    if (endSlot_[key] == 0) {
                        endsWith_[ends_] = 0;
                        endSlot_[key] = static_cast<std::uint8_t>(++ends_);
                    }
                    endsWith_[endSlot_[key] - 1] |= MarkerSet{1} << m;
                }
            }
        }
        // The same jumps by the two bytes as they lie in memory, read in one load.
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned b = 0; b < 256; ++b) {
                const char bytes[2] = {static_cast<char>(a), static_cast<char>(b)};
                std::uint16_t pair;
                std::memcpy(&pair, bytes, sizeof pair);
                pairShift_[pair] = shift[pairKey(bytes[0], bytes[1])];
            }
    }

    MarkerSet find(std::string_view line) const {
        // The classic table's window as a constant: its scan is the one large files take.
        return window_ == classicWindow ? findIn<classicWindow>(line) : findIn<0>(line);
    }

private:
    static constexpr std::size_t classicWindow = 9;

    // `fixedWindow` is the window when not 0, else window_.
    template <std::size_t fixedWindow> MarkerSet findIn(std::string_view line) const {
        MarkerSet found = 0;
        const std::size_t window = fixedWindow ? fixedWindow : window_;
        const std::size_t size = line.size();
        const char* data = line.data();
        for (std::size_t end = window - 1; end < size;) {
            std::uint16_t pair;
            std::memcpy(&pair, data + end - 1, sizeof pair);
            if (const std::uint8_t distance = pairShift_[pair]) {
                end += distance;
                continue;
            }
            const unsigned key = pairKey(data[end - 1], data[end]);
            const std::uint8_t slot = endSlot_[key];
            const MarkerSet ending = slot ? endsWith_[slot - 1] : 0;
            for (MarkerSet candidates = ending; candidates; candidates &= candidates - 1) {
                const std::size_t m = lowestBit(candidates);
                const std::string_view text = table_.markers[m].text;
                const std::size_t windowStart = end + 1 - window;
                if (windowStart < offset_[m])
                    continue;
                const std::size_t start = windowStart - offset_[m];
                if (size - start < text.size())
                    continue;
                // Most windows that end in a marker's last pair are no marker: their first
                // eight characters, compared at once, tell.
                if (text.size() >= sizeof(std::uint64_t)) {
                    std::uint64_t head;
                    std::memcpy(&head, data + start, sizeof head);
                    if (head != head_[m])
                        continue;
                }
                if (std::memcmp(data + start, text.data(), text.size()) == 0)
                    found |= MarkerSet{1} << m;
            }
            ++end;
        }
        return found;
    }

    // How often a window's pairs of characters can be expected in the lines of an output,
    // weighted towards the window's end, where a pair allows only short jumps: blanks, the
    // dashes of the rules under every table's heading, and small letters make up most text,
    // other punctuation little.
    static std::size_t windowCommonness(std::string_view w) {
        const auto common = [](char c) -> std::size_t {
            if (c == ' ' || c == '-')
                return 3;
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                return 2;
            return c >= 'A' && c <= 'Z' ? 1 : 0;
        };
        std::size_t sum = 0;
        for (std::size_t q = 1; q < w.size(); ++q)
            sum += std::min(common(w[q - 1]), common(w[q])) * q;
        return sum;
    }
    // Every pair of ASCII characters has its own entry, so that a marker's pair never
    // shortens the jumps over another pair; other bytes share the entries of ASCII ones, and
    // a shared entry only shortens the jumps.
    static unsigned pairKey(char a, char b) {
        return (static_cast<unsigned>(static_cast<unsigned char>(a)) & 0x7Fu) << 7 |
               (static_cast<unsigned>(static_cast<unsigned char>(b)) & 0x7Fu);
    }
    static constexpr std::size_t pairKeys = 1u << 14;
    MarkerTable table_;
    std::size_t window_ = 9;
    std::array<std::uint8_t, 1u << 16> pairShift_{};
    // The markers whose window ends in a pair: by the pair's slot (1-based; 0 for none). The
    // finders live as long as the program, and a table of every pair's markers was most of
    // their memory and of the pages they touch when made.
    std::array<std::uint8_t, pairKeys> endSlot_{};
    std::array<MarkerSet, 64> endsWith_{};
    std::size_t ends_ = 0;
    std::array<std::size_t, 64> offset_{};
    std::array<std::uint64_t, 64> head_{};
};

MarkerTable tableOf(Program program) {
    switch (program) {
    case Program::orca:
        return orcaMarkers();
    case Program::qchem:
        return qchemMarkers();
    case Program::psi4:
        return psi4Markers();
    case Program::nwchem:
        return nwchemMarkers();
    case Program::xtb:
        return xtbMarkers();
    case Program::undecided:
    case Program::classic:
        break;
    }
    return {classicMarkers.data(), classicMarkers.size()};
}

// Each program's finder is made when a file of that program is first read.
const MarkerFinder& markerFinder(Program program) {
    switch (program) {
    case Program::orca: {
        static const MarkerFinder orca(tableOf(Program::orca));
        return orca;
    }
    case Program::qchem: {
        static const MarkerFinder qchem(tableOf(Program::qchem));
        return qchem;
    }
    case Program::psi4: {
        static const MarkerFinder psi4(tableOf(Program::psi4));
        return psi4;
    }
    case Program::nwchem: {
        static const MarkerFinder nwchem(tableOf(Program::nwchem));
        return nwchem;
    }
    case Program::xtb: {
        static const MarkerFinder xtb(tableOf(Program::xtb));
        return xtb;
    }
    case Program::undecided:
    case Program::classic:
        break;
    }
    static const MarkerFinder classic(tableOf(Program::classic));
    return classic;
}

// The banners of the newer programs, and the first geometry of the classic ones, after which
// no banner is looked for. NWChem prints its banner after the echoed input.
struct Banner {
    std::string_view text;
    Program program;
    const char* name; // as the document names the program; null for a geometry
    bool anyCase = false;
};
// clang-format off
constexpr std::array<Banner, 12> banners{{
    {"O   R   C   A", Program::orca, "ORCA"},
    {"Welcome to Q-Chem", Program::qchem, "Q-Chem"},
    // The 4.0 betas spell it "PSI4: An Open-Source ...".
    {"psi4: an open-source ab initio electronic structure package", Program::psi4, "Psi4", true},
    {"Northwest Computational Chemistry Package", Program::nwchem, "NWChem"},
    {"x T B", Program::xtb, "xtb"},
    {"Input orientation:", Program::classic, nullptr},
    {"Standard orientation:", Program::classic, nullptr},
    {"Z-Matrix orientation:", Program::classic, nullptr},
    {"COORDINATES (BOHR)", Program::classic, nullptr},
    {"COORDINATES OF ALL ATOMS ARE (ANGS)", Program::classic, nullptr},
    {"CARTESIAN COORDINATES", Program::classic, nullptr},
    {"Dump information in style XYZ", Program::classic, nullptr},
}};
// clang-format on

// Whether `line` holds `lowerText` in any mix of cases.
bool containsAnyCase(std::string_view line, std::string_view lowerText) {
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    };
    return std::search(line.begin(), line.end(), lowerText.begin(), lowerText.end(), same) !=
           line.end();
}

// Reads lines until a banner or a classic geometry shows which program wrote the file;
// `undecided` when the input ran out first. The banners come within the first few hundred
// lines, so each line is simply searched for each of them: a marker finder of its own took
// longer to make than this search takes.
Program detectProgram(OutputScan& scan) {
    while (scan.next(scanLineLimit)) {
        const std::string_view line = scan.line();
        for (const Banner& banner : banners)
            if (line.size() >= banner.text.size() &&
                (banner.anyCase ? containsAnyCase(line, banner.text)
                                : contains(line, banner.text))) {
                if (banner.name)
                    scan.molecule.program = banner.name;
                return banner.program;
            }
    }
    return Program::undecided;
}

} // namespace
} // namespace output

bool output::scanLines(OutputScan& scan, LineSource& source, std::size_t firstMarker,
                       BlockCheckpoint* checkpoint) {
    ScanState& state = scan.state();
    if (state.program == Program::undecided) {
        const std::uint64_t start = source.nextOffset();
        state.program = detectProgram(scan);
        if (state.program == Program::undecided) {
            if (checkpoint) {
                // Perhaps the banner is still to be written: look again from here later.
                checkpoint->offset = start;
                checkpoint->marker = 0;
                source.seek(start);
                return false;
            }
            state.program = Program::classic;
        }
        source.seek(start);
        firstMarker = 0;
    }
    const MarkerTable table = tableOf(state.program);
    const Marker* markers = table.markers;
    const MarkerFinder& finder = markerFinder(state.program);
    MarkerSet from =
        firstMarker < table.size ? ~((MarkerSet{1} << firstMarker) - 1) : ~MarkerSet{0};
    while (scan.next(scanLineLimit)) {
        MarkerSet found = finder.find(scan.line()) & from;
        from = ~MarkerSet{0};
        while (found) {
            const std::size_t m = lowestBit(found);
            const MarkerSet bit = MarkerSet{1} << m;
            if (checkpoint) {
                publishOrbitalLevels(scan);
                checkpoint->save(scan, source.lineOffset(), m);
                source.clearExhausted();
            }
            const std::uint64_t lineOffset = source.lineOffset();
            const std::string_view line = scan.line();
            markers[m].handler(scan);
            if (checkpoint && source.exhausted()) {
                // The block ran into the end of what has been written: undo it, and take
                // it again from its first line once more has been written.
                checkpoint->restore(scan);
                // The orbitals were built before the block: what it left to build is undone.
                scan.orbitalNotes.buildPending = nullptr;
                return false;
            }
            // The later markers see the line the handler stopped at; most handlers of a
            // single line stop where they started, and the line need not be searched again.
            // (A piece of a long line shares its line's offset, not its text.)
            const std::string_view now = scan.line();
            if (source.lineOffset() == lineOffset && now.data() == line.data() &&
                now.size() == line.size())
                found &= ~((bit << 1) - 1);
            else
                found = finder.find(scan.line()) & ~((bit << 1) - 1);
        }
    }
    publishOrbitalLevels(scan);
    return true;
}

int Molecule::readOutputFile(const std::string& path) {
    return ::readOutputFile(*this, path, nullptr);
}

int readOutputFile(Molecule& molecule, const std::string& path, std::string* failure) {
    using namespace output;
    if (failure)
        failure->clear();
    molecule.bondsFromFile = 0;
    LineSource source(path);
    if (!source.isOpen())
        return -1;
    OutputScan scan(molecule, source);
    scan.orbitalNotes.path = path;
    scanLines(scan, source, 0, nullptr);
    if (!molecule.hasGeometry && scan.state().program == Program::xtb) {
        // The structure comes first, so that the tables of the output (charges, modes) find
        // their atoms: the output is read again after it.
        std::string missing;
        const std::vector<Atom> atoms = xtbInputStructure(path, scan.state(), missing);
        if (atoms.empty()) {
            if (failure)
                *failure = missing;
            return -1;
        }
        molecule = Molecule{};
        LineSource again(path);
        OutputScan second(molecule, again);
        second.orbitalNotes.path = path;
        for (std::size_t i = 0; i < atoms.size(); ++i)
            second.storeFrameAtom(i, atoms[i]);
        second.endFrame();
        scanLines(second, again, 0, nullptr);
        second.finish(true);
        return 0;
    }
    if (!molecule.hasGeometry)
        return -1;
    scan.finish(true);
    return 0;
}
