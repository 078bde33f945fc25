// quilleron-cube as a user runs it: values at the reference points of every real orbital file,
// valence orbitals orthonormal on the grid of the cube it writes, the engine's orbitals for a
// plain geometry, and one line with the right exit status for every kind of mistake.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "model/Grid.h"
#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "readers/FormatDispatch.h"
#include "readers/orbitals/CubeFile.h"
#include "support/SkewedOrbitals.h"
#include "support/TempFile.h"
#include "tests/support/Prerequisites.h"

namespace fs = std::filesystem;

namespace {

// The status stays −1 when the pipe cannot be opened or the process does not exit normally.
struct ToolRun {
    std::string out;
    int status = -1;
};

// Wraps the string in single quotes for the shell. Each embedded quote becomes '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs quilleron-cube with the arguments; `out` is standard output, or standard error with
// `errors`.
ToolRun cube(const std::vector<std::string>& args, bool errors = false) {
    std::string command = quoted(CUBE_EXE);
    for (const std::string& a : args)
        command += " " + quoted(a);
    // Redirections apply left to right. "2>&1 >/dev/null" first points standard error at the pipe
    // and then drops standard output, so only the errors are read; otherwise standard error is
    // discarded.
    command += errors ? " 2>&1 >/dev/null" : " 2>/dev/null";
    ToolRun run;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.out.append(buffer, n);
        // pclose returns the wait status. A run killed by a signal has no exit status and is
        // reported as −1.
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

fs::path orbitalsDir() {
    return fs::path(SHARED_DATA_DIR) / "orbitals";
}

nlohmann::json referenceOf(const fs::path& file) {
    std::ifstream in(file.string() + ".ref.json");
    // Exceptions are turned off: a missing or malformed reference parses to a discarded value,
    // which is not an object, so the caller skips that file.
    return nlohmann::json::parse(in, nullptr, false);
}

// Each line becomes one row of the numbers it starts with, and reading stops at the first field
// that is not a number. An empty line gives an empty row, which still counts toward the number of
// rows.
std::vector<std::vector<double>> numbersOf(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double v;
        while (fields >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// The files of the shared orbital data that are not grids already.
std::vector<fs::path> orbitalFiles() {
    std::vector<fs::path> files;
    if (!fs::is_directory(orbitalsDir()))
        return files;
    for (const auto& entry : fs::directory_iterator(orbitalsDir())) {
        const std::string name = entry.path().filename().string();
        if (name.find(".ref.json") == std::string::npos && entry.path().extension() != ".cube")
            files.push_back(entry.path());
    }
    // Directory iteration has no fixed order; sorting keeps the files, and so any failure
    // messages, in the same order on every run.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(CubeTool, ValuesAtTheReferencePointsOfEveryFile) {
    REQUIRE_SHARED_FILE(orbitalsDir());
    const auto files = orbitalFiles();
    int compared = 0;
    for (const fs::path& file : files) {
        const nlohmann::json ref = referenceOf(file);
        if (!ref.is_object() || !ref.contains("orbitals") ||
            !ref["orbitals"].contains("pointsBohr"))
            continue;
        const nlohmann::json& orbitals = ref["orbitals"];
        // A missing value defaults to 1.0 and fails the test. Writing the check as a negation also
        // skips a NaN, for which every comparison is false.
        if (!(orbitals.value("gridOrthonormality", 1.0) < 0.01))
            continue; // the reference does not agree with itself there
        TempFile points("quilleron-cube-points.txt", "");
        {
            std::ofstream out(points.path());
            // Seventeen significant digits make each double read back exactly, so the points the
            // tool evaluates are the reference's own.
            out.precision(17);
            for (const auto& p : orbitals["pointsBohr"])
                out << p[0].get<double>() << ' ' << p[1].get<double>() << ' ' << p[2].get<double>()
                    << '\n';
        }
        std::vector<std::string> args{file.string()};
        std::vector<const nlohmann::json*> columns;
        for (const auto& [key, values] : orbitals["values"].items()) {
            // Reference keys are zero-based orbital indices, while the tool takes one-based
            // numbers: key "4" becomes WHAT "5". The columns are pushed in the same order, so
            // output column c matches columns[c].
            args.push_back(std::to_string(std::stoi(key) + 1));
            columns.push_back(&values);
        }
        args.insert(args.end(), {"--at", points.path()});
        const ToolRun run = cube(args);
        // On failure the command is run again with errors captured, to show the tool's own
        // message.
        ASSERT_EQ(run.status, 0) << file.filename() << "\n" << cube(args, true).out;
        const auto rows = numbersOf(run.out);
        ASSERT_EQ(rows.size(), orbitals["pointsBohr"].size()) << file.filename();
        double worst = 0.0;
        for (std::size_t p = 0; p < rows.size(); ++p) {
            ASSERT_EQ(rows[p].size(), columns.size());
            for (std::size_t c = 0; c < columns.size(); ++c)
                worst = std::max(worst, std::fabs(rows[p][c] - (*columns[c])[p].get<double>()));
        }
        EXPECT_LT(worst, 1e-6) << file.filename();
        ++compared;
    }
    // Requiring at least ten comparisons keeps the test from passing when every file is skipped.
    EXPECT_GE(compared, 10);
}

// The volume of one grid cell is the absolute determinant of the three axis vectors, expanded
// along the first row.
double cellVolume(const ScalarGrid& grid) {
    const auto& a = grid.axes;
    return std::fabs(a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]));
}

TEST(CubeTool, ValenceOrbitalsAreOrthonormalOnTheCubesGrid) {
    REQUIRE_SHARED_FILE(orbitalsDir());
    const auto files = orbitalFiles();
    int checked = 0;
    for (const fs::path& file : files) {
        const OpenedFile opened = openMoleculeFile(file.string());
        const auto& orbitals = opened.molecule->orbitals;
        if (!orbitals || orbitals->sets.empty() || !orbitals->sets[0].hasCoefficients())
            continue;
        // The alpha (or restricted) set, as a WHAT without prefix names it.
        const OrbitalSet& set = orbitals->sets[0];
        std::vector<std::string> whats;
        // Counting k down from 3 to 0 lists homo-3 through homo. Only indices that exist and
        // orbitals with energy above −1.5 are kept, which leaves out the deep core orbitals. For
        // example, homo = 4 gives orbitals 1 to 4.
        for (int k = 3; k >= 0; --k) {
            const int index = set.homo - k;
            if (index >= 0 && set.energies[static_cast<std::size_t>(index)] > -1.5)
                whats.push_back(k == 0 ? "homo" : "homo-" + std::to_string(k));
        }
        if (whats.empty())
            continue;
        TempFile out("quilleron-cube-test.cube", "");
        std::vector<std::string> args{file.string()};
        args.insert(args.end(), whats.begin(), whats.end());
        // Ninety points is asked for along the longest direction, and the checks below allow 90 or
        // 91.
        args.insert(args.end(), {"--points", "90", "-o", out.path()});
        const ToolRun run = cube(args, true);
        ASSERT_EQ(run.status, 0) << file.filename() << ": " << run.out;
        Molecule read;
        std::string problem;
        ASSERT_EQ(readCubeFile(read, out.path(), &problem), 0) << problem;
        ASSERT_EQ(read.grids.size(), whats.size()) << file.filename() << problem;
        const ScalarGrid& first = *read.grids[0];
        int longest = 0;
        for (int c : first.counts)
            longest = std::max(longest, c);
        EXPECT_GE(longest, 90);
        EXPECT_LE(longest, 91);
        const double volume = cellVolume(first);
        double worst = 0.0;
        // The sum of products at the grid points times the cell volume approximates the overlap
        // integral. It should be 1 on the diagonal and 0 elsewhere, and b ≤ a visits each pair
        // once. The 0.02 tolerance allows for a coarse grid.
        for (std::size_t a = 0; a < read.grids.size(); ++a)
            for (std::size_t b = 0; b <= a; ++b) {
                double sum = 0.0;
                for (std::size_t p = 0; p < first.pointCount(); ++p)
                    sum += static_cast<double>(read.grids[a]->values[p]) * read.grids[b]->values[p];
                worst = std::max(worst, std::fabs(sum * volume - (a == b ? 1.0 : 0.0)));
            }
        EXPECT_LT(worst, 0.02) << file.filename();
        ++checked;
    }
    // At least 18 files must have valence orbitals to check, so skipping cannot hide a failure.
    EXPECT_GE(checked, 18);
}

TEST(CubeTool, AFileWithoutOrbitalsGetsTheEngines) {
    TempFile out("quilleron-cube-caffeine.cube", "");
    // Both engines must produce orbitals for a bare xyz geometry that carries none of its own.
    for (const char* engine : {"mindo3", "huckel"}) {
        const ToolRun run =
            cube({SOURCE_DIR "/caffeine.mindo3.xyz", "homo", "lumo", "-o", out.path(), "--spacing",
                  "0.4", "--margin", "3", "--engine", engine},
                 true);
        ASSERT_EQ(run.status, 0) << run.out;
        Molecule read;
        ASSERT_EQ(readCubeFile(read, out.path()), 0);
        ASSERT_EQ(read.grids.size(), 2u);
        EXPECT_EQ(read.atoms.size(), 24u);
        EXPECT_EQ(read.grids[0]->orbitalNumber, 37);
        EXPECT_EQ(read.grids[1]->orbitalNumber, 38);
        // The spacing of 0.4 Å divided by 0.5291772108 Å per bohr gives about 0.7559 bohr along
        // the first axis.
        EXPECT_NEAR(read.grids[0]->axes[0][0], 0.4 / 0.5291772108, 1e-5);
    }
    // Densities at points: the engine's valence density is positive, and equal to twice the
    // sum of the squared occupied orbitals at the same point.
    TempFile points("quilleron-cube-points.txt", "");
    {
        std::ofstream p(points.path());
        // The blank line between the two points is expected to be skipped, so two rows come back
        // from three lines.
        p << "0 0 0\n\n1.5 -0.5 0.25\n";
    }
    const ToolRun run =
        cube({SOURCE_DIR "/caffeine.mindo3.xyz", "density", "homo", "1", "--at", points.path()});
    ASSERT_EQ(run.status, 0);
    const auto rows = numbersOf(run.out);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 3u);
        // The density counts every occupied orbital twice, so it must exceed twice the squares of
        // just the HOMO and orbital 1.
        EXPECT_GT(row[0], 2.0 * (row[1] * row[1] + row[2] * row[2]));
    }
}

