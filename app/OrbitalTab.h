// The Orbitals tab of the window: the open document's orbital energies as a level diagram and
// a list, the grids a cube file carries, the surface of the chosen orbital or density (its
// grid computed in the background and kept in a cache), the surface's controls, and
// File > Export Cube.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/Isosurface.h"

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Choice;
class Fl_Float_Input;
class Fl_Group;
class Fl_Hold_Browser;
class Fl_Hor_Slider;
class Fl_Spinner;
class Fl_Widget;
class LevelDiagram;
class GridService;
struct Scene;
struct ScalarGrid;
struct Session;
enum class DocumentChange;

struct OrbitalPanel {
    Fl_Group* tab = nullptr; // in the tabs only while the document has levels or grids
    LevelDiagram* diagram = nullptr;
    Fl_Hold_Browser* list = nullptr;    // a heading line, then one line per orbital or grid
    Fl_Box* progress = nullptr;         // what the surface is doing
    Fl_Hor_Slider* isoSlider = nullptr; // log10 of the isovalue
    Fl_Float_Input* isoField = nullptr;
    Fl_Check_Button* translucent = nullptr;
    Fl_Button* density = nullptr;
    Fl_Button* spinDensity = nullptr;
    Fl_Choice* finenessKind = nullptr; // Points or Spacing
    Fl_Spinner* fineness = nullptr;    // points on the box's longest side, or spacing (A)
    Fl_Button* positiveColour = nullptr;
    Fl_Button* negativeColour = nullptr;
    // In the progress line's place while orbitals that are not orthonormal wait for consent.
    Fl_Check_Button* drawAnyway = nullptr;
};

// The grids, the surfaces and the background work (app/OrbitalTab.cpp): kept out of this
// header, which files that include Xlib include too.
struct OrbitalWork;

// The tab's state in the window's session (isovalues in a.u.). The surface settings outlast a
// document; the choice, the grids and the isovalues start again with each new one.
struct OrbitalTabs {
    OrbitalPanel panel;
    double orbitalIsovalue = defaultOrbitalIsovalue;
    double densityIsovalue = defaultDensityIsovalue;
    bool translucent = true;
    // The lobes' colours: the renderer's blue and red, set when the tab is made.
    std::array<float, 4> positiveColour{};
    std::array<float, 4> negativeColour{};
    int pointsOnLongestSide = 80;
    double spacingAngstrom = 0.0; // above zero: the grid's spacing, in place of the points
    std::string progressText;     // the progress line keeps a pointer to it
    // The user agreed to draw the document's orbitals though no convention made them
    // orthonormal; each new document asks again.
    bool drawAnyway = false;
    std::shared_ptr<OrbitalWork> work;
};

// The tab, created inside the current Fl_Tabs group over the given area; it takes itself out
// of the tabs again until a document with orbitals or grids arrives.
void createOrbitalTab(Session& session, int left, int top, int width, int height);
// Stops the background work and deletes the tab if the tabs do not hold it (the window that
// owns the rest is going).
void releaseOrbitalTab(Session& session);
// The tab's part of the document notification: a new document's levels and grids listed, the
// HOMO row selected and in sight, nothing drawn, and the tab shown only when there is
// something to list.
void orbitalsDocumentChanged(Session& session, DocumentChange change);

// Shows orbital `orbital` (0-based) of set `set` of the document's orbitals as a surface: at
// once from the cache, else once its grid is computed. A set without coefficients draws
// nothing and the progress line says why. False when there is no such orbital.
bool selectOrbital(Session& session, int set, int orbital);
// The total density, or the spin density of an unrestricted set pair.
bool showDensity(Session& session, bool spin);
// Grid `index` (0-based) of the document's file grids (a cube file's) as a surface.
bool showFileGrid(Session& session, std::size_t index);
// The isovalue of the shown kind of field (an orbital's or a density's); the surface is
// extracted again from the grid already there.
void setIsovalue(Session& session, double isovalue);
double shownIsovalue(const Session& session);
// Points on the grid box's longest side, or the spacing of its points (at least 0.05 A); a
// shown computed field is computed again.
void setGridPoints(Session& session, int points);
void setGridSpacing(Session& session, double angstrom);

// The shown frame changed: the surfaces are drawn only on the frame their orbitals belong to,
// and the progress line says so on any other.
void orbitalsFrameShown(Session& session);
// Adds the shown surfaces to the scene; the pointers stay valid until the surfaces change.
void addOrbitalScene(Session& session, Scene& scene);

// The shown surfaces' triangles (both lobes); 0 when nothing is drawn.
std::size_t shownSurfaceTriangles(const Session& session);
// The grid of the drawn surfaces; null when nothing is drawn.
std::shared_ptr<const ScalarGrid> shownGrid(const Session& session);
// Whether a grid is being computed for the tab.
bool isComputingGrid(const Session& session);
// The background service, created on first use; null before.
GridService* orbitalGridService(Session& session);

// Writes the shown orbital's or density's grid with the atoms as a cube file, an existing file
// only when `mayOverwrite` agrees; the outcome is said in the information panel. False when
// nothing is shown or writing failed.
bool exportCube(Session& session, const std::string& path,
                bool (*mayOverwrite)(const std::string& path, bool isOpenFile));
// File > Export Cube: asks for the file, then exportCube.
void exportCubeCallback(Fl_Widget*, void* session);
