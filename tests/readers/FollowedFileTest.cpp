// Following a growing file: real outputs written in chunks cut at arbitrary bytes (inside
// tables too), polled after each chunk. Only whole frames may appear, each equal to the frame
// of the whole-file read, and the end must equal reading the whole file.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "model/Grid.h"
#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "readers/FollowedFile.h"
#include "readers/FormatDispatch.h"
#include "support/TempFile.h"
#include "tests/support/Prerequisites.h"

namespace {

namespace fs = std::filesystem;
using Change = FollowedFile::Change;

const std::string realDataDir = std::string(SHARED_DATA_DIR) + "/realdata";

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void append(const std::string& path, std::string_view bytes) {
    std::FILE* out = std::fopen(path.c_str(), "ab");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

Molecule wholeRead(const std::string& path) {
    Molecule m;
    int bondsOff = 1;
    readMoleculeFile(m, path, bondsOff);
    return m;
}

bool sameEnergy(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

void expectSameFrame(const Frame& got, const Frame& whole, std::size_t k, bool complete) {
    SCOPED_TRACE("frame " + std::to_string(k));
    ASSERT_EQ(got.positions.size(), whole.positions.size());
    for (std::size_t i = 0; i < got.positions.size(); ++i) {
        EXPECT_EQ(got.positions[i].x, whole.positions[i].x);
        EXPECT_EQ(got.positions[i].y, whole.positions[i].y);
        EXPECT_EQ(got.positions[i].z, whole.positions[i].z);
    }
    EXPECT_EQ(got.jobStep, whole.jobStep);
    // What the file prints after a frame may still be to come; what is there is right.
    if (complete || !std::isnan(got.energy)) {
        EXPECT_TRUE(sameEnergy(got.energy, whole.energy)) << got.energy << " " << whole.energy;
        EXPECT_EQ(got.energyUnit, whole.energyUnit);
    }
    if (complete || !got.convergence.empty()) {
        ASSERT_EQ(got.convergence.size(), whole.convergence.size());
        for (std::size_t c = 0; c < got.convergence.size(); ++c) {
            EXPECT_EQ(got.convergence[c].name, whole.convergence[c].name);
            EXPECT_TRUE(sameEnergy(got.convergence[c].value, whole.convergence[c].value));
            EXPECT_EQ(got.convergence[c].converged, whole.convergence[c].converged);
        }
    }
    if (complete || !std::isnan(got.scanValue)) {
        EXPECT_TRUE(sameEnergy(got.scanValue, whole.scanValue));
    }
}

void expectSameOrbitals(const Molecule& got, const Molecule& whole) {
    ASSERT_EQ(got.orbitals == nullptr, whole.orbitals == nullptr);
    if (!whole.orbitals)
        return;
    const Orbitals& a = *got.orbitals;
    const Orbitals& b = *whole.orbitals;
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.warning, b.warning);
    EXPECT_EQ(a.convention, b.convention);
    EXPECT_EQ(a.basis.functionCount, b.basis.functionCount);
    ASSERT_EQ(a.sets.size(), b.sets.size());
    for (std::size_t s = 0; s < a.sets.size(); ++s) {
        SCOPED_TRACE("orbital set " + std::to_string(s));
        EXPECT_EQ(a.sets[s].spin, b.sets[s].spin);
        ASSERT_EQ(a.sets[s].energies.size(), b.sets[s].energies.size());
        for (std::size_t k = 0; k < a.sets[s].energies.size(); ++k)
            EXPECT_TRUE(sameEnergy(a.sets[s].energies[k], b.sets[s].energies[k])) << k;
        EXPECT_EQ(a.sets[s].occupations, b.sets[s].occupations);
        EXPECT_EQ(a.sets[s].homo, b.sets[s].homo);
        ASSERT_EQ(a.sets[s].coefficients.rows(), b.sets[s].coefficients.rows());
        ASSERT_EQ(a.sets[s].coefficients.cols(), b.sets[s].coefficients.cols());
        EXPECT_TRUE(a.sets[s].coefficients == b.sets[s].coefficients);
    }
}

void expectSameDocument(const Molecule& got, const Molecule& whole) {
    ASSERT_EQ(got.frames.size(), whole.frames.size());
    EXPECT_EQ(got.frameCount, whole.frameCount);
    for (std::size_t k = 0; k < got.frames.size(); ++k)
        expectSameFrame(got.frames[k], whole.frames[k], k, true);
    ASSERT_EQ(got.atoms.size(), whole.atoms.size());
    for (std::size_t i = 0; i < got.atoms.size(); ++i) {
        EXPECT_EQ(got.atoms[i].atomicNumber, whole.atoms[i].atomicNumber);
        EXPECT_EQ(got.atoms[i].x, whole.atoms[i].x);
        EXPECT_EQ(got.atoms[i].z, whole.atoms[i].z);
        EXPECT_EQ(got.atoms[i].charge, whole.atoms[i].charge);
    }
    EXPECT_EQ(got.lastEnergy, whole.lastEnergy);
    EXPECT_EQ(got.convergenceFlags, whole.convergenceFlags);
    ASSERT_EQ(got.modes.size(), whole.modes.size());
    EXPECT_EQ(got.modesFrame, whole.modesFrame);
    for (std::size_t j = 0; j < got.modes.size(); ++j) {
        // Turned (Gaussian) displacements need the tables of their step, cut or not.
        const auto& a = got.modes[j].displacements;
        const auto& b = whole.modes[j].displacements;
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].x, b[i].x);
            EXPECT_EQ(a[i].y, b[i].y);
        }
    }
    EXPECT_EQ(got.forces.size(), whole.forces.size());
    for (std::size_t k = 0; k < got.frames.size(); ++k)
        EXPECT_EQ(got.frames[k].forces.size(), whole.frames[k].forces.size()) << "frame " << k;
    EXPECT_EQ(got.scanCoordinate, whole.scanCoordinate);
    EXPECT_EQ(got.shownFrame, whole.shownFrame);
    expectSameOrbitals(got, whole);
}

