// Shared unit meshes (a sphere of radius 1 and an open cylinder of radius and height 1 per
// slice count, with the same geometry as drawSphere and drawCylinder) and a batch that places
// many instances of them - each with its own position, size, turn and colour, worked out
// afresh every frame - into vertex arrays drawn with a few calls. Nothing is kept between
// frames but the unit meshes, so positions may change at every frame.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

struct UnitMesh {
    std::vector<float> points;  // x, y, z per vertex
    std::vector<float> normals; // x, y, z per vertex (not of unit length for cones)
    std::vector<unsigned> triangles;
    // The radius of the sphere about the origin that the surface nowhere enters: the
    // triangles' planes all lie at least this far out (1 where not worked out).
    double innerRadius = 1.0;
    std::size_t vertexCount() const { return points.size() / 3; }
};

// The sphere of drawSphere(1, slices, slices), as triangles; cached per slice count.
const UnitMesh& unitSphere(int slices);
// The cylinder of drawCylinder(1, 1, 1, slices, 1), as triangles; cached per slice count.
const UnitMesh& unitCylinder(int slices);

// The half of a sphere that faces +z (the pole at +z, the rim on the circle z = 0), with
// `slices` points on each ring, the first ring near the highlights; cached per slice count.
// Seen along -z without perspective, it is all of the sphere that shows, outline included.
const UnitMesh& unitHemisphere(int slices);
// The half of the cylinder of unitCylinder(slices) that faces +z: slices / 2 slices (at least
// two) from the edge at -x to the edge at +x; cached per slice count.
const UnitMesh& unitHalfCylinder(int slices);
// `mesh` turned by the column-major 3x3 rotation `turn`, points and normals alike.
UnitMesh turnedMesh(const UnitMesh& mesh, const float turn[9]);

// The slice count a sphere or cylinder of `pixelRadius` on screen needs, at most `finest` and
// at least `coarsest`. At coarseness 0 the outline strays from the true circle by about an
// eighth of a pixel, and from `finestFrom` pixels on the count is always `finest`, so that
// shapes large enough to show their facets in the highlights look exactly as at full detail;
// each further step of coarseness (a large molecule, a drag) halves the count.
inline constexpr double sphereFinestFrom = 12.0;
inline constexpr double cylinderFinestFrom = 3.0; // thin: the facets show across the width
int slicesForPixelRadius(double pixelRadius, int finest, int coarsest, int coarseness,
                         double finestFrom = sphereFinestFrom);

// Collects instances of unit meshes and draws them as lit triangles whose diffuse colour is
// the instance's colour. Needs a current OpenGL context for flush().
class InstanceBatch {
public:
    InstanceBatch();
    // A sphere of `radius` at `centre`.
    void addSphere(const UnitMesh& mesh, const double centre[3], double radius,
                   const std::array<float, 4>& colour);
    // A cylinder of `radius` from `base` of `height` along the turn `frame` (column-major 3x3
    // that takes +y onto the cylinder's axis).
    void addCylinder(const UnitMesh& mesh, const double base[3], const float frame[9],
                     double radius, double height, const std::array<float, 4>& colour);
    // A line one pixel wide from a to b, lit as a surface with `normal`: a cylinder too thin
    // on screen to show its shape.
    void addLine(const double a[3], const double b[3], const float normal[3],
                 const std::array<float, 4>& colour);
    // A square point of `size` pixels (1 to maxPointSize) at `centre`, lit as a surface with
    // `normal`: a sphere too small on screen to show its shape while the view turns.
    static constexpr int maxPointSize = 3;
    void addPoint(const double centre[3], int size, const float normal[3],
                  const std::array<float, 4>& colour);
    // Draws what was collected and empties the batch.
    void flush();
    // Closed shapes (the spheres, whose triangles turn counter-clockwise seen from outside)
    // need only their front faces: half the triangles reach the rasteriser.
    void cullBackFaces(bool cull) { cull_ = cull; }

private:
    struct Vertex {
        unsigned char colour[4];
        float normal[3];
        float point[3];
    };
    Vertex* reserve(const UnitMesh& mesh);
    std::vector<Vertex> vertices_;
    std::vector<unsigned> indices_;                                    // triangles
    std::vector<unsigned> lineIndices_;                                // lines
    std::array<std::vector<unsigned>, maxPointSize + 1> pointIndices_; // points, by size
    bool cull_ = false;
};
