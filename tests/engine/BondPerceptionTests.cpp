// Bond perception: the route choice, the chemical bonds of organic molecules by the Hueckel
// route, the distance rule, bad input, and the cell list against the all-pairs rule.
#include <cmath>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "Structures.h"
#include "TestMolecules.h"
#include "model/BondPerception.h"
#include "model/ElementTable.h"
#include "tests/support/Prerequisites.h"

using Structures::BondList;
using TestMolecules::atoms;

namespace {

// Each bond's two ends are put lower number first, but the list keeps the molecule's bond order,
// so comparing against a sorted list also checks the order in which perception appended the bonds.
BondList pairsOf(const Molecule& m) {
    BondList pairs;
    for (const Bond& b : m.bonds)
        pairs.push_back({std::min(b.atomA, b.atomB), std::max(b.atomA, b.atomB)});
    return pairs;
}

// A fresh molecule holding only the given atoms, with no bonds and every perception setting at its
// default.
Molecule moleculeOf(const std::vector<Atom>& a) {
    Molecule m;
    m.atoms = a;
    return m;
}

// Atom numbers in the expected list start at one, as the bonds store them, and the 25 pairs are in
// ascending order.
TEST(BondPerception, CaffeineGetsItsTwentyFiveBonds) {
    Molecule m;
    ASSERT_EQ(m.readXyz(SOURCE_DIR "/caffeine.mindo3.xyz"), 0);
    ASSERT_TRUE(BondPerception::takesHuckelRoute(m.atoms));
    m.perceiveBonds();
    const BondList expected = {{1, 2},   {1, 15},  {1, 16},  {1, 17},  {2, 3},   {2, 6},   {3, 4},
                               {3, 18},  {4, 5},   {5, 6},   {5, 13},  {6, 7},   {7, 8},   {7, 9},
                               {9, 10},  {9, 11},  {10, 19}, {10, 20}, {10, 21}, {11, 12}, {11, 13},
                               {13, 14}, {14, 22}, {14, 23}, {14, 24}};
    EXPECT_EQ(pairsOf(m), expected);
    for (const Bond& b : m.bonds) {
        EXPECT_LT(b.atomA, b.atomB); // the Hueckel route stores the lower number first
        // The radius bounds hold for single and multiple bonds alike.
        EXPECT_GT(b.radius, 0.03);
        EXPECT_LT(b.radius, 0.2);
    }
}

TEST(BondPerception, OrganicMoleculesGetTheirChemicalBondsOnly) {
    const Structures::Sample samples[] = {Structures::benzene(),      Structures::pyridine(),
                                          Structures::aceticAcid(),   Structures::glycine(),
                                          Structures::acetonitrile(), Structures::alkylamine(32)};
    for (const Structures::Sample& s : samples) {
        Molecule m = moleculeOf(s.atoms);
        ASSERT_TRUE(BondPerception::takesHuckelRoute(m.atoms)) << s.name;
        m.perceiveBonds();
        BondList expected = s.bonds;
        // Sorting only the expectation means the perceived bonds must already come out in
        // ascending pair order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(pairsOf(m), expected) << s.name;
    }
    // 100 atoms is the largest count the route test below still sends by the Hueckel route, so
    // this sample sits exactly at the gate.
    EXPECT_EQ(Structures::alkylamine(32).atoms.size(), 100u);
    // The same geometry with one atom more (a methyl H replaced by CH3 is beyond the gate).
    auto big = Structures::alkylamine(32).atoms;
    // The extra hydrogen is 50 angstroms away and bonds to nothing, so only the count of 101 moves
    // the molecule off the Hueckel route.
    big.push_back(Structures::makeAtom(1, {-50, 0, 0}));
    EXPECT_FALSE(BondPerception::takesHuckelRoute(big));
}

TEST(BondPerception, DoubleBondsAreDrawnThicker) {
    Molecule m = moleculeOf(Structures::aceticAcid().atoms);
    m.perceiveBonds();
    double single = 0, carbonyl = 0;
    for (const Bond& b : m.bonds) {
        // Both lookups rely on the Hueckel route storing the lower number first; a bond not found
        // leaves its radius at zero and fails the comparison.
        if (b.atomA == 2 && b.atomB == 3)
            carbonyl = b.radius;
        if (b.atomA == 2 && b.atomB == 4)
            single = b.radius;
    }
    EXPECT_GT(carbonyl, single + 0.03);
}

struct RouteCase {
    const char* name;
    std::vector<Atom> atoms;
    bool huckel;
};

// Only carbon and hydrogen, every third atom a carbon, 3 angstroms apart on a line; for n = 100
// that is 34 carbons and 66 hydrogens.
std::vector<Atom> hydrocarbon(int n) {
    std::vector<Atom> result;
    for (int i = 0; i < n; ++i)
        result.push_back(Structures::makeAtom(i % 3 == 0 ? 6 : 1, {3.0 * i, 0, 0}));
    return result;
}

TEST(BondPerception, RouteChoice) {
    // The cases pin the gate: the atom count (100 passes, 101 does not); neon beside hydrogen
    // passes while sodium, chlorine, lithium, beryllium and helium do not; unknown numbers 0 and
    // -1 pass and 200 does not.
    const RouteCase cases[] = {
        {"empty", {}, true},
        {"100 atoms of C and H", hydrocarbon(100), true},
        {"101 atoms of C and H", hydrocarbon(101), false},
        {"neon", atoms({{10, 0, 0, 0}, {1, 1, 0, 0}}), true},
        {"sodium", atoms({{11, 0, 0, 0}}), false},
        {"chlorine", atoms({{6, 0, 0, 0}, {17, 2, 0, 0}}), false},
        {"LiH", atoms({{3, 0, 0, 0}, {1, 1.6, 0, 0}}), false},
        {"BeH2", atoms({{4, 0, 0, 0}, {1, 1.33, 0, 0}, {1, -1.33, 0, 0}}), false},
        {"He2", atoms({{2, 0, 0, 0}, {2, 3, 0, 0}}), false},
        {"unknown symbols 0 and -1", atoms({{0, 0, 0, 0}, {-1, 1, 0, 0}, {6, 2, 0, 0}}), true},
        {"atomic number 200", atoms({{200, 0, 0, 0}}), false},
    };
    for (const RouteCase& c : cases)
        EXPECT_EQ(BondPerception::takesHuckelRoute(c.atoms), c.huckel) << c.name;
}

struct Expectation {
    const char* name;
    std::vector<Atom> atoms;
    BondList bonds;
};

TEST(BondPerception, LightMetalsAndHeliumTakeTheDistanceRule) {
    const Expectation cases[] = {
        {"LiH", atoms({{3, 0, 0, 0}, {1, 1.6, 0, 0}}), {{1, 2}}},
        {"LiF", atoms({{3, 0, 0, 0}, {9, 1.56, 0, 0}}), {{1, 2}}},
        {"CH3Li",
         atoms({{6, 0, 0, 0},
                {3, 2.0, 0, 0},
                {1, -0.36, 1.03, 0},
                {1, -0.36, -0.51, 0.89},
                {1, -0.36, -0.51, -0.89}}),
         {{1, 2}, {1, 3}, {1, 4}, {1, 5}}},
        {"BeH2", atoms({{4, 0, 0, 0}, {1, 1.33, 0, 0}, {1, -1.33, 0, 0}}), {{1, 2}, {1, 3}}},
        {"He2 at 2.9 A", atoms({{2, 0, 0, 0}, {2, 2.9, 0, 0}}), {}},
    };
    // Each case is sent to the distance rule by the element checks above, so every bond is stored
    // with the higher atom number first.
    for (const Expectation& c : cases) {
        Molecule m = moleculeOf(c.atoms);
        m.perceiveBonds();
        EXPECT_EQ(pairsOf(m), c.bonds) << c.name;
        for (const Bond& b : m.bonds)
            EXPECT_GT(b.atomA, b.atomB) << c.name; // the distance rule stores the higher first
    }
}

TEST(BondPerception, DistanceRuleLimitIsStrict) {
    // Chlorine sends the molecule to the distance rule.
    const double limit = 1.7f + 1.7f - 1.4; // the radii are single precision
    // The chlorine 50 angstroms away bonds nothing; atoms 2 and 3 at 1.9 bond, and atoms 4 and 5
    // sit exactly at the limit, so they must stay apart.
    Molecule m = moleculeOf(
        atoms({{17, 50, 0, 0}, {6, 0, 0, 0}, {6, 1.9, 0, 0}, {6, 0, 10, 0}, {6, limit, 10, 0}}));
    m.perceiveBonds();
    ASSERT_EQ(m.bonds.size(), 1u);
    EXPECT_EQ(m.bonds[0].atomA, 3);
    EXPECT_EQ(m.bonds[0].atomB, 2);
    // The radius scales with the pair's limit over its distance: 2.0000001 × 0.08 / 1.9 ≈ 0.0842.
    EXPECT_DOUBLE_EQ(m.bonds[0].radius, limit * 0.08 / 1.9);
    // In single precision 1.7f + 1.7f is 3.4000001, so the limit lands just above 2.0, at the
    // value given.
    EXPECT_NEAR(limit, 2.0000000953674317, 1e-15);
}

TEST(BondPerception, BadInputNeverCrashes) {
    const double nan = std::nan("");
    const Expectation cases[] = {
        // Unknown elements take the Hueckel route and have no orbitals: they bond to nothing,
        // the rest of the molecule is perceived as usual.
        {"Z 0 and -1 beside H2",
         atoms({{0, 0, 0, 0}, {1, 0.5, 0, 0}, {1, 1.24, 0, 0}, {-1, 1.6, 0, 0}}),
         {{2, 3}}},
        // Above the tables: distance rule with the neutral radius of 2.0 A.
        {"Z 200", atoms({{200, 0, 0, 0}, {6, 2.2, 0, 0}, {6, 20, 0, 0}}), {{1, 2}}},
        // Coincident atoms make the overlap singular: distance rule, which leaves the
        // coincident pair unbonded.
        {"coincident",
         atoms({{6, 0, 0, 0}, {6, 0, 0, 0}, {1, 1.09, 0, 0}, {1, -0.36, 1.03, 0}}),
         {{1, 3}, {1, 4}, {2, 3}, {2, 4}}},
        // A coordinate that is not a number: distance rule; that atom gets no bond.
        {"NaN", atoms({{6, 0, 0, 0}, {1, 1.09, 0, 0}, {1, nan, 0, 0}}), {{1, 2}}},
        {"infinite", atoms({{6, 0, 0, 0}, {1, 1.09, 0, 0}, {1, 0, INFINITY, 0}}), {{1, 2}}},
        {"huge", atoms({{6, 0, 0, 0}, {1, 1.09, 0, 0}, {1, 1e300, 0, 0}}), {{1, 2}}},
        {"huge, heavy",
         atoms({{17, 0, 0, 0}, {6, 1.7, 0, 0}, {1, 1e300, 0, 0}, {1, 1e300, 0, 1}}),
         {{1, 2}, {3, 4}}},
    };
    // Besides the bonds, every radius must come out finite, even where a coordinate is NaN,
    // infinite or 1e300.
    for (const Expectation& c : cases) {
        Molecule m = moleculeOf(c.atoms);
        m.perceiveBonds();
        EXPECT_EQ(pairsOf(m), c.bonds) << c.name;
        for (const Bond& b : m.bonds)
            EXPECT_TRUE(std::isfinite(b.radius)) << c.name;
    }
}

// Random structures exercise the cell list with every radius, unknown elements, duplicated
// atoms, huge and non-finite coordinates and sparse boxes.
std::vector<Atom> randomStructure(unsigned seed, std::size_t n, double box) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(-box, box);
    // Hydrogen appears three times and carbon twice to weight the draw; 0, -1, 99 and 200 give
    // elements missing from the tables or beyond them.
    const int elements[] = {1, 1, 1, 6, 6, 7, 8, 9, 11, 17, 19, 26, 53, 0, -1, 99, 200};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(elements) - 1);
    std::vector<Atom> result;
    for (std::size_t i = 0; i < n; ++i) {
        Atom a = Structures::makeAtom(elements[pick(random)],
                                      {coordinate(random), coordinate(random), coordinate(random)});
        // Each special case has a 1 in 200 chance per atom. A duplicate replaces the freshly drawn
        // atom whole, element included, and the first atom is never a duplicate.
        const auto r = random() % 200;
        if (r == 0 && !result.empty())
            a = result[random() % result.size()]; // duplicate
        else if (r == 1)
            a.x = std::nan("");
        else if (r == 2)
            a.y = 1e300;
        else if (r == 3)
            a.z = -INFINITY;
        else if (r == 4)
            a.x = 1e10 + ((random() % 2 == 0)
                              ? 0.0
                              : 1.0); // beyond the grid, yet able to bond with its twin
        result.push_back(a);
    }
    return result;
}

