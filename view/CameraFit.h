// The camera's fit to a molecule, its orientation when a file opens, and its turns: shared by
// the window and the off-screen pictures, so both start from the same view.
#pragma once

#include "view/Scene.h"

namespace CameraFit {
// The scale of a molecule without atoms, or of one atom alone: large enough for any sphere.
inline constexpr double defaultScale = 3.0;

// Fits the view to the molecule as the camera's rotation shows it: centre = the middle of the
// box, in eye space, of the atoms' drawn spheres and the cell's corners; scale = a little more
// than the larger of its half-width and half-height, so that the molecule fills the view's
// shorter side whatever the view's size and shape (defaultScale for a lone atom); depth =
// the farthest sphere's reach from the centre. Turn the camera first. False, and nothing
// changed, when there are no atoms.
bool fit(const Scene& scene, Camera& camera);
// Widens `scale`, about the same centre, until every vertex of the scene's surfaces lies in
// the view's volume, so that no lobe is cut by the edges or by the near and far planes.
void includeSurfaces(const Scene& scene, Camera& camera);
// Sets the rotation so that the camera looks along the axis of least spread of the atoms,
// with the longest axis across the view. Nothing changes for fewer than two atoms.
void orient(const Scene& scene, Camera& camera);
// Replaces the rotation block B by Q * B, Q the right-handed turn by -angle degrees about the
// eye-space axis 'x', 'y' or 'z'.
void turn(Camera& camera, char axis, double angleDegrees);
} // namespace CameraFit