// Cut points: random ones, and some inside every geometry table, convergence table, basis
// and orbital block.
std::set<std::size_t> cutPoints(const std::string& text, unsigned seed, std::size_t meanChunk) {
    std::set<std::size_t> cuts;
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> chunk(1, 2 * meanChunk);
    for (std::size_t at = chunk(random); at < text.size(); at += chunk(random))
        cuts.insert(at);
    for (const char* heading :
         {"orientation:", "COORDINATES OF ALL ATOMS", "CARTESIAN COORDINATES",
          "Item               Value", "Optimized Parameters", "ATOMIC BASIS SET", "EIGENVECTORS",
          "general basis input", "Orbital Coefficients:"})
        for (std::size_t at = text.find(heading); at != std::string::npos;
             at = text.find(heading, at + 1))
            for (std::size_t inside : {at + 5, at + 250, at + 600, at + 5000})
                if (inside < text.size())
                    cuts.insert(inside);
    return cuts;
}

// `replaced`: a poorer kind of Gaussian orientation table gives frames until a better kind
// appears and takes their place, so only the end can equal the whole-file read.
void followInChunks(const std::string& source, unsigned seed, std::size_t meanChunk,
                    bool replaced = false) {
    SCOPED_TRACE(source);
    const std::string text = fileText(source);
    ASSERT_FALSE(text.empty());
    const Molecule whole = wholeRead(source);
    ASSERT_FALSE(whole.frames.empty());

    const TempFile growing("growing" + fs::path(source).extension().string(), "");
    FollowedFile followed(growing.path());
    Molecule m;
    EXPECT_EQ(followed.poll(m, SIZE_MAX), Change::restarted); // the first poll
    std::size_t written = 0, appended = 0;
    std::set<std::size_t> frameCountsSeen;
    std::set<std::size_t> cuts = cutPoints(text, seed, meanChunk);
    cuts.insert(text.size());
    for (const std::size_t cut : cuts) {
        append(growing.path(), std::string_view(text).substr(written, cut - written));
        written = cut;
        const Change change = followed.poll(m, SIZE_MAX);
        ASSERT_NE(change, Change::failed) << followed.error();
        ASSERT_NE(change, Change::restarted) << "at byte " << cut;
        appended += change == Change::appended;
        frameCountsSeen.insert(m.frames.size());
        // Only whole frames, each as the whole-file read has it, and `atoms` shows the last.
        ASSERT_LE(m.frames.size(), whole.frames.size()) << "at byte " << cut;
        for (std::size_t k = 0; k < m.frames.size() && !replaced; ++k)
            expectSameFrame(m.frames[k], whole.frames[k], k, false);
        if (!m.frames.empty()) {
            ASSERT_EQ(m.frames.back().positions.size(), m.atoms.size()) << "at byte " << cut;
            for (std::size_t i = 0; i < m.atoms.size(); ++i)
                ASSERT_EQ(m.atoms[i].z, m.frames.back().positions[i].z) << "at byte " << cut;
        }
        EXPECT_EQ(m.frameCount, static_cast<int>(m.frames.size()));
        if (testing::Test::HasFailure())
            return;
    }
    // Frames came in as the file grew, not all at the end.
    EXPECT_GT(appended, 0u);
    if (whole.frames.size() > 1) {
        EXPECT_GT(frameCountsSeen.size(), 2u);
    }
    EXPECT_EQ(followed.poll(m, SIZE_MAX), Change::none);
    expectSameDocument(m, whole);
}