// Usage mistakes exit with 2 and failing input with 1. Each error is one line starting with
// "quilleron-cube: ". An empty expected message matches anything, so those cases check only the
// status, the prefix and the line count.
TEST(CubeTool, MistakesGetOneLineAndTheirExitStatus) {
    const std::string xyz = SOURCE_DIR "/caffeine.mindo3.xyz";
    const std::string open = (orbitalsDir() / "dvb_un_sp.fchk").string();
    TempFile out("quilleron-cube-unused.cube", "");
    TempFile badPoints("quilleron-cube-bad-points.txt", "");
    {
        std::ofstream p(badPoints.path());
        // The second point has only two numbers, which gives the ":2: expected x y z in bohr"
        // case.
        p << "0 0 0\n1 2\n";
    }
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{}, 2, "give a FILE and at least one WHAT (see --help)"},
        {{xyz}, 2, "give a FILE and at least one WHAT (see --help)"},
        {{xyz, "homo"}, 2, "give either -o OUT.cube or --at POINTS"},
        {{xyz, "homo", "-o", out.path(), "--at", badPoints.path()},
         2,
         "give either -o OUT.cube or --at POINTS"},
        {{xyz, "homo+1", "-o", out.path()}, 2, "bad WHAT 'homo+1'"},
        {{xyz, "lumo-2", "-o", out.path()}, 2, "bad WHAT 'lumo-2'"},
        {{xyz, "0", "-o", out.path()}, 2, "bad WHAT '0'"},
        {{xyz, "gamma:homo", "-o", out.path()}, 2, "bad WHAT 'gamma:homo'"},
        {{xyz, "alpha:density", "-o", out.path()}, 2, "bad WHAT 'alpha:density'"},
        {{xyz, "homo", "-o", out.path(), "--points", "90", "--spacing", "0.1"},
         2,
         "--spacing and --points exclude each other"},
        {{xyz, "homo", "-o", out.path(), "--spacing", "0.01"},
         2,
         "--spacing needs a spacing in angstrom of at least 0.05"},
        {{xyz, "homo", "-o", out.path(), "--points", "1"},
         2,
         "--points needs a whole number from 2 to 2000"},
        {{xyz, "homo", "-o", out.path(), "--margin", "-1"},
         2,
         "--margin needs a margin in angstrom from 0 to 100"},
        {{xyz, "homo", "-o", out.path(), "--engine", "pm3"}, 2, "--engine needs mindo3 or huckel"},
        {{xyz, "homo", "-o", out.path(), "--frobnicate"},
         2,
         "unknown option --frobnicate (see --help)"},
        {{xyz, "homo", "density", "-o", out.path()},
         2,
         "density and spin make a cube of their own: give one WHAT for them"},
        {{xyz, "homo", "--at", badPoints.path(), "--points", "50"},
         2,
         "--at takes no grid options"},
        {{xyz, "-o"}, 2, "-o needs a file name"},
        {{"/nonexistent/none.xyz", "homo", "-o", out.path()}, 1, ""},
        {{xyz, "500", "-o", out.path()}, 1, "500: there is no such orbital (the file has 66)"},
        {{xyz, "spin", "-o", out.path()}, 1, ""},
        {{xyz, "homo", "--at", badPoints.path()}, 1, ":2: expected x y z in bohr"},
        {{open, "alpha:homo", "beta:homo", "-o", out.path()},
         2,
         "the orbitals of one cube must be of one spin"},
    };
    for (const auto& c : cases) {
        // The open-shell case needs the shared data: it is skipped without it, and when the data
        // is present the file must exist.
        if (c.args.size() > 0 && c.args[0] == open) {
            if (!sharedDataPresent())
                continue; // said once by the tests that skip without the shared files
            ASSERT_TRUE(fs::exists(open)) << "missing from the shared real files: " << open;
        }
        const ToolRun run = cube(c.args, true);
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        EXPECT_EQ(run.status, c.status) << joined << "\n" << run.out;
        EXPECT_EQ(run.out.rfind("quilleron-cube: ", 0), 0u) << joined << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << joined << "\n" << run.out;
        // Exactly one newline: each error is reported on a single line.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << joined << run.out;
    }
    const ToolRun help = cube({"--help"});
    EXPECT_EQ(help.status, 0);
    // Help goes to standard output and exits with 0.
    EXPECT_EQ(help.out.rfind("Usage: quilleron-cube FILE WHAT...", 0), 0u);
}

} // namespace