// Bonds are compared one by one, radius included with exact equality, so the cell list must append
// the same bonds in the same order with bit-identical radii as the all-pairs search.
void expectSameAsAllPairs(const std::vector<Atom>& structure, const std::string& name) {
    Molecule grid = moleculeOf(structure), reference = moleculeOf(structure);
    BondPerception::appendDistanceRuleBonds(grid);
    BondPerception::appendDistanceRuleBondsAllPairs(reference);
    // This is checked first so the indexing of the reference below stays in range.
    ASSERT_EQ(grid.bonds.size(), reference.bonds.size()) << name;
    for (std::size_t i = 0; i < grid.bonds.size(); ++i) {
        EXPECT_EQ(grid.bonds[i].atomA, reference.bonds[i].atomA) << name << " bond " << i;
        EXPECT_EQ(grid.bonds[i].atomB, reference.bonds[i].atomB) << name << " bond " << i;
        EXPECT_EQ(grid.bonds[i].radius, reference.bonds[i].radius) << name << " bond " << i;
    }
}

TEST(CellList, MatchesAllPairsOnRandomStructures) {
    struct Case {
        unsigned seed;
        std::size_t n;
        double box;
    };
    // The boxes run from dense (3000 atoms within ±30 angstroms) to sparse (1000 within ±1e5),
    // with a two-atom case.
    const Case cases[] = {{1, 2000, 10.0},  {2, 3000, 30.0}, {3, 500, 3.0},
                          {4, 1500, 500.0}, {5, 1000, 1e5},  {6, 2, 1.0}};
    for (const Case& c : cases)
        expectSameAsAllPairs(randomStructure(c.seed, c.n, c.box), "seed " + std::to_string(c.seed));
    // Changed perception constants change the cell size with them.
    Molecule wide = moleculeOf(randomStructure(7, 1000, 12.0));
    // This widens every pair's limit. More than 1000 bonds among 1000 atoms shows the wider limit
    // took effect in both searches.
    wide.bondLimitOffset = 0.5;
    // The copy is taken before any bonds are appended, so both searches start from the same atoms.
    Molecule reference = wide;
    BondPerception::appendDistanceRuleBonds(wide);
    BondPerception::appendDistanceRuleBondsAllPairs(reference);
    EXPECT_EQ(pairsOf(wide), pairsOf(reference));
    EXPECT_GT(wide.bonds.size(), 1000u);
}

