// quilleron-inspect as scripts use it: one JSON line per file, exit status, messages.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "support/TempFile.h"

namespace {

// A status of -1 means no exit status was read, either because the pipe could not be opened or
// because the process did not exit normally; lines holds one parsed document for each output line.
struct InspectRun {
    int status = -1;
    std::vector<nlohmann::json> lines;
};

InspectRun inspect(const std::string& arguments) {
    InspectRun run;
    // The arguments are pasted into the shell command as given, so one string can carry options
    // and several paths separated by blanks; stderr is discarded so that only the JSON lines are
    // parsed.
    const std::string command = std::string(INSPECT_EXE) + " " + arguments + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::string output;
    std::array<char, 4096> chunk;
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        output.append(chunk.data(), n);
    const int raw = pclose(pipe);
    // pclose returns a wait status, and WEXITSTATUS gives the exit code only when WIFEXITED holds;
    // a run ended by a signal keeps -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::size_t start = 0;
    // Output is split on newlines: "a\nb" gives two lines even without a final newline, because
    // npos makes substr run to the end and then sets start to the size. Empty output gives no
    // lines, and a line that is not JSON makes parse throw, which fails the test.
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
    // A bondsFromFile of 0 together with two bonds means the bonds were derived from the geometry,
    // since an xyz file lists none.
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
    // These keys must be present even for a file with no energies, scans or vibrations.
    for (const char* key : {"lastEnergy", "convergenceFlags", "scanPoints", "graphRows",
                            "hasVibrations", "modes", "hasForces", "forces"})
        EXPECT_TRUE(j.contains(key)) << key;
}

// Each value is exact-compared after the round trip: 0.1 has no exact binary form, 1e-300 lies
// near the bottom of the normal range, and -123456.78901234567 needs 17 significant digits.
TEST(Inspect, NumbersReadBackToTheSameDouble) {
    const TempFile file("p.xyz", "1\n\nC 0.1 1e-300 -123456.78901234567\n");
    const InspectRun run = inspect(file.path());
    ASSERT_EQ(run.lines.size(), 1u);
    const auto& atom = run.lines[0]["atoms"][0];
    EXPECT_EQ(atom["x"].get<double>(), 0.1);
    EXPECT_EQ(atom["y"].get<double>(), 1e-300);
    EXPECT_EQ(atom["z"].get<double>(), -123456.78901234567);
}

// One missing file and one unreadable or unknown argument among three still give a line each, in
// argument order, with exit status 1.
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
    // Status 0 needs every file to be read; an empty argument list gives no lines at all.
    EXPECT_EQ(inspect(std::string(TEST_DATA_DIR) + "/water.xyz").status, 0);
    EXPECT_EQ(inspect("").lines.size(), 0u);
}

// File names are bytes, not always UTF-8 (an old Latin-1 folder): the line still comes, the
// bytes that are not UTF-8 written as U+FFFD, and the file is read.
TEST(Inspect, FileNamesThatAreNotUtf8) {
    // Byte 0xE9 on its own is not valid UTF-8, so the name must still reach the file while being
    // shown with EF BF BD, the UTF-8 form of U+FFFD.
    const TempFile latin1("caf\xe9.xyz", "1\n\nC 0 0 0\n");
    const InspectRun read = inspect(latin1.path());
    EXPECT_EQ(read.status, 0);
    ASSERT_EQ(read.lines.size(), 1u);
    EXPECT_EQ(read.lines[0]["dispatch"], 1);
    const std::string shown = read.lines[0]["file"];
    // find is used rather than equality because the shown path also contains the temporary
    // directory.
    EXPECT_NE(shown.find("caf\xef\xbf\xbd.xyz"), std::string::npos) << shown;

    // Byte 0xFF never occurs in UTF-8; a missing file with such a name still gets its line and
    // status 1.
    const InspectRun missing = inspect("/nonexistent/\xff.xyz");
    EXPECT_EQ(missing.status, 1);
    ASSERT_EQ(missing.lines.size(), 1u);
    EXPECT_EQ(missing.lines[0]["dispatch"], 0);
}

