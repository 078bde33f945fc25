// Marching tetrahedra over a regular grid. Every cube is cut into the six tetrahedra that
// share its main diagonal (the Freudenthal split): the cut of each face then runs along the
// same diagonal in both cubes that share it, so the pieces fit without cracks, and a
// tetrahedron has no ambiguous sign pattern (marching cubes has six, and fills them with
// holes or handles unless every face's choice is resolved consistently).
#include "model/Isosurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "model/ElementTable.h"
#include "model/Grid.h"

namespace {

// Cube corners: bit 2 steps along axis 0 (the slowest index), bit 1 along axis 1, bit 0
// along axis 2. An edge of the split always runs from a corner to one whose bits include it.
struct CubeEdge {
    std::uint8_t lower, upper;
};
struct TriangleEdges {
    CubeEdge edges[3];
};
// The triangles of one tetrahedron for one pattern of inside corners: at most two.
struct TetCase {
    int count = 0;
    TriangleEdges triangles[2];
};

std::array<double, 3> cornerOffset(int corner) {
    return {static_cast<double>((corner >> 2) & 1), static_cast<double>((corner >> 1) & 1),
            static_cast<double>(corner & 1)};
}

// For each of the six tetrahedra and each of the 16 patterns of inside vertices, the
// triangles, wound counter-clockwise seen from outside. The winding does not depend on where
// along its edges a vertex lies, so it is settled once here with the edges' midpoints.
struct CaseTable {
    TetCase cases[6][16];
    std::uint8_t corners[6][4];

    CaseTable() {
        const int bit[3] = {4, 2, 1};
        const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        for (int t = 0; t < 6; ++t) {
            const int a = bit[orders[t][0]], b = bit[orders[t][1]];
            const int v[4] = {0, a, a | b, 7};
            for (int m = 0; m < 4; ++m)
                corners[t][m] = static_cast<std::uint8_t>(v[m]);
            for (int pattern = 0; pattern < 16; ++pattern)
                cases[t][pattern] = build(v, pattern);
        }
    }

    static CubeEdge edge(int p, int q) {
        // The chain 0, a, a|b, 7 is ordered by inclusion, so the smaller is the lower corner.
        return {static_cast<std::uint8_t>(std::min(p, q)),
                static_cast<std::uint8_t>(std::max(p, q))};
    }

    static TetCase build(const int v[4], int pattern) {
        int in[4], out[4], nIn = 0, nOut = 0;
        for (int m = 0; m < 4; ++m) {
            if (pattern & (1 << m))
                in[nIn++] = v[m];
            else
                out[nOut++] = v[m];
        }
        TetCase result;
        if (nIn == 1) {
            result.triangles[0] = {{edge(in[0], out[0]), edge(in[0], out[1]), edge(in[0], out[2])}};
            result.count = 1;
        } else if (nIn == 3) {
            result.triangles[0] = {{edge(out[0], in[0]), edge(out[0], in[1]), edge(out[0], in[2])}};
            result.count = 1;
        } else if (nIn == 2) {
            // The quad in0-out0, in0-out1, in1-out1, in1-out0 in this cyclic order.
            const CubeEdge q[4] = {edge(in[0], out[0]), edge(in[0], out[1]), edge(in[1], out[1]),
                                   edge(in[1], out[0])};
            result.triangles[0] = {{q[0], q[1], q[2]}};
            result.triangles[1] = {{q[0], q[2], q[3]}};
            result.count = 2;
        }
        // Outwards: from the inside corners' centre towards the outside corners' centre.
        std::array<double, 3> inCentre{}, outCentre{};
        for (int m = 0; m < nIn; ++m)
            for (int c = 0; c < 3; ++c)
                inCentre[c] += cornerOffset(in[m])[c] / nIn;
        for (int m = 0; m < nOut; ++m)
            for (int c = 0; c < 3; ++c)
                outCentre[c] += cornerOffset(out[m])[c] / nOut;
        for (int k = 0; k < result.count; ++k) {
            TriangleEdges& tri = result.triangles[k];
            std::array<double, 3> p[3];
            for (int e = 0; e < 3; ++e)
                for (int c = 0; c < 3; ++c)
                    p[e][c] = 0.5 * (cornerOffset(tri.edges[e].lower)[c] +
                                     cornerOffset(tri.edges[e].upper)[c]);
            const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                 u[0] * w[1] - u[1] * w[0]};
            double along = 0.0;
            for (int c = 0; c < 3; ++c)
                along += n[c] * (outCentre[c] - inCentre[c]);
            if (along < 0.0)
                std::swap(tri.edges[1], tri.edges[2]);
        }
        return result;
    }
};

const CaseTable& caseTable() {
    static const CaseTable table;
    return table;
}

