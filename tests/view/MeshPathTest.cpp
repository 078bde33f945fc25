// The shared meshes against the immediate-mode primitives: caffeine drawn both ways with the
// same camera gives the same picture within a small tolerance, in every style; and small
// spheres take fewer slices than large ones.
#include "ViewFixture.h"
#include "view/MeshBatch.h"
#include "view/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

class MeshPath : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        if (IsSkipped())
            return;
        view->sceneSource = [this] {
            Scene scene = currentScene(appState.session);
            scene.immediate = immediate;
            scene.cullHidden = cullHidden;
            scene.coarse = coarse;
            return scene;
        };
    }

    std::vector<float> frame(bool immediatePath) {
        immediate = immediatePath;
        renderFrame();
        return backBuffer();
    }

    struct Difference {
        double largest = 0.0;
        double mean = 0.0;
        double overTenth = 0.0; // share of pixels differing by more than 0.1 in a channel
        long long drawn = 0;    // pixels not black in the reference
        // Share of the drawn pixels that only one of the pictures covers: holes and strays.
        double uncovered = 0.0;
        // The largest difference between the two pictures' mean brightness over a square of
        // 16 x 16 pixels: shapes lit wrongly, not facets and highlights placed a little apart.
        double largestBlock = 0.0;
    };

    Difference compare() {
        const std::vector<float> reference = frame(true);
        const std::vector<float> meshes = frame(false);
        EXPECT_GT(drawnPixelsOf(reference), 0) << "the immediate-mode picture is empty";
        EXPECT_GT(drawnPixelsOf(meshes), 0) << "the meshes' picture is empty";
        Difference d;
        const std::size_t pixels = reference.size() / 3;
        long long over = 0;
        for (std::size_t p = 0; p < pixels; ++p) {
            double worst = 0.0;
            bool drawn = false;
            for (std::size_t c = 0; c < 3; ++c) {
                worst = std::max(worst, static_cast<double>(
                                            std::fabs(reference[3 * p + c] - meshes[3 * p + c])));
                drawn = drawn || reference[3 * p + c] != 0.0f;
            }
            d.largest = std::max(d.largest, worst);
            d.mean += worst;
            over += worst > 0.1 ? 1 : 0;
            d.drawn += drawn ? 1 : 0;
        }
        d.mean /= static_cast<double>(pixels);
        d.overTenth = static_cast<double>(over) / static_cast<double>(pixels);

        const auto covered = [](const std::vector<float>& rgb, std::size_t p) {
            return rgb[3 * p] != 0.0f || rgb[3 * p + 1] != 0.0f || rgb[3 * p + 2] != 0.0f;
        };
        long long onlyOne = 0;
        for (std::size_t p = 0; p < pixels; ++p)
            onlyOne += covered(reference, p) != covered(meshes, p) ? 1 : 0;
        d.uncovered =
            d.drawn > 0 ? static_cast<double>(onlyOne) / static_cast<double>(d.drawn) : 0.0;

        constexpr int block = 16;
        const int width = view->w(), height = view->h();
        for (int by = 0; by + block <= height; by += block)
            for (int bx = 0; bx + block <= width; bx += block) {
                double sum = 0.0;
                for (int y = by; y < by + block; ++y)
                    for (int x = bx; x < bx + block; ++x)
                        for (std::size_t c = 0; c < 3; ++c) {
                            const auto i = 3 * static_cast<std::size_t>(y * width + x) + c;
                            sum += static_cast<double>(reference[i] - meshes[i]);
                        }
                d.largestBlock = std::max(d.largestBlock, std::fabs(sum) / (3.0 * block * block));
            }
        return d;
    }

    bool immediate = false;
    bool cullHidden = true;
    bool coarse = false;
};

// A block of 648 atoms, carbon and oxygen, a little sheared so that no row hides exactly
// behind another.
std::unique_ptr<Molecule> shearedBlock() {
    auto block = std::make_unique<Molecule>();
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            for (int k = 0; k < 8; ++k) {
                Atom atom;
                atom.atomicNumber = (i + j + k) % 3 == 0 ? 8 : 6;
                atom.x = 1.5 * (i - 4) + 0.1 * j;
                atom.y = 1.5 * (j - 4) - 0.1 * k;
                atom.z = 1.5 * (k - 4) + 0.05 * i;
                block->atoms.push_back(atom);
            }
    block->hasGeometry = 1;
    block->perceiveBonds();
    return block;
}

