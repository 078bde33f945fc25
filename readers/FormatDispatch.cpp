// Format dispatch by file-name ending, and opening a file as the viewer, the inspector and
// the tests do.
#include "readers/FormatDispatch.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/Molecule.h"
#include "readers/CubeFile.h"
#include "readers/LineSource.h"
#include "readers/MdlMolReader.h"
#include "readers/OrbitalFiles.h"
#include "readers/OutputFile.h"
#include "readers/TextFields.h"
#include "readers/inputs/InputFile.h"

namespace {

enum class Reader { output, mol, mdl, alchemy, xyz, molden, fchk, cube, input };

struct Ending {
    const char* text;
    Reader reader;
};

// The first four are the endings the viewer always took; "gam" to "moo" are those of the
// chemical MIME types by which the desktop hands files over ("gamout" is GAMESS's own); the
// last are the files that carry orbitals and grids.
// clang-format off
constexpr Ending endings[] = {
    {"out", Reader::output}, {"gms", Reader::output}, {"log", Reader::output},
    {"mop", Reader::output},
    {"g92", Reader::output}, {"g94", Reader::output}, {"g98", Reader::output},
    {"g03", Reader::output}, {"gal", Reader::output}, {"gam", Reader::output},
    {"gamout", Reader::output}, {"moo", Reader::output},
    {"mol", Reader::mol},    {"mdl", Reader::mdl},    {"alc", Reader::alchemy},
    {"xyz", Reader::xyz},
    {"molden", Reader::molden}, {"molf", Reader::molden}, {"mold", Reader::molden},
    {"molden.input", Reader::molden},
    {"fchk", Reader::fchk},  {"fch", Reader::fchk},
    {"cube", Reader::cube},  {"cub", Reader::cube},
    {"gjf", Reader::input},  {"com", Reader::input},  {"gau", Reader::input},
    {"inp", Reader::input},  {"in", Reader::input},   {"nw", Reader::input},
    {"dat", Reader::input},
};
// clang-format on

// The ending is the whole text after a dot ("x.fchk" is "fchk", not "chk"), compared without
// regard to letter case; of two that fit ("molden.input", "input") the longer wins.
const Ending* findEnding(const std::string& fileName) {
    const Ending* best = nullptr;
    std::size_t bestLength = 0;
    for (const Ending& e : endings) {
        const std::size_t n = std::strlen(e.text);
        if (fileName.size() < n + 1 || n <= bestLength || fileName[fileName.size() - n - 1] != '.')
            continue;
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i)
            same = std::tolower(static_cast<unsigned char>(fileName[fileName.size() - n + i])) ==
                   e.text[i];
        if (same) {
            best = &e;
            bestLength = n;
        }
    }
    return best;
}

} // namespace

int readMoleculeFile(Molecule& molecule, const std::string& fileName, int& bondsOff,
                     std::string* message) {
    if (message)
        message->clear();
    const Ending* match = findEnding(fileName);
    if (!match)
        return 0;

    int result = -1;
    switch (match->reader) {
    case Reader::output:
        // Output files leave the Bonds/Off switch alone.
        if (readOutputFile(molecule, fileName, message) == 0)
            return 1;
        // ".mop" is MOPAC's ending for its inputs as much as for its outputs.
        if (std::strcmp(match->text, "mop") == 0 &&
            inputProgramOf(fileName, true) == InputProgram::mopac)
            return readInputFile(molecule, fileName, true, message) == 0 ? 1 : 0;
        if (!looksLikeXyz(fileName))
            return 0;
        if (message)
            message->clear();
        molecule = Molecule{};
        result = molecule.readXyz(fileName);
        if (result == 0 && !molecule.hasGeometry)
            result = -1;
        break;
    case Reader::mol:
    case Reader::mdl: {
        const MolfileVersion version = molfileVersion(fileName);
        if (version == MolfileVersion::v3000) {
            if (message)
                *message = "Not read: " + fileName +
                           " is an MDL V3000 molfile; save it as V2000 to open it.";
            return 0;
        }
        // Most ".mol" files are MDL molfiles; one that names no version is Alchemy's.
        if (version == MolfileVersion::v2000 || match->reader == Reader::mdl)
            result = molecule.readMdlMol(fileName);
        else
            result = molecule.readAlchemyMol(fileName);
        break;
    }
    case Reader::alchemy:
        result = molecule.readAlchemyMol(fileName);
        break;
    case Reader::xyz:
        result = molecule.readXyz(fileName);
        break;
    case Reader::molden:
        return readMoldenFile(molecule, fileName) == 0 ? 1 : 0;
    case Reader::fchk:
        return readFchkFile(molecule, fileName) == 0 ? 1 : 0;
    case Reader::input:
        // MOPAC's inputs carry no mark of their own: only its ending tells them.
        return readInputFile(molecule, fileName, std::strcmp(match->text, "dat") == 0, message) == 0
                   ? 1
                   : 0;
    case Reader::cube:
        // A grid that could not be read is said in `message`; the atoms still open.
        result = readCubeFile(molecule, fileName, message);
        break;
    }
    if (result != 0)
        return 0;
    bondsOff = 0;
    return 1;
}

