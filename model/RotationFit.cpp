// Least-squares rotation between two point sets (Kabsch), via the SVD of their covariance.
#include "model/RotationFit.h"

#include <Eigen/LU>
#include <Eigen/SVD>

namespace {

Eigen::Vector3d centroid(const std::vector<Eigen::Vector3d>& points) {
    Eigen::Vector3d sum = Eigen::Vector3d::Zero();
    for (const Eigen::Vector3d& p : points)
        sum += p;
    return sum / static_cast<double>(points.size());
}

} // namespace

Eigen::Matrix3d rotationFitting(const std::vector<Eigen::Vector3d>& from,
                                const std::vector<Eigen::Vector3d>& to) {
    if (from.empty() || from.size() != to.size())
        return Eigen::Matrix3d::Identity();
    const Eigen::Vector3d fromCentre = centroid(from);
    const Eigen::Vector3d toCentre = centroid(to);
    // H = sum of p q^T over the centred pairs; with H = U S V^T the best rotation is
    // V diag(1, 1, d) U^T, d = sign det(V U^T) turning a reflection into a rotation.
    Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
    for (std::size_t i = 0; i < from.size(); ++i)
        covariance += (from[i] - fromCentre) * (to[i] - toCentre).transpose();
    if (!covariance.allFinite())
        return Eigen::Matrix3d::Identity();
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(covariance,
                                                Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Eigen::Matrix3d u = svd.matrixU();
    const Eigen::Matrix3d v = svd.matrixV();
    Eigen::Matrix3d correction = Eigen::Matrix3d::Identity();
    correction(2, 2) = (v * u.transpose()).determinant() < 0.0 ? -1.0 : 1.0;
    return v * correction * u.transpose();
}