TEST_F(MeshPath, CaffeineLooksAsInImmediateModeInEveryStyle) {
    auto caffeine = std::make_unique<Molecule>();
    ASSERT_EQ(caffeine->readXyz(std::string(SOURCE_DIR) + "/caffeine.mindo3.xyz"), 0);
    caffeine->perceiveBonds();
    showMolecule(std::move(caffeine));
    view->turn('y', -35.0);
    view->turn('x', 20.0);

    struct Case {
        const char* name;
        int cpk, atomsOff, bondsOff, colourBonds, showMarked;
    };
    const Case cases[] = {{"ball-and-stick", 0, 0, 0, 0, 0},
                          {"van der Waals", 1, 0, 0, 0, 0},
                          {"two-colour bonds", 0, 0, 0, 1, 1},
                          {"atoms off", 0, 1, 0, 0, 0},
                          {"thin lines", 0, 0, 1, 0, 0}};
    for (const Case& c : cases) {
        appState.session.display.cpkAtoms = c.cpk;
        appState.session.display.atomsOff = c.atomsOff;
        appState.session.display.bondsOff = c.bondsOff;
        appState.session.display.colourBonds = c.colourBonds;
        appState.session.display.showMarked = c.showMarked;
        const Difference d = compare();
        std::printf("%-17s largest %.3f mean %.5f over 0.1: %.4f%% of %lld drawn\n", c.name,
                    d.largest, d.mean, 100.0 * d.overTenth, d.drawn);
        EXPECT_GT(d.drawn, 5000) << c.name;
        EXPECT_LT(d.mean, 0.002) << c.name;
        EXPECT_LT(d.overTenth, 0.001) << c.name;
    }
}

TEST_F(MeshPath, TiltedTwoColourBondAsInImmediateMode) {
    showMolecule(
        makeMolecule({{6, 2, 0.5, 0.3}, {8, -2, -0.5, -0.3}, {1, 4, 4, 0}}, {{1, 2, 0.2}}));
    appState.session.display.atomsOff = 1;
    appState.session.display.colourBonds = 1;
    const Difference d = compare();
    std::printf("tilted bond largest %.3f mean %.5f over 0.1: %.4f%% of %lld drawn\n", d.largest,
                d.mean, 100.0 * d.overTenth, d.drawn);
    EXPECT_GT(d.drawn, 2000) << "the bond is drawn";
    EXPECT_LT(d.overTenth, 0.001);
}

// A large molecule takes the coarser level: fewer slices, and only the halves of spheres and
// cylinders that face the viewer. Turned, the halves must still face the viewer and close
// every outline (a half turned away, or wound the wrong way round, leaves holes and dark
// shapes); under perspective the closed shapes are drawn; bonds thinner than a pixel are
// lines, and while the view turns, spheres of a pixel or two are points (either left out
// leaves a tenth of the picture uncovered).
TEST_F(MeshPath, LargeMoleculeAtTheCoarserLevelLooksAsInImmediateMode) {
    auto block = shearedBlock();
    ASSERT_GT(block->bonds.size(), 1000u);
    showMolecule(std::move(block));
    view->turn('y', -35.0);
    view->turn('x', 20.0);

    // The zooms below are shares of the block's largest extent: at 5 its bonds are thinner
    // than a pixel, at 8 its spheres a pixel or two.
    double fitted = 0.0;
    for (auto coordinate : {&Atom::x, &Atom::y, &Atom::z}) {
        const auto [low, high] = std::minmax_element(
            current->atoms.begin(), current->atoms.end(),
            [&](const Atom& a, const Atom& b) { return a.*coordinate < b.*coordinate; });
        fitted = std::max(fitted, (*high).*coordinate - (*low).*coordinate);
    }
    struct Case {
        const char* name;
        int cpk, atomsOff, colourBonds, perspective;
        double zoom; // the view's scale as a share of the fitted one
        bool dragging;
        // Lines and points cover a little more than thin shapes, and points are lit flat.
        double uncoveredAtMost, blockAtMost;
    };
    const Case cases[] = {{"ball-and-stick", 0, 0, 0, 0, 1.0, false, 0.01, 0.1},
                          {"van der Waals", 1, 0, 0, 0, 1.0, false, 0.01, 0.1},
                          {"two-colour bonds, atoms off", 0, 1, 1, 0, 1.0, false, 0.01, 0.1},
                          {"perspective", 0, 0, 0, 1, 1.0, false, 0.01, 0.1},
                          {"bonds thinner than a pixel", 0, 0, 1, 0, 5.0, false, 0.04, 0.1},
                          {"dragging, spheres as points", 0, 0, 1, 0, 8.0, true, 0.04, 0.15}};
    for (const Case& c : cases) {
        coarse = c.dragging;
        appState.session.display.cpkAtoms = c.cpk;
        appState.session.display.atomsOff = c.atomsOff;
        appState.session.display.colourBonds = c.colourBonds;
        appState.session.display.perspective = c.perspective;
        view->scale = c.zoom * fitted;
        view->make_current();
        view->setupGL(); // the projection follows the scale and the perspective
        const Difference d = compare();
        std::printf("%-28s uncovered %.4f%% of %lld drawn, largest block %.3f\n", c.name,
                    100.0 * d.uncovered, d.drawn, d.largestBlock);
        EXPECT_GT(d.drawn, 20000 / (c.zoom * c.zoom)) << c.name;
        EXPECT_LT(d.uncovered, c.uncoveredAtMost) << c.name;
        EXPECT_LT(d.largestBlock, c.blockAtMost) << c.name;
    }
    appState.session.display.perspective = 0;
    coarse = false;
    view->scale = fitted;
    view->setupGL();
}