TEST(CellList, MatchesAllPairsOnRealStructures) {
    expectSameAsAllPairs(TestMolecules::readXyzAtoms(SOURCE_DIR "/caffeine.mindo3.xyz"),
                         "caffeine");
    expectSameAsAllPairs(Structures::alkylamine(32).atoms, "alkylamine");
    expectSameAsAllPairs(Structures::waterBox(3000), "water box");
    Molecule water = moleculeOf(Structures::waterBox(3000));
    BondPerception::appendDistanceRuleBonds(water);
    // 3000 atoms make 1000 water molecules; 2000 bonds means no bond between neighbouring
    // molecules.
    EXPECT_EQ(water.bonds.size(), 2000u); // two O-H bonds per molecule, nothing between them
    REQUIRE_SHARED_FILE(TestMolecules::mindo3Dir());
    // Every .xyz file in the shared directory is compared; files with any other extension are
    // passed over.
    for (const auto& entry : std::filesystem::directory_iterator(TestMolecules::mindo3Dir()))
        if (entry.path().extension() == ".xyz")
            expectSameAsAllPairs(TestMolecules::readXyzAtoms(entry.path().string()),
                                 entry.path().filename().string());
}

} // namespace

// Pairs with a metal: covalent radii (Cordero et al. 2008) plus 0.45 angstrom.
namespace {

// Ferrocene, eclipsed: Cp rings 1.66 angstrom above and below Fe, C-C 1.43, C-H 1.08 in the
// ring planes. Fe-C 2.06, Fe-H 2.84.
std::vector<Atom> ferrocene() {
    const double pi = std::acos(-1.0);
    // The ring radius is the circumradius of a regular pentagon of side 1.43: 1.43 / (2 sin 36°) ≈
    // 1.2165. The hydrogens sit 1.08 further out along the same spokes, at ≈ 2.2965.
    const double ring = 1.43 / (2.0 * std::sin(pi / 5.0)), hydrogen = ring + 1.08;
    std::vector<Atom> a = {Structures::makeAtom(26, {0, 0, 0})};
    // Both rings use the same angles, which makes them eclipsed. Fe is atom 1, the carbons atoms 2
    // to 11, the hydrogens atoms 12 to 21.
    for (double z : {1.66, -1.66})
        for (int k = 0; k < 5; ++k) {
            const double angle = 2.0 * pi * k / 5.0;
            a.push_back(
                Structures::makeAtom(6, {ring * std::cos(angle), ring * std::sin(angle), z}));
        }
    for (double z : {1.66, -1.66})
        for (int k = 0; k < 5; ++k) {
            const double angle = 2.0 * pi * k / 5.0;
            a.push_back(Structures::makeAtom(
                1, {hydrogen * std::cos(angle), hydrogen * std::sin(angle), z}));
        }
    return a;
}

// The distance rule as it stands for pairs without a metal, over every pair: what bond
// perception gave every molecule before metals had a rule of their own.
BondList vanDerWaalsPairs(const std::vector<Atom>& atoms, double offset) {
    BondList pairs;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        for (std::size_t j = i + 1; j < atoms.size(); ++j) {
            const double d = std::hypot(atoms[i].x - atoms[j].x, atoms[i].y - atoms[j].y,
                                        atoms[i].z - atoms[j].z);
            const double limit =
                static_cast<double>(ElementTable::vdwRadius(atoms[i].atomicNumber)) +
                static_cast<double>(ElementTable::vdwRadius(atoms[j].atomicNumber)) + offset;
            // The limit is strict and distances below the shortest bond are dropped; pairs come
            // out lower first in ascending order, ready to compare with a sorted list.
            if (d < limit && d >= BondPerception::shortestBond)
                pairs.push_back({static_cast<int>(i + 1), static_cast<int>(j + 1)});
        }
    return pairs;
}

} // namespace

