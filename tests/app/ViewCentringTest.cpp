// The molecule as the main window shows it through resizes: in the middle of the view, whole,
// and filling the view's shorter side, whether it is a small molecule or a larger one; every
// atom in sight shows its element's colour where the camera puts it. Read back from the view's
// pixels.
#include "AppTestSupport.h"

#include <FL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "MoleculeProbe.h"
#include "app/Session.h"
#include "model/ElementTable.h"
#include "model/Molecule.h"
#include "view/MoleculeView.h"

namespace {

// The view's back buffer, drawn now, as 0-255 RGB rows from the top.
struct ViewPixels {
    int w = 0, h = 0;
    std::vector<float> rgb;
    std::array<int, 3> at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) +
                               static_cast<std::size_t>(x)) *
                              3;
        return {static_cast<int>(255 * rgb[i]), static_cast<int>(255 * rgb[i + 1]),
                static_cast<int>(255 * rgb[i + 2])};
    }
    bool drawn(int x, int y) const {
        const auto p = at(x, y);
        return std::max({p[0], p[1], p[2]}) > 25;
    }
};

ViewPixels readView(MoleculeView& view) {
    view.make_current();
    view.draw();
    glFinish();
    glReadBuffer(GL_BACK);
    ViewPixels p;
    p.w = view.w();
    p.h = view.h();
    p.rgb.resize(static_cast<std::size_t>(p.w * p.h * 3));
    glReadPixels(0, 0, p.w, p.h, GL_RGB, GL_FLOAT, p.rgb.data());
    return p;
}

// A lit sphere keeps the order of its element colour's channels at its centre: a channel
// clearly above another in the colour is clearly above it in the pixel, equal ones stay close.
::testing::AssertionResult looksLike(std::array<int, 3> p, const std::array<float, 4>& colour) {
    std::ostringstream why;
    why << "pixel (" << p[0] << "," << p[1] << "," << p[2] << ") for colour (" << colour[0] << ","
        << colour[1] << "," << colour[2] << ")";
    if (std::max({p[0], p[1], p[2]}) < 60)
        return ::testing::AssertionFailure() << why.str() << ": background";
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            const float d = colour[i] - colour[j];
            if (d >= 0.3f && p[i] - p[j] < 40)
                return ::testing::AssertionFailure() << why.str() << ": " << i << " below " << j;
            if (std::fabs(d) < 0.05f && std::abs(p[i] - p[j]) > 45)
                return ::testing::AssertionFailure() << why.str() << ": " << i << " far from " << j;
        }
    return ::testing::AssertionSuccess();
}

struct Projected {
    double x, y;   // pixel, y down
    double depth;  // larger is nearer the viewer
    double radius; // pixels
    int atomicNumber;
};

// Where the view's orthographic camera puts each atom: eye = R (p - centre), the shorter side
// of the view spanning -scale..scale.
std::vector<Projected> project(const MoleculeView& view, const Molecule& m) {
    const float* r = view.rotation;
    const double pixelsPerAngstrom = std::min(view.w(), view.h()) / 2.0 / view.scale;
    std::vector<Projected> atoms;
    for (const Atom& a : m.atoms) {
        const double d[3] = {a.x - view.centre[0], a.y - view.centre[1], a.z - view.centre[2]};
        double eye[3];
        for (int row = 0; row < 3; ++row)
            eye[row] = r[row] * d[0] + r[4 + row] * d[1] + r[8 + row] * d[2];
        atoms.push_back({view.w() / 2.0 + eye[0] * pixelsPerAngstrom,
                         view.h() / 2.0 - eye[1] * pixelsPerAngstrom, eye[2],
                         ElementTable::ballRadius(a.atomicNumber) / 2 * pixelsPerAngstrom,
                         a.atomicNumber});
    }
    return atoms;
}

class ViewCentringTest : public MainWindowTest {
protected:
    void TearDown() override {
        MainWindowTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove(scratch, ignored);
    }

