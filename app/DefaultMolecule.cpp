// The default molecule's search: the working folder first, as the viewer always did, then
// beside the program (the build folder holds a copy), then the installed data folder, so
// that build/quilleron and an installed quilleron find it wherever they are started.
#include "app/DefaultMolecule.h"

#include <filesystem>
#include <system_error>

#include "app/AppState.h"

#ifndef QUILLERON_DATA_FROM_BIN
#define QUILLERON_DATA_FROM_BIN "../share/quilleron"
#endif

namespace fs = std::filesystem;

std::string programPath() {
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::vector<std::string> defaultMoleculePlaces(const std::string& program,
                                               const std::string& name) {
    std::vector<std::string> places{name};
    if (program.empty())
        return places;
    const fs::path folder = fs::path(program).parent_path();
    places.push_back((folder / name).lexically_normal().string());
    places.push_back((folder / QUILLERON_DATA_FROM_BIN / name).lexically_normal().string());
    return places;
}

std::string findDefaultMolecule(const std::string& program, const std::string& name) {
    for (const std::string& place : defaultMoleculePlaces(program, name)) {
        std::error_code error;
        if (fs::is_regular_file(place, error))
            return place;
    }
    return {};
}

std::string missingDefaultMoleculeText(const std::string& program, const std::string& name) {
    const std::vector<std::string> places = defaultMoleculePlaces(program, name);
    std::string text = "Default molecule " + name + " not found (looked in the working folder";
    for (std::size_t i = 1; i < places.size(); ++i)
        text += ", " + fs::path(places[i]).parent_path().string();
    return text + ").\n";
}
