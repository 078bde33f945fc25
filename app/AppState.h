// The shell's process-wide values, through which the commands, the view and the geometry
// commands meet. All of them live on the one GUI thread.
#pragma once

#include <array>
#include <string>

class Molecule;
class MoleculeView;
class Fl_Text_Buffer;
class Fl_Text_Display;
class Fl_Roller;
class Fl_Window;
class Fl_Help_Dialog;
class Fl_Menu_Bar;

inline constexpr const char* defaultFileName = "caffeine.mindo3.xyz";

struct AppState {
    Molecule* molecule = nullptr;
    MoleculeView* view = nullptr;
    std::string fileName = defaultFileName;
    // The document holds MINDO/3 results computed from the file, not the file's own content:
    // the title says so and File > Reload brings the file back.
    bool computedDocument = false;
    int computeCharge = 0;           // net charge of the Compute menu's jobs
    Molecule* jobDocument = nullptr; // the document a running job fills; null once released
    Fl_Text_Buffer* infoBuffer = nullptr;
    Fl_Text_Display* infoDisplay = nullptr;
    Fl_Roller* zoomControl = nullptr;
    Fl_Menu_Bar* menuBar = nullptr;  // its Bonds/Off check mark follows the flag after a read
    Fl_Window* mainWindow = nullptr; // its title names the file and the shown frame

    int showAxes = 0;
    int perspective = 0;
    int atomsOff = 0;
    int cpkAtoms = 0;
    int showNumbers = 0;
    int showMarked = 0;
    int bondsOff = 0;
    int colourBonds = 0;

    std::array<int, 4> pickedAtoms{0, 1, 2, 3}; // 0-based atom indices, slot 1 the latest pick

    double rotationX = 0.0, rotationY = 0.0, rotationZ = 0.0;
    double previousRotationX = 0.0, previousRotationY = 0.0, previousRotationZ = 0.0;
    double quality = 10.0;
    int atomDetail = 32;
    int bondDetail = 16;
    Fl_Window* qualityDialog = nullptr;
    double savedQuality = 10.0;
    Fl_Help_Dialog* aboutDialog = nullptr;
};

extern AppState appState;