// An XYZ file whatever its ending (xtb writes its optimisation as "xtbopt.log"): an atom
// count alone on the first line, a comment line, then an atom line of a symbol and three
// numbers.
bool looksLikeXyz(const std::string& path) {
    LineSource source(path);
    if (!source.isOpen() || !source.next(256))
        return false;
    const text::Fields count(source.line());
    if (count.size() != 1 || !text::parseInt(count[0]).has_value() ||
        count[0].find_first_not_of("0123456789") != std::string_view::npos ||
        *text::parseInt(count[0]) <= 0)
        return false;
    if (!source.next(256) || !source.next(256))
        return false;
    const text::Fields atom(source.line());
    if (atom.size() < 4 || atomicNumberFromSymbol(atom[0], 0) <= 0)
        return false;
    for (std::size_t i = 1; i <= 3; ++i)
        if (!text::parseDouble(atom[i]).has_value())
            return false;
    return true;
}

bool hasReaderFor(const std::string& fileName) {
    return findEnding(fileName) != nullptr;
}

FileFormat formatOfName(const std::string& fileName) {
    const Ending* match = findEnding(fileName);
    if (!match)
        return FileFormat::unknown;
    switch (match->reader) {
    case Reader::output:
        return FileFormat::output;
    case Reader::xyz:
        return FileFormat::xyz;
    case Reader::molden:
    case Reader::fchk:
        return FileFormat::orbitals;
    case Reader::mol:
    case Reader::mdl:
    case Reader::alchemy:
    case Reader::cube:
    case Reader::input:
        break;
    }
    return FileFormat::molfile;
}

namespace {

// Why a read that the dispatch did not take failed, in words a user can act on.
std::string failureText(const std::string& path) {
    const std::string quoted = "'" + path + "'";
    if (!hasReaderFor(path))
        return "Could not open " + quoted +
               ": its ending names no format Quilleron reads (xyz, mol, out, log, gms, mop, "
               "molden, "
               "fchk, ...).";
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
        std::fclose(file);
    else
        return "Could not open " + quoted + ": " + std::strerror(errno) + ".";
    if (formatOfName(path) == FileFormat::output)
        return "Could not read " + quoted +
               ": no geometry found in it (Quilleron reads the outputs of Gaussian, GAMESS, "
               "MOPAC, ORCA, Q-Chem, Psi4, NWChem and xtb).";
    return "Could not read " + quoted + ": no geometry found in it.";
}

} // namespace

OpenedFile openMoleculeFile(const std::string& path) {
    OpenedFile opened;
    opened.molecule = std::make_unique<Molecule>();
    Molecule& molecule = *opened.molecule;
    int bondsOff = 1;
    std::string refusal;
    opened.dispatch = readMoleculeFile(molecule, path, bondsOff, &refusal);
    opened.bondsOffCleared = bondsOff == 0;
    if (!molecule.bondsFromFile)
        molecule.perceiveBonds();
    if (opened.dispatch == 0)
        opened.error = refusal.empty() ? failureText(path) : refusal;
    else
        opened.warning = refusal;
    return opened;
}
