// Cube files: the real ones of the data set against their references, orbital cubes with
// interleaved values and angstrom axes, what a broken file leaves readable, the writer's
// round trip, and real files cut at random bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <nlohmann/json.hpp>

#include "model/ElementTable.h"
#include "model/Grid.h"
#include "readers/FormatDispatch.h"
#include "readers/orbitals/CubeFile.h"
#include "support/MemoryLimit.h"
#include "support/TempFile.h"
#include "tests/support/Prerequisites.h"

namespace {

using json = nlohmann::json;
// Real cube files sit in this folder beside their `.ref.json` references; when the folder is
// missing, `realCubeFiles` returns an empty list and the loops over it run zero times.
const std::string orbitalsDir = std::string(SHARED_DATA_DIR) + "/orbitals";

// Collects every `.cube` file in the folder, leaving the `.ref.json` files beside them out.
std::vector<std::string> realCubeFiles() {
    std::vector<std::string> files;
    if (!std::filesystem::is_directory(orbitalsDir))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(orbitalsDir))
        if (entry.path().extension() == ".cube")
            files.push_back(entry.path().string());
    // Directory iteration order is unspecified, so the list is sorted. A fixed order lets the
    // single seeded generator in the cut test give each file the same cuts on every run.
    std::sort(files.begin(), files.end());
    return files;
}

// Reads the file in binary mode so the text compared or cut is byte for byte what is on disk, with
// no line-ending translation.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each real file opens through the dispatch with no warning. Its atoms, its one grid's counts,
// origin and axes, its first values and the sum of all values must agree with the reference.
TEST(CubeFile, RealFilesMatchTheirReferences) {
    REQUIRE_SHARED_FILE(orbitalsDir);
    const auto files = realCubeFiles();
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const json ref = json::parse(readWhole(path + ".ref.json"));
        const OpenedFile opened = openMoleculeFile(path);
        ASSERT_EQ(opened.dispatch, 1) << opened.error;
        EXPECT_EQ(opened.warning, "");
        const Molecule& m = *opened.molecule;
        ASSERT_EQ(m.atoms.size(), ref["atomicNumbers"].size());
        for (std::size_t a = 0; a < m.atoms.size(); ++a) {
            EXPECT_EQ(m.atoms[a].atomicNumber, ref["atomicNumbers"][a].get<int>());
            // Atoms are held in angstrom and the reference lists bohr, so each coordinate is
            // scaled by `angstromToBohr` before the 1e-9 comparison.
            const double p[3] = {m.atoms[a].x, m.atoms[a].y, m.atoms[a].z};
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_NEAR(p[c] * UnitConstants::angstromToBohr,
                            ref["coordinatesBohr"][a][c].get<double>(), 1e-9);
        }
        // A file whose path contains "aelta" and any single-atom molecule are exempt. Every other
        // file must come out with bonds perceived.
        EXPECT_FALSE(m.bonds.empty() && m.atoms.size() > 1 &&
                     path.find("aelta") == std::string::npos)
            << "bonds are perceived as for any file";
        ASSERT_EQ(m.grids.size(), 1u);
        const ScalarGrid& grid = *m.grids[0];
        const json& cube = ref["cube"];
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(grid.counts[c], cube["shape"][c].get<int>());
            EXPECT_NEAR(grid.origin[c], cube["origin"][c].get<double>(), 1e-9);
            for (std::size_t d = 0; d < 3; ++d)
                EXPECT_NEAR(grid.axes[c][d], cube["axes"][c][d].get<double>(), 1e-9);
        }
        // A grid is kept only with all its points, so its value count equals
        // counts[0]*counts[1]*counts[2].
        ASSERT_EQ(grid.values.size(), grid.pointCount());
        // The tolerance is relative to the expected value, so a reference value of exactly zero
        // must be read back exactly.
        for (std::size_t v = 0; v < cube["firstValues"].size(); ++v) {
            const double expected = cube["firstValues"][v].get<double>();
            EXPECT_NEAR(grid.values[v], expected, 1e-6 * std::fabs(expected));
        }
        // The float values are summed in double so rounding in the sum stays well below the 1e-6
        // relative tolerance.
        double sum = 0.0;
        for (const float v : grid.values)
            sum += v;
        EXPECT_NEAR(sum, cube["sum"].get<double>(), 1e-6 * cube["sum"].get<double>());
        // A cube with a positive atom count is not an orbital cube: its grid gets orbital number 0
        // but still a name.
        EXPECT_EQ(grid.orbitalNumber, 0);
        EXPECT_FALSE(grid.name.empty());
    }
}