TEST(MetalBonds, FeCl6GetsAllSixFeClBondsAndNoClCl) {
    Molecule m;
    ASSERT_EQ(m.readXyz(TEST_DATA_DIR "/xyz/fecl6.xyz"), 0);
    m.perceiveBonds();
    // Fe is atom 1; the van der Waals rule (2.0 + 1.75 - 1.4 = 2.35) took only the two at 2.16.
    EXPECT_EQ(pairsOf(m), (BondList{{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}}));
    const std::vector<Atom> before = m.atoms;
    // The Fe-Cl pairs beyond 2.35 are lost by the van der Waals rule alone, which is what the
    // metal radii change.
    EXPECT_EQ(vanDerWaalsPairs(before, m.bondLimitOffset).size(), 2u);
    // The all-pairs search and the cell list agree on metals too.
    Molecule all = moleculeOf(m.atoms);
    BondPerception::appendDistanceRuleBondsAllPairs(all);
    EXPECT_EQ(pairsOf(all), pairsOf(m));
}

TEST(MetalBonds, FerroceneGetsTenFeCAndNoFeH) {
    Molecule m = moleculeOf(ferrocene());
    ASSERT_FALSE(BondPerception::takesHuckelRoute(m.atoms));
    m.perceiveBonds();
    int ironCarbon = 0, ironHydrogen = 0, carbonCarbon = 0, carbonHydrogen = 0, other = 0;
    for (const Bond& b : m.bonds) {
        const int za = m.atoms[static_cast<std::size_t>(b.atomA - 1)].atomicNumber;
        const int zb = m.atoms[static_cast<std::size_t>(b.atomB - 1)].atomicNumber;
        const int low = std::min(za, zb), high = std::max(za, zb);
        // Pairs are classed by their elements regardless of which end is stored first.
        if (low == 6 && high == 26)
            ++ironCarbon;
        else if (low == 1 && high == 26)
            ++ironHydrogen;
        else if (low == 6 && high == 6)
            ++carbonCarbon;
        else if (low == 1 && high == 6)
            ++carbonHydrogen;
        else
            ++other;
    }
    EXPECT_EQ(ironCarbon, 10);
    EXPECT_EQ(ironHydrogen, 0);
    EXPECT_EQ(carbonCarbon, 10);
    EXPECT_EQ(carbonHydrogen, 10);
    EXPECT_EQ(other, 0);
}

