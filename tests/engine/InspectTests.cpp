// quilleron-inspect with the engine options: MINDO/3 heat, refusal message and gradient.
#include <array>
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestMolecules.h"

namespace {

std::string run(const std::string& arguments) {
    const std::string command = std::string(INSPECT_EXE) + " " + arguments + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string out;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

void writeFile(const std::string& name, const std::string& text) {
    std::ofstream(name) << text;
}

TEST(Inspect, Mindo3HeatAndGradientOfCaffeine) {
    TestMolecules::ScratchDirectory scratch("inspect");
    const auto line = run("--mindo3 --gradient " SOURCE_DIR "/caffeine.mindo3.xyz");
    const auto j = nlohmann::json::parse(line);
    ASSERT_TRUE(j.contains("mindo3"));
    // MINDO/3-optimised geometry; the established program gives -61.06 kcal/mol there.
    EXPECT_NEAR(j["mindo3"]["heatOfFormation"].get<double>(), -61.06, 1.5);
    EXPECT_TRUE(j["mindo3"]["converged"].get<bool>());
    EXPECT_GT(j["mindo3"]["iterations"].get<int>(), 1);
    EXPECT_LT(j["mindo3"]["energyChange"].get<double>(), 1e-9);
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
    for (double s : sum)
        EXPECT_NEAR(s, 0.0, 1e-8);
    EXPECT_EQ(j["bonds"].size(), 25u);
    // The tool leaves no debug file behind.
    EXPECT_FALSE(std::filesystem::exists("debug"));
}

TEST(Inspect, RefusedAndOddMoleculesStillGetTheirLine) {
    TestMolecules::ScratchDirectory scratch("inspect-odd");
    writeFile("lih.xyz", "2\nlithium hydride\nLi 0 0 0\nH 1.6 0 0\n");
    writeFile("odd.xyz",
              "4\nunknown, heavy and coincident\nXx 0 0 0\n200 1 0 0\nC 5 0 0\nC 5 0 0\n");
    writeFile("nan.xyz", "2\nnot a number\nC nan 0 0\nH 1.09 0 0\n");
    const std::string out = run("--mindo3 --gradient lih.xyz odd.xyz nan.xyz");
    std::vector<nlohmann::json> results;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        results.push_back(nlohmann::json::parse(out.substr(start, end - start)));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["mindo3"]["error"], "MINDO/3 has no parameters for the element Li");
    EXPECT_EQ(results[0]["gradient"]["error"], "MINDO/3 has no parameters for the element Li");
    EXPECT_EQ(results[0]["bonds"].size(), 1u); // Li-H by the distance rule
    EXPECT_TRUE(results[1]["mindo3"].contains("error"));
    EXPECT_TRUE(results[2]["mindo3"].contains("error"));
}

TEST(Inspect, HelpNamesTheEngineOptions) {
    const std::string help = run("--help");
    EXPECT_NE(help.find("--mindo3"), std::string::npos);
    EXPECT_NE(help.find("--gradient"), std::string::npos);
}

} // namespace
