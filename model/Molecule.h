// The document: one loaded structure with its atoms and bonds, and the results that an
// output file of a quantum-chemistry program carries beside the geometry.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Summary.h"

struct Orbitals;   // model/Orbitals.h
struct ScalarGrid; // model/Grid.h

struct Atom {
    int atomicNumber = 0;     // 1..86; 0 (XYZ) or -1 (MOL) for a symbol that matches nothing
    int valenceElectrons = 0; // written by the engine in its own copies of the atoms
    double x = 0.0, y = 0.0, z = 0.0; // angstrom
    double charge = 0.0;              // half the partial charge printed by an output file
    int orbitalCount = 0;             // written by the engine in its own copies of the atoms
};

struct Bond {
    int atomA = 0, atomB = 0; // 1-based atom numbers
    double radius = 0.0;      // cylinder radius in angstrom; encodes the bond order
};

// What a mode's printed `intensity` is; the unit label and the conversion to what is shown
// live in model/Vibrations.h.
enum class IntensityKind {
    none,                              // the table prints no intensity
    kmPerMol,                          // Gaussian "IR Inten"
    debyeSquaredPerAmuAngstromSquared, // GAMESS "IR INTENSITY"
    // MOPAC "T-DIPOLE": a transition dipole, not an intensity; the intensity goes with its square
    mopacTransitionDipole,
};

struct VibrationMode {
    int imaginary = 0;
    double frequency = 0.0;          // cm^-1, positive
    double intensity = 0.0;          // as printed; 0 when the file prints none
    std::vector<Atom> displacements; // x, y, z hold the displacement of each atom
    // The program itself takes the mode as a translation or rotation (GAMESS prints all 3N).
    bool translationOrRotation = false;
    int number = 0; // as the file numbers it; 0 when the file prints no number
    // The file numbers its modes from 0 (ORCA): `number` is the printed one even when it is 0.
    bool numberedFromZero = false;

    bool hasNumber() const { return numberedFromZero || number > 0; }
    // The number the mode is shown by: the file's own, or else its place (`index`, 0-based)
    // counted from 1.
    int shownNumber(std::size_t index) const {
        return hasNumber() ? number : static_cast<int>(index) + 1;
    }
    IntensityKind intensityKind = IntensityKind::none;
    double travel = 0.0; // MOPAC "TRAVEL" (angstrom); 0 elsewhere
};

struct AtomForce {
    int atomicNumber = 0;
    double x = 0.0, y = 0.0, z = 0.0; // hartree/bohr, as printed
};

struct ScanPoint {
    double value = 0.0;
    double energy = 0.0;
};

// The unit an energy was printed in; `none` when the file gives a number without one.
enum class EnergyUnit { none, hartree, kcalPerMol, kilojoulePerMol, electronVolt };

// "hartree", "kcal/mol", "kJ/mol", "eV"; empty for `none`.
const char* energyUnitText(EnergyUnit unit);
// The energy in kcal/mol; a value without a unit is returned unchanged.
double toKcalPerMol(double energy, EnergyUnit unit);

struct Position {
    double x = 0.0, y = 0.0, z = 0.0; // angstrom
};

// The name of a convergence criterion, as printed. An optimisation prints the same few names
// at every step, and a long one keeps thousands of steps: the readers give the steps one
// shared copy of each name (OutputScan::criterionName) instead of a string each.
class SharedName {
public:
    SharedName() = default;
    SharedName(std::string_view text) : text_(std::make_shared<const std::string>(text)) {}
    SharedName(const char* text) : SharedName(std::string_view(text)) {}
    SharedName(const std::string& text) : SharedName(std::string_view(text)) {}

    const std::string& str() const { return text_ ? *text_ : noText(); }
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return str().empty(); }
    operator std::string_view() const { return str(); }

    friend bool operator==(const SharedName& a, const SharedName& b) { return a.str() == b.str(); }
    friend bool operator==(const SharedName& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(std::string_view a, const SharedName& b) { return a == b.str(); }
    friend bool operator!=(const SharedName& a, const SharedName& b) { return !(a == b); }
    friend bool operator!=(const SharedName& a, std::string_view b) { return !(a == b); }
    friend bool operator==(const SharedName& a, const char* b) { return a.str() == b; }
    friend bool operator==(const char* a, const SharedName& b) { return b.str() == a; }
    friend bool operator!=(const SharedName& a, const char* b) { return !(a == b); }
    friend bool operator==(const SharedName& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const std::string& a, const SharedName& b) { return b.str() == a; }
    friend bool operator!=(const SharedName& a, const std::string& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, const SharedName& name);

private:
    static const std::string& noText();
    std::shared_ptr<const std::string> text_;
};

// One line of an optimisation step's convergence table, as the program printed it.
struct ConvergenceCriterion {
    SharedName name; // "Maximum Force", "RMS     Displacement", ...
    double value = 0.0;
    double threshold = 0.0;
    bool converged = false; // the table says YES
};

// One geometry of the file and what the file prints for it.
struct Frame {
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();

    std::vector<Position> positions; // one per atom, in the order of `atoms`
    double energy = none;            // the first energy printed after this geometry
    EnergyUnit energyUnit = EnergyUnit::none;
    std::vector<ConvergenceCriterion> convergence;
    double scanValue = none; // the scanned coordinate, on the converged frame of a scan step
    int jobStep = 0;         // 0-based: Link1 steps, an optimisation followed by a frequency job
    // The force or gradient block printed for this geometry, as printed (what it holds is
    // Molecule::forcesAreGradients); empty when the file prints none for it.
    std::vector<AtomForce> forces;
    // The Mulliken charges printed for this geometry, as printed (one per atom); empty when
    // the file prints none for it.
    std::vector<double> charges;
};

