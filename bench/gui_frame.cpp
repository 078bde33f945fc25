// Frame time of the molecule view with Mesa's software renderer: milliseconds per draw
// (median of several frames) for molecules of 1,000 and 10,000 atoms with their bonds, at
// quality 10, in ball-and-stick and in van der Waals style, and the number of vertices each
// frame sends. Run under a display, e.g. xvfb-run -a bench_gui_frame [frames].
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/AppState.h"
#include "model/Molecule.h"
#include "view/MoleculeView.h"
#include "view/Primitives.h"

namespace {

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

// What the primitives send for the given counts (positions; each comes with its normal).
long long sphereVertices(int slices) {
    const int n =
        std::clamp(slices, Primitives::minimumSphereSlices, Primitives::maximumSphereSlices);
    return 2LL * (n + 2) + static_cast<long long>(n / 2 - 1) * 2 * (n + 1);
}
long long cylinderVertices(int slices) {
    return slices < 1 ? 0 : 4LL * std::max(slices, Primitives::minimumCylinderSlices);
}

long long verticesPerFrame(const Molecule& molecule) {
    long long count =
        static_cast<long long>(molecule.atoms.size()) * sphereVertices(appState.atomDetail);
    if (!appState.cpkAtoms)
        count +=
            static_cast<long long>(molecule.bonds.size()) * cylinderVertices(appState.bondDetail);
    return count;
}

double medianFrameMilliseconds(MoleculeView& view, int frames) {
    std::vector<double> times;
    view.make_current();
    view.draw(); // settle: first-paint set-up and the circle table
    glFinish();
    for (int f = 0; f < frames; ++f) {
        const auto start = std::chrono::steady_clock::now();
        view.draw();
        glFinish(); // the software renderer has really drawn the frame
        const auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "No display: run it under Xvfb, e.g. xvfb-run -a %s\n", argv[0]);
        return 1;
    }
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    Fl_Window window(600, 600);
    auto* view = new MoleculeView(35, 35, 530, 530);
    view->mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    window.end();
    appState.view = view;
    appState.quality = 10.0;
    appState.atomDetail = 32;
    appState.bondDetail = 16;

    struct Size {
        const char* name;
        int nx, ny, nz;
    };
    const Size sizes[] = {{"1,000 atoms", 10, 10, 10}, {"10,000 atoms", 25, 20, 20}};

    window.show();
    for (int i = 0; i < 20 && !view->shown(); ++i)
        Fl::wait(0.05);
    view->make_current();
    std::printf("Renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("View 530 x 530, quality 10 (atoms 32 slices, bonds 16), median of %d frames\n",
                frames);
    std::printf("%-13s %7s %-15s %10s %14s\n", "molecule", "bonds", "style", "ms/frame",
                "vertices/frame");

    for (const Size& size : sizes) {
        auto molecule = carbonBlock(size.nx, size.ny, size.nz);
        appState.molecule = molecule.get();
        view->fitToMolecule();
        for (int cpk : {0, 1}) {
            appState.cpkAtoms = cpk;
            const double ms = medianFrameMilliseconds(*view, frames);
            std::printf("%-13s %7zu %-15s %10.1f %14lld\n", size.name, molecule->bonds.size(),
                        cpk ? "van der Waals" : "ball-and-stick", ms, verticesPerFrame(*molecule));
        }
        appState.molecule = nullptr;
    }
    window.hide();
    return 0;
}
