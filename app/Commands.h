// The commands behind the main window's menu entries, sliders, roller and buttons.
#pragma once

#include <string>

class Fl_Widget;
struct Session;
enum class DocumentChange;

// A fresh molecule read from `fileName`, with perceived bonds unless the file gave them.
// Returns the dispatch's result (1 when a reader took the file).
int loadInitialMolecule(Session& session, const std::string& fileName);

// An empty document named `fileName`; returns 0, as a read that found nothing.
int startEmpty(Session& session, const std::string& fileName);

// Why `path` cannot be opened, as one line ("Could not open 'PATH': it is a folder."); empty
// for an existing regular file that may be read.
std::string whyNotOpenable(const std::string& path);

// Replaces the current molecule by the one read from `path`, as File/Open does with the
// chooser's answer. A file that cannot be read gives one line in the information panel saying
// why and changes nothing else: the shown document, its name (which Reload and Follow use)
// and the recent files stay. Returns whether the file was read.
bool openFile(Session& session, const std::string& path);

// Applies `quality` to the tessellation counts and repaints.
void applyQuality(Session& session);

// Asked before an existing file is written over; told whether `path` is the open file. True
// to write over it.
using OverwriteQuestion = bool (*)(const std::string& path, bool isOpenFile);

// The one question every writer asks: "PATH exists.\nWrite over it?" (or "PATH is the file
// that is open.\nWrite over it?"), answered Cancel or Write over it.
bool askBeforeOverwriting(const std::string& path, bool isOpenFile);

// Whether `path` may be written now: a new name may, an existing file only when `ask` agrees
// (a null `ask` never does). The question runs a nested event loop in which a drop, Reload or
// a followed file may replace the document; the answer then was given about a document that
// is gone, and nothing may be written. Says in the information panel why not. A writer reads
// the document only after this.
bool mayWriteFile(Session& session, const std::string& path, OverwriteQuestion ask);

// Writes the shown frame or every frame of the current document as XYZ to `path`, an existing
// file only as mayWriteFile allows. Says in the information panel what was written or what
// failed; returns whether it was written.
bool saveFrames(Session& session, const std::string& path, bool allFrames,
                OverwriteQuestion mayOverwrite);

// Every callback below takes the window's Session as its user data.

void openCallback(Fl_Widget*, void* session);
void saveGeometryCallback(Fl_Widget*, void* session);
void saveFramesCallback(Fl_Widget*, void* session);
void followCallback(Fl_Widget* menuBar, void* session);
void quitCallback(Fl_Widget*, void* session);
void perspectiveCallback(Fl_Widget*, void* session);
void qualityCallback(Fl_Widget*, void* session);
void axesCallback(Fl_Widget*, void* session);
void atomsOffCallback(Fl_Widget*, void* session);
void cpkAtomsCallback(Fl_Widget*, void* session);
void numbersCallback(Fl_Widget*, void* session);
void markedCallback(Fl_Widget*, void* session);
void bondsOffCallback(Fl_Widget*, void* session);
void colourBondsCallback(Fl_Widget*, void* session);
void unitCellCallback(Fl_Widget*, void* session);
// A document with a cell shows it: the Unit Cell switch and its check mark are set.
void showCellOfNewDocument(Session& session, DocumentChange change);
// Puts the shown document's summary at the top of the information panel.
void showSummaryOfDocument(Session& session, DocumentChange change);
void standardOrientationCallback(Fl_Widget*, void* session);
void zMatrixOrientationCallback(Fl_Widget*, void* session);
void aboutCallback(Fl_Widget*, void* session);
// Hides the About page if it was ever opened; deletes it for good.
void closeAboutPage(Session& session);
void destroyAboutPage(Session& session);

// The sliders must be Fl_Valuator widgets.
void xRotationCallback(Fl_Widget* slider, void* session);
void yRotationCallback(Fl_Widget* slider, void* session);
void zRotationCallback(Fl_Widget* slider, void* session);
// The roller must be an Fl_Valuator widget.
void zoomCallback(Fl_Widget* roller, void* session);

void lengthCallback(Fl_Widget*, void* session);
void angleCallback(Fl_Widget*, void* session);
void dihedralCallback(Fl_Widget*, void* session);
void zMatrixCallback(Fl_Widget*, void* session);
