// Gaussian's printed orbitals (pop=full and pop=regular) in the layouts that fixed-width
// fields give: energies that fill their field and run together, energies too wide for it
// (stars), and windows of orbitals that do not begin at the first.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "OutputTestSupport.h"
#include "model/Orbitals.h"

namespace {

const double unknown = Orbitals::unknown;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string withoutLinesHolding(const std::string& text, const std::string& what) {
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        const std::string line = text.substr(at, end - at);
        if (line.find(what) == std::string::npos)
            kept += line;
        at = end;
    }
    return kept;
}

// Gaussian 03 and before: the heading without its colon, the energies' label in capitals.
std::string gaussian03(const std::string& text) {
    return replaced(
        replaced(text, "Molecular Orbital Coefficients:", "Molecular Orbital Coefficients"),
        "Eigenvalues --", "EIGENVALUES --");
}

void expectLevels(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        if (std::isnan(want[k]))
            EXPECT_TRUE(std::isnan(got[k])) << "level " << k + 1 << ": " << got[k];
        else
            EXPECT_EQ(got[k], want[k]) << "level " << k + 1;
    }
}

// The coefficients of the fixtures: 3-4-5 rotations of the functions of atoms (1, 2), (3, 4)
// and (5, 6), and atom 7's function alone; the atoms are far apart, so these are orthonormal.
Eigen::MatrixXd fixtureCoefficients() {
    Eigen::MatrixXd c = Eigen::MatrixXd::Zero(7, 7);
    c(0, 0) = 0.6, c(1, 0) = 0.8, c(0, 1) = -0.8, c(1, 1) = 0.6;
    c(2, 2) = 0.6, c(3, 2) = 0.8, c(2, 3) = 0.8, c(3, 3) = -0.6;
    c(4, 4) = 0.6, c(5, 4) = -0.8, c(4, 5) = 0.8, c(5, 5) = 0.6;
    c(6, 6) = 1.0;
    return c;
}

struct Case {
    const char* name;
    std::string text;
    std::vector<double> energies;
    int firstPrinted; // 1-based; the orbitals before it have no coefficients
};

