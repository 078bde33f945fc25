// The least-squares rotation between two orientations of the same points.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <Eigen/Geometry>

#include "model/RotationFit.h"

namespace {

// Draws n points with each coordinate uniform in [-3, 3). The generator is shared and advances
// with every draw, so each call gives new points, while the fixed seeds make every run repeat
// exactly.
std::vector<Eigen::Vector3d> randomPoints(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> d(-3.0, 3.0);
    std::vector<Eigen::Vector3d> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(d(rng), d(rng), d(rng));
    return points;
}

TEST(RotationFitting, RecoversTheRotationBetweenTwoOrientations) {
    // A fixed seed makes each trial's points and angles the same on every run, so a failing trial
    // number reported below can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(-3.1, 3.1);
    for (int trial = 0; trial < 50; ++trial) {
        // The point count cycles through 3 to 12: trial 0 gives 3, trial 9 gives 12 and trial 10
        // gives 3 again. The smallest sets are three points, the fewest that still fix a rotation.
        const auto from = randomPoints(rng, 3 + trial % 10);
        // A turn about z followed by a turn about the normalised (1, 2, 3) axis, each by an angle
        // within ±3.1 rad, gives a general rotation rather than one about a single fixed axis.
        const Eigen::Matrix3d turn =
            (Eigen::AngleAxisd(angle(rng), Eigen::Vector3d(1, 2, 3).normalized()) *
             Eigen::AngleAxisd(angle(rng), Eigen::Vector3d::UnitZ()))
                .toRotationMatrix();
        // Every target point is also shifted, yet the expected answer is the rotation alone, so
        // the shift must not change the fitted matrix.
        const Eigen::Vector3d shift(1.5, -2.0, 0.25);
        std::vector<Eigen::Vector3d> to;
        for (const Eigen::Vector3d& p : from)
            to.push_back(turn * p + shift);
        const Eigen::Matrix3d fitted = rotationFitting(from, to);
        // The difference is measured as a Frobenius norm: exact, noise-free data must give the
        // rotation to near machine precision.
        EXPECT_LT((fitted - turn).norm(), 1e-9) << "trial " << trial;
    }
}

TEST(RotationFitting, PlanarAndNoisySetsGiveAProperRotation) {
    // Points in the xz-plane of one orientation and the xy-plane of the other, as Gaussian's
    // standard and input orientations can be: a turn of 90 degrees about x.
    const std::vector<Eigen::Vector3d> xz = {{0, 0, 0}, {1.4, 0, 0}, {2.1, 0, 1.2}, {-0.7, 0, 1.2}};
    std::vector<Eigen::Vector3d> xy;
    // Every source point has y = 0, so the set is planar. A planar set alone does not tell a
    // rotation from its mirror image, and the determinant check below expects the proper rotation.
    const Eigen::Matrix3d quarter =
        Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitX()).toRotationMatrix();
    for (const Eigen::Vector3d& p : xz)
        xy.push_back(quarter * p + Eigen::Vector3d(0.1, 0.2, 0.3));
    const Eigen::Matrix3d fitted = rotationFitting(xz, xy);
    EXPECT_LT((fitted - quarter).norm(), 1e-9);
    EXPECT_NEAR(fitted.determinant(), 1.0, 1e-12);

    // A mirror image has no rotation onto it; the best rotation is still a rotation.
    std::mt19937 rng(3);
    const auto from = randomPoints(rng, 8);
    std::vector<Eigen::Vector3d> mirrored;
    for (const Eigen::Vector3d& p : from)
        mirrored.emplace_back(p.x(), p.y(), -p.z());
    const Eigen::Matrix3d best = rotationFitting(from, mirrored);
    EXPECT_NEAR(best.determinant(), 1.0, 1e-12);
    // An orthogonal matrix with determinant +1 is a proper rotation: the fit must not return the
    // reflection even though it would match the points better.
    EXPECT_LT((best * best.transpose() - Eigen::Matrix3d::Identity()).norm(), 1e-12);
}

TEST(RotationFitting, UnusableInputGivesTheIdentity) {
    const std::vector<Eigen::Vector3d> two = {{0, 0, 0}, {1, 0, 0}};
    const std::vector<Eigen::Vector3d> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Eigen::Vector3d> bad = {{0, 0, 0}, {NAN, 0, 0}, {0, 1, 0}};
    // Two points against three is a size mismatch; an empty pair and a NaN coordinate follow, and
    // all three cases must fall back to the identity.
    EXPECT_TRUE(rotationFitting(two, three).isIdentity());
    EXPECT_TRUE(rotationFitting({}, {}).isIdentity());
    EXPECT_TRUE(rotationFitting(three, bad).isIdentity());
}

} // namespace