    // At each window size: the drawn pixels' box is whole inside the view (clear of every
    // edge), centred in it, and spans most of its shorter side; each atom not hidden behind
    // another shows its element's colour about its centre, which lies inside the view.
    void checkThroughResizes() {
        const struct {
            int w, h;
        } sizes[] = {{1280, 960}, {1250, 800}, {1000, 600}, {1400, 700}, {1100, 1000}, {1280, 960}};
        const Molecule& m = *appState.session.molecule;
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
            main.window->resize(main.window->x(), main.window->y(), size.w, size.h);
            settle();
            MoleculeView& view = *main.view;
            const ViewPixels pixels = readView(view);
            int left = pixels.w, right = -1, top = pixels.h, bottom = -1;
            for (int y = 0; y < pixels.h; ++y)
                for (int x = 0; x < pixels.w; ++x)
                    if (pixels.drawn(x, y)) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            ASSERT_GE(right, 0) << "nothing drawn";
            EXPECT_GT(left, 1);
            EXPECT_GT(top, 1);
            EXPECT_LT(right, pixels.w - 2);
            EXPECT_LT(bottom, pixels.h - 2);
            const int shorter = std::min(pixels.w, pixels.h);
            const double slack = std::max(3.0, 0.02 * shorter);
            EXPECT_NEAR((left + right) / 2.0, pixels.w / 2.0, slack) << "centred across";
            EXPECT_NEAR((top + bottom) / 2.0, pixels.h / 2.0, slack) << "centred down";
            EXPECT_GT(std::max(right - left, bottom - top), 0.8 * shorter) << "fills the view";

            const std::vector<Projected> atoms = project(view, m);
            for (std::size_t i = 0; i < atoms.size(); ++i) {
                const Projected& a = atoms[i];
                bool hidden = false;
                for (const Projected& b : atoms)
                    hidden = hidden ||
                             (b.depth > a.depth && std::hypot(b.x - a.x, b.y - a.y) < b.radius + 2);
                const int x = static_cast<int>(std::lround(a.x)),
                          y = static_cast<int>(std::lround(a.y));
                ASSERT_TRUE(x >= 0 && x < pixels.w && y >= 0 && y < pixels.h)
                    << "atom " << i + 1 << " at " << x << "," << y;
                if (hidden)
                    continue;
                // Some pixel of the inner half of its disc (a bond in front may cross the
                // centre) in the element's colour.
                const int reach = std::max(1, static_cast<int>(a.radius / 2));
                bool seen = false;
                for (int dy = -reach; dy <= reach && !seen; ++dy)
                    for (int dx = -reach; dx <= reach && !seen; ++dx)
                        seen = x + dx >= 0 && x + dx < pixels.w && y + dy >= 0 &&
                               y + dy < pixels.h &&
                               looksLike(pixels.at(x + dx, y + dy),
                                         ElementTable::elementColour(a.atomicNumber));
                EXPECT_TRUE(seen) << "atom " << i + 1 << ": "
                                  << looksLike(pixels.at(x, y),
                                               ElementTable::elementColour(a.atomicNumber))
                                         .message();
            }
        }
    }

    std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                    ("quilleron-centring-" + std::to_string(getpid()) + ".xyz");
};

// Caffeine, 24 atoms, as the window opens.
TEST_F(ViewCentringTest, LargerMoleculeStaysCentredAndWhole) {
    ASSERT_EQ(currentAtomCount(), 24u);
    checkThroughResizes();
}

// Formaldehyde: four atoms whose box is off its carbon and whose oxygen's ball is the largest.
TEST_F(ViewCentringTest, SmallMoleculeStaysCentredAndWholeAndFillsTheView) {
    std::ofstream(scratch) << "4\nformaldehyde\n"
                              "C    0.000000    0.000000   -0.528500\n"
                              "O    0.000000    0.000000    0.677500\n"
                              "H    0.000000    0.937700   -1.111700\n"
                              "H    0.000000   -0.937700   -1.111700\n";
    ASSERT_TRUE(openFile(appState.session, scratch.string()));
    settle();
    ASSERT_EQ(currentAtomCount(), 4u);
    checkThroughResizes();
}

// Water from a Molden file, in bohr and off the origin.
TEST_F(ViewCentringTest, WaterFromAMoldenFileStaysCentredAndWhole) {
    const std::string path = std::string(SHARED_DATA_DIR) + "/orbitals/h2o.molden.input";
    REQUIRE_SHARED_FILE(path);
    ASSERT_TRUE(openFile(appState.session, path));
    settle();
    checkThroughResizes();
}

} // namespace
