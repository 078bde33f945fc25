// quilleron-render as a user runs it, with no display: the PNG it writes for caffeine and for
// a real output file, its options and its errors; and PNG files written and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "model/ElementTable.h"
#include "model/Grid.h"
#include "readers/orbitals/CubeFile.h"
#include "tests/support/Prerequisites.h"
#include "view/PngImage.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string errors;
};

// Runs the tool with DISPLAY unset; stderr is kept.
ToolRun render(const std::string& arguments) {
    // One file per test process: ctest runs the tests of this program side by side.
    const fs::path errors = fs::temp_directory_path() /
                            ("quilleron-render-test-" + std::to_string(::getpid()) + ".err");
    const std::string command = std::string("env -u DISPLAY '") + RENDER_EXE + "' " + arguments +
                                " >/dev/null 2>'" + errors.string() + "'";
    ToolRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errors);
    run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(errors);
    return run;
}

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("quilleron-render-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string out(const char* name) const { return (folder / name).string(); }
    static std::string caffeine() {
        return std::string("'") + SOURCE_DIR + "/caffeine.mindo3.xyz'";
    }

    static RgbaImage load(const std::string& path) {
        RgbaImage image;
        std::string error;
        EXPECT_TRUE(readPng(path, image, error)) << error;
        return image;
    }
    static const std::uint8_t* at(const RgbaImage& image, int x, int y) {
        return &image.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                              static_cast<std::size_t>(x)) *
                             4];
    }
    static bool drawn(const RgbaImage& image, int x, int y) {
        const std::uint8_t* p = at(image, x, y);
        return p[0] + p[1] + p[2] > 0;
    }
    static long long drawnCount(const RgbaImage& image) {
        long long n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                n += drawn(image, x, y) ? 1 : 0;
        return n;
    }

    fs::path folder;
};

TEST_F(RenderTool, CaffeineWithoutADisplay) {
    ASSERT_EQ(render(caffeine() + " -o '" + out("caffeine.png") + "'").status, 0);
    const RgbaImage image = load(out("caffeine.png"));
    ASSERT_EQ(image.width, 800);
    ASSERT_EQ(image.height, 800);
    // Opaque black around the molecule, which sits in the middle and fills a good part.
    for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 799}, {799, 799}}) {
        EXPECT_FALSE(drawn(image, x, y));
        EXPECT_EQ(at(image, x, y)[3], 255);
    }
    const long long count = drawnCount(image);
    EXPECT_GT(count, 800 * 800 / 20);
    EXPECT_LT(count, 800 * 800 / 2);
    long long sumX = 0, sumY = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 800; ++x)
            if (drawn(image, x, y)) {
                sumX += x;
                sumY += y;
            }
    EXPECT_NEAR(static_cast<double>(sumX) / static_cast<double>(count), 400.0, 60.0);
    EXPECT_NEAR(static_cast<double>(sumY) / static_cast<double>(count), 400.0, 60.0);
}

