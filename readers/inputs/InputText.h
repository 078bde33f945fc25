// Internal to the input readers: the text of an input file, the parts every program's input
// shares (atom labels, numbers that may be variables, a Z-matrix), and what a reader hands back.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Molecule.h"
#include "readers/TextFields.h"

namespace input {

constexpr double bohrInAngstrom = 0.529177210903;

struct Line {
    std::string text; // without its line end
    int number = 0;   // 1-based
};

// An input file's lines, read whole: inputs are small. Nothing when the file cannot be read.
std::optional<std::vector<Line>> loadLines(const std::string& path);

std::string lowerCase(std::string_view s);
std::string_view trimmed(std::string_view s);
bool startsWithNoCase(std::string_view s, std::string_view prefix);
// Fields split at blanks and at the separators given (commas for most programs).
std::vector<std::string> splitFields(std::string_view s, std::string_view separators = ",");
// A number in Fortran's manner too ("1.0D-3", "2.").
std::optional<double> parseNumber(std::string_view s);

// What an atom label names. Programs write the element in either case and follow it with a
// number or a tag ("C12", "CL", "C(Iso=13)", "H-Bq", "H:", "@He", "Gh(C)"); a dummy ("X",
// "Xx", "DA") only places other atoms; a ghost carries basis functions but no nucleus.
struct LabelElement {
    int atomicNumber = 0;
    bool dummy = false;
    bool ghost = false;
};
// Nothing when the label names no element.
std::optional<LabelElement> elementOfLabel(std::string_view label);

// Named values of a Z-matrix or of Cartesian coordinates, looked up without regard to case.
using Variables = std::map<std::string, double>;
// A value as written: a number, or a variable with an optional sign ("-D4", "{B1}").
std::optional<double> valueOf(std::string_view token, const Variables& variables);
// "NAME=VALUE", "NAME = VALUE" or "NAME VALUE" into `variables`; false when the line is none.
bool readVariableLine(std::string_view text, Variables& variables);

// One atom of an input: its label, element, and either Cartesian coordinates or its place
// relative to three atoms before it.
struct Row {
    std::string label;
    LabelElement element;
    int line = 0;
    bool cartesian = true;
    double xyz[3] = {0.0, 0.0, 0.0};   // angstrom, when `cartesian`
    int reference[3] = {-1, -1, -1};   // 0-based rows: bonded, angle and dihedral atoms
    double value[3] = {0.0, 0.0, 0.0}; // angstrom, degrees, degrees
    // Gaussian's alternative to the dihedral: a second bond angle, to the third atom, with the
    // atom on the side of the first two atoms' cross product (1) or the other (-1); 0 for a
    // dihedral.
    int secondAngleSide = 0;
};

// A row of the Z-matrix layout most programs share: "LABEL", "LABEL A R", "LABEL A R B ANGLE",
// "LABEL A R B ANGLE C DIHEDRAL [0]", each reference a row number from 1 or an earlier label,
// each value a number or a variable. Cartesian rows of the same block ("LABEL X Y Z") are
// read too. An error says what is wrong, without the line.
std::optional<Row> zMatrixRow(const std::vector<std::string>& fields, const std::vector<Row>& rows,
                              const Variables& variables, std::string& error);
// Every row's position: Cartesian rows as given, Z-matrix rows from the rows they name. The
// first row of a Z-matrix is at the origin, the second along z, the third in the xz plane.
// Nothing when a row names a later row, one atom twice, or atoms in a line for its dihedral;
// `error` then says so and `errorLine` is the row's line.
std::optional<std::vector<Position>> placeRows(const std::vector<Row>& rows, std::string& error,
                                               int& errorLine);

// What a reader made of an input: the program, what the input asks for, and its atoms.
struct InputResult {
    std::string program;
    FileSummary summary;
    std::vector<Row> rows;
    double scale = 1.0; // to angstrom, for coordinates given in bohr
    // One line saying why there are no atoms (the geometry lives elsewhere, a line is wrong);
    // empty when the rows were read.
    std::string error;
};

// The rows of `atomLines` in the shared Z-matrix layout, read once every variable is known;
// false, with `result.error` naming the line, when one is wrong.
// With `firstFour`, every row is Cartesian and what follows its coordinates ("charge 0.2")
// is passed over.
bool readRows(const std::string& path, const std::vector<const Line*>& atomLines,
              const Variables& variables, InputResult& result, bool firstFour = false);

// The charge and multiplicity of a line that begins with them ("0 1", "-1, 2", "0 1 0 1 0 1"
// for fragments); false, leaving `summary` alone, when it does not.
bool readChargeAndMultiplicity(const std::vector<std::string>& fields, FileSummary& summary);

// The lines with the text from `mark` on (a comment) taken away.
std::vector<Line> withoutComments(const std::vector<Line>& lines, char mark);

// After a geometry block read up to the line at `end` (its closing line): false, with
// `result.error` set, when the file ended inside the block (a file cut off) or the block that
// began at line `start` held no atoms.
bool blockComplete(const std::string& path, const std::vector<Line>& lines, std::size_t end,
                   int start, bool empty, InputResult& result);
// A block checked as above, then its rows read.
bool readBlock(const std::string& path, const std::vector<Line>& lines, std::size_t end, int start,
               const std::vector<const Line*>& atomLines, const Variables& variables,
               InputResult& result, bool firstFour = false);

// One line naming the file and the line: "Could not read 'F', line N: WHAT."
std::string lineError(const std::string& path, int line, const std::string& what);

// The readers, one per program; each is handed the file's lines.
InputResult readGaussianInput(const std::string& path, const std::vector<Line>& lines);
InputResult readOrcaInput(const std::string& path, const std::vector<Line>& lines);
InputResult readQChemInput(const std::string& path, const std::vector<Line>& lines);
InputResult readPsi4Input(const std::string& path, const std::vector<Line>& lines);
InputResult readNwchemInput(const std::string& path, const std::vector<Line>& lines);
InputResult readGamessInput(const std::string& path, const std::vector<Line>& lines);
InputResult readMopacInput(const std::string& path, const std::vector<Line>& lines);

} // namespace input
