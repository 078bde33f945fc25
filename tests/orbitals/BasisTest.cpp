// The canonical basis: normalisation and orthogonality of the components of every shell up to
// h, the sign and form of pure functions, and the analytic overlap against a numerical
// integral of the point values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/Orbitals.h"

namespace {

// Builds a shell and runs normaliseContraction on it before returning, so every test here works
// with contraction coefficients that are already scaled, not with the raw values passed in.
Shell shellAt(int l, bool pure, std::array<double, 3> centre, std::vector<double> exponents,
              std::vector<double> coefficients) {
    Shell shell;
    shell.l = l;
    shell.pure = pure;
    shell.centreBohr = centre;
    shell.exponents = std::move(exponents);
    shell.coefficients = std::move(coefficients);
    normaliseContraction(shell);
    return shell;
}

// The tests read basis.functionCount only after this call, so index() must run once all the shells
// are in place.
Basis basisOf(std::vector<Shell> shells) {
    Basis basis;
    basis.shells = std::move(shells);
    basis.index();
    return basis;
}

} // namespace

TEST(Basis, OneCentreShellsAreNormalisedAndPureShellsOrthonormal) {
    // Runs every l from 0 to Basis::maxAngularMomentum in both cartesian and pure form. Three
    // primitives on an off-origin centre test the normalisation of a real contraction, not only of
    // a single primitive.
    for (int l = 0; l <= Basis::maxAngularMomentum; ++l)
        for (const bool pure : {false, true}) {
            SCOPED_TRACE("l = " + std::to_string(l) + (pure ? " pure" : " cartesian"));
            const Basis basis =
                basisOf({shellAt(l, pure, {0.3, -0.2, 0.1}, {3.1, 0.7, 0.16}, {0.2, 0.5, 0.4})});
            const Eigen::MatrixXd s = overlapMatrix(basis);
            ASSERT_EQ(s.rows(), basis.functionCount);
            for (Eigen::Index i = 0; i < s.rows(); ++i)
                EXPECT_NEAR(s(i, i), 1.0, 1e-12);
            // Components of s and p shells do not overlap one another, so cartesian l < 2 must
            // give the identity matrix just as pure shells do. Cartesian d and higher components
            // overlap (for example xx with yy), so for them only the diagonal is checked, plus one
            // known value at l = 2.
            if (pure || l < 2) {
                EXPECT_LT((s - Eigen::MatrixXd::Identity(s.rows(), s.cols())).cwiseAbs().maxCoeff(),
                          1e-12);
            } else if (l == 2) {
                // For one Gaussian, <x²y²> = (1/(4α))² and <x⁴> = 3/(16α²), so the ratio is 1/3.
                // Every primitive gives the same ratio, so the contraction does too.
                EXPECT_NEAR(s(0, 3), 1.0 / 3.0, 1e-12); // xx and yy of a d shell
            }
        }
}