// Leaving out what the spheres in front hide leaves the picture exactly as it was: in every
// style, turned, while dragging, zoomed in so far that the near plane cuts the spheres in
// front (which then hide nothing), and seen along the block's rows, where bonds point at the
// viewer from behind their atoms.
TEST_F(MeshPath, HiddenShapesLeftOutLeaveThePictureAsItWas) {
    showMolecule(shearedBlock());
    view->turn('y', -35.0);
    view->turn('x', 20.0);
    const double fitted = view->scale;
    struct Case {
        const char* name;
        int cpk, atomsOff;
        bool dragging;
        double zoom; // the view's scale as a share of the fitted one
    };
    const Case cases[] = {{"ball-and-stick", 0, 0, false, 1.0},
                          {"van der Waals", 1, 0, false, 1.0},
                          {"atoms off", 0, 1, false, 1.0},
                          {"dragging", 0, 0, true, 1.0},
                          {"van der Waals, zoomed in", 1, 0, false, 0.4},
                          {"ball-and-stick, zoomed in", 0, 0, false, 0.4},
                          {"along the rows", 0, 0, false, 1.0},
                          {"along the rows, atoms off", 0, 1, false, 1.0},
                          {"along the rows, dragging", 0, 0, true, 1.0}};
    for (const Case& c : cases) {
        if (std::string(c.name).rfind("along the rows", 0) == 0 && view->rotation[0] != 1.0f) {
            view->turn('x', -20.0); // back to looking along z, the block's rows
            view->turn('y', 35.0);
        }
        appState.session.display.cpkAtoms = c.cpk;
        appState.session.display.atomsOff = c.atomsOff;
        coarse = c.dragging;
        view->scale = c.zoom * fitted;
        view->make_current();
        view->setupGL(); // the projection follows the scale
        cullHidden = false;
        const std::vector<float> all = frame(false);
        cullHidden = true;
        const std::vector<float> culled = frame(false);
        std::size_t differing = 0, drawn = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            differing += all[i] != culled[i] ? 1 : 0;
            drawn += all[i] != 0.0f ? 1 : 0;
        }
        std::printf("%-26s %zu of %zu values differ (%zu drawn)\n", c.name, differing, all.size(),
                    drawn);
        EXPECT_GT(drawn, all.size() / 10) << c.name;
        EXPECT_EQ(differing, 0u) << c.name;
    }
    coarse = false;
    view->scale = fitted;
    view->setupGL();
}

TEST(LevelOfDetail, SlicesFollowTheSizeOnScreen) {
    // Large spheres keep the quality's count, smaller ones fewer, never below the coarsest.
    EXPECT_EQ(slicesForPixelRadius(40.0, 32, 4, 0), 32);
    EXPECT_EQ(slicesForPixelRadius(40.0, 20, 4, 0), 20);
    EXPECT_LT(slicesForPixelRadius(3.0, 32, 4, 0), 16);
    EXPECT_EQ(slicesForPixelRadius(0.0, 32, 4, 0), 4);
    // Coarser steps take fewer slices, down to the coarsest shape.
    EXPECT_LT(slicesForPixelRadius(40.0, 32, 4, 1), 32);
    EXPECT_LT(slicesForPixelRadius(10.0, 32, 4, 2), slicesForPixelRadius(10.0, 32, 4, 1));
    EXPECT_EQ(slicesForPixelRadius(0.5, 32, 4, 2), 4);
    for (int coarseness : {0, 1, 2}) {
        int previous = 0;
        for (double radius = 0.25; radius < 100.0; radius *= 1.5) {
            const int slices = slicesForPixelRadius(radius, 64, 4, coarseness);
            EXPECT_GE(slices, previous) << radius;
            previous = slices;
        }
    }
    // Quality 1 asks for fewer slices than the coarsest shape: the coarsest is still drawn.
    EXPECT_EQ(slicesForPixelRadius(50.0, 3, 4, 0), 3);
}

