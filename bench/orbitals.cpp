// Orbitals and their surfaces: each case is one function that times its work over several
// runs and prints the median and the process's peak memory, so that cases can be added
// beside the others and run alone by name.
//
// Usage: bench_orbitals [--once] [case...]   (default: every case: surface, homo,
// homo-reference, density, cube-write, cube-tool); --once times each case's work once, to see
// that every case runs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "bench/BenchProcess.h"
#include "bench/BenchTiming.h"
#include "model/ElementTable.h"
#include "model/Grid.h"
#include "model/Isosurface.h"
#include "model/OrbitalGrid.h"
#include "model/Orbitals.h"
#include "readers/FormatDispatch.h"
#include "readers/orbitals/CubeFile.h"

namespace {

int runs = 15;

double cpuMilliseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

// Medians of the wall time and of the processor time, in ms: on a busy machine the second
// tells what the work itself takes. The processor time is this thread's, or with
// `allThreads` the whole process's (work spread over worker threads).
struct Timing {
    double wall = 0.0;
    double cpu = 0.0;
};

// Runs `work` `count` times after one run to warm up.
Timing medianMilliseconds(const std::function<void()>& work, bool allThreads = false,
                          int count = runs) {
    const clockid_t clock = allThreads ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID;
    work();
    std::vector<double> wall, cpu;
    for (int r = 0; r < count; ++r) {
        const auto start = Clock::now();
        const double cpuStart = cpuMilliseconds(clock);
        work();
        cpu.push_back(cpuMilliseconds(clock) - cpuStart);
        wall.push_back(millisecondsSince(start));
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

void report(const char* name, Timing t, const std::string& detail, int count = runs) {
    std::printf("%-16s %8.2f ms wall %8.2f ms cpu (medians of %d)  peak %7.1f MB  %s\n", name,
                t.wall, t.cpu, count, peakResidentMB(), detail.c_str());
}

// An orbital-like field on a cubic box of `points`^3: p-type lobes of alternating sign on a
// ring of twelve centres 1.4 A apart (a pi system the size of a small aromatic molecule),
// with the box's usual margin.
ScalarGrid piOrbitalGrid(int points) {
    std::vector<std::array<double, 3>> centres; // bohr
    for (int a = 0; a < 12; ++a) {
        const double angle = 2.0 * 3.14159265358979323846 * a / 12.0;
        centres.push_back({2.6 * std::cos(angle) * UnitConstants::angstromToBohr,
                           2.6 * std::sin(angle) * UnitConstants::angstromToBohr, 0.0});
    }
    const double half = (2.6 + Grids::defaultMarginAngstrom) * UnitConstants::angstromToBohr;
    ScalarGrid grid;
    grid.counts = {points, points, points};
    const double step = 2.0 * half / (points - 1);
    grid.origin = {-half, -half, -half};
    grid.axes = {{{step, 0, 0}, {0, step, 0}, {0, 0, step}}};
    grid.values.resize(grid.pointCount());
    for (int i = 0; i < points; ++i)
        for (int j = 0; j < points; ++j)
            for (int k = 0; k < points; ++k) {
                const auto p = grid.point(i, j, k);
                double value = 0.0;
                for (std::size_t a = 0; a < centres.size(); ++a) {
                    const double dx = p[0] - centres[a][0], dy = p[1] - centres[a][1];
                    const double dz = p[2];
                    const double sign = (a / 2) % 2 == 0 ? 1.0 : -1.0;
                    value += sign * dz * std::exp(-0.6 * (dx * dx + dy * dy + dz * dz));
                }
                grid.values[grid.index(i, j, k)] = static_cast<float>(0.4 * value);
            }
    return grid;
}

// Both lobes at the usual isovalue of orbitals.
void surfaceExtraction() {
    const ScalarGrid grid = piOrbitalGrid(80);
    std::size_t triangles = 0, vertices = 0;
    const Timing ms = medianMilliseconds([&] {
        const Lobes lobes = extractLobes(grid, 0.05);
        triangles = lobes.positive.triangleCount() + lobes.negative.triangleCount();
        vertices = lobes.positive.vertexCount() + lobes.negative.vertexCount();
    });
    const std::string detail =
        std::to_string(grid.counts[0]) + "x" + std::to_string(grid.counts[1]) + "x" +
        std::to_string(grid.counts[2]) + " grid, +/-0.05: " + std::to_string(triangles) +
        " triangles, " + std::to_string(vertices) + " vertices";
    report("surface 80^3", ms, detail);
}

std::string shapeText(const ScalarGrid& grid) {
    return std::to_string(grid.counts[0]) + "x" + std::to_string(grid.counts[1]) + "x" +
           std::to_string(grid.counts[2]);
}

// A file of the shared orbital data, read as the viewer reads it; null when it is absent.
std::unique_ptr<Molecule> orbitalFile(const char* name) {
    OpenedFile opened = openMoleculeFile(std::string(SHARED_DATA_DIR) + "/orbitals/" + name);
    if (opened.dispatch == 0 || !opened.molecule->orbitals) {
        std::printf("%s: cannot be read (%s); case skipped\n", name, opened.error.c_str());
        return nullptr;
    }
    return std::move(opened.molecule);
}

// The grid of the viewer's default fineness around the molecule (80 points on its longest
// side, 4 A margin).
ScalarGrid defaultGrid(const Molecule& molecule) {
    return Grids::boxAround(molecule.atoms, Grids::Fineness{});
}

// The HOMO of divinylbenzene (B3LYP/STO-3G, 60 functions) on the default grid, as the window
// computes it: screened, on every core. Processor time is the whole process's.
void dvbHomo() {
    const auto molecule = orbitalFile("Gaussian16_dvb_sp.fchk");
    if (!molecule)
        return;
    const Orbitals& orbitals = *molecule->orbitals;
    const GridField homo{GridField::Kind::orbital, 0, orbitals.sets[0].homo};
    ScalarGrid grid = defaultGrid(*molecule);
    const Timing ms = medianMilliseconds([&] { OrbitalGrids::fill(orbitals, homo, grid); }, true);
    report("dvb HOMO", ms,
           shapeText(grid) + " grid, " + std::to_string(grid.pointCount()) + " points, " +
               std::to_string(orbitals.basis.functionCount) + " functions, all cores");
}

// The same HOMO on one thread without screening (every shell at every point), and by the
// plain evaluation: every basis function at every point (basisFunctionValues), then the sum.
void dvbHomoReference() {
    const auto molecule = orbitalFile("Gaussian16_dvb_sp.fchk");
    if (!molecule)
        return;
    const Orbitals& orbitals = *molecule->orbitals;
    const OrbitalSet& set = orbitals.sets[0];
    const GridField homo{GridField::Kind::orbital, 0, set.homo};
    ScalarGrid fast = defaultGrid(*molecule);
    OrbitalGrids::fill(orbitals, homo, fast);
    ScalarGrid grid = fast;
    OrbitalGrids::Control oneThread;
    oneThread.threads = 1;
    oneThread.screening = false;
    const Timing unscreened =
        medianMilliseconds([&] { OrbitalGrids::fill(orbitals, homo, grid, oneThread); }, true, 5);
    report("dvb HOMO 1 thr", unscreened, "one thread, no screening", 5);

    std::vector<double> values;
    double worst = 0.0;
    const Timing plain = medianMilliseconds(
        [&] {
            worst = 0.0;
            for (int i = 0; i < grid.counts[0]; ++i)
                for (int j = 0; j < grid.counts[1]; ++j)
                    for (int k = 0; k < grid.counts[2]; ++k) {
                        basisFunctionValues(orbitals.basis, grid.point(i, j, k), values);
                        double sum = 0.0;
                        for (std::size_t f = 0; f < values.size(); ++f)
                            sum += set.coefficients(static_cast<Eigen::Index>(f), set.homo) *
                                   values[f];
                        worst = std::max(worst, std::fabs(sum - fast.at(i, j, k)));
                    }
        },
        true, 3);
    char detail[160];
    std::snprintf(detail, sizeof detail,
                  "one thread, per point basisFunctionValues; largest |difference| from the "
                  "fast grid %.2g",
                  worst);
    report("dvb HOMO plain", plain, detail, 3);
}

// The total density of the largest orbital file of the data (Li2, 110 functions).
void largestDensity() {
    const auto molecule = orbitalFile("li2.molden.input");
    if (!molecule)
        return;
    const Orbitals& orbitals = *molecule->orbitals;
    ScalarGrid grid = defaultGrid(*molecule);
    const Timing ms = medianMilliseconds(
        [&] {
            OrbitalGrids::fill(orbitals, {GridField::Kind::density, 0, 0}, grid);
        },
        true);
    int occupied = 0;
    for (const OrbitalSet& set : orbitals.sets)
        for (double o : set.occupations)
            occupied += o > 0.0 ? 1 : 0;
    report("li2 density", ms,
           shapeText(grid) + " grid, " + std::to_string(orbitals.basis.functionCount) +
               " functions, " + std::to_string(occupied) + " occupied orbitals, all cores");
}

const std::string dvbFile = std::string(SHARED_DATA_DIR) + "/orbitals/Gaussian16_dvb_sp.fchk";

std::string temporaryCube(const char* name) {
    return (std::filesystem::temp_directory_path() /
            ("quilleron-bench-" + std::to_string(getpid()) + "-" + name + ".cube"))
        .string();
}

// The divinylbenzene HOMO's cube written as quilleron-cube writes it (the grid computed once).
void cubeWrite() {
    const auto molecule = orbitalFile("Gaussian16_dvb_sp.fchk");
    if (!molecule)
        return;
    const Orbitals& orbitals = *molecule->orbitals;
    ScalarGrid grid = defaultGrid(*molecule);
    OrbitalGrids::fill(orbitals, {GridField::Kind::orbital, 0, orbitals.sets[0].homo}, grid);
    const std::string path = temporaryCube("write");
    const Timing ms = medianMilliseconds([&] { writeCubeFile(path, molecule->atoms, {&grid}); });
    const auto bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    report("dvb cube write", ms,
           std::to_string(grid.pointCount()) + " values, " + std::to_string(bytes) + " bytes");
}

// quilleron-cube on the same HOMO as a user runs it: each run a fresh process that reads the
// file, computes the grid on every core and writes the cube.
void cubeTool() {
    if (!std::filesystem::exists(dvbFile)) {
        std::printf("%s: absent; case skipped\n", dvbFile.c_str());
        return;
    }
    const std::string path = temporaryCube("tool");
    std::vector<double> wall;
    double peak = 0.0;
    for (int r = 0; r <= runs; ++r) {
        const ProcessRun run = runProcess({CUBE_EXE, dvbFile, "homo", "-o", path}, "/dev/null");
        if (!run.ok) {
            std::printf("quilleron-cube failed; case skipped\n");
            return;
        }
        if (r > 0) // the first run warms the file cache
            wall.push_back(1e3 * run.seconds);
        peak = std::max(peak, run.peakMB);
    }
    std::filesystem::remove(path);
    std::sort(wall.begin(), wall.end());
    std::printf("%-16s %8.2f ms wall (median of %d, fastest %.2f)  child peak %7.1f MB  "
                "quilleron-cube FILE homo -o OUT, 80 points\n",
                "dvb cube tool", wall[wall.size() / 2], runs, wall.front(), peak);
}

struct Case {
    const char* name;
    void (*run)();
};
// clang-format off
const Case cases[] = {
    {"surface", surfaceExtraction},
    {"homo", dvbHomo},
    {"homo-reference", dvbHomoReference},
    {"density", largestDensity},
    {"cube-write", cubeWrite},
    {"cube-tool", cubeTool},
};
// clang-format on

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--once") == 0) {
        runs = 1;
        first = 2;
    }
    for (const Case& c : cases) {
        bool wanted = argc <= first;
        for (int a = first; a < argc; ++a)
            wanted = wanted || std::strcmp(argv[a], c.name) == 0;
        if (wanted)
            c.run();
    }
    return 0;
}
