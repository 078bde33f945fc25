// The grid evaluator against the exact point evaluation: every shell kind, pure and cartesian,
// on a grid along the axes (tabled factors) and on an oblique one, one and several threads,
// with and without screening; densities and spin densities; cancellation, progress, the size
// limit and the fields that cannot be computed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "OrbitalFixtures.h"
#include "model/OrbitalGrid.h"
#include "readers/orbitals/OrbitalFiles.h"
#include "tests/support/Prerequisites.h"

namespace {

using OrbitalFixtures::mixedShells;

// The exact values at every `stride`-th point of a grid's shape.
std::vector<double> exactValues(const Orbitals& orbitals, const GridField& field,
                                const ScalarGrid& shape, std::size_t stride = 1) {
    // Collects one exact value per stride-th point, in the same flat order as grid.values, so that
    // worstDeviation can pair entry q with grid value q × stride.
    std::vector<double> exact;
    for (std::size_t p = 0; p < shape.pointCount(); p += stride) {
        // The flat index is (i × n1 + j) × n2 + k, with the last axis varying fastest. For
        // example, with n1 = 25 and n2 = 26, p = 700 gives i = 1, j = 1, k = 24, and 650 + 26 + 24
        // = 700.
        const auto n1 = static_cast<std::size_t>(shape.counts[1]);
        const auto n2 = static_cast<std::size_t>(shape.counts[2]);
        exact.push_back(OrbitalGrids::valueAt(orbitals, field,
                                              shape.point(static_cast<int>(p / (n1 * n2)),
                                                          static_cast<int>(p / n2 % n1),
                                                          static_cast<int>(p % n2))));
    }
    return exact;
}

// The largest |grid - exact| over those points, relative to the largest |exact|.
double worstDeviation(const std::vector<double>& exact, const ScalarGrid& grid,
                      std::size_t stride = 1) {
    // The error is taken relative to the largest exact value, so orbitals of very different
    // magnitude share one tolerance.
    double worst = 0.0, largest = 0.0;
    for (std::size_t q = 0; q < exact.size(); ++q) {
        worst = std::max(worst, std::fabs(exact[q] - grid.values[q * stride]));
        largest = std::max(largest, std::fabs(exact[q]));
    }
    // A field that is zero at every sampled point would make the ratio meaningless, so it fails
    // here instead.
    EXPECT_GT(largest, 0.0);
    return worst / largest;
}

// Convenience form over every point, with stride 1.
double worstDeviation(const Orbitals& orbitals, const GridField& field, const ScalarGrid& grid) {
    return worstDeviation(exactValues(orbitals, field, grid), grid);
}

// Builds a box around the basis centres: one pseudo-atom per shell, its bohr position converted to
// ångström, with a 2.5 Å margin. Its axes lie along x, y and z.
ScalarGrid axisGrid(const Orbitals& orbitals, int points) {
    std::vector<Atom> atoms;
    for (const Shell& shell : orbitals.basis.shells) {
        Atom atom;
        // 0.5291772108 ångström per bohr; boxAround takes atom positions in ångström.
        atom.x = shell.centreBohr[0] * 0.5291772108;
        atom.y = shell.centreBohr[1] * 0.5291772108;
        atom.z = shell.centreBohr[2] * 0.5291772108;
        atoms.push_back(atom);
    }
    Grids::Fineness fineness;
    fineness.pointsOnLongestSide = points;
    fineness.marginAngstrom = 2.5;
    return Grids::boxAround(atoms, fineness);
}

// A grid whose axes are not along x, y and z: the exponentials are taken per point.
ScalarGrid obliqueGrid() {
    // 27 × 25 × 26 = 17550 points on slightly skewed axes, so the evaluator cannot use per-axis
    // tables.
    ScalarGrid grid;
    grid.origin = {-4.1, -3.7, -4.4};
    grid.axes = {{{0.31, 0.05, 0.0}, {-0.04, 0.29, 0.07}, {0.02, -0.03, 0.33}}};
    grid.counts = {27, 25, 26};
    return grid;
}

struct Case {
    const char* name;
    bool pure;
};

// Parametrised over pure and cartesian shells; the fixture places every shell kind from s to h.
class EveryShell : public ::testing::TestWithParam<Case> {};

// Each combination of grid shape, orbital (0, 3, 7) and thread count (1, 2) must match the
// pointwise evaluation to 3e-7 of the peak.
TEST_P(EveryShell, OrbitalsAgreeWithTheExactEvaluation) {
    const Orbitals orbitals = mixedShells(GetParam().pure);
    for (const ScalarGrid& shape : {axisGrid(orbitals, 30), obliqueGrid()})
        for (int orbital : {0, 3, 7}) {
            const GridField field{GridField::Kind::orbital, 0, orbital};
            const std::vector<double> exact = exactValues(orbitals, field, shape);
            for (const int threads : {1, 2}) {
                OrbitalGrids::Control control;
                control.threads = threads;
                ScalarGrid grid = shape;
                ASSERT_EQ(OrbitalGrids::fill(orbitals, field, grid, control),
                          OrbitalGrids::Status::done);
                ASSERT_EQ(grid.values.size(), grid.pointCount());
                // Single precision storage and the screening's 1e-10 of a peak.
                EXPECT_LT(worstDeviation(exact, grid), 3e-7)
                    << GetParam().name << " orbital " << orbital << " threads " << threads;
                // Grid numbering and names are one-based, so orbital index 7 becomes "orbital 8".
                EXPECT_EQ(grid.orbitalNumber, orbital + 1);
                EXPECT_EQ(grid.name, "orbital " + std::to_string(orbital + 1));
            }
        }
}

// Fills orbital 5 twice, once with the default control and once unscreened on one thread; any
// screened-out contribution must be below what single precision can show.
TEST_P(EveryShell, ScreeningChangesNothingVisible) {
    const Orbitals orbitals = mixedShells(GetParam().pure);
    ScalarGrid screened = axisGrid(orbitals, 40), full = screened;
    OrbitalGrids::Control unscreened;
    unscreened.screening = false;
    unscreened.threads = 1;
    const GridField field{GridField::Kind::orbital, 0, 5};
    ASSERT_EQ(OrbitalGrids::fill(orbitals, field, screened), OrbitalGrids::Status::done);
    ASSERT_EQ(OrbitalGrids::fill(orbitals, field, full, unscreened), OrbitalGrids::Status::done);
    float largest = 0.0f, worst = 0.0f;
    for (std::size_t p = 0; p < full.values.size(); ++p) {
        largest = std::max(largest, std::fabs(full.values[p]));
        worst = std::max(worst, std::fabs(full.values[p] - screened.values[p]));
    }
    // Two roundings to single precision apart at most.
    EXPECT_LE(worst, 3e-7f * largest);
}

// The fourth argument names each instance after its Case, giving test names ending in pure and
// cartesian.
INSTANTIATE_TEST_SUITE_P(Shells, EveryShell,
                         ::testing::Values(Case{"pure", true}, Case{"cartesian", false}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The orbital files of the shared data, read by their readers.
std::vector<std::pair<std::string, Molecule>> realOrbitalFiles() {
    std::vector<std::pair<std::string, Molecule>> files;
    const std::filesystem::path dir = std::filesystem::path(SHARED_DATA_DIR) / "orbitals";
    // A missing data directory yields no files; the test below guards that case separately with
    // REQUIRE_SHARED_FILE.
    if (!std::filesystem::is_directory(dir))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const auto endsWith = [&](const std::string& ending) {
            // Strictly longer than the ending, so a file named only ".fchk" is skipped.
            return name.size() > ending.size() &&
                   name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
        };
        Molecule m;
        // Molden files are matched by either suffix, and fchk files by their own; any other file
        // is ignored rather than counted.
        if (endsWith(".molden") || endsWith(".molden.input"))
            readMoldenFile(m, entry.path().string());
        else if (endsWith(".fchk"))
            readFchkFile(m, entry.path().string());
        else
            continue;
        files.emplace_back(name, std::move(m));
    }
    // Sorted by name so failures are reported in the same order on every run, whatever order the
    // directory yields.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return files;
}

TEST(OrbitalGrid, RealFilesAgreeWithTheExactEvaluation) {
    REQUIRE_SHARED_FILE(std::string(SHARED_DATA_DIR) + "/orbitals");
    const auto files = realOrbitalFiles();
    int checked = 0;
    for (const auto& [name, molecule] : files) {
        ASSERT_NE(molecule.orbitals, nullptr) << name;
        const Orbitals& orbitals = *molecule.orbitals;
        ASSERT_FALSE(orbitals.sets.empty()) << name << ": " << orbitals.error;
        // A negative HOMO index is clamped to 0 so the orbital field still names a valid orbital.
        const int homo = std::max(orbitals.sets[0].homo, 0);
        Grids::Fineness fineness;
        fineness.pointsOnLongestSide = 40;
        const ScalarGrid shape = Grids::boxAround(molecule.atoms, fineness);
        for (const GridField& field : {GridField{GridField::Kind::orbital, 0, homo},
                                       GridField{GridField::Kind::density, 0, 0}}) {
            // A file whose orbitals are all empty (a one-electron atom's virtual shell) has
            // no density.
            if (field.kind == GridField::Kind::density &&
                OrbitalGrids::fieldError(orbitals, field) == "no orbital is occupied")
                continue;
            ScalarGrid grid = shape;
            std::string error;
            ASSERT_EQ(OrbitalGrids::fill(orbitals, field, grid, {}, &error),
                      OrbitalGrids::Status::done)
                << name << ": " << error;
            // Only every seventh point is checked, since the exact evaluation runs point by point
            // over every basis function.
            constexpr std::size_t stride = 7;
            EXPECT_LT(worstDeviation(exactValues(orbitals, field, shape, stride), grid, stride),
                      3e-7)
                << name << " " << grid.name;
        }
        ++checked;
    }
    // At least eighteen readable orbital files must have been checked, so a shrunken data set
    // fails instead of passing vacuously.
    EXPECT_GE(checked, 18);
}

TEST(OrbitalGrid, SeveralOrbitalsInOnePassEqualSingleFills) {
    const Orbitals orbitals = mixedShells(true);
    const ScalarGrid shape = axisGrid(orbitals, 30);
    std::vector<ScalarGrid> grids;
    // The grids come back in the requested order, 6, 2, 9, not in sorted order.
    ASSERT_EQ(OrbitalGrids::fillOrbitals(orbitals, 0, {6, 2, 9}, shape, grids),
              OrbitalGrids::Status::done);
    ASSERT_EQ(grids.size(), 3u);
    const int order[] = {6, 2, 9};
    for (std::size_t m = 0; m < 3; ++m) {
        ScalarGrid single = shape;
        ASSERT_EQ(OrbitalGrids::fill(orbitals, {GridField::Kind::orbital, 0, order[m]}, single),
                  OrbitalGrids::Status::done);
        // Exact equality, not a tolerance: the one-pass fill must produce the very same floats as
        // single fills.
        EXPECT_EQ(grids[m].values, single.values);
        EXPECT_EQ(grids[m].orbitalNumber, order[m] + 1);
        EXPECT_TRUE(grids[m].sameShape(shape));
    }
}

TEST(OrbitalGrid, DensitiesAreOccupationWeightedSquares) {
    const Orbitals restricted = mixedShells(true);
    ScalarGrid density = axisGrid(restricted, 30);
    const GridField total{GridField::Kind::density, 0, 0};
    ASSERT_EQ(OrbitalGrids::fill(restricted, total, density), OrbitalGrids::Status::done);
    EXPECT_EQ(density.name, "density");
    EXPECT_LT(worstDeviation(restricted, total, density), 3e-7);
    // valueAt itself, by hand at one point: 2 psi_0^2 + 2 psi_1^2 + 1 psi_2^2.
    const std::array<double, 3> p{0.3, -0.4, 0.9};
    double expected = 0.0;
    const double occupations[] = {2.0, 2.0, 1.0};
    for (int o = 0; o < 3; ++o) {
        const double psi = orbitalValue(restricted.basis, restricted.sets[0], o, p);
        expected += occupations[o] * psi * psi;
    }
    // valueAt is compared in double precision, hence the 1e-14 tolerance rather than
    // single-precision bounds.
    EXPECT_NEAR(OrbitalGrids::valueAt(restricted, total, p), expected, 1e-14);
    // An occupation-weighted sum of squares cannot be negative at any point.
    for (float v : density.values)
        ASSERT_GE(v, 0.0f);

    // Unrestricted: alpha and beta sets; the spin density is their difference.
    const Orbitals open = OrbitalFixtures::unrestricted();
    const GridField spin{GridField::Kind::spinDensity, 0, 0};
    ScalarGrid spinGrid = axisGrid(open, 30), totalGrid = spinGrid;
    ASSERT_EQ(OrbitalGrids::fill(open, spin, spinGrid), OrbitalGrids::Status::done);
    ASSERT_EQ(OrbitalGrids::fill(open, total, totalGrid), OrbitalGrids::Status::done);
    EXPECT_LT(worstDeviation(open, spin, spinGrid), 3e-7);
    EXPECT_EQ(spinGrid.name, "spin density");
    // The fixture gives alpha three electrons and beta two, each occupation 1, so the spin density
    // is ψα0² + ψα1² + ψα2² − ψβ0² − ψβ1².
    const double a = orbitalValue(open.basis, open.sets[0], 2, p); // the unpaired alpha
    EXPECT_NEAR(OrbitalGrids::valueAt(open, spin, p),
                a * a +
                    orbitalValue(open.basis, open.sets[0], 0, p) *
                        orbitalValue(open.basis, open.sets[0], 0, p) +
                    orbitalValue(open.basis, open.sets[0], 1, p) *
                        orbitalValue(open.basis, open.sets[0], 1, p) -
                    orbitalValue(open.basis, open.sets[1], 0, p) *
                        orbitalValue(open.basis, open.sets[1], 0, p) -
                    orbitalValue(open.basis, open.sets[1], 1, p) *
                        orbitalValue(open.basis, open.sets[1], 1, p),
                1e-14);
    // Set 1 is the beta set, and index 4 is shown one-based as 5.
    EXPECT_EQ(OrbitalGrids::fieldName(open, {GridField::Kind::orbital, 1, 4}), "beta orbital 5");
}

TEST(OrbitalGrid, FieldsThatCannotBeComputedAreRefused) {
    const Orbitals restricted = mixedShells(true);
    Orbitals energiesOnly = restricted;
    // Energies without coefficients: an empty coefficient matrix.
    energiesOnly.sets[0].coefficients.resize(0, 0);
    Orbitals mismatched = restricted;
    // One basis function fewer than the basis has, so the coefficient rows no longer match.
    mismatched.sets[0].coefficients.conservativeResize(restricted.basis.functionCount - 1,
                                                       Eigen::NoChange);
    Orbitals empty = restricted;
    // Every occupation is zero, so no orbital contributes to a density.
    std::fill(empty.sets[0].occupations.begin(), empty.sets[0].occupations.end(), 0.0);
    // A window of a larger set (Gaussian pop=regular): the first orbital, occupied, unprinted.
    Orbitals window = restricted;
    window.sets[0].coefficients.col(0).setZero();
    window.sets[0].occupations[0] = 2.0;
    struct Refusal {
        const Orbitals* orbitals;
        GridField field;
        const char* error;
    } refusals[] = {
        {&restricted,
         {GridField::Kind::spinDensity, 0, 0},
         "the orbitals are not spin-unrestricted: there is no spin density"},
        {&restricted, {GridField::Kind::orbital, 0, 99}, "there is no orbital 100 (the file has "},
        {&restricted, {GridField::Kind::orbital, 1, 0}, "the file has no such set of orbitals"},
        {&energiesOnly, {GridField::Kind::orbital, 0, 0}, "the file gives no orbital coefficients"},
        {&energiesOnly, {GridField::Kind::density, 0, 0}, "the file gives no orbital coefficients"},
        {&mismatched,
         {GridField::Kind::orbital, 0, 0},
         "the orbital coefficients do not match the basis"},
        {&empty, {GridField::Kind::density, 0, 0}, "no orbital is occupied"},
        {&window,
         {GridField::Kind::orbital, 0, 0},
         "orbital 1 is not among the orbitals the file printed"},
        {&window,
         {GridField::Kind::density, 0, 0},
         "the file printed only some of the occupied orbitals"},
    };
    for (const Refusal& r : refusals) {
        // rfind(prefix, 0) == 0 tests only the start of the message, so texts such as the
        // missing-orbital one may continue with detail.
        EXPECT_EQ(OrbitalGrids::fieldError(*r.orbitals, r.field).rfind(r.error, 0), 0u) << r.error;
        ScalarGrid grid = axisGrid(restricted, 10);
        std::string error;
        EXPECT_EQ(OrbitalGrids::fill(*r.orbitals, r.field, grid, {}, &error),
                  OrbitalGrids::Status::failed);
        EXPECT_EQ(error.rfind(r.error, 0), 0u) << error;
        // A refused field has no value at any point, and valueAt reports it as NaN.
        EXPECT_TRUE(std::isnan(OrbitalGrids::valueAt(*r.orbitals, r.field, {0, 0, 0})));
    }
}

TEST(OrbitalGrid, AGridOverTwoGigabytesIsRefusedBeforeAnythingIsTaken) {
    const Orbitals orbitals = mixedShells(true);
    ScalarGrid grid;
    grid.axes = {{{0.1, 0, 0}, {0, 0.1, 0}, {0, 0, 0.1}}};
    // 1000 × 1000 × 537 floats of 4 bytes make 2,148,000,000 bytes, 516,352 more than 2^31.
    grid.counts = {1000, 1000, 537}; // 2.0004 GiB of floats
    std::string error;
    for (const GridField& field :
         {GridField{GridField::Kind::orbital, 0, 1}, GridField{GridField::Kind::density, 0, 0}}) {
        EXPECT_EQ(OrbitalGrids::fill(orbitals, field, grid, {}, &error),
                  OrbitalGrids::Status::failed);
        EXPECT_EQ(error, Grids::tooLargeText(grid.bytes()));
        // The limit is checked before any value is stored, for orbitals and densities alike.
        EXPECT_TRUE(grid.values.empty());
    }
    // The size in the message is rounded, so a grid just over the limit still reads as 2 GB.
    EXPECT_EQ(error, "The grid would take 2 GB; a single grid may take at most 2 GB.");
}

TEST(OrbitalGrid, CancelStopsTheWorkAndProgressRisesToOne) {
    const Orbitals orbitals = mixedShells(true);
    const GridField field{GridField::Kind::density, 0, 0};
    std::vector<double> seen;
    OrbitalGrids::Control control;
    control.progress = [&](double f) { seen.push_back(f); };
    ScalarGrid grid = axisGrid(orbitals, 40);
    ASSERT_EQ(OrbitalGrids::fill(orbitals, field, grid, control), OrbitalGrids::Status::done);
    // A fill of this size reports progress at least ten times, never going backwards and ending at
    // exactly 1.
    ASSERT_GE(seen.size(), 10u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 1.0);

    // Cancelled from the first progress report: the next row sees it.
    std::atomic<bool> cancel{false};
    int reports = 0;
    control.cancel = &cancel;
    // With one thread, the first report is made before any further row starts, so only one report
    // is seen before the cancel takes effect.
    control.threads = 1;
    control.progress = [&](double) {
        ++reports;
        cancel = true;
    };
    ScalarGrid cancelled = axisGrid(orbitals, 40);
    EXPECT_EQ(OrbitalGrids::fill(orbitals, field, cancelled, control),
              OrbitalGrids::Status::cancelled);
    EXPECT_EQ(reports, 1);
    // Cancelled before it starts, on every thread: no row is done.
    std::atomic<bool> early{true};
    control.cancel = &early;
    control.threads = 2;
    // The flag is set before the fill begins, so both threads stop before writing any row, and no
    // value may be nonzero.
    ScalarGrid none = axisGrid(orbitals, 20);
    EXPECT_EQ(OrbitalGrids::fill(orbitals, field, none, control), OrbitalGrids::Status::cancelled);
    EXPECT_TRUE(
        std::all_of(none.values.begin(), none.values.end(), [](float v) { return v == 0; }));
}

} // namespace
