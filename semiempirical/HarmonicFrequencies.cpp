// Harmonic analysis (Wilson, Decius and Cross, Molecular Vibrations, ch. 2): mass-weighted
// Cartesian Hessian, projection of the six (five) rigid motions, eigenvalues as frequencies.
#include "semiempirical/HarmonicFrequencies.h"

#include <chrono>
#include <cmath>

namespace Mindo3 {

namespace {

// Standard atomic weights, the conventional (abridged) values of IUPAC/CIAAW (Prohaska et al.,
// Pure Appl. Chem. 94, 573 (2022)), for H to Ar; unified atomic mass units.
// clang-format off
constexpr double atomicWeights[] = {
    0.0,
    1.008,  4.0026,                                                   // H  He
    6.94,   9.0122, 10.81,  12.011, 14.007, 15.999, 18.998, 20.180,   // Li .. Ne
    22.990, 24.305, 26.982, 28.085, 30.974, 32.06,  35.45,  39.95,    // Na .. Ar
};
// clang-format on

// sqrt(kcal/mol / (angstrom^2 u)) in s^-1 over 2 pi c in cm/s: wavenumber per square root
// of a mass-weighted Hessian eigenvalue.
double wavenumberPerRootEigenvalue() {
    const double kcalPerMol = 4184.0 / 6.02214076e23;             // J
    const double angstrom2AtomicMass = 1e-20 * 1.66053906660e-27; // m^2 kg
    const double pi = 3.14159265358979323846;
    return std::sqrt(kcalPerMol / angstrom2AtomicMass) / (2.0 * pi * 2.99792458e10);
}

// Smallest over largest principal moment of inertia below this: a linear molecule.
constexpr double linearMomentRatio = 1e-6;

} // namespace

double standardAtomicWeight(int z) {
    constexpr int count = static_cast<int>(sizeof atomicWeights / sizeof atomicWeights[0]);
    return z >= 1 && z < count ? atomicWeights[z] : 0.0;
}

FrequencyResult harmonicFrequencies(const std::vector<Atom>& atoms, const JobSettings& settings,
                                    const ProgressCallback& onProgress) {
    const auto start = std::chrono::steady_clock::now();
    FrequencyResult result;
    result.error = jobError(atoms, settings, 2);
    if (!result.error.empty())
        return result;
    Evaluator evaluator(atoms, settings);
    auto finish = [&](FrequencyResult& r) -> FrequencyResult& {
        r.times = evaluator.timesSince(start);
        r.scfIterations = evaluator.totalScfIterations;
        return r;
    };
    const Eigen::VectorXd x0 = evaluator.positions();
    if (!evaluator.evaluate(x0)) {
        result.error = evaluator.error;
        return finish(result);
    }
    result.heatOfFormation = evaluator.heat;
    result.gradientNorm = evaluator.gradient.norm();
    result.stationary = result.gradientNorm < settings.gradientThreshold;
    // Every displaced SCF starts from the density at the reference geometry, the nearest.
    const Eigen::MatrixXd referenceDensity = evaluator.calculator.density;

    const Eigen::Index n = x0.size();
    const double h = settings.hessianStep;
    Eigen::MatrixXd hessian(n, n);
    for (Eigen::Index c = 0; c < n; ++c) {
        if (onProgress && !onProgress(static_cast<int>(c), static_cast<int>(n))) {
            result.stopped = true;
            return finish(result);
        }
        Eigen::VectorXd displaced = x0;
        displaced(c) = x0(c) + h;
        evaluator.calculator.density = referenceDensity;
        if (!evaluator.evaluate(displaced)) {
            result.error = evaluator.error + " at a displaced geometry";
            return finish(result);
        }
        const Eigen::VectorXd plus = evaluator.gradient;
        displaced(c) = x0(c) - h;
        // The density is smooth in the coordinate: reflected through the reference, the
        // density at +h is a start good to O(h^2) at -h.
        evaluator.calculator.density = 2.0 * referenceDensity - evaluator.calculator.density;
        if (!evaluator.evaluate(displaced)) {
            result.error = evaluator.error + " at a displaced geometry";
            return finish(result);
        }
        hessian.col(c) = (plus - evaluator.gradient) / (2.0 * h);
    }
    if (onProgress)
        onProgress(static_cast<int>(n), static_cast<int>(n));
    hessian = 0.5 * (hessian + hessian.transpose()).eval();

    // Mass weighting, centre of mass and principal axes.
    const std::size_t atomCount = atoms.size();
    Eigen::VectorXd rootMass(n);
    double totalMass = 0.0;
    Eigen::Vector3d centre = Eigen::Vector3d::Zero();
    for (std::size_t a = 0; a < atomCount; ++a) {
        const double m = standardAtomicWeight(atoms[a].atomicNumber);
        rootMass.segment<3>(static_cast<Eigen::Index>(3 * a)).setConstant(std::sqrt(m));
        totalMass += m;
        centre += m * x0.segment<3>(static_cast<Eigen::Index>(3 * a));
    }
    centre /= totalMass;
    Eigen::Matrix3d inertia = Eigen::Matrix3d::Zero();
    for (std::size_t a = 0; a < atomCount; ++a) {
        const double m = standardAtomicWeight(atoms[a].atomicNumber);
        const Eigen::Vector3d r = x0.segment<3>(static_cast<Eigen::Index>(3 * a)) - centre;
        inertia += m * (r.squaredNorm() * Eigen::Matrix3d::Identity() - r * r.transpose());
    }
    const Eigen::Vector3d moments =
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(inertia).eigenvalues();
    result.linear = moments(0) < linearMomentRatio * moments(2);

    // The rigid motions in mass-weighted coordinates: translations sqrt(m) e_k, rotations
    // sqrt(m) (e_k x r); orthonormalised, with the rotation about a linear axis dropped.
    Eigen::MatrixXd rigid(n, 6);
    for (std::size_t a = 0; a < atomCount; ++a) {
        const auto i = static_cast<Eigen::Index>(3 * a);
        const Eigen::Vector3d r = x0.segment<3>(i) - centre;
        for (int k = 0; k < 3; ++k) {
            const Eigen::Vector3d e = Eigen::Vector3d::Unit(k);
            rigid.block<3, 1>(i, k) = rootMass(i) * e;
            rigid.block<3, 1>(i, 3 + k) = rootMass(i) * e.cross(r);
        }
    }
    const int rigidCount = result.linear ? 5 : 6;
    // Column-pivoted QR keeps the independent rigid motions first.
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(rigid);
    const Eigen::MatrixXd q = qr.householderQ();
    // Columns rigidCount .. n-1 of Q span the internal motions.
    const Eigen::MatrixXd internal = q.rightCols(n - rigidCount);
    const Eigen::MatrixXd weighted =
        rootMass.cwiseInverse().asDiagonal() * hessian * rootMass.cwiseInverse().asDiagonal();
    const Eigen::MatrixXd reduced = internal.transpose() * weighted * internal;
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(reduced);
    const double factor = wavenumberPerRootEigenvalue();
    for (Eigen::Index k = 0; k < reduced.rows(); ++k) {
        const double lambda = solver.eigenvalues()(k);
        HarmonicMode mode;
        mode.frequency = std::copysign(factor * std::sqrt(std::fabs(lambda)), lambda);
        Eigen::VectorXd cartesian =
            rootMass.cwiseInverse().asDiagonal() * (internal * solver.eigenvectors().col(k));
        cartesian.normalize();
        mode.displacements.resize(atomCount);
        for (std::size_t a = 0; a < atomCount; ++a)
            for (int d = 0; d < 3; ++d)
                mode.displacements[a][static_cast<std::size_t>(d)] =
                    cartesian(static_cast<Eigen::Index>(3 * a) + d);
        result.modes.push_back(mode);
    }
    return finish(result);
}

std::vector<VibrationMode> vibrationModes(const FrequencyResult& result,
                                          const std::vector<Atom>& atoms) {
    std::vector<VibrationMode> modes;
    for (const HarmonicMode& harmonic : result.modes) {
        VibrationMode mode;
        mode.imaginary = harmonic.frequency < 0.0 ? 1 : 0;
        mode.frequency = std::fabs(harmonic.frequency);
        mode.intensity = 0.0;
        for (std::size_t a = 0; a < harmonic.displacements.size() && a < atoms.size(); ++a) {
            Atom d;
            d.atomicNumber = atoms[a].atomicNumber;
            d.x = harmonic.displacements[a][0];
            d.y = harmonic.displacements[a][1];
            d.z = harmonic.displacements[a][2];
            mode.displacements.push_back(d);
        }
        modes.push_back(mode);
    }
    return modes;
}

} // namespace Mindo3
