// Small helpers shared by the engine tests: molecules from text, the shared data folder.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/Molecule.h"
#include "support/Molecules.h"

namespace TestMolecules {

inline std::vector<Atom> atoms(std::initializer_list<AtomAt> list) {
    return atomsOf(list);
}

inline std::vector<Atom> readXyzAtoms(const std::string& path) {
    Molecule m;
    m.readXyz(path);
    return m.atoms;
}

inline std::filesystem::path mindo3Dir() {
    return std::filesystem::path(SHARED_DATA_DIR) / "mindo3";
}

// Runs a test body in a fresh scratch directory (the engine writes "debug" into the working
// directory) and returns to the previous one afterwards.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& name)
        : previous(std::filesystem::current_path()),
          path(std::filesystem::temp_directory_path() / ("quilleron-engine-" + name)) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::filesystem::path previous;
    std::filesystem::path path;
};

} // namespace TestMolecules
