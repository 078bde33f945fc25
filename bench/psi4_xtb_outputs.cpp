// Throughput of the output-file reader on large Psi4 and xtb outputs, made at run time as
// bench_output_reader makes its Gaussian file: the steps of a real optimisation (from its first
// step's heading to its last one's) written again and again between the real file's head and
// tail. Prints each file's MB/s beside a plain line count of it, so that the figures can be
// set against bench_output_reader's in the same run.
//
// Usage: bench_psi4_xtb_outputs [size in MB, default 200]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/Molecule.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    const char* program;
    const char* source; // under the shared data folder
    const char* step;   // the heading each repeated step begins with
};

// clang-format off
const Case cases[] = {
    {"Psi4", "programs/Psi4/Psi4-1.3.1__dvb_gopt_rhf.out", "==> Geometry <=="},
    {"xtb",  "programs/XTB/XTB6.6.1__dvb_opt.out",          "CYCLE"},
};
// clang-format on

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t writeLargeOutput(const std::string& source, const std::string& marker,
                             const std::string& path, std::size_t bytes) {
    const std::size_t first = source.rfind('\n', source.find(marker)) + 1;
    const std::size_t last = source.rfind('\n', source.rfind(marker)) + 1;
    const std::string head = source.substr(0, first);
    const std::string steps = source.substr(first, last - first);
    const std::string tail = source.substr(last);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || steps.empty())
        return 0;
    std::size_t written = std::fwrite(head.data(), 1, head.size(), out);
    std::size_t repeats = 0;
    while (written + tail.size() < bytes) {
        written += std::fwrite(steps.data(), 1, steps.size(), out);
        ++repeats;
    }
    written += std::fwrite(tail.data(), 1, tail.size(), out);
    std::fclose(out);
    return repeats;
}

std::size_t countLines(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return 0;
    std::vector<char> buffer(1 << 20);
    std::size_t lines = 0;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
        const char* p = buffer.data();
        const char* end = p + n;
        while (
            (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))))
            ++lines, ++p;
    }
    std::fclose(in);
    return lines;
}

template <typename F> double bestSeconds(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const double sizeMB = argc > 1 ? std::atof(argv[1]) : 200.0;
    const fs::path dir =
        fs::temp_directory_path() / ("quilleron-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const Case& c : cases) {
        const std::string sourcePath = std::string(SHARED_DATA_DIR) + "/" + c.source;
        if (!fs::exists(sourcePath)) {
            std::printf("%s skipped: no source output at %s\n", c.program, sourcePath.c_str());
            continue;
        }
        const std::string bigPath = (dir / "large.out").string();
        const std::size_t repeats = writeLargeOutput(readWhole(sourcePath), c.step, bigPath,
                                                     static_cast<std::size_t>(sizeMB * 1e6));
        const double fileMB = static_cast<double>(fs::file_size(bigPath)) / 1e6;
        int frames = 0;
        std::size_t lines = 0;
        const int runs = 3;
        const double countSeconds = bestSeconds(runs, [&] { lines = countLines(bigPath); });
        const double readSeconds = bestSeconds(runs, [&] {
            auto m = std::make_unique<Molecule>();
            m->readOutputFile(bigPath);
            frames = m->frameCount;
        });
        std::printf("%s: %s, %.1f MB, %zu repeats, %zu lines, %d frames\n", c.program,
                    fs::path(sourcePath).filename().c_str(), fileMB, repeats, lines, frames);
        std::printf("  line count (fread + memchr): %8.1f MB/s\n", fileMB / countSeconds);
        std::printf("  readOutputFile:              %8.1f MB/s  (%.2f of the line count)\n",
                    fileMB / readSeconds, countSeconds / readSeconds);
        fs::remove(bigPath);
    }
    fs::remove_all(dir);
    return 0;
}
