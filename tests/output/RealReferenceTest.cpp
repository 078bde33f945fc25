// Every real output of the shared data folder against the reference beside it, by the one
// comparison of RealReference.h, and cut at random bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/RealFiles.h"

namespace {

namespace fs = std::filesystem;
using realref::RealFile;

std::vector<RealFile> outputFiles() {
    std::vector<RealFile> files;
    std::copy_if(realref::realFiles.begin(), realref::realFiles.end(), std::back_inserter(files),
                 [](const RealFile& f) { return std::string(f.folder) != "orbitals"; });
    return files;
}

class RealReference : public testing::TestWithParam<RealFile> {
protected:
    void SetUp() override {
        // A developer's checkout without the shared folder skips (CI fails on a skip); a
        // listed file missing from a folder that is there fails below.
        if (!fs::is_directory(realref::sharedDir(GetParam().folder)))
            GTEST_SKIP() << "no " << realref::sharedDir(GetParam().folder);
    }
};

TEST_P(RealReference, AgreesWithTheReference) {
    const RealFile& file = GetParam();
    const std::string path = realref::pathOf(file);
    ASSERT_TRUE(fs::is_regular_file(path)) << path << " is listed but missing";
    ASSERT_TRUE(fs::is_regular_file(path + ".ref.json")) << path << " has no reference";
    const realref::json expected = realref::expectedFrom(file);
    const realref::Read read = realref::readForComparison(file);
    // A file whose atoms the reference holds reads; one that prints none may still give its
    // orbitals.
    if (expected.contains("elements")) {
        ASSERT_TRUE(read.ok);
    }
    realref::expectAgrees(*read.molecule, expected, file);
}

TEST_P(RealReference, CutAtRandomBytesShowsOnlyWholeParts) {
    const std::string path = realref::pathOf(GetParam());
    ASSERT_TRUE(fs::is_regular_file(path)) << path << " is listed but missing";
    realref::expectCutsAreWhole(path, 17u, 12);
}

std::string testName(const testing::TestParamInfo<RealFile>& param) {
    std::string name = std::string(param.param.folder) + "_" + param.param.path;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Shared, RealReference, testing::ValuesIn(outputFiles()), testName);

// A file of a folder that no row names would be compared with nothing.
TEST(RealReferenceTable, EveryFileOfTheFoldersIsListed) {
    for (const char* folder : {"realdata", "programs", "orbitals"}) {
        SCOPED_TRACE(folder);
        const fs::path dir = realref::sharedDir(folder);
        if (!fs::is_directory(dir))
            GTEST_SKIP() << "no " << dir.string();
        std::set<std::string> inFolder, listed;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            // References, descriptions, and cube files (grids, which the cube reader's own
            // tests compare with theirs).
            if (!entry.is_regular_file() || ext == ".json" || ext == ".md" || ext == ".cube")
                continue;
            inFolder.insert(fs::relative(entry.path(), dir).generic_string());
        }
        for (const RealFile& file : realref::realFiles)
            if (std::string(file.folder) == folder)
                listed.insert(file.path);
        EXPECT_EQ(inFolder, listed);
    }
}

} // namespace
