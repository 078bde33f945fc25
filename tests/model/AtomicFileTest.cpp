// The atomic file writer: what it leaves behind when it succeeds and when it fails, and the
// permissions of what it writes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/AtomicFile.h"
#include "support/TempFile.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t entriesIn(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

unsigned permissions(const std::string& path) {
    struct stat s {};
    EXPECT_EQ(::stat(path.c_str(), &s), 0) << path;
    return s.st_mode & 07777u;
}

TEST(AtomicFile, WritesANewFileAndWritesOverAnOldOneWholeLeavingNothingBeside) {
    const TempFile old("data.csv", "old content that is longer than the new one\n");
    const fs::path folder = fs::path(old.path()).parent_path();
    std::string error = "untouched";

    const std::string fresh = (folder / "new.xyz").string();
    ASSERT_TRUE(writeFileAtomically(fresh, "3\nwater\n", &error)) << error;
    EXPECT_EQ(contents(fresh), "3\nwater\n");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(permissions(fresh), 0666u & ~static_cast<unsigned>(mask));

    ::chmod(old.path().c_str(), 0640);
    ASSERT_TRUE(writeFileAtomically(old.path(), "new\n", nullptr));
    EXPECT_EQ(contents(old.path()), "new\n");
    EXPECT_EQ(permissions(old.path()), 0640u) << "a file written over keeps its permissions";
    // Content with a zero byte and nothing at all are written as given.
    ASSERT_TRUE(writeFileAtomically(fresh, std::string("a\0b", 3), nullptr));
    EXPECT_EQ(contents(fresh), std::string("a\0b", 3));
    ASSERT_TRUE(writeFileAtomically(fresh, "", nullptr));
    EXPECT_EQ(contents(fresh), "");
    EXPECT_EQ(entriesIn(folder), 2u) << "no temporary file is left beside the targets";
    EXPECT_EQ(error, "untouched") << "success says nothing";
}

TEST(AtomicFile, AFailureSaysWhatAndWhereAndLeavesTheTargetAsItWas) {
    const TempFile kept("kept.xyz", "kept\n");
    const fs::path folder = fs::path(kept.path()).parent_path();

    // No such folder.
    const std::string missing = (folder / "no" / "such" / "x.xyz").string();
    std::string error;
    EXPECT_FALSE(writeFileAtomically(missing, "x", &error));
    EXPECT_EQ(error, "Could not write '" + missing + "': No such file or directory.");
    EXPECT_FALSE(writeFileAtomically(missing, "x", nullptr));

    // The target is a folder: the rename fails, and the temporary file goes again.
    const fs::path aFolder = folder / "sub";
    fs::create_directory(aFolder);
    fs::create_directory(aFolder / "inside");
    error.clear();
    EXPECT_FALSE(writeFileAtomically(aFolder.string(), "x", &error));
    EXPECT_EQ(error.rfind("Could not write '" + aFolder.string() + "': ", 0), 0u) << error;
    EXPECT_TRUE(fs::is_directory(aFolder));
    EXPECT_EQ(entriesIn(folder), 2u) << "kept.xyz and sub, nothing else";

    // A folder that takes no new files (not for root, who may write anywhere).
    if (::geteuid() != 0) {
        ::chmod(folder.c_str(), 0500);
        EXPECT_FALSE(writeFileAtomically(kept.path(), "new", &error));
        EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
        ::chmod(folder.c_str(), 0700);
    }
    EXPECT_EQ(contents(kept.path()), "kept\n");
}

} // namespace
