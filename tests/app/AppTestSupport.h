// Shared by the shell's tests: the real main window around a real file, shown on the test's
// X display, and a few helpers to read what the user sees.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Window.H>

#include "app/AppState.h"
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/RecentFiles.h"
#include "tests/support/Prerequisites.h"

// Without DISPLAY the GUI tests are skipped; a display that is named but cannot be opened is
// a failure, not a reason to skip.
#define REQUIRE_DISPLAY()                                                                          \
    do {                                                                                           \
        const char* display = std::getenv("DISPLAY");                                              \
        if (!display || !*display)                                                                 \
            GTEST_SKIP() << "no X display: run the GUI tests under xvfb-run";                      \
        static const bool opened = openDisplay();                                                  \
        ASSERT_TRUE(opened) << "cannot open the display " << display;                              \
    } while (false)

// Lets the toolkit map the windows and paint them.
inline void settle() {
    Fl::flush();
    for (int i = 0; i < 10; ++i)
        Fl::wait(0.01);
}

// The panel's text below the file's summary (the summary changes with every file opened).
inline std::string panelText() {
    if (!appState.session.info.buffer)
        return {};
    char* text = appState.session.info.buffer->text();
    std::string copy = text;
    std::free(text);
    const std::string& summary = appState.session.info.summary;
    if (copy.compare(0, summary.size(), summary) == 0)
        copy.erase(0, summary.size());
    return copy;
}

// The summary at the top of the panel.
inline std::string panelSummary() {
    return appState.session.info.summary;
}

// A fresh folder for the recent-files list, so that no test reads or writes the user's own.
class RecentFilesFolder {
public:
    RecentFilesFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("quilleron-prefs-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
        appState.session.recentFiles = RecentFiles(path_.string());
    }
    ~RecentFilesFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RecentFilesFolder(const RecentFilesFolder&) = delete;
    RecentFilesFolder& operator=(const RecentFilesFolder&) = delete;
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        appState = AppState{};
        appState.session.recentFiles = RecentFiles(preferences.path());
        loadInitialMolecule(appState.session, SOURCE_DIR "/caffeine.mindo3.xyz");
        main = createMainWindow(appState.session);
        main.window->show();
        settle();
        // Until the view's first paint (on a busy machine that can take longer than
        // settling): a test that reads pixels or picks must find the view set up.
        for (int i = 0; i < 2000 && appState.session.openGlReport.empty(); ++i)
            Fl::wait(0.01);
    }

    void TearDown() override {
        if (main.window)
            destroyMainWindow(appState.session, main);
        settle();
    }

    // What the panel gained since `before` was taken.
    static std::string appendedSince(const std::string& before) {
        const std::string now = panelText();
        EXPECT_EQ(now.compare(0, before.size(), before), 0) << "the panel lost text";
        return now.substr(before.size());
    }

    RecentFilesFolder preferences;
    MainWindow main;
};
