// quilleron-inspect with the engine options: MINDO/3 heat, refusal message and gradient.
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestMolecules.h"
#include "semiempirical/Mindo3Calculator.h"

namespace {

// Runs the inspect executable through the shell with stderr discarded and returns all of its
// stdout. If the pipe cannot be opened the result is an empty string, which makes a later JSON
// parse throw.
std::string run(const std::string& arguments) {
    const std::string command = std::string(INSPECT_EXE) + " " + arguments + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string out;
    std::array<char, 4096> buffer{};
    std::size_t n;
    // Reads 4096-byte chunks until fread returns 0 at the end of the output. pclose then waits for
    // the process, and its exit status is ignored.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

void writeFile(const std::string& name, const std::string& text) {
    // A relative name resolves in the current directory, where the command started by run also
    // looks for it.
    std::ofstream(name) << text;
}

TEST(Inspect, Mindo3HeatAndGradientOfCaffeine) {
    TestMolecules::ScratchDirectory scratch("inspect");
    // --mindo3 and --gradient together give one JSON line with mindo3, gradient and bonds keys.
    const auto line = run("--mindo3 --gradient " SOURCE_DIR "/caffeine.mindo3.xyz");
    const auto j = nlohmann::json::parse(line);
    ASSERT_TRUE(j.contains("mindo3"));
    // MINDO/3-optimised geometry; the established program gives -61.06 kcal/mol there.
    EXPECT_NEAR(j["mindo3"]["heatOfFormation"].get<double>(), -61.06, 1.5);
    EXPECT_TRUE(j["mindo3"]["converged"].get<bool>());
    EXPECT_GT(j["mindo3"]["iterations"].get<int>(), 1);
    EXPECT_LT(j["mindo3"]["energyChange"].get<double>(), 1e-9);
    // One row per atom of caffeine, each with three components.
    ASSERT_EQ(j["gradient"].size(), 24u);
    // An optimised geometry: small forces that still sum to zero.
    double sum[3] = {0, 0, 0};
    for (const auto& row : j["gradient"]) {
        ASSERT_EQ(row.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            sum[k] += row[static_cast<std::size_t>(k)].get<double>();
            EXPECT_LT(std::fabs(row[static_cast<std::size_t>(k)].get<double>()), 5.0);
        }
    }
    // Each Cartesian direction sums to zero within 1e-8, since a shift of the whole molecule
    // changes no energy.
    for (double s : sum)
        EXPECT_NEAR(s, 0.0, 1e-8);
    // Caffeine has 25 bonds.
    EXPECT_EQ(j["bonds"].size(), 25u);
    // The tool leaves no debug file behind.
    EXPECT_FALSE(std::filesystem::exists("debug"));
}

TEST(Inspect, RefusedAndOddMoleculesStillGetTheirLine) {
    TestMolecules::ScratchDirectory scratch("inspect-odd");
    writeFile("lih.xyz", "2\nlithium hydride\nLi 0 0 0\nH 1.6 0 0\n");
    // An unknown symbol, the number 200 written as a symbol, and two carbons on the same point.
    writeFile("odd.xyz",
              "4\nunknown, heavy and coincident\nXx 0 0 0\n200 1 0 0\nC 5 0 0\nC 5 0 0\n");
    writeFile("nan.xyz", "2\nnot a number\nC nan 0 0\nH 1.09 0 0\n");
    // Three files in one run must give three lines in input order, including for molecules that
    // are refused.
    const std::string out = run("--mindo3 --gradient lih.xyz odd.xyz nan.xyz");
    std::vector<nlohmann::json> results;
    std::size_t start = 0;
    // Splits at each newline; text after the final newline is not parsed.
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        results.push_back(nlohmann::json::parse(out.substr(start, end - start)));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["mindo3"]["error"], "MINDO/3 has no parameters for the element Li");
    EXPECT_EQ(results[0]["gradient"]["error"], "MINDO/3 has no parameters for the element Li");
    // Bonds come from distances, so they are reported even when MINDO/3 refuses the molecule.
    EXPECT_EQ(results[0]["bonds"].size(), 1u); // Li-H by the distance rule
    EXPECT_TRUE(results[1]["mindo3"].contains("error"));
    EXPECT_TRUE(results[2]["mindo3"].contains("error"));
}

// Parses each newline-terminated line of output as one JSON object; a trailing unterminated
// fragment is ignored.
std::vector<nlohmann::json> jsonLines(const std::string& out) {
    std::vector<nlohmann::json> results;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        results.push_back(nlohmann::json::parse(out.substr(start, end - start)));
    return results;
}

TEST(Inspect, OptimisedGeometryAndItsFrequencies) {
    TestMolecules::ScratchDirectory scratch("inspect-optimise");
    writeFile("water.xyz", "3\nbent a little off\nO 0.02 -0.01 0.03\nH 1.01 0.05 -0.02\n"
                           "H -0.3 0.9 0.1\n");
    writeFile("carbon.xyz", "1\none atom\nC 0 0 0\n");
    // One line per file: water is optimised and analysed, while the single carbon is refused by
    // both steps.
    const auto results = jsonLines(run("--optimise --frequencies water.xyz carbon.xyz"));
    ASSERT_EQ(results.size(), 2u);
    const auto& optimised = results[0]["optimised"];
    EXPECT_TRUE(optimised["converged"].get<bool>());
    EXPECT_GT(optimised["steps"].get<int>(), 2);
    EXPECT_LT(optimised["gradientNorm"].get<double>(), 0.1);
    EXPECT_NEAR(optimised["heatOfFormation"].get<double>(), -53.6, 0.1);
    ASSERT_EQ(optimised["atoms"].size(), 3u);
    const auto& o = optimised["atoms"][0];
    const auto& h = optimised["atoms"][1];
    const double oh =
        std::hypot(h[0].get<double>() - o[0].get<double>(), h[1].get<double>() - o[1].get<double>(),
                   h[2].get<double>() - o[2].get<double>());
    EXPECT_NEAR(oh, 0.949, 0.005); // the MINDO/3 O-H bond
    // At the optimum: three real frequencies, each mode a unit vector over the three atoms.
    const auto& harmonic = results[0]["harmonic"];
    EXPECT_TRUE(harmonic["stationary"].get<bool>());
    // A non-linear three-atom molecule has 3 * 3 - 6 = 3 vibrations.
    ASSERT_EQ(harmonic["frequencies"].size(), 3u);
    EXPECT_NEAR(harmonic["frequencies"][0].get<double>(), 1577.6, 20.0);
    EXPECT_NEAR(harmonic["frequencies"][2].get<double>(), 4023.2, 80.0);
    ASSERT_EQ(harmonic["modes"].size(), 3u);
    // Each mode lists one three-component displacement per atom; all nine squares sum to 1.
    for (const auto& mode : harmonic["modes"]) {
        ASSERT_EQ(mode.size(), 3u);
        double squared = 0.0;
        for (const auto& d : mode)
            for (const auto& component : d)
                squared += component.get<double>() * component.get<double>();
        EXPECT_NEAR(squared, 1.0, 1e-9);
    }
    EXPECT_EQ(results[1]["optimised"]["error"], "this needs at least 2 atoms; the molecule has 1");
    EXPECT_EQ(results[1]["harmonic"]["error"], "this needs at least 2 atoms; the molecule has 1");
    EXPECT_FALSE(std::filesystem::exists("debug"));
}

TEST(Inspect, ChargeAndDebugFile) {
    TestMolecules::ScratchDirectory scratch("inspect-charge");
    writeFile("hydroxyl.xyz", "2\nOH\nO 0 0 0\nH 0.97 0 0\n");
    // OH is a radical; OH- is a closed shell.
    auto radical = jsonLines(run("--mindo3 --optimise --frequencies hydroxyl.xyz"));
    ASSERT_EQ(radical.size(), 1u);
    // Oxygen's 6 valence electrons plus hydrogen's 1 give 7, an odd count, so all three requested
    // results carry the same refusal.
    const std::string odd =
        "odd number of electrons (7 valence electrons at charge 0): only closed shells are "
        "computed";
    EXPECT_EQ(radical[0]["mindo3"]["error"], odd);
    EXPECT_EQ(radical[0]["optimised"]["error"], odd);
    EXPECT_EQ(radical[0]["harmonic"]["error"], odd);
    // Charge -1 adds an electron, making 8 and a closed shell. The tool's heat must match a
    // calculator given the same geometry and charge directly.
    auto anion = jsonLines(run("--charge -1 --mindo3 --frequencies --debug-file hydroxyl.xyz"));
    ASSERT_EQ(anion.size(), 1u);
    EXPECT_TRUE(anion[0]["mindo3"]["converged"].get<bool>());
    Mindo3Calculator direct(TestMolecules::atoms({{8, 0, 0, 0}, {1, 0.97, 0, 0}}));
    direct.charge = -1;
    EXPECT_NEAR(anion[0]["mindo3"]["heatOfFormation"].get<double>(), direct.HeatOfFormation(),
                1e-9);
    // A diatomic has 3 * 2 - 5 = 1 vibration.
    EXPECT_EQ(anion[0]["harmonic"]["frequencies"].size(), 1u);
    // Asked for, the debug file holds the matrices of the last SCF.
    std::ifstream debug("debug");
    std::string first;
    std::getline(debug, first);
    EXPECT_EQ(first, "MINDO/3");
    // A charge that is not a number makes the tool print nothing on stdout.
    EXPECT_EQ(run("--charge one hydroxyl.xyz"), "");
}

TEST(Inspect, HelpNamesTheEngineOptions) {
    // The help text must mention each of the engine options listed.
    const std::string help = run("--help");
    for (const char* option :
         {"--mindo3", "--gradient", "--optimise", "--frequencies", "--charge", "--debug-file"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

} // namespace
