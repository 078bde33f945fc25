// Frame and pick times of the molecule view with Mesa's software renderer: milliseconds per
// draw (median of several frames) for carbon blocks of 1,000 to 100,000 atoms with their
// bonds, at quality 10 in a 530 x 530 view, in ball-and-stick and in van der Waals style,
// each with the atoms still and with positions that change every frame (as when frames play
// or a mode animates); redraws during a drag of 100,000 atoms; and the time of one pick.
// Besides the wall time, each line gives the processor time a frame takes in the whole process
// (the rasteriser's threads included) and in the drawing thread alone: those change little when
// other programs share the machine, where the wall time does.
// Run under a display, e.g. xvfb-run -a bench_gui_frame [frames] [largest], where `largest` leaves
// out the molecules with more atoms (to profile one size).
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "app/AppState.h"
#include "app/ViewBinding.h"
#include "bench/BenchTiming.h"
#include "model/Molecule.h"
#include "view/MoleculeView.h"
#include "view/Scene.h"

namespace {

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double cpuMilliseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

// Medians over frames of the wall time, the process's processor time and the drawing
// thread's processor time, in milliseconds.
struct FrameTimes {
    std::vector<double> wall, process, thread;
    struct Mark {
        Clock::time_point start;
        double process, thread;
    };
    static Mark mark() {
        return {Clock::now(), cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID),
                cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID)};
    }
    void add(const Mark& from) {
        wall.push_back(millisecondsSince(from.start));
        process.push_back(cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - from.process);
        thread.push_back(cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - from.thread);
    }
    void print(const char* name, std::size_t bonds, const char* style, const char* atoms) const {
        std::printf("%-14s %7zu %-15s %-8s %10.1f %8.1f %8.1f\n", name, bonds, style, atoms,
                    median(wall), median(process), median(thread));
    }
};

// A block of carbon atoms on a cubic grid 1.5 angstrom apart, centred on the origin; the
// distance rule bonds each atom to its grid neighbours (about three bonds per atom).
std::unique_ptr<Molecule> carbonBlock(int nx, int ny, int nz) {
    auto molecule = std::make_unique<Molecule>();
    constexpr double spacing = 1.5;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k) {
                Atom atom;
                atom.atomicNumber = 6;
                atom.x = spacing * (i - (nx - 1) / 2.0);
                atom.y = spacing * (j - (ny - 1) / 2.0);
                atom.z = spacing * (k - (nz - 1) / 2.0);
                molecule->atoms.push_back(atom);
            }
    molecule->hasGeometry = 1;
    molecule->perceiveBonds();
    return molecule;
}

// Positions that move every frame, as an animation's buffer does.
std::vector<Position> moving;
bool moveAtoms = false;

void shake(const Molecule& molecule, int frame) {
    moving.resize(molecule.atoms.size());
    for (std::size_t i = 0; i < molecule.atoms.size(); ++i) {
        const Atom& atom = molecule.atoms[i];
        const double phase = 0.7 * frame + 0.01 * static_cast<double>(i);
        moving[i] = {atom.x + 0.1 * std::sin(phase), atom.y + 0.1 * std::cos(phase), atom.z};
    }
}

Scene benchScene() {
    Scene scene = currentScene(appState.session);
    if (moveAtoms)
        scene.positions = &moving;
    return scene;
}

FrameTimes frameTimes(MoleculeView& view, const Molecule& molecule, int frames) {
    FrameTimes times;
    view.make_current();
    // Settle first: the first paint sets up tables and meshes, and the rasteriser's threads
    // take a few frames, and at the start of the program a few tenths of a second, to run
    // side by side with the drawing thread.
    const auto settling = Clock::now();
    for (int f = 0; f < 5 || millisecondsSince(settling) < 500.0; ++f) {
        view.draw();
        glFinish();
    }
    for (int f = 0; f < frames; ++f) {
        const auto start = FrameTimes::mark();
        if (moveAtoms)
            shake(molecule, f);
        view.draw();
        glFinish(); // the software renderer has really drawn the frame
        times.add(start);
    }
    return times;
}

