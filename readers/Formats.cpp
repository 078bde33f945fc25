// The table of file formats, and what is made from it: the choice of a reader for a file, the
// File > Open filter and the format list of --help.
#include "readers/Formats.h"

#include <cctype>
#include <cstring>

#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "readers/inputs/InputFile.h"
#include "readers/orbitals/CubeFile.h"
#include "readers/orbitals/OrbitalFiles.h"
#include "readers/outputs/OutputFile.h"
#include "readers/structures/MdlMolReader.h"
#include "readers/structures/StructureReaders.h"
#include "readers/structures/StructureWriter.h"
#include "readers/structures/XyzWriter.h"

namespace {

bool endsIn(const std::string& fileName, const std::string& ending);

ReadOutcome structureRead(int result) {
    return result == 0 ? ReadOutcome::structure : ReadOutcome::failed;
}

ReadOutcome readXyzFile(Molecule& molecule, const std::string& path, std::string*) {
    return structureRead(molecule.readXyz(path));
}

std::string writeXyzFile(const Molecule& molecule, const std::string& path) {
    return writeXyz(molecule, path, XyzFrames::all);
}

bool namesMolfileVersion(const std::string& path) {
    return molfileVersion(path) != MolfileVersion::none;
}

ReadOutcome readMdl(Molecule& molecule, const std::string& path, std::string* message) {
    return structureRead(readMdlFile(molecule, path, message));
}

// The readers of readers/structures that say why they could not read a file.
template <int (*read)(Molecule&, const std::string&, std::string&)>
ReadOutcome readStructure(Molecule& molecule, const std::string& path, std::string* message) {
    std::string why;
    if (read(molecule, path, why) == 0)
        return ReadOutcome::structure;
    if (message)
        *message = why;
    return ReadOutcome::failed;
}

std::string writeStructure(const Molecule& molecule, const std::string& path) {
    return writeStructureFile(molecule, path, WrittenStructures::all);
}

ReadOutcome readAlchemyFile(Molecule& molecule, const std::string& path, std::string*) {
    return structureRead(molecule.readAlchemyMol(path));
}

ReadOutcome readOutput(Molecule& molecule, const std::string& path, std::string* message) {
    // Output files leave the Bonds/Off switch alone.
    if (readOutputFile(molecule, path, message) == 0)
        return ReadOutcome::read;
    // ".mop" is MOPAC's ending for its inputs as much as for its outputs.
    if (endsIn(path, "mop") && inputProgramOf(path, true) == InputProgram::mopac) {
        molecule = Molecule{};
        return readInputFile(molecule, path, true, message) == 0 ? ReadOutcome::read
                                                                 : ReadOutcome::failed;
    }
    if (!looksLikeXyz(path))
        return ReadOutcome::failed;
    if (message)
        message->clear();
    molecule = Molecule{};
    if (molecule.readXyz(path) != 0 || !molecule.hasGeometry)
        return ReadOutcome::failed;
    return ReadOutcome::structure;
}

ReadOutcome readInput(Molecule& molecule, const std::string& path, std::string* message) {
    // MOPAC's inputs carry no mark of their own: only the ending ".dat" lets them be told.
    return readInputFile(molecule, path, endsIn(path, "dat"), message) == 0 ? ReadOutcome::read
                                                                            : ReadOutcome::failed;
}

ReadOutcome readMolden(Molecule& molecule, const std::string& path, std::string*) {
    return readMoldenFile(molecule, path) == 0 ? ReadOutcome::read : ReadOutcome::failed;
}

ReadOutcome readFchk(Molecule& molecule, const std::string& path, std::string*) {
    return readFchkFile(molecule, path) == 0 ? ReadOutcome::read : ReadOutcome::failed;
}

ReadOutcome readCube(Molecule& molecule, const std::string& path, std::string* message) {
    // A grid that could not be read is said in `message`; the atoms still open.
    return structureRead(readCubeFile(molecule, path, message));
}

// The endings of the outputs: the four the viewer always took, then those of the desktop's
// chemical types for Gaussian, GAMESS and MOPAC output ("gamout" is GAMESS's own).
// clang-format off
const std::vector<FormatEntry> formats = {
    {"XYZ coordinates, one frame or many (extended XYZ: its Lattice as the cell)", "xyz",
     "chemical/x-xyz",
     FormatKind::structure, "", nullptr, readXyzFile, writeXyzFile, FileFormat::xyz},
    {"an MDL molfile or SD file, V2000 or V3000: every record, its charges, bond orders and "
     "data items", "mol mdl sdf sd", "chemical/x-mdl-molfile chemical/x-mdl-sdfile",
     FormatKind::structure, "a mol file is one when its fourth line ends in V2000 or V3000",
     namesMolfileVersion, readMdl, writeStructure, FileFormat::molfile},
    {"a Tripos Alchemy MOL file", "mol alc", "chemical/x-alchemy",
     FormatKind::structure, "any other mol file", nullptr, readAlchemyFile, nullptr,
     FileFormat::molfile},
    {"a PDB file: every model, the CONECT bonds and the CRYST1 cell", "pdb ent",
     "chemical/x-pdb", FormatKind::structure, "", nullptr, readStructure<readPdbFile>,
     writeStructure, FileFormat::molfile},
    {"a CIF or mmCIF file: a crystal's filled unit cell, or a macromolecule's models",
     "cif mmcif mcif", "chemical/x-cif chemical/x-mmcif", FormatKind::structure, "", nullptr,
     readStructure<readCifFile>, writeStructure, FileFormat::molfile},
    {"a Tripos mol2 file: every molecule, its bond types and partial charges", "mol2 ml2 sy2",
     "chemical/x-mol2", FormatKind::structure, "", nullptr, readStructure<readMol2File>,
     nullptr, FileFormat::molfile},
    {"a VASP structure, also in files named POSCAR or CONTCAR: the cell and the atoms", "vasp poscar =POSCAR =CONTCAR",
     "", FormatKind::structure, "", nullptr, readStructure<readPoscarFile>, nullptr,
     FileFormat::molfile},
    {"a Turbomole or xtb file named coord: the atoms in bohr, and the cell of a periodic one",
     "=coord", "", FormatKind::structure, "", nullptr, readStructure<readTurbomoleCoord>,
     nullptr, FileFormat::molfile},
    {"the output of Gaussian, GAMESS, MOPAC, ORCA, Q-Chem, Psi4, NWChem or xtb: its "
     "geometries, energies, vibrations and orbitals",
     "out log gms mop g92 g94 g98 g03 gal gam gamout moo",
     "chemical/x-gaussian-log chemical/x-gamess-output chemical/x-mopac-out",
     FormatKind::output,
     "the program is told by its banner; a file of none of them that is laid out as XYZ is "
     "read as XYZ", nullptr, readOutput, nullptr, FileFormat::output},
    {"the input of Gaussian, ORCA, Q-Chem, Psi4, NWChem, GAMESS or MOPAC: its first geometry "
     "and what it asks for", "gjf gjc com gau inp in nw dat", "chemical/x-gaussian-input",
     FormatKind::input, "the program is told by the input's own keywords and blocks", nullptr,
     readInput, nullptr, FileFormat::molfile},
    {"a Molden file: the geometry, the basis and the orbitals", "molden molf mold molden.input",
     "", FormatKind::orbitals, "", nullptr, readMolden, nullptr, FileFormat::orbitals},
    {"a Gaussian or Q-Chem formatted checkpoint file: the geometry (every point of an "
     "optimisation), the basis and the orbitals", "fchk fch",
     "", FormatKind::orbitals, "", nullptr, readFchk, nullptr, FileFormat::orbitals},
    {"a Gaussian cube file: the atoms and the grids", "cube cub",
     "", FormatKind::orbitals, "", nullptr, readCube, nullptr, FileFormat::molfile},
};
// clang-format on

// Whether `fileName` ends in a dot and `ending`, in any letter case.
bool endsIn(const std::string& fileName, const std::string& ending) {
    const std::size_t n = ending.size();
    if (fileName.size() < n + 1 || fileName[fileName.size() - n - 1] != '.')
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(fileName[fileName.size() - n + i])) !=
            ending[i])
            return false;
    return true;
}

