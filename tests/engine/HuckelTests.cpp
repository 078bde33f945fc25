// Basis, overlap integrals and their derivatives, extended Hueckel solution and bond indices.
#include <cmath>

#include <gtest/gtest.h>

#include "TestMolecules.h"
#include "model/ElementTable.h"
#include "semiempirical/Mindo3Calculator.h"

using TestMolecules::atoms;

namespace {

// One table row: the base x, the exponent p and the value Power must return for them.
struct PowerCase {
    double x, p, expected;
};

TEST(Power, FollowsItsConventions) {
    // Conventions the rows fix: 0^0 is 1, and zero to a negative power gives 0 instead of
    // infinity. A negative base keeps its sign under integer exponents, so (-2)^3 is -8. Under a
    // non-integer exponent it takes the power of its absolute value, so (-2)^1.5 equals 2^1.5,
    // about 2.83.
    const PowerCase cases[] = {
        {0.0, 0.0, 1.0},
        {0.0, -0.5, 0.0},
        {0.0, 2.0, 0.0},
        {1.0, 7.3, 1.0},
        {3.0, 2.0, 9.0},
        {-3.0, 2.0, 9.0},
        {2.0, 3.0, 8.0},
        {-2.0, 3.0, -8.0},
        {4.0, 0.5, 2.0},
        {4.0, -0.5, 0.5},
        {-2.0, 1.5, std::pow(2.0, 1.5)},
        {2.0, 1.5, std::pow(2.0, 1.5)},
    };
    for (const PowerCase& c : cases)
        EXPECT_DOUBLE_EQ(Power(c.x, c.p), c.expected) << c.x << "^" << c.p;
    // (4-1)^2 + (6-2)^2 + (3-3)^2 = 9 + 16 + 0 = 25; no square root is taken.
    EXPECT_DOUBLE_EQ(DistanceSquared({1, 2, 3}, {4, 6, 3}), 25.0);
}

TEST(Basis, WaterIsOrderedByAtomThenSPxPyPz) {
    auto water = atoms({{8, 0, 0, 0}, {1, 0.9572, 0, 0}, {1, -0.24, 0.927, 0}});
    // Construction alone builds the basis and the counts; nothing has to run before basis,
    // occupiedCount or atoms are read.
    HuckelCalculator c(water);
    // Oxygen brings s, px, py and pz, and each hydrogen one s function: 4 + 1 + 1 = 6.
    ASSERT_EQ(c.basisCount, 6);
    // Valence electrons 6 + 1 + 1 = 8, paired into 4 occupied orbitals.
    EXPECT_EQ(c.occupiedCount, 4);
    const int expectedAtom[] = {0, 0, 0, 0, 1, 2};
    // Type 0 is s and types 1 to 3 are px, py and pz, listed in that order within each atom.
    const int expectedType[] = {0, 1, 2, 3, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(c.basis[static_cast<std::size_t>(i)].atom, expectedAtom[i]);
        EXPECT_EQ(c.basis[static_cast<std::size_t>(i)].type, expectedType[i]);
    }
    EXPECT_DOUBLE_EQ(c.basis[0].orbitalEnergy, -35.3);
    EXPECT_DOUBLE_EQ(c.basis[1].orbitalEnergy, -17.91);
    // Primitive exponents are zeta^2 times the 2s expansion exponents.
    EXPECT_DOUBLE_EQ(c.basis[0].exponents[0], 3.640575 * 27.68496241 * 3.640575);
    // The calculator fills electron and orbital counts into its own copy of the atoms.
    EXPECT_EQ(c.atoms[0].valenceElectrons, 6);
    EXPECT_EQ(c.atoms[0].orbitalCount, 4);
    EXPECT_EQ(c.atoms[1].orbitalCount, 1);
    // The caller's atoms are left as they were.
    EXPECT_EQ(water[0].orbitalCount, 0);
}

// One molecule with the basis size and the number of doubly occupied orbitals it must give.
struct CountCase {
    const char* name;
    std::vector<Atom> atoms;
    int basisCount;
    int occupiedCount;
};

TEST(Basis, CountsForSpecialAndUnknownElements) {
    // CH3 has 4 + 3 = 7 functions and 4 + 3 = 7 electrons, and 7 / 2 gives 3 occupied orbitals.
    // One helium contributes one function and one electron, so it has 0 occupied orbitals. Two
    // helium atoms give 2 electrons and 1 occupied orbital.
    const CountCase cases[] = {
        {"Li Be Ne", atoms({{3, 0, 0, 0}, {4, 2, 0, 0}, {10, 4, 0, 0}}), 0, 0},
        {"CH3 drops its unpaired electron",
         atoms({{6, 0, 0, 0}, {1, 1.08, 0, 0}, {1, -0.54, 0.93, 0}, {1, -0.54, -0.93, 0}}), 7, 3},
        {"He has one function and one electron", atoms({{2, 0, 0, 0}}), 1, 0},
        {"He2", atoms({{2, 0, 0, 0}, {2, 1, 0, 0}}), 2, 1},
        {"unknown elements take no part", atoms({{0, 0, 0, 0}, {-1, 1, 0, 0}, {200, 2, 0, 0}}), 0,
         0},
        {"empty", {}, 0, 0},
    };
    for (const CountCase& c : cases) {
        // The cases are const, so each calculator gets a fresh, modifiable copy.
        std::vector<Atom> copy = c.atoms;
        HuckelCalculator calculator(copy);
        EXPECT_EQ(calculator.basisCount, c.basisCount) << c.name;
        EXPECT_EQ(calculator.occupiedCount, c.occupiedCount) << c.name;
        // RunHuckel must not throw even with no basis functions. ComputeBondOrders sizes
        // bondOrders by the atom count, not the basis: Li Be Ne still gives 3 rows from 0
        // functions.
        EXPECT_NO_THROW(calculator.RunHuckel()) << c.name;
        calculator.ComputeBondOrders();
        EXPECT_EQ(calculator.bondOrders.rows(), static_cast<Eigen::Index>(copy.size())) << c.name;
    }
}

TEST(Overlap, EveryFunctionOverlapsItselfByOne) {
    // One atom of every element that has orbitals, spread far apart.
    std::vector<Atom> all;
    // H and He have one function each and the other nine elements four each: 2 + 9 * 4 = 38.
    const int elements[] = {1, 2, 5, 6, 7, 8, 9, 14, 15, 16, 17};
    double x = 0.0;
    for (int z : elements) {
        // Atoms 20 apart along a direction off every axis, so each function's only sizeable
        // overlap is with itself.
        all.push_back(atoms({{z, x, 0.3 * x, -0.2 * x}})[0]);
        x += 20.0;
    }
    HuckelCalculator c(all);
    ASSERT_EQ(c.basisCount, 2 + 9 * 4);
    // Normalisation: every function's self-overlap is 1 within 1e-9, for every element and every
    // function type.
    for (const BasisFunction& f : c.basis)
        EXPECT_NEAR(c.Overlap(f, f), 1.0, 1e-9)
            << "Z " << all[static_cast<std::size_t>(f.atom)].atomicNumber << " type " << f.type;
}

TEST(Overlap, VanishesBySymmetry) {
    // N at the origin, H on the z axis.
    auto nh = atoms({{7, 0, 0, 0}, {1, 0, 0, 1.01}});
    HuckelCalculator c(nh);
    // Functions 0 to 3 are the N s, px, py and pz. On one centre they are orthogonal, so every
    // pair with i != j must vanish.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            if (i == j)
                continue;
            EXPECT_NEAR(c.Overlap(c.basis[static_cast<std::size_t>(i)],
                                  c.basis[static_cast<std::size_t>(j)]),
                        0.0, 1e-15)
                << "same-atom pair " << i << ", " << j;
        }
    // H 1s against N px and py (perpendicular to the bond): zero; against pz: not.
    EXPECT_NEAR(c.Overlap(c.basis[4], c.basis[1]), 0.0, 1e-15);
    EXPECT_NEAR(c.Overlap(c.basis[4], c.basis[2]), 0.0, 1e-15);
    // The bond lies along z, so the H s function overlaps N pz in a sigma fashion; 0.1 guards
    // against an accidental zero.
    EXPECT_GT(std::fabs(c.Overlap(c.basis[4], c.basis[3])), 0.1);
    // The integral is symmetric in its two functions.
    EXPECT_NEAR(c.Overlap(c.basis[3], c.basis[4]), c.Overlap(c.basis[4], c.basis[3]), 1e-15);
}

