// Isosurfaces drawn with the molecule from vertex arrays: lit on both sides, opaque ones
// with the atoms in the depth buffer, translucent ones blended over them without writing
// depth, back faces before front faces so that a lobe's near side lies over its far side.
// Knows no toolkit.
#include <GL/gl.h>

#include "view/Scene.h"

namespace {

void setMaterial(const std::array<float, 4>& colour) {
    const GLfloat ambient[4] = {0.5f * colour[0], 0.5f * colour[1], 0.5f * colour[2], colour[3]};
    const GLfloat specular[4] = {0.4f, 0.4f, 0.4f, colour[3]};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30.0f);
}

void drawMesh(const SurfaceMesh& mesh) {
    glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
    glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.triangles.size()), GL_UNSIGNED_INT,
                   mesh.triangles.data());
}

} // namespace

void Renderer::drawSurfaces(const Scene& scene) {
    if (scene.surfaces.empty())
        return;
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode == GL_SELECT)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_LIGHTING_BIT |
                 GL_POLYGON_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_CULL_FACE);
    for (const DrawnSurface& surface : scene.surfaces) {
        if (!surface.mesh || surface.mesh->empty() || surface.colour[3] < 1.0f)
            continue;
        setMaterial(surface.colour);
        drawMesh(*surface.mesh);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    for (const GLenum culled : {GL_FRONT, GL_BACK}) {
        glCullFace(culled);
        for (const DrawnSurface& surface : scene.surfaces) {
            if (!surface.mesh || surface.mesh->empty() || surface.colour[3] >= 1.0f ||
                surface.colour[3] <= 0.0f)
                continue;
            setMaterial(surface.colour);
            drawMesh(*surface.mesh);
        }
    }
    glPopClientAttrib();
    glPopAttrib();
}
