// Tells the program of an input by its content and turns what its reader found into the
// document.
#include "readers/inputs/InputFile.h"

#include "readers/TextFields.h"
#include "readers/inputs/InputText.h"

namespace {

using namespace input;

// True when the lowered line begins with `word` as a whole word, ending at the line's end, at a
// blank, or at a "{". So "molecule{" and "molecule h2o {" match "molecule", but "molecules" does
// not.
bool isWordAt(const std::string& lower, std::string_view word) {
    return lower.compare(0, word.size(), word) == 0 &&
           (lower.size() == word.size() || text::isBlank(lower[word.size()]) ||
            lower[word.size()] == '{');
}

// ORCA's coordinate blocks: "* xyz 0 1", "*int", "* gzmt", "* xyzfile 0 1 name.xyz".
bool isOrcaCoordinates(const std::string& lower) {
    if (lower.empty() || lower[0] != '*')
        return false;
    // Blanks after the "*" are skipped, so "* xyz 0 1" and "*xyz 0 1" both count. Any text that
    // merely starts with a listed kind also counts, e.g. "* xyzfile".
    const std::string_view rest = trimmed(std::string_view(lower).substr(1));
    for (std::string_view kind : {"xyzfile", "xyz", "int", "internal", "gzmt", "pdbfile"})
        if (rest.compare(0, kind.size(), kind) == 0)
            return true;
    return false;
}

// Marks that name one program outright return at once, tested in turn on each line: GAMESS,
// Q-Chem, Psi4, then ORCA. The weaker marks are weighed only after the whole file, in this order:
// an NWChem geometry with an "end" line, then a Gaussian route, then ORCA "!" keywords.
InputProgram programOfLines(const std::vector<Line>& lines, bool mopacByEnding) {
    bool gaussianRoute = false, orcaKeywords = false, nwchemGeometry = false, endLine = false;
    bool beforeRoute = true;
    for (const Line& line : lines) {
        const std::string lower = lowerCase(trimmed(line.text));
        if (lower.empty())
            continue;
        if (isWordAt(lower, "$data") || isWordAt(lower, "$contrl"))
            return InputProgram::gamess;
        if (isWordAt(lower, "$molecule"))
            return InputProgram::qchem;
        if (isWordAt(lower, "molecule") && lower.find('{') != std::string::npos)
            return InputProgram::psi4;
        if (isOrcaCoordinates(lower) || isWordAt(lower, "%coords"))
            return InputProgram::orca;
        // NWChem: a geometry block closed by "end" (a Gaussian title may begin "Geometry").
        if (isWordAt(lower, "geometry") || isWordAt(lower, "zmatrix"))
            nwchemGeometry = true;
        // An "end" line anywhere in the file counts, before or after the geometry line.
        endLine = endLine || lower == "end";
        // Gaussian: Link 0 lines ("%chk=..."), comments, then the route.
        if (beforeRoute && lower[0] == '#' && !gaussianRoute)
            gaussianRoute = lower.size() == 1 || !text::isBlank(lower[1]) ||
                            lower.find('/') != std::string::npos;
        // A "#" line is tested above before this test, so it can itself be the route. Only "%"
        // Link 0 lines and "!" lines may come before it. "%chk=a.chk" then "#p B3LYP/6-31G*" is a
        // route, but a first line "Water" followed by "#p ..." is not.
        if (lower[0] != '%' && lower[0] != '!')
            beforeRoute = false;
        // A bare "!" is not ORCA's mark. Because a Gaussian route is weighed first, a Gaussian
        // file with "!" comments is still read as Gaussian.
        if (lower[0] == '!' && lower.size() > 1)
            orcaKeywords = true;
    }
    if (nwchemGeometry && endLine)
        return InputProgram::nwchem;
    if (gaussianRoute)
        return InputProgram::gaussian;
    if (orcaKeywords)
        return InputProgram::orca;
    // MOPAC is the fallback only when the caller allows it and the file has at least one line.
    return mopacByEnding && !lines.empty() ? InputProgram::mopac : InputProgram::none;
}

} // namespace

// A file that cannot be opened, or is too large to be an input, is the input of no program.
InputProgram inputProgramOf(const std::string& path, bool mopacByEnding) {
    const std::optional<std::vector<Line>> lines = loadLines(path);
    return lines ? programOfLines(*lines, mopacByEnding) : InputProgram::none;
}

// The path runs: lines, then the chosen program's reader, which fills rows or an error. Then
// placeRows turns Z-matrix rows into positions, and those become atoms scaled to angstrom.
// `molecule` is assigned only at the very end, so every failure leaves it as it was.
int readInputFile(Molecule& molecule, const std::string& path, bool mopacByEnding,
                  std::string* message) {
    // Writes the message only when the caller gave a place for it, and always yields -1.
    auto fail = [&](const std::string& text) {
        if (message)
            *message = text;
        return -1;
    };
    const std::optional<std::vector<Line>> lines = loadLines(path);
    if (!lines)
        return fail(lineError(path, 0, "it cannot be read as a program's input"));
    InputResult result;
    switch (programOfLines(*lines, mopacByEnding)) {
    case InputProgram::none:
        return fail(lineError(path, 0, "it is the input of no program Quilleron knows"));
    case InputProgram::gaussian:
        result = readGaussianInput(path, *lines);
        break;
    case InputProgram::orca:
        result = readOrcaInput(path, *lines);
        break;
    case InputProgram::qchem:
        result = readQChemInput(path, *lines);
        break;
    case InputProgram::psi4:
        result = readPsi4Input(path, *lines);
        break;
    case InputProgram::nwchem:
        result = readNwchemInput(path, *lines);
        break;
    case InputProgram::gamess:
        result = readGamessInput(path, *lines);
        break;
    case InputProgram::mopac:
        result = readMopacInput(path, *lines);
        break;
    }
    if (!result.error.empty())
        return fail(result.error);
    std::string what;
    int line = 0;
    // Rows are placed in the input's own units; the scale (e.g. bohr to angstrom) is applied
    // afterwards, per atom.
    const std::optional<std::vector<Position>> positions = placeRows(result.rows, what, line);
    if (!positions)
        return fail(lineError(path, line, what));

    // Dummy atoms only placed the others; ghosts have no nucleus to draw.
    Molecule read;
    Frame frame;
    // Dummy rows are skipped only now, after placement, so Z-matrix rows may still use them as
    // references. Row i and (*positions)[i] stay paired.
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        const LabelElement& element = result.rows[i].element;
        if (element.dummy)
            continue;
        Atom atom;
        // A ghost is kept as an atom with atomic number 0.
        atom.atomicNumber = element.ghost ? 0 : element.atomicNumber;
        atom.x = (*positions)[i].x * result.scale;
        atom.y = (*positions)[i].y * result.scale;
        atom.z = (*positions)[i].z * result.scale;
        read.atoms.push_back(atom);
        frame.positions.push_back({atom.x, atom.y, atom.z});
    }
    // A geometry made only of dummy atoms fails here.
    if (read.atoms.empty())
        return fail(lineError(path, 0, "its geometry holds no atoms"));
    read.frames.push_back(std::move(frame));
    read.frameCount = 1;
    read.hasGeometry = 1;
    read.program = std::move(result.program);
    read.summary = std::move(result.summary);
    molecule = std::move(read);
    return 0;
}
