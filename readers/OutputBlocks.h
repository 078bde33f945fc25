// Internal to the output-file reader: the state one read shares with its block handlers, the
// conventions every handler follows, and the handlers themselves (one per kind of block).
#pragma once

#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "model/Molecule.h"
#include "readers/LineSource.h"
#include "readers/TextFields.h"

namespace output {

// Longest piece of a line each kind of reading looks at; a longer line is split and its
// remainder is read as the next line.
constexpr std::size_t scanLineLimit = 99;
constexpr std::size_t tableLineLimit = 119; // geometry, convergence and charge tables
constexpr std::size_t resultLineLimit = 89; // frequency, gradient and force tables
constexpr std::size_t dumpLineLimit = 79;   // XYZ dump blocks

// Gaussian prints a geometry in up to three orientations; the best one the file offers gives
// the frames (lower is better).
enum class Orientation { input = 0, standard = 1, zMatrix = 2, none = 3 };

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

    // Stores atom `index` of the frame being read: appended while the document holds no
    // geometry yet, otherwise written over the atom at that position. Rows beyond the stored
    // atoms are dropped, so a later, longer frame never grows or overruns the list.
    void storeFrameAtom(std::size_t index, const Atom& atom);
    // Closes a geometry frame (also one without rows).
    void endFrame();
    int frames() const { return frames_; }

    // Gaussian orientation tables: whether a table of this kind is read, and the switch to a
    // better kind, which discards the frames the worse kind gave.
    bool acceptOrientation(Orientation kind);
    void noteOtherGeometry() { otherGeometry_ = true; }

    // Charge of atom `index`, when there is such an atom.
    void storeCharge(std::size_t index, double printedCharge);

    // Modes `first` to `last` (as the file numbers them) of the next GAMESS frequency table
    // are what the program takes as translations and rotations; 0, 0 when it said nothing.
    int rigidModesFirst = 0, rigidModesLast = 0;
    // The geometry of a MOPAC force calculation, in the axes its normal modes are printed in.
    std::vector<Atom> forceOrientation;

private:
    LineSource& source_;
    int frames_ = 0;
    Orientation orientation_ = Orientation::none;
    int orientationFrames_ = 0;
    bool otherGeometry_ = false;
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
// The text after the first occurrence of `label`, or an empty view when it is absent.
inline std::string_view after(std::string_view line, std::string_view label) {
    const std::size_t at = line.find(label);
    return at == std::string_view::npos ? std::string_view{} : line.substr(at + label.size());
}

using BlockHandler = void (*)(OutputScan&);

// Geometry (OutputGeometry.cpp)
void readBohrGeometry(OutputScan& scan);
void readAngstromGeometry(OutputScan& scan);
void readInputOrientation(OutputScan& scan);
void readStandardOrientation(OutputScan& scan);
void readZMatrixOrientation(OutputScan& scan);
void readCartesianCoordinates(OutputScan& scan);
void readXyzDump(OutputScan& scan);

// Energies, convergence, scan points, graph rows, charges (OutputResults.cpp)
void readScfEnergy(OutputScan& scan);
void readConvergence(OutputScan& scan);
void readScanPoint(OutputScan& scan);
void readMullikenCharges(OutputScan& scan);
void readMopacCharges(OutputScan& scan);
void readTotalAtomicCharges(OutputScan& scan);
void readMopacNetCharges(OutputScan& scan);
void readGraphRow(OutputScan& scan);

// Vibration modes, gradients, forces (OutputVibrations.cpp)
void readGamessModes(OutputScan& scan);
void readGaussianModes(OutputScan& scan);
void readGamessGradient(OutputScan& scan);
void readGaussianForces(OutputScan& scan);
void readGamessRigidModes(OutputScan& scan);
void readMopacForceOrientation(OutputScan& scan);
void readMopacModes(OutputScan& scan);
void readMopacVibrationDescriptions(OutputScan& scan);

} // namespace output
