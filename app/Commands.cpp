// The commands of the main window: File, Render, Atoms, Bonds, Orientation and About menus,
// the rotation sliders, the zoom roller and the four measurement buttons.
#include "app/Commands.h"

#include <cstdio>
#include <memory>
#include <utility>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Hor_Slider.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Valuator.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include "app/Frames.h"
#include "app/OrbitalTab.h"
#include "app/RecentFiles.h"
#include "app/Session.h"
#include "model/Measurements.h"
#include "model/Molecule.h"
#include "model/SummaryLines.h"
#include "readers/FormatDispatch.h"
#include "readers/XyzWriter.h"
#include "view/MoleculeView.h"

namespace {

// The fifth filter shows the endings of the desktop's chemical types as well.
constexpr const char* openFilter = "XYZ Files (*.{xyz,mol})\tOUT Files (*.{out,log,gms,mop})\t"
                                   "Orbital Files (*.{molden,molf,mold,molden.input,fchk,fch})\t"
                                   "Input Files (*.{gjf,com,gau,inp,in,nw,dat,mop})\t"
                                   "Other Endings (*.{mdl,alc,g92,g94,g98,g03,gal,gam,gamout,moo})";
constexpr const char* bondsOffEntry = "&Bonds/&Off";
constexpr const char* unitCellEntry = "&Render/&Unit Cell";

// The smallest zoom the roller may set: at 0 the orthographic volume would be empty.
constexpr double smallestScale = 0.1;

Fl_Valuator* asValuator(Fl_Widget* widget) {
    return static_cast<Fl_Valuator*>(widget);
}

// GL calls made from a callback need the view's context current. Before the view is shown
// there is no context; its first draw sets up the GL state anyway.
bool makeViewCurrent(Session& session) {
    if (!session.view || !session.view->shown())
        return false;
    session.view->make_current();
    return true;
}

// After a read the dispatch may have cleared `bondsOff`; the check mark follows the flag so
// that the next use of the entry does what its mark promises.
void syncBondsOffMark(Session& session) {
    if (!session.menuBar)
        return;
    auto* item = const_cast<Fl_Menu_Item*>(session.menuBar->find_item(bondsOffEntry));
    if (!item)
        return;
    if (session.display.bondsOff)
        item->set();
    else
        item->clear();
}

// A display switch: flipped, and the view shows it at once.
void flip(void* data, int DisplaySettings::*flag) {
    Session& session = sessionOf(data);
    int& value = session.display.*flag;
    value = 1 - value;
    session.redraw();
}

// One command for the three sliders: the view turns by the slider's movement since its last
// callback, in the opposite sense, so that the molecule follows the slider.
void rotate(Session& session, Fl_Widget* slider, char axis, double& current, double& previous) {
    const double value = asValuator(slider)->value();
    current = value;
    if (session.view) {
        session.view->turn(axis, previous - value);
        session.view->redraw();
    }
    previous = value;
}

void appendMeasurement(void* data, std::string (*text)(const Molecule&, const Marks&)) {
    Session& session = sessionOf(data);
    if (session.molecule)
        session.info.append(text(*session.molecule, session.marks));
}

void qualitySliderCallback(Fl_Widget* slider, void* data) {
    Session& session = sessionOf(data);
    session.quality = static_cast<double>(static_cast<int>(asValuator(slider)->value()));
    applyQuality(session);
}

void qualityOkCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    if (session.qualityDialog)
        session.qualityDialog->hide();
}

void qualityCancelCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    session.quality = session.savedQuality;
    applyQuality(session);
    if (session.qualityDialog)
        session.qualityDialog->hide();
}

// Makes `opened` the current document; a failure is said in the information panel (at start,
// once the window has made it).
void adopt(Session& session, OpenedFile opened, const std::string& path) {
    session.fileName = path;
    session.computedDocument = false;
    if (opened.bondsOffCleared)
        session.display.bondsOff = 0;
    syncBondsOffMark(session);
    // A failure, or what part of a file that was read could not be.
    const std::string& line = opened.error.empty() ? opened.warning : opened.error;
    if (!line.empty())
        session.info.append(line + "\n");
    session.replaceDocument(std::move(opened.molecule), DocumentCamera::fitAndOrient);
}

} // namespace

int loadInitialMolecule(Session& session, const std::string& fileName) {
    OpenedFile opened = openMoleculeFile(fileName);
    const int read = opened.dispatch;
    adopt(session, std::move(opened), fileName);
    return read;
}

