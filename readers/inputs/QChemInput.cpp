// Q-Chem inputs (.in): "$molecule" and "$rem" sections, jobs separated by "@@@" of which the
// first is read. The molecule is Cartesian or a Z-matrix with its variables after a blank
// line; fragments follow "--" lines with a charge and multiplicity of their own.
#include "readers/inputs/InputText.h"

namespace input {

namespace {

// Maps a $rem jobtype onto the job names used here; "ts" also counts as an optimisation, and every
// unknown value, "sp" among them, is a single point.
std::string qchemJobType(const std::string& jobtype) {
    if (jobtype == "opt" || jobtype == "ts")
        return "optimisation";
    if (jobtype == "freq")
        return "frequencies";
    if (jobtype == "pes_scan")
        return "scan";
    if (jobtype == "rpath")
        return "IRC";
    return "single point";
}

} // namespace

InputResult readQChemInput(const std::string& path, const std::vector<Line>& lines) {
    InputResult result;
    result.program = "Q-Chem";
    std::string jobtype = "sp";
    bool bohr = false;
    bool haveMolecule = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string lower = lowerCase(trimmed(lines[i].text));
        // Only the first job is read; everything after its "@@@" line is ignored.
        if (lower.compare(0, 3, "@@@") == 0)
            break; // the next job
        if (lower == "$rem") {
            for (++i; i < lines.size() && lowerCase(trimmed(lines[i].text)) != "$end"; ++i) {
                // '=' separates fields too, so "basis = 6-31g*" and "basis 6-31g*" both give the
                // key and its value.
                const std::vector<std::string> f = splitFields(lines[i].text, "=");
                if (f.size() < 2)
                    continue;
                const std::string key = lowerCase(f[0]);
                // The value keeps its case. When a key appears twice, the later line wins.
                if (key == "method" || key == "exchange")
                    result.summary.method = f[1];
                else if (key == "basis")
                    result.summary.basis = f[1];
                else if (key == "jobtype")
                    jobtype = lowerCase(f[1]);
                else if (key == "input_bohr")
                    bohr = lowerCase(f[1]) == "true" || f[1] == "1";
            }
        } else if (lower == "$molecule" && !haveMolecule) {
            // A later $molecule section, even in the same job, is ignored.
            haveMolecule = true;
            const int start = lines[i].number;
            std::vector<const Line*> atomLines;
            Variables variables;
            bool charged = false, afterBlank = false, fragmentHead = false;
            for (++i; i < lines.size() && lowerCase(trimmed(lines[i].text)) != "$end"; ++i) {
                const std::vector<std::string> f = splitFields(lines[i].text);
                if (f.empty()) {
                    // A blank line switches to variables only once atoms have been read, so a
                    // blank line before the first atom changes nothing.
                    afterBlank = !atomLines.empty();
                    continue;
                }
                if (!charged) {
                    // "read" takes the geometry from the previous job, which this reader cannot
                    // see, so it is reported as an error.
                    if (lowerCase(f[0]) == "read") {
                        result.error = lineError(path, lines[i].number,
                                                 "its geometry is not in it but read from the "
                                                 "previous job (\"read\")");
                        return result;
                    }
                    // The first non-blank line gives the charge and multiplicity of the whole
                    // molecule.
                    charged = readChargeAndMultiplicity(f, result.summary);
                    if (!charged) {
                        result.error = lineError(path, lines[i].number,
                                                 "a charge and a multiplicity were expected here");
                        return result;
                    }
                } else if (f[0] == "--") {
                    fragmentHead = true;
                } else if (fragmentHead) {
                    // The line after a "--" holds the fragment's charge and multiplicity; it is
                    // skipped so that the charge and multiplicity of the whole molecule stay.
                    fragmentHead = false; // the fragment's own charge and multiplicity
                } else if (afterBlank) {
                    readVariableLine(lines[i].text, variables);
                } else {
                    atomLines.push_back(&lines[i]);
                }
            }
            if (!readBlock(path, lines, i, start, atomLines, variables, result))
                return result;
        }
    }
    // The job type is added once, after all of the first job's sections have been read, so a $rem
    // section after $molecule still counts.
    result.summary.jobTypes.push_back(qchemJobType(jobtype));
    result.scale = bohr ? bohrInAngstrom : 1.0;
    if (!haveMolecule)
        result.error = lineError(path, 0, "it has no $molecule section");
    return result;
}

} // namespace input
