// Redraws per second of a mode animation in the real main window with Mesa's software
// renderer: a 100-atom molecule (a carbon block with its bonds) at quality 10, one mode
// selected and animating for a few seconds, counting the paints the animation timer causes
// and what one paint costs by itself (the bound on the rate). Run under a display, e.g.
// xvfb-run -a -s "-screen 0 1280x1024x24" bench_gui_vibration [seconds].
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/AppState.h"
#include "app/MainWindow.h"
#include "app/Vibrations.h"
#include "model/Molecule.h"
#include "view/MoleculeView.h"
#include "view/Scene.h"

namespace {

// 5 x 5 x 4 carbon atoms 1.5 angstrom apart, and one mode that moves every atom in its own
// direction.
Molecule* hundredAtoms() {
    auto* molecule = new Molecule;
    VibrationMode mode;
    mode.number = 1;
    mode.frequency = 1000.0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 4; ++k) {
                Atom atom;
                atom.atomicNumber = 6;
                atom.x = 1.5 * (i - 2.0);
                atom.y = 1.5 * (j - 2.0);
                atom.z = 1.5 * (k - 1.5);
                molecule->atoms.push_back(atom);
                Atom d;
                const double n = static_cast<double>(molecule->atoms.size());
                d.x = std::sin(n);
                d.y = std::cos(1.3 * n);
                d.z = std::sin(0.7 * n);
                mode.displacements.push_back(d);
            }
    molecule->modes.push_back(mode);
    molecule->hasGeometry = 1;
    molecule->hasVibrations = 1;
    molecule->perceiveBonds();
    return molecule;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "No display: run it under Xvfb, e.g. xvfb-run -a %s\n", argv[0]);
        return 1;
    }
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
    if (!openDisplay())
        return 1;
    appState.session.molecule = hundredAtoms();
    MainWindow main = createMainWindow(appState.session);
    main.window->show();
    for (int i = 0; i < 100 && !(main.view->shown() && main.view->valid()); ++i)
        Fl::wait(0.05);

    // Every paint asks the scene source once; count those that draw animated positions.
    const auto source = main.view->sceneSource;
    long moving = 0;
    main.view->sceneSource = [&] {
        Scene scene = source();
        if (scene.positions)
            ++moving;
        return scene;
    };
    selectMode(appState.session, 0);
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0.0;
    while (elapsed < seconds) {
        Fl::wait(0.1);
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    stopModeAnimation(appState.session);
    // What one paint costs by itself, without the event loop: the bound on the rate.
    main.view->make_current();
    constexpr int timedPaints = 20;
    const auto paintStart = std::chrono::steady_clock::now();
    for (int i = 0; i < timedPaints; ++i) {
        main.view->draw();
        glFinish();
    }
    const double paintMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - paintStart)
            .count() /
        timedPaints;
    std::printf("Renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("one paint: %.1f ms\n", paintMs);
    std::printf("%zu atoms, %zu bonds, view %d x %d, quality 10: %ld paints with moving atoms in "
                "%.1f s = %.1f redraws per second (the timer asks for 60)\n",
                appState.session.molecule->atoms.size(), appState.session.molecule->bonds.size(),
                main.view->w(), main.view->h(), moving, elapsed,
                static_cast<double>(moving) / elapsed);
    destroyMainWindow(appState.session, main);
    return 0;
}
