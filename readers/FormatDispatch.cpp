// Format dispatch by file-name ending, and opening a file as the viewer, the inspector and
// the tests do.
#include "readers/FormatDispatch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/Molecule.h"
#include "readers/CubeFile.h"
#include "readers/MdlMolReader.h"

namespace {

enum class Reader { output, mol, mdl, alchemy, xyz, cube };

struct Ending {
    const char* text;
    Reader reader;
};

// The first four are the endings the viewer always took; the others are those of the
// chemical MIME types by which the desktop hands files over.
// clang-format off
constexpr Ending endings[] = {
    {"out", Reader::output}, {"gms", Reader::output}, {"log", Reader::output},
    {"mop", Reader::output},
    {"g92", Reader::output}, {"g94", Reader::output}, {"g98", Reader::output},
    {"g03", Reader::output}, {"gal", Reader::output}, {"gam", Reader::output},
    {"moo", Reader::output},
    {"mol", Reader::mol},    {"mdl", Reader::mdl},    {"alc", Reader::alchemy},
    {"xyz", Reader::xyz},
    {"cube", Reader::cube},  {"cub", Reader::cube},
};
// clang-format on

const Ending* findEnding(const std::string& fileName) {
    for (const Ending& e : endings) {
        const std::size_t length = std::strlen(e.text);
        if (fileName.size() >= length &&
            fileName.compare(fileName.size() - length, length, e.text) == 0)
            return &e;
    }
    return nullptr;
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
        return molecule.readOutputFile(fileName) == 0 ? 1 : 0;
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
    case Reader::mol:
    case Reader::mdl:
    case Reader::alchemy:
    case Reader::cube:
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
               ": its ending names no format Quilleron reads (xyz, mol, out, log, gms, mop, ...).";
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
        std::fclose(file);
    else
        return "Could not open " + quoted + ": " + std::strerror(errno) + ".";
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
