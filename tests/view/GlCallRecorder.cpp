// The wrapped OpenGL entry points behind GlCallRecorder.
#include "GlCallRecorder.h"

#include <utility>

extern "C" {
void __real_glBegin(GLenum mode);
void __real_glEnd();
void __real_glVertex3d(GLdouble x, GLdouble y, GLdouble z);
void __real_glNormal3d(GLdouble x, GLdouble y, GLdouble z);
}

namespace {
bool recording = false;
std::vector<RecordedPrimitive> primitives;
// Starts at (0, 0, 1) and follows every glNormal3d, recording or not, so a vertex takes the last
// normal sent before it.
std::array<double, 3> currentNormal{0.0, 0.0, 1.0};
} // namespace

namespace GlCallRecorder {
void start() {
    primitives.clear();
    recording = true;
}
std::vector<RecordedPrimitive> stop() {
    recording = false;
    // Hands back the recorded primitives and leaves the list empty.
    return std::exchange(primitives, {});
}
} // namespace GlCallRecorder

extern "C" {
void __wrap_glBegin(GLenum mode) {
    if (recording)
        primitives.push_back({mode, {}});
    __real_glBegin(mode);
}
void __wrap_glEnd() {
    // Nothing is recorded here: a primitive keeps collecting vertices until the next glBegin.
    __real_glEnd();
}
void __wrap_glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
    // Vertices sent before any glBegin since start() are dropped, having no primitive to join.
    if (recording && !primitives.empty())
        primitives.back().vertices.push_back({currentNormal, {x, y, z}});
    __real_glVertex3d(x, y, z);
}
void __wrap_glNormal3d(GLdouble x, GLdouble y, GLdouble z) {
    currentNormal = {x, y, z};
    __real_glNormal3d(x, y, z);
}
}
