// XYZ output: the shown frame or all frames, each with its energy in the comment line,
// written to a temporary file in the target's folder and renamed over the target.
#include "readers/XyzWriter.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

std::string failure(const std::string& path, const char* what) {
    return "Could not write '" + path + "': " + what + ".";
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

    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0)
        return failure(path, std::strerror(errno));
    const std::string temporary(name.data());
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = ::write(descriptor, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            const std::string error = failure(path, std::strerror(errno));
            ::close(descriptor);
            std::remove(temporary.c_str());
            return error;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(descriptor) != 0 || ::close(descriptor) != 0) {
        const std::string error = failure(path, std::strerror(errno));
        std::remove(temporary.c_str());
        return error;
    }
    // mkstemp creates the file readable by its owner only: a file written over keeps its
    // permissions, a new one gets those of any new document.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        ::chmod(temporary.c_str(), existing.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temporary.c_str(), 0666 & ~mask);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string error = failure(path, std::strerror(errno));
        std::remove(temporary.c_str());
        return error;
    }
    return {};
}
