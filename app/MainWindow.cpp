// Start-up, the main window with its controls, and shutdown.
#include "app/MainWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Hor_Slider.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>

#include "app/AppState.h"
#include "app/Commands.h"
#include "app/Compute.h"
#include "app/DefaultMolecule.h"
#include "app/ExportImage.h"
#include "app/FileDrop.h"
#include "app/Frames.h"
#include "app/OrbitalTab.h"
#include "app/RecentFiles.h"
#include "app/Session.h"
#include "app/Vibrations.h"
#include "app/ViewBinding.h"
#include "readers/Formats.h"
#include "view/MoleculeView.h"

namespace {

struct MenuEntry {
    const char* path;
    Fl_Callback* command;
    int flags;
};

// A slash in a label is escaped: unescaped it would start a submenu.
// clang-format off
const MenuEntry menuEntries[] = {
    {"&File/&Open",             openCallback,                0},
    {"&File/Open &Recent",      nullptr,                     FL_SUBMENU},
    {"&File/Save &Geometry As", saveGeometryCallback,        0},
    {"&File/Save &Frames As",   saveFramesCallback,          0},
    {"&File/&Export Image",     exportImageCallback,         0},
    {"&File/Export &Cube",      exportCubeCallback,          0},
    {"&File/Follo&w",           followCallback,              FL_MENU_TOGGLE},
    {"&File/Re&load",           reloadCallback,              0},
    {"&File/&Quit",             quitCallback,                0},
    {"&Render/&Perspective",    perspectiveCallback,         FL_MENU_TOGGLE},
    {"&Render/&Quality",        qualityCallback,             0},
    {"&Render/&Axes",           axesCallback,                FL_MENU_TOGGLE},
    {"&Render/&Unit Cell",      unitCellCallback,            FL_MENU_TOGGLE | FL_MENU_VALUE},
    {"&Atoms/&Off",             atomsOffCallback,            FL_MENU_TOGGLE},
    {"&Atoms/&CPK",             cpkAtomsCallback,            FL_MENU_TOGGLE},
    {"&Atoms/&Numbers",         numbersCallback,             FL_MENU_TOGGLE},
    {"&Atoms/&Marked",          markedCallback,              FL_MENU_TOGGLE},
    {"&Atoms/C&harges",         chargesCallback,             FL_MENU_TOGGLE},
    {"&Atoms/Charge co&lours",  chargeColoursCallback,       FL_MENU_TOGGLE},
    {"&Bonds/&Off",             bondsOffCallback,            FL_MENU_TOGGLE},
    {"&Bonds/&Color",           colourBondsCallback,         FL_MENU_TOGGLE},
    {"&Orientation/&Standard",  standardOrientationCallback, 0},
    {"&Orientation/&Z-Matrix",  zMatrixOrientationCallback,  0},
    {"&Compute/&Heat of Formation (MINDO\\/3)", heatOfFormationCallback,  0},
    {"&Compute/&Optimise Geometry (MINDO\\/3)", optimiseGeometryCallback, 0},
    {"&Compute/&Frequencies (MINDO\\/3)",       frequenciesCallback,      0},
    {"&Compute/Or&bitals (MINDO\\/3)",          orbitalsCallback,         0},
    {"&Compute/Orbitals (&Extended Hückel)", huckelOrbitalsCallback,   0},
    {"&Compute/&Charge...",                     chargeCallback,           0},
    {"&Compute/&Stop",                          stopJobCallback,          0},
    {"Abou&t",                  aboutCallback,               0},
};
// clang-format on

// A menu title that opens no menu takes its Alt letter only as an explicit shortcut.
constexpr const char* aboutEntry = "Abou&t";
constexpr int aboutShortcut = FL_ALT + 't';

// How a control of the main window follows the window beyond its smallest size: across, it
// stays, stretches with the right edge or moves with it; down, it stays, stretches with the
// bottom, moves with it, or takes the upper or the lower half of the extra height.
enum class Across { stay, stretch, move };
enum class Down { stay, stretch, move, upperHalf, lowerHalf };

struct Placement {
    Fl_Widget* widget;
    int x, y, w, h; // at the smallest size
    Across across;
    Down down;
};

// The main window: files dropped on it open, and its controls follow its size by rule rather
// than in proportion, so that the right column keeps its width and the view takes the rest.
class MainFrame : public FileDropWindow {
public:
    MainFrame(Session& session) : FileDropWindow(session, mainWindowWidth, mainWindowHeight) {}

