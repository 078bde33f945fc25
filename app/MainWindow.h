// Start-up, the main window with its controls, and shutdown.
#pragma once

#include <string>

class Fl_Window;
class Fl_Menu_Bar;
class Fl_Hor_Slider;
class Fl_Slider;
class Fl_Roller;
class Fl_Button;
class Fl_Text_Display;
class MoleculeView;
struct Session;

// The smallest main window; its controls are laid out at this size, and a larger window gives
// its extra width to the view and its extra height to the view and, shared, to the tabs and
// the information panel.
inline constexpr int mainWindowWidth = 1000;
inline constexpr int mainWindowHeight = 600;

struct WindowSize {
    int width = mainWindowWidth;
    int height = mainWindowHeight;
};

// The first size of the main window on a screen of this size: 80 % of it each way, at least
// the smallest window.
WindowSize firstWindowSize(int screenWidth, int screenHeight);

// The main window's widgets; the window owns them all.
struct MainWindow {
    Fl_Window* window = nullptr;
    MoleculeView* view = nullptr;
    Fl_Menu_Bar* menuBar = nullptr;
    Fl_Hor_Slider* xRotation = nullptr;
    Fl_Slider* yRotation = nullptr;
    Fl_Slider* zRotation = nullptr;
    Fl_Roller* zoom = nullptr;
    Fl_Button* lengthButton = nullptr;
    Fl_Button* angleButton = nullptr;
    Fl_Button* dihedralButton = nullptr;
    Fl_Button* zMatrixButton = nullptr;
    Fl_Text_Display* information = nullptr;
};

// Builds the main window around the session's molecule; stores the view, the roller, the menu
// bar and the information panel in the session, which every callback gets as its user data.
// Does not show it.
MainWindow createMainWindow(Session& session, WindowSize size = {});

// Deletes the roller, the view and the molecule in this order, then the window with the
// remaining widgets, the panel's buffer and the About dialog.
void destroyMainWindow(Session& session, MainWindow& main);

// Connects the toolkit to the X display; without one, says how to get one and returns false.
bool openDisplay();

// The whole program: command line, display, start-up, event loop, shutdown. Returns the
// process's exit status.
int runViewer(int argc, char** argv);
