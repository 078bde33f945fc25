// MOPAC inputs (.mop, .dat): a keyword line (continued on the next by "+" or "&"), two
// lines of title, then one line per atom: the symbol, three values each followed by its
// optimisation flag, and for internal coordinates the three atoms they refer to.
#include "readers/inputs/InputText.h"

namespace input {

namespace {

// clang-format off
const char* const spinStates[] = {
    "singlet", "doublet", "triplet", "quartet", "quintet", "sextet", "septet", "octet", "nonet",
};
const char* const methods[] = {
    "am1", "pm3", "pm6", "pm6-d3", "pm6-dh+", "pm6-dh2", "pm7", "pm7-ts", "mndo", "mndod", "rm1",
    "mindo/3", "pm6-d3h4", "pm6-d3h4x",
};
// clang-format on

void readKeywords(const std::string& keywords, FileSummary& summary) {
    bool oneScf = false, force = false;
    for (const std::string& word : splitFields(keywords, "")) {
        const std::string lower = lowerCase(word);
        for (const char* method : methods)
            if (lower == method)
                summary.method = word;
        for (int k = 0; k < 9; ++k)
            if (lower == spinStates[k])
                summary.multiplicity = k + 1;
        if (lower.compare(0, 7, "charge=") == 0)
            summary.charge = text::parseInt(lower.substr(7));
        oneScf = oneScf || lower == "1scf";
        force = force || lower == "force" || lower == "freq";
    }
    summary.jobTypes.push_back(force ? "frequencies" : oneScf ? "single point" : "optimisation");
}

} // namespace

InputResult readMopacInput(const std::string& path, const std::vector<Line>& lines) {
    InputResult result;
    result.program = "MOPAC";
    std::size_t i = 0;
    std::string keywords;
    // Keyword lines: the first, and each after one that ends in "+" or "&".
    for (; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i].text);
        keywords += " " + std::string(line);
        const bool continued = !line.empty() && (line.back() == '+' || line.back() == '&');
        if (!continued || i == 2)
            break;
        if (line.back() == '&') {
            ++i; // "&": the next line continues the keywords in place of the first title line
            break;
        }
    }
    readKeywords(keywords, result.summary);
    i += 3; // past the last keyword line and the two title lines
    std::vector<std::vector<std::string>> atomFields;
    std::vector<int> numbers;
    for (; i < lines.size() && !trimmed(lines[i].text).empty(); ++i) {
        const std::vector<std::string> f = splitFields(lines[i].text);
        if (f.empty())
            break; // separators alone: as blank as a blank line
        if (lowerCase(f[0]) == "tv")
            continue; // a translation vector of a periodic system
        atomFields.push_back(f);
        numbers.push_back(lines[i].number);
    }
    if (atomFields.empty()) {
        result.error = lineError(path, 0, "no atoms follow its keywords and title");
        return result;
    }
    // Internal coordinates name the atoms they refer to after the flagged values.
    bool internal = false;
    for (std::size_t a = 1; a < atomFields.size(); ++a)
        internal = internal || (atomFields[a].size() >= 10 && parseNumber(atomFields[a][7]) &&
                                *parseNumber(atomFields[a][7]) > 0);
    for (std::size_t a = 0; a < atomFields.size(); ++a) {
        const std::vector<std::string>& f = atomFields[a];
        const std::optional<LabelElement> element = elementOfLabel(f[0]);
        // Values at fields 1, 3, 5 with flags between them, or plain "El x y z".
        const bool flagged = f.size() >= 7;
        const std::size_t step = flagged ? 2 : 1;
        Row row;
        row.label = f[0];
        row.line = numbers[a];
        bool valid = element.has_value() && f.size() >= 4;
        for (std::size_t k = 0; k < 3 && valid; ++k) {
            const std::optional<double> v = parseNumber(f[1 + k * step]);
            valid = v.has_value();
            (internal ? row.value : row.xyz)[k] = v.value_or(0.0);
        }
        if (!valid) {
            result.error = lineError(path, numbers[a],
                                     element ? "an atom needs three values"
                                             : "\"" + f[0] + "\" names no element");
            return result;
        }
        row.element = *element;
        if (internal) {
            row.cartesian = false;
            // MOPAC's own defaults for the second and third atoms.
            const int defaults[3][3] = {{-1, -1, -1}, {0, -1, -1}, {1, 0, -1}};
            for (std::size_t k = 0; k < 3; ++k) {
                const std::size_t at = 7 + k;
                const int given = at < f.size() ? text::parseInt(f[at]).value_or(0) : 0;
                row.reference[k] = given > 0 ? given - 1 : a < 3 ? defaults[a][k] : -1;
            }
        }
        result.rows.push_back(row);
    }
    return result;
}

} // namespace input
