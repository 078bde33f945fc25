// Formats of the diagnostic dumps, and the debug file written by a MINDO/3 SCF.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "TestMolecules.h"
#include "semiempirical/Mindo3Calculator.h"

using TestMolecules::atoms;

namespace {

std::string readFile(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits on newlines without yielding an empty last line for text ending in one: "a\nb\n" gives
// {"a", "b"}, and empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        result.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return result;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character past each match, so overlapping occurrences are counted
    // too.
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

TEST(Dumps, BondOrdersOfHydrogen) {
    auto h2 = atoms({{1, 0, 0, 0}, {1, 0.74, 0, 0}});
    HuckelCalculator c(h2);
    c.RunHuckel();
    c.ComputeBondOrders();
    const std::string blank13(13, ' ');
    // Each cell is thirteen characters wide, and the cell above the diagonal is left blank.
    const std::string expected = blank13 + "       H   1        H   2 \n" +
                                 "       H   1        1.0000" + blank13 + "\n" +
                                 "       H   2        1.0000       1.0000\n";
    EXPECT_EQ(c.FormatBondOrders(), expected);
}

TEST(Dumps, DensityOfWaterIsLabelledLowerTriangle) {
    auto water = atoms({{8, 0, 0, 0}, {1, 0.9572, 0, 0}, {1, -0.24, 0.927, 0}});
    HuckelCalculator c(water);
    c.RunHuckel();
    const std::vector<std::string> rows = lines(c.FormatDensity());
    // Water has six orbitals (O s, px, py, pz and one s on each H), so a header and six rows.
    ASSERT_EQ(rows.size(), 7u);
    // "%4s %4s " per label: element symbol and orbital label, each right-aligned in four.
    const char* labels[] = {"  O    S  ", "  O    PX ", "  O    PY ",
                            "  O    PZ ", "  H    S  ", "  H    S  "};
    std::string header(10, ' ');
    for (const char* label : labels)
        header += std::string(" ") + label;
    EXPECT_EQ(rows[0], header);
    for (int i = 0; i < 6; ++i) {
        const std::string& row = rows[static_cast<std::size_t>(i) + 1];
        EXPECT_EQ(row.substr(0, 10), labels[i]) << i;
        ASSERT_EQ(row.size(), 10u + 6u * 11u) << i;
        for (int j = 0; j < 6; ++j) {
            const std::string cell = row.substr(10u + 11u * static_cast<std::size_t>(j), 11);
            if (i < j)
                EXPECT_EQ(cell, std::string(11, ' ')) << i << ", " << j;
            else
                EXPECT_NEAR(std::stod(cell), c.density(i, j), 5e-7) << i << ", " << j;
        }
    }
}

TEST(Dumps, GradientAndHessianFormats) {
    Eigen::MatrixXd g(2, 3);
    g << 1.5, -2.25e-3, 0.0, -1.5, 2.25e-3, 1e10;
    EXPECT_EQ(Mindo3Calculator::FormatGradient(g),
              "               X               Y               Z\n"
              "  1.50000000e+00 -2.25000000e-03  0.00000000e+00\n"
              " -1.50000000e+00  2.25000000e-03  1.00000000e+10\n");
    Eigen::MatrixXd h(2, 2);
    h << 1.0, 7.0, -0.5, 2.0;
    // Only the lower triangle is printed, so the 7.0 above the diagonal never appears.
    EXPECT_EQ(Mindo3Calculator::FormatHessian(h), "  1.000000000             \n"
                                                  " -0.500000000  2.000000000\n");
}

TEST(Dumps, ScfWritesItsMatricesToTheDebugFile) {
    TestMolecules::ScratchDirectory scratch("scf");
    auto water = atoms({{8, 0, 0, 0}, {1, 0.9572, 0, 0}, {1, -0.24, 0.927, 0}});
    Mindo3Calculator c(water);
    c.writeDebugFile = true;
    c.HeatOfFormation();
    ASSERT_TRUE(c.converged);
    const std::string text = readFile("debug");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("MINDO/3\nF0:\n", 0), 0u);
    // One set of three matrices per pass of the loop, the last pass being the converged one.
    const auto passes = static_cast<std::size_t>(c.iteration) + 1;
    EXPECT_EQ(count(text, "F0:\n"), passes);
    EXPECT_EQ(count(text, "F0+F2:\n"), passes);
    EXPECT_EQ(count(text, "F=F0+F1+F2:\n"), passes);
    // The file ends with the final Fock matrix and the labelled density.
    const std::string tail = "F:\n" + c.FormatMatrix(c.fock) + "D:\n" + c.FormatDensity();
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // Each matrix line holds six numbers of eleven characters.
    const std::vector<std::string> all = lines(text);
    EXPECT_EQ(all[2].size(), 66u);
    // F0(1, 1) = Uss(O) - sum over the hydrogens of Z' gamma(O, H), gamma in Klopman-Ohno form.
    auto gamma = [](double r) {
        const double e2 = 14.399, sum = e2 / 12.848 + e2 / 13.985;
        return e2 / std::sqrt(r * r + 0.25 * sum * sum);
    };
    const double r2 = std::sqrt(0.24 * 0.24 + 0.927 * 0.927);
    char expected[32];
    // The expected value is formatted to the width of one cell, so the first cell must match to
    // six decimals.
    std::snprintf(expected, sizeof expected, "%11.6f", -91.73 - gamma(0.9572) - gamma(r2));
    EXPECT_EQ(all[2].substr(0, 11), expected);
    // A second SCF starts the file afresh.
    c.HeatOfFormation();
    // A single header after two runs shows that the second run truncated the file rather than
    // appending to it.
    EXPECT_EQ(count(readFile("debug"), "MINDO/3\n"), 1u);
}

TEST(Dumps, NoDebugFileUnlessAskedFor) {
    TestMolecules::ScratchDirectory scratch("quiet");
    auto water = atoms({{8, 0, 0, 0}, {1, 0.9572, 0, 0}, {1, -0.24, 0.927, 0}});
    Mindo3Calculator c(water);
    c.HeatOfFormation();
    // The dump calls write nothing either while writeDebugFile is left false.
    c.DumpOverlapAnalysis();
    c.DumpDensity();
    EXPECT_TRUE(c.converged);
    EXPECT_FALSE(std::filesystem::exists("debug"));
}

TEST(Dumps, UnwritableDebugFileDoesNotStopTheCalculation) {
    TestMolecules::ScratchDirectory scratch("unwritable");
    auto water = atoms({{8, 0, 0, 0}, {1, 0.9572, 0, 0}, {1, -0.24, 0.927, 0}});
    auto copy = water;
    Mindo3Calculator writing(water), blocked(copy);
    writing.writeDebugFile = true;
    blocked.writeDebugFile = true;
    blocked.debugFileName = "no-such-folder/debug";
    // The failed write must change neither the energy, which matches exactly, nor create the
    // missing folder.
    EXPECT_DOUBLE_EQ(blocked.HeatOfFormation(), writing.HeatOfFormation());
    EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
}

TEST(Dumps, OverlapAnalysisShowsEachStep) {
    TestMolecules::ScratchDirectory scratch("analysis");
    auto water = atoms({{8, 0, 0, 0}, {1, 0.9572, 0, 0}, {1, -0.24, 0.927, 0}});
    HuckelCalculator c(water);
    c.writeDebugFile = true;
    c.RunHuckel();
    const Eigen::MatrixXd loewdin = c.orbitals;
    c.DumpOverlapAnalysis();
    const std::string text = readFile("debug");
    EXPECT_EQ(text.rfind("ElecDen\nS:\n", 0), 0u);
    std::size_t at = 0;
    for (const char* section :
         {"\nS=S^(-1/2):\n", "\nS^(-2):\n", "\nOrbs:\n", "\nOrbs':\n", "\nD:\n", "\nD':\n"}) {
        const std::size_t found = text.find(section, at);
        ASSERT_NE(found, std::string::npos) << section;
        at = found + 1;
    }
    // The diagonal of S is one; the orbitals are taken back to the atomic-orbital basis, where
    // they are S-orthonormal.
    const std::size_t diagonal = text.find("S^(-2):\n") + 8;
    EXPECT_EQ(text.substr(diagonal, 11), "   1.000000");
    const Eigen::MatrixXd s = c.OverlapMatrix();
    const Eigen::MatrixXd metric = c.orbitals.transpose() * s * c.orbitals;
    EXPECT_LT((metric - Eigen::MatrixXd::Identity(6, 6)).cwiseAbs().maxCoeff(), 1e-10);
    // The analysis replaces the Loewdin orbitals, so they must differ from the copy taken before
    // it.
    EXPECT_GT((c.orbitals - loewdin).cwiseAbs().maxCoeff(), 1e-3);
}

} // namespace