TEST(UnitMeshes, SameShapeAsThePrimitives) {
    // A sphere of 32: two poles and 16 rings of 33 points; 32 + 32 fan triangles and 15 bands.
    const UnitMesh& sphere = unitSphere(32);
    EXPECT_EQ(sphere.vertexCount(), 2u + 16u * 33u);
    EXPECT_EQ(sphere.triangles.size(), 3u * (32u + 32u + 15u * 64u));
    for (std::size_t v = 0; v < sphere.vertexCount(); ++v) {
        const float* p = &sphere.points[3 * v];
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-5f) << v;
    }
    for (unsigned index : sphere.triangles)
        ASSERT_LT(index, sphere.vertexCount());
    // A cylinder of 16: a bottom and a top point per slice edge, on the radius-1 circle at
    // y = 0 and 1, shared by the two slices that meet there.
    const UnitMesh& cylinder = unitCylinder(16);
    EXPECT_EQ(cylinder.vertexCount(), 32u);
    EXPECT_EQ(cylinder.triangles.size(), 6u * 16u);
    for (std::size_t v = 0; v < cylinder.vertexCount(); ++v) {
        const float* p = &cylinder.points[3 * v];
        EXPECT_NEAR(p[0] * p[0] + p[2] * p[2], 1.0f, 1e-5f);
        EXPECT_TRUE(p[1] == 0.0f || p[1] == 1.0f);
    }
    // Below three slices a cylinder is the prism of the primitive.
    EXPECT_EQ(unitCylinder(1).vertexCount(), 6u);

    // The facing halves: on the unit sphere (cylinder) and in front (z >= 0), their outline
    // on the rim (z = 0: the hemisphere's last ring, the half cylinder's two end edges), and
    // every triangle counter-clockwise seen from outside, as back-face culling needs. Nothing
    // of the hemisphere comes nearer the centre than its inner radius, which is below the
    // outline polygon's.
    for (int slices : {4, 8, 12, 16, 32}) {
        const UnitMesh& half = unitHemisphere(slices);
        int onRim = 0;
        for (std::size_t v = 0; v < half.vertexCount(); ++v) {
            const float* p = &half.points[3 * v];
            EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-5f) << slices;
            EXPECT_GE(p[2], 0.0f) << slices;
            onRim += p[2] == 0.0f ? 1 : 0;
        }
        EXPECT_EQ(onRim, slices);
        for (std::size_t t = 0; t < half.triangles.size(); t += 3) {
            const float* a = &half.points[3 * half.triangles[t]];
            const float* b = &half.points[3 * half.triangles[t + 1]];
            const float* c = &half.points[3 * half.triangles[t + 2]];
            const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                u[0] * w[1] - u[1] * w[0]};
            EXPECT_GT(n[0] * (a[0] + b[0] + c[0]) + n[1] * (a[1] + b[1] + c[1]) +
                          n[2] * (a[2] + b[2] + c[2]),
                      0.0f)
                << slices << " triangle " << t / 3;
        }
        EXPECT_GT(half.innerRadius, 0.5) << slices;
        EXPECT_LE(half.innerRadius, std::cos(3.14159265358979 / slices) + 1e-9) << slices;

        const UnitMesh& halfCylinder = unitHalfCylinder(slices);
        for (std::size_t v = 0; v < halfCylinder.vertexCount(); ++v) {
            const float* p = &halfCylinder.points[3 * v];
            EXPECT_NEAR(p[0] * p[0] + p[2] * p[2], 1.0f, 1e-5f);
            EXPECT_GE(p[2], -1e-6f);
        }
        EXPECT_FLOAT_EQ(halfCylinder.points[0], -1.0f);
        EXPECT_FLOAT_EQ(halfCylinder.points[3 * (halfCylinder.vertexCount() - 1)], 1.0f);
    }
}

} // namespace