// One table of partial charges as printed, one per atom: the last table of its kind.
struct ChargeTable {
    std::string kind; // "mulliken", "loewdin", ...
    std::vector<double> values;
};

// One structure of a file that holds several different ones (an SD file of many molecules, a
// mol2 file of many): its own atoms, bonds, title and data items.
struct StructureRecord {
    std::string title;
    std::vector<Atom> atoms;
    std::vector<Bond> bonds;
    // The record's named data items ("> <NAME>" in an SD file), in file order.
    std::vector<std::pair<std::string, std::string>> data;
};

class Molecule {
public:
    static constexpr int maxScanPoints = 512;
    static constexpr int maxGraphRows = 256;
    static constexpr int graphRowWidth = 32;

    int frameCount = 0;
    std::array<int, 4> convergenceFlags{};
    int hasVibrations = 0;
    int hasForces = 0;
    int bondsFromFile = 0;
    int hasGeometry = 0;
    std::array<ScanPoint, maxScanPoints> scanPoints{};
    double lastEnergy = 0.0;
    double lastScanValue = 0.0;
    int scanPointCount = 0;
    int graphRowCount = 0;
    std::array<std::array<double, graphRowWidth>, maxGraphRows> graphRows{};
    std::vector<Atom> atoms;
    std::vector<Bond> bonds;
    std::vector<VibrationMode> modes;
    std::vector<AtomForce> forces;
    // The last table held the energy gradient (GAMESS), not the force (Gaussian).
    int forcesAreGradients = 0;
    double bondRadiusFactor = 0.08;
    double bondLimitOffset = -1.4; // angstrom
    // Translation vectors ("Tv" rows) of a periodic Gaussian run, from its last orientation
    // table, in angstrom; they are the cell's, not atoms.
    std::vector<std::array<double, 3>> latticeVectors;
    // The space group a crystal file names (Hermann-Mauguin), or empty.
    std::string spaceGroup;

    // The shown structure's title and data items, as its file gives them.
    std::string title;
    std::vector<std::pair<std::string, std::string>> dataItems;
    // Every structure of a file whose structures differ in their atoms; empty when the file
    // holds one structure, or several of the same atoms in the same order (its frames).
    std::vector<StructureRecord> records;
    std::size_t shownRecord = 0;

    // Every geometry the file gives, in file order: exactly the blocks `frameCount` counts.
    std::vector<Frame> frames;
    // The frame whose positions `atoms` holds: the last one after a read.
    std::size_t shownFrame = 0;
    // The frame the last frequency table follows, which its `modes` belong to: in an
    // optimisation followed by a frequency job, not always the last frame.
    std::size_t modesFrame = 0;
    // The name of the scanned coordinate of a relaxed scan ("R6"); empty otherwise.
    std::string scanCoordinate;

    // The program that wrote an output file ("Gaussian", "ORCA", ...) and its version as
    // printed; empty when not told.
    std::string program;
    std::string programVersion;
    FileSummary summary;
    // Every kind of charge table the file prints, the last of each kind, in the order first
    // seen; the Mulliken table also gives the atoms' `charge`.
    std::vector<ChargeTable> chargeTables;

    // Puts frame k's positions into `atoms` (k past the end: the last frame), and its
    // Mulliken charges, or those of the last frame before it that has a table. Atoms that a
    // shorter frame does not cover keep their positions.
    void showFrame(std::size_t k);

    // Takes the structures a file holds: records with the same atoms in the same order become
    // the frames of one structure (the last one shown), records that differ become `records`
    // (the first one shown). Bonds come from the file when any record has them.
    void takeRecords(std::vector<StructureRecord> read);
    // Puts record k into `atoms`, `bonds`, `title` and `dataItems` (k past the end: the last).
    void showRecord(std::size_t k);

    // Readers: 0 on success, -1 on failure (what was stored so far stays).
    int readXyz(const std::string& path);
    int readAlchemyMol(const std::string& path);
    int readMdlMol(const std::string& path); // V2000 molfiles
    int readOutputFile(const std::string& path);

    // Appends bonds found from the geometry (bond index or distance rule).
    void perceiveBonds();

    void standardOrientation();
    void zMatrixOrientation(int originAtom, int axisAtom, int planeAtom);

    // The file's own orbitals (basis, coefficients, energies), or only the line saying why
    // they could not be read; null when the file carries none.
    std::shared_ptr<const Orbitals> orbitals;

    // Scalar fields the file carries on grids (a cube file's orbitals or density), in file
    // order; shared, since a grid is never changed once read and may be large.
    std::vector<std::shared_ptr<const ScalarGrid>> grids;
};

// Entry Z - 1 is the symbol of element Z; one-letter symbols carry a blank second character.
inline constexpr int elementSymbolCount = 86;
extern const char elementSymbols[elementSymbolCount][3];

// The symbol rule shared by the readers: an exact two-character match wins at once, else the
// one-letter symbol equal to the token's first character, else `notFound`. Case-sensitive.
int atomicNumberFromSymbol(std::string_view token, int notFound);

// The symbol of element Z without its padding blank ("C", "Cl"), or "X" outside 1..86.
std::string elementSymbolText(int atomicNumber);