    std::vector<Placement> placements;

    void resize(int x, int y, int w, int h) override {
        FileDropWindow::resize(x, y, w, h);
        const int extraWidth = std::max(0, w - mainWindowWidth);
        const int extraHeight = std::max(0, h - mainWindowHeight);
        const int upper = extraHeight / 2;
        for (const Placement& p : placements) {
            int px = p.x, py = p.y, pw = p.w, ph = p.h;
            if (p.across == Across::stretch)
                pw += extraWidth;
            else if (p.across == Across::move)
                px += extraWidth;
            switch (p.down) {
            case Down::stretch:
                ph += extraHeight;
                break;
            case Down::move:
                py += extraHeight;
                break;
            case Down::upperHalf:
                ph += upper;
                break;
            case Down::lowerHalf:
                py += upper;
                ph += extraHeight - upper;
                break;
            case Down::stay:
                break;
            }
            p.widget->resize(px, py, pw, ph);
        }
    }
};

// The rule of each control, found from where it stands at the smallest size.
std::vector<Placement> placementsOf(const MainWindow& main, Fl_Widget* tabs) {
    std::vector<Placement> placements;
    for (int i = 0; i < main.window->children(); ++i) {
        Fl_Widget* w = main.window->child(i);
        Placement p{w, w->x(), w->y(), w->w(), w->h(), Across::move, Down::stay};
        if (w == main.view) {
            p.across = Across::stretch;
            p.down = Down::stretch;
        } else if (w == main.menuBar) {
            p.across = Across::stretch;
        } else if (w == main.xRotation) {
            p.across = Across::stretch;
            p.down = Down::move;
        } else if (w == main.yRotation) {
            p.across = Across::stay;
            p.down = Down::stretch;
        } else if (w == main.zRotation) {
            p.down = Down::stretch;
        } else if (w == tabs) {
            p.down = Down::upperHalf;
        } else if (w == main.information) {
            p.down = Down::lowerHalf;
        }
        placements.push_back(p);
    }
    return placements;
}

template <typename Slider>
Slider* rotationSlider(int x, int y, int w, int h, const char* label, double value, Fl_When when,
                       Fl_Callback* command, Session& session) {
    auto* slider = new Slider(x, y, w, h, label);
    slider->value(value);
    slider->step(1);
    slider->range(0, 360);
    slider->when(when);
    slider->callback(command, &session);
    return slider;
}

Fl_Button* measurementButton(int x, const char* label, Fl_Callback* command, Session& session) {
    auto* button = new Fl_Button(x, 40, 95, 20, label);
    button->callback(command, &session);
    return button;
}

// Closing the main window ends the program even while the About page is open: the event
// loop runs only as long as some window is shown.
void closeMainWindow(Fl_Widget* window, void* data) {
    // Escape that no control took reaches the window as a request to close: the user's
    // measurements would go with it. Only the window manager's close button closes it.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return;
    closeAboutPage(sessionOf(data));
    window->hide();
}

constexpr const char* usage = "usage: quilleron [--follow] [--mode M] [FILE]\n";
// The manual page (docs/quilleron.1) says the same.
constexpr const char* help = R"(
Shows the molecule in FILE as a 3D model to turn, zoom, click and measure.
)";
// The rest of the help, after the list of formats.
constexpr const char* helpAfterFormats =
    R"(Without FILE it opens caffeine.mindo3.xyz from the working folder, else from the
