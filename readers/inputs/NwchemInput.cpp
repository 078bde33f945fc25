// NWChem inputs (.nw, .in): the first "geometry [units ...]" block, Cartesian or a "zmatrix"
// with its "variables" and "constants"; the method and job from "task", the basis from the
// "basis" block's library, charge and multiplicity where set.
#include "readers/inputs/InputText.h"

namespace input {

namespace {

// Expects a line already trimmed and lowercased by the caller, so "End" matches only because every
// call site lowercases first.
bool isEnd(const std::string& lower) {
    return lower == "end";
}

// Looks for "units" among the header's lowercased words and returns the factor to angstrom. Bohr
// names give bohrInAngstrom, nanometres 10 and picometres 0.01; any other unit, including
// angstroms, leaves 1.0. For example, "geometry units nm" gives 10.0.
double unitScale(const std::vector<std::string>& words) {
    // Stopping at k + 1 keeps words[k + 1] in range, so a "units" that is the last word is never
    // matched. An unknown unit does not stop the search.
    for (std::size_t k = 0; k + 1 < words.size(); ++k)
        if (words[k] == "units") {
            const std::string& unit = words[k + 1];
            if (unit == "au" || unit == "atomic" || unit == "bohr" || unit == "a.u.")
                return bohrInAngstrom;
            if (unit == "nm" || unit == "nanometers")
                return 10.0;
            if (unit == "pm" || unit == "picometers")
                return 0.01;
        }
    return 1.0;
}

} // namespace

// Makes one pass over the lines with '#' comments removed. The first geometry block becomes rows
// as soon as it is met, while charge, mult, xc, basis and task lines fill the summary wherever
// they stand.
InputResult readNwchemInput(const std::string& path, const std::vector<Line>& given) {
    InputResult result;
    result.program = "NWChem";
    const std::vector<Line> lines = withoutComments(given, '#');
    bool haveGeometry = false;
    std::string block;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string lower = lowerCase(trimmed(lines[i].text));
        const std::vector<std::string> words = splitFields(lower, "");
        if (words.empty())
            continue;
        if (words[0] == "geometry" && !haveGeometry) {
            haveGeometry = true;
            // The header's unit applies to every row of the block, so it is recorded before any
            // row is read.
            result.scale = unitScale(words);
            const int start = lines[i].number;
            std::vector<const Line*> atomLines;
            Variables variables;
            bool zmatrix = false;
            std::string part; // "zmatrix", "variables", "constants", or another sub-block
            for (++i; i < lines.size(); ++i) {
                const std::string l = lowerCase(trimmed(lines[i].text));
                // Fields come from the original text so labels and variable names keep their case;
                // `l` serves only the "end" test.
                const std::vector<std::string> f = splitFields(lines[i].text, "");
                if (f.empty())
                    continue;
                if (isEnd(l)) {
                    if (part.empty())
                        break;
                    // An "end" outside any sub-block closes the geometry. Ending "variables" or
                    // "constants" returns to the zmatrix part, and ending the zmatrix or "system"
                    // returns to plain atom lines. So a Z-matrix needs its own "end" before the
                    // geometry's.
                    part = part == "variables" || part == "constants" ? "zmatrix" : "";
                    continue;
                }
                const std::string first = lowerCase(f[0]);
                if (first == "zmatrix" || first == "zmt") {
                    part = "zmatrix";
                    zmatrix = true;
                } else if (part == "zmatrix" && (first == "variables" || first == "constants")) {
                    part = first;
                } else if (part == "variables" || part == "constants") {
                    // Variables and constants go into one map alike; a line that is no assignment
                    // is passed over.
                    readVariableLine(lines[i].text, variables);
                } else if (first == "symmetry" || first == "system" || first == "load" ||
                           first == "print" || first == "noprint") {
                    // Only "system" opens a sub-block, whose lines are then dropped until its
                    // "end"; the other directives are single lines.
                    if (first == "system")
                        part = "system";
                } else if (part.empty() || part == "zmatrix") {
                    atomLines.push_back(&lines[i]);
                }
            }
            // Cartesian lines are "tag x y z [charge q] [mass m] ...".
            if (!readBlock(path, lines, i, start, atomLines, variables, result, !zmatrix))
                return result;
        } else if (words[0] == "charge" && words.size() > 1) {
            result.summary.charge = text::parseInt(words[1]);
        } else if (words[0] == "mult" && words.size() > 1) {
            result.summary.multiplicity = text::parseInt(words[1]);
        } else if (words[0] == "xc" && words.size() > 1) {
            result.summary.method = words[1];
        } else if (words[0] == "basis") {
            for (++i; i < lines.size() && !isEnd(lowerCase(trimmed(lines[i].text))); ++i) {
                const std::vector<std::string> f = splitFields(lines[i].text, "");
                // The first "library" entry of the first basis block wins: "* library 6-31g*"
                // gives "6-31g*". The rest of the block is skipped up to its "end".
                if (f.size() >= 3 && lowerCase(f[1]) == "library" && result.summary.basis.empty())
                    result.summary.basis = f[2];
            }
        } else if (words[0] == "task" && words.size() > 1 && result.summary.jobTypes.empty()) {
            // Only the first task line counts. Its module becomes the method unless it is "dft" or
            // "scf" and an xc line already named a functional: "xc b3lyp" then "task dft optimize"
            // keeps "b3lyp".
            if (result.summary.method.empty() || (words[1] != "dft" && words[1] != "scf"))
                result.summary.method = words[1];
            // A task with no operation is an energy, hence a single point; "saddle" counts as an
            // optimisation.
            const std::string operation = words.size() > 2 ? words[2] : "energy";
            result.summary.jobTypes.push_back(
                operation == "optimize" || operation == "saddle" ? "optimisation"
                : operation == "frequencies" || operation == "freq" || operation == "hessian"
                    ? "frequencies"
                    : "single point");
        }
    }
    if (!haveGeometry)
        result.error = lineError(path, 0, "it has no geometry block");
    return result;
}

} // namespace input
