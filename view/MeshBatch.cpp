// Unit meshes per slice count and the instance batch that places them into vertex arrays.
#include "view/MeshBatch.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "view/Primitives.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// Vertices per draw call: large enough that a frame takes few calls, small enough that the
// arrays stay in the cache.
constexpr std::size_t chunkVertices = 1u << 16;

void addVertex(UnitMesh& mesh, double px, double py, double pz, double nx, double ny, double nz) {
    for (double v : {px, py, pz})
        mesh.points.push_back(static_cast<float>(v));
    for (double v : {nx, ny, nz})
        mesh.normals.push_back(static_cast<float>(v));
}

// The rings and caps of drawSphere at radius 1: ring j at polar angle 2*pi*j/n, the point
// of ring j at longitude i is both vertex and normal.
std::unique_ptr<UnitMesh> buildSphere(int slices) {
    const int n =
        std::clamp(slices, Primitives::minimumSphereSlices, Primitives::maximumSphereSlices);
    std::vector<double> sines(static_cast<std::size_t>(n) + 1), cosines(sines.size());
    for (int i = 0; i <= n; ++i) {
        sines[static_cast<std::size_t>(i)] = std::sin(2.0 * pi * i / n);
        cosines[static_cast<std::size_t>(i)] = std::cos(2.0 * pi * i / n);
    }
    auto mesh = std::make_unique<UnitMesh>();
    const int lastRing = n / 2; // the bands reach ring n/2, the south cap ring n/2 - 1
    // Vertex 0: north pole, 1: south pole, then rings 1..lastRing with n + 1 points each.
    addVertex(*mesh, 0, 0, 1, 0, 0, 1);
    addVertex(*mesh, 0, 0, -1, 0, 0, -1);
    for (int j = 1; j <= lastRing; ++j)
        for (int i = 0; i <= n; ++i) {
            const auto sj = sines[static_cast<std::size_t>(j)];
            const double x = -sj * sines[static_cast<std::size_t>(i)];
            const double y = sj * cosines[static_cast<std::size_t>(i)];
            const double z = cosines[static_cast<std::size_t>(j)];
            addVertex(*mesh, x, y, z, x, y, z);
        }
    auto ring = [n](int j, int i) { return static_cast<unsigned>(2 + (j - 1) * (n + 1) + i); };
    auto triangle = [&mesh](unsigned a, unsigned b, unsigned c) {
        mesh->triangles.insert(mesh->triangles.end(), {a, b, c});
    };
    for (int i = 0; i < n; ++i)
        triangle(0, ring(1, i), ring(1, i + 1));
    for (int j = 1; j < lastRing; ++j)
        for (int i = 0; i < n; ++i) {
            // The quad (P(j,i), P(j+1,i), P(j+1,i+1), P(j,i+1)) of the strip.
            triangle(ring(j, i), ring(j + 1, i), ring(j + 1, i + 1));
            triangle(ring(j, i), ring(j + 1, i + 1), ring(j, i + 1));
        }
    const int southRing = n / 2 - 1;
    if (southRing >= 1)
        for (int i = n; i > 0; --i)
            triangle(1, ring(southRing, i), ring(southRing, i - 1));
    return mesh;
}

// The slices of drawCylinder(1, 1, 1, n, 1): two triangles each. Neighbouring slices share
// their edge (same point, same normal), so each edge is one pair of vertices and the
// rasteriser's vertex stage lights it once rather than twice.
std::unique_ptr<UnitMesh> buildCylinder(int slices) {
    const int n = std::max(slices, Primitives::minimumCylinderSlices);
    auto mesh = std::make_unique<UnitMesh>();
    for (int i = 0; i < n; ++i) {
        const double phi = 2.0 * pi * i / n;
        const double s = std::sin(phi), c = std::cos(phi);
        addVertex(*mesh, -s, 0, c, -s, 0, c); // 2i: bottom
        addVertex(*mesh, -s, 1, c, -s, 0, c); // 2i + 1: top
    }
    const auto edges = static_cast<unsigned>(n);
    for (unsigned i = 0; i < edges; ++i) {
        const unsigned b0 = 2 * i, t0 = b0 + 1;
        const unsigned b1 = 2 * ((i + 1) % edges), t1 = b1 + 1;
        // The strip's quad (b0, b1, t1, t0).
        mesh->triangles.insert(mesh->triangles.end(), {b0, b1, t1, t1, t0, b0});
    }
    return mesh;
}