// Whether the file's own name is `wanted`, or it followed by "_" or "-" and anything
// ("POSCAR_relaxed"), or by a dot and digits ("CONTCAR.3"); "coord.xyz" is an XYZ file.
bool isNamed(const std::string& path, const std::string& wanted) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t n = wanted.size();
    if (name.compare(0, n, wanted) != 0)
        return false;
    if (name.size() == n || name[n] == '_' || name[n] == '-')
        return true;
    return name[n] == '.' && name.size() > n + 1 &&
           name.find_first_not_of("0123456789", n + 1) == std::string::npos;
}

} // namespace

const std::vector<FormatEntry>& fileFormats() {
    return formats;
}

std::vector<std::string> wordsOfField(const char* field) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = field;; ++c) {
        if (*c == ' ' || *c == '\0') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*c == '\0')
                break;
        } else {
            word += *c;
        }
    }
    return words;
}

std::vector<const FormatEntry*> formatsForName(const std::string& fileName) {
    // The ending is the whole text after a dot ("x.fchk" is "fchk", not "chk"); of two that
    // fit ("molden.input", "input") the longer wins.
    std::vector<const FormatEntry*> found;
    std::size_t longest = 0;
    for (const FormatEntry& format : formats)
        for (const std::string& ending : wordsOfField(format.endings)) {
            // "=NAME": the file's own name, which no ending outweighs.
            if (ending[0] == '=') {
                if (!isNamed(fileName, ending.substr(1)))
                    continue;
                if (longest != std::string::npos)
                    found.clear();
                longest = std::string::npos;
                found.push_back(&format);
                break;
            }
            if (ending.size() < longest || !endsIn(fileName, ending))
                continue;
            if (ending.size() > longest)
                found.clear();
            longest = ending.size();
            found.push_back(&format);
            break;
        }
    return found;
}

