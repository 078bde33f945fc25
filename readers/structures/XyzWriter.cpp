// XYZ output: the shown frame or all frames, each with its energy in the comment line,
// written whole through the atomic file writer.
#include "readers/structures/XyzWriter.h"

#include <charconv>
#include <cmath>

#include "model/AtomicFile.h"
#include "model/Molecule.h"

namespace {

// The shortest text that reads back to the same double.
void appendNumber(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendFrame(std::string& out, const Molecule& m, const Frame* frame) {
    out += std::to_string(m.atoms.size());
    out += '\n';
    if (frame && !std::isnan(frame->energy)) {
        out += "energy=";
        appendNumber(out, frame->energy);
        if (frame->energyUnit != EnergyUnit::none) {
            out += ' ';
            out += energyUnitText(frame->energyUnit);
        }
    }
    out += '\n';
    for (std::size_t i = 0; i < m.atoms.size(); ++i) {
        const Atom& atom = m.atoms[i];
        // Atoms that a shorter frame does not cover are written where they are shown.
        Position p{atom.x, atom.y, atom.z};
        if (frame && i < frame->positions.size())
            p = frame->positions[i];
        out += elementSymbolText(atom.atomicNumber);
        for (const double v : {p.x, p.y, p.z}) {
            out += ' ';
            appendNumber(out, v);
        }
        out += '\n';
    }
}

} // namespace

std::string writeXyz(const Molecule& molecule, const std::string& path, XyzFrames which) {
    std::string text;
    if (which == XyzFrames::all && !molecule.frames.empty()) {
        for (const Frame& frame : molecule.frames)
            appendFrame(text, molecule, &frame);
    } else {
        // The shown frame: `atoms` holds its positions, turned as the user turned them.
        const Frame* shown = molecule.shownFrame < molecule.frames.size()
                                 ? &molecule.frames[molecule.shownFrame]
                                 : nullptr;
        Frame header;
        if (shown) {
            header.energy = shown->energy;
            header.energyUnit = shown->energyUnit;
        }
        appendFrame(text, molecule, shown ? &header : nullptr);
    }

    std::string error;
    writeFileAtomically(path, text, &error);
    return error;
}