// A periodic Gaussian output with one lattice vector: the pixels the cell adds are all in the
// cell's colour and lie on one straight line; --no-cell leaves them out and moves nothing else.
TEST_F(RenderTool, APeriodicGaussianOutputDrawsItsCell) {
    const fs::path excerpt = fs::path(SHARED_DATA_DIR) / "excerpts" / "gaussian03-periodic-tv.txt";
    REQUIRE_SHARED_FILE(excerpt);
    // The tool chooses its reader by the name's ending.
    const std::string file = out("periodic.log");
    fs::copy_file(excerpt, file);
    ASSERT_EQ(render("'" + file + "' -o '" + out("cell.png") + "'").status, 0);
    ASSERT_EQ(render("'" + file + "' -o '" + out("plain.png") + "' --no-cell").status, 0);
    const RgbaImage cell = load(out("cell.png")), plain = load(out("plain.png"));
    ASSERT_EQ(cell.width, plain.width);
    std::vector<std::pair<int, int>> added;
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x)
            if (!std::equal(at(cell, x, y), at(cell, x, y) + 4, at(plain, x, y))) {
                added.emplace_back(x, y);
                const std::uint8_t* p = at(cell, x, y);
                EXPECT_EQ(p[0], 255) << x << "," << y;
                EXPECT_NEAR(p[1], 140, 1) << x << "," << y;
                EXPECT_EQ(p[2], 0) << x << "," << y;
            }
    // The vector is 8 angstrom long in a picture about 15 angstrom across; the default view
    // sees it partly end-on and partly behind atoms, and still over a hundred pixels long.
    ASSERT_GT(added.size(), 100u);
    EXPECT_GT(drawnCount(plain), 800 * 800 / 100) << "the molecule is there too";
    // One straight line: every added pixel within a pixel and a half of the line through the
    // two farthest apart along the longer extent.
    const auto [lowX, highX] = std::minmax_element(added.begin(), added.end());
    const auto [lowY, highY] = std::minmax_element(
        added.begin(), added.end(), [](auto a, auto b) { return a.second < b.second; });
    const bool across = highX->first - lowX->first >= highY->second - lowY->second;
    const auto a = across ? *lowX : *lowY, b = across ? *highX : *highY;
    const double length = std::hypot(b.first - a.first, b.second - a.second);
    for (const auto& p : added) {
        const double cross = (b.first - a.first) * (p.second - a.second) -
                             (b.second - a.second) * (p.first - a.first);
        EXPECT_LE(std::abs(cross) / length, 1.5) << p.first << "," << p.second;
    }
}

