// Internal to the output-file reader: the state one read shares with its block handlers, the
// conventions every handler follows, and the handlers themselves (one per kind of block).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Molecule.h"
#include "readers/LineSource.h"
#include "readers/TextFields.h"
#include "readers/orbitals/OrbitalReading.h"

namespace output {

// Longest piece of a line each kind of reading looks at; a longer line is split and its
// remainder is read as the next line.
constexpr std::size_t scanLineLimit = 99;
constexpr std::size_t tableLineLimit = 119; // geometry, convergence and charge tables
constexpr std::size_t resultLineLimit = 89; // frequency, gradient and force tables
constexpr std::size_t dumpLineLimit = 79;   // XYZ dump blocks

// Gaussian prints a geometry in up to three orientations; the best one the file offers gives
// the frames (lower is better).
enum class Orientation : unsigned char { input = 0, standard = 1, zMatrix = 2, none = 3 };

class BlockCheckpoint;
class OutputScan;

// The program that wrote the file, told by its banner before the scan. `classic` is every file
// without one of the newer programs' banners (Gaussian, GAMESS, MOPAC and files cut from
// them): they are read by the one table of markers those programs share.
enum class Program : unsigned char { undecided, classic, orca, qchem, psi4, nwchem, xtb };

// What the orbital handlers keep between the blocks of one output (OutputOrbitals.cpp): the
// basis as printed, the counts and flags printed before the orbitals, the sets read so far.
struct OrbitalNotes {
    std::string path; // the file, named in the line that says what could not be read
    std::vector<orbitalread::RawShell> shells;
    int basisLine = 0;
    int alphaOccupied = -1, betaOccupied = -1; // GAMESS "NUMBER OF OCCUPIED ORBITALS"
    bool betaNext = false;                     // GAMESS "----- BETA SET -----" was seen
    int pureD = -1, pureF = -1;                // Gaussian "(5D, 7F)": 1 pure, 0 not, -1 unsaid
    std::vector<orbitalread::RawSet> sets;     // with coefficients, in the file's order
    // Gaussian "occ. eigenvalues" and "virt. eigenvalues": [0] alpha, [1] beta.
    std::array<std::vector<double>, 2> levels, levelOccupations;
    // The lines read after those in `levels`, not parsed yet: each 'o' (occupied) or 'v', the
    // text after "--", and a line feed.
    std::array<std::string, 2> levelLines;
    bool levelsClosed = false; // a virtual line ended the last list: the next one starts anew
    // The levels changed and give the document's orbitals: built when something may look at
    // the orbitals (publishOrbitalLevels), not once per line.
    bool levelsPending = false;
    // A whole table of orbital energies whose orbitals are not built yet (Q-Chem prints one at
    // every optimisation step, and only the last is shown): its lines, and what builds the
    // orbitals from them when something may look at them (publishOrbitalLevels).
    std::string pendingTable;
    void (*buildPending)(OutputScan&) = nullptr;
};

// What the scan keeps between blocks beyond the document: copyable, so that a reader that
// follows a growing file can go back to the start of a block that was cut off.
struct ScanState {
    int frames = 0;
    Orientation orientation = Orientation::none;
    int orientationFrames = 0;
    bool otherGeometry = false;
    bool frameOpen = false;                    // rows of a frame are being stored
    Orientation tableKind = Orientation::none; // of the orientation table being read
    // Job steps: a new job began (a step ended) and the next frame opens the next step.
    bool jobStarted = false;
    int jobStep = 0;
    int framesInStep = 0;
    // A MOPAC final heat waits for the geometry printed after it.
    bool heatPending = false;
    double pendingHeat = 0.0;
    // The atoms (no dummies) of the last Gaussian "Input orientation:" table, and the rows of
    // the "Standard orientation:" table printed after it for the same geometry: Gaussian
    // prints normal modes in the standard axes, and the pair turns them into the input axes.
    // The standard rows are kept as text and read only when a frequency table needs them:
    // an optimisation prints one such table per step.
    std::vector<Position> inputTable;
    std::string standardRows;
    // Told once, from the banners before the first geometry.
    Program program = Program::undecided;
    // An ORCA scan step's value of the scanned coordinate, waiting for the frame it belongs
    // to: the next geometry of an unrelaxed step, the converged one of a relaxed step.
    double pendingScanValue = Frame::none;
    bool relaxedScan = false;
    // Thresholds an optimiser prints once, before its steps' tables that give only the
    // values and the verdicts (NWChem: gmax, grms, xrms, xmax); NaN until printed.
    std::array<double, 4> stepThresholds{Frame::none, Frame::none, Frame::none, Frame::none};
    // The geometries printed now are displaced copies of the last frame (the finite
    // differences of a frequency job), not frames of their own.
    bool displacedGeometries = false;
    // Psi4's QCSchema runs of finite differences so far (the first is undisplaced); -1
    // outside them.
    int displacementRuns = -1;
    // A convergence table printed before the geometry it belongs to (xtb prints its final
    // structure after the optimiser's last cycle): given to the next frame.
    std::vector<ConvergenceCriterion> pendingConvergence;
    // The criteria's names so far, one shared copy of each (criterionName).
    std::vector<SharedName> criterionNames;
    // A Gaussian calculation on one fragment began ("Fragment guess: doing MCBS calculation
    // for fragment 1"): the next Mulliken table is the fragment's, not the molecule's. The
    // next geometry ends the wait.
    bool fragmentTablePending = false;
    // The energies printed now are a fragment's, from the start of its calculation on. A
    // counterpoise job's fragments come after the whole system's energies and end with the
    // corrected energy; a fragment-guess job's come before the whole system's SCF of the same
    // geometry, and each holds one SCF: a second one is the whole system's. The next geometry
    // or job ends either.
    bool inFragment = false;
    bool counterpoiseFragment = false;
    bool fragmentScfSeen = false;
    // The input structure an xtb output names ("coordinate file : NAME"), as printed.
    std::string coordinateFile;
};

class OutputScan {
public:
    OutputScan(Molecule& target, LineSource& source) : molecule(target), source_(source) {}

