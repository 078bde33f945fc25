// Pictures made off screen against the window's own frame: the view's export (a frame-buffer
// object in the window's context) and quilleron-render (Mesa's off-screen buffer, no display)
// draw caffeine as the window shows it.
#include "view/Picture.h"
#include "ViewFixture.h"
#include "model/ElementTable.h"
#include "model/Grid.h"
#include "model/Isosurface.h"
#include "view/CameraFit.h"
#include "view/PngImage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class Pictures : public ViewFixture {
protected:
    // The window's back buffer as RGBA rows from the top.
    RgbaImage windowFrame() {
        renderFrame();
        RgbaImage image;
        image.width = view->w();
        image.height = view->h();
        std::vector<std::uint8_t> bottomUp(
            static_cast<std::size_t>(image.width * image.height * 4));
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        const auto row = static_cast<std::size_t>(image.width * 4);
        for (int y = image.height - 1; y >= 0; --y)
            image.pixels.insert(image.pixels.end(), bottomUp.begin() + static_cast<long>(row) * y,
                                bottomUp.begin() + static_cast<long>(row) * (y + 1));
        return image;
    }

    // The share of pixels whose colour differs by more than 25 of 255 in some channel.
    static double differing(const RgbaImage& a, const RgbaImage& b) {
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        if (a.pixels.size() != b.pixels.size())
            return 1.0;
        long long count = 0;
        for (std::size_t p = 0; p < a.pixels.size(); p += 4)
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(a.pixels[p + c] - b.pixels[p + c]) > 25) {
                    ++count;
                    break;
                }
        return static_cast<double>(count) / static_cast<double>(a.pixels.size() / 4);
    }

    static long long drawnPixels(const RgbaImage& image) {
        long long n = 0;
        for (std::size_t p = 0; p < image.pixels.size(); p += 4)
            n += image.pixels[p] + image.pixels[p + 1] + image.pixels[p + 2] > 0 ? 1 : 0;
        return n;
    }

    void showCaffeineAsOpened() {
        auto caffeine = std::make_unique<Molecule>();
        ASSERT_EQ(caffeine->readXyz(std::string(SOURCE_DIR) + "/caffeine.mindo3.xyz"), 0);
        caffeine->perceiveBonds();
        showMolecule(std::move(caffeine));
        // As a file opens: turned to its axes, then fitted to what the turned view shows.
        view->orientToMolecule();
        view->fitToMolecule();
        view->make_current();
        view->setupGL();
    }
};

