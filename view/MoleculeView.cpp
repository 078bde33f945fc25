// The view window itself: construction, camera fit, OpenGL state, projection, the rotation
// block, resizing, and the mouse, wheel and keyboard.
#include "view/MoleculeView.h"
#include "view/CameraFit.h"
#include "view/Scene.h"
#include "view/TextPainting.h"

#include <FL/Fl.H>
#include <FL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/Molecule.h"

GLenum renderMode = GL_RENDER;
int pickX = 0;
int pickY = 0;

namespace {

constexpr double wheelZoomFactor = 1.05;

// glGetString may hand back nothing (no context); the report then shows an empty field.
const char* glText(const GLubyte* text) {
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::string openGLReport() {
    const char* pattern = "OpenGL initialized:\n     Vendor   : %s\n     Renderer : %s\n"
                          "     Version  : %s\n GLU Version  : %s\n";
    const char* vendor = glText(glGetString(GL_VENDOR));
    const char* renderer = glText(glGetString(GL_RENDERER));
    const char* version = glText(glGetString(GL_VERSION));
    const char* gluVersion = glText(gluGetString(GLU_VERSION));
    const int length = std::snprintf(nullptr, 0, pattern, vendor, renderer, version, gluVersion);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, vendor, renderer, version, gluVersion);
    text.pop_back();
    return text;
}

} // namespace

Scene MoleculeView::scene() const {
    Scene scene = sceneSource ? sceneSource() : Scene{};
    if (!scene.paintText)
        scene.paintText = paintFreeTypeText;
    scene.coarse = scene.coarse || dragging_;
    return scene;
}

Camera MoleculeView::camera() const {
    Camera camera;
    camera.scale = scale;
    std::copy(rotation, rotation + 16, camera.rotation.begin());
    std::copy(centre, centre + 3, camera.centre.begin());
    camera.depth = halfDepth;
    camera.width = w();
    camera.height = h() > 0 ? h() : 1;
    return camera;
}

MoleculeView::MoleculeView(int x, int y, int w, int h, const char* label)
    : Fl_Gl_Window(x, y, w, h, label) {
    fitToMolecule();
}

void MoleculeView::fitToMolecule() {
    Camera fitted = camera();
    if (!CameraFit::fit(scene(), fitted))
        return;
    scale = fitted.scale;
    halfDepth = fitted.depth;
    std::copy(fitted.centre.begin(), fitted.centre.end(), centre);
}

void MoleculeView::orientToMolecule() {
    Camera oriented = camera();
    CameraFit::orient(scene(), oriented);
    std::copy(oriented.rotation.begin(), oriented.rotation.end(), rotation);
}

void MoleculeView::setupGL() {
    Renderer::setupGL(camera(), scene().display);
}

void MoleculeView::setupProjection() {
    const PickRegion region{pickX, pickY};
    Renderer::setupProjection(camera(), scene().display,
                              renderMode == GL_SELECT ? &region : nullptr);
}

void MoleculeView::turn(char axis, double angleDegrees) {
    Camera turned = camera();
    CameraFit::turn(turned, axis, angleDegrees);
    std::copy(turned.rotation.begin(), turned.rotation.end(), rotation);
}

void MoleculeView::resize(int x, int y, int width, int height) {
    Fl_Gl_Window::resize(x, y, width, height);
    // Before the window is shown there is no context; the first paint sets everything up.
    if (shown()) {
        make_current();
        glViewport(0, 0, w(), h());
        setupProjection();
    }
    redraw();
}

int MoleculeView::handle(int event) {
    switch (event) {
    case FL_PUSH:
        if (Fl::event_button() == FL_LEFT_MOUSE) {
            lastX = Fl::event_x();
            lastY = Fl::event_y();
            cursor(FL_CURSOR_CROSS, FL_BLACK, FL_WHITE);
        }
        return 1;
    case FL_DRAG:
        if (Fl::event_state(FL_BUTTON1)) {
            prevX = lastX;
            prevY = lastY;
            lastX = Fl::event_x();
            lastY = Fl::event_y();
            dragging_ = true;
            // One degree per pixel, in the direction the pointer moves.
            turn('y', prevX - lastX);
            turn('x', prevY - lastY);
            redraw();
        }
        return 1;
    case FL_RELEASE:
        cursor(FL_CURSOR_DEFAULT, FL_BLACK, FL_WHITE);
        if (dragging_) {
            // The turn is over: the next paint is at full detail again.
            dragging_ = false;
            redraw();
        }
        pick();
        return 1;
    case FL_MOUSEWHEEL:
        if (Fl::event_dy() < 0)
            scale /= wheelZoomFactor;
        else if (Fl::event_dy() > 0)
            scale *= wheelZoomFactor;
        if (shown()) {
            make_current();
            setupProjection();
        }
        redraw();
        if (onZoom)
            onZoom(scale);
        return 1;
    case FL_KEYBOARD:
        // Escape stops what moves (the shell's key callback does that) and never ends the
        // program: the window would take an unused Escape as a request to close.
        if (Fl::event_key() == FL_Escape) {
            if (onKey)
                onKey(FL_Escape);
            return 1;
        }
        // Keys the view does not use go on to the menu's shortcuts (Alt+F, Ctrl+O, Ctrl+Q).
        return onKey && onKey(Fl::event_key()) ? 1 : 0;
    case FL_FOCUS:
    case FL_UNFOCUS:
        return 1;
    default:
        return Fl_Gl_Window::handle(event);
    }
}

void MoleculeView::draw() {
    if (!valid()) {
        valid(1);
        if (!reported_) {
            // The first paint: fit the camera and say which OpenGL draws.
            fitToMolecule();
            setupGL();
            reported_ = true;
            if (onReport)
                onReport(openGLReport());
        } else if (!context_valid()) {
            setupGL();
        } else {
            // A resize keeps the zoom: only the viewport and the projection follow the size.
            glViewport(0, 0, w(), h());
            setupProjection();
        }
    }
    Renderer::drawScene(scene(), camera());
}
