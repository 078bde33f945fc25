// Fit, orientation and turns of the camera.
#include "view/CameraFit.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace CameraFit {

bool fit(const Scene& scene, Camera& camera) {
    if (scene.atomCount() == 0)
        return false;
    // Room left between the drawn molecule and the nearer edges of the view.
    constexpr double room = 1.1;
    // The eye-space axes in model coordinates are the rows of the rotation block.
    const auto& r = camera.rotation;
    const Eigen::Matrix3d toEye =
        (Eigen::Matrix3d() << r[0], r[4], r[8], r[1], r[5], r[9], r[2], r[6], r[10]).finished();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    Eigen::Vector3d low = Eigen::Vector3d::Constant(infinity), high = -low;
    Eigen::Vector3d centresLow = low, centresHigh = high;
    // Every drawn sphere (the cell's corners with no radius) handed to `visit`.
    const std::vector<Position> corners = Renderer::cellCorners(scene);
    auto forEachBall = [&](auto visit) {
        for (std::size_t k = 0; k < scene.atomCount(); ++k)
            visit(scene.position(k), Renderer::atomRadius(scene, (*scene.atoms)[k].atomicNumber));
        for (const Position& corner : corners)
            visit(corner, 0.0);
    };
    forEachBall([&](const Position& at, double radius) {
        const Eigen::Vector3d eye = toEye * Eigen::Vector3d(at.x, at.y, at.z);
        if (!eye.allFinite())
            return;
        low = low.cwiseMin(eye - Eigen::Vector3d::Constant(radius));
        high = high.cwiseMax(eye + Eigen::Vector3d::Constant(radius));
        centresLow = centresLow.cwiseMin(eye);
        centresHigh = centresHigh.cwiseMax(eye);
    });
    if (!low.allFinite() || !high.allFinite()) {
        camera.centre = {0.0, 0.0, 0.0};
        camera.scale = defaultScale;
        camera.depth = 0.0;
        return true;
    }
    // The middle of what is drawn, as the view sees it, goes to the middle of the view.
    const Eigen::Vector3d centre = toEye.transpose() * ((low + high) / 2.0);
    camera.centre = {centre.x(), centre.y(), centre.z()};
    // One atom alone: the default volume, so that a lone atom is not blown up to the size of
    // the view.
    const bool oneSpot = (centresHigh - centresLow).maxCoeff() <= 0.0;
    const double halfAcross = std::max(high.x() - low.x(), high.y() - low.y()) / 2.0;
    camera.scale = oneSpot ? defaultScale : room * halfAcross;
    // The depth holds every sphere however the molecule is turned.
    double farthest = 0.0;
    forEachBall([&](const Position& at, double radius) {
        const double reach = (Eigen::Vector3d(at.x, at.y, at.z) - centre).norm() + radius;
        if (std::isfinite(reach))
            farthest = std::max(farthest, reach);
    });
    camera.depth = room * farthest;
    return true;
}

void includeSurfaces(const Scene& scene, Camera& camera) {
    // A little room beyond the farthest vertex, as the fit leaves around the atoms.
    constexpr double room = 1.05;
    double farthest = 0.0;
    for (const DrawnSurface& surface : scene.surfaces) {
        if (!surface.mesh)
            continue;
        const std::vector<float>& p = surface.mesh->positions;
        for (std::size_t v = 0; v + 2 < p.size(); v += 3) {
            const double dx = p[v] - camera.centre[0], dy = p[v + 1] - camera.centre[1],
                         dz = p[v + 2] - camera.centre[2];
            farthest = std::max(farthest, dx * dx + dy * dy + dz * dz);
        }
    }
    const double radius = room * std::sqrt(farthest);
    if (std::isfinite(radius)) {
        camera.scale = std::max(camera.scale, radius);
        camera.depth = std::max(camera.depth, radius);
    }
}

void orient(const Scene& scene, Camera& camera) {
    const std::size_t n = scene.atomCount();
    if (n < 2)
        return;
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (std::size_t k = 0; k < n; ++k) {
        const Position at = scene.position(k);
        mean += Eigen::Vector3d(at.x, at.y, at.z);
    }
    mean /= static_cast<double>(n);
    Eigen::Matrix3d spread = Eigen::Matrix3d::Zero();
    for (std::size_t k = 0; k < n; ++k) {
        const Position at = scene.position(k);
        const Eigen::Vector3d d = Eigen::Vector3d(at.x, at.y, at.z) - mean;
        spread += d * d.transpose();
    }
    if (!spread.allFinite())
        return;
    // Eigenvalues ascending: the last vector is the longest axis, the first the shortest.
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(spread);
    Eigen::Vector3d across = solver.eigenvectors().col(2);
    Eigen::Vector3d up = solver.eigenvectors().col(1);
    // Each axis points to the side of the positive octant, so the choice is reproducible.
    if (across.sum() < 0)
        across = -across;
    if (up.sum() < 0)
        up = -up;
    const Eigen::Vector3d towardsViewer = across.cross(up);
    // The rows of the rotation block are the eye-space axes in model coordinates.
    const Eigen::Vector3d rows[3] = {across, up, towardsViewer};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            camera.rotation[static_cast<std::size_t>(4 * c + r)] = static_cast<float>(rows[r][c]);
}

void turn(Camera& camera, char axis, double angleDegrees) {
    const double radians = angleDegrees * 3.14159265358979323846 / 180.0;
    const auto c = static_cast<float>(std::cos(radians));
    const auto sn = static_cast<float>(std::sin(radians));
    float q[3][3]; // by rows
    switch (axis) {
    case 'x':
        q[0][0] = 1, q[0][1] = 0, q[0][2] = 0;
        q[1][0] = 0, q[1][1] = c, q[1][2] = sn;
        q[2][0] = 0, q[2][1] = -sn, q[2][2] = c;
        break;
    case 'y':
        q[0][0] = c, q[0][1] = 0, q[0][2] = -sn;
        q[1][0] = 0, q[1][1] = 1, q[1][2] = 0;
        q[2][0] = sn, q[2][1] = 0, q[2][2] = c;
        break;
    case 'z':
        q[0][0] = c, q[0][1] = sn, q[0][2] = 0;
        q[1][0] = -sn, q[1][1] = c, q[1][2] = 0;
        q[2][0] = 0, q[2][1] = 0, q[2][2] = 1;
        break;
    default:
        return;
    }
    // B = Q * B on the upper-left block; rotation(r, c) is rotation[4 * c + r].
    auto& rotation = camera.rotation;
    float block[3][3];
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t col = 0; col < 3; ++col)
            block[r][col] = q[r][0] * rotation[4 * col] + q[r][1] * rotation[4 * col + 1] +
                            q[r][2] * rotation[4 * col + 2];
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t col = 0; col < 3; ++col)
            rotation[4 * col + r] = block[r][col];
}

} // namespace CameraFit