    Molecule& molecule;

    // Reads the next line into the buffer; false (and an empty line) at the end of input.
    bool next(std::size_t limit) { return source_.next(limit); }
    bool skip(int n, std::size_t limit) { return source_.skip(n, limit); }
    bool atEnd() { return source_.atEnd(); }
    // The line the scan loop or the last handler read.
    std::string_view line() const { return source_.line(); }
    bool blank() const { return source_.blank(); }
    // The file offset of the start of the line last read.
    std::uint64_t lineOffset() const { return source_.lineOffset(); }

    // Stores atom `index` of the frame being read: appended while the document holds no
    // geometry yet, otherwise written over the atom at that position. Rows beyond the stored
    // atoms are dropped, so a later, longer frame never grows or overruns the list. The
    // frame's own positions follow the same rule.
    void storeFrameAtom(std::size_t index, const Atom& atom);
    // Closes a geometry frame (also one without rows).
    void endFrame();
    int frames() const { return state_.frames; }

    // Gaussian orientation tables: whether a table of this kind is read, and the switch to a
    // better kind, which discards the frames the worse kind gave.
    bool acceptOrientation(Orientation kind);
    void noteOtherGeometry() { state_.otherGeometry = true; }

    // Charge of atom `index`, when there is such an atom.
    void storeCharge(std::size_t index, double printedCharge);
    // A whole table of partial charges of one kind ("mulliken", "loewdin"), as printed. Only a
    // table with one row per atom stands for the molecule (a fragment's table is passed over);
    // a Mulliken table also gives the atoms' charges and the last frame's own charges.
    void noteChargeTable(std::string_view kind, std::vector<double> printed);

