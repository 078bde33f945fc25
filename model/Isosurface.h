// Isosurfaces of a scalar grid as indexed triangle meshes with normals, ready to be drawn
// from vertex arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ScalarGrid;

struct SurfaceMesh {
    std::vector<float> positions; // x, y, z per vertex, angstrom (as the atoms)
    std::vector<float> normals;   // x, y, z per vertex, unit length, out of the enclosed region
    // Three vertex indices per triangle, counter-clockwise seen from the side the normals
    // point to.
    std::vector<std::uint32_t> triangles;

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t triangleCount() const { return triangles.size() / 3; }
    bool empty() const { return triangles.empty(); }
};

// The surface where the field equals `isovalue`, around the region where it is above a
// positive (or zero) isovalue, or below a negative one: an orbital's positive lobes at +v and
// its negative lobes at -v. The grid's cubes are cut into tetrahedra the same way everywhere,
// so neighbouring cells agree on every shared face: the surface has no cracks and no
// ambiguous cases, and it is closed except where it meets the box's faces, where it stops.
// Vertices lie on grid edges, each shared by all triangles that meet there; normals come from
// the field's gradient (central differences at the grid points, interpolated along the edge).
SurfaceMesh extractIsosurface(const ScalarGrid& grid, double isovalue);

// The isovalues (a.u.) surfaces start at: an orbital's lobes at +/-0.05; a density, which is
// far smaller where chemists draw its outline, at 0.002.
inline constexpr double defaultOrbitalIsovalue = 0.05;
inline constexpr double defaultDensityIsovalue = 0.002;

// An orbital's two lobes at +v and -v (v taken as its magnitude).
struct Lobes {
    SurfaceMesh positive;
    SurfaceMesh negative;
};
Lobes extractLobes(const ScalarGrid& grid, double isovalue);