// The smallest distance of a triangle's plane from the origin.
double innerRadiusOf(const UnitMesh& mesh) {
    double inner = 1.0;
    for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const float* a = &mesh.points[3 * std::size_t{mesh.triangles[t]}];
        const float* b = &mesh.points[3 * std::size_t{mesh.triangles[t + 1]}];
        const float* c = &mesh.points[3 * std::size_t{mesh.triangles[t + 2]}];
        const double u[3] = {double{b[0]} - a[0], double{b[1]} - a[1], double{b[2]} - a[2]};
        const double v[3] = {double{c[0]} - a[0], double{c[1]} - a[1], double{c[2]} - a[2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                             u[0] * v[1] - u[1] * v[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(length > 0.0))
            continue;
        inner = std::min(inner, std::fabs(n[0] * a[0] + n[1] * a[1] + n[2] * a[2]) / length);
    }
    return inner;
}

// A pole, then rings from near the pole to the rim; each ring's points are both vertex and
// normal.
std::unique_ptr<UnitMesh> buildHemisphere(int slices) {
    const int n =
        std::clamp(slices, Primitives::minimumSphereSlices, Primitives::maximumSphereSlices);
    // A ring for each four points round; small spheres, of up to 12 points round, take two,
    // the inner one with half the points: all that their few pixels show.
    const int rings = n <= 4 ? 1 : n <= 12 ? 2 : n / 4;
    const bool halvedInnerRing = rings == 2 && n % 2 == 0;
    std::vector<unsigned> first(static_cast<std::size_t>(rings) + 1), count(first.size());
    auto mesh = std::make_unique<UnitMesh>();
    addVertex(*mesh, 0, 0, 1, 0, 0, 1);
    for (int j = 1; j <= rings; ++j) {
        // The first ring 22 degrees from the pole, where the lights' highlights lie (so that
        // a vertex catches them, as the azimuths below do), then even steps to the rim.
        const double nearest = rings > 1 ? 22.0 / 180.0 * pi : 0.5 * pi;
        const double theta = nearest + (0.5 * pi - nearest) * (j - 1) / std::max(1, rings - 1);
        const int points = j == 1 && halvedInnerRing ? n / 2 : n;
        first[static_cast<std::size_t>(j)] = static_cast<unsigned>(mesh->vertexCount());
        count[static_cast<std::size_t>(j)] = static_cast<unsigned>(points);
        for (int i = 0; i < points; ++i) {
            // Points at 45 degrees and every quarter turn from there, where the lights above
            // left and below right put their highlights when the pole faces the viewer.
            const double phi = 2.0 * pi * i / points + 0.25 * pi;
            const double x = std::sin(theta) * std::cos(phi);
            const double y = std::sin(theta) * std::sin(phi);
            const double z = j == rings ? 0.0 : std::cos(theta);
            addVertex(*mesh, x, y, z, x, y, z);
        }
    }
    auto ring = [&first, &count](int j, unsigned i) {
        const auto k = static_cast<std::size_t>(j);
        return first[k] + i % count[k];
    };
    auto triangle = [&mesh](unsigned a, unsigned b, unsigned c) {
        mesh->triangles.insert(mesh->triangles.end(), {a, b, c});
    };
    // Counter-clockwise seen from outside, like the closed sphere's.
    for (unsigned i = 0; i < count[1]; ++i)
        triangle(0u, ring(1, i), ring(1, i + 1));
    for (int j = 1; j < rings; ++j) {
        const unsigned inner = count[static_cast<std::size_t>(j)];
        if (inner * 2 == count[static_cast<std::size_t>(j) + 1]) {
            // Each inner point faces two outer ones.
            for (unsigned i = 0; i < inner; ++i) {
                triangle(ring(j, i), ring(j + 1, 2 * i), ring(j + 1, 2 * i + 1));
                triangle(ring(j, i), ring(j + 1, 2 * i + 1), ring(j, i + 1));
                triangle(ring(j, i + 1), ring(j + 1, 2 * i + 1), ring(j + 1, 2 * i + 2));
            }
            continue;
        }
        for (unsigned i = 0; i < inner; ++i) {
            triangle(ring(j, i), ring(j + 1, i), ring(j + 1, i + 1));
            triangle(ring(j, i), ring(j + 1, i + 1), ring(j, i + 1));
        }
    }
    mesh->innerRadius = innerRadiusOf(*mesh);
    return mesh;
}

// The edges of the facing half at angles from -90 to +90 degrees about +y, measured from +z.
std::unique_ptr<UnitMesh> buildHalfCylinder(int slices) {
    const int half = std::max(2, std::max(slices, Primitives::minimumCylinderSlices) / 2);
    auto mesh = std::make_unique<UnitMesh>();
    for (int i = 0; i <= half; ++i) {
        const double phi = pi * (static_cast<double>(i) / half - 0.5);
        const double x = std::sin(phi), z = std::cos(phi);
        addVertex(*mesh, x, 0, z, x, 0, z); // 2i: bottom
        addVertex(*mesh, x, 1, z, x, 0, z); // 2i + 1: top
    }
    for (unsigned i = 0; i < static_cast<unsigned>(half); ++i) {
        const unsigned b0 = 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        // Counter-clockwise seen from outside (+z), as the full cylinder's slices.
        mesh->triangles.insert(mesh->triangles.end(), {b0, b1, t1, t1, t0, b0});
    }
    return mesh;
}

const UnitMesh& cached(std::map<int, std::unique_ptr<UnitMesh>>& cache, int slices,
                       std::unique_ptr<UnitMesh> (*build)(int)) {
    auto& mesh = cache[slices];
    if (!mesh)
        mesh = build(slices);
    return *mesh;
}

} // namespace

