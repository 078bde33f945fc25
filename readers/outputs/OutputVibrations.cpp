// Normal modes of frequency calculations (GAMESS, Gaussian and MOPAC tables), and the per-atom
// gradient (GAMESS) or force (Gaussian) tables.
//
// The frequency tables are read by their labels rather than by line counts and columns:
// the programs put a varying number of labelled lines (symmetry, reduced mass, Raman,
// depolarisation, IRC coupling) between the frequencies and the displacements, and move
// their columns from version to version. A table stores exactly the modes it prints.
#include <algorithm>
#include <array>
#include <cmath>

#include <Eigen/Core>

#include "model/RotationFit.h"
#include "readers/outputs/OutputBlocks.h"

namespace output {
namespace {

// GAMESS prints five modes per block, Gaussian three and MOPAC eight; further columns are
// not read.
constexpr std::size_t maxModesPerBlock = 8;
// MOPAC's rows of eight modes run to about 100 characters.
constexpr std::size_t mopacLineLimit = tableLineLimit;

// Modes being read, one per column of the current block.
class ModeBlock {
public:
    explicit ModeBlock(std::size_t atomCount) : atomCount_(atomCount) {}

    std::size_t size() const { return count_; }
    VibrationMode& operator[](std::size_t j) { return modes_[j]; }

    bool add(double frequency) {
        if (count_ == maxModesPerBlock)
            return false;
        VibrationMode& mode = modes_[count_++];
        mode = VibrationMode{};
        mode.frequency = frequency;
        mode.displacements.assign(atomCount_, Atom{});
        return true;
    }
    // Component (0 x, 1 y, 2 z) of atom `atom` in mode j; atoms beyond the document's are
    // not kept.
    void setDisplacement(std::size_t j, std::size_t atom, int component, double value) {
        if (atom >= atomCount_)
            return;
        Atom& d = modes_[j].displacements[atom];
        (component == 0 ? d.x : component == 1 ? d.y : d.z) = value;
    }
    void appendTo(std::vector<VibrationMode>& modes) {
        for (std::size_t j = 0; j < count_; ++j)
            modes.push_back(std::move(modes_[j]));
        count_ = 0;
    }

private:
    std::size_t atomCount_;
    std::array<VibrationMode, maxModesPerBlock> modes_;
    std::size_t count_ = 0;
};

// Reads the next line unless the last one read is still to be looked at.
bool nextUnlessPending(OutputScan& scan, bool& pending, std::size_t limit = resultLineLimit) {
    if (pending) {
        pending = false;
        return true;
    }
    return scan.next(limit);
}

bool isAxis(std::string_view field) {
    return field == "X" || field == "Y" || field == "Z";
}

bool allIntegers(const text::Fields& f) {
    for (std::size_t i = 0; i < f.size(); ++i)
        if (!isInteger(f[i]))
            return false;
    return true;
}

// A row label of the Sayvetz tables, alone or with the first value glued to it when that
// value fills its column ("Z-55.01752621", "TOTAL122.09231797").
bool isSayvetzLabel(std::string_view field) {
    for (const std::string_view label : {"X", "Y", "Z", "TOTAL"})
        if (field.substr(0, label.size()) == label &&
            (field.size() == label.size() || text::parseFloat(field.substr(label.size()))))
            return true;
    return false;
}

// Lines GAMESS prints around and between its blocks of five modes: blank lines, the unit
// lines (a Raman run adds one), the "not a stationary point" banner, the mode numbers, the
// Sayvetz tables.
bool isGamessFiller(std::string_view line) {
    const text::Fields f(line);
    return f.size() == 0 || f[0][0] == '*' || contains(line, "REDUCED MASSES") ||
           contains(line, "RAMAN INTENSITIES") || contains(line, "RAMAN ACTIVITIES") ||
           contains(line, "SAYVETZ") || isSayvetzLabel(f[0]) || allIntegers(f);
}

// The IR intensity row of a GAMESS block: "IR INTENSITY:", or "INTENSITY:" alone in older
// versions; not the "RAMAN INTENSITY:" row of Raman runs. 2 for the first, 1 for the
// second, 0 for any other line.
int gamessIntensityRow(std::string_view line) {
    const std::size_t at = line.find("INTENSITY:");
    if (at == std::string_view::npos)
        return 0;
    const text::Fields label(line.substr(0, at));
    if (label.size() == 1 && label[0] == "IR")
        return 2;
    return label.size() == 0 ? 1 : 0;
}

// Mode number of column `column`: as printed in `numbers`, else the running count.
int modeNumber(const text::Fields& numbers, std::size_t column, int modesBefore) {
    if (isInteger(numbers[column]))
        if (const auto printed = text::parseInt(numbers[column]))
            return *printed;
    return modesBefore + static_cast<int>(column) + 1;
}

// The mode numbers that the tables print above a block's frequencies (on a line of their
// own, or after MOPAC's "Root No."), kept while the lines between are read.
class ModeNumbersLine {
public:
    // Keeps the line when it holds integers and nothing else.
    void offer(std::string_view line) {
        const text::Fields f(line);
        if (f.size() == 0 || !allIntegers(f))
            return;
        length_ = std::min(line.size(), text_.size());
        line.copy(text_.data(), length_);
    }
    int number(std::size_t column, int modesBefore) const {
        return modeNumber(fields(), column, modesBefore);
    }
    std::size_t count() const { return fields().size(); }

private:
    text::Fields fields() const { return text::Fields(std::string_view(text_.data(), length_)); }