// Orbitals that no convention makes orthonormal are not drawn as if they were right: the tool
// says so in one line and writes nothing, unless told --force.
TEST(CubeTool, OrbitalsThatAreNotOrthonormalAreRefusedUnlessForced) {
    // skewedH2Molden gives orbitals that no convention makes orthonormal.
    const TempFile file("skewed.molden", skewedH2Molden());
    const TempFile points("skewed-points.txt", "0 0 0.7\n");
    const std::string out = (fs::path(file.path()).parent_path() / "skewed.cube").string();

    // Both ways of producing output, a cube with -o and values with --at, must refuse these
    // orbitals.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{file.path(), "lumo", "-o", out},
          std::vector<std::string>{file.path(), "homo", "--at", points.path()}}) {
        const ToolRun refused = cube(args, true);
        EXPECT_EQ(refused.status, 1) << refused.out;
        // The one-line message names the file after the tool's prefix.
        EXPECT_EQ(refused.out.rfind("quilleron-cube: " + file.path() + ": ", 0), 0u) << refused.out;
        EXPECT_NE(refused.out.find("not orthonormal"), std::string::npos) << refused.out;
        EXPECT_NE(refused.out.find("--force"), std::string::npos) << refused.out;
        EXPECT_EQ(std::count(refused.out.begin(), refused.out.end(), '\n'), 1) << refused.out;
    }
    // A refused run must not leave a partial cube behind.
    EXPECT_FALSE(fs::exists(out));

    std::vector<std::string> forced{file.path(), "lumo", "-o", out, "--force"};
    EXPECT_EQ(cube(forced).status, 0);
    EXPECT_TRUE(fs::exists(out));
    const ToolRun values = cube({file.path(), "homo", "--at", points.path(), "--force"});
    EXPECT_EQ(values.status, 0);
    // With one point in the file, one line of values comes back.
    EXPECT_EQ(std::count(values.out.begin(), values.out.end(), '\n'), 1) << values.out;
}
