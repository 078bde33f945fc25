// Isosurfaces of analytic fields: a sphere's surface lies where it should with outward
// normals and windings, on straight and oblique grids; a field full of saddles gives a
// closed, consistently wound surface wherever the box does not cut it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "model/ElementTable.h"
#include "model/Grid.h"
#include "model/Isosurface.h"

namespace {

using Field = std::function<double(double, double, double)>; // of a point in bohr

ScalarGrid sample(const Field& f, std::array<double, 3> origin,
                  std::array<std::array<double, 3>, 3> axes, std::array<int, 3> counts) {
    ScalarGrid grid;
    grid.origin = origin;
    grid.axes = axes;
    grid.counts = counts;
    grid.values.resize(grid.pointCount());
    for (int i = 0; i < counts[0]; ++i)
        for (int j = 0; j < counts[1]; ++j)
            for (int k = 0; k < counts[2]; ++k) {
                const auto p = grid.point(i, j, k);
                grid.values[grid.index(i, j, k)] = static_cast<float>(f(p[0], p[1], p[2]));
            }
    return grid;
}

std::array<double, 3> bohrOf(const SurfaceMesh& mesh, std::size_t v) {
    return {mesh.positions[3 * v] / UnitConstants::bohrRadius,
            mesh.positions[3 * v + 1] / UnitConstants::bohrRadius,
            mesh.positions[3 * v + 2] / UnitConstants::bohrRadius};
}

struct SphereCase {
    const char* name;
    std::array<std::array<double, 3>, 3> axes;
    double sign; // the field and the isovalue both multiplied by it: the negative lobe
};

TEST(Isosurface, SphereVerticesNormalsAndWindingOnStraightAndObliqueGrids) {
    // clang-format off
    const SphereCase cases[] = {
        {"straight", {{{0.2, 0, 0}, {0, 0.2, 0}, {0, 0, 0.2}}}, 1.0},
        {"negative lobe", {{{0.2, 0, 0}, {0, 0.2, 0}, {0, 0, 0.2}}}, -1.0},
        {"oblique", {{{0.2, 0.03, 0}, {0.05, 0.19, 0}, {0.02, -0.04, 0.21}}}, 1.0},
        {"left-handed", {{{0, 0.2, 0}, {0.2, 0, 0}, {0, 0, 0.2}}}, 1.0},
    };
    // clang-format on
    const std::array<double, 3> centre{0.13, -0.07, 0.21};
    const double radius = 2.0; // where the field equals the isovalue
    const double isovalue = 0.5;
    const Field field = [&](double x, double y, double z) {
        const double r = std::hypot(x - centre[0], y - centre[1], z - centre[2]);
        return radius + isovalue - r;
    };
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Points -18..18 along each axis: the box holds the sphere on any of these axes.
        std::array<double, 3> origin{};
        for (int m = 0; m < 3; ++m)
            for (int a = 0; a < 3; ++a)
                origin[static_cast<std::size_t>(m)] -=
                    18.0 * c.axes[static_cast<std::size_t>(a)][static_cast<std::size_t>(m)];
        const ScalarGrid grid =
            sample([&](double x, double y, double z) { return c.sign * field(x, y, z); }, origin,
                   c.axes, {37, 37, 37});
        const SurfaceMesh mesh = extractIsosurface(grid, c.sign * isovalue);
        ASSERT_GT(mesh.triangleCount(), 500u);
        ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
        for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
            const auto p = bohrOf(mesh, v);
            const double d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
            const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // Linear interpolation of a field that is linear along rays: off by the chord.
            ASSERT_NEAR(r, radius, 0.02) << "vertex " << v;
            const float* n = &mesh.normals[3 * v];
            const double dot = (n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / r;
            ASSERT_GT(dot, 0.99) << "normal of vertex " << v << " is not outward";
        }
        for (std::size_t t = 0; t < mesh.triangleCount(); ++t) {
            const auto a = bohrOf(mesh, mesh.triangles[3 * t]);
            const auto b = bohrOf(mesh, mesh.triangles[3 * t + 1]);
            const auto e = bohrOf(mesh, mesh.triangles[3 * t + 2]);
            const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double w[3] = {e[0] - a[0], e[1] - a[1], e[2] - a[2]};
            const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                 u[0] * w[1] - u[1] * w[0]};
            const double outward =
                n[0] * (a[0] - centre[0]) + n[1] * (a[1] - centre[1]) + n[2] * (a[2] - centre[2]);
            // Zero only for a triangle squeezed to a line, which a vertex on a grid point makes.
            ASSERT_GE(outward, -1e-9) << "triangle " << t << " is wound inwards";
        }
    }
}

// Whether a face of the grid with these four corners (in cyclic order) is one that marching
// cubes must decide: inside and outside alternate around it.
bool ambiguous(bool a, bool b, bool c, bool d) {
    return a == c && b == d && a != b;
}

