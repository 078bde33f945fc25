// A real main window with a real MoleculeView, zoom roller and information panel, shown on
// the display (Xvfb in CI), and the helpers the view tests share: events through the
// toolkit's own event state, a drawn frame read back with glReadPixels, and the projection
// of atom centres to window pixels.
#pragma once

// Before the toolkit headers, which pull in X11 and its None macro.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>
#include <FL/glu.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "model/Molecule.h"
#include "view/MoleculeView.h"

class Fl_Text_Buffer;
class Fl_Text_Display;

// The information panel lives in its own file: the text display pulls in Xlib, whose `Atom`
// type collides with the document's.
namespace TestPanel {
// Creates the panel inside the current group and registers it in appState.
void create(int x, int y, int w, int h);
// Detaches and deletes the buffer (the display goes with its window).
void destroyBuffer();
std::string text();
void setText(const std::string& text);
} // namespace TestPanel

struct AtomSpec {
    int atomicNumber;
    double x, y, z;
};

inline std::unique_ptr<Molecule> makeMolecule(std::initializer_list<AtomSpec> atoms,
                                              std::initializer_list<Bond> bonds = {}) {
    auto molecule = std::make_unique<Molecule>();
    for (const AtomSpec& spec : atoms) {
        Atom atom;
        atom.atomicNumber = spec.atomicNumber;
        atom.x = spec.x;
        atom.y = spec.y;
        atom.z = spec.z;
        molecule->atoms.push_back(atom);
    }
    molecule->bonds.assign(bonds.begin(), bonds.end());
    molecule->hasGeometry = molecule->atoms.empty() ? 0 : 1;
    return molecule;
}

struct Rgb {
    float r, g, b;
};

struct WindowPoint {
    int x, y; // toolkit coordinates inside the view, y downwards
};

class ViewFixture : public ::testing::Test {
protected:
    static constexpr int viewSize = 530;

    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display: run the GUI tests under xvfb-run";
        appState = AppState{};
        window = new Fl_Window(1000, 600);
        view = new MoleculeView(35, 35, viewSize, viewSize);
        view->mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
        roller = new Fl_Roller(940, 0, 60, 35, "Zoom:");
        roller->range(0, 100);
        roller->step(0.1);
        TestPanel::create(605, 80, 395, 515);
        window->end();
        appState.view = view;
        appState.zoomControl = roller;
    }

    void TearDown() override {
        if (window) {
            window->hide();
            Fl::flush();
            TestPanel::destroyBuffer();
            delete window;
        }
        appState = AppState{};
    }

    // Makes `molecule` current and shows the window; the first paint fits the camera.
    void showMolecule(std::unique_ptr<Molecule> molecule) {
        current = std::move(molecule);
        appState.molecule = current.get();
        view->fitToMolecule();
        window->show();
        for (int i = 0; i < 20 && !view->shown(); ++i)
            Fl::wait(0.05);
        Fl::flush();
        renderFrame();
    }

    // One frame drawn into the back buffer, where it stays to be read.
    void renderFrame() {
        view->make_current();
        view->draw();
        glFinish();
    }

    Rgb pixel(WindowPoint at) {
        view->make_current();
        glReadBuffer(GL_BACK);
        float rgb[3] = {0, 0, 0};
        glReadPixels(at.x, view->h() - 1 - at.y, 1, 1, GL_RGB, GL_FLOAT, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }

    // Where a model-space point appears, with the view's current matrices and rotation.
    WindowPoint project(double x, double y, double z) {
        view->make_current();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(view->rotation);
        GLdouble modelView[16], projection[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glPopMatrix();
        GLdouble wx = 0, wy = 0, wz = 0;
        gluProject(x, y, z, modelView, projection, viewport, &wx, &wy, &wz);
        return {static_cast<int>(std::floor(wx)), view->h() - 1 - static_cast<int>(std::floor(wy))};
    }

    WindowPoint projectAtom(int index) {
        const Atom& atom = current->atoms[static_cast<std::size_t>(index)];
        return project(atom.x, atom.y, atom.z);
    }

    // Mouse events as the toolkit delivers them: its event state first, then handle().
    void press(WindowPoint at, int button = FL_LEFT_MOUSE) {
        Fl::e_x = at.x;
        Fl::e_y = at.y;
        Fl::e_keysym = FL_Button + button;
        Fl::e_state = button == FL_LEFT_MOUSE    ? FL_BUTTON1
                      : button == FL_RIGHT_MOUSE ? FL_BUTTON3
                                                 : FL_BUTTON2;
        view->handle(FL_PUSH);
    }
    void dragTo(WindowPoint at) {
        Fl::e_x = at.x;
        Fl::e_y = at.y;
        view->handle(FL_DRAG);
    }
    void release(WindowPoint at) {
        Fl::e_x = at.x;
        Fl::e_y = at.y;
        Fl::e_state = 0;
        view->handle(FL_RELEASE);
    }
    void click(WindowPoint at, int button = FL_LEFT_MOUSE) {
        press(at, button);
        release(at);
    }
    void wheel(int dy) {
        Fl::e_dx = 0;
        Fl::e_dy = dy;
        view->handle(FL_MOUSEWHEEL);
    }

    static std::string panelText() { return TestPanel::text(); }

    Fl_Window* window = nullptr;
    MoleculeView* view = nullptr;
    Fl_Roller* roller = nullptr;
    std::unique_ptr<Molecule> current;
};
