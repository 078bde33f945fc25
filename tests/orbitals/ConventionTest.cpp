// Molden files of three writers' conventions, made by tests/data/orbitals/conventions.py with
// orbitals orthonormal over the true basis: each reads orthonormal under its writer's reading,
// and ORCA's signs of pure functions come out right up to h.
#include <gtest/gtest.h>

#include <string>

#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "readers/FormatDispatch.h"

namespace {

std::shared_ptr<const Orbitals> orbitalsOf(const std::string& name) {
    const OpenedFile opened = openMoleculeFile(std::string(TEST_DATA_DIR) + "/orbitals/" + name);
    EXPECT_EQ(opened.dispatch, 1) << opened.error;
    return opened.molecule ? opened.molecule->orbitals : nullptr;
}

} // namespace

TEST(Conventions, EachWritersFileReadsOrthonormalUnderItsReading) {
    struct Case {
        const char* file;
        const char* convention;
        const char* functions;
        int functionCount;
    };
    const Case cases[] = {
        {"psi4_cartesian_dfg.molden", "Psi4 up to 1.3.2", "cartesian", 1 + 1 + 3 + 6 + 10 + 15},
        {"ne_cartesian_g_turbomole.molden", "Turbomole", "cartesian", 1 + 1 + 3 + 6 + 10 + 15},
        {"orca_pure_h.molden", "ORCA", "pure", 1 + 3 + 5 + 7 + 9 + 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto orbitals = orbitalsOf(c.file);
        ASSERT_TRUE(orbitals);
        EXPECT_EQ(orbitals->error, "");
        EXPECT_EQ(orbitals->warning, "");
        EXPECT_EQ(orbitals->convention, c.convention);
        EXPECT_EQ(orbitals->functions, c.functions);
        EXPECT_EQ(orbitals->basis.functionCount, c.functionCount);
        EXPECT_LE(orbitals->orthonormalityDeviation, 1e-5);
    }
}

// Each orbital of the ORCA file is one basis function: read right, the coefficients are the
// unit matrix. A sign left flipped passes the orthonormality test (on one centre the overlap
// does not see it) but turns the lobes of that function over.
TEST(Conventions, OrcaFlipsThePureFunctionsOfM3And4ButNotOfM5) {
    const auto orbitals = orbitalsOf("orca_pure_h.molden");
    ASSERT_TRUE(orbitals);
    ASSERT_EQ(orbitals->sets.size(), 1u);
    const Eigen::MatrixXd& c = orbitals->sets[0].coefficients;
    ASSERT_EQ(c.rows(), 36);
    ASSERT_EQ(c.cols(), 36);
    for (Eigen::Index f = 0; f < c.rows(); ++f)
        EXPECT_NEAR(c(f, f), 1.0, 1e-9) << "function " << f + 1;
    EXPECT_NEAR((c - Eigen::MatrixXd::Identity(36, 36)).cwiseAbs().maxCoeff(), 0.0, 1e-9);
    // h+5 (the 35th function) is x^5 - 10 x^3 y^2 + 5 x y^4 times a positive factor.
    const Shell& h = orbitals->basis.shells.back();
    ASSERT_EQ(h.l, 5);
    EXPECT_GT(orbitalValue(orbitals->basis, orbitals->sets[0], 34, {1.0, 0.0, 0.0}), 0.0);
    EXPECT_GT(orbitalValue(orbitals->basis, orbitals->sets[0], 35, {0.0, 1.0, 0.0}), 0.0)
        << "h-5 is 5 x^4 y - 10 x^2 y^3 + y^5";
}