// An asymmetric molecule with every kind of function pair on different atoms.
std::vector<Atom> asymmetricSample() {
    // C, Cl, O, H and S with no common axis or plane, so no pair of functions on different atoms
    // vanishes by symmetry.
    return atoms({{6, 0.1, -0.2, 0.05},
                  {17, 1.62, 0.31, -0.4},
                  {8, -0.7, 1.1, 0.6},
                  {1, -0.4, -1.1, -0.5},
                  {16, -1.2, -0.9, 1.7}});
}

TEST(Overlap, MatrixAgreesWithPairwiseIntegrals) {
    auto sample = asymmetricSample();
    HuckelCalculator c(sample);
    // Compares the whole matrix with Overlap element by element, diagonal included.
    const Eigen::MatrixXd s = c.OverlapMatrix();
    for (int i = 0; i < c.basisCount; ++i)
        for (int j = 0; j < c.basisCount; ++j)
            EXPECT_NEAR(s(i, j),
                        c.Overlap(c.basis[static_cast<std::size_t>(i)],
                                  c.basis[static_cast<std::size_t>(j)]),
                        1e-14)
                << i << ", " << j;
}

TEST(OverlapDerivative, AnalyticAgreesWithDifferences) {
    auto sample = asymmetricSample();
    // A snapshot of the coordinates, compared exactly once the numerical derivatives have moved
    // and restored them.
    const std::vector<Atom> before = sample;
    HuckelCalculator c(sample);
    int compared = 0;
    for (const BasisFunction& f : c.basis)
        for (const BasisFunction& g : c.basis) {
            // Same-atom pairs are skipped, since their overlap does not depend on where that atom
            // is.
            if (f.atom == g.atom)
                continue;
            // k is the Cartesian direction of the derivative: 0, 1 or 2 for x, y or z.
            for (int k = 0; k < 3; ++k) {
                const double analytic = c.OverlapDerivative(f, g, k);
                EXPECT_NEAR(analytic, c.OverlapDerivativeCentral(f, g, k), 2e-7)
                    << f.atom << "/" << f.type << " " << g.atom << "/" << g.type << " k " << k;
                EXPECT_NEAR(analytic, c.OverlapDerivativeFourPoint(f, g, k), 2e-7)
                    << f.atom << "/" << f.type << " " << g.atom << "/" << g.type << " k " << k;
                ++compared;
            }
        }
    // C, Cl, O and S give 4 functions each and H one, 17 in all. That makes 289 ordered pairs
    // minus 65 on the same atom, so 224 pairs times 3 directions = 672 comparisons.
    EXPECT_GT(compared, 500);
    // The numerical variants put the coordinates back exactly.
    for (std::size_t a = 0; a < sample.size(); ++a) {
        EXPECT_EQ(c.atoms[a].x, before[a].x);
        EXPECT_EQ(c.atoms[a].y, before[a].y);
        EXPECT_EQ(c.atoms[a].z, before[a].z);
    }
}

