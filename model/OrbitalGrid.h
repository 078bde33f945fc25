// Orbitals, total densities and spin densities on regular grids: the fast evaluator behind the
// surfaces and the cube files, and the exact value of the same fields at single points.
//
// The grid work runs on worker threads (one per core), the one place where the program
// computes off the window's thread: a grid of a few hundred thousand points is the only job
// that both is frequent and would otherwise hold the window for a noticeable time.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "model/Grid.h"
#include "model/Orbitals.h"

// What a grid holds.
struct GridField {
    enum class Kind { orbital, density, spinDensity };
    Kind kind = Kind::orbital;
    int set = 0;     // orbital: index into Orbitals::sets
    int orbital = 0; // orbital: 0-based within that set

    bool operator==(const GridField& other) const {
        return kind == other.kind &&
               (kind != Kind::orbital || (set == other.set && orbital == other.orbital));
    }
    bool operator!=(const GridField& other) const { return !(*this == other); }
};

namespace OrbitalGrids {

// A shell contributes only where its most diffuse primitive is above this fraction of its
// peak (each primitive, likewise, only where it is above this fraction of its own).
inline constexpr double screeningThreshold = 1e-10;

struct Control {
    // Checked before every row of points; once set, the work stops and the fill reports
    // `cancelled`.
    const std::atomic<bool>* cancel = nullptr;
    // Called on the thread that fills, with the fraction done (0 to 1), about every per cent.
    std::function<void(double fraction)> progress;
    int threads = 0;       // worker threads; 0 for one per core
    bool screening = true; // false: every shell at every point (to compare with)
};

enum class Status { done, cancelled, failed };

// Why the field cannot be computed from these orbitals; empty when it can.
std::string fieldError(const Orbitals& orbitals, const GridField& field);

// The grid's name as shown: "orbital 23" ("alpha orbital 5", "beta orbital 5" in an
// unrestricted file), "density", "spin density".
std::string fieldName(const Orbitals& orbitals, const GridField& field);

// Fills `grid.values` with the field at the grid's points (its origin, axes and counts as
// given; any grid, fastest on one whose axes are along x, y and z, as Grids::boxAround lays
// out) and sets its name and orbital number. `failed` with `error` set for a field that cannot
// be computed or a grid over Grids::maxBytes (Grids::tooLargeText); `cancelled` leaves the
// values partly filled.
Status fill(const Orbitals& orbitals, const GridField& field, ScalarGrid& grid,
            const Control& control = {}, std::string* error = nullptr);

// Several orbitals (0-based) of one set in one pass over the points: grids[m] holds
// orbitals[m], each of the shape of `shape`.
Status fillOrbitals(const Orbitals& orbitals, int set, const std::vector<int>& orbitalIndices,
                    const ScalarGrid& shape, std::vector<ScalarGrid>& grids,
                    const Control& control = {}, std::string* error = nullptr);

// The field at one point (bohr), from the exact basis function values (no screening); NaN
// when the field cannot be computed.
double valueAt(const Orbitals& orbitals, const GridField& field,
               const std::array<double, 3>& pointBohr);

} // namespace OrbitalGrids