// Redraws while the left button drags across the view, one pixel a step.
FrameTimes dragTimes(MoleculeView& view, int frames) {
    FrameTimes times;
    view.make_current();
    Fl::e_x = 100;
    Fl::e_y = 265;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_state = FL_BUTTON1;
    view.handle(FL_PUSH);
    for (int f = 0; f < frames; ++f) {
        const auto start = FrameTimes::mark();
        Fl::e_x += 3;
        view.handle(FL_DRAG);
        view.draw();
        glFinish();
        times.add(start);
    }
    Fl::e_state = 0;
    view.onPick = nullptr; // the release picks; nothing to mark here
    view.handle(FL_RELEASE);
    connectView(view, appState.session);
    view.sceneSource = benchScene;
    return times;
}

// One pick at the centre of the view (an atom lies there), as a button release does it.
double medianPickMilliseconds(MoleculeView& view, int picks) {
    std::vector<double> times;
    for (int p = 0; p < picks; ++p) {
        view.lastX = 265 + p;
        view.lastY = 265;
        const auto start = Clock::now();
        view.pick();
        times.push_back(millisecondsSince(start));
    }
    return median(times);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "No display: run it under Xvfb, e.g. xvfb-run -a %s\n", argv[0]);
        return 1;
    }
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const long largest = argc > 2 ? std::atol(argv[2]) : 1000000;

    Fl_Window window(600, 600);
    auto* view = new MoleculeView(35, 35, 530, 530);
    view->mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    window.end();
    connectView(*view, appState.session);
    view->sceneSource = benchScene;
    appState.session.view = view;
    appState.session.quality = 10.0;
    appState.session.display.atomDetail = 32;
    appState.session.display.bondDetail = 16;

    struct Size {
        const char* name;
        int nx, ny, nz;
        bool vanDerWaals;
    };
    const Size sizes[] = {{"1,000 atoms", 10, 10, 10, true},
                          {"10,000 atoms", 25, 20, 20, true},
                          {"100,000 atoms", 50, 50, 40, false}};

    window.show();
    for (int i = 0; i < 20 && !view->shown(); ++i)
        Fl::wait(0.05);
    view->make_current();
    std::printf("Renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("View 530 x 530, quality 10 (atoms 32 slices, bonds 16), median of %d frames "
                "(3 for 100,000 atoms)\n",
                frames);
    std::printf("%-14s %7s %-15s %-8s %10s %8s %8s\n", "molecule", "bonds", "style", "atoms",
                "ms/frame", "cpu ms", "draw ms");

    for (const Size& size : sizes) {
        if (static_cast<long>(size.nx) * size.ny * size.nz > largest)
            continue;
        const auto built = Clock::now();
        auto molecule = carbonBlock(size.nx, size.ny, size.nz);
        const double buildMs = millisecondsSince(built);
        appState.session.molecule = molecule.get();
        view->fitToMolecule();
        view->make_current();
        view->setupGL();
        const bool huge = molecule->atoms.size() >= 100000;
        const int count = huge ? std::min(frames, 3) : frames;
        for (int cpk : {0, 1}) {
            if (cpk && !size.vanDerWaals)
                continue;
            appState.session.display.cpkAtoms = cpk;
            for (bool move : {false, true}) {
                moveAtoms = move;
                shake(*molecule, 0);
                frameTimes(*view, *molecule, count)
                    .print(size.name, molecule->bonds.size(),
                           cpk ? "van der Waals" : "ball-and-stick", move ? "moving" : "still");
            }
        }
        appState.session.display.cpkAtoms = 0;
        moveAtoms = false;
        if (huge)
            dragTimes(*view, count)
                .print(size.name, molecule->bonds.size(), "ball-and-stick", "dragging");
        if (molecule->atoms.size() >= 10000)
            std::printf("%-14s %7zu %-15s %-8s %10.1f  (pick, ms)\n", size.name,
                        molecule->bonds.size(), "ball-and-stick", "pick",
                        medianPickMilliseconds(*view, huge ? 3 : frames));
        std::printf("%-14s (built and bonded in %.0f ms)\n", size.name, buildMs);
        std::fflush(stdout);
        appState.session.molecule = nullptr;
    }
    window.hide();
    return 0;
}
