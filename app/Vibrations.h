// The normal modes, the infrared spectrum, the charges and the forces of the open file in the
// window: the "Vibrations" and "Spectrum" tabs beside the frames' tabs, the animation of the
// selected mode, its arrows, the force arrows and the charge labels and colours.
#pragma once

#include <cstddef>
#include <string>

class Fl_Button;
class Fl_Check_Button;
class Fl_Choice;
class Fl_Group;
class Fl_Hold_Browser;
class Fl_Hor_Value_Slider;
class Fl_Spinner;
class Fl_Widget;
class Plot;
struct Scene;
struct Session;
enum class DocumentChange;

struct VibrationPanel {
    Fl_Group* vibrationsTab = nullptr;
    Fl_Hold_Browser* table = nullptr; // a heading line, then one line per mode in file order
    Fl_Button* stop = nullptr;        // "Stop" while animating, "Animate" otherwise
    Fl_Hor_Value_Slider* amplitude = nullptr; // angstrom, of the atom that moves most
    Fl_Button* exportAnimation = nullptr;
    Fl_Check_Button* arrows = nullptr;
    Fl_Spinner* arrowLength = nullptr; // angstrom, of the longest arrow
    Fl_Check_Button* forces = nullptr;
    Fl_Spinner* forceScale = nullptr; // angstrom per hartree/bohr

    Fl_Group* spectrumTab = nullptr;
    // Series 0: the sticks; 1: the curve; 2: undrawn sticks up to the curve at each stick, so
    // that a click on a peak above its stick picks it too.
    Plot* spectrum = nullptr;
    Fl_Check_Button* transmittance = nullptr;
    Fl_Choice* lineShape = nullptr; // Lorentzian, Gaussian
    Fl_Spinner* fwhm = nullptr;
    Fl_Spinner* frequencyScale = nullptr;
    Fl_Button* exportSpectrum = nullptr;
};

// The two tabs, created inside the current Fl_Tabs group over the given area.
void createVibrationTabs(Session& session, int left, int top, int width, int height);
VibrationPanel& vibrationPanel(Session& session);
// Stops the animation and forgets the widgets (the window that owns them is going).
void releaseVibrationTabs(Session& session);
// The tabs' part of the document notification. A new document: the table, the spectrum, no
// mode selected. A grown one (a followed file): modes that arrived are listed, the first ones
// bringing the Vibrations tab to the front; a selected mode stays selected.
void vibrationsDocumentChanged(Session& session, DocumentChange change);

// Selects mode `index` (0-based, into the document's modes): the table line, the mark in the
// spectrum, the title; shows the geometry the modes belong to and starts the animation.
void selectMode(Session& session, std::size_t index);
// Selects the mode that the file numbers `number` (the `number`-th where the file numbers
// none); false when there is no such mode.
bool selectModeNumber(Session& session, int number);
// The selected mode's index, or -1.
long selectedMode(const Session& session);
void startModeAnimation(Session& session);
// Shows the equilibrium geometry again; the selection stays.
void stopModeAnimation(Session& session);
bool isAnimatingMode(const Session& session);
// "mode 7: 1234.5 cm-1", or empty without a selected mode.
std::string selectedModeTitle(const Session& session);

// Adds to the scene what this panel shows: the animated positions, the arrows, the charge
// labels and colours. The pointers it sets stay valid until the next call.
void addVibrationScene(Session& session, Scene& scene);

// Writes the selected mode's animation (XYZ) or the spectrum's curve (CSV), an existing file
// only when `mayOverwrite` agrees; the outcome is said in the information panel. False on
// failure.
bool exportModeAnimation(Session& session, const std::string& path,
                         bool (*mayOverwrite)(const std::string& path, bool isOpenFile));
bool exportSpectrumCsv(Session& session, const std::string& path,
                       bool (*mayOverwrite)(const std::string& path, bool isOpenFile));

// Atoms/Charges and Atoms/Charge colours.
void chargesCallback(Fl_Widget*, void* session);
void chargeColoursCallback(Fl_Widget*, void* session);
bool showsChargeLabels(const Session& session);
bool showsChargeColours(const Session& session);