    // What the file prints for a frame. An energy goes to the last frame when it has none
    // yet (the first energy after a geometry is its energy); a convergence table likewise.
    void noteEnergy(double energy, EnergyUnit unit);
    void noteConvergence(std::vector<ConvergenceCriterion> criteria);
    // The shared copy of a criterion's name: the one given before when the name is the same.
    SharedName criterionName(std::string_view name);
    // A later, better total energy of the last frame's geometry (a correlated energy after the
    // SCF energy, an energy printed after a dispersion correction): replaces what it holds.
    void replaceEnergy(double energy, EnergyUnit unit);
    // A MOPAC final heat of formation: the energy of the geometry printed after it.
    void noteFinalHeat(double kcalPerMol);
    // The file starts a new job (or ends one); the next frame opens a new job step.
    void noteJobStart() {
        state_.jobStarted = true;
        state_.inFragment = false;
    }
    // A calculation on a fragment of the molecule began (of a counterpoise job, or of a
    // fragment guess); its energies and its charge table are passed over.
    void noteFragmentCalculation(bool counterpoise) {
        state_.fragmentTablePending = true;
        state_.inFragment = true;
        state_.counterpoiseFragment = counterpoise;
        state_.fragmentScfSeen = false;
    }
    // A counterpoise job's fragments are done.
    void endCounterpoise() { state_.inFragment = false; }
    // Whether an energy printed now is a fragment's.
    bool fragmentEnergy() const { return state_.inFragment; }
    // Whether the SCF energy printed now is a fragment's; ends a fragment guess's fragments
    // when it is not.
    bool fragmentScf();
    // The scan's own state, and the orientation kind of each frame (Orientation::none for
    // other geometry blocks): what the follower saves and restores beside the document.
    ScanState& state() { return state_; }
    std::vector<Orientation>& frameKinds() { return frameKinds_; }
    // Writes the frame count and shows the last frame. With `settle` (the file is read to its
    // end), what waits for a later block is settled: a final heat with no geometry after it
    // goes to the last frame. A follower does not settle: the geometry may be still to come.
    void finish(bool settle);

    // The follower's save of the block being read: told before frames are removed from the
    // document, so that it can put them back.
    BlockCheckpoint* checkpoint = nullptr;

    // Modes `first` to `last` (as the file numbers them) of the next GAMESS frequency table
    // are what the program takes as translations and rotations; 0, 0 when it said nothing.
    int rigidModesFirst = 0, rigidModesLast = 0;
    // The geometry of a MOPAC force calculation, in the axes its normal modes are printed in.
    std::vector<Atom> forceOrientation;
    OrbitalNotes orbitalNotes;

private:
    Frame& openFrame();
    void reserveFrames();

    LineSource& source_;
    ScanState state_;
    // The orientation kind of each frame (Orientation::none for other geometry blocks).
    std::vector<Orientation> frameKinds_;
};

// A field that holds no number stores 0.
inline double realField(std::string_view field) {
    return static_cast<double>(text::parseFloat(field).value_or(0.0f));
}
// A nuclear charge printed as a real gives the element by truncation toward zero.
inline int elementFromCharge(double charge) {
    if (!std::isfinite(charge) || std::fabs(charge) >= 1e9)
        return 0;
    return static_cast<int>(charge);
}
inline int intField(std::string_view field) {
    return text::parseInt(field).value_or(0);
}
inline bool isInteger(std::string_view field) {
    if (field.empty())
        return false;
    std::size_t i = field[0] == '-' || field[0] == '+' ? 1 : 0;
    if (i == field.size())
        return false;
    for (; i < field.size(); ++i)
        if (field[i] < '0' || field[i] > '9')
            return false;
    return true;
}
inline bool contains(std::string_view line, std::string_view text) {
    return line.find(text) != std::string_view::npos;
}
inline bool startsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}
// The text after the first occurrence of `label`, or an empty view when it is absent.
inline std::string_view after(std::string_view line, std::string_view label) {
    const std::size_t at = line.find(label);
    return at == std::string_view::npos ? std::string_view{} : line.substr(at + label.size());
}

// The program's version: the first field after `label` on the current line, stored once (the
// first that a file prints is its own; later lines may quote other versions).
inline void storeProgramVersion(OutputScan& scan, std::string_view label) {
    if (!scan.molecule.programVersion.empty())
        return;
    const std::size_t at = scan.line().find(label);
    if (at == std::string_view::npos)
        return;
    const text::Fields f(scan.line().substr(at + label.size()));
    scan.molecule.programVersion = std::string(f[0]);
}

// A total energy printed for the last geometry (hartree), with the program's label: the
// frame's energy when it has none yet; a correlated total replaces the SCF energy the frame
// got from the same step. It is also the file's final energy so far.
void noteTotalEnergy(OutputScan& scan, double energy, std::string label, bool correlated);