TEST(Isosurface, SaddleFieldGivesAClosedOrientedSurfaceInsideTheBox) {
    // A product of sines has saddles everywhere between its lobes: with the grid not aligned
    // to its nodes many faces have alternating corners.
    const double h = 0.37;
    const int n = 27;
    const ScalarGrid grid =
        sample([](double x, double y, double z) { return std::sin(x) * std::sin(y) * std::sin(z); },
               {-4.1, -3.9, -4.3}, {{{h, 0, 0}, {0, h, 0}, {0, 0, h}}}, {n, n, n});
    const double v = 0.004;
    int ambiguousFaces = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j + 1 < n; ++j)
            for (int k = 0; k + 1 < n; ++k) {
                // Faces across j and k; by symmetry of the field the other two sets are alike.
                const auto in = [&](int a, int b, int c) { return grid.at(a, b, c) > v; };
                ambiguousFaces +=
                    ambiguous(in(i, j, k), in(i, j + 1, k), in(i, j + 1, k + 1), in(i, j, k + 1));
            }
    ASSERT_GT(ambiguousFaces, 20) << "the field does not test what it should";

    const double boxLow[3] = {-4.1, -3.9, -4.3};
    const auto onFace = [&](std::array<double, 3> p, int& face) {
        for (int m = 0; m < 3; ++m) {
            if (std::fabs(p[static_cast<std::size_t>(m)] - boxLow[m]) < 1e-4) {
                face = 2 * m;
                return true;
            }
            if (std::fabs(p[static_cast<std::size_t>(m)] - (boxLow[m] + (n - 1) * h)) < 1e-4) {
                face = 2 * m + 1;
                return true;
            }
        }
        return false;
    };
    for (const double isovalue : {v, -v}) {
        SCOPED_TRACE(isovalue);
        const SurfaceMesh mesh = extractIsosurface(grid, isovalue);
        ASSERT_GT(mesh.triangleCount(), 1000u);
        // Each directed edge once; its reverse once from the neighbouring triangle.
        std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
        for (std::size_t t = 0; t < mesh.triangleCount(); ++t)
            for (int e = 0; e < 3; ++e) {
                const std::uint32_t a = mesh.triangles[3 * t + static_cast<std::size_t>(e)];
                const std::uint32_t b =
                    mesh.triangles[3 * t + static_cast<std::size_t>((e + 1) % 3)];
                ASSERT_NE(a, b);
                ++directed[{a, b}];
            }
        int boundary = 0;
        for (const auto& [edge, count] : directed) {
            ASSERT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second
                                << " run the same way by two triangles";
            if (directed.count({edge.second, edge.first}))
                continue;
            // Used by one triangle only: allowed only along a face of the box.
            int faceA = -1, faceB = -1;
            ASSERT_TRUE(onFace(bohrOf(mesh, edge.first), faceA) &&
                        onFace(bohrOf(mesh, edge.second), faceB))
                << "an open edge inside the box: a crack";
            ++boundary;
        }
        EXPECT_GT(boundary, 0) << "the lobes cut by the box should stay open there";
    }
}

TEST(Isosurface, NothingFromFlatTooSmallOrEmptyGrids) {
    const std::array<std::array<double, 3>, 3> unit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const ScalarGrid flat =
        sample([](double, double, double) { return 0.3; }, {0, 0, 0}, unit, {4, 4, 4});
    EXPECT_TRUE(extractIsosurface(flat, 0.05).empty());
    EXPECT_TRUE(extractIsosurface(flat, 0.5).empty());
    ScalarGrid thin =
        sample([](double x, double, double) { return x; }, {0, 0, 0}, unit, {4, 1, 4});
    EXPECT_TRUE(extractIsosurface(thin, 1.5).empty());
    ScalarGrid unfilled = flat;
    unfilled.values.clear();
    EXPECT_TRUE(extractIsosurface(unfilled, 0.1).empty());

    // A plane through a 2x2x2 grid: two triangles per tetrahedron it crosses, all its
    // vertices on the plane.
    const ScalarGrid ramp =
        sample([](double x, double, double) { return x; }, {0, 0, 0}, unit, {2, 2, 2});
    const Lobes lobes = extractLobes(ramp, 0.25);
    EXPECT_TRUE(lobes.negative.empty());
    ASSERT_FALSE(lobes.positive.empty());
    for (std::size_t v = 0; v < lobes.positive.vertexCount(); ++v) {
        EXPECT_NEAR(bohrOf(lobes.positive, v)[0], 0.25, 1e-6);
        EXPECT_NEAR(lobes.positive.normals[3 * v], -1.0, 1e-6); // out of x > 0.25
    }
}

} // namespace
