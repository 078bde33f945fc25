// The engine's orbitals in the canonical form: the STO-6G basis reproduces the engine's own
// overlap integrals, the back-transformed coefficients are orthonormal, and the valence
// density integrates to the valence electrons on an ordinary grid; each route keeps its limits.
#include <gtest/gtest.h>

#include <cmath>

#include "model/OrbitalGrid.h"
#include "semiempirical/EngineOrbitals.h"
#include "semiempirical/HuckelCalculator.h"
#include "support/Molecules.h"

namespace {

// Reads caffeine's geometry from the XYZ file in the source tree. EXPECT is used rather than
// ASSERT because a gtest ASSERT cannot appear in a function that returns a Molecule, so a failed
// read is recorded and the test goes on with whatever was read.
Molecule caffeine() {
    Molecule m;
    EXPECT_EQ(m.readXyz(SOURCE_DIR "/caffeine.mindo3.xyz"), 0);
    return m;
}

// Approximates the integral as a Riemann sum: the sum of all point values times the volume of one
// cell, which is the absolute determinant of the three axis vectors. With axes of 0.2 along x, y
// and z, a cell is 0.008, so 1000 values of 1.0 integrate to 8.
double integral(const ScalarGrid& grid) {
    double sum = 0.0;
    for (float v : grid.values)
        sum += v;
    const auto& a = grid.axes;
    const double volume = std::fabs(a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                                    a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                                    a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]));
    return sum * volume;
}

TEST(EngineOrbitals, TheBasisReproducesTheEnginesOverlapIntegrals) {
    const Molecule m = caffeine();
    const Basis basis = EngineOrbitals::engineBasis(m.atoms);
    const HuckelCalculator calculator(m.atoms);
    ASSERT_EQ(basis.functionCount, calculator.basisCount);
    // Caffeine, C8H10N4O2, in a minimal valence basis: one s and three p functions on each of its
    // 8 carbons, 4 nitrogens and 2 oxygens, and one s on each of its 10 hydrogens, giving 32 + 16
    // + 8 + 10 = 66.
    EXPECT_EQ(basis.functionCount, 8 * 4 + 4 * 4 + 2 * 4 + 10);
    // Every element of the STO-6G overlap matrix must match the engine's own to within 1e-8.
    const Eigen::MatrixXd difference = overlapMatrix(basis) - calculator.OverlapMatrix();
    EXPECT_LT(difference.cwiseAbs().maxCoeff(), 1e-8);
}