program's own folder, else from the installed share/quilleron folder.
Files dropped on the window open as File > Open opens them. File > Open Recent lists the
last 10 files opened, kept in the FLTK preferences (~/.fltk/quilleron/). A file that
cannot be read leaves the shown one in place and says why in the information panel.
Every save and export asks before it writes over a file.
The Compute menu runs the program's own MINDO/3 engine on the shown geometry (at
most 300 atoms; Compute > Charge sets the net charge, 0 at start): the heat of
formation, a geometry optimisation whose steps play as frames while it runs,
harmonic frequencies whose modes go to the Vibrations tab, and the orbitals, which
go to the Orbitals tab. Compute > Orbitals (Extended Hückel) gives the extended
Hückel orbitals of bond perception (at most 100 atoms of hydrogen to neon).
Compute > Stop ends a running job; an optimisation keeps its steps so far. The
results form a document of their own, titled NAME (MINDO/3) or NAME (extended
Hückel); File > Reload reads the file again.
A file with orbitals (fchk, Molden, an output with its basis and orbitals) or grids
(cube) has an Orbitals tab: the energy levels as a diagram and a list; a click on a
level or a line draws that orbital as blue (positive) and red (negative) surfaces,
computed in the background. File > Export Cube writes the drawn orbital or density
as a cube file.
Options:
  --follow     keep reading FILE while a running calculation writes it: new frames
               appear as they are written (File > Follow)
  --mode M     open FILE with its vibration mode M (as the file numbers its modes)
               selected and animating
  -h, --help   show this text and end
It needs an X display. Exit status: 0 when the window is closed or File > Quit is
chosen, 1 without an X display, 2 for a mistake on the command line.
)";

// The mode number of "--mode M": a whole number from 1; 0 when the text is not one.
int modeArgument(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 1000000)
        return 0;
    return static_cast<int>(value);
}

} // namespace

WindowSize firstWindowSize(int screenWidth, int screenHeight) {
    return {std::max(mainWindowWidth, screenWidth * 4 / 5),
            std::max(mainWindowHeight, screenHeight * 4 / 5)};
}

MainWindow createMainWindow(Session& session, WindowSize size) {
    // Laid out at the smallest size, then brought to the size asked for.
    constexpr int W = mainWindowWidth, H = mainWindowHeight;
    MainWindow main;
    auto* frame = new MainFrame(session);
    main.window = frame;
    main.window->callback(closeMainWindow, &session);
    main.window->resizable(main.window);
    main.window->size_range(W, H);
    session.mainWindow = main.window;

    main.view = new MoleculeView(35, 35, W - 470, H - 70);
    main.view->mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    connectView(*main.view, session);
    main.view->orientToMolecule();
    main.view->fitToMolecule();
    session.view = main.view;

    main.menuBar = new Fl_Menu_Bar(0, 0, W - 110, 20);
    for (const MenuEntry& entry : menuEntries)
        main.menuBar->add(entry.path, 0, entry.command, &session, entry.flags);
    session.menuBar = main.menuBar;
    if (const Fl_Menu_Item* about = main.menuBar->find_item(aboutEntry))
        main.menuBar->shortcut(main.menuBar->find_index(about), aboutShortcut);
    addFileMenuExtras(session);

    // Every label beside or above its control, where nothing else stands.
    main.xRotation = rotationSlider<Fl_Hor_Slider>(35, H - 30, W - 470, 25, "X:", session.rotationX,
                                                   FL_WHEN_RELEASE, xRotationCallback, session);
    main.xRotation->align(FL_ALIGN_LEFT);
    main.yRotation = rotationSlider<Fl_Slider>(0, 35, 25, H - 70, "Y:", session.rotationY,
                                               FL_WHEN_CHANGED, yRotationCallback, session);
    main.yRotation->align(FL_ALIGN_TOP);
    main.yRotation->labelsize(12); // fits between the menu bar and the slider
    main.zRotation = rotationSlider<Fl_Slider>(W - 425, 35, 25, H - 70, "Z:", session.rotationZ,
                                               FL_WHEN_CHANGED, zRotationCallback, session);
    main.zRotation->align(FL_ALIGN_TOP);
    main.zRotation->labelsize(12);

    main.zoom = new Fl_Roller(W - 60, 0, 60, 35, "Zoom:");
    main.zoom->type(FL_VERTICAL);
    main.zoom->value(main.view->scale);
    main.zoom->step(0.1);
    main.zoom->range(0, 100);
    main.zoom->when(FL_WHEN_RELEASE);
    main.zoom->callback(zoomCallback, &session);
    main.zoom->align(FL_ALIGN_LEFT);
    session.zoomControl = main.zoom;

    main.lengthButton = measurementButton(W - 395, "&Length", lengthCallback, session);
    main.angleButton = measurementButton(W - 295, "A&ngle", angleCallback, session);
    main.dihedralButton = measurementButton(W - 195, "&Dihedral", dihedralCallback, session);
    main.zMatrixButton = measurementButton(W - 95, "&Z-matrix", zMatrixCallback, session);

    const int framesBottom = createFramePanel(session, W - 395, 66, 395);
    const int informationTop = framesBottom + 20; // room for the label above the panel
    main.information =
        new Fl_Text_Display(W - 395, informationTop, 395, H - 5 - informationTop, "Information:");
    main.information->textfont(FL_COURIER);
    // A summary line (a final energy with its label, a path) is longer than the column is
    // wide; wrapped, it is read without scrolling sideways.
    main.information->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    session.info.buffer = new Fl_Text_Buffer;
    main.information->buffer(session.info.buffer);
    session.info.display = main.information;

    main.window->end();
    frame->placements = placementsOf(main, framePanel(session).tabs);
    session.documentListeners.push_back(showCellOfNewDocument);
    session.documentListeners.push_back(showSummaryOfDocument);
    showSummaryOfDocument(session, DocumentChange::replaced); // the document read before
    session.info.showPending(); // what went wrong before the panel existed

    if (size.width != W || size.height != H)
        main.window->size(std::max(size.width, W), std::max(size.height, H));
    return main;
}

