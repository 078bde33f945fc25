// Format dispatch through the table of formats, and opening a file as the viewer, the
// inspector and the tests do.
#include "readers/FormatDispatch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/Molecule.h"
#include "readers/Formats.h"
#include "readers/LineSource.h"
#include "readers/TextFields.h"

int readMoleculeFile(Molecule& molecule, const std::string& fileName, int& bondsOff,
                     std::string* message) {
    if (message)
        message->clear();
    const FormatEntry* format = formatForFile(fileName);
    if (!format)
        return 0;
    switch (format->read(molecule, fileName, message)) {
    case ReadOutcome::failed:
        return 0;
    case ReadOutcome::read:
        return 1;
    case ReadOutcome::structure:
        bondsOff = 0;
        return 1;
    }
    return 0;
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
    return !formatsForName(fileName).empty();
}

FileFormat formatOfName(const std::string& fileName) {
    const std::vector<const FormatEntry*> formats = formatsForName(fileName);
    return formats.empty() ? FileFormat::unknown : formats.front()->follow;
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
