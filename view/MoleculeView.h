// The OpenGL window that shows the current molecule: camera, lights, drawing and picking.
#pragma once

#include <FL/Fl_Gl_Window.H>
#include <FL/gl.h>

class MoleculeView : public Fl_Gl_Window {
public:
    MoleculeView(int x, int y, int w, int h, const char* label = nullptr);
    ~MoleculeView() override = default;

    // The scale of a view whose molecule has no atoms, or only one at the origin: large
    // enough to hold any element's sphere.
    static constexpr double defaultScale = 3.0;
    // The projection never uses a smaller half-extent (a zoom control set to 0).
    static constexpr double minimumScale = 1e-3;

    // Half-extent of the visible volume in angstrom: the zoom value.
    double scale = defaultScale;
    // Model rotation, column-major 4x4 as glMultMatrixf takes it; only the upper-left 3x3
    // block ever changes.
    float rotation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float inverseRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int lastX = 0, lastY = 0;
    int prevX = 0, prevY = 0;

    // scale = twice the largest absolute coordinate of the current molecule; unchanged when
    // there are no atoms. Does not redraw.
    void fitToMolecule();
    // Clear colour, depth test, lights and default material; needs the view's context current.
    void setupGL();
    // Projection for renderMode, perspective, scale and size; leaves the model-view matrix
    // selected with only the camera translation. Needs the view's context current.
    void setupProjection();
    // Turns the rotation block about the eye-space axis 'x', 'y' or 'z' by -angle degrees.
    void turn(char axis, double angleDegrees);
    // The selection pass at (lastX, lastY): marks an atom or reports a bond.
    void pick();

    void draw() override;
    int handle(int event) override;
    // Keeps the window square: the longer side is cut to the shorter.
    void resize(int x, int y, int w, int h) override;

    // Pieces of the frame.
    void drawScene();
    void drawMarker(const float colour[4], double angleDegrees, double radius, int slices);
    void drawLabel(int atomIndex, const float offset[3], const char* text);
};

// Module state of the view: GL_SELECT only while a pick pass runs.
extern GLenum renderMode;
extern int pickX, pickY;