// One line of a convergence table ("Maximum Force   0.000232   0.000450   YES"); nothing
// when the line does not end in a value, a threshold and YES or NO.
std::optional<ConvergenceCriterion> convergenceCriterion(OutputScan& scan, std::string_view line);

using BlockHandler = void (*)(OutputScan&);

struct Marker {
    std::string_view text;
    BlockHandler handler;
};

// One program's markers, tested in this order on every line (at most 64); a handler leaves
// the buffer at the last line it read, and the markers after it are tested on that line.
// Each program has its own table, so that the short markers of one never slow another's scan.
struct MarkerTable {
    const Marker* markers = nullptr;
    std::size_t size = 0;
};

// The tables of the newer programs, one source file each (OrcaOutput.cpp, ...).
MarkerTable orcaMarkers();
MarkerTable qchemMarkers();
MarkerTable psi4Markers();
MarkerTable nwchemMarkers();
MarkerTable xtbMarkers();

// The structure of an xtb run that prints none (a single point, a Hessian): that of the
// coordinate file the output names, or else of "xtbopt.xyz", in the output's folder. Empty
// when neither is there and readable; `failure` then says so in one line.
std::vector<Atom> xtbInputStructure(const std::string& outputPath, const ScanState& state,
                                    std::string& failure);

// The document and scan state as they were before a block, kept by a reader that follows a
// growing file so that a block cut off by the end of what was written can be undone
// (OutputFollow.cpp).
class BlockCheckpoint {
public:
    void save(OutputScan& scan, std::uint64_t offset, std::size_t marker);
    void restore(OutputScan& scan);
    // Called before frames are removed, so that they can be put back.
    void keepAllFrames(OutputScan& scan);
    // Called before a new table of modes replaces the document's modes.
    void keepAllModes(OutputScan& scan);
    // Called by a block that reads more than its first line before it changes the orbital
    // notes (the basis, the sets read so far, the flags it consumes).
    void keepOrbitalNotes(OutputScan& scan);

    std::uint64_t offset = 0; // the first line of the block
    std::size_t marker = 0;   // the marker that started it

private:
    ScanState state_;
    std::size_t frameCount_ = 0;
    bool haveLastFrame_ = false;
    Frame lastFrame_;
    bool haveAllFrames_ = false;
    std::vector<Frame> allFrames_;
    std::vector<Orientation> allKinds_;
    std::vector<Atom> atoms_;
    std::vector<AtomForce> forces_;
    std::size_t modeCount_ = 0;
    bool haveAllModes_ = false;
    std::vector<VibrationMode> allModes_;
    std::size_t modesFrame_ = 0;
    std::array<int, 4> convergenceFlags_{};
    int hasVibrations_ = 0, hasForces_ = 0, hasGeometry_ = 0;
    int scanPointCount_ = 0, graphRowCount_ = 0;
    double lastEnergy_ = 0.0, lastScanValue_ = 0.0;
    std::string scanCoordinate_;
    std::string programVersion_;
    FileSummary summary_;
    std::vector<ChargeTable> chargeTables_;
    std::shared_ptr<const Orbitals> orbitals_;
    bool haveOrbitalNotes_ = false;
    OrbitalNotes orbitalNotes_;
};

// The scan loop: tells the program from its banner when that is not known yet, then tests
// every line against that program's markers and runs the handlers; the first line is tested
// only against the markers from `firstMarker` on. With a checkpoint, each block is
// saved before its handler runs, and one that the end of input cut off is undone: the result
// is then false and the checkpoint tells where to take it up again.
bool scanLines(OutputScan& scan, LineSource& source, std::size_t firstMarker,
               BlockCheckpoint* checkpoint);

// Geometry (OutputGeometry.cpp)
// The atoms (no dummies) of the standard orientation table kept in `state.standardRows`.
std::vector<Position> standardTablePositions(const ScanState& state);
void readBohrGeometry(OutputScan& scan);
void readAngstromGeometry(OutputScan& scan);
void readInputOrientation(OutputScan& scan);
void readStandardOrientation(OutputScan& scan);
void readZMatrixOrientation(OutputScan& scan);
void readCartesianCoordinates(OutputScan& scan);
void readXyzDump(OutputScan& scan);

