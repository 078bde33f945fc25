// The selection pass: which atom or bond lies under the pointer.

#include <cstdint>
#include <vector>

#include "view/MoleculeView.h"
#include "view/Scene.h"
#include "view/SelectionNames.h"

namespace {

constexpr GLsizei selectionBufferSize = 256;
constexpr GLuint noHit = ~GLuint{0};

// The name of the nearest hit record (smallest minimum depth, the earlier one on a tie), or
// noHit. Each record is: name count, minimum depth, maximum depth, the names.
GLuint nearestName(const std::vector<GLuint>& buffer, GLint hitCount) {
    GLuint name = noHit;
    GLuint nearestDepth = 0;
    bool found = false;
    std::size_t at = 0;
    for (GLint hit = 0; hit < hitCount; ++hit) {
        if (at + 3 > buffer.size())
            break;
        const GLuint nameCount = buffer[at];
        const GLuint minimumDepth = buffer[at + 1];
        const std::size_t next = at + 3 + nameCount;
        if (next > buffer.size())
            break;
        if (nameCount > 0 && (!found || minimumDepth < nearestDepth)) {
            name = buffer[next - 1]; // the top of the name stack
            nearestDepth = minimumDepth;
            found = true;
        }
        at = next;
    }
    return name;
}

} // namespace

void MoleculeView::pick() {
    if (!shown())
        return;
    make_current();
    std::vector<GLuint> buffer(selectionBufferSize);
    glSelectBuffer(selectionBufferSize, buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(~GLuint{0});

    pickX = lastX;
    pickY = lastY;
    renderMode = GL_SELECT;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    setupProjection();
    draw();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();

    // A negative count means the buffer overflowed: treated as no hit.
    const GLint hitCount = glRenderMode(GL_RENDER);
    const GLuint name = hitCount > 0 ? nearestName(buffer, hitCount) : noHit;

    renderMode = GL_RENDER;
    setupProjection();

    // What the name stands for is looked up in the scene that was drawn.
    const Scene drawn = scene();
    PickHit hit;
    const SelectionTarget target = selectionTarget(name);
    if (target.kind == SelectionTarget::Kind::bond) {
        if (drawn.bonds && target.index < drawn.bonds->size())
            hit = {PickHit::Kind::bond, target.index};
    } else if (target.kind == SelectionTarget::Kind::atom) {
        if (target.index < drawn.atomCount())
            hit = {PickHit::Kind::atom, target.index};
    }
    if (hit.kind != PickHit::Kind::nothing && onPick)
        onPick(hit);
}
