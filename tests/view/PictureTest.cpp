// Pictures made off screen against the window's own frame: the view's export (a frame-buffer
// object in the window's context) and quilleron-render (Mesa's off-screen buffer, no display)
// draw caffeine as the window shows it.
#include "ViewFixture.h"
#include "view/PngImage.h"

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
        view->orientToMolecule();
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
    const double share = differing(shown, rendered);
    std::printf("window against quilleron-render: %.4f%% of pixels differ\n", 100.0 * share);
    EXPECT_LT(share, 0.001);
}

} // namespace