// Two orbitals (7 and 12) on a 2x2x3 grid in angstrom: value = orbital * 100 + point index.
const char* const orbitalCube = R"( An orbital cube
 MO coefficients
   -2    1.000000    0.000000    0.000000
   -2    0.500000    0.000000    0.000000
   -2    0.000000    0.500000    0.000000
   -3    0.000000    0.000000    0.250000
    1    1.000000    0.000000    0.000000    0.000000
    9    9.000000    0.000000    0.000000    1.000000
    2    7   12
  7.00000E+02  1.20000E+03  7.01000E+02  1.20100E+03  7.02000E+02  1.20200E+03
  7.03000E+02  1.20300E+03  7.04000E+02  1.20400E+03  7.05000E+02  1.20500E+03
  7.06000E+02  1.20600E+03  7.07000E+02  1.20700E+03  7.08000E+02  1.20800E+03
  7.09000E+02  1.20900E+03  7.10000E+02  1.21000E+03  7.11000E+02  1.21100E+03
)";

// The atom count -2 marks an orbital cube: after the atoms comes the list "2 7 12", meaning two
// orbitals numbered 7 and 12. The negative voxel counts mean the header is in angstrom. The 12
// points times 2 orbitals give 24 numbers, with orbital 7's and orbital 12's values alternating
// point by point.
TEST(CubeFile, OrbitalCubeSplitsInterleavedValuesAndTakesAngstrom) {
    const TempFile file("two.cube", orbitalCube);
    Molecule m;
    std::string problem;
    ASSERT_EQ(readCubeFile(m, file.path(), &problem), 0) << problem;
    EXPECT_EQ(problem, "");
    ASSERT_EQ(m.atoms.size(), 2u);
    EXPECT_EQ(m.atoms[1].atomicNumber, 9);
    EXPECT_DOUBLE_EQ(m.atoms[1].z, 1.0); // angstrom as written
    ASSERT_EQ(m.grids.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        const ScalarGrid& grid = *m.grids[s];
        const int number = s == 0 ? 7 : 12;
        EXPECT_EQ(grid.orbitalNumber, number);
        EXPECT_EQ(grid.name, "orbital " + std::to_string(number));
        EXPECT_EQ(grid.counts, (std::array<int, 3>{2, 2, 3}));
        // Grids are stored in bohr: the origin's 1.0 angstrom becomes `angstromToBohr`, while the
        // atom above keeps its 1.0 angstrom.
        EXPECT_NEAR(grid.origin[0], UnitConstants::angstromToBohr, 1e-12);
        EXPECT_NEAR(grid.axes[2][2], 0.25 * UnitConstants::angstromToBohr, 1e-12);
        ASSERT_EQ(grid.values.size(), 12u);
        // Splitting the alternating numbers gives orbital 7 the values 700..711 and orbital 12 the
        // values 1200..1211. Point p therefore holds number*100 + p in each grid.
        for (std::size_t p = 0; p < 12; ++p)
            EXPECT_EQ(grid.values[p], static_cast<float>(number * 100 + static_cast<int>(p)));
    }
    // The third index runs fastest: point (1, 0, 2) is number 1*6 + 0*3 + 2.
    EXPECT_EQ(m.grids[0]->at(1, 0, 2), 708.0f);

    // Gaussian's several values per point (the fifth field of the origin line) interleave
    // the same way, in a cube that is not an orbital cube.
    const TempFile pairs("pairs.cube", " two values\n density and gradient\n"
                                       "    1    0.0 0.0 0.0    2\n    1 1.0 0.0 0.0\n"
                                       "    1 0.0 1.0 0.0\n    2 0.0 0.0 1.0\n"
                                       "    6 6.0 0.0 0.0 0.0\n  0.5 -1.5 0.25 -2.5\n");
    // The 1x1x2 grid has 2 points at 2 values each, so there are 4 numbers. Even positions (0.5,
    // 0.25) form the first grid and odd positions (-1.5, -2.5) the second. The second grid is
    // named after the file's second line with "(value 2)" appended, and its orbital number stays
    // 0.
    Molecule two;
    ASSERT_EQ(readCubeFile(two, pairs.path(), &problem), 0) << problem;
    ASSERT_EQ(two.grids.size(), 2u);
    EXPECT_EQ(two.grids[0]->values, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(two.grids[1]->values, (std::vector<float>{-1.5f, -2.5f}));
    EXPECT_EQ(two.grids[1]->name, "density and gradient (value 2)");
    EXPECT_EQ(two.grids[1]->orbitalNumber, 0);
}

// A plain cube of 2x2x2 points after the header below, with `values` for its values.
std::string plainCube(const std::string& atoms, const std::string& values,
                      const std::string& atomCount = "2") {
    return " title\n density\n    " + atomCount +
           "    0.0 0.0 0.0\n    2 1.0 0.0 0.0\n    2 0.0 1.0 0.0\n    2 0.0 0.0 1.0\n" + atoms +
           values;
}
// Two atoms 1.8 apart on z; the dispatch check below expects one bond between them.
const std::string twoAtoms = "    8 8.0 0.0 0.0 0.0\n    1 1.0 0.0 0.0 1.8\n";
const std::string eightValues = " 1 2 3 4 5 6\n 7 8\n";

// No case keeps a grid. In these cases a result of 0 comes with atoms kept and -1 with none. The
// message must name the file in quotes, contain the expected line and wording, and stay on one
// line.
TEST(CubeFile, BrokenFilesKeepTheirAtomsAndNameFileAndLine) {
    struct Case {
        const char* name;
        std::string contents;
        int result;
        std::size_t atoms;
        const char* problemPart; // the line and what the message says
    };
    // clang-format off
    const Case cases[] = {
        {"nan", plainCube(twoAtoms, " 1 2 3 4 5 nan\n 7 8\n"), 0, 2, "line 9: 'nan' is not a finite number"},
        {"infinite", plainCube(twoAtoms, " 1 2 3 4 5 6\n 7 inf\n"), 0, 2, "line 10: 'inf' is not"},
        {"too large for a float", plainCube(twoAtoms, " 1 2 3 4 5 6\n 7 1e39\n"), 0, 2, "'1e39' is not a finite"},
        {"word", plainCube(twoAtoms, " 1 2 3 4 5 6\n 7 x8\n"), 0, 2, "line 10: 'x8'"},
        {"too few values", plainCube(twoAtoms, " 1 2 3 4 5 6\n 7\n"), 0, 2, "line 10: the file ends after 7 of its 2x2x2 = 8 values"},
        {"too many values", plainCube(twoAtoms, " 1 2 3 4 5 6\n 7 8 9\n"), 0, 2, "line 10: more values than its counts 2x2x2 hold"},
        {"values after a blank line", plainCube(twoAtoms, eightValues + "\n 9\n"), 0, 2, "line 12: more values"},
        {"no values", plainCube(twoAtoms, ""), 0, 2, "line 8: the file ends after 0 of"},
        {"atoms cut short", plainCube(twoAtoms.substr(0, 22), ""), 0, 1, "the atoms of '"},
        {"a bad atom line", plainCube("    8 8.0 0.0 0.0\n", eightValues), -1, 0, "line 7: expected an atom"},
        {"no atoms at all", plainCube("", ""), -1, 0, "line 6: the file ends after 0 of its 2 atoms"},
        {"header cut short", " a\n b\n 2 0.0 0.0 0.0\n 2 1.0 0.0 0.0\n", -1, 0, "line 4: the file ends in its header"},
        {"zero voxels", " a\n b\n 2 0 0 0\n 0 1 0 0\n", -1, 0, "line 4: expected a voxel count"},
        {"a voxel count of -2^31", " a\n b\n 1 0 0 0\n 1 1 0 0\n -2147483648 0 1 0\n 1 0 0 1\n 6 6 0 0 0\n 1\n", -1, 0, "line 5: the voxel count -2147483648 is out of range"},
        {"a count with a point", " a\n b\n 2.5 0 0 0\n", -1, 0, "line 3: expected the atom count"},
        {"values per point out of range", " a\n b\n 2 0 0 0 100000\n", -1, 0, "line 3: values per point 100000"},
        {"empty", "", -1, 0, "line 0: the file ends in its header"},
        {"orbital numbers missing", plainCube(twoAtoms, "", "-2"), 0, 2, "line 8: the file ends in its list"},
        {"orbital count zero", plainCube(twoAtoms, "  0\n", "-2"), 0, 2, "line 9: the number of orbitals 0"},
        {"orbital values cut short", plainCube(twoAtoms, "  2  3  4\n" + eightValues, "-2"), 0, 2, "8 of its 2x2x2x2 = 16 values"},
        {"larger than a grid may be", " a\n b\n 0 0 0 0\n 2000 1 0 0\n 2000 0 1 0\n 200 0 0 1\n 1 2\n", -1, 0, "line 6: The grid would take 3 GB"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file("broken.cube", c.contents);
        Molecule m;
        std::string problem;
        EXPECT_EQ(readCubeFile(m, file.path(), &problem), c.result);
        EXPECT_EQ(m.atoms.size(), c.atoms);
        EXPECT_TRUE(m.grids.empty());
        EXPECT_NE(problem.find("'" + file.path() + "'"), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.problemPart), std::string::npos) << problem;
        // A message with a line break would not fit the single warning line the dispatch shows.
        EXPECT_EQ(problem.find('\n'), std::string::npos);
    }
    // The same through the dispatch: the atoms open, the line comes as a warning.
    const TempFile file("nan.cube", plainCube(twoAtoms, " 1 2 3 4 5 nan\n 7 8\n"));
    // Through `openMoleculeFile`, a bad value is not an error: dispatch is 1, the atoms open with
    // their bond, and the problem and its line come as a warning.
    const OpenedFile opened = openMoleculeFile(file.path());
    EXPECT_EQ(opened.dispatch, 1);
    EXPECT_EQ(opened.error, "");
    EXPECT_NE(opened.warning.find("line 9"), std::string::npos);
    EXPECT_EQ(opened.molecule->bonds.size(), 1u);
    // A good one has the grid and no warning.
    const TempFile good("good.cub", plainCube(twoAtoms, eightValues));
    // The ".cub" ending dispatches to the same reader. The grid takes its name, "density", from
    // the second title line.
    const OpenedFile read = openMoleculeFile(good.path());
    EXPECT_EQ(read.warning, "");
    ASSERT_EQ(read.molecule->grids.size(), 1u);
    EXPECT_EQ(read.molecule->grids[0]->name, "density");
    EXPECT_EQ(read.molecule->grids[0]->values.back(), 8.0f);
}

// There are 3*4*7 = 84 points. The exponent p%9-6 spreads the values from 1e-6 to 1e2 and the sine
// gives both signs, with value 0 at p = 0, so the writer's exponent fields are exercised. Orbital
// 0 is named "density".
ScalarGrid smallGrid(int orbital, float scale) {
    ScalarGrid grid;
    grid.orbitalNumber = orbital;
    grid.name = orbital ? "orbital " + std::to_string(orbital) : "density";
    grid.origin = {-1.5, 0.25, 3.0};
    grid.axes = {{{0.3, 0.01, 0.0}, {0.0, 0.35, 0.02}, {0.0, 0.0, 0.4}}};
    grid.counts = {3, 4, 7}; // rows of 7 values: wrapped after six
    for (std::size_t p = 0; p < grid.pointCount(); ++p)
        grid.values.push_back(scale * std::sin(0.37f * static_cast<float>(p)) *
                              std::pow(10.0f, static_cast<float>(p % 9) - 6.0f));
    return grid;
}

TEST(CubeFile, WrittenCubesReadBackTheSame) {
    std::vector<Atom> atoms(3);
    atoms[0].atomicNumber = 6;
    atoms[0].x = 0.123456;
    atoms[1].atomicNumber = 1;
    atoms[1].y = -1.5;
    atoms[2].atomicNumber = 17;
    atoms[2].z = 2.25;
    const ScalarGrid density = smallGrid(0, 1.0f);
    std::vector<ScalarGrid> orbitals;
    // Twelve orbitals numbered 20 to 31: odd k negates the values, and even k scales them by
    // 1+0.1k so the grids differ.
    for (int k = 0; k < 12; ++k)
        orbitals.push_back(smallGrid(20 + k, k % 2 ? -1.0f : 1.0f + 0.1f * static_cast<float>(k)));
    std::vector<const ScalarGrid*> orbitalPointers;
    for (const ScalarGrid& g : orbitals)
        orbitalPointers.push_back(&g);
    const ScalarGrid single = smallGrid(5, 1.0f);

    struct Case {
        const char* name;
        std::vector<const ScalarGrid*> grids;
    };
    const Case cases[] = {
        {"density", {&density}}, {"one orbital", {&single}}, {"twelve orbitals", orbitalPointers}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target already holds "old" in a folder named "out", so the writer must replace an
        // existing file.
        const TempFile place("out/written.cube", "old");
        ASSERT_EQ(writeCubeFile(place.path(), atoms, c.grids), "");
        const std::string text = readWhole(place.path());
        // Whether the file is an orbital cube is judged by the first grid's orbital number being
        // above 0.
        const bool orbital = c.grids[0]->orbitalNumber > 0;
        // The atom count line carries the sign of an orbital cube.
        EXPECT_EQ(text.find(orbital ? "\n   -3" : "\n    3"), text.find('\n', text.find('\n') + 1));
        Molecule m;
        std::string problem;
        ASSERT_EQ(readCubeFile(m, place.path(), &problem), 0) << problem;
        ASSERT_EQ(m.atoms.size(), atoms.size());
        for (std::size_t a = 0; a < atoms.size(); ++a) {
            EXPECT_EQ(m.atoms[a].atomicNumber, atoms[a].atomicNumber);
            EXPECT_NEAR(m.atoms[a].x, atoms[a].x, 1e-6);
            EXPECT_NEAR(m.atoms[a].y, atoms[a].y, 1e-6);
            EXPECT_NEAR(m.atoms[a].z, atoms[a].z, 1e-6);
        }
        ASSERT_EQ(m.grids.size(), c.grids.size());
        for (std::size_t s = 0; s < c.grids.size(); ++s) {
            const ScalarGrid& in = *c.grids[s];
            const ScalarGrid& out = *m.grids[s];
            EXPECT_EQ(out.orbitalNumber, in.orbitalNumber);
            EXPECT_EQ(out.counts, in.counts);
            for (std::size_t a = 0; a < 3; ++a) {
                EXPECT_NEAR(out.origin[a], in.origin[a], 1e-6);
                for (std::size_t d = 0; d < 3; ++d)
                    EXPECT_NEAR(out.axes[a][d], in.axes[a][d], 1e-6);
            }
            ASSERT_EQ(out.values.size(), in.values.size());
            for (std::size_t p = 0; p < in.values.size(); ++p)
                ASSERT_NEAR(out.values[p], in.values[p], 5e-6 * std::fabs(in.values[p])) << p;
        }
    }
    // Grids on different points cannot share one file; nothing is left behind.
    ScalarGrid other = single;
    other.counts[0] = 2;
    other.values.resize(other.pointCount());
    // The temporary file provides a fresh folder. `mixed.cube` inside it is never created by the
    // test, so its absence shows the writer left no partial file.
    const TempFile place("mixed/x.txt", "");
    const std::string target =
        std::filesystem::path(place.path()).parent_path().string() + "/mixed.cube";
    EXPECT_NE(writeCubeFile(target, atoms, {&single, &other}).find("one set of points"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(target));
    // A folder that does not exist cannot be written to, and the error text says so.
    EXPECT_NE(writeCubeFile("/nonexistent-folder/x.cube", atoms, {&single}).find("Could not write"),
              std::string::npos);
}

// The values' text is cubegen's " %12.5E", six to a line: signed zero, rounding, the largest
// and a subnormal float, and an infinity as C's printf spells them.
TEST(CubeFile, ValuesAreWrittenInCubegensFixedFields) {
    // With 1x1x8 points and no atoms, the file ends with the eight values: six on one line and two
    // on the next.
    ScalarGrid grid;
    grid.name = "density";
    grid.counts = {1, 1, 8};
    grid.axes = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // 1e-40f is subnormal and not exactly 1e-40, which is why it prints as 9.99995E-41. HUGE_VALF
    // prints as INF, right-aligned in the 12-wide field.
    grid.values = {0.0f, -0.0f, 1.5e-5f, -123456.7f, 3.4e38f, 1e-40f, 0.999995f, HUGE_VALF};
    const TempFile place("fields/values.cube", "");
    ASSERT_EQ(writeCubeFile(place.path(), {}, {&grid}), "");
    const std::string text = readWhole(place.path());
    const std::string values = "  0.00000E+00 -0.00000E+00  1.50000E-05 -1.23457E+05  3.40000E+38"
                               "  9.99995E-41\n  9.99995E-01          INF\n";
    // Only the file's tail is compared, so the header's exact text does not matter here.
    ASSERT_GE(text.size(), values.size());
    EXPECT_EQ(text.substr(text.size() - values.size()), values);
}

#if QUILLERON_MEMORY_LIMIT_WORKS
// A cube is written as it is made: one larger than the memory left is written all the same.
TEST(CubeFile, AFileLargerThanTheFreeMemoryIsWrittenAsAStream) {
    // The grid has 16*64*3000 = 3,072,000 points. Their floats take about 12 MB, under the 16 MiB
    // limit, but their text at 13 bytes each is about 40 MB. Building the whole text in memory
    // would therefore exceed the limit while streaming it does not.
    ScalarGrid grid;
    grid.name = "density";
    grid.counts = {16, 64, 3000}; // 40 MB of text
    grid.axes = {{{0.1, 0, 0}, {0, 0.1, 0}, {0, 0, 0.1}}};
    grid.values.assign(grid.pointCount(), -1.25e-3f);
    const TempFile place("large/density.cube", "");
    const int status = exitStatusWithMemoryLimit(
        16u << 20, [&] { return writeCubeFile(place.path(), {}, {&grid}).empty() ? 0 : 1; });
    ASSERT_NE(status, outOfMemory) << "the whole file was made in memory";
    ASSERT_EQ(status, 0);
    // Each value takes 13 bytes. Each of the 1024 rows of 3000 values wraps into 500 lines of six,
    // adding 500 newlines per row, and the header takes 185 bytes.
    EXPECT_EQ(std::filesystem::file_size(place.path()),
              grid.pointCount() * 13 + grid.pointCount() / 3000 * 500 + 185);
}
#endif

// Each file gets 60 cuts drawn from 0..size-1, so the whole file is never read here. A single
// generator seeded with 16 runs across the sorted files, keeping every cut reproducible.
TEST(CubeFile, RealFilesCutAtRandomBytesHaveADefinedOutcome) {
    REQUIRE_SHARED_FILE(orbitalsDir);
    const auto files = realCubeFiles();
    std::mt19937 random(16);
    for (const std::string& path : files) {
        const std::string whole = readWhole(path);
        Molecule complete;
        ASSERT_EQ(readCubeFile(complete, path), 0);
        // Each real file gives one grid, as the reference test above requires, so `grids[0]` is
        // its grid.
        const ScalarGrid& full = *complete.grids[0];
        for (int cut = 0; cut < 60; ++cut) {
            const std::size_t size =
                std::uniform_int_distribution<std::size_t>(0, whole.size() - 1)(random);
            SCOPED_TRACE(path + " cut at " + std::to_string(size));
            const TempFile file("cut.cube", whole.substr(0, size));
            Molecule m;
            std::string problem;
            const int result = readCubeFile(m, file.path(), &problem);
            ASSERT_TRUE(result == 0 || result == -1);
            EXPECT_LE(m.atoms.size(), complete.atoms.size());
            for (std::size_t a = 0; a < m.atoms.size(); ++a)
                EXPECT_EQ(m.atoms[a].atomicNumber, complete.atoms[a].atomicNumber);
            // A cut must either keep the whole grid or leave a message saying why it is gone.
            if (m.grids.empty()) {
                EXPECT_NE(problem, "") << "a grid went missing without a word";
            } else {
                // Only a cut in the last number's digits or after it leaves a whole grid.
                ASSERT_EQ(m.grids[0]->values.size(), full.values.size());
                // A cut inside the last number's digits can still parse as a shorter number, so
                // the last value is left out of the comparison.
                EXPECT_TRUE(std::equal(full.values.begin(), full.values.end() - 1,
                                       m.grids[0]->values.begin()));
            }
        }
    }
}

} // namespace
