// One picture of a scene drawn into the current OpenGL context (a window's frame buffer, a
// frame-buffer object or an off-screen Mesa buffer) and read back.
#pragma once

#include "view/PngImage.h"
#include "view/Scene.h"

namespace Renderer {
// Sets up the GL state for `camera` (its width and height are the picture's size), draws
// the scene and reads it back. With `transparent` the background is see-through and every
// drawn pixel opaque; otherwise the whole picture is opaque on the black background.
RgbaImage renderPicture(const Scene& scene, const Camera& camera, bool transparent);
} // namespace Renderer