TEST_F(RenderTool, SizeTransparencyStylesAndTurns) {
    ASSERT_EQ(render(caffeine() + " -o '" + out("a.png") + "' --size 300x200 --transparent").status,
              0);
    const RgbaImage clear = load(out("a.png"));
    ASSERT_EQ(clear.width, 300);
    ASSERT_EQ(clear.height, 200);
    EXPECT_EQ(at(clear, 0, 0)[3], 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if (drawn(clear, x, y)) {
                ASSERT_EQ(at(clear, x, y)[3], 255) << x << "," << y;
            }

    // Space-filling spheres cover more than balls and sticks, thin lines much less.
    ASSERT_EQ(render(caffeine() + " -o '" + out("ball.png") + "' --size 300x300").status, 0);
    ASSERT_EQ(render(caffeine() + " -o '" + out("vdw.png") + "' --size 300x300 --style vdw").status,
              0);
    ASSERT_EQ(
        render(caffeine() + " -o '" + out("lines.png") + "' --size 300x300 --style lines").status,
        0);
    const long long ball = drawnCount(load(out("ball.png")));
    EXPECT_GT(drawnCount(load(out("vdw.png"))), 2 * ball);
    EXPECT_LT(drawnCount(load(out("lines.png"))), ball / 4);

    // Half a turn about the screen's z axis shows the default picture upside down.
    ASSERT_EQ(render(caffeine() + " -o '" + out("turned.png") + "' --size 300x300 --rotate 0,0,180")
                  .status,
              0);
    const RgbaImage plain = load(out("ball.png")), turned = load(out("turned.png"));
    long long mismatched = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            mismatched += drawn(plain, x, y) != drawn(turned, 299 - x, 299 - y) ? 1 : 0;
    EXPECT_LT(mismatched, ball / 50) << "of " << ball;
}

TEST_F(RenderTool, RealOutputFramesAndModes) {
    const fs::path file = fs::path(SHARED_DATA_DIR) / "realdata/Gaussian/BSL_opt_freq_DFT.out";
    REQUIRE_SHARED_FILE(file);
    const std::string quoted = "'" + file.string() + "'";
    ASSERT_EQ(render(quoted + " -o '" + out("last.png") + "' --size 200x200").status, 0);
    ASSERT_EQ(render(quoted + " -o '" + out("first.png") + "' --size 200x200 --frame 1").status, 0);
    ASSERT_EQ(
        render(quoted + " -o '" + out("rest.png") + "' --size 200x200 --mode 1 --phase 0").status,
        0);
    ASSERT_EQ(
        render(quoted + " -o '" + out("swing.png") + "' --size 200x200 --mode 1 --phase 90").status,
        0);
    const RgbaImage last = load(out("last.png")), rest = load(out("rest.png")),
                    swing = load(out("swing.png")), first = load(out("first.png"));
    EXPECT_GT(drawnCount(last), 500);
    // At phase 0 the mode stands at the equilibrium: the last geometry's picture.
    EXPECT_EQ(rest.pixels, last.pixels);
    EXPECT_NE(swing.pixels, last.pixels);
    EXPECT_GT(drawnCount(first), 500);
}

// Pixels of the lobes' colours: clearly blue or clearly red, not the white of hydrogen.
struct LobePixels {
    long long blue = 0, red = 0;
};
LobePixels lobePixels(const RgbaImage& image) {
    LobePixels n;
    for (std::size_t p = 0; p + 3 < image.pixels.size(); p += 4) {
        const int r = image.pixels[p], g = image.pixels[p + 1], b = image.pixels[p + 2];
        n.blue += b > 120 && b > r + 60 && b > g + 40 ? 1 : 0;
        n.red += r > 120 && r > g + 60 && r > b + 60 ? 1 : 0;
    }
    return n;
}

TEST_F(RenderTool, CubeFileOrbitalsAsBlueAndRedLobes) {
    // Two hydrogen atoms 3 A apart (no bond) and the orbital 5 of an antisymmetric pair of
    // Gaussians: positive around the first atom, negative around the second; a second grid,
    // orbital 6, of one sign only.
    std::vector<Atom> atoms(2);
    atoms[0].atomicNumber = atoms[1].atomicNumber = 1;
    atoms[0].x = -1.5;
    atoms[1].x = 1.5;
    ScalarGrid pair = Grids::boxAround(atoms, {40, 0.0, 3.0});
    pair.orbitalNumber = 5;
    ScalarGrid single = pair;
    single.orbitalNumber = 6;
    for (int i = 0; i < pair.counts[0]; ++i)
        for (int j = 0; j < pair.counts[1]; ++j)
            for (int k = 0; k < pair.counts[2]; ++k) {
                const auto p = pair.point(i, j, k);
                const double a = 1.5 * UnitConstants::angstromToBohr;
                const double r2 = p[1] * p[1] + p[2] * p[2];
                const double left = std::exp(-0.5 * ((p[0] + a) * (p[0] + a) + r2));
                const double right = std::exp(-0.5 * ((p[0] - a) * (p[0] - a) + r2));
                pair.values.push_back(static_cast<float>(0.3 * (left - right)));
                single.values.push_back(static_cast<float>(0.3 * (left + right)));
            }
    const std::string cube = out("pair.cube");
    ASSERT_EQ(writeCubeFile(cube, atoms, {&pair, &single}), "");
    const std::string file = "'" + cube + "' --size 300x300";

    ASSERT_EQ(render(file + " -o '" + out("atoms.png") + "'").status, 0);
    ASSERT_EQ(render(file + " -o '" + out("lobes.png") + "' --orbital 5").status, 0);
    ASSERT_EQ(render(file + " -o '" + out("one.png") + "' --orbital 2").status, 0); // its place
    ASSERT_EQ(render(file + " -o '" + out("far.png") + "' --orbital 5 --iso 0.5").status, 0);
    const LobePixels atomsOnly = lobePixels(load(out("atoms.png")));
    EXPECT_EQ(atomsOnly.blue + atomsOnly.red, 0);
    const LobePixels lobes = lobePixels(load(out("lobes.png")));
    EXPECT_GT(lobes.blue, 3000);
    EXPECT_GT(lobes.red, 3000);
    const LobePixels one = lobePixels(load(out("one.png")));
    EXPECT_GT(one.blue, 3000);
    EXPECT_EQ(one.red, 0);
    // Beyond the field's largest value: no surface at all.
    const LobePixels far = lobePixels(load(out("far.png")));
    EXPECT_EQ(far.blue + far.red, 0);

    const ToolRun missing = render(file + " -o '" + out("x.png") + "' --orbital 7");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.errors.find("has no orbital 7 (its grids: 5, 6)"), std::string::npos)
        << missing.errors;
}

