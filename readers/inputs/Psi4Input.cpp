// Psi4 inputs (.in, .dat): "molecule NAME { ... }" with a charge/multiplicity line, "units
// bohr", Cartesian or Z-matrix rows with their variables, fragments separated by "--"; the
// method from the first energy(), optimize() or frequency() call, the basis from "set".
#include <cctype>

#include "readers/inputs/InputText.h"

namespace input {

namespace {

// The quoted method of a call "energy('mp2')", and the job it runs.
bool readCall(const std::string& lower, FileSummary& summary) {
    // clang-format off
    static const std::pair<const char*, const char*> calls[] = {
        {"energy(", "single point"}, {"optimize(", "optimisation"}, {"opt(", "optimisation"},
        {"frequency(", "frequencies"}, {"frequencies(", "frequencies"}, {"freq(", "frequencies"},
        {"hessian(", "frequencies"}, {"gradient(", "single point"}, {"properties(", "single point"},
    };
    // clang-format on
    for (const auto& [call, job] : calls) {
        // Only the first occurrence of each call name is tried, so if that one is skipped a later
        // occurrence on the same line is not looked at.
        const std::size_t at = lower.find(call);
        // A letter or digit just before the name means it ends a longer word; "myenergy(" is
        // skipped, for example.
        if (at == std::string::npos ||
            (at > 0 && std::isalnum(static_cast<unsigned char>(lower[at - 1]))))
            continue;
        // The opening quote is the first ' or " anywhere after the call name, not necessarily its
        // first argument.
        const std::size_t open = lower.find_first_of("'\"", at);
        const std::size_t close =
            open == std::string::npos ? open : lower.find(lower[open], open + 1);
        if (close == std::string::npos)
            continue;
        // The method is taken from the lowercased line, so "energy('MP2')" gives "mp2".
        summary.method = lower.substr(open + 1, close - open - 1);
        // The first table entry that matches wins, so the table's order decides, not where the
        // call sits in the line.
        summary.jobTypes.push_back(job);
        return true;
    }
    return false;
}

// Lines in a molecule block that start with one of these words set options and hold no atom, so
// they are skipped.
bool isOption(const std::string& word) {
    for (const char* option :
         {"symmetry", "no_reorient", "noreorient", "no_com", "nocom", "pubchem", "units", "unit"})
        if (word == option)
            return true;
    return false;
}

} // namespace

InputResult readPsi4Input(const std::string& path, const std::vector<Line>& given) {
    InputResult result;
    result.program = "Psi4";
    // Comments are stripped first, so a '#' inside a call or a brace never counts.
    const std::vector<Line> lines = withoutComments(given, '#');
    // Only the first molecule block is read. inSet stays true across the lines of a "set { ... }"
    // block until its closing brace.
    bool haveMolecule = false, inSet = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string lower = lowerCase(trimmed(lines[i].text));
        const std::vector<std::string> words = splitFields(lower, "{}");
        // The opening brace must be on the "molecule" line itself.
        if (!words.empty() && words[0] == "molecule" && lower.find('{') != std::string::npos &&
            !haveMolecule) {
            haveMolecule = true;
            const int start = lines[i].number;
            std::vector<const Line*> atomLines;
            Variables variables;
            bool fragmentHead = true;
            // The block ends at the first line that starts with '}'; i is left on that line for
            // readBlock and the outer loop.
            for (++i; i < lines.size() && trimmed(lines[i].text).substr(0, 1) != "}"; ++i) {
                const std::vector<std::string> f = splitFields(lines[i].text);
                if (f.empty())
                    continue;
                const std::string first = lowerCase(f[0]);
                if (first == "--") {
                    fragmentHead = true;
                    continue;
                }
                // Without a units line the coordinates stay in angstrom; "bohr", "au" or "a.u."
                // switch the scale.
                if (first == "units" || first == "unit") {
                    const std::string unit = f.size() > 1 ? lowerCase(f[1]) : "";
                    if (unit == "bohr" || unit == "au" || unit == "a.u.")
                        result.scale = bohrInAngstrom;
                    continue;
                }
                if (isOption(first))
                    continue;
                // A fragment may begin with its charge and multiplicity; the first is shown.
                if (fragmentHead) {
                    fragmentHead = false;
                    FileSummary fragment;
                    // A fresh summary is filled, so a line that is not a charge and multiplicity
                    // leaves nothing half set in the result.
                    if (readChargeAndMultiplicity(f, fragment)) {
                        // This replaces the whole summary, including any basis read from an
                        // earlier set line.
                        if (!result.summary.charge)
                            result.summary = fragment;
                        continue;
                    }
                }
                // A row with '=' defines a Z-matrix variable such as "r1 = 1.1"; every other row
                // is an atom.
                if (lines[i].text.find('=') != std::string::npos) {
                    readVariableLine(lines[i].text, variables);
                } else {
                    atomLines.push_back(&lines[i]);
                }
            }
            // readBlock turns the collected rows into atoms; when it fails the result is returned
            // as it stands.
            if (!readBlock(path, lines, i, start, atomLines, variables, result))
                return result;
        } else if (!words.empty() && words[0] == "set") {
            // A bare "set" line opens a block whose brace is on the next line.
            inSet = lower.find('{') != std::string::npos || words.size() == 1;
            // The one-line form "set basis cc-pvdz".
            if (words.size() >= 3 && words[1] == "basis")
                result.summary.basis = words[2];
            // A block that opens and closes on one line ends here.
            if (lower.find('}') != std::string::npos)
                inSet = false;
        } else if (inSet) {
            if (words.size() >= 2 && words[0] == "basis")
                result.summary.basis = words[1];
            if (lower.find('}') != std::string::npos)
                inSet = false;
        } else if (result.summary.jobTypes.empty()) {
            readCall(lower, result.summary);
        }
    }
    if (!haveMolecule)
        result.error = lineError(path, 0, "it has no molecule { } block");
    return result;
}

} // namespace input