// Each mode's shown intensity and number, always; the spectrum with --spectrum.
TEST(Inspect, ModeIntensitiesAndSpectrum) {
    const std::string gamess = std::string(TEST_DATA_DIR) + "/output/gamess_raman.gms";
    const InspectRun plain = inspect(gamess);
    ASSERT_EQ(plain.lines.size(), 1u);
    const auto& modes = plain.lines[0]["modes"];
    ASSERT_EQ(modes.size(), 3u);
    // 1.600000023841858 is the float nearest to 1.6, widened to double, so this exact check holds
    // only if the stored float is written without being rounded back to 1.6.
    EXPECT_EQ(modes[0]["intensity"].get<double>(), 1.600000023841858); // as printed (float)
    EXPECT_NEAR(modes[0]["intensityKmPerMol"].get<double>(), 1.6 * 42.2561, 1e-5);
    EXPECT_EQ(modes[0]["intensityUnit"], "km/mol");
    EXPECT_EQ(modes[2]["number"], 3);
    EXPECT_EQ(modes[2]["translationOrRotation"], false);
    EXPECT_FALSE(plain.lines[0].contains("spectrum"));

    const InspectRun run = inspect("--spectrum=gaussian:20 " + gamess);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    const auto& spectrum = run.lines[0]["spectrum"];
    EXPECT_EQ(spectrum["lineShape"], "gaussian");
    EXPECT_EQ(spectrum["fwhm"].get<double>(), 20.0);
    EXPECT_EQ(spectrum["scale"].get<double>(), 1.0);
    const auto& points = spectrum["points"];
    // 3900.78 + 200 = 4100.78, rounded up to 4101, so points run from 0 to 4101 inclusive: 4102 of
    // them.
    ASSERT_EQ(points.size(), 4102u); // 0 to 3900.78 + 200 rounded up, every 1 cm^-1
    EXPECT_EQ(points[0][0].get<double>(), 0.0);
    EXPECT_EQ(points[4101][0].get<double>(), 4101.0);
    // At a spacing of 1 cm^-1 the sum of heights approximates the area, which should equal the sum
    // of the three mode intensities, about 109.87, within 1%.
    double area = 0.0;
    for (const auto& p : points)
        area += p[1].get<double>();
    EXPECT_NEAR(area, (1.6 + 0.1 + 0.9) * 42.2561, 0.01 * area); // in km/mol per cm^-1

    const std::string mopac = std::string(TEST_DATA_DIR) + "/output/mopac_force.out";
    // A bare --spectrum gives the defaults, a Lorentzian of full width 30.
    const InspectRun relative = inspect("--spectrum " + mopac);
    ASSERT_EQ(relative.lines.size(), 1u);
    EXPECT_EQ(relative.lines[0]["spectrum"]["lineShape"], "lorentzian");
    EXPECT_EQ(relative.lines[0]["spectrum"]["fwhm"].get<double>(), 30.0);
    const auto& mopacModes = relative.lines[0]["modes"];
    EXPECT_EQ(mopacModes[0]["intensityUnit"], "relative (MOPAC)");
    // MOPAC's intensities are relative, so the strongest mode, here index 1, is scaled to exactly
    // 1.
    EXPECT_NEAR(mopacModes[1]["intensityKmPerMol"].get<double>(), 1.0, 1e-12); // the strongest
    // A width given without a shape changes only the width.
    EXPECT_EQ(inspect("--spectrum:12.5 " + mopac).lines[0]["spectrum"]["fwhm"].get<double>(), 12.5);

    // An unknown shape, a width of 0.5, a width that is not a number, an empty width and a longer
    // option name are each refused with status 2, and no line is written.
    for (const char* bad : {"--spectrum=cauchy", "--spectrum:0.5", "--spectrum:wide",
                            "--spectrum=gaussian:", "--spectrums"}) {
        SCOPED_TRACE(bad);
        const InspectRun refused = inspect(std::string(bad) + " " + gamess);
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(refused.lines.empty());
    }
}

