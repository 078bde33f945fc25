// Gaussian inputs (.gjf, .com, .gau): Link 0 lines, the route, the title, charge and
// multiplicity, then the molecule in Cartesian or Z-matrix form with its variables and
// constants in the sections after it. Of a file of several jobs ("--Link1--") the first that
// gives a geometry is read.
#include <cstddef>

#include "readers/inputs/InputText.h"
#include "readers/outputs/OutputBlocks.h"

namespace input {

namespace {

bool isBlankLine(const Line& line) {
    return trimmed(line.text).empty();
}

// What a route says about where the geometry is: "geom=check", "Geom=AllCheck",
// "geom=(check,...)", "geometry=checkpoint"; empty when it is in the input.
std::string checkpointGeometry(const std::string& route) {
    for (const std::string& word : splitFields(route, "")) {
        const std::string lower = lowerCase(word);
        if (lower.compare(0, 4, "geom") == 0 && lower.find("check") != std::string::npos)
            return word;
    }
    return {};
}

bool isSectionHeading(const Line& line) {
    const std::string lower = lowerCase(trimmed(line.text));
    return lower == "variables:" || lower == "constants:";
}

// Variable and constant sections: "Variables:" and "Constants:" headings, lines of "B1=1.2"
// or "B1 1.2", blank lines between sections. Ends at the first other line.
void readVariableSections(const std::vector<Line>& lines, std::size_t i, std::size_t end,
                          Variables& variables) {
    for (; i < end; ++i) {
        if (isBlankLine(lines[i]) || isSectionHeading(lines[i]))
            continue;
        if (!readVariableLine(lines[i].text, variables))
            return;
    }
}

// One job's lines [begin, end): true when it gives a geometry, read into `result`.
bool readJob(const std::string& path, const std::vector<Line>& lines, std::size_t begin,
             std::size_t end, bool first, InputResult& result, std::string& checkpoint,
             int& checkpointLine) {
    std::size_t i = begin;
    while (i < end && (isBlankLine(lines[i]) || trimmed(lines[i].text)[0] == '%'))
        ++i;
    if (i == end || trimmed(lines[i].text)[0] != '#')
        return false;
    const int routeLine = lines[i].number;
    std::string route;
    for (; i < end && !isBlankLine(lines[i]); ++i)
        route += " " + std::string(trimmed(lines[i].text));
    if (first) {
        result.summary.jobTypes.push_back(output::gaussianJobType(route));
        output::storeGaussianMethod(result.summary, route);
    }
    if (const std::string keyword = checkpointGeometry(route); !keyword.empty()) {
        if (checkpoint.empty()) {
            checkpoint = keyword;
            checkpointLine = routeLine;
        }
        return false;
    }
    // The title: one or more lines up to a blank line.
    while (i < end && isBlankLine(lines[i]))
        ++i;
    while (i < end && !isBlankLine(lines[i]))
        ++i;
    while (i < end && isBlankLine(lines[i]))
        ++i;
    if (i == end) {
        result.error = lineError(path, lines.empty() ? 0 : lines[end - 1].number,
                                 "the input ends before its charge and multiplicity");
        return true;
    }
    FileSummary summary;
    if (!readChargeAndMultiplicity(splitFields(lines[i].text), summary)) {
        result.error =
            lineError(path, lines[i].number, "a charge and a multiplicity were expected here");
        return true;
    }
    result.summary.charge = summary.charge;
    result.summary.multiplicity = summary.multiplicity;
    std::vector<const Line*> atomLines;
    // A "Variables:" heading may follow the last atom without a blank line.
    for (++i; i < end && !isBlankLine(lines[i]) && !isSectionHeading(lines[i]); ++i)
        atomLines.push_back(&lines[i]);
    // Gaussian ends the molecule with a blank line: without one the file was cut.
    if (!blockComplete(path, lines, i, lines[i - 1].number, atomLines.empty(), result))
        return true;
    Variables variables;
    readVariableSections(lines, i, end, variables);
    readRows(path, atomLines, variables, result);
    return true;
}

} // namespace

InputResult readGaussianInput(const std::string& path, const std::vector<Line>& lines) {
    InputResult result;
    result.program = "Gaussian";
    const std::vector<Line> text = withoutComments(lines, '!');
    std::string checkpoint;
    int checkpointLine = 0;
    bool first = true;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = begin;
        while (end < text.size() && lowerCase(trimmed(text[end].text)) != "--link1--")
            ++end;
        if (readJob(path, text, begin, end, first, result, checkpoint, checkpointLine))
            return result;
        first = first && result.summary.jobTypes.empty();
        begin = end + 1;
    }
    result.error = checkpoint.empty()
                       ? lineError(path, 0, "no route line (#) begins a job in it")
                       : lineError(path, checkpointLine,
                                   "its geometry is not in it but read from the checkpoint "
                                   "file (" +
                                       checkpoint + ")");
    return result;
}

} // namespace input