namespace {

void expectVanDerWaalsBonds(const std::vector<Atom>& atoms, const std::string& name) {
    Molecule m = moleculeOf(atoms);
    ASSERT_FALSE(BondPerception::takesHuckelRoute(m.atoms)) << name;
    m.perceiveBonds();
    BondList got = pairsOf(m);
    // Sorting is needed because the distance rule stores the higher number first and may append in
    // another order than the reference.
    std::sort(got.begin(), got.end());
    const BondList expected = vanDerWaalsPairs(atoms, m.bondLimitOffset);
    // A reference with no bonds would make the comparison pass without testing anything.
    EXPECT_FALSE(expected.empty()) << name;
    EXPECT_EQ(got, expected) << name;
}

} // namespace

TEST(MetalBonds, MoleculesWithoutMetalsKeepExactlyTheirBonds) {
    // At 124 atoms this is past the 100-atom gate, so it takes the distance rule despite holding
    // only light elements.
    expectVanDerWaalsBonds(Structures::alkylamine(40).atoms, "alkylamine of 124 atoms");
    expectVanDerWaalsBonds(Structures::waterBox(300), "water box");
}

TEST(MetalBonds, RealSulfurCompoundKeepsExactlyItsBonds) {
    const std::string path =
        std::string(SHARED_DATA_DIR) + "/realdata/GAMESS/trithiolane_polar_freq.out";
    REQUIRE_SHARED_FILE(path);
    Molecule t;
    ASSERT_EQ(t.readOutputFile(path), 0);
    // Only nine atoms, yet the sulfur sends it to the distance rule, which the helper asserts.
    ASSERT_EQ(t.atoms.size(), 9u); // C2H4S3
    expectVanDerWaalsBonds(t.atoms, "trithiolane");
}
