// Shared by the shell's tests: the real main window around a real file, shown on the test's
// X display, and a few helpers to read what the user sees.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Window.H>

#include "app/AppState.h"
#include "app/Commands.h"
#include "app/Compute.h"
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

// Lets the window run until the running engine job has ended and said so.
inline void waitForJob() {
    while (isJobRunning(appState.session))
        Fl::wait(0.01);
    settle();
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

// The first widget of that kind (with that label, when given) inside `group`, at any depth.
template <typename Widget> Widget* findChild(Fl_Group* group, const char* label = nullptr) {
    for (int i = 0; i < group->children(); ++i) {
        Fl_Widget* child = group->child(i);
        if (auto* match = dynamic_cast<Widget*>(child))
            if (!label || (child->label() && std::strcmp(child->label(), label) == 0))
                return match;
        if (Fl_Group* inner = child->as_group())
            if (Widget* found = findChild<Widget>(inner, label))
                return found;
    }
    return nullptr;
}

// A file's bytes, to see whether a command wrote over it.
inline std::string contentsOf(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        std::size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0)
            text.append(block, got);
        std::fclose(file);
    }
    return text;
}

// Answers the dialogs of a command as a user would, from a timer that runs inside their nested
// event loops: a file chooser gets `file` and closes, the Export Image dialog is accepted as
// it stands, and the "Write over it?" question, once `whileAsked` has run (a drop, say), is
// answered with the button labelled `answer`. Each question's text is kept.
class DialogAnswers {
public:
    std::string file;
    std::string answer = "Cancel";
    std::function<void()> whileAsked;
    std::vector<std::string> questions;
    int choosersAnswered = 0;

    DialogAnswers() { Fl::add_timeout(0.02, fire, this); }
    ~DialogAnswers() { Fl::remove_timeout(fire, this); }
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

private:
    // The question's text is the longest label in its window (the other box holds its icon).
    static std::string longestLabel(Fl_Group* group) {
        std::string text;
        for (int i = 0; i < group->children(); ++i)
            if (const char* label = group->child(i)->label())
                if (std::strlen(label) > text.size())
                    text = label;
        return text;
    }

    void answerShownDialog() {
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
            if (!w->shown() || w == appState.session.mainWindow)
                continue;
            if (findChild<Fl_Button>(w, "Write over it")) {
                questions.push_back(longestLabel(w));
                if (whileAsked)
                    whileAsked();
                if (Fl_Button* chosen = findChild<Fl_Button>(w, answer.c_str()))
                    chosen->do_callback();
                return;
            }
            if (findChild<Fl_File_Input>(w)) {
                // The chooser keeps itself as its window's user data.
                auto* chooser = static_cast<Fl_File_Chooser*>(w->user_data());
                chooser->value(file.c_str());
                chooser->hide();
                ++choosersAnswered;
                return;
            }
            if (findChild<Fl_Int_Input>(w, "Width:"))
                if (Fl_Button* ok = findChild<Fl_Button>(w, "Ok")) {
                    ok->do_callback();
                    return;
                }
        }
    }

    static void fire(void* data) {
        static_cast<DialogAnswers*>(data)->answerShownDialog();
        Fl::repeat_timeout(0.02, fire, data);
    }
};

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
