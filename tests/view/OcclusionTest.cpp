// The occlusion grid hides only what spheres in front certainly cover: checked pixel by pixel
// against the spheres themselves on random scenes, and on the cases that decide a picture
// (directly behind, beside, at the screen's edge, level with the front).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "view/Occlusion.h"

namespace {

struct Disc {
    double x, y, depth, pixelRadius, radius; // radius in depth units
};

constexpr double inner = 0.9; // the tessellated surface stays outside 0.9 of the sphere

void add(OcclusionGrid& grid, const Disc& d) {
    grid.addSphere(d.x, d.y, d.depth, inner * d.pixelRadius, inner * d.radius);
}

bool hidden(const OcclusionGrid& grid, const Disc& d) {
    const double reach = d.pixelRadius + 1.0;
    return grid.hides(d.x - reach, d.y - reach, d.x + reach, d.y + reach, d.depth - d.radius);
}

TEST(Occlusion, WhatIsHiddenIsCoveredAtEveryPixelByANearerSurface) {
    constexpr int width = 200, height = 150;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> across(-20.0, 220.0), up(-20.0, 170.0), deep(-1.0, 1.0),
        size(2.0, 30.0), near(-0.1, 0.1), offset(-36.0, 36.0);
    int hiddenCount = 0, checkedPixels = 0;
    // Crowded scenes, where many spheres together hide others, and pairs, where one sphere
    // hides one just behind it, near its outline, where its front falls away fastest.
    for (int scene = 0; scene < 5020; ++scene) {
        std::vector<Disc> discs;
        if (scene < 20) {
            for (int k = 0; k < 300; ++k) {
                const double pixels = size(random);
                discs.push_back({across(random), up(random), deep(random), pixels, 0.01 * pixels});
            }
        } else {
            discs.push_back({100, 75, 0.0, 40, 0.4});
            const double pixels = 0.2 * size(random);
            discs.push_back(
                {100 + offset(random), 75 + offset(random), near(random), pixels, 0.01 * pixels});
        }
        OcclusionGrid grid(width, height);
        for (const Disc& d : discs)
            add(grid, d);
        for (const Disc& d : discs) {
            if (!hidden(grid, d))
                continue;
            ++hiddenCount;
            // Every pixel the sphere could colour is covered by some inner sphere's front
            // nearer than the hidden sphere's nearest point.
            for (int py = static_cast<int>(d.y - d.pixelRadius) - 1; py <= d.y + d.pixelRadius;
                 ++py)
                for (int px = static_cast<int>(d.x - d.pixelRadius) - 1; px <= d.x + d.pixelRadius;
                     ++px) {
                    const double cx = px + 0.5, cy = py + 0.5;
                    if (std::hypot(cx - d.x, cy - d.y) > d.pixelRadius)
                        continue;
                    ++checkedPixels;
                    bool covered = false;
                    for (const Disc& o : discs) {
                        const double rp = inner * o.pixelRadius;
                        const double q = std::hypot(cx - o.x, cy - o.y) / rp;
                        if (q > 1.0)
                            continue;
                        const double front = o.depth - inner * o.radius * std::sqrt(1.0 - q * q);
                        if (front < d.depth - d.radius) {
                            covered = true;
                            break;
                        }
                    }
                    ASSERT_TRUE(covered) << "scene " << scene << " pixel " << px << "," << py;
                }
        }
    }
    std::printf("%d hidden spheres, %d pixels checked\n", hiddenCount, checkedPixels);
    EXPECT_GT(hiddenCount, 100);
}

TEST(Occlusion, CasesThatDecideAPicture) {
    OcclusionGrid grid(100, 100);
    const Disc front{50, 50, 0.0, 30, 0.3};
    add(grid, front);
    struct Case {
        const char* name;
        Disc disc;
        bool hidden;
    };
    const Case cases[] = {
        {"small, directly behind", {50, 50, 0.5, 10, 0.1}, true},
        {"small, behind but reaching past the outline", {50, 75, 0.5, 10, 0.1}, false},
        {"beside", {90, 50, 0.5, 5, 0.05}, false},
        {"inside the front sphere", {50, 50, 0.0, 10, 0.1}, true},
        {"its nearest point out in front of the front's surface", {50, 50, -0.2, 10, 0.1}, false},
        {"the front sphere itself", front, false},
        {"far behind, larger than the front's disc", {50, 50, 0.9, 40, 0.05}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hidden(grid, c.disc), c.hidden) << c.name;

    // Nothing beyond the screen is known to be covered, and a grid with nothing in it hides
    // nothing; a sphere cut by the screen's edge hides only within the screen.
    OcclusionGrid edge(100, 100);
    add(edge, {0, 50, 0.0, 30, 0.3});
    EXPECT_FALSE(hidden(edge, {1, 50, 0.5, 5, 0.05}));
    EXPECT_TRUE(hidden(edge, {12, 50, 0.5, 5, 0.05}));
    EXPECT_FALSE(hidden(OcclusionGrid(100, 100), {50, 50, 0.9, 5, 0.05}));
    // A sphere of a pixel or two covers no cell whole: the grid knows it covers nothing.
    OcclusionGrid tiny(100, 100);
    add(tiny, {50, 50, 0.0, 2, 0.02});
    EXPECT_FALSE(tiny.coversAnything());
    EXPECT_FALSE(hidden(tiny, {50, 50, 0.5, 0.5, 0.005}));
    EXPECT_TRUE(grid.coversAnything());
    // Degenerate input marks nothing.
    OcclusionGrid odd(100, 100);
    add(odd, {NAN, 50, 0.0, 30, 0.3});
    add(odd, {50, 50, 0.0, -3, 0.3});
    EXPECT_FALSE(hidden(odd, {50, 50, 0.5, 5, 0.05}));
}

} // namespace
