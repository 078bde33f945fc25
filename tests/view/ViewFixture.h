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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/ViewBinding.h"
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

// The size of the toolkit's current font (fl_size), which gl_font sets; fl_draw.H pulls in
// Xlib as well.
int currentFontSize();

struct AtomSpec {
    int atomicNumber;
    double x, y, z;
};

inline std::unique_ptr<Molecule> makeMolecule(std::initializer_list<AtomSpec> atoms,
                                              std::initializer_list<Bond> bonds = {}) {
    auto molecule = std::make_unique<Molecule>();
    for (const AtomSpec& entry : atoms) {
        Atom atom;
        atom.atomicNumber = entry.atomicNumber;
        atom.x = entry.x;
        atom.y = entry.y;
        atom.z = entry.z;
        molecule->atoms.push_back(atom);
    }
    molecule->bonds.assign(bonds.begin(), bonds.end());
    molecule->hasGeometry = molecule->atoms.empty() ? 0 : 1;
    return molecule;
}

struct Rgb {
    float r, g, b;
};

// The colour the view's lights give a surface of this diffuse colour that faces the viewer,
// worked out from the lighting equation: light-model ambient 0.2 on a white ambient material,
// the white diffuse light 0, and the specular parts of lights 0 and 1 (shininess 40) on the
// material's specular 0.8.
inline Rgb litFacingViewer(const std::array<float, 4>& diffuseColour) {
    auto unit = [](double x, double y, double z) {
        const double n = std::sqrt(x * x + y * y + z * z);
        return std::array<double, 3>{x / n, y / n, z / n};
    };
    const auto l0 = unit(-0.5, -0.5, 1.0);
    const auto l1 = unit(0.5, 0.5, 0.5);
    const auto h0 = unit(l0[0], l0[1], l0[2] + 1.0);
    const auto h1 = unit(l1[0], l1[1], l1[2] + 1.0);
    const double diffuse0 = l0[2];
    const double specular0 = std::pow(h0[2], 40.0) * 0.8;
    const double specular1 = std::pow(h1[2], 40.0) * 0.8;
    const double light0Specular[3] = {1.0, 0.8, 0.7};
    const double light1Specular[3] = {0.7, 0.9, 1.0};
    float out[3];
    for (int c = 0; c < 3; ++c) {
        const double value = 0.2 + diffuse0 * diffuseColour[static_cast<std::size_t>(c)] +
                             specular0 * light0Specular[c] + specular1 * light1Specular[c];
        out[c] = static_cast<float>(std::min(value, 1.0));
    }
    return {out[0], out[1], out[2]};
}

inline bool isBlack(const Rgb& c) {
    return c.r == 0.0f && c.g == 0.0f && c.b == 0.0f;
}

inline void expectColour(const Rgb& seen, const Rgb& expected, const char* what) {
    // Gouraud shading blends the centre pixel with the neighbouring vertices a pixel or two
    // away, where the specular highlight has already fallen off a little.
    constexpr float tolerance = 0.045f;
    EXPECT_NEAR(seen.r, expected.r, tolerance) << what;
    EXPECT_NEAR(seen.g, expected.g, tolerance) << what;
    EXPECT_NEAR(seen.b, expected.b, tolerance) << what;
}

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
        connectView(*view, appState.session);
        roller = new Fl_Roller(940, 0, 60, 35, "Zoom:");
        roller->range(0, 100);
        roller->step(0.1);
        TestPanel::create(605, 80, 395, 515);
        window->end();
        appState.session.view = view;
        appState.session.zoomControl = roller;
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
        appState.session.molecule = current.get();
        view->fitToMolecule();
        if (view->shown()) {
            // As opening a file does: the new fit takes effect in the projection.
            view->make_current();
            view->setupGL();
        }
        window->show();
        for (int i = 0; i < 20 && !view->shown(); ++i)
            Fl::wait(0.05);
        // Every picture the test reads afterwards comes from this window.
        EXPECT_TRUE(view->shown()) << "the view's window did not appear";
        Fl::flush();
        renderFrame();
    }

    // One frame drawn into the back buffer, where it stays to be read.
    void renderFrame() {
        view->make_current();
        view->draw();
        glFinish();
    }

    // The frame in the back buffer, as RGB rows from the bottom.
    std::vector<float> backBuffer() {
        view->make_current();
        std::vector<float> rgb(static_cast<std::size_t>(view->w() * view->h() * 3));
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, view->w(), view->h(), GL_RGB, GL_FLOAT, rgb.data());
        return rgb;
    }

    // The pixels of the frame in the back buffer that are not the black background. A picture
    // test asserts first that something was drawn: two black frames agree with any comparison,
    // and a black pixel where nothing may be is no proof if nothing is drawn anywhere.
    long long drawnPixels() { return drawnPixelsOf(backBuffer()); }
    static long long drawnPixelsOf(const std::vector<float>& rgb) {
        long long n = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
            n += rgb[i] != 0.0f || rgb[i + 1] != 0.0f || rgb[i + 2] != 0.0f ? 1 : 0;
        return n;
    }

    Rgb pixel(WindowPoint at) {
        view->make_current();
        glReadBuffer(GL_BACK);
        float rgb[3] = {0, 0, 0};
        glReadPixels(at.x, view->h() - 1 - at.y, 1, 1, GL_RGB, GL_FLOAT, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }

    // Whether any pixel within `radius` of the point is drawn (for one-pixel lines).
    bool anyDrawnNear(WindowPoint at, int radius) {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (!isBlack(pixel({at.x + dx, at.y + dy})))
                    return true;
        return false;
    }

    // Window coordinates (y upwards, as OpenGL counts) of a model-space point, with the view's
    // current matrices and rotation.
    std::array<GLdouble, 2> glWindowPoint(double x, double y, double z) {
        view->make_current();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(view->rotation);
        glTranslated(-view->centre[0], -view->centre[1], -view->centre[2]);
        GLdouble modelView[16], projection[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glPopMatrix();
        GLdouble wx = 0, wy = 0, wz = 0;
        gluProject(x, y, z, modelView, projection, viewport, &wx, &wy, &wz);
        return {wx, wy};
    }

    // Where a model-space point appears, as the pixel row and column that hold it.
    WindowPoint project(double x, double y, double z) {
        const auto [wx, wy] = glWindowPoint(x, y, z);
        return {static_cast<int>(std::floor(wx)), view->h() - 1 - static_cast<int>(std::floor(wy))};
    }

    // The click whose one-pixel pick region (centred at x, h - y) covers the projected point.
    WindowPoint clickPoint(double x, double y, double z) {
        const auto [wx, wy] = glWindowPoint(x, y, z);
        return {static_cast<int>(std::lround(wx)), view->h() - static_cast<int>(std::lround(wy))};
    }
    WindowPoint clickPointOfAtom(int index) {
        const Atom& atom = current->atoms[static_cast<std::size_t>(index)];
        return clickPoint(atom.x, atom.y, atom.z);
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
