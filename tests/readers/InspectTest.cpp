// quilleron-inspect as scripts use it: one JSON line per file, exit status, messages.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "support/TempFile.h"

namespace {

struct InspectRun {
    int status = -1;
    std::vector<nlohmann::json> lines;
};

InspectRun inspect(const std::string& arguments) {
    InspectRun run;
    const std::string command = std::string(INSPECT_EXE) + " " + arguments + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::string output;
    std::array<char, 4096> chunk;
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        output.append(chunk.data(), n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        run.lines.push_back(nlohmann::json::parse(output.substr(start, end - start)));
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return run;
}

} // namespace

TEST(Inspect, WaterExample) {
    const InspectRun run = inspect(std::string(TEST_DATA_DIR) + "/water.xyz");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    const auto& j = run.lines[0];
    EXPECT_EQ(j["dispatch"], 1);
    EXPECT_EQ(j["frameCount"], 1);
    EXPECT_EQ(j["hasGeometry"], 1);
    EXPECT_EQ(j["bondsFromFile"], 0);
    ASSERT_EQ(j["atoms"].size(), 3u);
    EXPECT_EQ(j["atoms"][0]["atomicNumber"], 8);
    EXPECT_EQ(j["atoms"][1]["atomicNumber"], 1);
    EXPECT_EQ(j["atoms"][2]["atomicNumber"], 1);
    EXPECT_EQ(j["atoms"][1]["y"].get<double>(), 0.757);
    EXPECT_EQ(j["bonds"].size(), 2u);
    for (const char* key : {"lastEnergy", "convergenceFlags", "scanPoints", "graphRows",
                            "hasVibrations", "modes", "hasForces", "forces"})
        EXPECT_TRUE(j.contains(key)) << key;
}

TEST(Inspect, NumbersReadBackToTheSameDouble) {
    const TempFile file("p.xyz", "1\n\nC 0.1 1e-300 -123456.78901234567\n");
    const InspectRun run = inspect(file.path());
    ASSERT_EQ(run.lines.size(), 1u);
    const auto& atom = run.lines[0]["atoms"][0];
    EXPECT_EQ(atom["x"].get<double>(), 0.1);
    EXPECT_EQ(atom["y"].get<double>(), 1e-300);
    EXPECT_EQ(atom["z"].get<double>(), -123456.78901234567);
}

TEST(Inspect, FailedFilesStillGetTheirLineAndStatusOne) {
    const TempFile mol("m.mol", "1 ATOMS 0 BONDS\n1 O 0 0 0 0\n");
    const InspectRun run = inspect("/nonexistent/a.xyz " + mol.path() + " notes.txt");
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.lines[0]["dispatch"], 0);
    EXPECT_EQ(run.lines[0]["file"], "/nonexistent/a.xyz");
    EXPECT_EQ(run.lines[1]["dispatch"], 1);
    EXPECT_EQ(run.lines[1]["bondsFromFile"], 1);
    EXPECT_EQ(run.lines[2]["dispatch"], 0);
    EXPECT_EQ(inspect(std::string(TEST_DATA_DIR) + "/water.xyz").status, 0);
    EXPECT_EQ(inspect("").lines.size(), 0u);
}

// Without --frames: one energy (or null) per frame. With it: every frame in file order.
TEST(Inspect, FrameEnergiesAndFrames) {
    const TempFile file("t.xyz", "2\nenergy=-1.5 eV\nH 0 0 0\nH 0 0 0.74\n"
                                 "2\nno energy here\nH 0 0 0\nH 0 0 0.75\n"
                                 "2\nE=-2.25\nH 0 0 0\nH 0 0 0.76\n");
    const InspectRun plain = inspect(file.path());
    ASSERT_EQ(plain.lines.size(), 1u);
    EXPECT_EQ(plain.lines[0]["frameEnergies"], nlohmann::json::parse("[-1.5, null, -2.25]"));
    EXPECT_FALSE(plain.lines[0].contains("frames"));

    const InspectRun run = inspect("--frames " + file.path());
    ASSERT_EQ(run.lines.size(), 1u);
    const auto& frames = run.lines[0]["frames"];
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0]["energy"].get<double>(), -1.5);
    EXPECT_EQ(frames[0]["energyUnit"], "eV");
    EXPECT_TRUE(frames[1]["energy"].is_null());
    EXPECT_TRUE(frames[1]["energyUnit"].is_null());
    EXPECT_TRUE(frames[2]["energyUnit"].is_null()); // a number without a unit
    EXPECT_EQ(frames[1]["atoms"], nlohmann::json::parse("[[0,0,0],[0,0,0.75]]"));
    EXPECT_EQ(frames[0]["convergence"], nlohmann::json::array());
    EXPECT_TRUE(frames[0]["scanValue"].is_null());
}

TEST(Inspect, FramesOfAnOptimisation) {
    const InspectRun run =
        inspect("--frames " + std::string(TEST_DATA_DIR) + "/output/gaussian_opt.log");
    ASSERT_EQ(run.lines.size(), 1u);
    const auto& j = run.lines[0];
    const auto& frames = j["frames"];
    ASSERT_EQ(frames.size(), j["frameCount"].get<std::size_t>());
    ASSERT_EQ(j["frameEnergies"].size(), frames.size());
    bool sawTable = false;
    for (const auto& frame : frames) {
        EXPECT_EQ(frame["atoms"].size(), j["atoms"].size());
        for (const auto& c : frame["convergence"]) {
            sawTable = true;
            for (const char* key : {"name", "value", "threshold", "converged"})
                EXPECT_TRUE(c.contains(key)) << key;
        }
        if (!frame["energy"].is_null()) {
            EXPECT_EQ(frame["energyUnit"], "hartree");
        }
    }
    EXPECT_TRUE(sawTable);
    EXPECT_EQ(frames.back()["atoms"][0][0].get<double>(), j["atoms"][0]["x"].get<double>());
}