// Energies of every program, job steps, the scanned coordinate (OutputFrames.cpp)
void readSemiEmpiricalEnergy(OutputScan& scan);
void readGamessFinalEnergy(OutputScan& scan);
void readMopacHeat(OutputScan& scan);
void readJobEnd(OutputScan& scan);
void readParameterTable(OutputScan& scan);
void readScanSummary(OutputScan& scan);

// Energies, convergence, scan points, graph rows, charges (OutputResults.cpp)
void readScfEnergy(OutputScan& scan);
void readConvergence(OutputScan& scan);
void readScanPoint(OutputScan& scan);
void readMullikenCharges(OutputScan& scan);
void readMopacCharges(OutputScan& scan);
void readTotalAtomicCharges(OutputScan& scan);
void readMopacNetCharges(OutputScan& scan);
void readGraphRow(OutputScan& scan);

// What the file says about its run as a whole, into Molecule::summary (OutputSummary.cpp)
// The job of a Gaussian route ("optimisation", "single point", ...), and its method and basis
// ("b3lyp/6-31g(d)", or a method keyword alone) into `summary` unless it has a method.
std::string gaussianJobType(const std::string& route);
void storeGaussianMethod(FileSummary& summary, const std::string& route);
void readGaussianBanner(OutputScan& scan);
void readGaussianNextStep(OutputScan& scan);
void readGaussianChargeMultiplicity(OutputScan& scan);
void readGaussianBasisName(OutputScan& scan);
void readGaussianStandardBasis(OutputScan& scan);
void readGaussianThermochemistry(OutputScan& scan);
void readGaussianTemperature(OutputScan& scan);
void readGaussianDipole(OutputScan& scan);
void readGaussianMp2(OutputScan& scan);
void readGamessVersion(OutputScan& scan);
void readFireflyVersion(OutputScan& scan);
void readGamessControl(OutputScan& scan);
void readGamessBasisOptions(OutputScan& scan);
void readGamessThermochemistry(OutputScan& scan);
void readGamessDipole(OutputScan& scan);
void readGamessMp2(OutputScan& scan);
void readMopacBanner(OutputScan& scan);
void readMopacKeywords(OutputScan& scan);
void readMopacZeroPoint(OutputScan& scan);
void readMopacDipole(OutputScan& scan);
void readFragmentCalculation(OutputScan& scan);
void readCounterpoiseEnergy(OutputScan& scan);
// The energy handlers' share of the summary: the last total energy printed with its label,
// the method a Gaussian SCF energy names ("E(RB3LYP)") when the route named none, and a
// relaxed scan told by its parameter table.
void noteFinalEnergy(OutputScan& scan, double value, EnergyUnit unit, std::string label);
void noteScfMethod(OutputScan& scan, std::string_view label);
void noteRelaxedScan(OutputScan& scan);

// Vibration modes, gradients, forces (OutputVibrations.cpp)
void readGamessModes(OutputScan& scan);
void readGaussianModes(OutputScan& scan);
void readGamessGradient(OutputScan& scan);
void readGaussianForces(OutputScan& scan);
void readGamessRigidModes(OutputScan& scan);
void readMopacForceOrientation(OutputScan& scan);
void readMopacModes(OutputScan& scan);
void readMopacVibrationDescriptions(OutputScan& scan);

// Basis sets and orbitals printed by GAMESS and Gaussian (OutputOrbitals.cpp)
void readGamessBasis(OutputScan& scan);
void readGamessOccupiedCount(OutputScan& scan);
void readGamessSpinSet(OutputScan& scan);
void readGamessEigenvectors(OutputScan& scan);
void readGaussianBasisKind(OutputScan& scan);
void readGaussianBasis(OutputScan& scan);
void readGaussianOrbitals(OutputScan& scan);
void readGaussianEigenvalues(OutputScan& scan);
// The orbitals of the levels read so far, when readGaussianEigenvalues left them pending. It
// runs before anything else replaces the orbitals, before the scan saves the document for a
// follower, and before the scan returns: the document is then what it would be had every
// eigenvalue line built its orbitals.
void publishOrbitalLevels(OutputScan& scan);

} // namespace output