class FollowRealOutput : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!fs::is_directory(realDataDir))
            GTEST_SKIP() << "no real output files in " << realDataDir;
    }
};

TEST_P(FollowRealOutput, OnlyWholeFramesAppearAndTheEndEqualsAWholeRead) {
    followInChunks(realDataDir + "/" + GetParam(), 7u, 2500);
}

INSTANTIATE_TEST_SUITE_P(Corpus, FollowRealOutput,
                         testing::Values("Gaussian/dvb_gopt.out", "Gaussian/BSL_opt_freq_DFT.out",
                                         "Gaussian/relaxed_PES_testCO2.log",
                                         "Gaussian/water_zmatrix_nosym.log",
                                         "Gaussian/irc_point.log", // CR LF
                                         "GAMESS/dvb_gopt_a.out", "GAMESS/h2o.log",
                                         "MOPAC/dvb_gopt.out", "MOPAC/h2o.out"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Our own files: frames of an XYZ trajectory with energies, and Gaussian Z-matrix frames that
// give way to standard-orientation ones (frames leave the list while the file grows), cut in
// chunks of a few bytes.
TEST(FollowedFile, OwnFilesInSmallChunks) {
    for (const char* name : {"xyz/energies.xyz", "output/gaussian_standard_only.log",
                             "output/gamess_freq.gms", "output/mopac_opt.mop"})
        for (unsigned seed : {1u, 2u, 3u})
            followInChunks(std::string(TEST_DATA_DIR) + "/" + name, seed, 40,
                           std::string(name) == "output/gaussian_standard_only.log");
}

// Q-Chem and NWChem optimisations and dynamics: frames, energies, optimiser tables and
// gradients (NWChem's dynamics frames come from its gradient tables).
TEST(FollowedFile, QChemAndNwchemOutputs) {
    const std::string programs = std::string(SHARED_DATA_DIR) + "/programs/";
    if (!fs::is_directory(programs))
        GTEST_SKIP() << "no program outputs in " << programs;
    for (const char* name : {"QChem/QChem5.4__dvb_gopt.out", "QChem/QChem5.4__dvb_ir.out",
                             "NWChem/NWChem7.0__dvb_gopt_ks.out",
                             "NWChem/NWChem7.0__dvb_bomd_ks.out", "NWChem/NWChem7.0__dvb_ir.out"})
        followInChunks(programs + name, 11u, 2500);
}

// A budget per poll: a complete file is taken in over many polls, `pending` until the end.
TEST(FollowedFile, ByteBudgetSpreadsTheReadOverPolls) {
    const std::string source = std::string(TEST_DATA_DIR) + "/output/gaussian_opt.log";
    const TempFile copy("copy.log", fileText(source));
    FollowedFile followed(copy.path());
    Molecule m;
    std::size_t polls = 0;
    Change change = followed.poll(m, 512);
    EXPECT_EQ(change, Change::restarted);
    while (followed.pending() && polls < 10000) {
        change = followed.poll(m, 512);
        ASSERT_NE(change, Change::failed);
        ++polls;
    }
    EXPECT_GT(polls, fileText(source).size() / 1024);
    EXPECT_FALSE(followed.pending());
    expectSameDocument(m, wholeRead(source));
}

// Printed basis sets and orbitals, cut inside their blocks as they are written or by the
// budget of a poll: the end has the orbitals of a whole read (a restricted set of Gaussian
// and of GAMESS, an unrestricted one of GAMESS, our own Gaussian window and fused energies).
TEST(FollowedFile, PrintedOrbitalsCutAnywhere) {
    std::vector<std::string> files{std::string(TEST_DATA_DIR) + "/output/gaussian_pop_full.log",
                                   std::string(TEST_DATA_DIR) + "/output/gaussian_pop_regular.log"};
    const std::string shared = std::string(SHARED_DATA_DIR) + "/";
    for (const char* name : {"orbitals/Gaussian09_dvb_sp.out", "orbitals/GAMESS-US2018_dvb_sp.out",
                             "sweep/GAMESS/cclib__GAMESS__basicGAMESS-US2018__dvb_un_sp.out.log"})
        if (fs::exists(shared + name))
            files.push_back(shared + name);
    for (const std::string& source : files) {
        ASSERT_TRUE(wholeRead(source).orbitals);
        ASSERT_TRUE(wholeRead(source).orbitals->sets.front().hasCoefficients()) << source;
        followInChunks(source, 5u, 3000);
        if (testing::Test::HasFailure())
            return;
        SCOPED_TRACE(source + " with a budget per poll");
        const TempFile copy("copy.log", fileText(source));
        FollowedFile followed(copy.path());
        Molecule m;
        followed.poll(m, 2000);
        for (int polls = 0; followed.pending() && polls < 100000; ++polls)
            ASSERT_NE(followed.poll(m, 2000), Change::failed);
        expectSameDocument(m, wholeRead(source));
    }
}

// A file that shrinks, is replaced, or is written over in place is read again from the start.
TEST(FollowedFile, ShrunkReplacedOrRewrittenFilesAreReadAgain) {
    const std::string text = "2\nenergy=-1 eV\nH 0 0 0\nH 0 0 0.7\n"
                             "2\nenergy=-2 eV\nH 0 0 0\nH 0 0 0.8\n";
    const TempFile file("run.xyz", text);
    FollowedFile followed(file.path());
    Molecule m;
    ASSERT_EQ(followed.poll(m, SIZE_MAX), Change::restarted);
    ASSERT_EQ(m.frames.size(), 2u);
    EXPECT_EQ(followed.poll(m, SIZE_MAX), Change::none);

    // Shrunk to its first frame.
    std::filesystem::resize_file(file.path(), text.size() / 2);
    EXPECT_EQ(followed.poll(m, SIZE_MAX), Change::restarted);
    ASSERT_EQ(m.frames.size(), 1u);
    EXPECT_EQ(m.frames[0].energy, -1.0);

    // Replaced by another file under the same name.
    const std::string other = file.path() + ".new";
    {
        std::ofstream out(other, std::ios::binary);
        out << "1\nenergy=-5 eV\nO 1 2 3\n1\nenergy=-6 eV\nO 1 2 4\n1\nenergy=-7 eV\nO 1 2 5\n";
    }
    std::filesystem::rename(other, file.path());
    EXPECT_EQ(followed.poll(m, SIZE_MAX), Change::restarted);
    ASSERT_EQ(m.frames.size(), 3u);
    EXPECT_EQ(m.atoms.size(), 1u);
    EXPECT_EQ(m.atoms[0].z, 5.0);

    // Written over in place, longer than before: its first bytes differ.
    {
        std::ofstream out(file.path(), std::ios::binary | std::ios::in);
        out << "1\nenergy=-8 eV\nN 1 2 3\n1\nenergy=-9 eV\nN 1 2 4\n1\nenergy=-9.5 eV\nN 1 2 6\n"
               "1\n\nN 0 0 0\n";
    }
    EXPECT_EQ(followed.poll(m, SIZE_MAX), Change::restarted);
    ASSERT_EQ(m.frames.size(), 4u);
    EXPECT_EQ(m.atoms[0].atomicNumber, 7);

    // Gone: the document stays as it was.
    std::filesystem::remove(file.path());
    EXPECT_EQ(followed.poll(m, SIZE_MAX), Change::failed);
    EXPECT_NE(followed.error().find(file.path()), std::string::npos);
    EXPECT_EQ(m.frames.size(), 4u);
}

// ORCA outputs as they are written: an optimisation, a scan of fixed geometries and a
// frequency run of the shared data in chunks of about 2500 bytes, and our own relaxed scan
// and two-job file in chunks of a few bytes, cut inside every table.
TEST(FollowedFile, OrcaOutputs) {
    for (const char* name : {"output/orca/relaxed_scan.out", "output/orca/two_jobs.out"})
        for (unsigned seed : {1u, 2u})
            followInChunks(std::string(TEST_DATA_DIR) + "/" + name, seed, 40);
    const std::string orcaDir = std::string(SHARED_DATA_DIR) + "/programs/ORCA";
    if (!fs::is_directory(orcaDir))
        GTEST_SKIP() << "no ORCA outputs in " << orcaDir;
    for (const char* name : {"ORCA5.0__dvb_gopt.out", "ORCA5.0__dvb_scan_unrelaxed.out",
                             "ORCA5.0__dvb_ir.out", "ORCA5.0__dvb_sp_un.out"})
        followInChunks(orcaDir + "/" + name, 7u, 2500);
}

// Another run of the same job: the same text up to `from`, then every number with a
// fraction has other digits after its point (other coordinates, energies, gradients, grid
// values), each line as long as before.
std::string otherRunFrom(const std::string& text, std::size_t from) {
    std::string run = text;
    bool fraction = false;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const char c = run[i];
        const bool digit = c >= '0' && c <= '9';
        if (i >= from && fraction && digit)
            run[i] = static_cast<char>('0' + (c - '0' + 3) % 10);
        if (c == '.')
            fraction = i > 0 && run[i - 1] >= '0' && run[i - 1] <= '9';
        else if (!digit)
            fraction = false;
    }
    return run;
}

// Written over from its start as `>` does: truncated, same file.
void writeOver(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::uint64_t inodeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return static_cast<std::uint64_t>(info.st_ino);
}

// An XYZ trajectory of a 150-atom cluster: each frame longer than the first bytes the
// follower compares.
std::string clusterTrajectory(int frames) {
    std::string text;
    char line[96];
    for (int k = 0; k < frames; ++k) {
        text += "150\n";
        std::snprintf(line, sizeof line, "energy=%.6f eV\n", -100.0 - 0.125 * k);
        text += line;
        for (int i = 0; i < 150; ++i) {
            std::snprintf(line, sizeof line, "C %12.6f %12.6f %12.6f\n", 1.5 * (i % 6),
                          1.5 * (i / 6 % 5) + 0.01 * k, 1.5 * (i / 30) - 0.02 * k);
            text += line;
        }
    }
    return text;
}

// A job run again with `>` into the file being followed: the same banner and first frame,
// other frames after it, and by the next poll already longer than the first run was. The
// document must be the second run alone, not the first run's frames with the second's end.
TEST(FollowedFile, ARunWrittenAgainIntoTheSameFileIsReadFromItsStart) {
    struct Case {
        std::string name, text;
        const char* firstRunEndsAt; // the heading that the first run had not yet written...
        int occurrence;             // ...at this occurrence (1-based)
        const char* otherFrom;      // where the second run starts to differ
    };
    std::vector<Case> cases{{"trajectory.xyz", clusterTrajectory(5), "150\nenergy=-100.375", 1,
                             "150\nenergy=-100.125"}};
    const std::string orca = std::string(SHARED_DATA_DIR) + "/programs/ORCA/ORCA5.0__dvb_gopt.out";
    if (fs::exists(orca))
        cases.push_back({"job.out", fileText(orca), "CARTESIAN COORDINATES (ANGSTROEM)", 3,
                         "GEOMETRY OPTIMIZATION CYCLE   2"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t cut = 0;
        for (int n = 0; n < c.occurrence; ++n)
            cut = c.text.find(c.firstRunEndsAt, cut + (n > 0));
        const std::size_t differs = c.text.find(c.otherFrom);
        ASSERT_NE(cut, std::string::npos);
        ASSERT_NE(differs, std::string::npos);
        ASSERT_GT(differs, 4096u) << "the runs' first bytes must be the same";
        const std::string second = otherRunFrom(c.text, differs);

        const TempFile file(c.name, c.text.substr(0, cut));
        FollowedFile followed(file.path());
        Molecule m;
        ASSERT_EQ(followed.poll(m, SIZE_MAX), Change::restarted);
        ASSERT_GE(m.frames.size(), 2u);
        const std::uint64_t inode = inodeOf(file.path());
        writeOver(file.path(), second);
        ASSERT_EQ(inodeOf(file.path()), inode);
        EXPECT_EQ(followed.poll(m, SIZE_MAX), Change::restarted);
        expectSameDocument(m, wholeRead(file.path()));
        // From then on it grows as any run does.
        EXPECT_EQ(followed.poll(m, SIZE_MAX), Change::none);
    }
}

// Formats read whole (a cube regenerated for another orbital on the same grid, a formatted
// checkpoint file of fixed-width fields) rewritten without a change of size, and beyond the
// first bytes only: read again once they hold still. Also when the rewrite keeps the time
// (a write within one tick of the clock), and not when the file is only touched.
TEST(FollowedFile, AFileReadWholeIsReadAgainWhenRewrittenAtTheSameSize) {
    const std::string orbitals = std::string(SHARED_DATA_DIR) + "/orbitals/";
    for (const char* name : {"aelta.cube", "Gaussian16_dvb_sp.fchk"}) {
        SCOPED_TRACE(name);
        REQUIRE_SHARED_FILE(orbitals + name);
        const std::string first = fileText(orbitals + name);
        const std::string second = otherRunFrom(first, 4096);
        ASSERT_EQ(first.size(), second.size());
        const TempFile file(name, first);
        FollowedFile followed(file.path());
        Molecule m;
        ASSERT_EQ(followed.poll(m, SIZE_MAX), Change::restarted);

        const auto expectReadAgain = [&](const std::string& text) {
            writeOver(file.path(), text);
            Change change = Change::none;
            for (int polls = 0; polls < 3 && change == Change::none; ++polls)
                change = followed.poll(m, SIZE_MAX);
            ASSERT_EQ(change, Change::restarted);
            const Molecule whole = wholeRead(file.path());
            expectSameDocument(m, whole);
            ASSERT_EQ(m.grids.size(), whole.grids.size());
            for (std::size_t g = 0; g < m.grids.size(); ++g)
                EXPECT_TRUE(m.grids[g]->values == whole.grids[g]->values) << "grid " << g;
        };
        expectReadAgain(second);
        // Back to the first text with the time the second one left.
        const auto time = fs::last_write_time(file.path());
        writeOver(file.path(), first);
        fs::last_write_time(file.path(), time);
        expectReadAgain(first);
        // Touched: the same bytes, nothing to read.
        fs::last_write_time(file.path(), time + std::chrono::seconds(5));
        for (int polls = 0; polls < 3; ++polls)
            EXPECT_EQ(followed.poll(m, SIZE_MAX), Change::none);
    }
}

// A followed file that cannot be read when it is to be read again (a cube written over and
// cut inside its header; a folder now in the file's place): the poll fails, says why for which
// file, and the document keeps what it showed.
TEST(FollowedFile, AFileThatCannotBeReadAgainLeavesTheDocument) {
    const std::string cubePath =
        std::string(SHARED_DATA_DIR) + "/orbitals/cubegen_h2o_5points.cube";
    REQUIRE_SHARED_FILE(cubePath);
    const std::string cube = fileText(cubePath);
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const std::string&)> spoil;
    };
    const Case cases[] = {
        {"orbital.cube", cube,
         [&](const std::string& path) {
             // The title lines and a count of atoms without the origin.
             writeOver(path, cube.substr(0, cube.find('\n', cube.find('\n') + 1) + 1) + "   3\n");
         }},
        {"run.xyz", clusterTrajectory(2),
         [](const std::string& path) {
             fs::remove(path);
             fs::create_directory(path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file(c.name, c.text);
        FollowedFile followed(file.path());
        Molecule m;
        ASSERT_EQ(followed.poll(m, SIZE_MAX), Change::restarted);
        const Molecule before = wholeRead(file.path());
        ASSERT_FALSE(before.atoms.empty());
        c.spoil(file.path());
        Change change = Change::none;
        for (int polls = 0; polls < 3 && change == Change::none; ++polls)
            change = followed.poll(m, SIZE_MAX);
        EXPECT_EQ(change, Change::failed);
        EXPECT_NE(followed.error().find(file.path()), std::string::npos) << followed.error();
        expectSameDocument(m, before);
        EXPECT_EQ(m.grids.size(), before.grids.size());
    }
}

} // namespace
