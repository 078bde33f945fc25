// The frames of the open file in the window: the frame control (slider, step and play
// buttons, speed, stop-at-end and per-frame bonds), the energy plot with the shown frame's
// convergence criteria, the scan plot and the window title.
#pragma once

#include <cstddef>
#include <string>

#include "readers/FormatDispatch.h"

class Molecule;

class Fl_Button;
class Fl_Check_Button;
class Fl_Box;
class Fl_Group;
class Fl_Hor_Value_Slider;
class Fl_Spinner;
class Fl_Tabs;
class Plot;
struct Session;
enum class DocumentChange;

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
// from `top` down, `width` wide at `left`. Returns the y below it. It listens to the session's
// document from then on.
int createFramePanel(Session& session, int left, int top, int width);
FramePanel& framePanel(Session& session);
// Forgets the widgets (the window that owns them is going) and stops playing and following.
void releaseFramePanel(Session& session);

// The panel's part of the document notification: ranges, plots, title; a new document stops
// playing.
void framesDocumentChanged(Session& session, DocumentChange change);
// Shows frame k (0-based) of the current document: positions, bonds when they follow the
// frames, slider, plots, title, and a redraw.
void showFrame(Session& session, std::size_t k);
void stepFrames(Session& session, long delta);
void togglePlaying(Session& session);
bool isPlaying(const Session& session);
// The view's keys: Left/Right step, Home/End first/last, Space play or pause, Escape stops
// playing frames and a mode's animation.
bool frameKey(Session& session, int key);

// "NAME - frame K/N - Quilleron", or "NAME - Quilleron" for one frame, with "NAME (MINDO/3)"
// for a computed document; the selected mode
// ("mode 7: 1234.5 cm-1") before " - Quilleron".
std::string windowTitle(const Session& session);
// Sets the main window's title to windowTitle().
void refreshTitle(Session& session);
// The program that wrote the shown output file and its version ("Psi4 1.3.1"); empty when the
// file names none.
std::string programName(const Molecule* molecule);

// File > Follow: while on, what the open file gains is read (within a second of the change)
// and its new complete frames are shown; a file that shrinks or is replaced is read again.
// Turning it on reads the open file once more, from its start, into a document that replaces
// the shown one.
void setFollowing(Session& session, bool on);
bool isFollowing(const Session& session);
// Opens `path` while following: the follower's first look is the file's one read, and it
// follows that file from then on.
OpenedFile openFollowedFile(Session& session, const std::string& path);
// One look at the followed file, as the timer takes it; returns whether the document changed,
// which the session's notification then told.
bool pollFollowedFile(Session& session);
