// MINDO/3: integrals, SCF, heats of formation against an established program, refusals,
// analytic and finite-difference gradients, Hessian and the BFGS update.
#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "TestMolecules.h"
#include "semiempirical/Mindo3Calculator.h"
#include "tests/support/Prerequisites.h"

using TestMolecules::atoms;

namespace {

// The atoms a calculator was made from, and the calculator (which works on its own copy).
struct Quiet {
    explicit Quiet(std::vector<Atom> a) : atomVector(std::move(a)), calc(atomVector) {}
    std::vector<Atom> atomVector;
    Mindo3Calculator calc;
};

TEST(Mindo3Integrals, ClosedForms) {
    Quiet q(atoms({{1, 0, 0, 0}, {7, 1, 0, 0}, {6, 0, 1, 0}}));
    Mindo3Calculator& c = q.calc;
    EXPECT_DOUBLE_EQ(c.CoreScale(1, 7, 1.0), 0.58938 * std::exp(-1.0));
    EXPECT_DOUBLE_EQ(c.CoreScale(8, 1, 1.0), 0.478901 * std::exp(-1.0));
    EXPECT_DOUBLE_EQ(c.CoreScale(1, 6, 1.0), std::exp(-1.475836));
    // The published alpha(N-N), not its digit transposition 2.209618.
    EXPECT_DOUBLE_EQ(c.alpha[7][7], 2.029618);
    EXPECT_DOUBLE_EQ(c.alpha[8][7], c.alpha[7][8]);
    EXPECT_DOUBLE_EQ(c.beta[17][6], 0.31548);
    // gamma at R = 0 is the harmonic mean of the two G values, e2/R far away.
    Atom h = q.atomVector[0], n = q.atomVector[1];
    n.x = h.x;
    EXPECT_NEAR(c.Gamma(h, n), 2.0 / (1.0 / 12.848 + 1.0 / 12.377), 1e-12);
    n.x = 1000.0;
    EXPECT_NEAR(c.Gamma(h, n), 14.399 / 1000.0, 1e-7);
    // One-centre integrals by orbital pair (N: s, px, py, pz are functions 1..4).
    const auto& b = c.basis;
    EXPECT_DOUBLE_EQ(c.OneCentreCoulomb(b[1], b[1]), 13.59);
    EXPECT_DOUBLE_EQ(c.OneCentreCoulomb(b[2], b[2]), 12.98);
    EXPECT_DOUBLE_EQ(c.OneCentreCoulomb(b[2], b[3]), 11.59);
    EXPECT_DOUBLE_EQ(c.OneCentreCoulomb(b[1], b[3]), 12.66);
    EXPECT_DOUBLE_EQ(c.OneCentreExchange(b[1], b[3]), 3.14);
    EXPECT_DOUBLE_EQ(c.OneCentreExchange(b[2], b[4]), 0.7);

    Quiet single(atoms({{6, 0, 0, 0}}));
    EXPECT_EQ(single.calc.CoreRepulsion(), 0.0);
}

struct Reference {
    std::string name;
    double heat;
};

std::vector<Reference> readReferences() {
    std::vector<Reference> result;
    std::ifstream file(TestMolecules::mindo3Dir() / "heats.tsv");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Reference r;
        fields >> r.name >> r.heat;
        result.push_back(r);
    }
    return result;
}

// The established program uses exact Slater overlaps and hp2 = (gpp - gp2) / 2; this engine
// STO-6G overlaps and the rounded hp2 of N, Si, S and Cl (0.7, 0.38, 0.54, 0.67). Molecules
// without those elements agree to 0.1 kcal/mol; each such atom shifts the heat by up to about
// 0.5 kcal/mol, which makes caffeine with its four nitrogens the one beyond 1 kcal/mol.
TEST(Mindo3Heats, AgreeWithEstablishedProgram) {
    REQUIRE_SHARED_FILE(TestMolecules::mindo3Dir() / "heats.tsv");
    const std::vector<Reference> references = readReferences();
    ASSERT_EQ(references.size(), 47u);
    for (const Reference& r : references) {
        Quiet q(
            TestMolecules::readXyzAtoms((TestMolecules::mindo3Dir() / (r.name + ".xyz")).string()));
        ASSERT_FALSE(q.atomVector.empty()) << r.name;
        int roundedAtoms = 0;
        for (const Atom& a : q.atomVector)
            roundedAtoms += a.atomicNumber == 7 || a.atomicNumber == 14 || a.atomicNumber == 16 ||
                            a.atomicNumber == 17;
        const double tolerance = roundedAtoms == 0 ? 0.1 : (roundedAtoms >= 4 ? 1.5 : 1.0);
        const double heat = q.calc.HeatOfFormation();
        EXPECT_TRUE(q.calc.converged) << r.name;
        EXPECT_NEAR(heat, r.heat, tolerance) << r.name;
    }
}

