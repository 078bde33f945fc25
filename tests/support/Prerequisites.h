// What the tests need from outside the repository: the shared real files (SHARED_DATA_DIR, read
// in place) and the tools some tests drive (xdotool, ImageMagick, desktop-file-validate ...).
// CI (CI=true) installs the tools and has the files, so there a missing one fails the test that
// needs it; a developer's run without them skips that test, saying what is missing. A file a test
// names but a shared folder that is there lacks always fails: a renamed file would otherwise drop
// its check, or the rest of a loop, without a word.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

inline bool runningInCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// Fails the test in CI, skips it elsewhere; `why` is streamed, as into GTEST_SKIP().
#define SKIP_OUTSIDE_CI(why)                                                                       \
    do {                                                                                           \
        if (runningInCi())                                                                         \
            FAIL() << why << " (CI must have it)";                                                 \
        GTEST_SKIP() << why;                                                                       \
    } while (false)

#ifdef SHARED_DATA_DIR
inline bool sharedDataPresent() {
    return std::filesystem::is_directory(SHARED_DATA_DIR);
}

// `path` is a file or a folder among the shared real files. Inside a helper, the caller goes on
// unless it checks HasFatalFailure().
#define REQUIRE_SHARED_FILE(path)                                                                  \
    do {                                                                                           \
        if (!sharedDataPresent())                                                                  \
            SKIP_OUTSIDE_CI("no shared real files at " << SHARED_DATA_DIR);                        \
        ASSERT_TRUE(std::filesystem::exists(path))                                                 \
            << "missing from the shared real files: " << std::string(path);                        \
    } while (false)
#endif
