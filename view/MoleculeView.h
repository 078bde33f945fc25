// The OpenGL window that shows a scene: camera, events, drawing and picking. What it draws
// comes from the scene source the shell installs; what a click or the wheel did goes back
// through the shell's callbacks. It reads nothing of the shell itself.
#pragma once

#include <FL/Fl_Gl_Window.H>
#include <FL/gl.h>

#include <cstddef>
#include <functional>
#include <string>

// The renderer's input (view/Scene.h). Only declared here: files that include X11 headers
// include this one too, and Xlib's `Atom` would collide with the document's.
struct Scene;
struct Camera;
struct RgbaImage;

// What a pick found under the pointer.
struct PickHit {
    enum class Kind { nothing, atom, bond };
    Kind kind = Kind::nothing;
    std::size_t index = 0; // 0-based atom or bond index
};

class MoleculeView : public Fl_Gl_Window {
public:
    MoleculeView(int x, int y, int w, int h, const char* label = nullptr);
    ~MoleculeView() override = default;

    // The scale of a view whose molecule has no atoms, or only one at the origin: large
    // enough to hold any element's sphere.
    static constexpr double defaultScale = 3.0; // as CameraFit::defaultScale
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

    // The point the view turns about and shows in its middle: the middle of the drawn
    // molecule after a fit.
    double centre[3] = {0.0, 0.0, 0.0};
    // Half the depth of the visible volume (Camera::depth), set by a fit.
    double halfDepth = 0.0;

    // Centre, scale and depth fitted to the molecule as the view's rotation shows it
    // (CameraFit::fit): orient first. Unchanged when there are no atoms. Does not redraw.
    void fitToMolecule();
    // Turns the view so that it looks along the molecule's axis of smallest spread with the
    // longest axis across the view (the coordinates stay as they are). Does not redraw.
    void orientToMolecule();
    // Installed by the shell. The scene to draw, asked for at every paint and pick.
    std::function<Scene()> sceneSource;
    // A pick found an atom or a bond (not called for the background).
    std::function<void(const PickHit&)> onPick;
    // The wheel changed `scale`.
    std::function<void(double scale)> onZoom;
    // The OpenGL report of the first paint.
    std::function<void(const std::string& report)> onReport;
    // A key pressed while the view has focus; returns whether it was used. Keys it does not
    // use go on to the rest of the window (menu shortcuts); Escape never goes on.
    std::function<bool(int key)> onKey;

    // The scene of the source, or an empty one.
    Scene scene() const;
    // The camera as the renderer takes it.
    Camera camera() const;

    // Clear colour, depth test, lights and default material; needs the view's context current.
    void setupGL();
    // Projection for renderMode, perspective, scale and size; leaves the model-view matrix
    // selected with only the camera translation. Needs the view's context current.
    void setupProjection();
    // Turns the rotation block about the eye-space axis 'x', 'y' or 'z' by -angle degrees.
    void turn(char axis, double angleDegrees);
    // The selection pass at (lastX, lastY): marks an atom or reports a bond.
    void pick();

    static constexpr int maximumPictureSize = 4096;
    // The picture as shown (same camera and styles) at width x height, drawn off screen; with
    // `transparent` a see-through background. False with the reason when it cannot be made.
    bool exportPicture(int width, int height, bool transparent, RgbaImage& image,
                       std::string& error);

    void draw() override;
    int handle(int event) override;
    // Takes the size it is given; the projection keeps the picture unstretched (the shorter
    // side spans the zoom's volume).
    void resize(int x, int y, int w, int h) override;

private:
    bool reported_ = false;
    bool dragging_ = false; // redraws take the coarser level of detail meanwhile
};

// Module state of the view: GL_SELECT only while a pick pass runs.
extern GLenum renderMode;
extern int pickX, pickY;
