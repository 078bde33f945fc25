// The sphere and cylinder primitives as OpenGL receives them, and the 3x3 matrix routines.
#include "view/Primitives.h"
#include "GlCallRecorder.h"
#include "ViewFixture.h"

#include <cmath>

namespace {

// The primitives need a current context; the view window provides it.
class Primitives : public ViewFixture {
protected:
    // The base fixture may skip the test, and then there is no window to use. Otherwise an empty
    // molecule is shown only to get a window, and its OpenGL context is made current so that the
    // draw calls below have somewhere to go.
    void SetUp() override {
        ViewFixture::SetUp();
        if (IsSkipped())
            return;
        showMolecule(makeMolecule({}));
        view->make_current();
    }

    // The recorder captures only what is drawn between start and stop, so each call returns just
    // the primitives of its own lambda and nothing from earlier tests or from the window's own
    // drawing.
    template <typename Draw> std::vector<RecordedPrimitive> record(Draw draw) {
        GlCallRecorder::start();
        draw();
        return GlCallRecorder::stop();
    }
};

double length(const std::array<double, 3>& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// With 32 slices, each cap fan holds 34 vertices: its pole plus 33 ring points. Each quad strip
// holds 66 vertices, two rows of 33.
TEST_F(Primitives, SphereOf32IsTwoFansAndFifteenStrips) {
    const auto primitives = record([] { drawSphere(1.5, 32, 32); });
    ASSERT_EQ(primitives.size(), 17u);
    EXPECT_EQ(primitives.front().mode, static_cast<GLenum>(GL_TRIANGLE_FAN));
    EXPECT_EQ(primitives.front().vertices.size(), 34u);
    EXPECT_EQ(primitives.back().mode, static_cast<GLenum>(GL_TRIANGLE_FAN));
    EXPECT_EQ(primitives.back().vertices.size(), 34u);
    for (std::size_t k = 1; k + 1 < primitives.size(); ++k) {
        EXPECT_EQ(primitives[k].mode, static_cast<GLenum>(GL_QUAD_STRIP)) << k;
        EXPECT_EQ(primitives[k].vertices.size(), 66u) << k;
    }
    // Every vertex on the sphere, with the outward unit normal; the caps start at the poles.
    for (const auto& primitive : primitives)
        for (const auto& v : primitive.vertices) {
            // A normal times the radius equals the position only if the normal is the position
            // divided by 1.5, which makes it unit length and pointing outward.
            EXPECT_NEAR(length(v.position), 1.5, 1e-12);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(v.normal[static_cast<std::size_t>(c)] * 1.5,
                            v.position[static_cast<std::size_t>(c)], 1e-12);
        }
    EXPECT_EQ(primitives.front().vertices[0].position, (std::array<double, 3>{0, 0, 1.5}));
    EXPECT_EQ(primitives.back().vertices[0].position, (std::array<double, 3>{0, 0, -1.5}));
}

// The 16-slice sphere drawn right after a 32-slice one must match, to the last bit, the same
// sphere drawn alone. This exact match would catch any leftover entries from the finer table.
TEST_F(Primitives, AlternatingCountsRefillTheCircleTable) {
    const auto alone = record([] { drawSphere(1.0, 16, 16); });
    const auto afterFine = record([] {
        drawSphere(1.0, 32, 32);
        drawSphere(1.0, 16, 16);
    });
    ASSERT_EQ(afterFine.size(), 17u + alone.size());
    for (std::size_t k = 0; k < alone.size(); ++k) {
        const auto& expected = alone[k];
        // The first 17 primitives belong to the 32-slice sphere counted in the test above.
        const auto& seen = afterFine[17 + k];
        EXPECT_EQ(seen.mode, expected.mode);
        ASSERT_EQ(seen.vertices.size(), expected.vertices.size());
        for (std::size_t v = 0; v < expected.vertices.size(); ++v) {
            EXPECT_EQ(seen.vertices[v].position, expected.vertices[v].position);
            EXPECT_EQ(seen.vertices[v].normal, expected.vertices[v].normal);
        }
    }
}

// Counts -3, 0, 1, 2 and 3 all give the same octahedron. Each fan has 6 vertices: its pole, 4
// points on the equator, and, by the same count as the 34 above, one more ring point.
TEST_F(Primitives, CoarseSpheresStayClosedSolids) {
    // Quality 1 asks for one slice; two and three do not enclose anything either.
    for (int count : {-3, 0, 1, 2, 3}) {
        const auto primitives = record([count] { drawSphere(0.5, count, count); });
        ASSERT_EQ(primitives.size(), 2u) << count;
        // The octahedron: both caps meet at the equator.
        for (const auto& fan : primitives) {
            EXPECT_EQ(fan.mode, static_cast<GLenum>(GL_TRIANGLE_FAN));
            ASSERT_EQ(fan.vertices.size(), 6u);
            // Starting at 1 skips the pole, which is the only vertex off the equator.
            for (std::size_t v = 1; v < fan.vertices.size(); ++v) {
                EXPECT_NEAR(fan.vertices[v].position[2], 0.0, 1e-12);
                EXPECT_NEAR(length(fan.vertices[v].position), 0.5, 1e-12);
            }
        }
    }
    // Counts beyond the table are lowered to what it holds.
    const auto fine = record([] { drawSphere(1.0, 500, 500); });
    ASSERT_FALSE(fine.empty());
    // As with 32 slices giving 34 vertices, a fan holds the capped slice count plus 2.
    EXPECT_EQ(fine.front().vertices.size(),
              static_cast<std::size_t>(::Primitives::maximumSphereSlices + 2));
    for (const auto& primitive : fine)
        for (const auto& v : primitive.vertices)
            EXPECT_NEAR(length(v.position), 1.0, 1e-12);
}

TEST_F(Primitives, CylinderSidesAndNormals) {
    struct Case {
        const char* what;
        double r0, r1, h;
        // The value is 0 for an exactly flat normal and +1 or -1 for the sign the normal must
        // have.
        int normalYSign; // of every normal's y component
    };
    // A cone narrowing towards +y tilts its normals up, and a widening frustum tilts them down. A
    // negative height turns the narrowing cone upside down, so its normals tilt down too.
    const Case cases[] = {
        {"straight cylinder", 0.3, 0.3, 2.0, 0},
        {"cone towards +y", 0.2, 0.001, 1.2, +1},
        {"widening frustum", 0.1, 0.4, 1.0, -1},
        {"cone drawn downwards", 0.2, 0.001, -1.2, -1},
    };
    for (const Case& c : cases) {
        const auto primitives = record([&c] { drawCylinder(c.r0, c.r1, c.h, 8, 1); });
        ASSERT_EQ(primitives.size(), 8u) << c.what;
        for (const auto& strip : primitives) {
            EXPECT_EQ(strip.mode, static_cast<GLenum>(GL_QUAD_STRIP));
            // One stack gives one strip per slice, each with two vertices at y = 0 and radius r0,
            // then two at y = h and radius r1.
            ASSERT_EQ(strip.vertices.size(), 4u);
            for (std::size_t v = 0; v < 4; ++v) {
                const auto& vertex = strip.vertices[v];
                const double y = v < 2 ? 0.0 : c.h;
                const double r = v < 2 ? c.r0 : c.r1;
                EXPECT_DOUBLE_EQ(vertex.position[1], y) << c.what;
                EXPECT_NEAR(std::hypot(vertex.position[0], vertex.position[2]), r, 1e-12);
                // The normal points away from the axis, in the vertex's direction.
                EXPECT_GT(vertex.normal[0] * vertex.position[0] +
                              vertex.normal[2] * vertex.position[2],
                          0.0);
                const double ny = vertex.normal[1];
                if (c.normalYSign == 0)
                    EXPECT_EQ(ny, 0.0) << c.what;
                else
                    EXPECT_GT(ny * c.normalYSign, 0.0) << c.what;
            }
        }
    }

    // Mirrored in y by a negative height, normals included.
    const auto up = record([] { drawCylinder(0.2, 0.05, 1.0, 6, 1); });
    // Drawing with -h must give y and the normal's y exactly negated, while x stays the same.
    const auto down = record([] { drawCylinder(0.2, 0.05, -1.0, 6, 1); });
    ASSERT_EQ(up.size(), down.size());
    for (std::size_t k = 0; k < up.size(); ++k)
        for (std::size_t v = 0; v < 4; ++v) {
            EXPECT_DOUBLE_EQ(down[k].vertices[v].position[1], -up[k].vertices[v].position[1]);
            EXPECT_DOUBLE_EQ(down[k].vertices[v].normal[1], -up[k].vertices[v].normal[1]);
            EXPECT_DOUBLE_EQ(down[k].vertices[v].position[0], up[k].vertices[v].position[0]);
        }

    // Only the first band of several stacks.
    const auto firstBand = record([] { drawCylinder(0.4, 0.0, 2.0, 4, 4); });
    ASSERT_EQ(firstBand.size(), 4u);
    EXPECT_DOUBLE_EQ(firstBand[0].vertices[2].position[1], 0.5);
    EXPECT_NEAR(
        std::hypot(firstBand[0].vertices[2].position[0], firstBand[0].vertices[2].position[2]), 0.3,
        1e-12);
}

TEST_F(Primitives, DegenerateCylinders) {
    // A bond between two atoms at the same place, and no slices at all: nothing.
    EXPECT_TRUE(record([] { drawCylinder(0.1, 0.1, 0.0, 16, 1); }).empty());
    EXPECT_TRUE(record([] { drawCylinder(0.1, 0.1, 1.0, 0, 1); }).empty());
    EXPECT_TRUE(record([] { drawCylinder(0.1, 0.1, 1.0, -2, 1); }).empty());
    // The coarsest quality asks for one slice: still a solid, a triangular prism.
    for (int slices : {1, 2}) {
        const auto coarse = record([slices] { drawCylinder(0.1, 0.1, 1.0, slices, 1); });
        ASSERT_EQ(coarse.size(), 3u) << slices;
        // The slice count is raised to 3, so the second strip starts at the angle 2π/3. That gives
        // x = -0.1·sin(2π/3), about -0.0866.
        EXPECT_NEAR(coarse[1].vertices[0].position[0],
                    -0.1 * std::sin(2 * 3.14159265358979323846 / 3), 1e-12);
    }
    // No stacks is one band, not a division by zero.
    const auto noStacks = record([] { drawCylinder(0.1, 0.1, 1.0, 3, 0); });
    ASSERT_EQ(noStacks.size(), 3u);
    for (const auto& v : noStacks[0].vertices)
        for (double c : v.position)
            EXPECT_TRUE(std::isfinite(c));
}

TEST(MatrixRoutines, InverseUndoesTheMatrix) {
    // This is a rotation about z whose cosine is 0.6 and sine 0.8, and 0.6² + 0.8² = 1.
    const float rotationAboutZ[9] = {0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 1}; // column-major
    const float general[9] = {2, 1, 0, -1, 3, 2, 0.5f, 0, 4};
    for (const float* a : {rotationAboutZ, general}) {
        float inverse[9];
        invertRotation(a, inverse);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                float product = 0;
                for (int k = 0; k < 3; ++k)
                    product += inverse[3 * k + r] * a[3 * c + k];
                EXPECT_NEAR(product, r == c ? 1.0f : 0.0f, 1e-6f) << r << "," << c;
            }
    }
    // For a rotation the inverse is the transpose.
    float inverse[9];
    invertRotation(rotationAboutZ, inverse);
    // inverse[1] is row 1, column 0 of the inverse. For a rotation that is the transposed a[3],
    // which is -0.8.
    EXPECT_FLOAT_EQ(inverse[1], -0.8f);
    EXPECT_FLOAT_EQ(inverse[3], 0.8f);
}

TEST(MatrixRoutines, SingularMatrixGivesIdentity) {
    const float singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 5}; // second column twice the first
    // Filling the output with 9s first makes sure the routine writes all nine entries.
    float out[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    invertRotation(singular, out);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(out[k], identity[k]);
    const float zero[9] = {};
    // The all-zero matrix has determinant 0 as well, so it too must give the identity.
    invertRotation(zero, out);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(out[k], identity[k]);
}

TEST(MatrixRoutines, ApplyUsesColumnMajorLayout) {
    const float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // columns (1,2,3), (4,5,6), (7,8,9)
    float v[3] = {1, 0, -1};
    // The vector is transformed in place. (1, 0, -1) picks column 0 minus column 2, which gives
    // (-6, -6, -6).
    applyMatrix(v, m);
    EXPECT_FLOAT_EQ(v[0], 1 - 7);
    EXPECT_FLOAT_EQ(v[1], 2 - 8);
    EXPECT_FLOAT_EQ(v[2], 3 - 9);
}

} // namespace