TEST(Huckel, HydrogenMoleculeMatchesClosedForm) {
    for (double r : {0.74, 5.0}) {
        auto h2 = atoms({{1, 0, 0, 0}, {1, r, 0, 0}});
        Mindo3Calculator c(h2);
        const double s = c.Overlap(c.basis[0], c.basis[1]);
        const double e = -13.605;
        const double energy = c.RunHuckel();
        // Two electrons fill the bonding orbital of energy (H11 + H12) / (1 + s), where H11 = e
        // and H12 = 0.875 * (e + e) * s. At s = 0 this reduces to 2e = -27.21.
        EXPECT_NEAR(energy, 2.0 * (e + 0.875 * 2.0 * e * s) / (1.0 + s), 1e-8) << r;
        c.ComputeBondOrders();
        // One shared pair gives an index of 1 between the two atoms; the diagonal entry
        // bondOrders(0, 0) is also 1.
        EXPECT_NEAR(c.BondOrder(0, 1), 1.0, 1e-9) << r;
        EXPECT_NEAR(c.bondOrders(0, 0), 1.0, 1e-9) << r;
        EXPECT_TRUE(c.huckelDone);
        EXPECT_FALSE(c.overlapSingular);
        // The bonding orbital has equal weights in the orthogonalised basis.
        EXPECT_NEAR(std::fabs(c.orbitals(0, 0)), std::sqrt(0.5), 1e-12);
    }
    auto far = atoms({{1, 0, 0, 0}, {1, 5.0, 0, 0}});
    HuckelCalculator c(far);
    // At the larger separation the overlap is small but not zero.
    EXPECT_NEAR(c.Overlap(c.basis[0], c.basis[1]), 2.3e-4, 0.5e-4);
}

