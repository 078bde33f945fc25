// Geometry blocks of output files: GAMESS tables in bohr and in angstrom, Gaussian
// orientation tables, MOPAC Cartesian coordinates and XYZ dump blocks.
#include "readers/outputs/OutputBlocks.h"

namespace output {
namespace {

constexpr double angstromPerBohr = 0.529177249;

Atom atomAt(int atomicNumber, const text::Fields& f, std::size_t firstCoordinate, double scale) {
    Atom atom;
    atom.atomicNumber = atomicNumber;
    atom.x = realField(f[firstCoordinate]) * scale;
    atom.y = realField(f[firstCoordinate + 1]) * scale;
    atom.z = realField(f[firstCoordinate + 2]) * scale;
    return atom;
}

// A table row of GAMESS: label, nuclear charge, x, y, z.
Atom gamessAtom(std::string_view row, double scale) {
    const text::Fields f(row);
    return atomAt(elementFromCharge(realField(f[1])), f, 2, scale);
}

// Periodic runs print their translation vectors as rows of atomic number -2 ("Tv").
constexpr int translationVectorNumber = -2;

// The rule of dashes that closes the table. Rows start with the centre number; looking
// only at the start of the line spares a search through rows full of minus signs.
bool isRule(std::string_view line) {
    return startsWith(text::trimLeft(line), "------------------");
}

// The rows of a Gaussian orientation table, up to its closing rule; with `store` they give a
// frame. Rows whose atomic number is below 1 are dummy atoms; `skipDummies` leaves them out.
// Translation-vector rows are never atoms: they give the document's lattice vectors. The
// atoms' positions go to `table` either way (its room kept from one table to the next).
void readOrientationRows(OutputScan& scan, bool skipDummies, bool store,
                         std::vector<Position>& table) {
    table.clear();
    std::size_t index = 0;
    if (store)
        scan.molecule.latticeVectors.clear();
    while (scan.next(tableLineLimit) && !scan.blank() && !isRule(scan.line())) {
        const text::Fields f(scan.line());
        const int atomicNumber = intField(f[1]);
        const Atom atom = atomAt(atomicNumber, f, 3, 1.0);
        if (atomicNumber == translationVectorNumber) {
            auto& vectors = scan.molecule.latticeVectors;
            if (store && vectors.size() < 3) // a cell has at most three
                vectors.push_back({atom.x, atom.y, atom.z});
            continue;
        }
        if (atomicNumber >= 1)
            table.push_back({atom.x, atom.y, atom.z});
        if (store && (!skipDummies || atomicNumber >= 1))
            scan.storeFrameAtom(index++, atom);
    }
    if (store)
        scan.endFrame();
}

// The rows of a standard table that does not give the frames, kept as they are: their axes
// are the ones the normal modes are printed in.
void keepStandardRows(OutputScan& scan) {
    std::string& rows = scan.state().standardRows;
    rows.clear();
    while (scan.next(tableLineLimit) && !scan.blank() && !isRule(scan.line())) {
        rows.append(scan.line());
        rows.push_back('\n');
    }
}

void readOrientation(OutputScan& scan, Orientation kind) {
    const bool store = scan.acceptOrientation(kind);
    if (!store && kind != Orientation::standard)
        return;
    scan.skip(4, tableLineLimit);
    ScanState& state = scan.state();
    if (!store) {
        keepStandardRows(scan);
        return;
    }
    // Modes are turned only when input tables give the frames.
    state.standardRows.clear();
    if (kind == Orientation::input) {
        readOrientationRows(scan, false, store, state.inputTable);
    } else {
        std::vector<Position> unused;
        readOrientationRows(scan, true, store, unused);
    }
}

// A MOPAC coordinate row: number, element symbol, x, y, z.
bool isCartesianRow(const text::Fields& f) {
    return f.size() >= 5 && isInteger(f[0]) && !f[1].empty() &&
           ((f[1][0] >= 'A' && f[1][0] <= 'Z') || (f[1][0] >= 'a' && f[1][0] <= 'z')) &&
           text::parseFloat(f[2]) && text::parseFloat(f[3]) && text::parseFloat(f[4]);
}

} // namespace

std::vector<Position> standardTablePositions(const ScanState& state) {
    std::vector<Position> table;
    std::string_view rows = state.standardRows;
    while (!rows.empty()) {
        const std::size_t end = rows.find('\n');
        const text::Fields f(rows.substr(0, end));
        rows = end == std::string_view::npos ? std::string_view{} : rows.substr(end + 1);
        const int atomicNumber = intField(f[1]);
        if (atomicNumber < 1)
            continue;
        const Atom atom = atomAt(atomicNumber, f, 3, 1.0);
        table.push_back({atom.x, atom.y, atom.z});
    }
    return table;
}

//  ATOM      ATOMIC                      COORDINATES (BOHR)
//            CHARGE         X                   Y                   Z
//  O           8.0     0.0000000000        0.0000000000       -0.1230030643
//  H           1.0    -1.4194773039        0.0000000000        0.9760736947
//  (blank line)
void readBohrGeometry(OutputScan& scan) {
    scan.noteOtherGeometry();
    scan.skip(1, tableLineLimit);
    for (std::size_t i = 0; scan.next(tableLineLimit) && !scan.blank(); ++i)
        scan.storeFrameAtom(i, gamessAtom(scan.line(), angstromPerBohr));
    scan.endFrame();
}

//  COORDINATES OF ALL ATOMS ARE (ANGS)
//    ATOM   CHARGE       X              Y              Z
//  ------------------------------------------------------------
//  O           8.0   0.0000000000   0.0000000000  -0.1012186151
//  (blank line, or the next " COORDINATES OF" heading)
void readAngstromGeometry(OutputScan& scan) {
    scan.noteOtherGeometry();
    scan.skip(2, tableLineLimit);
    for (std::size_t i = 0;
         scan.next(tableLineLimit) && !scan.blank() && !contains(scan.line(), " COORDINATES OF");
         ++i)
        scan.storeFrameAtom(i, gamessAtom(scan.line(), 1.0));
    scan.endFrame();
}

//                           Input orientation:
//  ---------------------------------------------------------------------
//  Center     Atomic     Atomic              Coordinates (Angstroms)
//  Number     Number      Type              X           Y           Z
//  ---------------------------------------------------------------------
//     1          7             0        0.496460    0.000000    1.134544
//  ---------------------------------------------------------------------
void readInputOrientation(OutputScan& scan) {
    readOrientation(scan, Orientation::input);
}

// The same table headed "Standard orientation:" or "Z-Matrix orientation:". Gaussian prints
// no "Input orientation:" for Z-matrix input or terse output, and these then give the frames.
void readStandardOrientation(OutputScan& scan) {
    readOrientation(scan, Orientation::standard);
}
void readZMatrixOrientation(OutputScan& scan) {
    readOrientation(scan, Orientation::zMatrix);
}

//           CARTESIAN COORDINATES
//  (blank line)
//     NO.       ATOM         X         Y         Z         (the final table has no heading)
//  (blank line)
//      1         C        0.2695    1.4101    0.0000
//  (blank line)
// Only a line that holds nothing but the heading starts a table: the keyword echo
// "PRINT CARTESIAN COORDINATES" and "FORCE CONSTANT IN CARTESIAN COORDINATES" do not.
void readCartesianCoordinates(OutputScan& scan) {
    const std::string_view heading = "CARTESIAN COORDINATES";
    std::string_view line = text::trimLeft(scan.line());
    while (!line.empty() && text::isBlank(line.back()))
        line.remove_suffix(1);
    if (line != heading)
        return;
    scan.noteOtherGeometry();
    // The rows start at the first line shaped like one, after at most three heading lines.
    bool haveRow = false;
    for (int k = 0; k < 4 && !haveRow && scan.next(tableLineLimit); ++k)
        haveRow = isCartesianRow(text::Fields(scan.line()));
    for (std::size_t i = 0; haveRow; ++i) {
        const text::Fields f(scan.line());
        scan.storeFrameAtom(i, atomAt(atomicNumberFromSymbol(f[1], 1), f, 2, 1.0));
        haveRow = scan.next(tableLineLimit) && !scan.blank();
    }
    scan.endFrame();
}

//  Dump information in style XYZ to output
//  (two lines of any kind)
//  3                       <- atom count
//  O   0.000000   0.000000   0.117300
//  H   0.000000   0.757200  -0.469200
//  8   ...                 <- a number in place of the symbol
void readXyzDump(OutputScan& scan) {
    scan.noteOtherGeometry();
    scan.skip(2, dumpLineLimit);
    scan.next(dumpLineLimit);
    const int count = intField(scan.line());
    for (int i = 0; i < count && scan.next(dumpLineLimit); ++i) {
        const text::Fields f(scan.line());
        const auto number = text::parseInt(f[0]);
        const int atomicNumber = number && *number > 0 ? *number : atomicNumberFromSymbol(f[0], 1);
        scan.molecule.atoms.push_back(atomAt(atomicNumber, f, 1, 1.0));
    }
    scan.molecule.hasGeometry = 1;
}

} // namespace output