TEST_F(Pictures, ExportDrawsTheWindowsPicture) {
    showCaffeineAsOpened();
    view->turn('x', 25.0);
    appState.session.display.showMarked = 1;
    const RgbaImage shown = windowFrame();
    ASSERT_GT(drawnPixels(shown), 5000);

    RgbaImage exported;
    std::string error;
    ASSERT_TRUE(view->exportPicture(view->w(), view->h(), false, exported, error)) << error;
    EXPECT_LT(differing(shown, exported), 0.0005);
    // The window is left as it was: its next frame is the same picture.
    EXPECT_LT(differing(shown, windowFrame()), 0.0005);

    // Twice the size: the same picture, scaled.
    RgbaImage large;
    ASSERT_TRUE(view->exportPicture(2 * view->w(), 2 * view->h(), true, large, error)) << error;
    EXPECT_EQ(large.width, 2 * view->w());
    EXPECT_NEAR(static_cast<double>(drawnPixels(large)),
                4.0 * static_cast<double>(drawnPixels(shown)),
                0.05 * 4.0 * static_cast<double>(drawnPixels(shown)));
    EXPECT_EQ(large.pixels[3], 0) << "a transparent corner";

    EXPECT_FALSE(view->exportPicture(4097, 10, false, large, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(Pictures, TheCommandWithoutADisplayDrawsTheWindowsPicture) {
    // Atom numbers too: one font, one text path, the same pixels.
    showCaffeineAsOpened();
    appState.session.display.showNumbers = 1;
    const RgbaImage shown = windowFrame();
    const fs::path png = fs::temp_directory_path() / "quilleron-window-vs-render.png";
    const std::string command = std::string("env -u DISPLAY '") + RENDER_EXE + "' '" + SOURCE_DIR +
                                "/caffeine.mindo3.xyz' -o '" + png.string() + "' --size " +
                                std::to_string(view->w()) + "x" + std::to_string(view->h()) +
                                " --numbers";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    RgbaImage rendered;
    std::string error;
    ASSERT_TRUE(readPng(png.string(), rendered, error)) << error;
    fs::remove(png);
    ASSERT_GT(drawnPixels(shown), 5000);
    ASSERT_GT(drawnPixels(rendered), 5000);
    const double share = differing(shown, rendered);
    std::printf("window against quilleron-render: %.4f%% of pixels differ\n", 100.0 * share);
    EXPECT_LT(share, 0.001);
}

// A sphere of 1.8 A around a hydrogen atom's van der Waals sphere (1.2 A), drawn through the
// renderer opaque, translucent and not at all: the middle of the picture shows the atom, the
// surface over it, or a blend of both; beside the atom only the surface's colour shows.
TEST_F(Pictures, SurfacesCoverOrShowWhatLiesBehindThem) {
    std::vector<Atom> atoms(1);
    atoms[0].atomicNumber = 1;
    ScalarGrid grid = Grids::boxAround(atoms, {40, 0.0, 2.5});
    const double radius = 1.8 * UnitConstants::angstromToBohr;
    for (int i = 0; i < grid.counts[0]; ++i)
        for (int j = 0; j < grid.counts[1]; ++j)
            for (int k = 0; k < grid.counts[2]; ++k) {
                const auto p = grid.point(i, j, k);
                grid.values.push_back(
                    static_cast<float>(radius + 0.1 - std::hypot(p[0], p[1], p[2])));
            }
    const SurfaceMesh sphere = extractIsosurface(grid, 0.1);
    ASSERT_FALSE(sphere.empty());

    Scene scene;
    scene.atoms = &atoms;
    scene.display.cpkAtoms = 1;
    Camera camera;
    camera.width = camera.height = 200;
    CameraFit::fit(scene, camera);
    showCaffeineAsOpened(); // the window's OpenGL context, to draw in
    view->make_current();
    const auto drawn = [&](float opacity) {
        scene.surfaces.clear();
        if (opacity > 0.0f) {
            std::array<float, 4> colour = positiveLobeColour;
            colour[3] = opacity;
            scene.surfaces.push_back({&sphere, colour});
        }
        return Renderer::renderPicture(scene, camera, false);
    };
    const auto at = [](const RgbaImage& image, int x, int y) {
        const std::uint8_t* p = &image.pixels[static_cast<std::size_t>(y * image.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const RgbaImage bare = drawn(0.0f), opaque = drawn(1.0f), translucent = drawn(0.5f);
    const auto atom = at(bare, 100, 100), covered = at(opaque, 100, 100),
               blended = at(translucent, 100, 100);
    EXPECT_GT(atom[0], 150) << "the white atom in the middle";
    EXPECT_GT(covered[2], covered[0] + 80) << "blue over the atom";
    EXPECT_GT(blended[0], covered[0] + 40) << "the atom shows through";
    EXPECT_GT(blended[2], blended[0]) << "tinted blue";
    // Between the atom's rim (1.2 A) and the surface's (1.8 A), 1.5 A down to the left where
    // the main light falls: surface only.
    const int d = static_cast<int>(1.5 / std::sqrt(2.0) / camera.scale * 100);
    EXPECT_EQ(at(bare, 100 - d, 100 + d), (std::array<int, 3>{0, 0, 0}));
    const auto side = at(opaque, 100 - d, 100 + d), seeThrough = at(translucent, 100 - d, 100 + d);
    EXPECT_GT(side[2], side[0] + 80);
    EXPECT_GT(seeThrough[2], seeThrough[0] + 30);
    EXPECT_LT(seeThrough[2], side[2]) << "half of it over the black background";
}

} // namespace