TEST(Basis, PureFunctionsFollowTheStandardRealSolidHarmonics) {
    // One primitive of exponent 1: R(r) = N_2(1) exp(-r^2) for d.
    const Basis d = basisOf({shellAt(2, true, {0, 0, 0}, {1.0}, {1.0})});
    // The point lies off every axis and plane, so none of the five d functions vanishes there, and
    // a wrong sign or order would show.
    const std::array<double, 3> p{0.4, -0.7, 0.9};
    const double x = p[0], y = p[1], z = p[2];
    const double radial = primitiveNormalisation(2, 1.0) * std::exp(-(x * x + y * y + z * z));
    std::vector<double> v;
    basisFunctionValues(d, p, v);
    ASSERT_EQ(v.size(), 5u);
    const double s3 = std::sqrt(3.0);
    // The order is m = 0, +1, −1, +2, −2: row 2m−1 holds +m and row 2m holds −m, as the sign loop
    // below assumes.
    const double expected[] = {(2 * z * z - x * x - y * y) / 2, s3 * x * z, s3 * y * z,
                               s3 / 2 * (x * x - y * y), s3 * x * y};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(v[static_cast<std::size_t>(i)], radial * expected[i], 1e-14) << "d " << i;

    // f+3 and f-3: sqrt(5/8) (x^3 - 3xy^2) and sqrt(5/8) (3x^2y - y^3) under the radial part
    // that normalises x^3.
    const Eigen::MatrixXd& f = shellTransform(3, true);
    const auto& powers = cartesianPowers(3);
    // Finds the column of the cartesian power (a, b, c) in the transform and returns 0 if that
    // power is not listed, so a missing term fails against a non-zero expectation.
    auto coefficient = [&](int row, int a, int b, int c) {
        for (std::size_t j = 0; j < powers.size(); ++j)
            if (powers[j] == std::array<int, 3>{a, b, c})
                return f(row, static_cast<Eigen::Index>(j));
        return 0.0;
    };
    const double c3 = std::sqrt(5.0 / 8.0);
    // In the order 0, +1, −1, +2, −2, +3, −3, rows 5 and 6 are f+3 and f−3.
    EXPECT_NEAR(coefficient(5, 3, 0, 0), c3, 1e-12);
    EXPECT_NEAR(coefficient(5, 1, 2, 0), -3 * c3, 1e-12);
    EXPECT_NEAR(coefficient(6, 2, 1, 0), 3 * c3, 1e-12);
    EXPECT_NEAR(coefficient(6, 0, 3, 0), -c3, 1e-12);
    // Of every +m function the term x^m z^(l-m), of every -m function x^(m-1) y z^(l-m), is
    // positive (no Condon-Shortley phase), up to h.
    for (int l = 2; l <= 5; ++l) {
        const Eigen::MatrixXd& t = shellTransform(l, true);
        const auto& pw = cartesianPowers(l);
        // Fixes the power of z at l−a−b, so at(row, m, 0) reads x^m z^(l−m) and at(row, m−1, 1)
        // reads x^(m−1) y z^(l−m).
        auto at = [&](Eigen::Index row, int a, int b) {
            for (std::size_t j = 0; j < pw.size(); ++j)
                if (pw[j] == std::array<int, 3>{a, b, l - a - b})
                    return t(row, static_cast<Eigen::Index>(j));
            return 0.0;
        };
        // Row 0 is m = 0. Its z^l term is the one checked.
        EXPECT_GT(at(0, 0, 0), 0.0) << "l " << l << " m 0";
        for (int m = 1; m <= l; ++m) {
            EXPECT_GT(at(2 * m - 1, m, 0), 0.0) << "l " << l << " m +" << m;
            EXPECT_GT(at(2 * m, m - 1, 1), 0.0) << "l " << l << " m -" << m;
        }
    }
}

TEST(Basis, TwoCentreOverlapEqualsTheIntegralOfThePointValues) {
    // Mixes pure and cartesian shells with l from 1 to 4 on four distinct centres. That gives 5 +
    // 10 + 9 + 3 = 27 functions, so every block of the matrix is a two-centre overlap.
    const Basis basis = basisOf({shellAt(2, true, {0.0, 0.0, 0.0}, {1.3, 0.45}, {0.6, 0.5}),
                                 shellAt(3, false, {0.9, -0.4, 0.7}, {0.8}, {1.0}),
                                 shellAt(4, true, {-0.5, 0.6, -0.3}, {1.1}, {1.0}),
                                 shellAt(1, false, {0.2, 0.8, -0.9}, {0.9, 0.3}, {0.4, 0.7})});
    const Eigen::MatrixXd analytic = overlapMatrix(basis);
    // The trapezoidal rule on a fine enough grid converges exponentially for these smooth,
    // quickly decaying products.
    const double h = 0.15, extent = 6.5;
    // n = 2·6.5/0.15 = 86.67, truncated to 86, so each axis has 87 points from −6.5 to −6.5 +
    // 86·0.15 = 6.4.
    const int n = static_cast<int>(2 * extent / h);
    Eigen::MatrixXd numeric = Eigen::MatrixXd::Zero(analytic.rows(), analytic.cols());
    std::vector<double> v;
    Eigen::VectorXd column(analytic.rows());
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            for (int k = 0; k <= n; ++k) {
                basisFunctionValues(basis, {-extent + i * h, -extent + j * h, -extent + k * h}, v);
                for (Eigen::Index a = 0; a < column.size(); ++a)
                    column(a) = v[static_cast<std::size_t>(a)];
                // Each point adds the outer product of its value vector, so numeric(a, b) sums
                // φa·φb over the grid. The single multiplication by h³ afterwards turns that sum
                // into the volume integral.
                numeric.noalias() += column * column.transpose();
            }
    numeric *= h * h * h;
    EXPECT_LT((numeric - analytic).cwiseAbs().maxCoeff(), 1e-6);
    // Rows 0–4 are the d shell and columns 5–14 the cartesian f shell on another centre. A clearly
    // non-zero block there means the 1e-6 agreement is not met merely by near-zero entries.
    EXPECT_GT(analytic.block(0, 5, 5, 10).cwiseAbs().maxCoeff(), 0.05); // the test has content
}

