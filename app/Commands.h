// The commands behind the main window's menu entries, sliders, roller and buttons.
#pragma once

#include <string>

class Fl_Widget;

// A fresh molecule read from `fileName`, with perceived bonds unless the file gave them.
// Returns the dispatch's result (1 when a reader took the file).
int loadInitialMolecule(const std::string& fileName);

// Deletes the current molecule, if any.
void releaseMolecule();

// Replaces the current molecule by the one read from `path`, as File/Open does with the
// chooser's answer; a file that cannot be read leaves an empty document and one line in the
// information panel saying why. Returns whether the file was read.
bool openFile(const std::string& path);

// Applies `quality` to the tessellation counts and repaints.
void applyQuality();

// Writes the shown frame or every frame of the current document as XYZ to `path`. An existing
// file, and above all the open one, is written over only when `mayOverwrite` agrees. Says in
// the information panel what was written or what failed; returns whether it was written.
bool saveFrames(const std::string& path, bool allFrames,
                bool (*mayOverwrite)(const std::string& path));

void openCallback(Fl_Widget*, void*);
void saveGeometryCallback(Fl_Widget*, void*);
void saveFramesCallback(Fl_Widget*, void*);
void followCallback(Fl_Widget* menuBar, void*);
void quitCallback(Fl_Widget*, void*);
void perspectiveCallback(Fl_Widget*, void*);
void qualityCallback(Fl_Widget*, void*);
void axesCallback(Fl_Widget*, void*);
void atomsOffCallback(Fl_Widget*, void*);
void cpkAtomsCallback(Fl_Widget*, void*);
void numbersCallback(Fl_Widget*, void*);
void markedCallback(Fl_Widget*, void*);
void bondsOffCallback(Fl_Widget*, void*);
void colourBondsCallback(Fl_Widget*, void*);
void standardOrientationCallback(Fl_Widget*, void*);
void zMatrixOrientationCallback(Fl_Widget*, void*);
void aboutCallback(Fl_Widget*, void*);
// Hides the About page if it was ever opened; deletes it for good.
void closeAboutPage();
void destroyAboutPage();

// The sliders must be Fl_Valuator widgets.
void xRotationCallback(Fl_Widget* slider, void*);
void yRotationCallback(Fl_Widget* slider, void*);
void zRotationCallback(Fl_Widget* slider, void*);
// The roller must be an Fl_Valuator widget.
void zoomCallback(Fl_Widget* roller, void*);

void lengthCallback(Fl_Widget*, void*);
void angleCallback(Fl_Widget*, void*);
void dihedralCallback(Fl_Widget*, void*);
void zMatrixCallback(Fl_Widget*, void*);
