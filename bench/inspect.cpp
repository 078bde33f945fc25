// Time and memory of quilleron-inspect on a large water box: each stage on its own (reading
// the XYZ file, perceiving bonds by the distance rule, writing the JSON line), then the whole
// program as a user runs it. The box (water on a 3.1 A lattice, each molecule turned at
// random) is written at run time into a temporary folder. Every run is a fresh process, as the
// inspector is, so that no run finds memory that an earlier one already faulted in; medians
// of the runs are printed, with the peak resident memory after reading and bond perception
// beside the peak of the whole run.
//
// Usage: bench_inspect [atoms, default 1000002] [runs, default 5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchProcess.h"
#include "bench/BenchTiming.h"
#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "tests/engine/Structures.h"
#include "tools/InspectJson.h"

namespace {

namespace fs = std::filesystem;
void writeWaterBox(const std::string& path, std::size_t atomCount) {
    const std::vector<Atom> atoms = Structures::waterBox(atomCount);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return;
    std::fprintf(out, "%zu\nwater box\n", atoms.size());
    for (const Atom& a : atoms)
        std::fprintf(out, "%s %12.6f %12.6f %12.6f\n", a.atomicNumber == 8 ? "O" : "H", a.x, a.y,
                     a.z);
    std::fclose(out);
}

// One run of the inspector's stages, in this process: the figures go to standard output.
int measureStages(const std::string& xyzPath, const std::string& jsonPath) {
    const Clock::time_point start = Clock::now();
    auto molecule = std::make_unique<Molecule>();
    int bondsOff = 1;
    std::string refusal;
    const int dispatch = readMoleculeFile(*molecule, xyzPath, bondsOff, &refusal);
    const double readSeconds = secondsSince(start);

    const Clock::time_point bondsStart = Clock::now();
    if (!molecule->bondsFromFile)
        molecule->perceiveBonds(); // as the inspector's file opening does
    const double bondsSeconds = secondsSince(bondsStart);
    const double bondsPeakMB = peakResidentMB();

    const Clock::time_point writeStart = Clock::now();
    std::FILE* json = std::fopen(jsonPath.c_str(), "wb");
    if (!json)
        return 1;
    {
        JsonOutput out(json);
        writeInspection(out, xyzPath, *molecule, dispatch, InspectOptions{});
    }
    std::fclose(json);
    const double writeSeconds = secondsSince(writeStart);
    std::printf("%.6f %.6f %.6f %.1f %.1f %zu %zu\n", readSeconds, bondsSeconds, writeSeconds,
                bondsPeakMB, peakResidentMB(), molecule->atoms.size(), molecule->bonds.size());
    return 0;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--stages")
        return measureStages(argv[2], argv[3]);

    const std::size_t atomCount = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000002;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path dir =
        fs::temp_directory_path() / ("quilleron-bench-inspect-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string xyzPath = (dir / "water.xyz").string();
    const std::string jsonPath = (dir / "water.json").string();
    const std::string figuresPath = (dir / "figures.txt").string();
    writeWaterBox(xyzPath, atomCount);

    std::vector<double> read, bonds, write, bondsPeak, stagesPeak, whole, wholePeak;
    std::size_t atoms = 0, bondCount = 0;
    for (int r = 0; r < runs; ++r) {
        if (!runProcess({"/proc/self/exe", "--stages", xyzPath, jsonPath}, figuresPath).ok) {
            std::printf("the stage run failed\n");
            return 1;
        }
        std::ifstream figures(figuresPath);
        double values[5] = {};
        for (double& v : values)
            figures >> v;
        figures >> atoms >> bondCount;
        read.push_back(values[0]);
        bonds.push_back(values[1]);
        write.push_back(values[2]);
        bondsPeak.push_back(values[3]);
        stagesPeak.push_back(values[4]);

        const ProcessRun inspect = runProcess({INSPECT_EXE, xyzPath}, jsonPath);
        if (!inspect.ok) {
            std::printf("quilleron-inspect failed\n");
            return 1;
        }
        whole.push_back(inspect.seconds);
        wholePeak.push_back(inspect.peakMB);
    }

    double load[3] = {};
    const bool haveLoad = getloadavg(load, 3) == 3;
    std::printf("water box: %zu atoms, %zu bonds; XYZ %.1f MB, JSON line %.1f MB\n", atoms,
                bondCount, static_cast<double>(fs::file_size(xyzPath)) / 1e6,
                static_cast<double>(fs::file_size(jsonPath)) / 1e6);
    std::printf("median of %d runs, each a fresh process:\n", runs);
    std::printf("  read XYZ             %7.3f s\n", median(read));
    std::printf("  perceive bonds       %7.3f s\n", median(bonds));
    std::printf("  write JSON (a file)  %7.3f s\n", median(write));
    std::printf("  quilleron-inspect    %7.3f s  (the whole process, output to a file)\n",
                median(whole));
    std::printf("peak resident memory: %.1f MB after read and bonds, %.1f MB after writing; "
                "quilleron-inspect %.1f MB (%.2f times the first)\n",
                median(bondsPeak), median(stagesPeak), median(wholePeak),
                median(wholePeak) / median(bondsPeak));
    if (haveLoad)
        std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    fs::remove_all(dir);
    return 0;
}