const UnitMesh& unitSphere(int slices) {
    static std::map<int, std::unique_ptr<UnitMesh>> spheres;
    return cached(spheres, slices, buildSphere);
}

const UnitMesh& unitCylinder(int slices) {
    static std::map<int, std::unique_ptr<UnitMesh>> cylinders;
    return cached(cylinders, slices, buildCylinder);
}

const UnitMesh& unitHemisphere(int slices) {
    static std::map<int, std::unique_ptr<UnitMesh>> hemispheres;
    return cached(hemispheres, slices, buildHemisphere);
}

const UnitMesh& unitHalfCylinder(int slices) {
    static std::map<int, std::unique_ptr<UnitMesh>> halves;
    return cached(halves, slices, buildHalfCylinder);
}

UnitMesh turnedMesh(const UnitMesh& mesh, const float turn[9]) {
    UnitMesh turned = mesh;
    for (std::size_t v = 0; v < mesh.vertexCount(); ++v)
        for (int c = 0; c < 3; ++c) {
            const float* p = &mesh.points[3 * v];
            const float* n = &mesh.normals[3 * v];
            turned.points[3 * v + static_cast<std::size_t>(c)] =
                turn[c] * p[0] + turn[3 + c] * p[1] + turn[6 + c] * p[2];
            turned.normals[3 * v + static_cast<std::size_t>(c)] =
                turn[c] * n[0] + turn[3 + c] * n[1] + turn[6 + c] * n[2];
        }
    return turned;
}

int slicesForPixelRadius(double pixelRadius, int finest, int coarsest, int coarseness,
                         double finestFrom) {
    // A polygon of n sides strays from its circle of radius R by R(1 - cos(pi/n)), about
    // R pi^2 / (2 n^2): 2 pi sqrt(R) sides keep that near an eighth of a pixel. The counts go
    // in steps of four so that few meshes serve every size.
    if (pixelRadius >= finestFrom && coarseness <= 0)
        return finest;
    double wanted = 2.0 * pi * std::sqrt(std::max(pixelRadius, 0.0));
    for (int step = 0; step < coarseness; ++step)
        wanted /= 2.0;
    int slices = 4 * static_cast<int>(std::ceil(wanted / 4.0));
    slices = std::min(slices, finest);
    return std::max(slices, std::min(coarsest, finest));
}

InstanceBatch::InstanceBatch() {
    vertices_.reserve(chunkVertices);
    indices_.reserve(chunkVertices * 2);
}

InstanceBatch::Vertex* InstanceBatch::reserve(const UnitMesh& mesh) {
    if (vertices_.size() + mesh.vertexCount() > chunkVertices)
        flush();
    const auto base = static_cast<unsigned>(vertices_.size());
    for (unsigned index : mesh.triangles)
        indices_.push_back(base + index);
    vertices_.resize(vertices_.size() + mesh.vertexCount());
    return vertices_.data() + base;
}

namespace {
void packColour(const std::array<float, 4>& colour, unsigned char out[4]) {
    for (std::size_t c = 0; c < 4; ++c)
        out[c] =
            static_cast<unsigned char>(std::lround(std::clamp(colour[c], 0.0f, 1.0f) * 255.0f));
}
} // namespace

void InstanceBatch::addSphere(const UnitMesh& mesh, const double centre[3], double radius,
                              const std::array<float, 4>& colour) {
    Vertex* out = reserve(mesh);
    const float* p = mesh.points.data();
    const float* n = mesh.normals.data();
    unsigned char packed[4];
    packColour(colour, packed);
    for (std::size_t v = 0; v < mesh.vertexCount(); ++v, ++out, p += 3, n += 3) {
        std::copy(packed, packed + 4, out->colour);
        for (int c = 0; c < 3; ++c) {
            out->normal[c] = n[c];
            out->point[c] = static_cast<float>(centre[c] + radius * static_cast<double>(p[c]));
        }
    }
}

