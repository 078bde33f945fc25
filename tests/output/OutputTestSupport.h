// Helpers shared by the output-reader tests: reading a fixture or a text written on the fly.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "model/Molecule.h"
#include "support/TempFile.h"

struct ReadResult {
    // Created eagerly, so callers can dereference the molecule even when the read fails.
    std::unique_ptr<Molecule> molecule = std::make_unique<Molecule>();
    int status = 0;
};

inline ReadResult readOutput(const std::string& path) {
    ReadResult r;
    r.status = r.molecule->readOutputFile(path);
    return r;
}

inline std::string fixturePath(const std::string& name) {
    return std::string(TEST_DATA_DIR) + "/output/" + name;
}

inline ReadResult readText(const std::string& contents) {
    // The file object lives until this function returns, so the whole read finishes while it is in
    // scope.
    const TempFile file("case.log", contents);
    return readOutput(file.path());
}

inline std::string fileText(const std::string& path) {
    // Binary mode leaves line endings untranslated, so byte offsets into this text match the file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
