// The two immediate-mode shapes every atom, bond, marker and axis is built from, and the 3x3
// matrix routines that place atom labels in screen space.
#pragma once

// A closed sphere around the origin with its poles on the z axis. Counts below the coarsest
// closed shape (4, an octahedron) are raised to it, counts above the circle table are lowered
// to its size, and more stacks than slices are drawn as many as the slices.
void drawSphere(double radius, int slices, int stacks);

// The side surface of a cone frustum along +y from y = 0, without end caps. Only the first of
// `stacks` bands is drawn. Nothing is drawn for slices < 1 or a height of 0, which has no
// side surface and no defined normal; 1 or 2 slices are raised to 3.
void drawCylinder(double baseRadius, double topRadius, double height, int slices, int stacks);

// 3x3 single-precision matrices in column-major order: element (r, c) is m[3 * c + r].
// The inverse of `in` by cofactors; the identity when `in` is singular.
void invertRotation(const float in[9], float out[9]);
// v = m * v.
void applyMatrix(float v[3], const float m[9]);

namespace Primitives {
// The sine/cosine table holds this many entries, so a sphere can have at most one fewer slices.
inline constexpr int circleTableSize = 140;
inline constexpr int minimumSphereSlices = 4;
inline constexpr int maximumSphereSlices = circleTableSize - 1;
inline constexpr int minimumCylinderSlices = 3;
} // namespace Primitives