TEST(Mindo3Scf, HydrogenIsSelfConsistentAfterOneStep) {
    Quiet q(atoms({{1, 0, 0, 0}, {1, 0.74, 0, 0}}));
    const double first = q.calc.HeatOfFormation();
    EXPECT_EQ(q.calc.iteration, 1);
    EXPECT_TRUE(q.calc.converged);
    const double second = q.calc.HeatOfFormation();
    EXPECT_EQ(q.calc.iteration, 1);
    EXPECT_NEAR(first, second, 1e-7);
}

TEST(Mindo3Scf, MovingAtomsGivesTheHeatOfTheNewGeometry) {
    const auto water = atoms({{8, 0, 0, 0}, {1, 0.9572, 0, 0}, {1, -0.24, 0.927, 0}});
    Quiet q(water);
    const double start = q.calc.HeatOfFormation();
    q.calc.atoms[1].x = 1.05;
    const double moved = q.calc.HeatOfFormation();
    auto shifted = water;
    shifted[1].x = 1.05;
    Quiet fresh(shifted);
    EXPECT_NEAR(moved, fresh.calc.HeatOfFormation(), 1e-6);
    EXPECT_GT(std::fabs(moved - start), 0.1);
    // A second SCF at the same geometry starts converged: one diagonalisation.
    q.calc.HeatOfFormation();
    EXPECT_EQ(q.calc.iteration, 1);
    // Back at the start, the start's heat again; the caller's atoms never moved.
    q.calc.atoms[1].x = water[1].x;
    EXPECT_NEAR(q.calc.HeatOfFormation(), start, 1e-6);
    EXPECT_EQ(q.atomVector[1].x, water[1].x);
    EXPECT_EQ(q.atomVector[0].valenceElectrons, 0);
}

TEST(Mindo3Scf, NonConvergenceIsVisible) {
    Quiet q(TestMolecules::readXyzAtoms(SOURCE_DIR "/caffeine.mindo3.xyz"));
    q.calc.maxIterations = 3;
    const double heat = q.calc.HeatOfFormation();
    EXPECT_TRUE(std::isfinite(heat));
    EXPECT_FALSE(q.calc.converged);
    EXPECT_EQ(q.calc.iteration, 3);
    EXPECT_GT(q.calc.energyChange, q.calc.convergenceThreshold);
    q.calc.maxIterations = 64;
    q.calc.HeatOfFormation();
    EXPECT_TRUE(q.calc.converged);
}

struct RefusalCase {
    const char* name;
    std::vector<Atom> atoms;
    const char* message;
};