class Extractor {
public:
    Extractor(const ScalarGrid& grid, double isovalue)
        : grid_(grid), nx_(grid.counts[0]), ny_(grid.counts[1]), nz_(grid.counts[2]) {
        // The region enclosed is where sign * value > level.
        sign_ = isovalue < 0.0 ? -1.0f : 1.0f;
        level_ = static_cast<float>(std::fabs(isovalue));
        // Index-space gradients g become physical ones by the inverse of the matrix whose
        // rows are the axes (g[m] = axis_m . G).
        const auto& a = grid.axes;
        const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        flipWinding_ = det < 0.0;
        const double d = det != 0.0 ? 1.0 / det : 0.0;
        inverse_[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * d;
        inverse_[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * d;
        inverse_[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * d;
        inverse_[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * d;
        inverse_[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * d;
        inverse_[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * d;
        inverse_[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * d;
        inverse_[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * d;
        inverse_[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * d;
    }

    SurfaceMesh run() {
        SurfaceMesh mesh;
        if (nx_ < 2 || ny_ < 2 || nz_ < 2 || grid_.values.size() != grid_.pointCount())
            return mesh;
        mesh_ = &mesh;
        const std::size_t layer = static_cast<std::size_t>(ny_) * static_cast<std::size_t>(nz_);
        // Which points are inside, and the vertex on each of the seven edges that leave a
        // point upwards, for the two layers of points a layer of cubes touches.
        std::vector<std::uint8_t> inside[2] = {std::vector<std::uint8_t>(layer),
                                               std::vector<std::uint8_t>(layer)};
        vertexOf_[0].assign(layer * 7, -1);
        vertexOf_[1].assign(layer * 7, -1);
        classify(0, inside[0]);
        const CaseTable& table = caseTable();
        for (int i = 0; i + 1 < nx_; ++i) {
            classify(i + 1, inside[1]);
            const std::uint8_t* lo = inside[0].data();
            const std::uint8_t* hi = inside[1].data();
            for (int j = 0; j + 1 < ny_; ++j) {
                const std::size_t row = static_cast<std::size_t>(j) * static_cast<std::size_t>(nz_);
                const std::size_t next = row + static_cast<std::size_t>(nz_);
                for (int k = 0; k + 1 < nz_; ++k) {
                    const std::size_t r = row + static_cast<std::size_t>(k);
                    const std::size_t n = next + static_cast<std::size_t>(k);
                    // Most of a box is far from the surface: eight points of the four rows
                    // a run of cubes touches, all inside or all outside, pass seven cubes.
                    if (k + 8 < nz_) {
                        const std::uint64_t a = eight(lo + r), b = eight(lo + n), c = eight(hi + r),
                                            d = eight(hi + n);
                        constexpr std::uint64_t allInside = 0x0101010101010101ull;
                        if (((a | b | c | d) == 0) || ((a & b & c & d) == allInside)) {
                            k += 6;
                            continue;
                        }
                    }
                    const unsigned mask = static_cast<unsigned>(
                        lo[r] | lo[r + 1] << 1 | lo[n] << 2 | lo[n + 1] << 3 | hi[r] << 4 |
                        hi[r + 1] << 5 | hi[n] << 6 | hi[n + 1] << 7);
                    if (mask == 0 || mask == 0xff)
                        continue;
                    // Corner c = (bit2: i, bit1: j, bit0: k) sits at mask bit c.
                    for (int t = 0; t < 6; ++t) {
                        const std::uint8_t* c = table.corners[t];
                        const int pattern = static_cast<int>(
                            ((mask >> c[0]) & 1u) | ((mask >> c[1]) & 1u) << 1 |
                            ((mask >> c[2]) & 1u) << 2 | ((mask >> c[3]) & 1u) << 3);
                        const TetCase& tc = table.cases[t][pattern];
                        for (int q = 0; q < tc.count; ++q)
                            addTriangle(tc.triangles[q], i, j, k);
                    }
                }
            }
            std::swap(inside[0], inside[1]);
            std::swap(vertexOf_[0], vertexOf_[1]);
            std::swap(touched_[0], touched_[1]);
            // Only the slots the surface used are cleared: most of a layer never is.
            for (const std::size_t slot : touched_[1])
                vertexOf_[1][slot] = -1;
            touched_[1].clear();
        }
        return mesh;
    }

private:
    static std::uint64_t eight(const std::uint8_t* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    float g(int i, int j, int k) const { return sign_ * grid_.at(i, j, k); }

    void classify(int i, std::vector<std::uint8_t>& inside) const {
        const float* v = grid_.values.data() + grid_.index(i, 0, 0);
        const std::size_t n = inside.size();
        for (std::size_t p = 0; p < n; ++p)
            inside[p] = sign_ * v[p] > level_ ? 1 : 0;
    }

    // The gradient of sign * value at a point, in index units (one-sided at the box's faces).
    std::array<float, 3> indexGradient(int i, int j, int k) const {
        const int p[3] = {i, j, k};
        const int counts[3] = {nx_, ny_, nz_};
        std::array<float, 3> result{};
        for (int m = 0; m < 3; ++m) {
            int lo[3] = {i, j, k}, hi[3] = {i, j, k};
            lo[m] = std::max(p[m] - 1, 0);
            hi[m] = std::min(p[m] + 1, counts[m] - 1);
            const int span = hi[m] - lo[m];
            result[static_cast<std::size_t>(m)] =
                span > 0
                    ? (g(hi[0], hi[1], hi[2]) - g(lo[0], lo[1], lo[2])) / static_cast<float>(span)
                    : 0.0f;
        }
        return result;
    }

    std::int32_t vertex(const CubeEdge& e, int i, int j, int k) {
        const int di = (e.lower >> 2) & 1, dj = (e.lower >> 1) & 1, dk = e.lower & 1;
        const int direction = e.upper ^ e.lower; // 1..7
        const int pi = i + di, pj = j + dj, pk = k + dk;
        const std::size_t slotIndex =
            (static_cast<std::size_t>(pj) * static_cast<std::size_t>(nz_) +
             static_cast<std::size_t>(pk)) *
                7 +
            static_cast<std::size_t>(direction - 1);
        std::int32_t& slot = vertexOf_[di][slotIndex];
        if (slot >= 0)
            return slot;
        touched_[di].push_back(slotIndex);
        const int qi = pi + ((direction >> 2) & 1), qj = pj + ((direction >> 1) & 1),
                  qk = pk + (direction & 1);
        const float ga = g(pi, pj, pk), gb = g(qi, qj, qk);
        float t = (level_ - ga) / (gb - ga);
        if (!(t >= 0.0f && t <= 1.0f))
            t = 0.5f;
        const double td = t;
        const double fi = pi + td * (qi - pi), fj = pj + td * (qj - pj), fk = pk + td * (qk - pk);
        const auto& a = grid_.axes;
        for (int c = 0; c < 3; ++c) {
            const double bohr =
                grid_.origin[static_cast<std::size_t>(c)] + fi * a[0][static_cast<std::size_t>(c)] +
                fj * a[1][static_cast<std::size_t>(c)] + fk * a[2][static_cast<std::size_t>(c)];
            mesh_->positions.push_back(static_cast<float>(bohr * UnitConstants::bohrRadius));
        }
        const std::array<float, 3> ka = indexGradient(pi, pj, pk);
        const std::array<float, 3> kb = indexGradient(qi, qj, qk);
        double normal[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c)
            for (int m = 0; m < 3; ++m) {
                const auto um = static_cast<std::size_t>(m);
                normal[c] -= inverse_[c][m] * (ka[um] + t * (kb[um] - ka[um]));
            }
        const double length =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (length > 0.0 && std::isfinite(length)) {
            for (const double n : normal)
                mesh_->normals.push_back(static_cast<float>(n / length));
        } else {
            // A flat spot of the field: any direction is as good; the edge's own is at hand.
            double edgeDirection[3] = {0, 0, 0};
            for (int c = 0; c < 3; ++c)
                edgeDirection[c] = (qi - pi) * a[0][static_cast<std::size_t>(c)] +
                                   (qj - pj) * a[1][static_cast<std::size_t>(c)] +
                                   (qk - pk) * a[2][static_cast<std::size_t>(c)];
            const double l = std::sqrt(edgeDirection[0] * edgeDirection[0] +
                                       edgeDirection[1] * edgeDirection[1] +
                                       edgeDirection[2] * edgeDirection[2]);
            // The edge runs from outside to inside when ga is the outside end.
            const double towardsOutside = ga > level_ ? 1.0 : -1.0;
            for (const double n : edgeDirection)
                mesh_->normals.push_back(
                    static_cast<float>(l > 0.0 ? towardsOutside * n / l : 0.0));
        }
        slot = static_cast<std::int32_t>(mesh_->vertexCount() - 1);
        return slot;
    }

    void addTriangle(const TriangleEdges& tri, int i, int j, int k) {
        const std::int32_t a = vertex(tri.edges[0], i, j, k);
        std::int32_t b = vertex(tri.edges[1], i, j, k);
        std::int32_t c = vertex(tri.edges[2], i, j, k);
        if (flipWinding_)
            std::swap(b, c);
        mesh_->triangles.push_back(static_cast<std::uint32_t>(a));
        mesh_->triangles.push_back(static_cast<std::uint32_t>(b));
        mesh_->triangles.push_back(static_cast<std::uint32_t>(c));
    }

    const ScalarGrid& grid_;
    int nx_, ny_, nz_;
    float sign_ = 1.0f;
    float level_ = 0.0f;
    bool flipWinding_ = false;
    double inverse_[3][3] = {};
    std::vector<std::int32_t> vertexOf_[2];
    std::vector<std::size_t> touched_[2]; // the slots of vertexOf_ that hold a vertex
    SurfaceMesh* mesh_ = nullptr;
};

} // namespace

SurfaceMesh extractIsosurface(const ScalarGrid& grid, double isovalue) {
    return Extractor(grid, isovalue).run();
}

Lobes extractLobes(const ScalarGrid& grid, double isovalue) {
    const double v = std::fabs(isovalue);
    return {extractIsosurface(grid, v), extractIsosurface(grid, -v)};
}