TEST(Huckel, HeliumDimerOccupiesOneOrbital) {
    // Each He counts one electron here, as in the count cases, so two of them fill one orbital and
    // give a bond index of 1.
    auto he2 = atoms({{2, 0, 0, 0}, {2, 1.2, 0, 0}});
    HuckelCalculator c(he2);
    c.RunHuckel();
    c.ComputeBondOrders();
    EXPECT_EQ(c.occupiedCount, 1);
    // The arguments are given reversed on purpose; BondOrder must not depend on their order.
    EXPECT_NEAR(c.BondOrder(1, 0), 1.0, 1e-9);
}

TEST(Huckel, BondIndicesAreSymmetricAndTranslationInvariant) {
    auto caffeine = TestMolecules::readXyzAtoms(SOURCE_DIR "/caffeine.mindo3.xyz");
    ASSERT_EQ(caffeine.size(), 24u);
    auto moved = caffeine;
    for (Atom& a : moved) {
        // A rigid shift by large offsets in all three directions must leave the energy and every
        // bond index unchanged within 1e-8.
        a.x += 13.7;
        a.y -= 4.2;
        a.z += 101.5;
    }
    HuckelCalculator c(caffeine), m(moved);
    const double e1 = c.RunHuckel(), e2 = m.RunHuckel();
    EXPECT_NEAR(e1, e2, 1e-8);
    c.ComputeBondOrders();
    m.ComputeBondOrders();
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 24; ++j) {
            // The symmetry is required exactly, not within a tolerance.
            EXPECT_DOUBLE_EQ(c.BondOrder(i, j), c.BondOrder(j, i));
            EXPECT_NEAR(c.BondOrder(i, j), m.BondOrder(i, j), 1e-8);
        }
    // The energy is twice the sum of the occupied orbital energies; the density holds all
    // valence electrons.
    double sum = 0.0;
    for (int k = 0; k < c.occupiedCount; ++k)
        sum += c.OrbitalEnergy(k);
    EXPECT_NEAR(e1, 2.0 * sum, 1e-9);
    EXPECT_NEAR(c.density.trace(), 2.0 * c.occupiedCount, 1e-9);
    // C8H10N4O2: 8 * 4 + 4 * 5 + 2 * 6 + 10 * 1 = 74 valence electrons.
    EXPECT_EQ(c.ElectronCount(0), 8 * 4 + 4 * 5 + 2 * 6 + 10);
    // Raising the argument from 0 to 1 takes one electron away.
    EXPECT_EQ(c.ElectronCount(1), c.ElectronCount(0) - 1);
    // Out-of-range requests answer 0 instead of reading past the matrices.
    EXPECT_EQ(c.BondOrder(-1, 0), 0.0);
    EXPECT_EQ(c.BondOrder(0, 24), 0.0);
    EXPECT_EQ(c.OrbitalEnergy(c.basisCount), 0.0);
}

TEST(Huckel, CoincidentAtomsAndBadCoordinatesAreFlagged) {
    // Two carbons on one point give two identical sets of functions, so the overlap matrix cannot
    // be inverted. The run still has to return a finite energy and density, and it flags the case.
    auto coincident = atoms({{6, 0, 0, 0}, {6, 0, 0, 0}, {1, 1.09, 0, 0}});
    HuckelCalculator c(coincident);
    const double energy = c.RunHuckel();
    EXPECT_TRUE(c.overlapSingular);
    EXPECT_TRUE(std::isfinite(energy));
    EXPECT_TRUE(c.density.allFinite());

    // A coordinate that is not a number overlaps nothing, not even its own atom: singular.
    auto notFinite = atoms({{6, 0, 0, 0}, {1, std::nan(""), 0, 0}, {1, 1.09, 0, 0}});
    HuckelCalculator n(notFinite);
    EXPECT_TRUE(std::isfinite(n.RunHuckel()));
    EXPECT_TRUE(n.overlapSingular);
    EXPECT_TRUE(n.density.allFinite());

    // Far apart but finite: nothing overlaps, nothing is singular.
    auto huge = atoms({{6, 0, 0, 0}, {1, 1e300, 0, 0}, {1, 1.09, 0, 0}});
    HuckelCalculator h(huge);
    EXPECT_TRUE(std::isfinite(h.RunHuckel()));
    EXPECT_FALSE(h.overlapSingular);
}

} // namespace
