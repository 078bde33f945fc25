// Records the immediate-mode primitives the drawing code sends, then passes every call on to
// the real OpenGL library (the test executable is linked with --wrap for these functions).
#pragma once

#include <FL/gl.h>

#include <array>
#include <vector>

struct RecordedVertex {
    std::array<double, 3> normal;
    std::array<double, 3> position;
};

struct RecordedPrimitive {
    GLenum mode;
    std::vector<RecordedVertex> vertices;
};

namespace GlCallRecorder {
// Starts recording afresh; recording stops with stop().
void start();
std::vector<RecordedPrimitive> stop();
} // namespace GlCallRecorder
