// What one picture of a molecule is drawn from: the atoms and the positions to draw them at,
// the bonds, the display switches, the marks and the camera. The renderer reads nothing else,
// so the window, exported pictures and animations draw through the same path.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/Isosurface.h"
#include "model/Measurements.h"
#include "model/Molecule.h"
#include "view/DisplaySettings.h"

struct Camera {
    double scale = 3.0; // half-extent of the visible volume in angstrom
    // Model rotation, column-major 4x4 as glMultMatrixf takes it.
    std::array<float, 16> rotation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The point every turn is about, shown at the middle of the view (model coordinates).
    std::array<double, 3> centre{0, 0, 0};
    // Half the depth of the visible volume about the centre (orthographic views); below
    // `scale` the scale is taken. Kept apart from the zoom so that zooming in cuts nothing off
    // the front or the back.
    double depth = 0.0;
    int width = 1;
    int height = 1;
};

// Vectors drawn as arrows (shaft and cone) from the surface of each atom's sphere outwards:
// a mode's displacements or the forces. One vector per atom, in angstrom as drawn; arrows
// shorter than `shortestAngstrom` are left out.
struct ArrowField {
    static constexpr double shortestAngstrom = 0.01;
    const std::vector<Position>* vectors = nullptr;
    std::array<float, 4> colour{1.0f, 0.85f, 0.0f, 1.0f};
};

// An isosurface drawn with the molecule: a triangle mesh in one colour, whose alpha is its
// opacity (1 opaque, less translucent). Both sides are lit, so a lobe cut by the box's faces
// or by the near plane shows its inside too.
struct DrawnSurface {
    const SurfaceMesh* mesh = nullptr;
    std::array<float, 4> colour{0.0f, 0.0f, 1.0f, 1.0f};
};
// An orbital's lobes as chemists colour them: positive blue, negative red.
inline constexpr std::array<float, 4> positiveLobeColour{0.15f, 0.3f, 1.0f, 1.0f};
inline constexpr std::array<float, 4> negativeLobeColour{1.0f, 0.15f, 0.1f, 1.0f};

// Draws `text` at the current raster position in a font of `size` pixels.
using TextPainter = void (*)(const char* text, int length, int size);

struct Scene {
    const std::vector<Atom>* atoms = nullptr; // elements, and positions unless `positions`
    // Positions drawn instead of the atoms' own (an animation's scratch buffer); one per atom.
    const std::vector<Position>* positions = nullptr;
    const std::vector<Bond>* bonds = nullptr;
    DisplaySettings display;
    Marks marks{0, 1, 2, 3};         // 0-based atom indices, slot 1 the latest pick
    TextPainter paintText = nullptr; // atom numbers are left out without one
    // Per-atom texts drawn instead of the atom numbers, whether numbers are on or not.
    const std::vector<std::string>* atomLabels = nullptr;
    std::array<float, 4> labelColour{0.0f, 0.0f, 1.0f, 1.0f}; // of atom numbers and labels
    // Per-atom colours drawn instead of the element colours.
    const std::vector<std::array<float, 4>>* atomColours = nullptr;
    ArrowField modeArrows;
    ArrowField forceArrows;
    // The document's lattice vectors, one to three, in angstrom from the origin of its
    // coordinates: the cell drawn as a line, a parallelogram or a box of thin lines. The camera
    // fit takes the cell in whether it is shown or not, so switching it changes no view.
    const std::vector<std::array<double, 3>>* cellVectors = nullptr;
    // A coarser level of detail, for the redraws while the view is being turned.
    bool coarse = false;
    // Every shape in immediate mode at the full detail of the quality setting: the reference
    // the shared meshes are checked against.
    bool immediate = false;
    // Leave out the shapes that spheres in front certainly hide: the same picture, sooner.
    bool cullHidden = true;
    // Drawn after the atoms and bonds, opaque ones first; never under GL_SELECT, so atoms
    // are picked through them.
    std::vector<DrawnSurface> surfaces;

    std::size_t atomCount() const { return atoms ? atoms->size() : 0; }
    // The drawn position of atom i (i < atomCount()).
    Position position(std::size_t i) const {
        if (positions && i < positions->size())
            return (*positions)[i];
        const Atom& atom = (*atoms)[i];
        return {atom.x, atom.y, atom.z};
    }
};

// The pick pass's window: a 1x1 pixel region centred at (x, height - y), y counted downwards.
struct PickRegion {
    int x = 0;
    int y = 0;
};

namespace Renderer {
// The radius an atom of the element is drawn with in the scene's style (angstrom).
double atomRadius(const Scene& scene, int atomicNumber);
} // namespace Renderer

// These need a current OpenGL context and draw into it.
namespace Renderer {
// Clear colour, depth test, lights and the default material for `camera`.
void setupGL(const Camera& camera, const DisplaySettings& display);
// Viewport, projection for the camera (restricted to `pick` when given) and the model-view
// matrix with only the camera translation.
void setupProjection(const Camera& camera, const DisplaySettings& display,
                     const PickRegion* pick = nullptr);
// Clears and draws the scene; under GL_SELECT it loads the atoms' and bonds' selection names.
void drawScene(const Scene& scene, const Camera& camera);
// The corners of the scene's cell (2, 4 or 8; none without a cell), and its edges as pairs of
// indices into them: each corner is a sum of some of the vectors, each edge adds one more.
std::vector<Position> cellCorners(const Scene& scene);
std::vector<std::array<std::size_t, 2>> cellEdges(const Scene& scene);
// The scene's arrow fields (view/Arrows.cpp); nothing under GL_SELECT.
void drawArrows(const Scene& scene);
// The scene's surfaces (view/Surfaces.cpp); nothing under GL_SELECT.
void drawSurfaces(const Scene& scene);
} // namespace Renderer