// Every orbital stays at its number: an energy of ten stars is an unknown level in its place,
// energies of -100 and below are two values however they run together, and a window read by
// its column numbers leaves the orbitals before it without coefficients (and without an
// energy when the file prints no list of levels).
TEST(GaussianOrbitalBlocks, EveryOrbitalAtItsNumber) {
    const std::string full = fileText(fixturePath("gaussian_pop_full.log"));
    const std::string window = fileText(fixturePath("gaussian_pop_regular.log"));
    const std::string noStars = replaced(full, "**********", " -99.00000");
    const std::vector<double> printed{-104.89345, -104.89340, -0.61234, 0.21, 0.35, 0.52};
    auto levels = [&](double first) {
        std::vector<double> all{first};
        all.insert(all.end(), printed.begin(), printed.end());
        return all;
    };
    const std::vector<Case> cases{
        {"stars and fused fields", full, levels(unknown), 1},
        {"fused fields", noStars, levels(-99.0), 1},
        {"window", replaced(window, "**********", " -99.00000"), levels(-99.0), 2},
        {"window without level lines", withoutLinesHolding(window, " eigenvalues -- "),
         levels(unknown), 2},
        {"window after stars", window, levels(unknown), 2},
        {"Gaussian 03 headings", gaussian03(full), levels(unknown), 1},
        {"Gaussian 03 window", gaussian03(window), levels(unknown), 2},
    };
    const Eigen::MatrixXd expected = fixtureCoefficients();
    const auto check = [&](const Case& c) {
        const auto r = readText(c.text);
        ASSERT_EQ(r.status, 0);
        ASSERT_TRUE(r.molecule->orbitals);
        const Orbitals& o = *r.molecule->orbitals;
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(o.warning, "");
        ASSERT_EQ(o.sets.size(), 1u);
        const OrbitalSet& set = o.sets[0];
        EXPECT_EQ(set.spin, Spin::restricted);
        expectLevels(set.energies, c.energies);
        EXPECT_EQ(set.occupations, (std::vector<double>{2, 2, 2, 2, 0, 0, 0}));
        EXPECT_EQ(set.homo, 3);
        ASSERT_EQ(set.coefficients.rows(), 7);
        ASSERT_EQ(set.coefficients.cols(), 7);
        for (int k = 0; k < 7; ++k)
            for (int i = 0; i < 7; ++i)
                EXPECT_NEAR(set.coefficients(i, k), k + 1 < c.firstPrinted ? 0.0 : expected(i, k),
                            1e-12)
                    << "function " << i + 1 << " of orbital " << k + 1;
        EXPECT_LT(o.orthonormalityDeviation, 1e-9);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

// Column numbers beyond the basis, or beyond any set when no basis was printed: the block is
// refused in one line, never allocated.
TEST(GaussianOrbitalBlocks, ColumnNumbersBeyondTheSet) {
    const std::string window = fileText(fixturePath("gaussian_pop_regular.log"));
    const std::string far =
        replaced(replaced(window, "         2         3         4         5         6",
                          " 999999990 999999991 999999992 999999993 999999994"),
                 "                         7\n", "                 999999995\n");
    const std::size_t basis = far.find(" AO basis set");
    const std::string noBasis = far.substr(0, basis) + far.substr(far.find("\n\n", basis) + 1);
    const std::string beyondBasis =
        replaced(replaced(window, "         2         3         4         5         6",
                          "         5         6         7         8         9"),
                 "                         7\n", "                        10\n");
    for (const auto& [name, text, error] :
         {std::tuple{"beyond the basis", beyondBasis, "orbital numbers beyond the basis"},
          std::tuple{"far beyond the basis", far, "an orbital block without energies"},
          std::tuple{"far, without a basis", noBasis, "an orbital block without energies"}}) {
        SCOPED_TRACE(name);
        const auto r = readText(text);
        ASSERT_EQ(r.status, 0);
        ASSERT_TRUE(r.molecule->orbitals);
        EXPECT_NE(r.molecule->orbitals->error.find(error), std::string::npos)
            << r.molecule->orbitals->error;
    }
}

// The level lines alone: a field of stars keeps its place, and the values after it on the
// line are read; a heading over nothing (an edited file's "*cut*") leaves them standing.
TEST(GaussianOrbitalBlocks, StarsInTheLevelLines) {
    const std::string full = fileText(fixturePath("gaussian_pop_full.log"));
    const std::string levels = full.substr(0, full.find("     Molecular Orbital Coefficients"));
    for (const std::string& text :
         {levels, levels + "     Molecular Orbital Coefficients\n\n*cut*\n\n"}) {
        SCOPED_TRACE(text.substr(levels.size()));
        const auto r = readText(text);
        ASSERT_EQ(r.status, 0);
        ASSERT_TRUE(r.molecule->orbitals);
        EXPECT_EQ(r.molecule->orbitals->error, "");
        ASSERT_EQ(r.molecule->orbitals->sets.size(), 1u);
        const OrbitalSet& set = r.molecule->orbitals->sets[0];
        expectLevels(set.energies, {unknown, -104.89345, -104.89340, -0.61234, 0.21, 0.35, 0.52});
        EXPECT_EQ(set.occupations, (std::vector<double>{2, 2, 2, 2, 0, 0, 0}));
        EXPECT_EQ(set.homo, 3);
        EXPECT_FALSE(set.hasCoefficients());
    }
}

// An unrestricted run: the beta block follows the alpha block without a line between them,
// and each spin has its own level lines.
TEST(GaussianOrbitalBlocks, BetaBlockRightUnderTheAlphaBlock) {
    const std::string full = fileText(fixturePath("gaussian_pop_full.log"));
    const std::size_t blockStart = full.find("     Molecular Orbital Coefficients:");
    const std::size_t blockEnd = full.find("     Density Matrix:");
    const std::string block = full.substr(blockStart, blockEnd - blockStart);
    std::string levels;
    for (const std::string& line : {std::string(" Alpha  occ. eigenvalues -- "),
                                    std::string(" Alpha virt. eigenvalues -- ")}) {
        const std::size_t at = full.find(line);
        levels += full.substr(at, full.find('\n', at) + 1 - at);
    }
    const std::string betaLevels = replaced(levels, " Alpha ", "  Beta ");
    const std::string text = full.substr(0, full.find(" Alpha  occ. eigenvalues")) + levels +
                             betaLevels + "     Alpha" + block.substr(4) + "     Beta" +
                             replaced(block.substr(4), "**********", " -98.00000") +
                             full.substr(blockEnd);
    const auto r = readText(text);
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(r.molecule->orbitals);
    const Orbitals& o = *r.molecule->orbitals;
    EXPECT_EQ(o.error, "");
    ASSERT_EQ(o.sets.size(), 2u);
    EXPECT_EQ(o.sets[0].spin, Spin::alpha);
    EXPECT_EQ(o.sets[1].spin, Spin::beta);
    EXPECT_TRUE(std::isnan(o.sets[0].energies[0]));
    EXPECT_EQ(o.sets[1].energies[0], -98.0);
    for (const OrbitalSet& set : o.sets) {
        EXPECT_EQ(set.occupations, (std::vector<double>{1, 1, 1, 1, 0, 0, 0}));
        EXPECT_TRUE(set.coefficients.isApprox(fixtureCoefficients(), 1e-12));
    }
    EXPECT_LT(o.orthonormalityDeviation, 1e-9);
}

} // namespace