// Without --frames: one energy (or null) per frame. With it: every frame in file order.
TEST(Inspect, FrameEnergiesAndFrames) {
    // There are three frames: one with a value and a unit, one with no energy, and one with a
    // value but no unit.
    const TempFile file("t.xyz", "2\nenergy=-1.5 eV\nH 0 0 0\nH 0 0 0.74\n"
                                 "2\nno energy here\nH 0 0 0\nH 0 0 0.75\n"
                                 "2\nE=-2.25\nH 0 0 0\nH 0 0 0.76\n");
    const InspectRun plain = inspect(file.path());
    ASSERT_EQ(plain.lines.size(), 1u);
    EXPECT_EQ(plain.lines[0]["frameEnergies"], nlohmann::json::parse("[-1.5, null, -2.25]"));
    // Without --frames only the per-frame energies are given, with null where a frame has none.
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
    // Frame atoms are bare coordinate triples, unlike the top-level atom objects.
    EXPECT_EQ(frames[1]["atoms"], nlohmann::json::parse("[[0,0,0],[0,0,0.75]]"));
    // These keys are present in every frame even when an xyz file cannot fill them.
    EXPECT_EQ(frames[0]["convergence"], nlohmann::json::array());
    EXPECT_TRUE(frames[0]["scanValue"].is_null());
}

// A level the file prints as stars is unknown: null in its place among the numbers.
TEST(Inspect, UnknownOrbitalLevelsAreNull) {
    const InspectRun run =
        inspect("--orbitals " + std::string(TEST_DATA_DIR) + "/output/gaussian_pop_full.log");
    ASSERT_EQ(run.lines.size(), 1u);
    const auto& sets = run.lines[0]["orbitals"]["sets"];
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]["energies"],
              nlohmann::json::parse("[null, -104.89345, -104.8934, -0.61234, 0.21, 0.35, 0.52]"));
    EXPECT_EQ(sets[0]["homo"], 4);
}

TEST(Inspect, FramesOfAnOptimisation) {
    const InspectRun run =
        inspect("--frames " + std::string(TEST_DATA_DIR) + "/output/gaussian_opt.log");
    ASSERT_EQ(run.lines.size(), 1u);
    const auto& j = run.lines[0];
    const auto& frames = j["frames"];
    ASSERT_EQ(frames.size(), j["frameCount"].get<std::size_t>());
    ASSERT_EQ(j["frameEnergies"].size(), frames.size());
    // sawTable makes sure at least one frame carried a convergence table, so the key checks below
    // are not run vacuously.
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
    // The top-level geometry must be the last frame's, so its first x matches exactly.
    EXPECT_EQ(frames.back()["atoms"][0][0].get<double>(), j["atoms"][0]["x"].get<double>());
}

namespace {

// The lines are written a member at a time; they must be exactly what serialising the whole
// document at once gives (the form the inspector always printed).
TEST(Inspect, StreamedLinesAreTheDocumentsOwnCompactForm) {
    const std::string data = TEST_DATA_DIR;
    // All options are given together on four files, and each path is single-quoted for the shell.
    const std::string command = std::string(INSPECT_EXE) +
                                " --frames --spectrum=gaussian:20 --mindo3 --gradient '" + data +
                                "/water.xyz' '" + data + "/output/gamess_raman.gms' '" + data +
                                "/output/mopac_force.out' '" + data + "/measure.xyz' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> chunk;
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        output.append(chunk.data(), n);
    pclose(pipe);
    std::size_t start = 0, lines = 0;
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        // Every line, the last one included, must end with a newline.
        ASSERT_NE(end, std::string::npos) << "every line ends";
        const std::string line = output.substr(start, end - start);
        // Parsing into ordered_json and dumping again must give back the same text, so member
        // order, compact separators and number digits all have to match the dump.
        EXPECT_EQ(nlohmann::ordered_json::parse(line).dump(), line);
        ++lines;
        start = end + 1;
    }
    // There is one line for each of the four files.
    EXPECT_EQ(lines, 4u);
}

} // namespace
