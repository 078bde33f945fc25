// Throughput and memory of the output-file reader on a large Gaussian optimisation output,
// made at run time by repeating the optimisation steps of a real one. Beside the reader's
// MB/s it prints those of a plain line count of the same file in the same run, and the peak
// resident memory after reading a quarter of the file and after reading all of it.
//
// Usage: bench_output_reader [size in MB, default 200] [source output]
// The source may be a Gaussian, ORCA, Q-Chem or NWChem optimisation (its steps are repeated;
// for ORCA, e.g. programs/ORCA/ORCA5.0__dvb_gopt.out of the shared data).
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

#include <sys/resource.h>
#include <unistd.h>

#include "bench/BenchTiming.h"
#include "model/Molecule.h"

namespace {

namespace fs = std::filesystem;

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The heading that opens each step of an optimisation, by program: Gaussian, ORCA, Q-Chem,
// NWChem, Psi4, xtb. The first that the source prints more than once is taken.
std::string stepMarker(const std::string& source) {
    for (const char* marker :
         {"Input orientation:", "GEOMETRY OPTIMIZATION CYCLE", "Standard Nuclear Orientation",
          "Output coordinates in angstroms", "Geometry (in Angstrom)", " CYCLE "}) {
        const std::size_t first = source.find(marker);
        if (first != std::string::npos && source.find(marker, first + 1) != std::string::npos)
            return marker;
    }
    return "Input orientation:";
}

// Header up to the first step, the steps (from the first step heading to the last), then the
// rest; the steps are written again and again until the file has `bytes`.
std::size_t writeLargeOutput(const std::string& source, const std::string& path,
                             std::size_t bytes) {
    const std::string marker = stepMarker(source);
    // A source without repeated steps is written once, as it is.
    if (source.find(marker) == std::string::npos || source.find(marker) == source.rfind(marker)) {
        std::ofstream(path, std::ios::binary) << source;
        return 0;
    }
    const std::size_t first = source.rfind('\n', source.find(marker)) + 1;
    const std::size_t last = source.rfind('\n', source.rfind(marker)) + 1;
    const std::string head = source.substr(0, first);
    const std::string steps = source.substr(first, last - first);
    const std::string tail = source.substr(last);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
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

// The plain line count: large reads and a search for each line feed.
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

// The same through std::getline, the usual way a line-by-line reader gets its lines.
std::size_t countLinesGetline(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::size_t lines = 0;
    while (std::getline(in, line))
        ++lines;
    return lines;
}

// What the kept frames take: each record, its positions, forces and charges and its
// convergence lines (their names are shared between the steps, and not counted).
std::size_t framesHeapBytes(const Molecule& m) {
    std::size_t bytes = m.frames.capacity() * sizeof(Frame);
    for (const Frame& frame : m.frames) {
        bytes += frame.positions.capacity() * sizeof(Position);
        bytes += frame.forces.capacity() * sizeof(AtomForce);
        bytes += frame.charges.capacity() * sizeof(double);
        bytes += frame.convergence.capacity() * sizeof(ConvergenceCriterion);
    }
    return bytes;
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
    const std::string sourcePath =
        argc > 2 ? argv[2]
                 : std::string(SHARED_DATA_DIR) + "/realdata/Gaussian/BSL_opt_freq_DFT.out";
    if (!fs::exists(sourcePath)) {
        std::printf("skipped: no source output at %s\n", sourcePath.c_str());
        return 0;
    }
    const std::string source = readWhole(sourcePath);
    const fs::path dir =
        fs::temp_directory_path() / ("quilleron-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string bigPath = (dir / "large.log").string();
    const std::string quarterPath = (dir / "quarter.log").string();
    const auto bytes = static_cast<std::size_t>(sizeMB * 1e6);
    const std::size_t steps = writeLargeOutput(source, bigPath, bytes);
    writeLargeOutput(source, quarterPath, bytes / 4);
    const double fileMB = static_cast<double>(fs::file_size(bigPath)) / 1e6;
    std::printf("source: %s\nfile: %.1f MB, %zu repeats of the optimisation steps\n",
                fs::path(sourcePath).filename().c_str(), fileMB, steps);

    // Memory: the high-water mark after a quarter of the file and after all of it.
    const double rssBefore = peakResidentMB();
    {
        auto m = std::make_unique<Molecule>();
        m->readOutputFile(quarterPath);
    }
    const double rssQuarter = peakResidentMB();
    int frames = 0;
    std::size_t atoms = 0, modes = 0, frameBytes = 0, framesKept = 0;
    {
        auto m = std::make_unique<Molecule>();
        m->readOutputFile(bigPath);
        frames = m->frameCount;
        atoms = m->atoms.size();
        modes = m->modes.size();
        framesKept = m->frames.size();
        frameBytes = framesHeapBytes(*m);
    }
    const double rssFull = peakResidentMB();

    std::size_t lines = 0, getlineLines = 0;
    const int runs = 3;
    const double countSeconds = bestSeconds(runs, [&] { lines = countLines(bigPath); });
    const double getlineSeconds =
        bestSeconds(runs, [&] { getlineLines = countLinesGetline(bigPath); });
    const double readSeconds = bestSeconds(runs, [&] {
        auto m = std::make_unique<Molecule>();
        m->readOutputFile(bigPath);
    });

    std::printf("document: %d frames, %zu atoms, %zu modes; %zu lines (getline %zu)\n", frames,
                atoms, modes, lines, getlineLines);
    std::printf("line count (fread + memchr): %8.1f MB/s\n", fileMB / countSeconds);
    std::printf("line count (std::getline):   %8.1f MB/s\n", fileMB / getlineSeconds);
    std::printf("readOutputFile:              %8.1f MB/s  (%.2f of the fread+memchr count, "
                "%.2f of the getline count)\n",
                fileMB / readSeconds, countSeconds / readSeconds, getlineSeconds / readSeconds);
    std::printf(
        "frames kept: %zu, %.0f bytes each (%zu atoms: %zu bytes of positions)\n", framesKept,
        framesKept ? static_cast<double>(frameBytes) / static_cast<double>(framesKept) : 0.0, atoms,
        atoms * sizeof(Position));
    std::printf("peak resident memory: %.1f MB before reading, %.1f MB after the %.0f MB file, "
                "%.1f MB after the %.0f MB file\n",
                rssBefore, rssQuarter, fileMB / 4, rssFull, fileMB);
    fs::remove_all(dir);
    return 0;
}
