// Format dispatch by file-name ending, and opening a file as the viewer, the inspector and
// the tests do.
#include "readers/FormatDispatch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/Molecule.h"

FileFormat formatOfName(const std::string& fileName) {
    if (fileName.size() < 3)
        return FileFormat::unknown;
    const std::string ending = fileName.substr(fileName.size() - 3);
    if (ending == "out" || ending == "gms" || ending == "log" || ending == "mop")
        return FileFormat::output;
    if (ending == "mol")
        return FileFormat::alchemyMol;
    if (ending == "xyz")
        return FileFormat::xyz;
    return FileFormat::unknown;
}

int readMoleculeFile(Molecule& molecule, const std::string& fileName, int& bondsOff) {
    int result = 0;
    switch (formatOfName(fileName)) {
    case FileFormat::output:
        return molecule.readOutputFile(fileName) == 0 ? 1 : 0;
    case FileFormat::alchemyMol:
        result = molecule.readAlchemyMol(fileName);
        break;
    case FileFormat::xyz:
        result = molecule.readXyz(fileName);
        break;
    case FileFormat::unknown:
        return 0;
    }
    if (result != 0)
        return 0;
    bondsOff = 0;
    return 1;
}

namespace {

// Why a read that the dispatch did not take failed, in words a user can act on.
std::string failureText(const std::string& path) {
    const std::string quoted = "'" + path + "'";
    if (formatOfName(path) == FileFormat::unknown)
        return "Could not open " + quoted +
               ": its ending names no format Quilleron reads (xyz, mol, out, log, gms, mop).";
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
    opened.dispatch = readMoleculeFile(molecule, path, bondsOff);
    opened.bondsOffCleared = bondsOff == 0;
    if (!molecule.bondsFromFile)
        molecule.perceiveBonds();
    if (opened.dispatch == 0)
        opened.error = failureText(path);
    return opened;
}
