// The commands of the main window: File, Render, Atoms, Bonds, Orientation and About menus,
// the rotation sliders, the zoom roller and the four measurement buttons.
#include "app/Commands.h"

#include <cstdio>
#include <cstdlib>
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

#include "app/AppState.h"
#include "app/Frames.h"
#include "app/InfoPanel.h"
#include "app/RecentFiles.h"
#include "model/Measurements.h"
#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "readers/XyzWriter.h"
#include "view/MoleculeView.h"

namespace {

// The fourth filter shows the endings of the desktop's chemical types as well.
constexpr const char* openFilter = "XYZ Files (*.{xyz,mol})\tOUT Files (*.{out,log,gms,mop})\t"
                                   "Orbital Files (*.{molden,molf,mold,molden.input,fchk,fch})\t"
                                   "Other Endings (*.{mdl,alc,g92,g94,g98,g03,gal,gam,gamout,moo})";
constexpr const char* bondsOffEntry = "&Bonds/&Off";

// The smallest zoom the roller may set: at 0 the orthographic volume would be empty.
constexpr double smallestScale = 0.1;

Fl_Valuator* asValuator(Fl_Widget* widget) {
    return static_cast<Fl_Valuator*>(widget);
}

// GL calls made from a callback need the view's context current. Before the view is shown
// there is no context; its first draw sets up the GL state anyway.
bool makeViewCurrent() {
    if (!appState.view || !appState.view->shown())
        return false;
    appState.view->make_current();
    return true;
}

// After a read the dispatch may have cleared `bondsOff`; the check mark follows the flag so
// that the next use of the entry does what its mark promises.
void syncBondsOffMark() {
    if (!appState.menuBar)
        return;
    auto* item = const_cast<Fl_Menu_Item*>(appState.menuBar->find_item(bondsOffEntry));
    if (!item)
        return;
    if (appState.bondsOff)
        item->set();
    else
        item->clear();
}

void flip(int& flag) {
    flag = 1 - flag;
}

// One command for the three sliders: the view turns by the slider's movement since its last
// callback, in the opposite sense, so that the molecule follows the slider.
void rotate(Fl_Widget* slider, char axis, double& current, double& previous) {
    const double value = asValuator(slider)->value();
    current = value;
    if (appState.view) {
        appState.view->turn(axis, previous - value);
        appState.view->redraw();
    }
    previous = value;
}

void appendMeasurement(std::string (*text)(const Molecule&, const Marks&)) {
    if (appState.molecule)
        InfoPanel::append(text(*appState.molecule, appState.pickedAtoms));
}

void qualitySliderCallback(Fl_Widget* slider, void*) {
    appState.quality = static_cast<double>(static_cast<int>(asValuator(slider)->value()));
    applyQuality();
}

void qualityOkCallback(Fl_Widget*, void*) {
    if (appState.qualityDialog)
        appState.qualityDialog->hide();
}

void qualityCancelCallback(Fl_Widget*, void*) {
    appState.quality = appState.savedQuality;
    applyQuality();
    if (appState.qualityDialog)
        appState.qualityDialog->hide();
}

} // namespace

void releaseMolecule() {
    // A running job sees that its document went and stops.
    if (appState.jobDocument == appState.molecule)
        appState.jobDocument = nullptr;
    delete appState.molecule;
    appState.molecule = nullptr;
}

namespace {

// Makes `opened` the current document; a failure is said in the information panel (at start,
// under the report of the view's first paint).
void adopt(OpenedFile opened, const std::string& path, bool atStart) {
    releaseMolecule();
    appState.molecule = opened.molecule.release();
    appState.fileName = path;
    appState.computedDocument = false;
    if (opened.bondsOffCleared)
        appState.bondsOff = 0;
    // A failure, or what part of a file that was read could not be.
    const std::string& line = opened.error.empty() ? opened.warning : opened.error;
    if (line.empty())
        return;
    if (atStart)
        InfoPanel::note(line + "\n");
    else
        InfoPanel::append(line + "\n");
}

} // namespace

int loadInitialMolecule(const std::string& fileName) {
    OpenedFile opened = openMoleculeFile(fileName);
    const int read = opened.dispatch;
    adopt(std::move(opened), fileName, true);
    return read;
}

int startEmpty(const std::string& fileName) {
    releaseMolecule();
    appState.molecule = new Molecule;
    appState.fileName = fileName;
    appState.computedDocument = false;
    return 0;
}

bool openFile(const std::string& path) {
    OpenedFile opened = openMoleculeFile(path);
    const bool read = opened.dispatch != 0;
    adopt(std::move(opened), path, false);
    if (read && !programName(appState.molecule).empty())
        InfoPanel::append("Read the output of " + programName(appState.molecule) + ".\n");
    syncBondsOffMark();
    documentChanged();
    // Following goes on with the file now open.
    if (isFollowing())
        setFollowing(true);
    if (appState.view) {
        appState.view->fitToMolecule();
        appState.view->orientToMolecule();
        if (makeViewCurrent())
            appState.view->setupGL();
        appState.view->redraw();
    }
    return read;
}

void applyQuality() {
    appState.atomDetail = static_cast<int>(appState.quality * 32.0 / 10.0);
    appState.bondDetail = static_cast<int>(appState.quality * 16.0 / 10.0);
    if (appState.view)
        appState.view->redraw();
}

void openCallback(Fl_Widget*, void*) {
    std::string chosen;
    {
        // It starts in the folder of the file opened last.
        const std::string folder = recentFiles.openFolder();
        Fl_File_Chooser chooser(folder.c_str(), openFilter, Fl_File_Chooser::SINGLE, "Open File");
        chooser.show();
        while (chooser.shown())
            Fl::wait();
        if (const char* name = chooser.value())
            chosen = name;
    }
    if (!chosen.empty())
        openAndRemember(chosen);
}