void destroyMainWindow(Session& session, MainWindow& main) {
    releaseComputeJob(session);
    releaseFramePanel(session);
    delete main.zoom;
    session.zoomControl = nullptr;
    delete main.view;
    session.view = nullptr;
    session.releaseDocument();

    delete main.window;
    session.mainWindow = nullptr;
    session.info.display = nullptr;
    session.menuBar = nullptr;
    delete session.info.buffer;
    session.info.buffer = nullptr;
    destroyAboutPage(session);
    main = MainWindow{};
}

int runViewer(int argc, char** argv) {
    bool follow = false;
    int mode = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            std::fputs(usage, stdout);
            std::fputs(help, stdout);
            std::fputs(formatListing().c_str(), stdout);
            std::fputs(helpAfterFormats, stdout);
            return 0;
        }
        if (argument == "--follow") {
            follow = true;
        } else if (argument == "--mode") {
            mode = i + 1 < argc ? modeArgument(argv[++i]) : 0;
            if (mode == 0) {
                std::fputs("quilleron: --mode needs a mode number from 1\n", stderr);
                std::fputs(usage, stderr);
                return 2;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "quilleron: unknown option %s\n", argument.c_str());
            std::fputs(usage, stderr);
            return 2;
        } else {
            files.push_back(argument);
        }
    }
    if (files.size() > 1 || (mode && files.empty())) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string fileName = files.empty() ? defaultFileName : files.front();

    if (!openDisplay())
        return 1;

    // The one place that reaches the process-wide entry: the window's session.
    Session& session = appState.session;
    bool missingDefault = false;
    if (files.empty()) {
        const std::string program = programPath();
        const std::string found = findDefaultMolecule(program, defaultFileName);
        missingDefault = found.empty();
        if (missingDefault)
            session.info.append(missingDefaultMoleculeText(program, defaultFileName));
        else
            fileName = found;
    }

    // Without its default molecule the viewer starts empty; the line above says why.
    const int read =
        missingDefault ? startEmpty(session, fileName) : loadInitialMolecule(session, fileName);
    if (read == 0 && !files.empty())
        std::fprintf(stderr, "quilleron: could not read %s\n", fileName.c_str());

    MainWindow main = createMainWindow(session, firstWindowSize(Fl::w(), Fl::h()));
    if (read == 1 && !files.empty())
        session.recentFiles.add(fileName);
    showRecentFiles(session);
    if (follow) {
        setFollowing(session, true);
        if (auto* item = const_cast<Fl_Menu_Item*>(main.menuBar->find_item("&File/Follo&w")))
            item->set();
    }
    if (mode && !selectModeNumber(session, mode))
        std::fprintf(stderr, "quilleron: %s has no mode %d\n", fileName.c_str(), mode);
    main.window->show();
    const int result = Fl::run();
    destroyMainWindow(session, main);
    return result;
}
