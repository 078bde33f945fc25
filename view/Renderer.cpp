// The OpenGL state a picture is drawn under: clear colour, depth test, the three lights and the
// default material, and the projection of the camera. Knows no toolkit.
#include <GL/gl.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>

#include "view/Scene.h"

namespace {

// The matrices of gluPickMatrix and gluPerspective, written out so that the renderer needs
// only OpenGL itself (the off-screen renderer has no GLU of its own).
void multiplyPickMatrix(double x, double y, double width, double height, const GLint viewport[4]) {
    glTranslated((viewport[2] - 2.0 * (x - viewport[0])) / width,
                 (viewport[3] - 2.0 * (y - viewport[1])) / height, 0.0);
    glScaled(viewport[2] / width, viewport[3] / height, 1.0);
}

void multiplyPerspective(double fieldOfViewDegrees, double aspect, double near, double far) {
    const double f = 1.0 / std::tan(fieldOfViewDegrees * 3.14159265358979323846 / 360.0);
    const GLdouble m[16] = {f / aspect,
                            0,
                            0,
                            0,
                            0,
                            f,
                            0,
                            0,
                            0,
                            0,
                            (far + near) / (near - far),
                            -1,
                            0,
                            0,
                            2.0 * far * near / (near - far),
                            0};
    glMultMatrixd(m);
}

// Mesa's software renderer takes its vertex and bin memory afresh for every picture and gives
// it back at the end. The C library then hands the top of the heap back to the system, and the
// next picture faults every page of it in again: with large molecules that cost more than the
// drawing itself (a 1,000-atom picture took 86 ms instead of 20). Freed memory is kept for
// reuse instead, up to a bound that a picture of a million atoms stays within. (Setting the
// bound stops the library from raising its own threshold for mapping blocks apart, so that
// threshold is raised here, to its largest value, for the same reason.)
void keepFreedMemoryForReuse() {
#ifdef __GLIBC__
    static const bool done = [] {
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        return true;
    }();
    (void)done;
#endif
}

} // namespace

namespace Renderer {

void setupGL(const Camera& camera, const DisplaySettings& display) {
    keepFreedMemoryForReuse();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glViewport(0, 0, camera.width, camera.height);
    setupProjection(camera, display);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClearDepth(1.0);

    // Directional lights given under the camera translation only, so they stay fixed
    // relative to the viewer while the molecule turns.
    const auto s = static_cast<float>(camera.scale);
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

void setupProjection(const Camera& camera, const DisplaySettings& display, const PickRegion* pick) {
    // The smallest half-extent the projection uses: a volume of zero size is undefined.
    constexpr double minimumScale = 1e-3;
    const int width = camera.width;
    const int height = camera.height > 0 ? camera.height : 1;
    if (pick) {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        multiplyPickMatrix(pick->x, height - pick->y, 1.0, 1.0, viewport);
    } else {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
    }
    const double aspectRatio = static_cast<double>(width) / height;
    const double s = camera.scale > minimumScale ? camera.scale : minimumScale;
    if (display.perspective) {
        multiplyPerspective(50.0, aspectRatio, 1.0, 50.0);
    } else {
        const double d = std::max(s, camera.depth);
        if (width >= height)
            glOrtho(-s * aspectRatio, s * aspectRatio, -s, s, -d, d);
        else
            glOrtho(-s, s, -s / aspectRatio, s / aspectRatio, -d, d);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (display.perspective)
        glTranslated(0.0, 0.0, -2.0 * s);
}

} // namespace Renderer
