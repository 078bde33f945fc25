// The view window itself: construction, camera fit, OpenGL state, projection, the rotation
// block, keeping the window square, and the mouse, wheel and keyboard.
#include "view/MoleculeView.h"
#include "view/Scene.h"

#include <FL/Fl.H>
#include <FL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <Eigen/Eigenvalues>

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

// Atom numbers through the toolkit's GL text.
void paintGlText(const char* text, int length, int size) {
    gl_font(FL_HELVETICA_BOLD, size);
    gl_draw(text, length);
}

} // namespace

Scene MoleculeView::scene() const {
    Scene scene = sceneSource ? sceneSource() : Scene{};
    if (!scene.paintText)
        scene.paintText = paintGlText;
    scene.coarse = scene.coarse || dragging_;
    return scene;
}

Camera MoleculeView::camera() const {
    Camera camera;
    camera.scale = scale;
    std::copy(rotation, rotation + 16, camera.rotation.begin());
    std::copy(centre, centre + 3, camera.centre.begin());
    camera.width = w();
    camera.height = h() > 0 ? h() : 1;
    return camera;
}

MoleculeView::MoleculeView(int x, int y, int w, int h, const char* label)
    : Fl_Gl_Window(x, y, w, h, label) {
    fitToMolecule();
}

void MoleculeView::fitToMolecule() {
    const Scene shown = scene();
    if (shown.atomCount() == 0)
        return;
    Position low = shown.position(0), high = low;
    for (std::size_t k = 1; k < shown.atomCount(); ++k) {
        const Position at = shown.position(k);
        low = {std::min(low.x, at.x), std::min(low.y, at.y), std::min(low.z, at.z)};
        high = {std::max(high.x, at.x), std::max(high.y, at.y), std::max(high.z, at.z)};
    }
    centre[0] = (low.x + high.x) / 2;
    centre[1] = (low.y + high.y) / 2;
    centre[2] = (low.z + high.z) / 2;
    const double halfExtent = std::max({high.x - low.x, high.y - low.y, high.z - low.z}) / 2.0;
    // One atom alone would give an empty volume; show it in the default one instead.
    scale = halfExtent > 0.0 && std::isfinite(halfExtent) ? 2.0 * halfExtent : defaultScale;
}

void MoleculeView::orientToMolecule() {
    const Scene shown = scene();
    const std::size_t n = shown.atomCount();
    if (n < 2)
        return;
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (std::size_t k = 0; k < n; ++k) {
        const Position at = shown.position(k);
        mean += Eigen::Vector3d(at.x, at.y, at.z);
    }
    mean /= static_cast<double>(n);
    Eigen::Matrix3d spread = Eigen::Matrix3d::Zero();
    for (std::size_t k = 0; k < n; ++k) {
        const Position at = shown.position(k);
        const Eigen::Vector3d d = Eigen::Vector3d(at.x, at.y, at.z) - mean;
        spread += d * d.transpose();
    }
    if (!spread.allFinite())
        return;
    // Eigenvalues ascending: the last vector is the longest axis, the first the shortest.
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(spread);
    Eigen::Vector3d across = solver.eigenvectors().col(2);
    Eigen::Vector3d up = solver.eigenvectors().col(1);
    // Signs chosen so that the turn is the smallest for a molecule already lying that way.
    if (across.x() + across.y() + across.z() < 0)
        across = -across;
    if (up.y() + up.z() + up.x() < 0)
        up = -up;
    const Eigen::Vector3d towardsViewer = across.cross(up);
    // The rows of the rotation block are the eye-space axes in model coordinates.
    const Eigen::Vector3d rows[3] = {across, up, towardsViewer};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation[4 * c + r] = static_cast<float>(rows[r][c]);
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
        if (Fl::event_key() == FL_Escape)
            std::exit(0);
        // Keys the view does not use reach the menu bar's shortcuts (Alt+F ...).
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