TEST(Basis, OrthonormalityOfOrbitalsBuiltFromTheOverlap) {
    const Basis basis = basisOf(
        {shellAt(0, false, {0, 0, 0}, {0.5}, {1.0}), shellAt(0, false, {0, 0, 1.4}, {0.5}, {1.0})});
    const Eigen::MatrixXd s = overlapMatrix(basis);
    OrbitalSet set;
    set.energies = {-0.5, 0.2};
    set.coefficients.resize(2, 2);
    // For two normalised s functions with overlap S, (1, 1) normalises with 1/√(2+2S) and (1, −1)
    // with 1/√(2−2S). The row-major fill makes the columns the orbitals: column 0 is (plus, plus)
    // and column 1 is (minus, −minus).
    const double plus = 1 / std::sqrt(2 + 2 * s(0, 1)), minus = 1 / std::sqrt(2 - 2 * s(0, 1));
    set.coefficients << plus, minus, plus, -minus;
    EXPECT_LT(orthonormalityDeviation(s, set), 1e-14);
    // The squared norm of orbital 0 grows by plus²(0.0201 + 0.02·S). With plus² above 1/4 for 0 ≤
    // S < 1, that is more than 0.005.
    set.coefficients(0, 0) *= 1.01;
    EXPECT_GT(orthonormalityDeviation(s, set), 0.005);
    // Orbital values: the bonding combination at the midpoint.
    std::vector<double> v;
    basisFunctionValues(basis, {0, 0, 0.7}, v);
    // Undoes the 1.01 scaling, so orbital 0 is again the exact bonding combination.
    set.coefficients(0, 0) /= 1.01;
    EXPECT_NEAR(orbitalValue(basis, set, 0, {0, 0, 0.7}), plus * (v[0] + v[1]), 1e-15);
    // Index 2 is past the two orbitals of the set, and the value there is exactly 0.
    EXPECT_EQ(orbitalValue(basis, set, 2, {0, 0, 0.7}), 0.0);
}

TEST(Basis, RotatedOrbitalsKeepTheirValuesAtTheRotatedPoints) {
    Orbitals o;
    o.basis = basisOf({shellAt(1, false, {0.1, 0.2, 0.3}, {0.9}, {1.0}),
                       shellAt(2, true, {-0.4, 0.5, 0.2}, {0.7}, {1.0}),
                       shellAt(3, false, {0.6, -0.3, 0.8}, {0.8}, {1.0}),
                       shellAt(5, true, {0.0, 0.4, -0.6}, {1.2}, {1.0})});
    OrbitalSet set;
    set.energies = {-0.3, 0.1};
    set.coefficients = Eigen::MatrixXd::Random(o.basis.functionCount, 2);
    o.sets.push_back(set);
    // A copy taken before the rotation, so the original orbitals at p can be compared with the
    // rotated ones at r·p + shift.
    const Orbitals before = o;
    const Eigen::Matrix3d r =
        Eigen::AngleAxisd(0.7, Eigen::Vector3d(0.3, -0.5, 0.8).normalized()).toRotationMatrix();
    const Eigen::Vector3d shift(1.0, -2.0, 0.5);
    rotateOrbitals(o, r, shift);
    for (const auto& p :
         {std::array<double, 3>{0.3, 0.1, -0.2}, {1.0, -0.7, 0.4}, {-0.5, 0.9, 1.1}}) {
        const Eigen::Vector3d q = r * Eigen::Vector3d(p[0], p[1], p[2]) + shift;
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(orbitalValue(o.basis, o.sets[0], k, {q.x(), q.y(), q.z()}),
                        orbitalValue(before.basis, before.sets[0], k, p), 1e-12);
    }
    // Without this check, coefficients left untouched could go unnoticed. The p, d, f and h
    // components must mix under a general rotation.
    EXPECT_NE(o.sets[0].coefficients, before.sets[0].coefficients);
}
