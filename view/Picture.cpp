// Drawing a picture and reading it back, top row first.
#include "view/Picture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

RgbaImage Renderer::renderPicture(const Scene& scene, const Camera& camera, bool transparent) {
    setupGL(camera, scene.display);
    drawScene(scene, camera);
    glFinish();

    RgbaImage image;
    image.width = camera.width;
    image.height = camera.height;
    const auto rowBytes = static_cast<std::size_t>(camera.width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(camera.height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, camera.width, camera.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    image.pixels.resize(bottomUp.size());
    for (int row = 0; row < camera.height; ++row)
        std::memcpy(image.pixels.data() + static_cast<std::size_t>(row) * rowBytes,
                    bottomUp.data() + static_cast<std::size_t>(camera.height - 1 - row) * rowBytes,
                    rowBytes);
    // The lit alpha is the material's (0.7 for plain bonds); the background was cleared to 0.
    for (std::size_t p = 3; p < image.pixels.size(); p += 4)
        image.pixels[p] = !transparent || image.pixels[p] != 0 ? 255 : 0;
    return image;
}
