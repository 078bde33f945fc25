// The view's link to the shell: the current document, the display switches and the marks go
// in; picked atoms and bonds, the wheel's zoom and the OpenGL report come back.
#include "app/ViewBinding.h"

#include <FL/Fl.H>
#include <FL/Fl_Roller.H>

#include "app/AppState.h"
#include "app/Frames.h"
#include "app/InfoPanel.h"
#include "app/Vibrations.h"
#include "model/Measurements.h"
#include "model/Molecule.h"
#include "view/MoleculeView.h"
#include "view/Scene.h"

namespace {

DisplaySettings displaySettings() {
    DisplaySettings display;
    display.showAxes = appState.showAxes;
    display.perspective = appState.perspective;
    display.atomsOff = appState.atomsOff;
    display.cpkAtoms = appState.cpkAtoms;
    display.showNumbers = appState.showNumbers;
    display.showMarked = appState.showMarked;
    display.bondsOff = appState.bondsOff;
    display.colourBonds = appState.colourBonds;
    display.atomDetail = appState.atomDetail;
    display.bondDetail = appState.bondDetail;
    return display;
}

// A picked atom goes to mark 1 and moves the others down; a picked bond marks its two atoms
// and reports its length.
void picked(const PickHit& hit) {
    Molecule* molecule = appState.molecule;
    if (!molecule)
        return;
    auto& marks = appState.pickedAtoms;
    if (hit.kind == PickHit::Kind::bond && hit.index < molecule->bonds.size()) {
        const Bond& bond = molecule->bonds[hit.index];
        marks[0] = bond.atomA - 1;
        marks[1] = bond.atomB - 1;
        InfoPanel::append(bondPickText(*molecule, marks[0], marks[1]));
    } else if (hit.kind == PickHit::Kind::atom && hit.index < molecule->atoms.size()) {
        marks[3] = marks[2];
        marks[2] = marks[1];
        marks[1] = marks[0];
        marks[0] = static_cast<int>(hit.index);
        if (appState.view)
            appState.view->redraw();
    }
}

} // namespace

Scene currentScene() {
    Scene scene;
    if (const Molecule* molecule = appState.molecule) {
        scene.atoms = &molecule->atoms;
        scene.bonds = &molecule->bonds;
    }
    scene.display = displaySettings();
    scene.marks = appState.pickedAtoms;
    addVibrationScene(scene);
    return scene;
}

namespace {
void turnOnce(void*) {
    Fl::remove_idle(turnOnce);
}
} // namespace

void connectView(MoleculeView& view) {
    view.sceneSource = currentScene;
    view.onPick = picked;
    view.onZoom = [](double scale) {
        if (appState.zoomControl)
            appState.zoomControl->value(scale);
    };
    view.onReport = [](const std::string& report) {
        InfoPanel::setText(report);
        // The report comes while the view paints, after the panel may have been drawn in the
        // same pass; the event loop would then sleep until the next event with the panel
        // stale. An idle call keeps it turning once more, which draws the panel.
        Fl::add_idle(turnOnce);
    };
    view.onKey = frameKey;
}
