// The longest stall of the window's event loop while it works: a timer asks to run every 10
// ms, and the longest gap between two of its runs is what a user waiting on the window sees as
// a freeze. Measured for the MINDO/3 heat of formation and orbitals of a 296-atom alkane
// (C98H198) and, given an output file, for File > Open of it with File > Follow off and on.
// Run under a display: xvfb-run -a bench_gui_stalls [large output file]
#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/AppState.h"
#include "app/Commands.h"
#include "app/Compute.h"
#include "app/Frames.h"
#include "app/MainWindow.h"
#include "model/Molecule.h"
#include "tests/engine/Structures.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Watch {
    Clock::time_point last = Clock::now();
    double longest = 0.0; // seconds
};
Watch watch;

void tick(void*) {
    const Clock::time_point now = Clock::now();
    watch.longest =
        std::max(watch.longest, std::chrono::duration<double>(now - watch.last).count());
    watch.last = now;
    Fl::repeat_timeout(0.01, tick);
}

// Runs `start` from inside the event loop and the loop until `done`; prints the longest gap.
template <typename Start, typename Done> void measure(const char* what, Start start, Done done) {
    static Start* pending = nullptr;
    pending = &start;
    Fl::add_timeout(0.0, [](void*) { (*pending)(); });
    watch = Watch{};
    Fl::add_timeout(0.01, tick);
    const Clock::time_point begin = Clock::now();
    Fl::wait(0.02);
    while (!done())
        Fl::wait(0.01);
    const double total = std::chrono::duration<double>(Clock::now() - begin).count();
    tick(nullptr); // the time since the timer last ran counts too
    Fl::remove_timeout(tick);
    std::printf("%-44s longest stall %7.3f s   whole %7.3f s\n", what, watch.longest, total);
    std::fflush(stdout);
}

void choose(const char* entry) {
    Fl_Menu_Bar* menuBar = appState.session.menuBar;
    menuBar->picked(menuBar->find_item(entry));
}

} // namespace

int main(int argc, char** argv) {
    Session& session = appState.session;
    const auto showAlkane = [&session] {
        auto alkane = std::make_unique<Molecule>();
        alkane->atoms = Structures::alkane(98);
        alkane->hasGeometry = 1;
        alkane->perceiveBonds();
        session.replaceDocument(std::move(alkane), DocumentCamera::fit);
    };
    loadInitialMolecule(session, SOURCE_DIR "/caffeine.mindo3.xyz");
    MainWindow main = createMainWindow(session);
    main.window->show();
    for (int i = 0; i < 100 && session.openGlReport.empty(); ++i)
        Fl::wait(0.05);
    showAlkane();

    const auto jobDone = [] { return !isJobRunning(appState.session); };
    measure(
        "Heat of Formation (MINDO/3), 296 atoms",
        [] { choose("&Compute/&Heat of Formation (MINDO/3)"); }, jobDone);
    measure(
        "Orbitals (MINDO/3), 296 atoms", [] { choose("&Compute/Or&bitals (MINDO/3)"); }, jobDone);

    if (argc > 1) {
        static std::string path;
        path = argv[1];
        static bool opened = false;
        measure(
            "File > Open with Follow off",
            [] {
                openFile(appState.session, path);
                opened = true;
            },
            [] { return opened; });
        opened = false;
        setFollowing(session, true);
        measure(
            "File > Open with Follow on",
            [] {
                openFile(appState.session, path);
                opened = true;
            },
            [] { return opened; });
        std::printf("  %zu frames, %zu atoms\n", session.molecule->frames.size(),
                    session.molecule->atoms.size());
        setFollowing(session, false);
    }
    destroyMainWindow(session, main);
    return 0;
}
