// Fit, orientation and turns of the camera.
#include "view/CameraFit.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>

namespace CameraFit {

bool fit(const Scene& scene, Camera& camera) {
    if (scene.atomCount() == 0)
        return false;
    Position low = scene.position(0), high = low;
    auto take = [&](const Position& at) {
        low = {std::min(low.x, at.x), std::min(low.y, at.y), std::min(low.z, at.z)};
        high = {std::max(high.x, at.x), std::max(high.y, at.y), std::max(high.z, at.z)};
    };
    for (std::size_t k = 1; k < scene.atomCount(); ++k)
        take(scene.position(k));
    // The whole cell is in sight too.
    for (const Position& corner : Renderer::cellCorners(scene))
        take(corner);
    camera.centre = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    for (double& c : camera.centre)
        if (!std::isfinite(c))
            c = 0.0;
    const double halfExtent = std::max({high.x - low.x, high.y - low.y, high.z - low.z}) / 2.0;
    // One atom alone would give an empty volume; show it in the default one instead.
    camera.scale = halfExtent > 0.0 && std::isfinite(halfExtent) ? 2.0 * halfExtent : defaultScale;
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
    if (std::isfinite(radius))
        camera.scale = std::max(camera.scale, radius);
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
