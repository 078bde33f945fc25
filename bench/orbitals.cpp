// Orbitals and their surfaces: each case is one function that times its work over several
// runs and prints the median and the process's peak memory, so that cases can be added
// beside the others and run alone by name.
//
// Usage: bench_orbitals [case...]   (default: every case)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <time.h>

#include "bench/BenchTiming.h"
#include "model/ElementTable.h"
#include "model/Grid.h"
#include "model/Isosurface.h"

namespace {

constexpr int runs = 15;

double threadCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

// Medians of the wall time and of this thread's processor time, in ms: on a busy machine
// the second tells what the work itself takes.
struct Timing {
    double wall = 0.0;
    double cpu = 0.0;
};

// Runs `work` `runs` times after one run to warm up.
Timing medianMilliseconds(const std::function<void()>& work) {
    work();
    std::vector<double> wall, cpu;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        const double cpuStart = threadCpuMilliseconds();
        work();
        cpu.push_back(threadCpuMilliseconds() - cpuStart);
        wall.push_back(millisecondsSince(start));
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

void report(const char* name, Timing t, const std::string& detail) {
    std::printf("%-16s %8.2f ms wall %8.2f ms cpu (medians of %d)  peak %7.1f MB  %s\n", name,
                t.wall, t.cpu, runs, peakResidentMB(), detail.c_str());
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

struct Case {
    const char* name;
    void (*run)();
};
const Case cases[] = {
    {"surface", surfaceExtraction},
};

} // namespace

int main(int argc, char** argv) {
    for (const Case& c : cases) {
        bool wanted = argc < 2;
        for (int a = 1; a < argc; ++a)
            wanted = wanted || std::strcmp(argv[a], c.name) == 0;
        if (wanted)
            c.run();
    }
    return 0;
}