void InstanceBatch::addCylinder(const UnitMesh& mesh, const double base[3], const float frame[9],
                                double radius, double height, const std::array<float, 4>& colour) {
    Vertex* out = reserve(mesh);
    const float* p = mesh.points.data();
    const float* n = mesh.normals.data();
    const auto r = static_cast<float>(radius);
    const auto h = static_cast<float>(height);
    unsigned char packed[4];
    packColour(colour, packed);
    for (std::size_t v = 0; v < mesh.vertexCount(); ++v, ++out, p += 3, n += 3) {
        std::copy(packed, packed + 4, out->colour);
        const float local[3] = {r * p[0], h * p[1], r * p[2]};
        for (int c = 0; c < 3; ++c) {
            out->point[c] = static_cast<float>(
                base[c] + static_cast<double>(frame[c] * local[0] + frame[3 + c] * local[1] +
                                              frame[6 + c] * local[2]));
            out->normal[c] = frame[c] * n[0] + frame[3 + c] * n[1] + frame[6 + c] * n[2];
        }
    }
}

void InstanceBatch::addLine(const double a[3], const double b[3], const float normal[3],
                            const std::array<float, 4>& colour) {
    if (vertices_.size() + 2 > chunkVertices)
        flush();
    unsigned char packed[4];
    packColour(colour, packed);
    for (const double* end : {a, b}) {
        lineIndices_.push_back(static_cast<unsigned>(vertices_.size()));
        Vertex vertex;
        std::copy(packed, packed + 4, vertex.colour);
        for (int c = 0; c < 3; ++c) {
            vertex.normal[c] = normal[c];
            vertex.point[c] = static_cast<float>(end[c]);
        }
        vertices_.push_back(vertex);
    }
}

void InstanceBatch::addPoint(const double centre[3], int size, const float normal[3],
                             const std::array<float, 4>& colour) {
    if (vertices_.size() + 1 > chunkVertices)
        flush();
    const auto slot = static_cast<std::size_t>(std::clamp(size, 1, maxPointSize));
    pointIndices_[slot].push_back(static_cast<unsigned>(vertices_.size()));
    Vertex vertex;
    unsigned char packed[4];
    packColour(colour, packed);
    std::copy(packed, packed + 4, vertex.colour);
    for (int c = 0; c < 3; ++c) {
        vertex.normal[c] = normal[c];
        vertex.point[c] = static_cast<float>(centre[c]);
    }
    vertices_.push_back(vertex);
}

void InstanceBatch::flush() {
    const bool points = std::any_of(pointIndices_.begin(), pointIndices_.end(),
                                    [](const auto& list) { return !list.empty(); });
    if (!indices_.empty() || !lineIndices_.empty() || points) {
        // Colour tracking overwrites the material's diffuse colour; the shapes drawn after
        // the batch find it as it was.
        GLfloat savedDiffuse[4];
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, savedDiffuse);
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        if (cull_) {
            glCullFace(GL_BACK);
            glEnable(GL_CULL_FACE);
        }
        // The instances' normals are unit vectors turned only by rotations, and the camera
        // only turns and shifts: nothing is left for the pipeline to normalise.
        const GLboolean normalising = glIsEnabled(GL_NORMALIZE);
        glDisable(GL_NORMALIZE);
        constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, vertices_.data()->colour);
        glNormalPointer(GL_FLOAT, stride, vertices_.data()->normal);
        glVertexPointer(3, GL_FLOAT, stride, vertices_.data()->point);
        if (!indices_.empty())
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT,
                           indices_.data());
        glDisable(GL_CULL_FACE);
        if (!lineIndices_.empty())
            glDrawElements(GL_LINES, static_cast<GLsizei>(lineIndices_.size()), GL_UNSIGNED_INT,
                           lineIndices_.data());
        for (std::size_t size = 1; size < pointIndices_.size(); ++size) {
            if (pointIndices_[size].empty())
                continue;
            glPointSize(static_cast<GLfloat>(size));
            glDrawElements(GL_POINTS, static_cast<GLsizei>(pointIndices_[size].size()),
                           GL_UNSIGNED_INT, pointIndices_[size].data());
        }
        glPointSize(1.0f);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_CULL_FACE);
        if (normalising)
            glEnable(GL_NORMALIZE);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, savedDiffuse);
    }
    vertices_.clear();
    indices_.clear();
    lineIndices_.clear();
    for (auto& list : pointIndices_)
        list.clear();
}