TEST_F(RenderTool, RealDensityCubeDrawsItsSurface) {
    const fs::path file = fs::path(SHARED_DATA_DIR) / "orbitals/cubegen_ch4_6points.cube";
    REQUIRE_SHARED_FILE(file);
    const std::string quoted = "'" + file.string() + "' --size 300x300 --style vdw";
    ASSERT_EQ(render(quoted + " -o '" + out("plain.png") + "'").status, 0);
    ASSERT_EQ(render(quoted + " -o '" + out("density.png") + "' --orbital 1").status, 0);
    EXPECT_EQ(lobePixels(load(out("plain.png"))).blue, 0);
    const LobePixels density = lobePixels(load(out("density.png")));
    EXPECT_GT(density.blue, 5000);
    EXPECT_EQ(density.red, 0); // a density has no negative lobe
}

// Orbitals of a file with a basis, and the engine's of a plain geometry, computed on the
// window's grid and drawn as lobes of both signs.
TEST_F(RenderTool, ComputedOrbitalsAsBlueAndRedLobes) {
    const fs::path fchk = fs::path(SHARED_DATA_DIR) / "orbitals/Gaussian16_dvb_sp.fchk";
    std::vector<std::string> files = {caffeine()};
    if (sharedDataPresent()) {
        ASSERT_TRUE(fs::exists(fchk)) << "missing from the shared real files: " << fchk;
        files.push_back("'" + fchk.string() + "'");
    } else {
        std::printf("no shared real files at %s: only the engine's orbitals drawn\n",
                    SHARED_DATA_DIR);
    }
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string name = "computed" + std::to_string(f);
        const std::string common = files[f] + " --size 300x300";
        ASSERT_EQ(
            render(common + " -o '" + out((name + ".png").c_str()) + "' --orbital homo").status, 0)
            << files[f];
        ASSERT_EQ(
            render(common + " -o '" + out((name + "d.png").c_str()) + "' --orbital density").status,
            0);
        const LobePixels homo = lobePixels(load(out((name + ".png").c_str())));
        EXPECT_GT(homo.blue, 500) << files[f];
        EXPECT_GT(homo.red, 500) << files[f];
        const LobePixels density = lobePixels(load(out((name + "d.png").c_str())));
        EXPECT_GT(density.blue, 1000) << files[f];
        EXPECT_EQ(density.red, 0) << files[f];
    }
}

