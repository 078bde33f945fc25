// The frames of the open file in the window: the frame control (slider, step and play
// buttons, speed, stop-at-end and per-frame bonds), the energy plot with the shown frame's
// convergence criteria, the scan plot and the window title.
#pragma once

#include <cstddef>
#include <string>

class Molecule;

class Fl_Button;
class Fl_Check_Button;
class Fl_Box;
class Fl_Group;
class Fl_Hor_Value_Slider;
class Fl_Spinner;
class Fl_Tabs;
class Plot;

struct FramePanel {
    Fl_Button* first = nullptr;
    Fl_Button* previous = nullptr;
    Fl_Button* play = nullptr;
    Fl_Button* next = nullptr;
    Fl_Button* last = nullptr;
    Fl_Hor_Value_Slider* slider = nullptr; // frame numbers from 1
    Fl_Spinner* framesPerSecond = nullptr;
    Fl_Check_Button* stopAtEnd = nullptr;
    Fl_Check_Button* bondsPerFrame = nullptr;
    Fl_Tabs* tabs = nullptr;
    Fl_Group* energyTab = nullptr;
    Fl_Group* scanTab = nullptr;
    Plot* energyPlot = nullptr;
    Fl_Box* convergence = nullptr;
    Plot* scanPlot = nullptr;
};

// The panel's widgets, created inside the current group; the right column of the main window
// from `top` down, `width` wide at `left`. Returns the y below it.
int createFramePanel(int left, int top, int width);
FramePanel& framePanel();
// Forgets the widgets (the window that owns them is going) and stops playing and following.
void releaseFramePanel();

// After a new document: ranges, plots, title; playing stops.
void documentChanged();
// Shows frame k (0-based) of the current document: positions, bonds when they follow the
// frames, slider, plots, title, and a redraw.
void showFrame(std::size_t k);
void stepFrames(long delta);
void togglePlaying();
bool isPlaying();
// The view's keys: Left/Right step, Home/End first/last, Space play or pause.
bool frameKey(int key);

// "NAME - frame K/N - Quilleron", or "NAME - Quilleron" for one frame, with "NAME (MINDO/3)"
// for a computed document; the selected mode
// ("mode 7: 1234.5 cm-1") before " - Quilleron".
std::string windowTitle();
// The program that wrote the shown output file and its version ("Psi4 1.3.1"); empty when the
// file names none.
std::string programName(const Molecule* molecule);

// File > Follow: while on, what the open file gains is read (within a second of the change)
// and its new complete frames are shown; a file that shrinks or is replaced is read again.
// Turning it on reads the open file once more, from its start.
void setFollowing(bool on);
bool isFollowing();
// One look at the followed file, as the timer takes it; returns whether the document changed.
bool pollFollowedFile();
