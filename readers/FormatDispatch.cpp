// Format dispatch by file-name ending.
#include "readers/FormatDispatch.h"

#include "model/Molecule.h"
#include "readers/MdlMolReader.h"

namespace {

enum class Reader { output, mol, mdl, alchemy, xyz };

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
};
// clang-format on

} // namespace

int readMoleculeFile(Molecule& molecule, const std::string& fileName, int& bondsOff,
                     std::string* message) {
    if (message)
        message->clear();
    if (fileName.size() < 3)
        return 0;
    const std::string ending = fileName.substr(fileName.size() - 3);
    const Ending* match = nullptr;
    for (const Ending& e : endings)
        if (ending == e.text)
            match = &e;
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
    }
    if (result != 0)
        return 0;
    bondsOff = 0;
    return 1;
}