const FormatEntry* formatForFile(const std::string& path) {
    const std::vector<const FormatEntry*> claims = formatsForName(path);
    if (claims.empty())
        return nullptr;
    for (const FormatEntry* format : claims)
        if (format->recognise && format->recognise(path))
            return format;
    return claims.back();
}

std::string openFilter() {
    // The viewer's first two filters, as it always offered them.
    std::string filter = "XYZ Files (*.{xyz,mol})\tOUT Files (*.{out,log,gms,mop})";
    const struct {
        FormatKind kind;
        const char* label;
    } kinds[] = {{FormatKind::structure, "Structure Files"},
                 {FormatKind::input, "Input Files"},
                 {FormatKind::output, "Output Files"},
                 {FormatKind::orbitals, "Orbital Files"}};
    for (const auto& kind : kinds) {
        std::string endings;
        for (const FormatEntry& format : formats) {
            if (format.kind != kind.kind)
                continue;
            for (const std::string& ending : wordsOfField(format.endings))
                if (ending[0] != '=' &&
                    ("," + endings + ",").find("," + ending + ",") == std::string::npos)
                    endings += (endings.empty() ? "" : ",") + ending;
        }
        if (!endings.empty())
            filter += std::string("\t") + kind.label + " (*.{" + endings + "})";
    }
    return filter;
}

std::string formatListing() {
    // The endings in a column of their own; a description that does not fit beside them
    // starts on the next line. Lines stay within 92 characters, the width of the help texts.
    constexpr std::size_t indent = 15, width = 92;
    std::string listing =
        "The ending of FILE's name, in any letter case, chooses its format; where "
        "formats share\nan ending, the file's content decides:\n";
    for (const FormatEntry& format : formats) {
        std::string line = "  ";
        for (const std::string& ending : wordsOfField(format.endings))
            line += (line.size() > 2 ? ", " : "") + (ending[0] == '=' ? ending.substr(1) : ending);
        if (line.size() + 1 > indent) {
            listing += line + "\n";
            line.clear();
        }
        line.resize(indent, ' ');
        std::string text = format.name;
        if (*format.content)
            text += std::string("; ") + format.content;
        for (const std::string& word : wordsOfField(text.c_str())) {
            if (line.size() > indent && line.size() + 1 + word.size() > width) {
                listing += line + "\n";
                line.assign(indent, ' ');
            }
            if (line.size() > indent)
                line += ' ';
            line += word;
        }
        listing += line + "\n";
    }
    return listing;
}
