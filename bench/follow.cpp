// Following a growing Gaussian optimisation output (made at run time by repeating the steps of
// a real one): the time a poll takes to take in an appended chunk against the chunk's size,
// and the longest single poll while a 200 MB output grows and is followed with a byte budget
// per poll, as a GUI timer would.
//
// Usage: bench_follow [size in MB, default 200] [budget per poll in MB, default 2]
//                     [source output]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "bench/BenchTiming.h"
#include "model/Molecule.h"
#include "readers/FollowedFile.h"

namespace {

namespace fs = std::filesystem;
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text of a large output: the header, the optimisation steps again and again, the tail.
std::string largeOutput(const std::string& source, std::size_t bytes) {
    const std::string marker = "Input orientation:";
    const std::size_t first = source.rfind('\n', source.find(marker)) + 1;
    const std::size_t last = source.rfind('\n', source.rfind(marker)) + 1;
    const std::string steps = source.substr(first, last - first);
    std::string text = source.substr(0, first);
    text.reserve(bytes + source.size());
    while (text.size() + source.size() - last < bytes)
        text += steps;
    text += source.substr(last);
    return text;
}

void append(const std::string& path, const std::string& text, std::size_t from, std::size_t count) {
    std::FILE* out = std::fopen(path.c_str(), "ab");
    if (!out)
        return;
    std::fwrite(text.data() + from, 1, count, out);
    std::fclose(out);
}

} // namespace

int main(int argc, char** argv) {
    const double sizeMB = argc > 1 ? std::atof(argv[1]) : 200.0;
    const double budgetMB = argc > 2 ? std::atof(argv[2]) : 2.0;
    const std::string sourcePath =
        argc > 3 ? argv[3]
                 : std::string(SHARED_DATA_DIR) + "/realdata/Gaussian/BSL_opt_freq_DFT.out";
    if (!fs::exists(sourcePath)) {
        std::printf("skipped: no source output at %s\n", sourcePath.c_str());
        return 0;
    }
    const std::string text =
        largeOutput(readWhole(sourcePath), static_cast<std::size_t>(sizeMB * 1e6));
    const auto budget = static_cast<std::size_t>(budgetMB * 1e6);
    const fs::path dir =
        fs::temp_directory_path() / ("quilleron-bench-follow-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::printf("source: %s; file grows to %.1f MB; budget per poll %.1f MB\n",
                fs::path(sourcePath).filename().c_str(), static_cast<double>(text.size()) / 1e6,
                budgetMB);

    // 1. One poll after one appended chunk, unlimited budget: time against the chunk's size.
    //    The file already holds 20 MB, so the cost of what was read before would show.
    {
        const std::string path = (dir / "chunks.log").string();
        std::size_t written = std::min<std::size_t>(text.size(), 20'000'000);
        append(path, text, 0, written);
        FollowedFile followed(path);
        auto m = std::make_unique<Molecule>();
        followed.poll(*m, SIZE_MAX);
        std::printf("\nappended chunk -> one poll (file at %.0f MB, %zu frames):\n",
                    static_cast<double>(written) / 1e6, m->frames.size());
        std::printf("%12s %12s %12s %12s\n", "chunk bytes", "poll ms", "MB/s", "frames+");
        for (const std::size_t chunk :
             {std::size_t{1} << 10, std::size_t{1} << 14, std::size_t{1} << 16,
              std::size_t{1} << 20, std::size_t{4} << 20, std::size_t{16} << 20}) {
            // The best of three chunks of this size, each cut at an arbitrary byte.
            double best = 1e300;
            std::size_t framesAdded = 0;
            for (int run = 0; run < 3 && written + chunk + 77 < text.size(); ++run) {
                append(path, text, written, chunk + 77 * static_cast<std::size_t>(run));
                written += chunk + 77 * static_cast<std::size_t>(run);
                const std::size_t before = m->frames.size();
                const auto start = Clock::now();
                followed.poll(*m, SIZE_MAX);
                best = std::min(best, secondsSince(start));
                framesAdded = m->frames.size() - before;
            }
            if (best > 1e299) { // a small file (a smoke run) leaves no room for this chunk
                std::printf("%12zu %12s\n", chunk, "no room");
                continue;
            }
            std::printf("%12zu %12.3f %12.1f %12zu\n", chunk, best * 1e3,
                        static_cast<double>(chunk) / 1e6 / best, framesAdded);
        }
    }

    // 2. A 200 MB output that grows by 1 MB between timer ticks, followed with the budget:
    //    the longest single poll, and how far behind the follower was at the end.
    {
        const std::string path = (dir / "growing.log").string();
        std::FILE* created = std::fopen(path.c_str(), "wb");
        if (created)
            std::fclose(created);
        FollowedFile followed(path);
        auto m = std::make_unique<Molecule>();
        const std::size_t step = 1'000'000;
        double longest = 0.0, total = 0.0;
        std::size_t polls = 0;
        for (std::size_t written = 0; written < text.size() || followed.pending();) {
            if (written < text.size()) {
                const std::size_t count = std::min(step, text.size() - written);
                append(path, text, written, count);
                written += count;
            }
            const auto start = Clock::now();
            followed.poll(*m, budget);
            const double took = secondsSince(start);
            longest = std::max(longest, took);
            total += took;
            ++polls;
        }
        std::printf("\ngrowing to %.0f MB by 1 MB per tick: %zu polls, longest %.1f ms, "
                    "mean %.1f ms, %.1f MB/s while reading; %zu frames (%d counted)\n",
                    static_cast<double>(text.size()) / 1e6, polls, longest * 1e3,
                    total / static_cast<double>(polls) * 1e3,
                    static_cast<double>(text.size()) / 1e6 / total, m->frames.size(),
                    m->frameCount);
    }

    // 3. Opening an existing 200 MB output in budgeted polls, as a GUI that stays live would.
    {
        const std::string path = (dir / "growing.log").string();
        FollowedFile followed(path);
        auto m = std::make_unique<Molecule>();
        double longest = 0.0;
        std::size_t polls = 0;
        const auto start = Clock::now();
        do {
            const auto pollStart = Clock::now();
            followed.poll(*m, budget);
            longest = std::max(longest, secondsSince(pollStart));
            ++polls;
        } while (followed.pending());
        const double took = secondsSince(start);
        std::printf("\nexisting %.0f MB file in budgeted polls: %zu polls, longest %.1f ms, "
                    "%.2f s in all (%.1f MB/s)\n",
                    static_cast<double>(text.size()) / 1e6, polls, longest * 1e3, took,
                    static_cast<double>(text.size()) / 1e6 / took);
        // The same file read whole by the ordinary reader, for comparison.
        auto whole = std::make_unique<Molecule>();
        const auto wholeStart = Clock::now();
        whole->readOutputFile(path);
        const double wholeTook = secondsSince(wholeStart);
        std::printf("ordinary whole read: %.2f s (%.1f MB/s); frames %zu and %zu\n", wholeTook,
                    static_cast<double>(text.size()) / 1e6 / wholeTook, whole->frames.size(),
                    m->frames.size());
    }
    std::printf("peak resident memory: %.1f MB (the file text is held in memory too)\n",
                peakResidentMB());
    fs::remove_all(dir);
    return 0;
}
