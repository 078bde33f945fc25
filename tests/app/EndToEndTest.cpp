// The real `quilleron` program started as a user starts it, on the test's X display, driven
// with xdotool and looked at through screenshots (ImageMagick's `import`).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <Eigen/Eigenvalues>

#include "model/ElementTable.h"
#include "model/Molecule.h"
#include "tests/support/Prerequisites.h"

namespace {

using namespace std::chrono_literals;

// Window geometry of the main window at start.
// The view starts 35 pixels in from the window's left and top and takes all but 470 pixels of
// its width and 70 of its height; the window opens at 80 % of the screen, at least 1000 x 600.
constexpr int viewLeft = 35, viewTop = 35;
int viewWidth = 530, viewHeight = 530; // set when the window is found
// The right column below its buttons, which keeps its width and takes the window's height.
constexpr int panelTop = 80, panelWidth = 395;
int panelLeft = 605, panelHeight = 515; // set when the window is found

std::string capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

bool haveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> data;
    Rgb at(int x, int y) const {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x));
        return {data[i], data[i + 1], data[i + 2]};
    }
};

// The whole screen as binary PPM.
Image screenshot() {
    const std::string ppm = capture("import -window root -depth 8 ppm:- 2>/dev/null");
    Image image;
    std::istringstream in(ppm);
    std::string magic;
    int maximum = 0;
    in >> magic >> image.width >> image.height >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255 || image.width <= 0 || image.height <= 0)
        return {};
    const auto offset = static_cast<std::size_t>(in.tellg());
    image.data.assign(ppm.begin() + static_cast<std::ptrdiff_t>(offset), ppm.end());
    if (image.data.size() < 3u * static_cast<std::size_t>(image.width * image.height))
        return {};
    return image;
}

class Program {
public:
    Program(const std::string& directory, const std::vector<std::string>& arguments,
            const std::string& executable = QUILLERON_EXE) {
        // A home of its own, so that the recent-files list it keeps is not the user's.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quilleron-home-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            home_ = pattern;
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(directory.c_str()) != 0)
                _exit(126);
            if (!home_.empty())
                setenv("HOME", home_.c_str(), 1);
            // Ctrl+Q ends the program without releasing anything, so a leak check at exit has
            // nothing to find (and, in a sanitizer build, can crash on the renderer's threads).
            const char* options = std::getenv("ASAN_OPTIONS");
            const std::string childOptions = std::string(options ? options : "") +
                                             (options && *options ? ":" : "") + "detect_leaks=0";
            setenv("ASAN_OPTIONS", childOptions.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(executable.c_str())};
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(executable.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!home_.empty())
            std::filesystem::remove_all(home_, ignored);
    }
    pid_t pid() const { return pid_; }

    // The exit status once the program has ended by itself within the time, else nothing.
    std::optional<int> exitStatus(std::chrono::milliseconds within) {
        const auto end = std::chrono::steady_clock::now() + within;
        do {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    std::string home_;
};

struct Point {
    int x = 0, y = 0;
};

int field(const std::string& text, const std::string& name) {
    const auto at = text.find(name);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size());
}

