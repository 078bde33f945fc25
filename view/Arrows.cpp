// Arrows on the atoms: a mode's displacements and the forces, each a shaft and a cone that
// start at the surface of the atom's sphere, so that short arrows are not hidden inside it.
// Knows no toolkit.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "model/ElementTable.h"
#include "view/Primitives.h"
#include "view/Scene.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double shaftRadius = 0.035; // angstrom
constexpr double headRadius = 0.09;
constexpr double longestHead = 0.25; // the cone's length, at most half the arrow's
constexpr int arrowSlices = 12;

// The radius of the sphere the arrow starts from, as the atoms are drawn.
double startRadius(const Scene& scene, int atomicNumber) {
    if (scene.display.atomsOff)
        return 0.0;
    return scene.display.cpkAtoms ? ElementTable::vdwRadius(atomicNumber)
                                  : ElementTable::ballRadius(atomicNumber) / 2.0;
}

// Turns +y onto the unit vector (ux, uy, uz).
void turnOnto(double ux, double uy, double uz) {
    const double axisX = uz, axisZ = -ux;
    if (axisX == 0.0 && axisZ == 0.0) {
        if (uy < 0.0)
            glRotated(180.0, 1.0, 0.0, 0.0);
        return;
    }
    const double angle = std::acos(std::clamp(uy, -1.0, 1.0)) * 180.0 / pi;
    glRotated(angle, axisX, 0.0, axisZ);
}

// The disc closing the cone's base at y = 0, facing -y.
void drawBaseDisc(double radius) {
    glBegin(GL_TRIANGLE_FAN);
    glNormal3d(0.0, -1.0, 0.0);
    glVertex3d(0.0, 0.0, 0.0);
    for (int k = arrowSlices; k >= 0; --k) {
        const double a = 2.0 * pi * k / arrowSlices;
        glVertex3d(radius * std::cos(a), 0.0, radius * std::sin(a));
    }
    glEnd();
}

void drawArrow(const Position& from, const Position& vector) {
    const double length =
        std::sqrt(vector.x * vector.x + vector.y * vector.y + vector.z * vector.z);
    const double ux = vector.x / length, uy = vector.y / length, uz = vector.z / length;
    const double head = std::min(longestHead, length / 2.0);
    glPushMatrix();
    glTranslated(from.x, from.y, from.z);
    turnOnto(ux, uy, uz);
    drawCylinder(shaftRadius, shaftRadius, length - head, arrowSlices, 1);
    glTranslated(0.0, length - head, 0.0);
    drawBaseDisc(headRadius);
    drawCylinder(headRadius, 0.0, head, arrowSlices, 1);
    glPopMatrix();
}

void drawField(const Scene& scene, const ArrowField& field) {
    if (!field.vectors)
        return;
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, field.colour.data());
    const std::size_t count = std::min(scene.atomCount(), field.vectors->size());
    for (std::size_t i = 0; i < count; ++i) {
        const Position& v = (*field.vectors)[i];
        const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (!std::isfinite(length) || length < ArrowField::shortestAngstrom)
            continue;
        const Position centre = scene.position(i);
        const double r = startRadius(scene, (*scene.atoms)[i].atomicNumber) / length;
        drawArrow({centre.x + r * v.x, centre.y + r * v.y, centre.z + r * v.z}, v);
    }
}

} // namespace

void Renderer::drawArrows(const Scene& scene) {
    if (!scene.atoms || (!scene.modeArrows.vectors && !scene.forceArrows.vectors))
        return;
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode == GL_SELECT)
        return;
    GLfloat savedDiffuse[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, savedDiffuse);
    drawField(scene, scene.modeArrows);
    drawField(scene, scene.forceArrows);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, savedDiffuse);
}