    std::array<char, mopacLineLimit> text_{};
    std::size_t length_ = 0;
};

// A displacement row: an axis label followed by one value per mode of the block.
bool isGamessModeRow(const text::Fields& f, std::size_t modeCount) {
    return f.size() >= modeCount + 1 && isAxis(f[f.size() - modeCount - 1]);
}

bool isGaussianAtomHeading(std::string_view line) {
    const text::Fields f(line);
    return f[0] == "Atom" && f[1] == "AN";
}

AtomForce forceAt(int atomicNumber, const text::Fields& f, std::size_t firstComponent) {
    AtomForce force;
    force.atomicNumber = atomicNumber;
    force.x = realField(f[firstComponent]);
    force.y = realField(f[firstComponent + 1]);
    force.z = realField(f[firstComponent + 2]);
    return force;
}

// The modes belong to the geometry their table follows: the last frame read so far.
void noteModesFrame(Molecule& m) {
    m.modesFrame = m.frames.empty() ? 0 : m.frames.size() - 1;
}

// Turns the displacements of modes[first...] by `rotation`.
void turnModes(const Eigen::Matrix3d& rotation, Molecule& m, std::size_t first) {
    for (std::size_t j = first; j < m.modes.size(); ++j)
        for (Atom& d : m.modes[j].displacements) {
            const Eigen::Vector3d turned = rotation * Eigen::Vector3d(d.x, d.y, d.z);
            d.x = turned.x();
            d.y = turned.y();
            d.z = turned.z();
        }
}

// Gaussian prints modes in its standard orientation. When the frames come from input
// orientation tables, the modes of modes[first...] are turned by the rotation that carries
// the standard table of the frequency step onto its input table.
void turnIntoInputAxes(OutputScan& scan, std::size_t first) {
    const ScanState& state = scan.state();
    const std::vector<Position> from = standardTablePositions(state);
    const auto& to = state.inputTable;
    if (state.orientation != Orientation::input || from.size() != to.size() || from.size() < 2)
        return;
    std::vector<Eigen::Vector3d> a, b;
    for (std::size_t i = 0; i < from.size(); ++i) {
        a.emplace_back(from[i].x, from[i].y, from[i].z);
        b.emplace_back(to[i].x, to[i].y, to[i].z);
    }
    turnModes(rotationFitting(a, b), scan.molecule, first);
}

void storeForce(Molecule& m, std::size_t index, const AtomForce& force) {
    if (!m.hasForces)
        m.forces.push_back(force);
    else if (index < m.forces.size())
        m.forces[index] = force;
}

// The force on a periodic run's translation vector: its atomic number -2 and three
// components, without a centre number.
bool isTranslationVectorRow(const text::Fields& f) {
    return f.size() == 4 && f[0] == "-2";
}

// Per-atom rows after `headerLines`: one row for each atom of the document, fewer when the
// table ends first (a line that does not start with the atom's number). A translation
// vector's row belongs to the cell, not to an atom, and is passed over.
template <typename RowToForce>
void readForceRows(OutputScan& scan, int headerLines, RowToForce rowToForce) {
    Molecule& m = scan.molecule;
    scan.skip(headerLines, resultLineLimit);
    const std::size_t atomCount = m.atoms.size();
    std::vector<AtomForce> block;
    // Each geometry of an optimisation keeps its block: grown row by row it took five
    // allocations where one does.
    block.reserve(atomCount);
    for (std::size_t i = 0; i < atomCount && scan.next(resultLineLimit);) {
        const text::Fields f(scan.line());
        if (isTranslationVectorRow(f))
            continue;
        if (!isInteger(f[0]))
            break;
        block.push_back(rowToForce(f));
        storeForce(m, i++, block.back());
    }
    m.hasForces = 1;
    // The block is printed for the geometry before it.
    if (!m.frames.empty())
        m.frames.back().forces = std::move(block);
}

} // namespace

//      FREQUENCIES IN CM**-1, IR INTENSITIES IN DEBYE**2/AMU-ANGSTROM**2,
//      REDUCED MASSES IN AMU.
//  (blank line; a banner of asterisks when the point is not stationary)
//                           1           2           3           4           5
//        FREQUENCY:       825.18 I      0.02        0.02        0.02        0.02
//         SYMMETRY:         A           A           A           A           A
//     REDUCED MASS:     12.84814    12.84814    13.00154    13.00154    13.00153
//     IR INTENSITY:      0.02858     0.02858     0.88725     0.88725     0.88725
//  (blank line)
//   1   C            X  0.00000000  0.21184035  0.00000000  0.19610456  0.00000000
//                    Y  0.21184035  0.00000000  0.19610456  0.00000000  0.00000000
//                    Z  0.00000000  0.00000000  0.00000000  0.00000000  0.19610456
//  (blank line, Sayvetz tables, blank line, the next block's mode numbers ...)
// "I" after a frequency marks it imaginary; the frequency is kept as printed. A Raman run
// adds a unit line after the marker and "RAMAN INTENSITY:" and "DEPOLARIZATION:" rows.
// Modes that the preceding "MODES 1 TO 6 ARE TAKEN AS ROTATIONS AND TRANSLATIONS." names are
// marked so.
void readGamessModes(OutputScan& scan) {
    Molecule& m = scan.molecule;
    ModeBlock block(m.atoms.size());
    const std::size_t firstMode = m.modes.size();
    bool pending = false;
    for (;;) {
        bool found = false;
        ModeNumbersLine numbers;
        for (int k = 0; k < 32 && nextUnlessPending(scan, pending); ++k) {
            const std::string_view line = scan.line();
            found = contains(line, "FREQUENCY:");
            if (found || !isGamessFiller(line))
                break;
            numbers.offer(line);
        }
        if (!found)
            break;
        const int modesBefore = static_cast<int>(m.modes.size() - firstMode);
        const text::Fields frequencies(after(scan.line(), "FREQUENCY:"));
        for (std::size_t i = 0; i < frequencies.size(); ++i) {
            if (frequencies[i] == "I" && block.size() > 0)
                block[block.size() - 1].imaginary = 1;
            else if (const auto value = text::parseFloat(frequencies[i]))
                block.add(static_cast<double>(*value));
        }
        if (block.size() == 0)
            break;
        for (std::size_t j = 0; j < block.size(); ++j) {
            VibrationMode& mode = block[j];
            mode.number = numbers.number(j, modesBefore);
            mode.translationOrRotation = scan.rigidModesLast > 0 &&
                                         mode.number >= scan.rigidModesFirst &&
                                         mode.number <= scan.rigidModesLast;
        }
        // Labelled lines up to the blank line before the displacements.
        int intensityRow = 0;
        while (scan.next(resultLineLimit) && !scan.blank()) {
            if (isGamessModeRow(text::Fields(scan.line()), block.size())) {
                pending = true;
                break;
            }
            const int row = gamessIntensityRow(scan.line());
            if (row == 0 || row < intensityRow)
                continue;
            intensityRow = row;
            const text::Fields intensities(after(scan.line(), "INTENSITY:"));
            for (std::size_t j = 0; j < block.size(); ++j) {
                block[j].intensity = realField(intensities[j]);
                block[j].intensityKind = IntensityKind::debyeSquaredPerAmuAngstromSquared;
            }
        }
        // Three rows (x, y, z) per atom; the values are the last fields of each row.
        for (std::size_t row = 0; nextUnlessPending(scan, pending); ++row) {
            const text::Fields f(scan.line());
            const std::size_t n = block.size();
            if (!isGamessModeRow(f, n)) {
                pending = true;
                break;
            }
            for (std::size_t j = 0; j < n; ++j)
                block.setDisplacement(j, row / 3, static_cast<int>(row % 3),
                                      realField(f[f.size() - n + j]));
        }
        block.appendTo(m.modes);
    }
    // The statement belongs to this table only.
    scan.rigidModesFirst = scan.rigidModesLast = 0;
    m.hasVibrations = 1;
    noteModesFrame(m);
}

//  MODES 1 TO 6 ARE TAKEN AS ROTATIONS AND TRANSLATIONS.
// GAMESS prints all 3N modes and says, before the table, which of them it projects out.
void readGamessRigidModes(OutputScan& scan) {
    const text::Fields f(scan.line());
    if (f[0] != "MODES" || f[2] != "TO")
        return;
    scan.rigidModesFirst = intField(f[1]);
    scan.rigidModesLast = intField(f[3]);
}

//  (marker line: "... reduced masses (AMU), force constants (mDyne/A) and normal coordinates:")
//                       1                      2                      3
//                       A                      A                      A
//  Frequencies --    129.5512               170.6681              -231.4278
//  Red. masses --      1.2616                 2.6902                 4.4097
//  Frc consts  --      0.0125                 0.0462                 0.1392
//  IR Inten    --      3.1499                 3.2259                 0.3196
//  (Raman, depolarisation or IRC coupling lines in some runs)
//   Atom  AN      X      Y      Z        X      Y      Z        X      Y      Z
//      1   6     0.00   0.00  -0.06     0.00   0.01   0.19     0.03  -0.11   0.01
//  (next group of three, or the end of the table)
// A negative frequency is imaginary and stored as its absolute value. The high-precision
// table of freq=hpmodes ("Frequencies ---") repeats the usual one, which follows it, and is
// not read.
void readGaussianModes(OutputScan& scan) {
    Molecule& m = scan.molecule;
    ModeBlock block(m.atoms.size());
    const std::size_t firstMode = m.modes.size();
    bool pending = false;
    for (;;) {
        bool found = false;
        ModeNumbersLine numbers;
        for (int k = 0; k < 4 && nextUnlessPending(scan, pending); ++k) {
            const std::string_view line = scan.line();
            if (scan.blank() || contains(line, "Frequencies ---"))
                break;
            found = contains(line, "Frequencies --");
            if (found)
                break;
            numbers.offer(line);
        }
        if (!found)
            break;
        const int modesBefore = static_cast<int>(m.modes.size() - firstMode);
        const text::Fields frequencies(after(scan.line(), "--"));
        for (std::size_t j = 0; j < frequencies.size(); ++j) {
            const double value = realField(frequencies[j]);
            if (!block.add(std::fabs(value)))
                break;
            block[j].imaginary = value < 0.0 ? 1 : 0;
            block[j].number = numbers.number(j, modesBefore);
        }
        bool heading = false;
        for (int k = 0; k < 16 && scan.next(resultLineLimit) && !scan.blank(); ++k) {
            heading = isGaussianAtomHeading(scan.line());
            if (heading)
                break;
            if (!contains(scan.line(), "IR Inten"))
                continue;
            const text::Fields intensities(after(scan.line(), "--"));
            for (std::size_t j = 0; j < block.size(); ++j) {
                block[j].intensity = realField(intensities[j]);
                block[j].intensityKind = IntensityKind::kmPerMol;
            }
        }
        // One row per atom: center number, atomic number, then x, y, z of each mode.
        for (std::size_t row = 0; heading && scan.next(resultLineLimit); ++row) {
            const text::Fields f(scan.line());
            const std::size_t n = block.size();
            if (!isInteger(f[0]) || !isInteger(f[1]) || f.size() < 2 + 3 * n) {
                pending = true;
                break;
            }
            for (std::size_t j = 0; j < n; ++j)
                for (int c = 0; c < 3; ++c)
                    block.setDisplacement(j, row, c,
                                          realField(f[2 + 3 * j + static_cast<std::size_t>(c)]));
        }
        block.appendTo(m.modes);
        if (!heading)
            break;
    }
    turnIntoInputAxes(scan, firstMode);
    m.hasVibrations = 1;
    noteModesFrame(m);
}

//                                  GRADIENT (HARTREE/BOHR)
//                                  -----------------------
//         ATOM     ZNUC       DE/DX         DE/DY         DE/DZ
//  --------------------------------------------------------------
//   1  O            8.0     0.0000000     0.0000000     0.0000125
void readGamessGradient(OutputScan& scan) {
    readForceRows(scan, 3, [](const text::Fields& f) {
        return forceAt(elementFromCharge(realField(f[2])), f, 3);
    });
    scan.molecule.forcesAreGradients = 1;
}

//  Center     Atomic                   Forces (Hartrees/Bohr)
//  Number     Number              X              Y              Z
//  -------------------------------------------------------------------
//     1          7          -0.000099357    0.000000000    0.000269843
void readGaussianForces(OutputScan& scan) {
    readForceRows(scan, 2, [](const text::Fields& f) { return forceAt(intField(f[1]), f, 2); });
    scan.molecule.forcesAreGradients = 0;
}

//           ORIENTATION OF MOLECULE IN FORCE CALCULATION
//  (blank line)
//     NO.       ATOM         X         Y         Z
//  (blank line)
//      1          S       0.0155    2.0852    0.7207
//  (blank line)
// MOPAC moves the molecule to its principal axes for a force calculation and prints the
// normal modes in these axes; they are turned into the document's axes when read.
void readMopacForceOrientation(OutputScan& scan) {
    std::vector<Atom>& orientation = scan.forceOrientation;
    orientation.clear();
    bool haveRow = false;
    for (int k = 0; k < 4 && !haveRow && scan.next(mopacLineLimit); ++k)
        haveRow = isInteger(text::Fields(scan.line())[0]);
    while (haveRow) {
        const text::Fields f(scan.line());
        Atom atom;
        atom.x = realField(f[2]);
        atom.y = realField(f[3]);
        atom.z = realField(f[4]);
        orientation.push_back(atom);
        haveRow = scan.next(mopacLineLimit) && isInteger(text::Fields(scan.line())[0]);
    }
}

namespace {

// Turns the displacements of modes[first...] from the axes of the force calculation into
// those of the document's geometry, by the rotation that best fits the one onto the other.
void turnIntoDocumentAxes(const std::vector<Atom>& forceOrientation, Molecule& m,
                          std::size_t first) {
    if (forceOrientation.size() != m.atoms.size() || m.atoms.size() < 2)
        return;
    std::vector<Eigen::Vector3d> from, to;
    for (std::size_t i = 0; i < m.atoms.size(); ++i) {
        from.emplace_back(forceOrientation[i].x, forceOrientation[i].y, forceOrientation[i].z);
        to.emplace_back(m.atoms[i].x, m.atoms[i].y, m.atoms[i].z);
    }
    turnModes(rotationFitting(from, to), m, first);
}

bool allNumbers(const text::Fields& f) {
    for (std::size_t i = 0; i < f.size(); ++i)
        if (!text::parseFloat(f[i]))
            return false;
    return true;
}

} // namespace

//           NORMAL COORDINATE ANALYSIS (Total motion = 1 Angstrom)
//  (two blank lines)
//    Root No.       1         2         3
//  (blank line)
//                  1 A1      1 B2      2 A1
//  (blank line)
//                 1397.9    2809.4    2857.2
//  (a line of blanks)
//            1   -0.0320   -0.0379   -0.0158
//  (rows 1 to 3N: x, y, z of atom 1, then of atom 2 ...; two blank lines; the next group)
// Up to eight modes per group; a negative frequency is imaginary. The headings of GAMESS's
// "NORMAL COORDINATE ANALYSIS IN THE HARMONIC APPROXIMATION" and "END OF NORMAL COORDINATE
// ANALYSIS" start no table.
void readMopacModes(OutputScan& scan) {
    const std::string_view heading = "NORMAL COORDINATE ANALYSIS";
    const std::string_view line = text::trimLeft(scan.line());
    const std::string_view rest =
        text::trimLeft(line.substr(std::min(heading.size(), line.size())));
    if (line.substr(0, heading.size()) != heading || (!rest.empty() && rest[0] != '('))
        return;
    Molecule& m = scan.molecule;
    ModeBlock block(m.atoms.size());
    const std::size_t firstMode = m.modes.size();
    bool pending = false;
    for (;;) {
        bool found = false;
        for (int k = 0; k < 4 && nextUnlessPending(scan, pending, mopacLineLimit); ++k) {
            found = contains(scan.line(), "Root No.");
            if (found || text::Fields(scan.line()).size() > 0)
                break;
        }
        if (!found)
            break;
        ModeNumbersLine numbers;
        numbers.offer(after(scan.line(), "Root No."));
        const int modesBefore = static_cast<int>(m.modes.size() - firstMode);
        // The frequencies: the first line of exactly one number per root (the symmetry line
        // before it holds two fields per root).
        bool haveFrequencies = false;
        for (int k = 0; k < 6 && !haveFrequencies && scan.next(mopacLineLimit); ++k) {
            const text::Fields f(scan.line());
            haveFrequencies = f.size() == numbers.count() && f.size() > 0 && allNumbers(f);
        }
        if (!haveFrequencies)
            break;
        const text::Fields frequencies(scan.line());
        for (std::size_t j = 0; j < frequencies.size(); ++j) {
            const double value = realField(frequencies[j]);
            if (!block.add(std::fabs(value)))
                break;
            block[j].imaginary = value < 0.0 ? 1 : 0;
            block[j].number = numbers.number(j, modesBefore);
            block[j].intensityKind = IntensityKind::mopacTransitionDipole;
        }
        // Coordinate rows, after blank lines or a line of blanks.
        bool inRows = false;
        for (int blanks = 0; scan.next(mopacLineLimit);) {
            const text::Fields f(scan.line());
            if (f.size() == 0) {
                if (inRows || ++blanks > 3)
                    break;
                continue;
            }
            const auto coordinate = text::parseInt(f[0]);
            if (!isInteger(f[0]) || !coordinate || f.size() < block.size() + 1) {
                pending = true;
                break;
            }
            inRows = true;
            if (*coordinate < 1)
                continue;
            const auto index = static_cast<std::size_t>(*coordinate - 1);
            for (std::size_t j = 0; j < block.size(); ++j)
                block.setDisplacement(j, index / 3, static_cast<int>(index % 3),
                                      realField(f[1 + j]));
        }
        block.appendTo(m.modes);
    }
    turnIntoDocumentAxes(scan.forceOrientation, m, firstMode);
    m.hasVibrations = 1;
    noteModesFrame(m);
}

namespace {

// Mode `number` among the modes from `first` on, appended (without displacements) when no
// normal-coordinate table gave it.
VibrationMode* mopacMode(Molecule& m, std::size_t first, int number) {
    if (number < 1)
        return nullptr;
    const std::size_t guess = first + static_cast<std::size_t>(number - 1);
    if (guess < m.modes.size() && m.modes[guess].number == number)
        return &m.modes[guess];
    for (std::size_t j = first; j < m.modes.size(); ++j)
        if (m.modes[j].number == number)
            return &m.modes[j];
    VibrationMode mode;
    mode.number = number;
    mode.intensityKind = IntensityKind::mopacTransitionDipole;
    mode.displacements.assign(m.atoms.size(), Atom{});
    m.modes.push_back(std::move(mode));
    m.hasVibrations = 1;
    noteModesFrame(m);
    return &m.modes.back();
}

} // namespace

//           DESCRIPTION OF VIBRATIONS
//  (two blank lines)
//  VIBRATION    1    1A1      ATOM PAIR        ENERGY CONTRIBUTION    RADIAL
//  FREQ.      1397.86        O  1 --  H  3          +50.1% ( 56.9%)     9.7%
//  T-DIPOLE    0.5294        O  1 --  H  2          +49.9% ( 56.8%)     9.5%
//  TRAVEL      0.1687
//  RED. MASS   0.5464
//  EFF. MASS   1.6945
//  (blank line, the next vibration)
// Each vibration goes to the mode of that number in the normal-coordinate table before it
// (the modes since the last mode of another kind); its frequency, printed to more digits
// there, replaces the table's. T-DIPOLE is kept as printed as the mode's intensity.
void readMopacVibrationDescriptions(OutputScan& scan) {
    Molecule& m = scan.molecule;
    std::size_t first = m.modes.size();
    while (first > 0 && m.modes[first - 1].intensityKind == IntensityKind::mopacTransitionDipole)
        --first;
    VibrationMode* mode = nullptr;
    for (int blanks = 0; blanks < 4 && scan.next(mopacLineLimit);) {
        const text::Fields f(scan.line());
        if (f.size() == 0) {
            ++blanks;
            continue;
        }
        blanks = 0;
        if (f[0] == "VIBRATION") {
            mode = isInteger(f[1]) ? mopacMode(m, first, intField(f[1])) : nullptr;
            continue;
        }
        if (f[0] == "RED." || f[0] == "EFF.")
            continue;
        const bool known = f[0] == "FREQ." || f[0] == "T-DIPOLE" || f[0] == "TRAVEL";
        if (!known)
            break;
        if (!mode)
            continue;
        const double value = realField(f[1]);
        if (f[0] == "FREQ.") {
            mode->frequency = std::fabs(value);
            mode->imaginary = value < 0.0 ? 1 : 0;
        } else if (f[0] == "T-DIPOLE") {
            mode->intensity = value;
        } else {
            mode->travel = value;
        }
    }
}

} // namespace output
