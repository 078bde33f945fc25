// Normal modes of frequency calculations (GAMESS and Gaussian tables), and the per-atom
// gradient (GAMESS) or force (Gaussian) tables.
//
// The frequency tables are read by their labels rather than by line counts and columns:
// the programs put a varying number of labelled lines (symmetry, reduced mass, Raman,
// depolarisation, IRC coupling) between the frequencies and the displacements, and move
// their columns from version to version. A table stores exactly the modes it prints.
#include <array>
#include <cmath>

#include "readers/OutputBlocks.h"

namespace output {
namespace {

// GAMESS prints five modes per block and Gaussian three; further columns are not read.
constexpr std::size_t maxModesPerBlock = 8;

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
bool nextUnlessPending(OutputScan& scan, bool& pending) {
    if (pending) {
        pending = false;
        return true;
    }
    return scan.next(resultLineLimit);
}

bool isAxis(std::string_view field) {
    return field == "X" || field == "Y" || field == "Z";
}

// Lines GAMESS prints around and between its blocks of five modes: blank lines, the unit
// line, the "not a stationary point" banner, the mode numbers, the Sayvetz tables.
bool isGamessFiller(std::string_view line) {
    const text::Fields f(line);
    if (f.size() == 0 || f[0][0] == '*' || contains(line, "REDUCED MASSES") ||
        contains(line, "SAYVETZ") || isAxis(f[0]) || f[0] == "TOTAL")
        return true;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (!isInteger(f[i]))
            return false;
    return true;
}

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

void storeForce(Molecule& m, std::size_t index, const AtomForce& force) {
    if (!m.hasForces)
        m.forces.push_back(force);
    else if (index < m.forces.size())
        m.forces[index] = force;
}

// Per-atom rows after `headerLines`: one row for each atom of the document, fewer when the
// table ends first (a line that does not start with the atom's number).
template <typename RowToForce>
void readForceRows(OutputScan& scan, int headerLines, RowToForce rowToForce) {
    Molecule& m = scan.molecule;
    scan.skip(headerLines, resultLineLimit);
    const std::size_t atomCount = m.atoms.size();
    for (std::size_t i = 0; i < atomCount && scan.next(resultLineLimit); ++i) {
        const text::Fields f(scan.line());
        if (!isInteger(f[0]))
            break;
        storeForce(m, i, rowToForce(f));
    }
    m.hasForces = 1;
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
// "I" after a frequency marks it imaginary; the frequency is kept as printed.
void readGamessModes(OutputScan& scan) {
    Molecule& m = scan.molecule;
    ModeBlock block(m.atoms.size());
    bool pending = false;
    for (;;) {
        bool found = false;
        for (int k = 0; k < 32 && nextUnlessPending(scan, pending); ++k) {
            found = contains(scan.line(), "FREQUENCY:");
            if (found || !isGamessFiller(scan.line()))
                break;
        }
        if (!found)
            break;
        const text::Fields frequencies(after(scan.line(), "FREQUENCY:"));
        for (std::size_t i = 0; i < frequencies.size(); ++i) {
            if (frequencies[i] == "I" && block.size() > 0)
                block[block.size() - 1].imaginary = 1;
            else if (const auto value = text::parseFloat(frequencies[i]))
                block.add(static_cast<double>(*value));
        }
        if (block.size() == 0)
            break;
        // Labelled lines up to the blank line before the displacements.
        while (scan.next(resultLineLimit) && !scan.blank()) {
            if (isGamessModeRow(text::Fields(scan.line()), block.size())) {
                pending = true;
                break;
            }
            if (!contains(scan.line(), "INTENSITY:"))
                continue;
            const text::Fields intensities(after(scan.line(), "INTENSITY:"));
            for (std::size_t j = 0; j < block.size(); ++j)
                block[j].intensity = realField(intensities[j]);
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
    m.hasVibrations = 1;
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
    bool pending = false;
    for (;;) {
        bool found = false;
        for (int k = 0; k < 4 && nextUnlessPending(scan, pending); ++k) {
            const std::string_view line = scan.line();
            if (scan.blank() || contains(line, "Frequencies ---"))
                break;
            found = contains(line, "Frequencies --");
            if (found)
                break;
        }
        if (!found)
            break;
        const text::Fields frequencies(after(scan.line(), "--"));
        for (std::size_t j = 0; j < frequencies.size(); ++j) {
            const double value = realField(frequencies[j]);
            if (!block.add(std::fabs(value)))
                break;
            block[j].imaginary = value < 0.0 ? 1 : 0;
        }
        bool heading = false;
        for (int k = 0; k < 16 && scan.next(resultLineLimit) && !scan.blank(); ++k) {
            heading = isGaussianAtomHeading(scan.line());
            if (heading)
                break;
            if (!contains(scan.line(), "IR Inten"))
                continue;
            const text::Fields intensities(after(scan.line(), "--"));
            for (std::size_t j = 0; j < block.size(); ++j)
                block[j].intensity = realField(intensities[j]);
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
    m.hasVibrations = 1;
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
}

//  Center     Atomic                   Forces (Hartrees/Bohr)
//  Number     Number              X              Y              Z
//  -------------------------------------------------------------------
//     1          7          -0.000099357    0.000000000    0.000269843
void readGaussianForces(OutputScan& scan) {
    readForceRows(scan, 2, [](const text::Fields& f) { return forceAt(intField(f[1]), f, 2); });
}

} // namespace output
