// The structure formats by name, and the one-line message their readers give.
#include <cctype>
#include <cstring>

#include "readers/MdlMolReader.h"
#include "readers/structures/StructureReaders.h"

namespace {

using Read = int (*)(Molecule&, const std::string&, std::string&);

int readSdFile(Molecule& molecule, const std::string& path, std::string& message) {
    return readMdlFile(molecule, path, &message);
}

struct StructureFormat {
    const char* name; // an ending after a dot, or with `wholeName` the file's name itself
    bool wholeName;
    Read read;
};

// VASP names its files POSCAR and CONTCAR (also "POSCAR_relaxed", "CONTCAR.3"); Turbomole
// and xtb name theirs coord.
// clang-format off
constexpr StructureFormat formats[] = {
    {"pdb", false, readPdbFile},   {"ent", false, readPdbFile},
    {"cif", false, readCifFile},   {"mmcif", false, readCifFile},
    {"sdf", false, readSdFile},    {"sd", false, readSdFile},
    {"mol2", false, readMol2File},
    {"vasp", false, readPoscarFile}, {"poscar", false, readPoscarFile},
    {"POSCAR", true, readPoscarFile}, {"CONTCAR", true, readPoscarFile},
    {"coord", true, readTurbomoleCoord},
};
// clang-format on

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWithIgnoringCase(const std::string& name, const char* ending) {
    const std::size_t n = std::strlen(ending);
    if (name.size() < n + 2 || name[name.size() - n - 1] != '.')
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ending[i])
            return false;
    return true;
}

// The name itself, or it followed by "_" or "-" and anything ("POSCAR_relaxed"), or by a dot
// and digits ("CONTCAR.3"): "coord.xyz" is an XYZ file.
bool isNamed(const std::string& name, const char* wanted) {
    const std::size_t n = std::strlen(wanted);
    if (name.compare(0, n, wanted) != 0)
        return false;
    if (name.size() == n || name[n] == '_' || name[n] == '-')
        return true;
    return name[n] == '.' && name.size() > n + 1 &&
           name.find_first_not_of("0123456789", n + 1) == std::string::npos;
}

const StructureFormat* formatOf(const std::string& fileName) {
    const std::string name = baseName(fileName);
    for (const StructureFormat& f : formats) {
        if (!f.wholeName && endsWithIgnoringCase(name, f.name))
            return &f;
        if (f.wholeName && isNamed(name, f.name))
            return &f;
    }
    return nullptr;
}

} // namespace

std::string structureReadError(const std::string& path, std::size_t line, std::string_view why) {
    std::string text = "Could not read '" + path + "'";
    if (line > 0)
        text += ", line " + std::to_string(line);
    text += ": ";
    // A library's message may run over several lines; the user sees one.
    for (const char c : why)
        text += c == '\n' || c == '\r' ? ' ' : c;
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

bool isStructureFileName(const std::string& fileName) {
    return formatOf(fileName) != nullptr;
}

int readStructureFile(Molecule& molecule, const std::string& fileName, std::string* message) {
    const StructureFormat* format = formatOf(fileName);
    if (!format)
        return 0;
    std::string why;
    if (format->read(molecule, fileName, why) == 0)
        return 1;
    if (message)
        *message = why;
    return 0;
}
