// The atomic file writer: what it leaves behind when it succeeds and when it fails, what a file
// written over keeps (its links, mode, owner and extended attributes), and how it saves where
// no new file can be made.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "model/AtomicFile.h"
#include "support/TempFile.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts only the folder's direct entries. The directory iterator never yields "." or "..".
std::size_t entriesIn(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

// The mask keeps permission, setuid, setgid and sticky bits and drops the file-type bits. After a
// failed stat the zeroed struct gives 0, and the EXPECT has already reported the failure.
unsigned permissions(const std::string& path) {
    struct stat s {};
    EXPECT_EQ(::stat(path.c_str(), &s), 0) << path;
    return s.st_mode & 07777u;
}

TEST(AtomicFile, WritesANewFileAndWritesOverAnOldOneWholeLeavingNothingBeside) {
    const TempFile old("data.csv", "old content that is longer than the new one\n");
    const fs::path folder = fs::path(old.path()).parent_path();
    // The preset text shows that a successful write leaves the error string alone.
    std::string error = "untouched";

    const std::string fresh = (folder / "new.xyz").string();
    ASSERT_TRUE(writeFileAtomically(fresh, "3\nwater\n", &error)) << error;
    EXPECT_EQ(contents(fresh), "3\nwater\n");
    // The umask can only be read by setting it, so it is set to 0 and then restored. With a umask
    // of 022, a new file must come out as 0644.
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
    // Only data.csv and new.xyz remain, although the folder was written into five times.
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
    // A null error pointer is accepted and only the return value reports the failure.
    EXPECT_FALSE(writeFileAtomically(missing, "x", nullptr));

    // The target is a folder: the rename fails, and the temporary file goes again.
    const fs::path aFolder = folder / "sub";
    fs::create_directory(aFolder);
    fs::create_directory(aFolder / "inside");
    error.clear();
    EXPECT_FALSE(writeFileAtomically(aFolder.string(), "x", &error));
    EXPECT_EQ(error.rfind("Could not write '" + aFolder.string() + "': ", 0), 0u) << error;
    EXPECT_TRUE(fs::is_directory(aFolder));
    // Besides the file, the folder holds only the "sub" directory created above.
    EXPECT_EQ(entriesIn(folder), 2u) << "kept.xyz and sub, nothing else";
    EXPECT_EQ(contents(kept.path()), "kept\n");
}

std::size_t openDescriptors() {
    // The iterator's own descriptor is open during both counts, so it cancels out when a before
    // count is compared with an after count.
    return entriesIn("/proc/self/fd");
}

TEST(AtomicFile, ASymbolicLinkStaysALinkAndItsTargetTakesTheContent) {
    const TempFile real("runs/real.xyz", "old\n");
    const fs::path runs = fs::path(real.path()).parent_path();
    const fs::path folder = runs.parent_path();
    fs::create_symlink("runs/real.xyz", folder / "relative.xyz");
    fs::create_symlink(real.path(), folder / "absolute.xyz");
    // A link to a link, which must be followed all the way to real.xyz.
    fs::create_symlink("relative.xyz", folder / "chain.xyz");
    // The target does not exist yet, so writing through this link creates runs/not-yet.xyz.
    fs::create_symlink("runs/not-yet.xyz", folder / "dangling.xyz");
    const struct {
        const char* link;
        fs::path target;
    } cases[] = {{"relative.xyz", real.path()},
                 {"absolute.xyz", real.path()},
                 {"chain.xyz", real.path()},
                 {"dangling.xyz", runs / "not-yet.xyz"}};
    for (const auto& c : cases) {
        const fs::path link = folder / c.link;
        const fs::path before = fs::read_symlink(link);
        const std::string content = std::string("through ") + c.link + "\n";
        std::string error;
        ASSERT_TRUE(writeFileAtomically(link.string(), content, &error)) << c.link << ": " << error;
        EXPECT_TRUE(fs::is_symlink(link)) << c.link;
        // The link's stored text must be unchanged, not rewritten as an absolute path.
        EXPECT_EQ(fs::read_symlink(link), before) << c.link;
        EXPECT_EQ(contents(c.target.string()), content) << c.link;
    }
    // The folder holds the runs directory and the four links.
    EXPECT_EQ(entriesIn(folder), 5u) << "four links and the folder, nothing beside them";
    // Holds real.xyz and not-yet.xyz, which the dangling link's write created.
    EXPECT_EQ(entriesIn(runs), 2u);

    // A loop of links is an error, not a hang.
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    std::string error;
    EXPECT_FALSE(writeFileAtomically((folder / "loop-a").string(), "x", &error));
    EXPECT_EQ(error, "Could not write '" + (folder / "loop-a").string() +
                         "': Too many levels of symbolic links.");
}

TEST(AtomicFile, AFileWrittenOverKeepsItsModeOwnerAndExtendedAttributes) {
    const TempFile file("kept.xyz", "old\n");
    const std::string& path = file.path();
    // 0444 is included, so even a file without a write bit keeps its mode after being written
    // over.
    for (const unsigned mode : {0600u, 0755u, 0640u, 0444u}) {
        ::chmod(path.c_str(), mode);
        ASSERT_TRUE(writeFileAtomically(path, "new\n", nullptr)) << std::oct << mode;
        EXPECT_EQ(permissions(path), mode);
    }
    ::chmod(path.c_str(), 0644);

    // Root saving a user's file leaves it theirs.
    const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    constexpr char attribute[] = "user.quilleron.origin";
    // Some file systems refuse user extended attributes. In that case the attribute check below is
    // skipped, and only mode, owner and content are checked.
    const bool attributes = ::setxattr(path.c_str(), attribute, "run 7", 5, 0) == 0;
    ASSERT_TRUE(writeFileAtomically(path, "newer\n", nullptr));
    struct stat s {};
    ASSERT_EQ(::stat(path.c_str(), &s), 0);
    EXPECT_EQ(s.st_uid, owner);
    EXPECT_EQ(s.st_gid, group);
    EXPECT_EQ(permissions(path), 0644u);
    if (attributes) {
        // The zeroed 16-byte buffer terminates the 5-byte value, which getxattr does not
        // terminate, so EXPECT_STREQ can compare it.
        char value[16] = {};
        EXPECT_EQ(::getxattr(path.c_str(), attribute, value, sizeof value), 5);
        EXPECT_STREQ(value, "run 7");
    }
    EXPECT_EQ(contents(path), "newer\n");
}

TEST(AtomicFile, ANameAsLongAsTheFileSystemTakesSaves) {
    const std::string name = std::string(246, 'n') + ".xyz"; // 250 bytes; 255 is the limit
    const TempFile old(name, "old\n");
    const fs::path folder = fs::path(old.path()).parent_path();
    std::string error;
    ASSERT_TRUE(writeFileAtomically(old.path(), "new\n", &error)) << error;
    EXPECT_EQ(contents(old.path()), "new\n");
    // 251 plus 4 gives 255 bytes, the limit itself, so no file name longer than this target's can
    // be created in the folder.
    const std::string fresh = (folder / (std::string(251, 'f') + ".xyz")).string();
    ASSERT_TRUE(writeFileAtomically(fresh, "fresh\n", &error)) << error;
    EXPECT_EQ(contents(fresh), "fresh\n");
    // Only the long-named old file and the new one remain.
    EXPECT_EQ(entriesIn(folder), 2u);
}

// Runs `write` in a child process as a user who may not create files in a folder of mode 0555:
// root passes every permission check, so as root the child becomes "nobody". The child's exit
// status is what `write` returned.
bool asUserWithoutFolderRights(const std::function<bool()>& write) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is dropped before the user, because once the user is no longer root setgid
        // would be refused. Exit code 2 means the switch failed, which the parent reads as
        // failure.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            std::_Exit(2);
        // _Exit ends the child without running exit handlers or destructors inherited from the
        // test process, such as those that remove temporary files.
        std::_Exit(write() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal, or one returning anything but 0, counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(AtomicFile, AWritableFileInAFolderThatTakesNoNewFilesIsWrittenInPlace) {
    const TempFile writable("writable.xyz", "old content\n");
    const fs::path folder = fs::path(writable.path()).parent_path();
    const std::string readOnly = (folder / "read-only.xyz").string();
    std::ofstream(readOnly) << "kept\n";
    // The old content is set aside in the temporary folder while the file is written.
    const fs::path aside = folder / "aside";
    fs::create_directory(aside);
    ::chmod(aside.c_str(), 0777);
    ::chmod(writable.path().c_str(), 0666);
    ::chmod(readOnly.c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    ::setenv("TMPDIR", aside.c_str(), 1);

    EXPECT_TRUE(asUserWithoutFolderRights([&] {
        std::string error;
        const bool written = writeFileAtomically(writable.path(), "new\n", &error);
        // Only the exit status crosses back to the parent, so the error text is printed for
        // diagnosis.
        std::fprintf(stderr, "%s\n", error.c_str());
        return written;
    }));
    EXPECT_EQ(contents(writable.path()), "new\n");
    EXPECT_EQ(permissions(writable.path()), 0666u);

    // A write that fails half-way (here at a file size limit) puts the old content back.
    EXPECT_TRUE(asUserWithoutFolderRights([&] {
        // Ignoring SIGXFSZ makes a write past the limit fail with "File too large" instead of
        // killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // The 16-byte limit lets the 4-byte old content be restored, while the 101-byte new
        // content cannot fit.
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool written =
            writeFileAtomically(writable.path(), std::string(100, 'x') + "\n", &error);
        return !written && error == "Could not write '" + writable.path() + "': File too large.";
    }));
    EXPECT_EQ(contents(writable.path()), "new\n");

    EXPECT_TRUE(asUserWithoutFolderRights([&] {
        std::string error;
        return !writeFileAtomically(readOnly, "new\n", &error) &&
               error == "Could not write '" + readOnly + "': Permission denied.";
    }));
    EXPECT_EQ(contents(readOnly), "kept\n");

    ::unsetenv("TMPDIR");
    ::chmod(folder.c_str(), 0700);
    // The folder holds writable.xyz, read-only.xyz and the aside folder.
    EXPECT_EQ(entriesIn(folder), 3u) << "nothing beside the two files and the folder set aside";
    EXPECT_EQ(entriesIn(aside), 0u) << "the copy set aside goes once the file is written";
}

TEST(AtomicFile, AFailedWriteClosesWhatItOpened) {
    const TempFile kept("kept.xyz", "kept\n");
    const fs::path folder = fs::path(kept.path()).parent_path();
    const fs::path full = folder / "full.xyz";
    // Every write to /dev/full fails with "No space left on device", so the writer fails after
    // opening its target.
    fs::create_symlink("/dev/full", full);
    const std::size_t before = openDescriptors();
    std::string error;
    EXPECT_FALSE(writeFileAtomically(full.string(), "3\nwater\n", &error));
    EXPECT_EQ(error, "Could not write '" + full.string() + "': No space left on device.");
    // Every descriptor opened during the failed write must be closed again.
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_TRUE(fs::is_symlink(full)) << "the device is written to, never replaced";
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(entriesIn(folder), 2u);
}

} // namespace
