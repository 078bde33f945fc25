// The view window itself: construction, camera fit, OpenGL state, projection, the rotation
// block, keeping the window square, and the mouse, wheel and keyboard.
#include "view/MoleculeView.h"

#include <FL/Fl.H>
#include <FL/Fl_Roller.H>
#include <FL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/AppState.h"
#include "app/InfoPanel.h"
#include "model/Molecule.h"

GLenum renderMode = GL_RENDER;
int pickX = 0;
int pickY = 0;

namespace {

constexpr double pi = 3.14159265358979323846;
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

MoleculeView::MoleculeView(int x, int y, int w, int h, const char* label)
    : Fl_Gl_Window(x, y, w, h, label) {
    fitToMolecule();
}

void MoleculeView::fitToMolecule() {
    const Molecule* molecule = appState.molecule;
    if (!molecule || molecule->atoms.empty())
        return;
    float largest = std::fabs(static_cast<float>(molecule->atoms.front().x));
    for (const Atom& atom : molecule->atoms) {
        for (double coordinate : {atom.x, atom.y, atom.z}) {
            const float magnitude = std::fabs(static_cast<float>(coordinate));
            if (magnitude > largest)
                largest = magnitude;
        }
    }
    // One atom at the origin would give an empty volume; show it in the default one instead.
    scale = largest > 0.0f ? 2.0 * static_cast<double>(largest) : defaultScale;
}

void MoleculeView::setupGL() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glViewport(0, 0, w(), h());
    setupProjection();
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClearDepth(1.0);

    // Directional lights given under the camera translation only, so they stay fixed
    // relative to the viewer while the molecule turns.
    const auto s = static_cast<float>(scale);
    const GLfloat light0Position[] = {-s / 2, -s / 2, s, 0.0f};
    const GLfloat light0Specular[] = {1.0f, 0.8f, 0.7f, 1.0f};
    const GLfloat light1Position[] = {s / 2, s / 2, s / 2, 0.0f};
    const GLfloat light1Specular[] = {0.7f, 0.9f, 1.0f, 1.0f};
    const GLfloat light2Position[] = {0.0f, 0.0f, s, 0.0f};
    const GLfloat light2Specular[] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light0Position);
    glLightfv(GL_LIGHT0, GL_SPECULAR, light0Specular);
    glLightfv(GL_LIGHT1, GL_POSITION, light1Position);
    glLightfv(GL_LIGHT1, GL_SPECULAR, light1Specular);
    glLightfv(GL_LIGHT2, GL_POSITION, light2Position);
    glLightfv(GL_LIGHT2, GL_SPECULAR, light2Specular);

    const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);

    const GLfloat materialAmbient[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat materialDiffuse[] = {0.6f, 0.6f, 0.6f, 1.0f};
    const GLfloat materialSpecular[] = {0.8f, 0.8f, 0.8f, 0.8f};
    const GLfloat materialEmission[] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, materialAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, materialDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, materialSpecular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, materialEmission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 40.0f);
}

void MoleculeView::setupProjection() {
    const int width = w();
    const int height = h() > 0 ? h() : 1;
    if (renderMode == GL_SELECT) {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPickMatrix(pickX, height - pickY, 1.0, 1.0, viewport);
    } else {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
    }
    const double aspectRatio = static_cast<double>(width) / height;
    // A volume of zero size would leave the projection undefined.
    const double s = scale > minimumScale ? scale : minimumScale;
    if (appState.perspective) {
        gluPerspective(50.0, aspectRatio, 1.0, 50.0);
    } else if (width >= height) {
        glOrtho(-s * aspectRatio, s * aspectRatio, -s, s, -s, s);
    } else {
        glOrtho(-s, s, -s / aspectRatio, s / aspectRatio, -s, s);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (appState.perspective)
        glTranslated(0.0, 0.0, -2.0 * s);
}

void MoleculeView::turn(char axis, double angleDegrees) {
    const double radians = angleDegrees * pi / 180.0;
    const auto c = static_cast<float>(std::cos(radians));
    const auto sn = static_cast<float>(std::sin(radians));
    float q[3][3]; // by rows
    switch (axis) {
    case 'x':
        q[0][0] = 1, q[0][1] = 0, q[0][2] = 0;
        q[1][0] = 0, q[1][1] = c, q[1][2] = sn;
        q[2][0] = 0, q[2][1] = -sn, q[2][2] = c;
        break;
    case 'y':
        q[0][0] = c, q[0][1] = 0, q[0][2] = -sn;
        q[1][0] = 0, q[1][1] = 1, q[1][2] = 0;
        q[2][0] = sn, q[2][1] = 0, q[2][2] = c;
        break;
    case 'z':
        q[0][0] = c, q[0][1] = sn, q[0][2] = 0;
        q[1][0] = -sn, q[1][1] = c, q[1][2] = 0;
        q[2][0] = 0, q[2][1] = 0, q[2][2] = 1;
        break;
    default:
        return;
    }
    // B = Q * B on the upper-left block; rotation(r, c) is rotation[4 * c + r].
    float block[3][3];
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            block[r][col] = q[r][0] * rotation[4 * col] + q[r][1] * rotation[4 * col + 1] +
                            q[r][2] * rotation[4 * col + 2];
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            rotation[4 * col + r] = block[r][col];
}

void MoleculeView::resize(int x, int y, int width, int height) {
    if (height < width)
        width = height;
    else if (width < height)
        height = width;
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
            // One degree per pixel, in the direction the pointer moves.
            turn('y', prevX - lastX);
            turn('x', prevY - lastY);
            redraw();
        }
        return 1;
    case FL_RELEASE:
        cursor(FL_CURSOR_DEFAULT, FL_BLACK, FL_WHITE);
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
        if (appState.zoomControl)
            appState.zoomControl->value(scale);
        return 1;
    case FL_KEYBOARD:
        if (Fl::event_key() == FL_Escape)
            std::exit(0);
        // Other keys go on to the menu's shortcuts (Ctrl+O, Ctrl+Q) and the buttons'.
        return 0;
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
        fitToMolecule();
        setupGL();
        InfoPanel::setText(openGLReport());
    }
    drawScene();
}