TEST(Mindo3Refusal, MoleculesWithoutParametersOrGeometry) {
    const RefusalCase cases[] = {
        {"LiH", atoms({{3, 0, 0, 0}, {1, 1.6, 0, 0}}), "no parameters for the element Li"},
        {"He", atoms({{2, 0, 0, 0}}), "no parameters for the element He"},
        {"B-Si pair", atoms({{5, 0, 0, 0}, {14, 2.0, 0, 0}}), "no parameters for the pair B-Si"},
        {"N-Cl pair", atoms({{7, 0, 0, 0}, {17, 1.7, 0, 0}}), "no parameters for the pair N-Cl"},
        {"Z 0", atoms({{6, 0, 0, 0}, {0, 1.5, 0, 0}}), "element of atomic number 0"},
        {"Z -1", atoms({{-1, 0, 0, 0}}), "element of atomic number -1"},
        {"Z 200", atoms({{200, 0, 0, 0}, {1, 1, 0, 0}}), "element of atomic number 200"},
        {"coincident", atoms({{6, 0, 0, 0}, {1, 1.09, 0, 0}, {1, 1.09, 0, 0}}),
         "atoms 2 and 3 coincide"},
        {"NaN", atoms({{6, 0, 0, 0}, {1, 0, std::nan(""), 0}}), "atom 2 are not finite"},
        {"huge", atoms({{6, 0, 0, 0}, {1, 0, 0, 1e300}}), "atom 2 are not finite or too large"},
        {"CH3 radical",
         atoms({{6, 0, 0, 0}, {1, 1.08, 0, 0}, {1, -0.54, 0.93, 0}, {1, -0.54, -0.93, 0}}),
         "odd number of electrons (7 valence electrons at charge 0)"},
    };
    for (const RefusalCase& c : cases) {
        Quiet q(c.atoms);
        EXPECT_NE(q.calc.Mindo3Error().find(c.message), std::string::npos)
            << c.name << ": " << q.calc.Mindo3Error();
        EXPECT_TRUE(std::isnan(q.calc.HeatOfFormation())) << c.name;
        EXPECT_FALSE(q.calc.converged) << c.name;
        Eigen::MatrixXd g;
        q.calc.Gradient(g);
        EXPECT_EQ(g.rows(), static_cast<Eigen::Index>(c.atoms.size())) << c.name;
        EXPECT_TRUE(g.hasNaN()) << c.name;
        Eigen::MatrixXd h;
        EXPECT_FALSE(q.calc.QuasiNewtonUpdate(h, 0.01)) << c.name;
    }
    Quiet ok(atoms({{14, 0, 0, 0}, {1, 1.48, 0, 0}, {1, -0.3, 1.45, 0}}));
    EXPECT_EQ(ok.calc.Mindo3Error(), "");

    // The charge decides the electron count: CH3+ and CH3- are closed shells.
    Quiet methyl(atoms({{6, 0, 0, 0}, {1, 1.08, 0, 0}, {1, -0.54, 0.93, 0}, {1, -0.54, -0.93, 0}}));
    methyl.calc.charge = 1;
    const double cation = methyl.calc.HeatOfFormation();
    EXPECT_TRUE(methyl.calc.converged);
    EXPECT_EQ(methyl.calc.occupiedCount, 3);
    methyl.calc.charge = -1;
    const double anion = methyl.calc.HeatOfFormation();
    EXPECT_TRUE(methyl.calc.converged);
    EXPECT_EQ(methyl.calc.occupiedCount, 4);
    // Removing an electron costs far more than adding one (ionisation against affinity).
    EXPECT_GT(cation - anion, 150.0);
    methyl.calc.charge = 9;
    EXPECT_EQ(methyl.calc.Mindo3Error(), "charge 9 leaves an impossible number of electrons "
                                         "(-2 valence electrons at charge 9)");
    EXPECT_TRUE(std::isnan(methyl.calc.HeatOfFormation()));
}

// Geometries a little off their minima, so that every gradient component is sizeable.
std::vector<std::vector<Atom>> distortedSamples() {
    return {
        atoms({{8, 0.02, -0.01, 0.03}, {1, 1.01, 0.05, -0.02}, {1, -0.3, 0.9, 0.1}}),
        atoms({{6, 0, 0, 0},
               {17, 1.83, 0.1, 0},
               {1, -0.35, 1.0, 0.1},
               {1, -0.4, -0.5, 0.9},
               {1, -0.3, -0.55, -0.85}}),
        atoms({{7, 0, 0, 0}, {8, 1.25, 0.1, 0}, {1, -0.5, 0.9, 0.2}}),
        atoms({{5, 0, 0, 0}, {9, 1.35, 0, 0.1}, {9, -0.6, 1.2, 0}, {1, -0.7, -0.9, 0.3}}),
        atoms({{14, 0, 0, 0},
               {1, 1.5, 0.1, 0},
               {1, -0.5, 1.4, 0},
               {1, -0.5, -0.7, 1.2},
               {1, -0.4, -0.7, -1.3}}),
    };
}

TEST(Mindo3Gradient, AnalyticAgreesWithFourPointDifferences) {
    for (const auto& sample : distortedSamples()) {
        Quiet q(sample);
        const double heat = q.calc.HeatOfFormation();
        ASSERT_TRUE(q.calc.converged);
        Eigen::MatrixXd analytic, numeric;
        q.calc.Gradient(analytic);
        q.calc.FourPointGradient(numeric, 1e-3);
        ASSERT_EQ(analytic.rows(), static_cast<Eigen::Index>(sample.size()));
        EXPECT_GT(analytic.cwiseAbs().maxCoeff(), 1.0);
        EXPECT_LT((analytic - numeric).cwiseAbs().maxCoeff(), 2e-3) << "analytic\n"
                                                                    << analytic << "\nfour-point\n"
                                                                    << numeric;
        // Rows sum to zero: a shift of the whole molecule changes nothing.
        EXPECT_LT(analytic.colwise().sum().cwiseAbs().maxCoeff(), 1e-9);
        EXPECT_LT(numeric.colwise().sum().cwiseAbs().maxCoeff(), 1e-3);
        // The coordinates are back where they were, and the energy with them.
        for (std::size_t a = 0; a < sample.size(); ++a) {
            EXPECT_EQ(q.calc.atoms[a].x, sample[a].x);
            EXPECT_EQ(q.calc.atoms[a].z, sample[a].z);
        }
        EXPECT_NEAR(q.calc.HeatOfFormation(), heat, 1e-6);

        // The simpler differences converge to the same gradient, one-sided ones at O(h).
        Eigen::MatrixXd forward, backward, central;
        q.calc.ForwardDifferenceGradient(forward, 1e-4);
        q.calc.BackwardDifferenceGradient(backward, 1e-4);
        q.calc.CentralDifferenceGradient(central, 1e-3);
        EXPECT_LT((central - analytic).cwiseAbs().maxCoeff(), 0.05);
        EXPECT_LT((forward - analytic).cwiseAbs().maxCoeff(), 0.2);
        EXPECT_LT((backward - analytic).cwiseAbs().maxCoeff(), 0.2);
        EXPECT_LT((0.5 * (forward + backward) - analytic).cwiseAbs().maxCoeff(), 0.01);
    }
}

