// A file with given contents in a fresh temporary folder, removed with the object: tests
// hand readers real files without keeping dozens of near-identical fixtures.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class TempFile {
public:
    TempFile(const std::string& name, const std::string& contents) {
        std::random_device random;
        dir_ = std::filesystem::temp_directory_path() /
               ("quilleron-test-" + std::to_string(random()) + std::to_string(random()));
        const std::filesystem::path path = dir_ / name; // `name` may hold folders
        std::filesystem::create_directories(path.parent_path());
        path_ = path.string();
        std::ofstream out(path_, std::ios::binary);
        out << contents;
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::filesystem::path dir_;
    std::string path_;
};
