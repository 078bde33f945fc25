// Start-up, the main window with its controls, and shutdown.
#include "app/MainWindow.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Hor_Slider.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>

#include "app/AppState.h"
#include "app/Commands.h"
#include "app/DefaultMolecule.h"
#include "app/FileDrop.h"
#include "app/InfoPanel.h"
#include "app/RecentFiles.h"
#include "view/MoleculeView.h"

namespace {

struct MenuEntry {
    const char* path;
    Fl_Callback* command;
    int flags;
};

// clang-format off
const MenuEntry menuEntries[] = {
    {"&File/&Open",             openCallback,                0},
    {"&File/Open &Recent",      nullptr,                     FL_SUBMENU},
    {"&File/&Quit",             quitCallback,                0},
    {"&Render/&Perspective",    perspectiveCallback,         FL_MENU_TOGGLE},
    {"&Render/&Quality",        qualityCallback,             0},
    {"&Render/&Axes",           axesCallback,                FL_MENU_TOGGLE},
    {"&Atoms/&Off",             atomsOffCallback,            FL_MENU_TOGGLE},
    {"&Atoms/&CPK",             cpkAtomsCallback,            FL_MENU_TOGGLE},
    {"&Atoms/&Numbers",         numbersCallback,             FL_MENU_TOGGLE},
    {"&Atoms/&Marked",          markedCallback,              FL_MENU_TOGGLE},
    {"&Bonds/&Off",             bondsOffCallback,            FL_MENU_TOGGLE},
    {"&Bonds/&Color",           colourBondsCallback,         FL_MENU_TOGGLE},
    {"&Orientation/&Standard",  standardOrientationCallback, 0},
    {"&Orientation/&Z-Matrix",  zMatrixOrientationCallback,  0},
    {"A&bout",                  aboutCallback,               0},
};
// clang-format on

// The controls carry the user data 1; no command reads it.
void* const controlData = reinterpret_cast<void*>(std::intptr_t{1});

template <typename Slider>
Slider* rotationSlider(int x, int y, int w, int h, const char* label, double value, Fl_When when,
                       Fl_Callback* command) {
    auto* slider = new Slider(x, y, w, h, label);
    slider->value(value);
    slider->step(1);
    slider->range(0, 360);
    slider->when(when);
    slider->callback(command, controlData);
    return slider;
}

Fl_Button* measurementButton(int x, const char* label, Fl_Callback* command) {
    auto* button = new Fl_Button(x, 40, 95, 20, label);
    button->callback(command);
    return button;
}

// Closing the main window ends the program even while the About page is open: the event
// loop runs only as long as some window is shown.
void closeMainWindow(Fl_Widget* window, void*) {
    closeAboutPage();
    window->hide();
}

constexpr const char* usage = "usage: quilleron [FILE]\n";
// The manual page (docs/quilleron.1) says the same.
constexpr const char* help = R"(
Shows the molecule in FILE as a 3D model to turn, zoom, click and measure. The ending of
FILE's name chooses how it is read:
  xyz          XYZ coordinates, one frame or many
  mol          an MDL molfile when its fourth line ends in V2000 (V3000 files are not
               read), else a Tripos Alchemy MOL file
  mdl          an MDL molfile (V2000)
  alc          a Tripos Alchemy MOL file
  out, log, gms, mop, g92, g94, g98, g03, gal, gam, gamout, moo
               the output of Gaussian, GAMESS or MOPAC: the last geometry it prints
Without FILE it opens caffeine.mindo3.xyz from the working folder, else from the
program's own folder, else from the installed share/quilleron folder.
Files dropped on the window open as File > Open opens them. File > Open Recent lists the
last 10 files opened, kept in the FLTK preferences (~/.fltk/quilleron/).
Options:
  -h, --help   show this text and end
It needs an X display. Exit status: 0 when the window is closed or File > Quit is
chosen, 1 without an X display, 2 for a mistake on the command line.
)";

} // namespace