int startEmpty(Session& session, const std::string& fileName) {
    session.fileName = fileName;
    session.computedDocument = false;
    session.replaceDocument(std::make_unique<Molecule>(), DocumentCamera::fitAndOrient);
    return 0;
}

bool openFile(Session& session, const std::string& path) {
    OpenedFile opened = openMoleculeFile(path);
    const bool read = opened.dispatch != 0;
    adopt(session, std::move(opened), path);
    if (read && !programName(session.molecule).empty())
        session.info.append("Read the output of " + programName(session.molecule) + ".\n");
    // Following goes on with the file now open.
    if (isFollowing(session))
        setFollowing(session, true);
    return read;
}

void applyQuality(Session& session) {
    session.display.atomDetail = static_cast<int>(session.quality * 32.0 / 10.0);
    session.display.bondDetail = static_cast<int>(session.quality * 16.0 / 10.0);
    session.redraw();
}

void openCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    std::string chosen;
    {
        // It starts in the folder of the file opened last.
        const std::string folder = session.recentFiles.openFolder();
        Fl_File_Chooser chooser(folder.c_str(), openFilter, Fl_File_Chooser::SINGLE, "Open File");
        chooser.show();
        while (chooser.shown())
            Fl::wait();
        if (const char* name = chooser.value())
            chosen = name;
    }
    if (!chosen.empty())
        openAndRemember(session, chosen);
}

namespace {

bool askBeforeOverwriting(const std::string& path, bool isOpenFile) {
    const char* question =
        isOpenFile ? "%s is the file that is open.\nWrite over it?" : "%s exists.\nWrite over it?";
    return fl_choice(question, "Cancel", "Write over it", nullptr, path.c_str()) == 1;
}

std::string chooseSaveName(const char* title) {
    std::string chosen;
    Fl_File_Chooser chooser(".", "XYZ Files (*.xyz)", Fl_File_Chooser::CREATE, title);
    chooser.show();
    while (chooser.shown())
        Fl::wait();
    if (const char* name = chooser.value())
        chosen = name;
    return chosen;
}

} // namespace

bool saveFrames(Session& session, const std::string& path, bool allFrames,
                bool (*mayOverwrite)(const std::string& path, bool isOpenFile)) {
    const Molecule* molecule = session.molecule;
    if (!molecule || molecule->atoms.empty()) {
        session.info.append("Nothing to save: no molecule is shown.\n");
        return false;
    }
    if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
        std::fclose(existing);
        if (!mayOverwrite || !mayOverwrite(path, path == session.fileName)) {
            session.info.append("Not saved: '" + path + "' was kept as it was.\n");
            return false;
        }
    }
    const std::string error =
        writeXyz(*molecule, path, allFrames ? XyzFrames::all : XyzFrames::shown);
    if (!error.empty()) {
        session.info.append(error + "\n");
        return false;
    }
    const std::size_t frames = allFrames ? molecule->frames.size() : 1;
    session.info.append("Saved " + std::to_string(frames > 0 ? frames : 1) +
                        (frames == 1 ? " frame" : " frames") + " to '" + path + "'.\n");
    return true;
}

void saveGeometryCallback(Fl_Widget*, void* data) {
    const std::string path = chooseSaveName("Save Geometry As");
    if (!path.empty())
        saveFrames(sessionOf(data), path, false, askBeforeOverwriting);
}

void saveFramesCallback(Fl_Widget*, void* data) {
    const std::string path = chooseSaveName("Save Frames As");
    if (!path.empty())
        saveFrames(sessionOf(data), path, true, askBeforeOverwriting);
}

void followCallback(Fl_Widget* menuBar, void* data) {
    const Fl_Menu_Item* item = static_cast<Fl_Menu_Bar*>(menuBar)->mvalue();
    setFollowing(sessionOf(data), item && item->value());
}

// Quitting closes the windows as the window manager's close button does: the event loop
// returns and the window is taken down, its grid worker joined, before the program ends.
// Ending the process here would destroy static tables under a worker still reading them.
void quitCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    if (session.job.running)
        session.job.stopRequested = true;
    closeAboutPage(session);
    while (Fl_Window* window = Fl::first_window())
        window->hide();
}

void perspectiveCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    flip(data, &DisplaySettings::perspective);
    if (makeViewCurrent(session))
        session.view->setupProjection();
}

void qualityCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    auto dialog = std::make_unique<Fl_Window>(300, 100);
    dialog->set_modal();
    auto* slider = new Fl_Hor_Slider(0, 25, 300, 30, "Quality:");
    slider->when(FL_WHEN_CHANGED);
    slider->step(1);
    slider->range(1, 20);
    slider->value(session.quality);
    slider->callback(qualitySliderCallback, data);
    auto* ok = new Fl_Button(35, 65, 80, 30, "Ok");
    ok->callback(qualityOkCallback, data);
    auto* cancel = new Fl_Button(185, 65, 80, 30, "Cancel");
    cancel->callback(qualityCancelCallback, data);
    dialog->end();
    session.qualityDialog = dialog.get();

    session.savedQuality = session.quality;
    dialog->show();
    while (dialog->shown())
        Fl::wait();
    // The window and its slider and buttons go at the end of this scope; the next use builds a
    // fresh dialog.
    session.qualityDialog = nullptr;
}

void axesCallback(Fl_Widget*, void* data) {
    flip(data, &DisplaySettings::showAxes);
}
void atomsOffCallback(Fl_Widget*, void* data) {
    flip(data, &DisplaySettings::atomsOff);
}
void cpkAtomsCallback(Fl_Widget*, void* data) {
    flip(data, &DisplaySettings::cpkAtoms);
}
void numbersCallback(Fl_Widget*, void* data) {
    flip(data, &DisplaySettings::showNumbers);
}
void markedCallback(Fl_Widget*, void* data) {
    flip(data, &DisplaySettings::showMarked);
}
void bondsOffCallback(Fl_Widget*, void* data) {
    flip(data, &DisplaySettings::bondsOff);
}
void colourBondsCallback(Fl_Widget*, void* data) {
    flip(data, &DisplaySettings::colourBonds);
}
void unitCellCallback(Fl_Widget*, void* data) {
    flip(data, &DisplaySettings::showCell);
}

void showCellOfNewDocument(Session& session, DocumentChange change) {
    if (change != DocumentChange::replaced || !session.molecule ||
        session.molecule->latticeVectors.empty())
        return;
    session.display.showCell = 1;
    if (session.menuBar)
        if (auto* item = const_cast<Fl_Menu_Item*>(session.menuBar->find_item(unitCellEntry)))
            item->set();
}

void showSummaryOfDocument(Session& session, DocumentChange) {
    std::string text;
    if (session.molecule && (session.molecule->hasGeometry || !session.molecule->atoms.empty()))
        for (const std::string& line :
             summaryLines(*session.molecule,
                          session.fileName.substr(session.fileName.find_last_of('/') + 1)))
            text += line + "\n";
    if (!text.empty())
        text += "\n"; // a blank line between the summary and the panel's own lines
    session.info.setSummary(text);
}

void standardOrientationCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    if (!session.molecule)
        return;
    session.molecule->standardOrientation();
    orbitalsDocumentChanged(session, DocumentChange::grown); // the orbitals moved too
    session.redraw();
}

void zMatrixOrientationCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    if (!session.molecule)
        return;
    const Marks& marks = session.marks;
    session.molecule->zMatrixOrientation(marks[0], marks[1], marks[2]);
    orbitalsDocumentChanged(session, DocumentChange::grown);
    session.redraw();
}

void xRotationCallback(Fl_Widget* slider, void* data) {
    Session& s = sessionOf(data);
    rotate(s, slider, 'y', s.rotationX, s.previousRotationX);
}
void yRotationCallback(Fl_Widget* slider, void* data) {
    Session& s = sessionOf(data);
    rotate(s, slider, 'x', s.rotationY, s.previousRotationY);
}
void zRotationCallback(Fl_Widget* slider, void* data) {
    Session& s = sessionOf(data);
    rotate(s, slider, 'z', s.rotationZ, s.previousRotationZ);
}

void zoomCallback(Fl_Widget* roller, void* data) {
    Session& session = sessionOf(data);
    Fl_Valuator* zoom = asValuator(roller);
    if (zoom->value() < smallestScale)
        zoom->value(smallestScale);
    if (!session.view)
        return;
    session.view->scale = zoom->value();
    if (makeViewCurrent(session))
        session.view->setupProjection();
    session.view->redraw();
}

void lengthCallback(Fl_Widget*, void* data) {
    appendMeasurement(data, lengthText);
}
void angleCallback(Fl_Widget*, void* data) {
    appendMeasurement(data, angleText);
}
void dihedralCallback(Fl_Widget*, void* data) {
    appendMeasurement(data, dihedralText);
}
void zMatrixCallback(Fl_Widget*, void* data) {
    appendMeasurement(data, zMatrixText);
}
