// How the program ends, each case in a child process: File/Quit, Ctrl+Q, closing the main
// window, and the refusals before any window opens; and that Escape does not end it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Window.H>

#include "AppTestSupport.h"
#include "app/OrbitalTab.h"
#include "model/GridService.h"
#include "view/MoleculeView.h"

namespace {

// The whole program as `quilleron` runs it, with its command line.
int runProgram(std::initializer_list<const char*> arguments) {
    std::vector<std::string> words{"quilleron"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return runViewer(static_cast<int>(words.size()), argv.data());
}

// Once the program's window is up, does `action`; the child then ends however the program
// makes it end, or with 99 when the program returned by itself.
void whenShown(void (*action)()) {
    struct Poll {
        static void check(void* data) {
            if (appState.session.view && appState.session.view->shown() &&
                appState.session.view->valid())
                reinterpret_cast<void (*)()>(data)();
            else
                Fl::repeat_timeout(0.02, check, data);
        }
    };
    Fl::add_timeout(0.02, Poll::check, reinterpret_cast<void*>(action));
}

void chooseQuit() {
    appState.session.menuBar->picked(appState.session.menuBar->find_item("&File/&Quit"));
}

// Escape as the toolkit delivers it, with the focus in the view and then in a slider (where
// the window itself gets it); the child ends with 42 when the program is still running.
void pressEscapeTwiceThenSayWhetherRunning() {
    Fl::e_keysym = FL_Escape;
    Fl::e_state = 0;
    Fl::e_length = 1;
    Fl::e_text = const_cast<char*>("\x1b");
    Fl_Window* window = appState.session.view->window();
    Fl::focus(appState.session.view);
    Fl::handle(FL_KEYBOARD, window);
    for (int i = 0; i < 2 && window->shown(); ++i) {
        Fl::wait(0.05);
        Fl::focus(window->child(window->find(appState.session.view) + 2)); // the X slider
        Fl::handle(FL_KEYBOARD, window);
    }
    for (int i = 0; i < 5; ++i)
        Fl::wait(0.02);
    std::exit(window->shown() ? 42 : 43);
}

// Ctrl+Q as the toolkit delivers it, with the keyboard focus in the view as at start.
void pressCtrlQ() {
    Fl::e_keysym = 'q';
    Fl::e_state = FL_CTRL;
    Fl::e_text = const_cast<char*>("\x11");
    Fl::e_length = 1;
    Fl_Window* window = appState.session.view->window();
    Fl::focus(appState.session.view);
    Fl::handle(FL_KEYBOARD, window);
    if (window->shown())
        std::exit(98); // the shortcut did nothing
}

// A large grid of an orbital being computed on the service's thread when File/Quit is
// chosen.
void quitWhileAGridIsComputed() {
    Session& session = appState.session;
    setGridPoints(session, 400);
    if (!selectOrbital(session, 0, 34) || !orbitalGridService(session))
        std::exit(97);
    orbitalGridService(session)->flush();
    for (int i = 0; i < 20; ++i)
        Fl::wait(0.01);
    if (!isComputingGrid(session))
        std::exit(96); // nothing to quit under
    chooseQuit();
}

void closeTheMainWindow() {
    // What the window manager's close button does: the window's callback.
    Fl_Window* window = appState.session.view->window();
    window->do_callback();
}

void openAboutThenClose() {
    appState.session.menuBar->picked(appState.session.menuBar->find_item("Abou&t"));
    closeTheMainWindow();
}

class ProgramExitDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each child starts the program afresh, with its own connection to the display.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // These ends release nothing on purpose, so a leak check at exit has nothing to find;
        // under the sanitizers its tracer can also crash on the renderer's running threads.
        // Children inherit this; the test process itself keeps its settings.
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string childOptions = std::string(options ? options : "") +
                                         (options && *options ? ":" : "") + "detect_leaks=0";
        setenv("ASAN_OPTIONS", childOptions.c_str(), 1);
    }

    RecentFilesFolder preferences; // the files the children open are listed there
};

// Quitting closes the window: the program returns its loop's result, zero, as when the window
// is closed, having stopped what runs beside the window (a grid's worker thread reads tables
// that the end of the process destroys).
TEST_F(ProgramExitDeathTest, FileQuitAndCtrlQReturnZeroLikeClosingTheWindow) {
    REQUIRE_DISPLAY();
    for (void (*quit)() : {chooseQuit, pressCtrlQ}) {
        EXPECT_EXIT(
            {
                whenShown(quit);
                const int status = runProgram({TEST_DATA_DIR "/water.xyz"});
                std::exit(status == 0 ? 42 : 43);
            },
            ::testing::ExitedWithCode(42), "");
    }
}

TEST_F(ProgramExitDeathTest, FileQuitWhileAGridIsComputedStopsItsWorkerFirst) {
    REQUIRE_DISPLAY();
    const std::string file = std::string(SHARED_DATA_DIR) + "/orbitals/Gaussian16_dvb_sp.fchk";
    REQUIRE_SHARED_FILE(file);
    EXPECT_EXIT(
        {
            whenShown(quitWhileAGridIsComputed);
            const int status = runProgram({file.c_str()});
            std::exit(status == 0 && !orbitalGridService(appState.session) ? 42 : 43);
        },
        ::testing::ExitedWithCode(42), "");
}

TEST_F(ProgramExitDeathTest, EscapeLeavesTheProgramRunning) {
    REQUIRE_DISPLAY();
    EXPECT_EXIT(
        {
            whenShown(pressEscapeTwiceThenSayWhetherRunning);
            runProgram({TEST_DATA_DIR "/water.xyz"});
            std::exit(99);
        },
        ::testing::ExitedWithCode(42), "");
}

// The loop returns when the last window closes; the program returns its result. An About
// page still open does not keep the program alive.
TEST_F(ProgramExitDeathTest, ClosingTheMainWindowReturnsTheLoopResultZero) {
    REQUIRE_DISPLAY();
    for (void (*close)() : {closeTheMainWindow, openAboutThenClose}) {
        EXPECT_EXIT(
            {
                whenShown(close);
                const int status = runProgram({});
                std::exit(status == 0 ? 42 : 43);
            },
            ::testing::ExitedWithCode(42), "");
    }
}

TEST_F(ProgramExitDeathTest, WithoutADisplayItSaysToUseXvfb) {
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            std::exit(runProgram({}));
        },
        ::testing::ExitedWithCode(1), "cannot open an X display; run it under Xvfb.*xvfb-run");
}

TEST_F(ProgramExitDeathTest, CommandLineMistakesEndBeforeAnyWindowOpens) {
    EXPECT_EXIT(std::exit(runProgram({"one.xyz", "two.xyz"})), ::testing::ExitedWithCode(2),
                "usage: quilleron \\[--follow\\] \\[--mode M\\] \\[FILE\\]");
    EXPECT_EXIT(std::exit(runProgram({"--fellow", "one.xyz"})), ::testing::ExitedWithCode(2),
                "unknown option --fellow");
}

} // namespace