TEST(Mindo3Gradient, SingleAtomHasNone) {
    Quiet q(atoms({{8, 0.3, 0.2, 0.1}}));
    q.calc.HeatOfFormation();
    Eigen::MatrixXd g;
    q.calc.Gradient(g);
    ASSERT_EQ(g.rows(), 1);
    EXPECT_EQ(g.cwiseAbs().maxCoeff(), 0.0);
}

TEST(Mindo3Hessian, TranslationLeavesGradientsUnchanged) {
    Quiet q(atoms({{9, 0, 0, 0}, {1, 0.98, 0, 0}}));
    Eigen::MatrixXd hessian;
    // A step well above the noise that the SCF threshold leaves in the gradients.
    q.calc.HessianFromGradients(hessian, 5e-3);
    ASSERT_EQ(hessian.rows(), 6);
    EXPECT_LT((hessian - hessian.transpose()).cwiseAbs().maxCoeff(), 1e-12);
    // Stretching force constant along the bond, and moving both atoms together costs nothing.
    EXPECT_GT(hessian(0, 0), 100.0);
    EXPECT_NEAR(hessian(3, 0), -hessian(0, 0), 1e-3 * hessian(0, 0));
    for (int c = 0; c < 6; ++c)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(hessian(c, k) + hessian(c, 3 + k), 0.0, 1e-3 * hessian(0, 0))
                << c << ", " << k;
    // The numerical second derivative agrees with differences of the heat itself.
    const double h = 1e-3;
    const double x0 = q.calc.atoms[1].x;
    auto heatAt = [&](double x) {
        q.calc.atoms[1].x = x;
        return q.calc.HeatOfFormation();
    };
    const double second = (heatAt(x0 + h) - 2.0 * heatAt(x0) + heatAt(x0 - h)) / (h * h);
    heatAt(x0);
    EXPECT_NEAR(hessian(3, 3), second, 2e-3 * std::fabs(second));
}

TEST(Mindo3QuasiNewton, UpdateSatisfiesTheSecantCondition) {
    const auto sample = distortedSamples()[0];
    Quiet q(sample);
    Eigen::MatrixXd inverse;
    const double h = 0.01;
    ASSERT_TRUE(q.calc.QuasiNewtonUpdate(inverse, h));
    for (std::size_t a = 0; a < sample.size(); ++a)
        EXPECT_EQ(q.calc.atoms[a].y, sample[a].y);

    // Repeat the step independently: s along minus the gradient, of length h.
    Quiet check(sample);
    Eigen::MatrixXd g0, g1;
    check.calc.HeatOfFormation();
    check.calc.Gradient(g0);
    Eigen::VectorXd v0(9), v1(9);
    for (int c = 0; c < 9; ++c)
        v0(c) = g0(c / 3, c % 3);
    const Eigen::VectorXd s = -h * v0 / v0.norm();
    for (int c = 0; c < 9; ++c) {
        Atom& a = check.calc.atoms[static_cast<std::size_t>(c / 3)];
        (c % 3 == 0 ? a.x : (c % 3 == 1 ? a.y : a.z)) += s(c);
    }
    check.calc.HeatOfFormation();
    check.calc.Gradient(g1);
    for (int c = 0; c < 9; ++c)
        v1(c) = g1(c / 3, c % 3);
    const Eigen::VectorXd y = v1 - v0;
    EXPECT_LT((inverse * y - s).norm(), 1e-6 * s.norm());
    EXPECT_LT((inverse - inverse.transpose()).cwiseAbs().maxCoeff(), 1e-12);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(inverse);
    EXPECT_GT(solver.eigenvalues().minCoeff(), 0.0);
    // Directions the step did not explore keep the identity.
    EXPECT_NE(inverse, Eigen::MatrixXd::Identity(9, 9));
}

} // namespace
