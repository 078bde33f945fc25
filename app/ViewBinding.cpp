// The view's link to the shell: the session's document, display switches and marks go in;
// picked atoms and bonds, the wheel's zoom and the OpenGL report come back.
#include "app/ViewBinding.h"

#include <cstdio>

#include <FL/Fl_Roller.H>

#include "app/Frames.h"
#include "app/OrbitalTab.h"
#include "app/Session.h"
#include "app/Vibrations.h"
#include "model/Measurements.h"
#include "model/Molecule.h"
#include "view/MoleculeView.h"
#include "view/Scene.h"

namespace {

// A picked atom goes to mark 1 and moves the others down; a picked bond marks its two atoms
// and reports its length.
void picked(Session& session, const PickHit& hit) {
    Molecule* molecule = session.molecule;
    if (!molecule)
        return;
    Marks& marks = session.marks;
    if (hit.kind == PickHit::Kind::bond && hit.index < molecule->bonds.size()) {
        const Bond& bond = molecule->bonds[hit.index];
        marks[0] = bond.atomA - 1;
        marks[1] = bond.atomB - 1;
        session.info.append(bondPickText(*molecule, marks[0], marks[1]));
    } else if (hit.kind == PickHit::Kind::atom && hit.index < molecule->atoms.size()) {
        marks[3] = marks[2];
        marks[2] = marks[1];
        marks[1] = marks[0];
        marks[0] = static_cast<int>(hit.index);
        session.redraw();
    }
}

} // namespace

Scene currentScene(Session& session) {
    Scene scene;
    if (const Molecule* molecule = session.molecule) {
        scene.atoms = &molecule->atoms;
        scene.bonds = &molecule->bonds;
        if (!molecule->latticeVectors.empty())
            scene.cellVectors = &molecule->latticeVectors;
    }
    scene.display = session.display;
    scene.marks = session.marks;
    addVibrationScene(session, scene);
    addOrbitalScene(session, scene);
    return scene;
}

void connectView(MoleculeView& view, Session& session) {
    view.sceneSource = [&session] { return currentScene(session); };
    view.onPick = [&session](const PickHit& hit) { picked(session, hit); };
    view.onZoom = [&session](double scale) {
        if (session.zoomControl)
            session.zoomControl->value(scale);
    };
    view.onReport = [&session](const std::string& report) {
        // The panel belongs to the file; which OpenGL draws is for About and for whoever
        // reads the program's standard output when something looks wrong.
        session.openGlReport = report;
        std::fputs(report.c_str(), stdout);
        std::fflush(stdout);
    };
    view.onKey = [&session](int key) { return frameKey(session, key); };
}
