// ORCA inputs (.inp): "!" keyword lines, "%" blocks, and the geometry as "* xyz", "* int",
// "* gzmt" or "* xyzfile" (read from the file it names, beside the input) or as a "%coords"
// block; "Bohrs" among the keywords gives the coordinates in bohr.
#include <filesystem>

#include "readers/inputs/InputText.h"
#include "readers/outputs/orca/OrcaBlocks.h"

namespace input {

namespace {

// Unlike the NWChem helper of the same name, this one trims and lowercases the line itself.
bool isEnd(const Line& line) {
    return lowerCase(trimmed(line.text)) == "end";
}

// Maps a lowercased "!" keyword to a job, or to an empty string so the caller keeps looking. The
// first match wins, so "! Opt Freq" gives optimisation.
std::string jobOfKeyword(const std::string& lower) {
    if (lower == "opt" || lower == "copt" || lower == "zopt" || lower == "tightopt" ||
        lower == "looseopt" || lower == "verytightopt" || lower == "optts")
        return "optimisation";
    if (lower == "freq" || lower == "numfreq" || lower == "anfreq")
        return "frequencies";
    return {};
}

// "* int" rows: LABEL NA NB NC R ANGLE DIHEDRAL, references counted from 1 with 0 for none.
std::optional<Row> internalRow(const std::vector<std::string>& fields, std::size_t index,
                               const Variables& variables, std::string& error) {
    // `index` is the number of rows read so far, and references past it are forced to -1 whatever
    // the file writes. For example, a third row "C 1 2 0 1.5 109.5 0" gives references 0, 1, -1.
    if (fields.size() < 7) {
        error = "an internal-coordinate line needs three atoms and three values";
        return std::nullopt;
    }
    const std::optional<LabelElement> element = elementOfLabel(fields[0]);
    if (!element) {
        error = "\"" + fields[0] + "\" names no element";
        return std::nullopt;
    }
    Row row;
    row.label = fields[0];
    row.element = *element;
    row.cartesian = false;
    for (std::size_t k = 0; k < 3; ++k) {
        // The atom number is read as a number and truncated, while a value may also be a %paras
        // name.
        const std::optional<double> ref = parseNumber(fields[1 + k]);
        const std::optional<double> value = valueOf(fields[4 + k], variables);
        if (!ref || !value) {
            // The message names the first bad field of the reference/value pair.
            error = "\"" + fields[!ref ? 1 + k : 4 + k] + "\" is no atom number or value";
            return std::nullopt;
        }
        row.reference[k] = k < index ? static_cast<int>(*ref) - 1 : -1;
        row.value[k] = *value;
    }
    return row;
}

// The rows of an "* xyzfile": the XYZ file beside the input.
bool readXyzFile(const std::string& path, const std::string& name, int line, InputResult& result) {
    // The name is resolved against the input's folder, not the working directory. The error_code
    // keeps the check from throwing.
    const std::filesystem::path file = std::filesystem::path(path).parent_path() / name;
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored)) {
        result.error =
            lineError(path, line, "its geometry is in \"" + name + "\", which is not beside it");
        return false;
    }
    Molecule xyz;
    if (xyz.readXyz(file.string()) != 0 || xyz.atoms.empty()) {
        result.error = lineError(path, line, "no atoms could be read from \"" + name + "\"");
        return false;
    }
    for (const Atom& atom : xyz.atoms) {
        Row row;
        row.element.atomicNumber = atom.atomicNumber;
        row.xyz[0] = atom.x;
        row.xyz[1] = atom.y;
        row.xyz[2] = atom.z;
        result.rows.push_back(row);
    }
    return true;
}

} // namespace