// The top-left corner of the program's main window on the screen; sets the view's size.
std::optional<Point> mainWindowOrigin(pid_t pid, std::string& windowId) {
    for (int attempt = 0; attempt < 300; ++attempt) {
        std::istringstream ids(
            capture("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
        for (std::string id; ids >> id;) {
            const std::string info = capture("xwininfo -id " + id + " 2>/dev/null");
            const int width = field(info, "Width:"), height = field(info, "Height:");
            if (width >= 1000 && height >= 600) {
                windowId = id;
                viewWidth = width - 470;
                viewHeight = height - 70;
                panelLeft = width - panelWidth;
                panelHeight = height - panelTop - 5;
                return Point{field(info, "Absolute upper-left X:"),
                             field(info, "Absolute upper-left Y:")};
            }
        }
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

struct ProjectedAtom {
    int index;
    int atomicNumber;
    Point pixel;
    double radiusPixels;
    bool hidden; // behind another atom's ball at its centre
};

// Where the view's orthographic camera, as a file opens, puts each atom: the view looks along
// the axis of least spread with the longest axis across (each axis pointing into the positive
// octant's side); the middle of the box of the atoms' balls as seen so is the view's middle,
// and the view's shorter side spans a tenth more than that box's larger side.
std::vector<ProjectedAtom> project(const Molecule& m, Point window) {
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (const Atom& a : m.atoms)
        mean += Eigen::Vector3d(a.x, a.y, a.z) / static_cast<double>(m.atoms.size());
    Eigen::Matrix3d spread = Eigen::Matrix3d::Zero();
    for (const Atom& a : m.atoms) {
        const Eigen::Vector3d d = Eigen::Vector3d(a.x, a.y, a.z) - mean;
        spread += d * d.transpose();
    }
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> axes(spread);
    Eigen::Vector3d across = axes.eigenvectors().col(2), up = axes.eigenvectors().col(1);
    if (across.sum() < 0)
        across = -across;
    if (up.sum() < 0)
        up = -up;
    const Eigen::Vector3d towardsViewer = across.cross(up);
    double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
    for (const Atom& a : m.atoms) {
        const Eigen::Vector3d p(a.x, a.y, a.z);
        const double r = ElementTable::ballRadius(a.atomicNumber) / 2;
        const double eye[2] = {across.dot(p), up.dot(p)};
        for (int k = 0; k < 2; ++k) {
            low[k] = std::min(low[k], eye[k] - r);
            high[k] = std::max(high[k], eye[k] + r);
        }
    }
    const double middle[2] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2};
    const double scale = 1.1 * std::max(high[0] - low[0], high[1] - low[1]) / 2;
    const double shorter = std::min(viewWidth, viewHeight);
    const double pixelsPerAngstrom = shorter / (2 * scale);
    std::vector<ProjectedAtom> atoms;
    std::vector<double> depth;
    for (std::size_t i = 0; i < m.atoms.size(); ++i) {
        const Atom& a = m.atoms[i];
        const Eigen::Vector3d p(a.x, a.y, a.z);
        const double x = across.dot(p) - middle[0], y = up.dot(p) - middle[1];
        depth.push_back(towardsViewer.dot(p));
        const Point pixel{
            window.x + viewLeft +
                static_cast<int>(std::lround(viewWidth / 2.0 + x * pixelsPerAngstrom)),
            window.y + viewTop +
                static_cast<int>(std::lround(viewHeight / 2.0 - y * pixelsPerAngstrom))};
        atoms.push_back({static_cast<int>(i), a.atomicNumber, pixel,
                         ElementTable::ballRadius(a.atomicNumber) / 2 * pixelsPerAngstrom, false});
    }
    for (ProjectedAtom& p : atoms)
        for (const ProjectedAtom& q : atoms)
            if (q.index != p.index &&
                depth[static_cast<std::size_t>(q.index)] >
                    depth[static_cast<std::size_t>(p.index)] &&
                std::hypot(q.pixel.x - p.pixel.x, q.pixel.y - p.pixel.y) < q.radiusPixels + 2)
                p.hidden = true;
    return atoms;
}

// A lit sphere keeps its element colour's order of channels: a channel clearly above another
// in the colour is clearly above it in the pixel, and equal channels stay close.
::testing::AssertionResult looksLike(Rgb pixel, const std::array<float, 4>& colour) {
    const int p[3] = {pixel.r, pixel.g, pixel.b};
    std::ostringstream why;
    why << "pixel (" << p[0] << "," << p[1] << "," << p[2] << ") for colour (" << colour[0] << ","
        << colour[1] << "," << colour[2] << ")";
    if (std::max({p[0], p[1], p[2]}) < 60)
        return ::testing::AssertionFailure() << why.str() << ": background";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float d =
                colour[static_cast<std::size_t>(i)] - colour[static_cast<std::size_t>(j)];
            if (d >= 0.3f && p[i] - p[j] < 40)
                return ::testing::AssertionFailure()
                       << why.str() << ": channel " << i << " should stand above " << j;
            if (std::fabs(d) < 0.05f && std::abs(p[i] - p[j]) > 40)
                return ::testing::AssertionFailure()
                       << why.str() << ": channels " << i << ", " << j << " should stay close";
        }
    return ::testing::AssertionSuccess();
}

int whitePixelsAround(const Image& image, Point centre, double radius) {
    int count = 0;
    const int reach = static_cast<int>(std::ceil(radius));
    for (int y = centre.y - reach; y <= centre.y + reach; ++y)
        for (int x = centre.x - reach; x <= centre.x + reach; ++x) {
            if (std::hypot(x - centre.x, y - centre.y) > radius)
                continue;
            const Rgb c = image.at(x, y);
            if (std::min({c.r, c.g, c.b}) > 200 &&
                std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 40)
                ++count;
        }
    return count;
}

int differingPixels(const Image& a, const Image& b, Point origin, int width, int height) {
    int count = 0;
    for (int y = origin.y; y < origin.y + height; ++y)
        for (int x = origin.x; x < origin.x + width; ++x) {
            const Rgb p = a.at(x, y), q = b.at(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b)
                ++count;
        }
    return count;
}

// The view has painted once its corner shows the black background instead of the toolkit's
// grey.
bool viewPainted(const Image& image, Point window) {
    const Rgb c = image.at(window.x + viewLeft + 5, window.y + viewTop + 5);
    return std::max({c.r, c.g, c.b}) < 30;
}

// Polls until `ready` holds, or the bound (against a hang, not a judgement of speed) is reached.
template <typename Ready> bool whenTrue(Ready ready) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    do {
        if (ready())
            return true;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return ready();
}

// Polls the screen until `ready` holds for it.
template <typename Ready> Image screenWhen(Ready ready) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    Image image;
    do {
        image = screenshot();
        if (!image.data.empty() && ready(image))
            return image;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return image;
}

// The x centres of the menu bar's titles, found from the text drawn in its row.
std::vector<int> menuTitleCentres(const Image& image, Point window) {
    std::vector<int> centres;
    int start = -1, lastInk = -100;
    for (int x = window.x + 3; x < window.x + 887; ++x) { // inside the bar's frame
        bool ink = false;
        for (int y = window.y + 3; y < window.y + 18; ++y) {
            const Rgb c = image.at(x, y);
            ink = ink || std::max({c.r, c.g, c.b}) < 80;
        }
        if (!ink)
            continue;
        if (x - lastInk > 8) {
            if (start >= 0)
                centres.push_back((start + lastInk) / 2);
            start = x;
        }
        lastInk = x;
    }
    if (start >= 0)
        centres.push_back((start + lastInk) / 2);
    return centres;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X display: run the GUI tests under xvfb-run";
        for (const char* tool : {"xdotool", "import", "xwininfo"})
            if (!haveTool(tool))
                SKIP_OUTSIDE_CI(tool << " is not installed (tools/setup.sh installs it)");
    }

    static Molecule read(const std::string& path) {
        Molecule m;
        EXPECT_EQ(m.readXyz(path), 0) << path;
        return m;
    }
};

TEST_F(EndToEndTest,
       StartedWithoutArgumentsItShowsCaffeineInElementColoursEscapeKeepsItCtrlQEndsIt) {
    Program program(SOURCE_DIR, {});
    std::string windowId;
    const std::optional<Point> window = mainWindowOrigin(program.pid(), windowId);
    ASSERT_TRUE(window) << "no main window appeared";

    const Molecule caffeine = read(SOURCE_DIR "/caffeine.mindo3.xyz");
    const std::vector<ProjectedAtom> atoms = project(caffeine, *window);
    const Image image = screenWhen([&](const Image& shot) {
        return viewPainted(shot, *window) &&
               std::all_of(atoms.begin(), atoms.end(), [&](const ProjectedAtom& a) {
                   const Rgb c = shot.at(a.pixel.x, a.pixel.y);
                   return a.hidden || std::max({c.r, c.g, c.b}) >= 60;
               });
    });
    ASSERT_FALSE(image.data.empty()) << "no screenshot";

    int checked = 0;
    for (const ProjectedAtom& a : atoms) {
        if (a.hidden)
            continue;
        ++checked;
        // The centre or a pixel beside it: the window's size, and with it the view's scale,
        // follows the screen, so a projected centre may fall a pixel off a small sphere.
        bool seen = false;
        for (int dy = -1; dy <= 1 && !seen; ++dy)
            for (int dx = -1; dx <= 1 && !seen; ++dx)
                seen = looksLike(image.at(a.pixel.x + dx, a.pixel.y + dy),
                                 ElementTable::elementColour(a.atomicNumber));
        EXPECT_TRUE(seen) << "atom " << a.index + 1 << " (Z " << a.atomicNumber << ") at "
                          << a.pixel.x << "," << a.pixel.y << ": "
                          << looksLike(image.at(a.pixel.x, a.pixel.y),
                                       ElementTable::elementColour(a.atomicNumber))
                                 .message();
    }
    EXPECT_GE(checked, 20) << "most of the 24 atoms are in plain sight";
    // The file's summary stands in the Information panel without the user having touched
    // anything.
    const auto panelHasText = [&](const Image& shot) {
        for (int y = window->y + 432; y < window->y + 500; ++y)
            for (int x = window->x + 612; x < window->x + 990; ++x) {
                const Rgb c = shot.at(x, y);
                if (std::max({c.r, c.g, c.b}) < 80)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(panelHasText(screenWhen(panelHasText))) << "the report is not shown";
    // The view's corners are background.
    for (const Point corner :
         {Point{window->x + viewLeft + 5, window->y + viewTop + 5},
          Point{window->x + viewLeft + viewWidth - 6, window->y + viewTop + viewHeight - 6}}) {
        const Rgb c = image.at(corner.x, corner.y);
        EXPECT_LT(std::max({c.r, c.g, c.b}), 30) << corner.x << "," << corner.y;
    }

    // Escape, with the keyboard focus in the view as it is at start.
    xdotool("mousemove " + std::to_string(window->x + 300) + " " + std::to_string(window->y + 300));
    xdotool("windowfocus " + windowId);
    ASSERT_TRUE(whenTrue([&] { return capture("xdotool getwindowfocus") == windowId + "\n"; }))
        << "the main window did not take the keyboard focus";
    xdotool("key Escape");
    EXPECT_FALSE(program.exitStatus(1s)) << "Escape ended the program";
    xdotool("key ctrl+q");
    EXPECT_EQ(program.exitStatus(10s), std::optional<int>(0));
}

TEST_F(EndToEndTest, FileFromTheCommandLineAtomPickedMarkedAndMeasured) {
    // Started where no default file lies, so every atom seen comes from the named file.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quilleron-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string directory = pattern;
    const std::string file = SOURCE_DIR "/caffeine.mindo3.xyz";
    Program program(directory, {file});
    std::string windowId;
    const std::optional<Point> window = mainWindowOrigin(program.pid(), windowId);
    ASSERT_TRUE(window) << "no main window appeared";

    const std::vector<ProjectedAtom> atoms = project(read(file), *window);
    const ProjectedAtom& oxygen = atoms[7]; // atom 8, in no mark slot at start
    ASSERT_EQ(oxygen.atomicNumber, 8);
    const Image before = screenWhen([&](const Image& shot) {
        if (!viewPainted(shot, *window))
            return false;
        const Rgb c = shot.at(oxygen.pixel.x, oxygen.pixel.y);
        return std::max({c.r, c.g, c.b}) >= 60;
    });
    ASSERT_TRUE(
        looksLike(before.at(oxygen.pixel.x, oxygen.pixel.y), ElementTable::elementColour(8)));

    // Click the atom: it goes into mark slot 1. The program takes the X events in their order,
    // so the click is handled before the menu's below.
    xdotool("mousemove " + std::to_string(oxygen.pixel.x) + " " + std::to_string(oxygen.pixel.y) +
            " click 1");

    // Atoms/Marked through the menu: the third title, then, once the menu is on the screen (grey
    // over the view's black just below the title), its fourth entry.
    const std::vector<int> titles = menuTitleCentres(before, *window);
    ASSERT_EQ(titles.size(), 7u) << "File Render Atoms Bonds Orientation Compute About; first at "
                                 << (titles.empty() ? -1 : titles[0]);
    xdotool("mousemove " + std::to_string(titles[2]) + " " + std::to_string(window->y + 10) +
            " click 1");
    const Point belowTitle{titles[2] - 10, window->y + viewTop + 2};
    const auto menuShown = [&](const Image& shot) {
        return differingPixels(before, shot, belowTitle, 40, 40) > 1200;
    };
    ASSERT_TRUE(menuShown(screenWhen(menuShown))) << "the Atoms menu did not open";
    xdotool("key Down Down Down Down Return");

    const double ringReach = oxygen.radiusPixels + 6;
    const int whiteBefore = whitePixelsAround(before, oxygen.pixel, ringReach);
    const Image marked = screenWhen([&](const Image& shot) {
        return whitePixelsAround(shot, oxygen.pixel, ringReach) >= whiteBefore + 15;
    });
    EXPECT_GE(whitePixelsAround(marked, oxygen.pixel, ringReach), whiteBefore + 15)
        << "the white ring of mark slot 1 around atom 8";

    // "Length" appends a line below the summary in the panel.
    const Point panel{window->x + panelLeft, window->y + panelTop};
    xdotool("mousemove " + std::to_string(window->x + 652) + " " + std::to_string(window->y + 50) +
            " click 1");
    const Image measured = screenWhen([&](const Image& shot) {
        return differingPixels(marked, shot, panel, panelWidth, panelHeight) > 30;
    });
    EXPECT_GT(differingPixels(marked, measured, panel, panelWidth, panelHeight), 30)
        << "a new line in the information panel";
    // The first lines, the summary, stay as they were.
    EXPECT_EQ(differingPixels(marked, measured, panel, panelWidth, 60), 0);

    EXPECT_FALSE(program.exitStatus(0ms)) << "still running";
    rmdir(directory.c_str());
}

// A temporary folder, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const char* stem) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Started without a file in a folder that holds none, the program in the build folder and
// the one installed into a prefix each find the default molecule (beside themselves, and in
// the prefix's share/quilleron) and show it.
TEST_F(EndToEndTest, BuiltAndInstalledViewersStartedElsewhereShowTheDefaultMolecule) {
    const TempFolder prefix("quilleron-e2e-prefix");
    ASSERT_FALSE(prefix.path().empty());
    const std::string install = std::string(CMAKE_COMMAND) + " --install '" + BUILD_DIR +
                                "' --prefix '" + prefix.path() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    const TempFolder elsewhere("quilleron-e2e-work");
    const Molecule caffeine = read(SOURCE_DIR "/caffeine.mindo3.xyz");

    for (const std::string& executable :
         {std::string(QUILLERON_EXE), prefix.path() + "/bin/quilleron"}) {
        SCOPED_TRACE(executable);
        Program program(elsewhere.path(), {}, executable);
        std::string windowId;
        const std::optional<Point> window = mainWindowOrigin(program.pid(), windowId);
        ASSERT_TRUE(window) << "no main window appeared";
        const std::vector<ProjectedAtom> atoms = project(caffeine, *window);
        // The centre or a pixel beside it: the window's size, and with it the view's scale,
        // follows the screen, so a projected centre may fall a pixel off a small sphere.
        const auto nearCentre = [](const Image& shot, const ProjectedAtom& a, auto test) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (test(shot.at(a.pixel.x + dx, a.pixel.y + dy)))
                        return true;
            return false;
        };
        const auto shown = [&](const Image& shot) {
            return viewPainted(shot, *window) &&
                   std::all_of(atoms.begin(), atoms.end(), [&](const ProjectedAtom& a) {
                       return a.hidden || nearCentre(shot, a, [](const Rgb& c) {
                                  return std::max({c.r, c.g, c.b}) >= 60;
                              });
                   });
        };
        const Image image = screenWhen(shown);
        ASSERT_FALSE(image.data.empty()) << "no screenshot";
        EXPECT_TRUE(shown(image)) << "caffeine's atoms where the camera puts them";
        int matching = 0;
        for (const ProjectedAtom& a : atoms)
            if (!a.hidden && nearCentre(image, a, [&a](const Rgb& c) {
                    return static_cast<bool>(
                        looksLike(c, ElementTable::elementColour(a.atomicNumber)));
                }))
                ++matching;
        EXPECT_GE(matching, 20) << "most of the 24 atoms in their element colours";
    }
}

} // namespace