TEST_F(RenderTool, BadOptionsAndFilesGiveOneLineAndStatusOne) {
    const std::string png = " -o '" + out("x.png") + "'";
    const std::vector<std::string> cases = {
        caffeine(),                                               // no output
        png,                                                      // no file
        "'" + out("missing.xyz") + "'" + png,                     // cannot read
        caffeine() + png + " --size 0x10",                        // size out of range
        caffeine() + png + " --size 5000x10",                     // size out of range
        caffeine() + png + " --size 20",                          // no x
        caffeine() + png + " --style cartoon",                    // no such style
        caffeine() + png + " --frame 0",                          // frames count from 1
        caffeine() + png + " --frame 2",                          // caffeine has one
        caffeine() + png + " --mode 1",                           // caffeine has no modes
        caffeine() + png + " --phase 90",                         // phase without a mode
        caffeine() + png + " --rotate 1,2",                       // three angles
        caffeine() + png + " --bogus",                            // unknown option
        caffeine() + " -o '" + out("no/such/folder/x.png") + "'", // cannot write
        caffeine() + png + " --iso 0.05",                         // isovalue without a surface
        caffeine() + png + " --orbital 67",                       // 66 engine orbitals
        caffeine() + png + " --orbital homo-40",                  // below the lowest
        caffeine() + png + " --orbital sideways",                 // no orbital name
        caffeine() + png + " --orbital spin",                     // closed shell
        caffeine() + png + " --orbital 1 --iso -1",               // isovalues are positive
    };
    for (const std::string& arguments : cases) {
        const ToolRun run = render(arguments);
        EXPECT_EQ(run.status, 1) << arguments;
        EXPECT_EQ(run.errors.rfind("quilleron-render: ", 0), 0u) << arguments << ": " << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    }
    EXPECT_FALSE(fs::exists(out("x.png")));

    const fs::path help = folder / "help.txt";
    ASSERT_EQ(std::system((std::string("env -u DISPLAY '") + RENDER_EXE + "' --help > '" +
                           help.string() + "'")
                              .c_str()),
              0);
    std::ifstream in(help);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* option :
         {"-o OUT.png", "--size WxH", "--style", "ball", "vdw", "lines", "--frame K", "--mode M",
          "--phase P", "--numbers", "--rotate X,Y,Z", "--transparent", "800x800", "xargs -P",
          "--orbital WHAT", "--iso V", "cube"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

TEST(PngFiles, RoundTripKeepsEveryByte) {
    RgbaImage image;
    image.width = 37;
    image.height = 11;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 4; ++c)
                image.pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 13 + c * 61) % 256));
    const fs::path path = fs::temp_directory_path() / "quilleron-round-trip.png";
    std::string error;
    ASSERT_TRUE(writePng(path.string(), image, error)) << error;
    RgbaImage back;
    ASSERT_TRUE(readPng(path.string(), back, error)) << error;
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 11);
    EXPECT_EQ(back.pixels, image.pixels);
    fs::remove(path);

    // Not a PNG, a missing folder, and an image whose buffer does not match its size.
    const fs::path text = fs::temp_directory_path() / "quilleron-not-a.png";
    std::ofstream(text) << "no picture here\n";
    EXPECT_FALSE(readPng(text.string(), back, error));
    EXPECT_FALSE(error.empty());
    fs::remove(text);
    error.clear();
    EXPECT_FALSE(
        writePng((fs::temp_directory_path() / "no/such/dir/x.png").string(), image, error));
    EXPECT_FALSE(error.empty());
    image.pixels.pop_back();
    EXPECT_FALSE(writePng(path.string(), image, error));
}

// A write that fails half-way (here a cap on the size of files a process may write, as a full
// disk would stop it) leaves the earlier picture whole.
TEST(PngFiles, AFailedWriteKeepsTheEarlierPicture) {
    RgbaImage noise;
    noise.width = noise.height = 200;
    unsigned state = 12345;
    for (int i = 0; i < noise.width * noise.height * 4; ++i) {
        state = state * 1103515245u + 12345u;
        noise.pixels.push_back(static_cast<std::uint8_t>(state >> 16));
    }
    const fs::path path =
        fs::temp_directory_path() / ("quilleron-kept-" + std::to_string(getpid()) + ".png");
    RgbaImage earlier;
    earlier.width = earlier.height = 2;
    earlier.pixels.assign(16, 200);
    std::string error;
    ASSERT_TRUE(writePng(path.string(), earlier, error)) << error;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        const rlimit cap{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &cap);
        std::string childError;
        _exit(writePng(path.string(), noise, childError) || childError.empty() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write must fail";
    RgbaImage back;
    ASSERT_TRUE(readPng(path.string(), back, error)) << error;
    EXPECT_EQ(back.pixels, earlier.pixels);
    fs::remove(path);
}

} // namespace