// One pass records the keywords, %paras values and the first geometry; the rows are made after the
// loop according to its kind. Because variables are used only then, a %paras block may follow the
// geometry.
InputResult readOrcaInput(const std::string& path, const std::vector<Line>& given) {
    InputResult result;
    result.program = "ORCA";
    const std::vector<Line> lines = withoutComments(given, '#');
    Variables variables;
    // Set by a "!" keyword or by a %coords "units" line; a later %coords "units" can clear it
    // again.
    bool bohr = false;
    std::string job;
    // The geometry: its kind, its lines, and where it starts.
    std::string kind;
    std::vector<const Line*> atomLines;
    int geometryLine = 0;
    std::string xyzFile;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string lower = lowerCase(trimmed(lines[i].text));
        if (lower.empty())
            continue;
        if (lower[0] == '!') {
            for (const std::string& word :
                 splitFields(lines[i].text.substr(lines[i].text.find('!') + 1), "")) {
                const std::string w = lowerCase(word);
                if (w == "bohrs" || w == "bohr")
                    bohr = true;
                if (job.empty())
                    job = jobOfKeyword(w);
                // A word is tried as a basis before a method, and only the first of each is kept.
                if (result.summary.basis.empty() && output::isBasisKeyword(word))
                    result.summary.basis = word;
                else if (result.summary.method.empty() && output::isMethodKeyword(word))
                    result.summary.method = word;
            }
        } else if (startsWithNoCase(lower, "%paras")) {
            for (++i; i < lines.size() && !isEnd(lines[i]); ++i) {
                // "R = 1.2" or a scanned "R = 1.2, 1.6, 5": the first value is the geometry's.
                std::vector<std::string> f = splitFields(lines[i].text, "=,[]");
                if (f.size() >= 2)
                    if (const std::optional<double> v = parseNumber(f[1]))
                        variables[lowerCase(f[0])] = *v;
            }
        } else if (startsWithNoCase(lower, "%coords") && kind.empty()) {
            // Only the first geometry is taken, whether a %coords block or a "*" line, and %coords
            // defaults to Cartesian.
            kind = "xyz";
            geometryLine = lines[i].number;
            for (++i; i < lines.size() && !isEnd(lines[i]); ++i) {
                const std::vector<std::string> f = splitFields(lowerCase(lines[i].text));
                if (f.size() >= 2 && f[0] == "ctyp")
                    kind = f[1] == "internal" ? "int" : f[1];
                else if (f.size() >= 2 && f[0] == "charge")
                    result.summary.charge = text::parseInt(f[1]);
                else if (f.size() >= 2 && f[0] == "mult")
                    result.summary.multiplicity = text::parseInt(f[1]);
                else if (f.size() >= 2 && f[0] == "units")
                    bohr = f[1].compare(0, 4, "bohr") == 0;
                else if (!f.empty() && f[0] == "coords")
                    for (++i; i < lines.size() && !isEnd(lines[i]); ++i)
                        atomLines.push_back(&lines[i]);
            }
            // `i` is at the %coords "end" or at lines.size() when the file ended inside it.
            if (!blockComplete(path, lines, i, geometryLine, atomLines.empty(), result))
                return result;
        } else if (lower[0] == '*' && kind.empty()) {
            geometryLine = lines[i].number;
            std::vector<std::string> f =
                splitFields(lines[i].text.substr(lines[i].text.find('*') + 1), "");
            kind = f.empty() ? "" : lowerCase(f[0]);
            if (kind == "internal")
                kind = "int";
            if (f.size() >= 3)
                readChargeAndMultiplicity({f[1], f[2]}, result.summary);
            if (kind == "xyzfile") {
                // "* xyzfile 0 1 mol.xyz": the file is the fourth field, and no atom lines follow
                // to collect.
                if (f.size() >= 4)
                    xyzFile = f[3];
                continue;
            }
            // The block ends at a line that is a lone "*".
            for (++i; i < lines.size() && trimmed(lines[i].text) != "*"; ++i)
                atomLines.push_back(&lines[i]);
            if (!blockComplete(path, lines, i, geometryLine, atomLines.empty(), result))
                return result;
        }
    }
    // Recorded even when no geometry is found.
    result.summary.jobTypes.push_back(job.empty() ? "single point" : job);
    if (kind.empty()) {
        result.error = lineError(path, 0, "it gives no geometry (no \"* xyz\" or %coords)");
        return result;
    }
    if (kind == "xyzfile") {
        if (xyzFile.empty())
            result.error = lineError(path, geometryLine, "\"* xyzfile\" names no file");
        else
            readXyzFile(path, xyzFile, geometryLine, result);
        return result;
    }
    if (kind == "gzmt") {
        // The shared Z-matrix reader sets result.error itself; the result is returned either way.
        readRows(path, atomLines, variables, result);
        result.scale = bohr ? bohrInAngstrom : 1.0;
        return result;
    }
    std::vector<const Line*> atoms; // Cartesian lines
    for (std::size_t k = 0; k < atomLines.size(); ++k) {
        const Line* line = atomLines[k];
        std::vector<std::string> f = splitFields(line->text, "");
        if (f.empty())
            continue;
        const std::string label = lowerCase(f[0]);
        // A basis given to one atom follows it up to its own "end".
        if (label == "newgto" || label == "newauxgto" || label == "newecp") {
            // From a line beginning newgto, newauxgto or newecp, lines are skipped up to its
            // "end", or up to the last line when none follows.
            while (k + 1 < atomLines.size() && !isEnd(*atomLines[k]))
                ++k;
            continue;
        }
        if (label == "q")
            continue; // a point charge
        // Cartesian lines are left to readRows; "int" rows are read here because their columns
        // differ from the shared layout.
        if (kind != "int") {
            atoms.push_back(line);
            continue;
        }
        std::string what;
        // The index counts only rows read, so skipped basis and point-charge lines do not shift
        // it.
        std::optional<Row> row = internalRow(f, result.rows.size(), variables, what);
        if (!row) {
            result.error = lineError(path, line->number, what);
            return result;
        }
        row->line = line->number;
        result.rows.push_back(std::move(*row));
    }
    // "H x y z newgto ... end": what follows the coordinates is no part of them.
    if (kind != "int")
        readRows(path, atoms, variables, result, true);
    // The scale is set last, for internal and Cartesian kinds alike.
    result.scale = bohr ? bohrInAngstrom : 1.0;
    return result;
}

} // namespace input
