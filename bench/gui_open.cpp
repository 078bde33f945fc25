// The time from starting the viewer on a large XYZ file to its first picture, along the
// viewer's own start-up path: reading the file with bond perception, building the main window,
// and the first paint (camera fit and drawing) until the software renderer has finished it.
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24" bench_gui_open FILE.xyz
// (for example a water box of a million atoms).
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/AppState.h"
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "bench/BenchTiming.h"
#include "model/Molecule.h"
#include "view/MoleculeView.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "No display: run it under Xvfb, e.g. xvfb-run -a %s FILE\n", argv[0]);
        return 1;
    }
    const auto start = Clock::now();
    if (loadInitialMolecule(appState.session, argv[1]) != 1) {
        std::fprintf(stderr, "could not read %s\n", argv[1]);
        return 1;
    }
    const double read = secondsSince(start);
    MainWindow main = createMainWindow(appState.session);
    bool painted = false;
    auto report = main.view->onReport;
    main.view->onReport = [&painted, report](const std::string& text) {
        if (report)
            report(text);
        painted = true;
    };
    main.window->show();
    while (!painted)
        Fl::wait(0.01);
    Fl::flush(); // the first paint draws the scene right after its report
    main.view->make_current();
    glFinish();
    const double shown = secondsSince(start);
    std::printf("%zu atoms, %zu bonds: read with bonds %.2f s, first picture %.2f s after start\n",
                appState.session.molecule ? appState.session.molecule->atoms.size() : 0,
                appState.session.molecule ? appState.session.molecule->bonds.size() : 0, read,
                shown);
    destroyMainWindow(appState.session, main);
    return 0;
}