TEST(EngineOrbitals, CaffeineMindo3OrbitalsAreOrthonormalAndHoldSeventyFourElectrons) {
    std::string error;
    const Orbitals orbitals = engineOrbitals(caffeine(), Engine::mindo3, 0, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(orbitals.sets.size(), 1u);
    const OrbitalSet& set = orbitals.sets[0];
    EXPECT_EQ(set.spin, Spin::restricted);
    // The valence electrons, 8 × 4 + 4 × 5 + 2 × 6 + 10 = 74, fill 37 orbitals, so the zero-based
    // HOMO is 36 and orbital 37 is empty.
    EXPECT_EQ(set.homo, 36);
    EXPECT_EQ(set.occupations[36], 2.0);
    EXPECT_EQ(set.occupations[37], 0.0);
    EXPECT_TRUE(std::is_sorted(set.energies.begin(), set.energies.end()));
    // A HOMO of some -9 eV, a LUMO near zero: hartree, not eV.
    EXPECT_GT(set.energies[36], -0.5);
    EXPECT_LT(set.energies[36], -0.25);
    const Eigen::MatrixXd s = overlapMatrix(orbitals.basis);
    EXPECT_LT(orthonormalityDeviation(s, set), 1e-8);
    EXPECT_LT(orbitals.orthonormalityDeviation, 1e-8);

    Grids::Fineness fineness;
    // Ninety points on the box's longest side; the integrated density must come within 1% of the
    // 74 valence electrons.
    fineness.pointsOnLongestSide = 90;
    ScalarGrid grid = Grids::boxAround(caffeine().atoms, fineness);
    ASSERT_EQ(OrbitalGrids::fill(orbitals, {GridField::Kind::density, 0, 0}, grid),
              OrbitalGrids::Status::done);
    EXPECT_NEAR(integral(grid), 74.0, 0.74);
}

TEST(EngineOrbitals, HuckelOrbitalsOfHydrogenAndAnOddElectron) {
    const Molecule h2 = moleculeOf({{1, 0, 0, 0}, {1, 0.74, 0, 0}});
    std::string error;
    const Orbitals orbitals = engineOrbitals(h2, Engine::huckel, 0, &error);
    ASSERT_TRUE(error.empty()) << error;
    const OrbitalSet& set = orbitals.sets[0];
    // S, the overlap of the two hydrogen 1s functions, enters both the normalisation and the
    // energy below.
    const double overlap = overlapMatrix(orbitals.basis)(0, 1);
    // The bonding orbital (1s_A + 1s_B) / sqrt(2 (1 + S)), whatever its overall sign.
    const double expected = 1.0 / std::sqrt(2.0 * (1.0 + overlap));
    EXPECT_NEAR(std::fabs(set.coefficients(0, 0)), expected, 1e-10);
    // In the bonding orbital both atoms carry the same coefficient; in the antibonding orbital,
    // column 1, they carry opposite ones.
    EXPECT_NEAR(set.coefficients(1, 0), set.coefficients(0, 0), 1e-10);
    EXPECT_NEAR(set.coefficients(1, 1), -set.coefficients(0, 1), 1e-10);
    // E = (alpha + beta) / (1 + S) with beta = 0.875 * 2 alpha * S, alpha = -13.605 eV.
    const double alpha = -13.605 / EngineOrbitals::electronVoltsPerHartree;
    EXPECT_NEAR(set.energies[0], (alpha + 1.75 * alpha * overlap) / (1.0 + overlap), 1e-8);
    EXPECT_EQ(set.occupations, (std::vector<double>{2.0, 0.0}));

    // CH3: seven valence electrons; the Hueckel route puts the odd one in the HOMO.
    const Molecule ch3 =
        moleculeOf({{6, 0, 0, 0}, {1, 1.08, 0, 0}, {1, -0.54, 0.935, 0}, {1, -0.54, -0.935, 0}});
    const Orbitals radical = engineOrbitals(ch3, Engine::huckel, 0, &error);
    ASSERT_EQ(radical.sets.size(), 1u);
    // Carbon's four functions and one from each hydrogen give seven orbitals for seven electrons:
    // three pairs at indices 0 to 2 and the odd electron at index 3.
    EXPECT_EQ(radical.sets[0].homo, 3);
    EXPECT_EQ(radical.sets[0].occupations,
              (std::vector<double>{2.0, 2.0, 2.0, 1.0, 0.0, 0.0, 0.0}));
    EXPECT_LT(radical.orthonormalityDeviation, 1e-10);
    // MINDO/3 is closed-shell: the radical is refused, its cation taken.
    EXPECT_TRUE(engineOrbitals(ch3, Engine::mindo3, 0, &error).sets.empty());
    EXPECT_FALSE(error.empty());
    error.clear();
    // With charge 1 the cation has six electrons, a closed shell, and is accepted.
    EXPECT_EQ(engineOrbitals(ch3, Engine::mindo3, 1, &error).sets.size(), 1u) << error;
}

TEST(EngineOrbitals, EachRouteKeepsItsLimits) {
    Molecule many;
    // Hydrogens in pairs 0.74 apart along x, each pair 3.0 further along y: fifty pairs and one
    // lone atom, 101 electrons in all.
    for (int i = 0; i < 101; ++i) {
        Atom atom;
        atom.atomicNumber = 1;
        atom.x = 0.74 * (i % 2);
        atom.y = 3.0 * (i / 2);
        many.atoms.push_back(atom);
    }
    const struct {
        const char* name;
        Molecule molecule;
        Engine engine;
        bool refused;
    } cases[] = {
        {"101 atoms, Hueckel", many, Engine::huckel, true},
        {"101 atoms, MINDO/3", many, Engine::mindo3, true}, // odd electron count
        {"helium, Hueckel", moleculeOf({{2, 0, 0, 0}, {2, 3, 0, 0}}), Engine::huckel, true},
        {"sodium chloride, Hueckel", moleculeOf({{11, 0, 0, 0}, {17, 2.4, 0, 0}}), Engine::huckel,
         true},
        {"iron, MINDO/3", moleculeOf({{26, 0, 0, 0}, {8, 1.6, 0, 0}}), Engine::mindo3, true},
        {"no atoms", Molecule(), Engine::mindo3, true},
        {"silane, MINDO/3",
         moleculeOf({{14, 0, 0, 0},
                     {1, 0.855, 0.855, 0.855},
                     {1, -0.855, -0.855, 0.855},
                     {1, -0.855, 0.855, -0.855},
                     {1, 0.855, -0.855, -0.855}}),
         Engine::mindo3, false},
    };
    for (const auto& c : cases) {
        std::string error;
        const Orbitals orbitals = engineOrbitals(c.molecule, c.engine, 0, &error);
        // In every case, a refusal means no orbital sets and a non-empty error, and acceptance
        // means the reverse; any error must fit on one line.
        EXPECT_EQ(orbitals.sets.empty(), c.refused) << c.name << ": " << error;
        EXPECT_EQ(error.empty(), !c.refused) << c.name;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

} // namespace