namespace {

bool askBeforeOverwriting(const std::string& path) {
    const bool open = path == appState.fileName;
    const char* question =
        open ? "%s is the file that is open.\nWrite over it?" : "%s exists.\nWrite over it?";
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

bool saveFrames(const std::string& path, bool allFrames,
                bool (*mayOverwrite)(const std::string& path)) {
    const Molecule* molecule = appState.molecule;
    if (!molecule || molecule->atoms.empty()) {
        InfoPanel::append("Nothing to save: no molecule is shown.\n");
        return false;
    }
    if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
        std::fclose(existing);
        if (!mayOverwrite || !mayOverwrite(path)) {
            InfoPanel::append("Not saved: '" + path + "' was kept as it was.\n");
            return false;
        }
    }
    const std::string error =
        writeXyz(*molecule, path, allFrames ? XyzFrames::all : XyzFrames::shown);
    if (!error.empty()) {
        InfoPanel::append(error + "\n");
        return false;
    }
    const std::size_t frames = allFrames ? molecule->frames.size() : 1;
    InfoPanel::append("Saved " + std::to_string(frames > 0 ? frames : 1) +
                      (frames == 1 ? " frame" : " frames") + " to '" + path + "'.\n");
    return true;
}

void saveGeometryCallback(Fl_Widget*, void*) {
    const std::string path = chooseSaveName("Save Geometry As");
    if (!path.empty())
        saveFrames(path, false, askBeforeOverwriting);
}

void saveFramesCallback(Fl_Widget*, void*) {
    const std::string path = chooseSaveName("Save Frames As");
    if (!path.empty())
        saveFrames(path, true, askBeforeOverwriting);
}

void followCallback(Fl_Widget* menuBar, void*) {
    const Fl_Menu_Item* item = static_cast<Fl_Menu_Bar*>(menuBar)->mvalue();
    setFollowing(item && item->value());
}

void quitCallback(Fl_Widget*, void*) {
    std::exit(0);
}

void perspectiveCallback(Fl_Widget*, void*) {
    flip(appState.perspective);
    if (!appState.view)
        return;
    if (makeViewCurrent())
        appState.view->setupProjection();
    appState.view->redraw();
}

void qualityCallback(Fl_Widget*, void*) {
    auto dialog = std::make_unique<Fl_Window>(300, 100);
    dialog->set_modal();
    auto* slider = new Fl_Hor_Slider(0, 25, 300, 30, "Quality:");
    slider->when(FL_WHEN_CHANGED);
    slider->step(1);
    slider->range(1, 20);
    slider->value(appState.quality);
    slider->callback(qualitySliderCallback);
    auto* ok = new Fl_Button(35, 65, 80, 30, "Ok");
    ok->callback(qualityOkCallback);
    auto* cancel = new Fl_Button(185, 65, 80, 30, "Cancel");
    cancel->callback(qualityCancelCallback);
    dialog->end();
    appState.qualityDialog = dialog.get();

    appState.savedQuality = appState.quality;
    dialog->show();
    while (dialog->shown())
        Fl::wait();
    // The window and its slider and buttons go at the end of this scope; the next use builds a
    // fresh dialog.
    appState.qualityDialog = nullptr;
}

void axesCallback(Fl_Widget*, void*) {
    flip(appState.showAxes);
}
void atomsOffCallback(Fl_Widget*, void*) {
    flip(appState.atomsOff);
}
void cpkAtomsCallback(Fl_Widget*, void*) {
    flip(appState.cpkAtoms);
}
void numbersCallback(Fl_Widget*, void*) {
    flip(appState.showNumbers);
}
void markedCallback(Fl_Widget*, void*) {
    flip(appState.showMarked);
}
void bondsOffCallback(Fl_Widget*, void*) {
    flip(appState.bondsOff);
}
void colourBondsCallback(Fl_Widget*, void*) {
    flip(appState.colourBonds);
}

void standardOrientationCallback(Fl_Widget*, void*) {
    if (!appState.molecule)
        return;
    appState.molecule->standardOrientation();
    if (appState.view)
        appState.view->redraw();
}

void zMatrixOrientationCallback(Fl_Widget*, void*) {
    if (!appState.molecule)
        return;
    const auto& marks = appState.pickedAtoms;
    appState.molecule->zMatrixOrientation(marks[0], marks[1], marks[2]);
    if (appState.view)
        appState.view->redraw();
}

void xRotationCallback(Fl_Widget* slider, void*) {
    rotate(slider, 'y', appState.rotationX, appState.previousRotationX);
}
void yRotationCallback(Fl_Widget* slider, void*) {
    rotate(slider, 'x', appState.rotationY, appState.previousRotationY);
}
void zRotationCallback(Fl_Widget* slider, void*) {
    rotate(slider, 'z', appState.rotationZ, appState.previousRotationZ);
}

void zoomCallback(Fl_Widget* roller, void*) {
    Fl_Valuator* zoom = asValuator(roller);
    if (zoom->value() < smallestScale)
        zoom->value(smallestScale);
    if (!appState.view)
        return;
    appState.view->scale = zoom->value();
    if (makeViewCurrent())
        appState.view->setupProjection();
    appState.view->redraw();
}

void lengthCallback(Fl_Widget*, void*) {
    appendMeasurement(lengthText);
}
void angleCallback(Fl_Widget*, void*) {
    appendMeasurement(angleText);
}
void dihedralCallback(Fl_Widget*, void*) {
    appendMeasurement(dihedralText);
}
void zMatrixCallback(Fl_Widget*, void*) {
    appendMeasurement(zMatrixText);
}