MainWindow createMainWindow() {
    constexpr int W = mainWindowWidth, H = mainWindowHeight;
    MainWindow main;
    main.window = new FileDropWindow(W, H);
    main.window->callback(closeMainWindow);
    // Resizing the main window scales every child; the view keeps itself square.
    main.window->resizable(main.window);

    main.view = new MoleculeView(35, 35, W - 470, H - 70);
    main.view->mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    appState.view = main.view;

    main.menuBar = new Fl_Menu_Bar(0, 0, W - 110, 20);
    for (const MenuEntry& entry : menuEntries)
        main.menuBar->add(entry.path, 0, entry.command, nullptr, entry.flags);
    appState.menuBar = main.menuBar;
    addFileMenuExtras(main.menuBar);

    main.xRotation = rotationSlider<Fl_Hor_Slider>(
        15, H - 30, W - 425, 25, "X:", appState.rotationX, FL_WHEN_RELEASE, xRotationCallback);
    main.yRotation = rotationSlider<Fl_Slider>(0, 35, 25, H - 70, "Y:", appState.rotationY,
                                               FL_WHEN_CHANGED, yRotationCallback);
    main.zRotation = rotationSlider<Fl_Slider>(W - 425, 35, 25, H - 70, "Z:", appState.rotationZ,
                                               FL_WHEN_CHANGED, zRotationCallback);

    main.zoom = new Fl_Roller(W - 60, 0, 60, 35, "Zoom:");
    main.zoom->type(FL_VERTICAL);
    main.zoom->value(main.view->scale);
    main.zoom->step(0.1);
    main.zoom->range(0, 100);
    main.zoom->when(FL_WHEN_RELEASE);
    main.zoom->callback(zoomCallback, controlData);
    appState.zoomControl = main.zoom;

    main.lengthButton = measurementButton(W - 395, "&Length", lengthCallback);
    main.angleButton = measurementButton(W - 295, "&Angle", angleCallback);
    main.dihedralButton = measurementButton(W - 195, "&Dihedral", dihedralCallback);
    main.zMatrixButton = measurementButton(W - 95, "&Z-matrix", zMatrixCallback);

    main.information = new Fl_Text_Display(W - 395, 80, 395, H - 85, "Information:");
    main.information->textfont(FL_COURIER);
    appState.infoBuffer = new Fl_Text_Buffer;
    main.information->buffer(appState.infoBuffer);
    appState.infoDisplay = main.information;

    main.window->end();
    return main;
}

void destroyMainWindow(MainWindow& main) {
    delete main.zoom;
    appState.zoomControl = nullptr;
    delete main.view;
    appState.view = nullptr;
    releaseMolecule();

    delete main.window;
    appState.infoDisplay = nullptr;
    appState.menuBar = nullptr;
    delete appState.infoBuffer;
    appState.infoBuffer = nullptr;
    destroyAboutPage();
    main = MainWindow{};
}

int runViewer(int argc, char** argv) {
    if (argc > 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string fileName = defaultFileName;
    if (argc == 2) {
        if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
            std::fputs(usage, stdout);
            std::fputs(help, stdout);
            return 0;
        }
        fileName = argv[1];
        if (fileName.size() > fileNameCapacity) {
            std::fprintf(stderr, "quilleron: file name longer than %zu characters: not opened\n",
                         fileNameCapacity);
            return 2;
        }
    }

    if (!openDisplay())
        return 1;

    if (argc == 1) {
        const std::string program = programPath();
        const std::string found = findDefaultMolecule(program, defaultFileName);
        if (found.empty())
            InfoPanel::note(missingDefaultMoleculeText(program, defaultFileName));
        else
            fileName = found;
    }

    const int read = loadInitialMolecule(fileName);
    if (read == 0 && argc == 2)
        std::fprintf(stderr, "quilleron: could not read %s\n", fileName.c_str());

    MainWindow main = createMainWindow();
    if (read == 1 && argc == 2)
        recentFiles.add(fileName);
    showRecentFiles();
    main.window->show();
    const int result = Fl::run();
    destroyMainWindow(main);
    return result;
}
