// Sphere and cylinder primitives in immediate mode, and the small matrix routines.
#include "view/Primitives.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// sin and cos of 2*pi*i/n for i = 0..n, shared by every sphere and refilled only when a
// sphere asks for another n: the many atom spheres of one frame then cost only their vertices.
double circleSines[Primitives::circleTableSize];
double circleCosines[Primitives::circleTableSize];
int circleTableCount = 0;

void fillCircleTable(int n) {
    if (n == circleTableCount)
        return;
    for (int i = 0; i <= n; ++i) {
        const double angle = 2.0 * pi * i / n;
        circleSines[i] = std::sin(angle);
        circleCosines[i] = std::cos(angle);
    }
    circleTableCount = n;
}

// The point of ring j (polar angle 2*pi*j/n from the +z pole) at longitude i; it is both the
// unit normal and, scaled by r, the vertex.
void ringPoint(int j, int i, double r) {
    const double nx = -circleSines[j] * circleSines[i];
    const double ny = circleSines[j] * circleCosines[i];
    const double nz = circleCosines[j];
    glNormal3d(nx, ny, nz);
    glVertex3d(nx * r, ny * r, nz * r);
}

} // namespace

void drawSphere(double radius, int slices, int stacks) {
    // Below 4 slices the rings do not close a solid (1 would even ask for ring -1).
    const int n =
        std::clamp(slices, Primitives::minimumSphereSlices, Primitives::maximumSphereSlices);
    // Rings beyond n would pass the south pole and leave the table.
    const int m = std::min(stacks, n);
    fillCircleTable(n);

    glBegin(GL_TRIANGLE_FAN);
    glNormal3d(0.0, 0.0, 1.0);
    glVertex3d(0.0, 0.0, radius);
    for (int i = 0; i <= n; ++i)
        ringPoint(1, i, radius);
    glEnd();

    const int bandEnd = m / 2;
    for (int j = 1; j < bandEnd; ++j) {
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= n; ++i) {
            ringPoint(j, i, radius);
            ringPoint(j + 1, i, radius);
        }
        glEnd();
    }

    const int southRing = n / 2 - 1;
    glBegin(GL_TRIANGLE_FAN);
    glNormal3d(0.0, 0.0, -1.0);
    glVertex3d(0.0, 0.0, -radius);
    for (int i = n; i >= 0; --i)
        ringPoint(southRing, i, radius);
    glEnd();
}

void drawCylinder(double baseRadius, double topRadius, double height, int slices, int stacks) {
    if (slices < 1 || height == 0.0)
        return;
    // One or two slices enclose nothing (a line, a flat ribbon); the coarsest quality asks
    // for one, so such bonds are drawn as the coarsest solid, a triangular prism.
    slices = std::max(slices, Primitives::minimumCylinderSlices);
    const int bands = std::max(stacks, 1);
    const double bandHeight = height / bands;
    const double bandTopRadius = baseRadius + (topRadius - baseRadius) / bands;
    // Tilt of the side normal; not unit length, GL_NORMALIZE takes care of that.
    const double normalY = (baseRadius - topRadius) / height;
    for (int i = 0; i < slices; ++i) {
        const double phi0 = 2.0 * pi * i / slices;
        const double phi1 = 2.0 * pi * (i + 1) / slices;
        const double s0 = std::sin(phi0), c0 = std::cos(phi0);
        const double s1 = std::sin(phi1), c1 = std::cos(phi1);
        glBegin(GL_QUAD_STRIP);
        glNormal3d(-s0, normalY, c0);
        glVertex3d(-baseRadius * s0, 0.0, baseRadius * c0);
        glNormal3d(-s1, normalY, c1);
        glVertex3d(-baseRadius * s1, 0.0, baseRadius * c1);
        glNormal3d(-s0, normalY, c0);
        glVertex3d(-bandTopRadius * s0, bandHeight, bandTopRadius * c0);
        glNormal3d(-s1, normalY, c1);
        glVertex3d(-bandTopRadius * s1, bandHeight, bandTopRadius * c1);
        glEnd();
    }
}

void invertRotation(const float in[9], float out[9]) {
    auto a = [in](int r, int c) { return in[3 * c + r]; };
    // Cofactors of the first column, which also give the determinant.
    const float c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    const float c10 = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
    const float c20 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
    const float det = a(0, 0) * c00 + a(1, 0) * c10 + a(2, 0) * c20;
    if (det == 0.0f) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, out);
        return;
    }
    // out(r, c) = cofactor(c, r) / det (the adjugate).
    float result[9];
    auto set = [&result](int r, int c, float v) { result[3 * c + r] = v; };
    set(0, 0, c00 / det);
    set(0, 1, c10 / det);
    set(0, 2, c20 / det);
    set(1, 0, (a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2)) / det);
    set(1, 1, (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) / det);
    set(1, 2, (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) / det);
    set(2, 0, (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0)) / det);
    set(2, 1, (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) / det);
    set(2, 2, (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) / det);
    std::copy(result, result + 9, out);
}

void applyMatrix(float v[3], const float m[9]) {
    const float x = v[0], y = v[1], z = v[2];
    v[0] = m[0] * x + m[3] * y + m[6] * z;
    v[1] = m[1] * x + m[4] * y + m[7] * z;
    v[2] = m[2] * x + m[5] * y + m[8] * z;
}
