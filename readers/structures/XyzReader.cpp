// XYZ files: one or many frames of "count / comment / atom lines", or bare atom lines
// without any header. A comment line may carry the frame's energy.
#include <algorithm>
#include <cctype>

#include "model/LargeBuffers.h"
#include "readers/TextFields.h"
#include "readers/structures/XyzFrames.h"

namespace xyz {
namespace {

// The element of an atom token: a number at its start, else its symbol; 0 when neither.
int atomicNumberOfToken(std::string_view token) {
    const int number = text::parseInt(token).value_or(0);
    if (number != 0)
        return number;
    return atomicNumberFromSymbol(token, 0);
}

bool isWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

EnergyUnit unitOfWord(std::string_view word) {
    // A unit may close a sentence or a list: "hartree," or "eV;".
    while (!word.empty() && (word.back() == ',' || word.back() == ';' || word.back() == ')'))
        word.remove_suffix(1);
    struct Name {
        std::string_view word;
        EnergyUnit unit;
    };
    static constexpr Name names[] = {
        {"hartree", EnergyUnit::hartree},     {"hartrees", EnergyUnit::hartree},
        {"Eh", EnergyUnit::hartree},          {"au", EnergyUnit::hartree},
        {"a.u.", EnergyUnit::hartree},        {"eV", EnergyUnit::electronVolt},
        {"kcal/mol", EnergyUnit::kcalPerMol}, {"kJ/mol", EnergyUnit::kilojoulePerMol},
    };
    for (const Name& name : names)
        if (equalsIgnoringCase(word, name.word))
            return name.unit;
    return EnergyUnit::none;
}

// The number after a keyword that ends at `end`: blanks, one "=" or ":", blanks, a number.
// Extended XYZ: the cell as nine numbers in the comment line, Lattice="ax ay az bx ... cz".
void commentLattice(std::string_view comment, std::vector<std::array<double, 3>>& vectors) {
    constexpr std::string_view key = "Lattice=\"";
    const std::size_t start = comment.find(key);
    if (start == std::string_view::npos)
        return;
    const std::string_view rest = comment.substr(start + key.size());
    const text::Fields f(rest.substr(0, rest.find('"')));
    std::vector<std::array<double, 3>> read(3);
    for (std::size_t i = 0; i < 9; ++i) {
        const auto value = text::parseDouble(f[i]);
        if (!value)
            return;
        read[i / 3][i % 3] = *value;
    }
    vectors = read;
}

bool numberAfterKeyword(std::string_view comment, std::size_t end, double& energy,
                        EnergyUnit& unit) {
    std::size_t i = end;
    while (i < comment.size() && text::isBlank(comment[i]))
        ++i;
    const bool separator = i < comment.size() && (comment[i] == '=' || comment[i] == ':');
    if (separator)
        ++i;
    else if (i == end)
        return false; // "Energy5" or "E3": the keyword runs on into other text
    const text::Fields f(comment.substr(i));
    const auto value = text::parseDouble(f[0]);
    if (!value)
        return false;
    energy = *value;
    unit = unitOfWord(f[1]);
    return true;
}

} // namespace

bool commentEnergy(std::string_view comment, double& energy, EnergyUnit& unit) {
    for (std::size_t i = 0; i < comment.size(); ++i) {
        if (i > 0 && isWordCharacter(comment[i - 1]))
            continue;
        std::size_t end = 0;
        if (comment[i] == 'E' && (i + 1 == comment.size() || !isWordCharacter(comment[i + 1])))
            end = i + 1;
        else if (i + 6 <= comment.size() && equalsIgnoringCase(comment.substr(i, 6), "energy") &&
                 (i + 6 == comment.size() || !isWordCharacter(comment[i + 6])))
            end = i + 6;
        else
            continue;
        if (numberAfterKeyword(comment, end, energy, unit)) {
            // ORCA's trajectories ("Coordinates from ORCA-job NAME E -382.3") give the
            // energy in hartree without saying so.
            if (unit == EnergyUnit::none && comment.find("ORCA-job") != std::string_view::npos)
                unit = EnergyUnit::hartree;
            return true;
        }
    }
    return false;
}

bool readFrames(Molecule& molecule, LineSource& source, ScanState& state, bool wholeFramesOnly,
                std::uint64_t& resumeAt) {
    constexpr std::uint64_t noResume = UINT64_MAX;
    resumeAt = noResume;
    std::vector<Atom> atoms;
    while (!state.headerless && source.next()) {
        const ScanState before = state;
        const std::uint64_t frameStart = source.lineOffset();
        source.clearExhausted();
        const text::Fields header(source.line());
        if (header.size() == 0)
            continue; // blank lines between frames (or at the end) are no frame
        text::parseInto(state.atomCount, header[0], text::parseInt);
        if (header.size() > 1 && text::parseInt(header[0]))
            text::parseInto(state.secondValue, header[1], text::parseDouble);

        Frame frame;
        if (state.atomCount != 0 && state.secondValue == 0.0) {
            if (source.next()) {
                commentEnergy(source.line(), frame.energy, frame.energyUnit);
                if (molecule.frames.empty())
                    commentLattice(source.line(), molecule.latticeVectors);
            }
        } else {
            // No header: the whole file is one frame of atom lines. It is read once, so
            // a long header-less file cannot send the reader back to its start for ever.
            state.headerless = true;
            source.rewind();
        }

        atoms.clear();
        int wanted = state.atomCount > 0 ? state.atomCount : 0;
        // Room for the atoms the count announces, as far as the rest of the file can hold
        // them (an atom line takes two bytes at least), so that a large frame is not copied
        // while it grows and a huge count in a short file reserves nothing large.
        if (static_cast<std::size_t>(wanted) > atoms.capacity())
            reserveLarge(atoms, static_cast<std::size_t>(std::min<std::uint64_t>(
                                    static_cast<std::uint64_t>(wanted), source.bytesLeft() / 2)));
        while ((state.headerless || wanted > 0) && source.next()) {
            const std::string_view line = source.line();
            if (line.size() > 1 && line[1] == '*')
                continue; // commented-out atom
            const text::Fields fields(line);
            if (fields.size() == 0)
                continue; // a blank line neither ends the frame nor counts as an atom
            --wanted;
            text::parseInto(state.x, fields[1], text::parseDouble);
            text::parseInto(state.y, fields[2], text::parseDouble);
            text::parseInto(state.z, fields[3], text::parseDouble);
            Atom atom;
            atom.atomicNumber = atomicNumberOfToken(fields[0]);
            atom.x = state.x;
            atom.y = state.y;
            atom.z = state.z;
            atoms.push_back(atom);
        }
        if (wholeFramesOnly && !state.headerless && source.exhausted()) {
            state = before; // cut off: taken again from its count line
            resumeAt = frameStart;
            break;
        }

        // The first frame gives the atoms; later ones overwrite them by position, never
        // beyond.
        const std::size_t covered =
            molecule.hasGeometry ? std::min(atoms.size(), molecule.atoms.size()) : atoms.size();
        reserveLarge(frame.positions, covered);
        for (std::size_t k = 0; k < covered; ++k)
            frame.positions.push_back({atoms[k].x, atoms[k].y, atoms[k].z});
        if (molecule.hasGeometry)
            std::copy(atoms.begin(), atoms.begin() + static_cast<std::ptrdiff_t>(covered),
                      molecule.atoms.begin());
        else if (molecule.atoms.empty())
            molecule.atoms.swap(atoms); // a million atoms are not copied; `atoms` starts afresh
        else
            molecule.atoms.insert(molecule.atoms.end(), atoms.begin(), atoms.end());
        molecule.frames.push_back(std::move(frame));
        ++state.frames;
        molecule.hasGeometry = 1;
    }
    molecule.frameCount = state.frames;
    molecule.shownFrame = molecule.frames.empty() ? 0 : molecule.frames.size() - 1;
    return resumeAt == noResume;
}

} // namespace xyz

int Molecule::readXyz(const std::string& path) {
    LineSource source(path);
    if (!source.isOpen())
        return -1;
    xyz::ScanState state;
    std::uint64_t unused = 0;
    xyz::readFrames(*this, source, state, false, unused);
    return 0;
}
