// One picture of a scene: atoms, atom numbers, bonds and axes in the styles the display
// switches choose, under selection names while a pick pass runs. Knows no toolkit: it draws
// into whatever OpenGL context is current.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "model/ElementTable.h"
#include "model/Molecule.h"
#include "view/MeshBatch.h"
#include "view/Occlusion.h"
#include "view/Primitives.h"
#include "view/Scene.h"
#include "view/SelectionNames.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degreesPerRadian = 180.0 / pi;

constexpr GLfloat plainBondColour[4] = {0.27f, 0.57f, 0.73f, 0.7f};
constexpr GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr GLfloat green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr GLfloat blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// The cell's lines: a colour no lit element takes, so that it reads against atoms and bonds.
constexpr GLfloat cellColour[3] = {1.0f, 0.55f, 0.0f};

struct MarkSlot {
    const GLfloat* colour;
    double ringAngleDegrees;
    const char* labelPattern;
};
constexpr MarkSlot markSlots[4] = {
    {white, 0.0, "%u[1]"}, {red, 30.0, "%u[2]"}, {green, 60.0, "%u[3]"}, {blue, 90.0, "%u[4]"}};

// The size of the atom numbers follows the zoom: about a third of a hydrogen ball.
constexpr double hydrogenBallRadius = 0.43;
constexpr int smallestFontSize = 8;
constexpr int largestFontSize = 256;
constexpr float labelDistance = 0.1f;  // in front of the sphere
constexpr float labelLineStep = 0.25f; // between the mark labels of one atom
constexpr double markerGap = 0.02;     // between a sphere and its rings

void diffuse(const GLfloat colour[4]) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
}
void diffuse(const std::array<float, 4>& colour) {
    diffuse(colour.data());
}

// Whether the picture being drawn is a selection pass; read once per picture.
bool selectionPass = false;
bool selecting() {
    return selectionPass;
}

double elementRadius(const Scene& scene, int atomicNumber) {
    return Renderer::atomRadius(scene, atomicNumber);
}

bool bondAtomsExist(const Scene& scene, const Bond& bond) {
    const auto count = static_cast<long long>(scene.atomCount());
    return bond.atomA >= 1 && bond.atomA <= count && bond.atomB >= 1 && bond.atomB <= count;
}

const Atom& atomOf(const Scene& scene, int atomNumber) {
    return (*scene.atoms)[static_cast<std::size_t>(atomNumber - 1)];
}
Position positionOf(const Scene& scene, int atomNumber) {
    return scene.position(static_cast<std::size_t>(atomNumber - 1));
}

const std::vector<Bond>& bondsOf(const Scene& scene) {
    static const std::vector<Bond> none;
    return scene.bonds ? *scene.bonds : none;
}

// For each atom the largest radius of the bonds that meet in it: the junction sphere that
// fills the joint of their cylinders when atoms are switched off.
std::vector<double> junctionRadii(const Scene& scene) {
    std::vector<double> radii(scene.atomCount(), 0.0);
    for (const Bond& bond : bondsOf(scene)) {
        if (!bondAtomsExist(scene, bond))
            continue;
        for (int end : {bond.atomA, bond.atomB}) {
            double& r = radii[static_cast<std::size_t>(end - 1)];
            r = std::max(r, bond.radius);
        }
    }
    return radii;
}

void drawMarker(const GLfloat colour[4], double angleDegrees, double radius, int slices) {
    // Three perpendicular bands of width r/5 around the atom's centre. The frame is left as
    // the bands leave it, so further markers of the same atom start from there.
    diffuse(colour);
    glRotated(angleDegrees, 1.0, 1.0, 1.0);
    glTranslated(0.0, -radius / 10, 0.0);
    drawCylinder(radius, radius, radius / 5, slices, 1);
    glTranslated(0.0, radius / 10, -radius / 10);
    glRotated(90.0, 1.0, 0.0, 0.0);
    drawCylinder(radius, radius, radius / 5, slices, 1);
    glTranslated(radius / 10, radius / 10, 0.0);
    glRotated(90.0, 0.0, 0.0, 1.0);
    drawCylinder(radius, radius, radius / 5, slices, 1);
}

// Where the scene lands on the screen: the product of the projection and the model-view
// matrix (with the rotation) as the frame is drawn, so that shapes can be sized in pixels
// and those that cannot show (or cannot meet the pick region) left out.
class ScreenMap {
public:
    explicit ScreenMap(const Camera& camera) {
        GLdouble modelView[16], projection[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k)
                    sum += projection[4 * k + r] * modelView[4 * c + k];
                m_[4 * c + r] = sum;
            }
        for (int r = 0; r < 3; ++r)
            rowLength_[r] =
                std::sqrt(m_[r] * m_[r] + m_[4 + r] * m_[4 + r] + m_[8 + r] * m_[8 + r]);
        halfHeight_ = camera.height / 2.0;
        halfWidth_ = camera.width / 2.0;
    }

    // Without perspective: the window position in pixels and the depth (normalised device z,
    // larger is farther) of p, and the scales of a length there in pixels and in depth.
    void window(const Position& p, double& x, double& y, double& depth) const {
        x = (m_[0] * p.x + m_[4] * p.y + m_[8] * p.z + m_[12] + 1.0) * halfWidth_;
        y = (m_[1] * p.x + m_[5] * p.y + m_[9] * p.z + m_[13] + 1.0) * halfHeight_;
        depth = m_[2] * p.x + m_[6] * p.y + m_[10] * p.z + m_[14];
    }
    double pixelsPerUnit() const { return rowLength_[1] * halfHeight_; }
    double depthPerUnit() const { return rowLength_[2]; }

    // A sphere of radius r at p whose drawn surface stays outside the sphere of `inner` r
    // hides what lies behind it. One that the near or far plane cuts hides nothing.
    void addOccluder(OcclusionGrid& grid, const Position& p, double r, double inner) const {
        double x, y, depth;
        window(p, x, y, depth);
        const double depthRadius = r * depthPerUnit();
        if (depth - depthRadius < -1.0 || depth > 1.0)
            return;
        grid.addSphere(x, y, depth, inner * r * pixelsPerUnit(), inner * depthRadius);
    }
    // Whether the spheres recorded in the grid hide the whole sphere of radius r at p.
    bool sphereHidden(const OcclusionGrid& grid, const Position& p, double r) const {
        double x, y, depth;
        window(p, x, y, depth);
        const double reach = r * pixelsPerUnit() + 1.0;
        return grid.hides(x - reach, y - reach, x + reach, y + reach, depth - r * depthPerUnit());
    }
    // Whether they hide the whole cylinder of radius r from a to b.
    bool cylinderHidden(const OcclusionGrid& grid, const Position& a, const Position& b,
                        double r) const {
        double ax, ay, az, bx, by, bz;
        window(a, ax, ay, az);
        window(b, bx, by, bz);
        const double reach = r * pixelsPerUnit() + 1.0;
        return grid.hides(std::min(ax, bx) - reach, std::min(ay, by) - reach,
                          std::max(ax, bx) + reach, std::max(ay, by) + reach,
                          std::min(az, bz) - r * depthPerUnit());
    }

    // Whether the sphere of radius r at c, drawn so that its surface stays outside `inner` r,
    // hides the whole cylinder of radius rho from a to b: a bond seen nearly end-on lies
    // behind the atom nearer the viewer.
    bool cylinderBehindSphere(const Position& a, const Position& b, double rho, const Position& c,
                              double r, double inner) const {
        const double innerPixels = inner * r * pixelsPerUnit();
        if (!(innerPixels > rho * pixelsPerUnit() + 1.0))
            return false; // too small to hide even a bond that points at the viewer
        double ax, ay, az, bx, by, bz, cx, cy, cz;
        window(a, ax, ay, az);
        window(b, bx, by, bz);
        window(c, cx, cy, cz);
        const double depthRadius = r * depthPerUnit();
        if (cz - depthRadius < -1.0 || cz > 1.0)
            return false; // the near or far plane cuts the sphere
        // The cylinder's outline lies within rho of its axis, whose ends are farthest out.
        const double reach = std::max(std::hypot(ax - cx, ay - cy), std::hypot(bx - cx, by - cy)) +
                             rho * pixelsPerUnit() + 1.0;
        if (!(reach < innerPixels))
            return false;
        const double q = reach / innerPixels;
        const double front = cz - inner * depthRadius * std::sqrt(1.0 - q * q);
        return front + 1e-3 < std::min(az, bz) - rho * depthPerUnit();
    }

    // Normalised device coordinates of a point; false behind the eye.
    bool project(const Position& p, double& x, double& y, double& w) const {
        w = m_[3] * p.x + m_[7] * p.y + m_[11] * p.z + m_[15];
        if (!(w > 1e-12))
            return false;
        x = (m_[0] * p.x + m_[4] * p.y + m_[8] * p.z + m_[12]) / w;
        y = (m_[1] * p.x + m_[5] * p.y + m_[9] * p.z + m_[13]) / w;
        return true;
    }
    // The half-extents in device coordinates of a sphere of radius r at depth w (a little
    // generous under perspective, where off-centre spheres stretch).
    double extentX(double r, double w) const { return 1.25 * r * rowLength_[0] / w; }
    double extentY(double r, double w) const { return 1.25 * r * rowLength_[1] / w; }
    // Whether a sphere of radius r at p can reach the visible square of the projection (under
    // the pick matrix: the pick region).
    bool reaches(const Position& p, double r, double margin) const {
        double x, y, w;
        if (!project(p, x, y, w))
            return true; // behind the eye: let OpenGL clip it
        const double ex = extentX(r, w) + margin, ey = extentY(r, w) + margin;
        return x - ex <= 1.0 && x + ex >= -1.0 && y - ey <= 1.0 && y + ey >= -1.0;
    }
    // The radius in pixels of a sphere of radius r at p.
    double pixelRadius(const Position& p, double r) const {
        double x, y, w;
        if (!project(p, x, y, w))
            return 0.0;
        return r * rowLength_[1] / w * halfHeight_;
    }
    // Whether a segment from a to b, thickened by r, can reach the visible square.
    bool segmentReaches(const Position& a, const Position& b, double r, double margin) const {
        double ax, ay, aw, bx, by, bw;
        if (!project(a, ax, ay, aw) || !project(b, bx, by, bw))
            return true;
        const double ex = std::max(extentX(r, aw), extentX(r, bw)) + margin;
        const double ey = std::max(extentY(r, aw), extentY(r, bw)) + margin;
        return std::min(ax, bx) - ex <= 1.0 && std::max(ax, bx) + ex >= -1.0 &&
               std::min(ay, by) - ey <= 1.0 && std::max(ay, by) + ey >= -1.0 &&
               segmentNearOrigin(ax, ay, bx, by, std::max(ex, ey));
    }

private:
    // Whether the 2D segment passes within `reach` of the square [-1, 1]^2 (tested against
    // the circle around it).
    static bool segmentNearOrigin(double ax, double ay, double bx, double by, double reach) {
        const double dx = bx - ax, dy = by - ay;
        const double lengthSquared = dx * dx + dy * dy;
        double t = lengthSquared > 0.0 ? -(ax * dx + ay * dy) / lengthSquared : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double cx = ax + t * dx, cy = ay + t * dy;
        const double limit = reach + std::sqrt(2.0);
        return cx * cx + cy * cy <= limit * limit;
    }

    double m_[16];
    double rowLength_[3];
    double halfHeight_ = 1.0;
    double halfWidth_ = 1.0;
};

// In a pick pass the region is one pixel, which the pick matrix spreads over [-1, 1]: a
// margin of two units is a pixel either side.
constexpr double pickMargin = 2.0;
// Ring markers stand out this far beyond their sphere.
double markedRadius(double r) {
    return 1.1 * (r + markerGap) + 0.01;
}

// The finest detail only where a mark or the reference path asks for it; elsewhere the
// detail follows the size on screen.
struct Detail {
    bool meshes;    // shared meshes in vertex arrays; else immediate mode at full detail
    int coarseness; // 0: as the immediate shapes look; 1: a large molecule; +1 while dragging
    // Only the halves of spheres and cylinders that face the viewer, which without perspective
    // are all that shows of them: half the vertices to light. Their facets lie otherwise than
    // the closed shapes', so only at the coarser levels, where the picture may differ a little.
    bool facing;
};

// Cylinders thinner than this radius on screen are drawn as lines (at the coarser levels), and
// while the view turns, spheres smaller than this radius as points.
constexpr double thinnestCylinderPixels = 0.5;
constexpr double smallestSpherePixels = 1.5;

// Molecules up to this size look exactly as at full detail; larger ones take half the
// slices, an outline within half a pixel of the circle.
constexpr std::size_t largeMolecule = 500;

Detail detailOf(const Scene& scene) {
    const int size = scene.atomCount() > largeMolecule ? 1 : 0;
    const bool meshes = !scene.immediate && !selecting();
    const int coarseness = size + (scene.coarse ? 1 : 0);
    return {meshes, coarseness, meshes && coarseness > 0 && !scene.display.perspective};
}

// The direction towards the viewer in the molecule's frame: the camera turns it onto +z.
std::array<float, 3> towardsViewer(const Camera& camera) {
    const auto& r = camera.rotation;
    std::array<float, 3> v{r[2], r[6], r[10]};
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0f))
        return {0.0f, 0.0f, 1.0f};
    for (float& c : v)
        c /= length;
    return v;
}

// A unit vector at right angles to the unit vector v.
std::array<float, 3> perpendicularTo(const std::array<float, 3>& v) {
    const std::array<float, 3> a =
        std::fabs(v[0]) < 0.9f ? std::array<float, 3>{1, 0, 0} : std::array<float, 3>{0, 1, 0};
    const float along = a[0] * v[0] + a[1] * v[1] + a[2] * v[2];
    std::array<float, 3> p{a[0] - along * v[0], a[1] - along * v[1], a[2] - along * v[2]};
    const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (float& c : p)
        c /= length;
    return p;
}

std::array<float, 3> cross(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The hemispheres of each slice count turned once per picture to face the viewer, with their
// facets fixed to the screen: the lights are fixed to the screen too, so each sphere's
// highlights fall on the same vertices however the molecule turns, and do not flicker.
class FacingHemispheres {
public:
    explicit FacingHemispheres(const Camera& camera) {
        // The camera's rows are the screen's axes in the molecule's frame.
        const auto& r = camera.rotation;
        const float turn[9] = {r[0], r[4], r[8], r[1], r[5], r[9], r[2], r[6], r[10]};
        std::copy(turn, turn + 9, turn_);
    }
    const UnitMesh& operator()(int slices) {
        auto& mesh = turned_[slices];
        if (mesh.points.empty())
            mesh = turnedMesh(unitHemisphere(slices), turn_);
        return mesh;
    }

private:
    float turn_[9];
    std::map<int, UnitMesh> turned_;
};

// A sphere as drawn: its radius, and the share of it that its surface stays outside (0 when
// it hides nothing: not drawn as a facing hemisphere).
struct HidingSphere {
    double radius = 0.0;
    double inner = 0.0;
};

// With `occlusion`, every sphere drawn as a facing hemisphere is recorded in it and in
// `hiding` (one per atom).
void drawAtoms(const Scene& scene, const Camera& camera, const ScreenMap& screen,
               InstanceBatch& batch, OcclusionGrid* occlusion, std::vector<HidingSphere>& hiding) {
    const DisplaySettings& display = scene.display;
    const Detail detail = detailOf(scene);
    FacingHemispheres hemisphere(camera);
    const std::array<float, 3> viewer = towardsViewer(camera);
    const bool junctionsOnly = display.atomsOff != 0;
    std::vector<double> junctions;
    if (junctionsOnly && !display.bondsOff)
        junctions = junctionRadii(scene);
    const int slices = junctionsOnly ? display.bondDetail : display.atomDetail;
    const auto& marks = scene.marks;
    const auto isMarked = [&marks](std::size_t i) {
        return std::find(marks.begin(), marks.end(), static_cast<long long>(i)) != marks.end();
    };
    const double margin = selecting() ? pickMargin : 0.0;
    const auto radiusOf = [&](const Atom& atom, std::size_t i) {
        if (junctionsOnly)
            return junctions.empty() ? 0.0 : junctions[i];
        return elementRadius(scene, atom.atomicNumber);
    };
    const auto slicesOf = [&](const Position& at, double r) {
        return slicesForPixelRadius(screen.pixelRadius(at, r), slices,
                                    Primitives::minimumSphereSlices, detail.coarseness);
    };
    // First every sphere's record of what it hides; then only what is not hidden is drawn.
    // While the view turns, a sphere of a pixel or two is a point: its shape does not show,
    // and a point is one vertex where the smallest sphere takes five.
    const auto drawnAsPoint = [&](const Position& at, double r) {
        return detail.facing && scene.coarse && screen.pixelRadius(at, r) < smallestSpherePixels;
    };
    hiding.assign(occlusion ? scene.atomCount() : 0, HidingSphere{});
    if (occlusion)
        for (std::size_t i = 0; i < scene.atomCount(); ++i) {
            if (display.showMarked && isMarked(i))
                continue;
            const Position at = scene.position(i);
            const double r = radiusOf((*scene.atoms)[i], i);
            if (r > 0.0 && screen.reaches(at, r, 0.0) && !drawnAsPoint(at, r)) {
                hiding[i] = {r, unitHemisphere(slicesOf(at, r)).innerRadius};
                screen.addOccluder(*occlusion, at, r, hiding[i].inner);
            }
        }
    batch.cullBackFaces(true);

    for (std::size_t i = 0; i < scene.atomCount(); ++i) {
        const Atom& atom = (*scene.atoms)[i];
        const Position at = scene.position(i);
        double r = radiusOf(atom, i);
        std::array<float, 4> colour;
        if (junctionsOnly) {
            colour = display.colourBonds
                         ? ElementTable::elementColour(atom.atomicNumber)
                         : std::array<float, 4>{plainBondColour[0], plainBondColour[1],
                                                plainBondColour[2], plainBondColour[3]};
        } else {
            colour = scene.atomColours && i < scene.atomColours->size()
                         ? (*scene.atomColours)[i]
                         : ElementTable::elementColour(atom.atomicNumber);
        }
        const bool marked = display.showMarked && isMarked(i);
        if (!screen.reaches(at, marked ? markedRadius(r) : r, margin))
            continue;

        if (detail.meshes && !marked) {
            if (occlusion && occlusion->coversAnything() && screen.sphereHidden(*occlusion, at, r))
                continue;
            const double centre[3] = {at.x, at.y, at.z};
            if (drawnAsPoint(at, r)) {
                batch.addPoint(centre,
                               static_cast<int>(std::lround(2.0 * screen.pixelRadius(at, r))),
                               viewer.data(), colour);
                continue;
            }
            const int n = slicesOf(at, r);
            batch.addSphere(detail.facing ? hemisphere(n) : unitSphere(n), centre, r, colour);
            continue;
        }
        glPushMatrix();
        glTranslated(at.x, at.y, at.z);
        if (selecting())
            glLoadName(atomSelectionName(i));
        diffuse(colour);
        drawSphere(r, slices, slices);
        if (marked) {
            r += markerGap;
            for (std::size_t slot = 0; slot < marks.size(); ++slot)
                if (marks[slot] == static_cast<long long>(i))
                    drawMarker(markSlots[slot].colour, markSlots[slot].ringAngleDegrees, r, slices);
        }
        glPopMatrix();
    }
    batch.flush();
    batch.cullBackFaces(false);
}

// A label at its atom, shifted by `offset` given in screen space.
void drawLabel(const Scene& scene, std::size_t atomIndex, const float offset[3],
               const float inverseRotation[9], const char* text, int fontSize) {
    const std::size_t length = std::strlen(text);
    if (length == 0 || atomIndex >= scene.atomCount())
        return;
    const Position at = scene.position(atomIndex);
    // The screen-space offset taken back into the model frame.
    float shift[3] = {offset[0], offset[1], offset[2]};
    applyMatrix(shift, inverseRotation);
    glRasterPos3d(at.x + shift[0], at.y + shift[1], at.z + shift[2]);
    scene.paintText(text, static_cast<int>(length), fontSize);
}

// Pixels per angstrom at the centre of the view.
double pixelsPerAngstrom(const Scene& scene, const Camera& camera) {
    const double s = std::max(camera.scale, 1e-3);
    const double halfHeight = camera.height / 2.0;
    if (scene.display.perspective)
        return halfHeight / (2.0 * s * std::tan(25.0 / degreesPerRadian));
    return camera.width >= camera.height ? halfHeight / s : camera.width / 2.0 / s;
}

void drawAtomNumbers(const Scene& scene, const Camera& camera, const ScreenMap& screen) {
    const auto& rotation = camera.rotation;
    const float block[9] = {rotation[0], rotation[1], rotation[2], rotation[4], rotation[5],
                            rotation[6], rotation[8], rotation[9], rotation[10]};
    float inverseRotation[9];
    invertRotation(block, inverseRotation);

    double size = camera.width * hydrogenBallRadius / (3.0 * camera.scale);
    if (!(size < largestFontSize)) // also a zoom of 0
        size = largestFontSize;
    if (size < smallestFontSize)
        size = smallestFontSize;
    const int fontSize = static_cast<int>(size);
    diffuse(scene.labelColour);

    // Lit like a surface that faces the viewer.
    float towardsViewer[3] = {0.0f, 0.0f, 1.0f};
    applyMatrix(towardsViewer, inverseRotation);

    // In a pick pass only the labels that can reach the pick region are drawn: a label
    // spans at most a few characters of the font beside its atom.
    const double labelReach =
        4.0 * (fontSize * 6.0 + 2.0) / std::max(pixelsPerAngstrom(scene, camera), 1e-6);

    char text[32];
    for (std::size_t i = 0; i < scene.atomCount(); ++i) {
        const auto r = static_cast<float>(elementRadius(scene, (*scene.atoms)[i].atomicNumber));
        if (selecting() && !screen.reaches(scene.position(i), r + labelReach, pickMargin))
            continue;
        // A label sits in front of its atom's centre, so a click there meets the label
        // first: it must stand for its own atom, not for the last one drawn.
        if (selecting())
            glLoadName(atomSelectionName(i));
        glNormal3fv(towardsViewer);
        float offset[3] = {0.0f, 0.0f, r + labelDistance};
        const auto number = static_cast<unsigned>(i + 1);
        bool marked = false;
        if (scene.atomLabels) {
            if (i < scene.atomLabels->size())
                drawLabel(scene, i, offset, inverseRotation, (*scene.atomLabels)[i].c_str(),
                          fontSize);
            continue;
        }
        if (scene.display.showMarked) {
            for (std::size_t slot = 0; slot < scene.marks.size(); ++slot) {
                if (scene.marks[slot] != static_cast<long long>(i))
                    continue;
                std::snprintf(text, sizeof text, markSlots[slot].labelPattern, number);
                drawLabel(scene, i, offset, inverseRotation, text, fontSize);
                offset[1] -= labelLineStep;
                marked = true;
            }
        }
        if (!marked) {
            std::snprintf(text, sizeof text, "%u", number);
            drawLabel(scene, i, offset, inverseRotation, text, fontSize);
        }
    }
}

void drawBondLines(const Scene& scene, const ScreenMap& screen) {
    GLfloat savedAmbient[4], savedDiffuse[4], savedSpecular[4], savedShininess[1];
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, savedAmbient);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, savedDiffuse);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, savedSpecular);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, savedShininess);

    // Over-bright so that the thin lines stand out under the lights.
    const GLfloat lineColour[4] = {4 * plainBondColour[0], 4 * plainBondColour[1],
                                   4 * plainBondColour[2], 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, lineColour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, lineColour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, lineColour);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 51.2f);

    auto endPoint = [](const Position& at) {
        glNormal3d(at.x, at.y, at.z);
        glVertex3d(at.x, at.y, at.z);
    };
    const std::vector<Bond>& bonds = bondsOf(scene);
    if (!selecting())
        glBegin(GL_LINES);
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        const Bond& bond = bonds[k];
        if (!bondAtomsExist(scene, bond))
            continue;
        if (selecting()) {
            if (!screen.segmentReaches(positionOf(scene, bond.atomA), positionOf(scene, bond.atomB),
                                       0.0, pickMargin))
                continue;
            glLoadName(bondSelectionName(k));
            glBegin(GL_LINES);
        }
        endPoint(positionOf(scene, bond.atomA));
        endPoint(positionOf(scene, bond.atomB));
        if (selecting())
            glEnd();
    }
    if (!selecting())
        glEnd();

    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, savedAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, savedDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, savedSpecular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, savedShininess[0]);
}

// Turns the cylinder's +y axis onto the direction d (not normalised, length `length`).
void turnOnto(float dx, float dy, float dz, float length) {
    if (length == 0.0f)
        return;
    const float axisX = dz, axisZ = -dx;
    if (axisX == 0.0f && axisZ == 0.0f) {
        // Along the y axis itself: no turn upwards, half a turn downwards.
        if (dy < 0.0f)
            glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
        return;
    }
    const float cosine = std::clamp(dy / length, -1.0f, 1.0f);
    const auto theta = static_cast<float>(std::acos(cosine) * degreesPerRadian);
    glRotatef(theta, axisX, 0.0f, axisZ);
}

// The turn of turnOnto as a column-major 3x3 matrix, built as glRotatef builds it.
void turnMatrix(float dx, float dy, float dz, float length, float out[9]) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(identity, identity + 9, out);
    if (length == 0.0f)
        return;
    const float axisX = dz, axisZ = -dx;
    if (axisX == 0.0f && axisZ == 0.0f) {
        if (dy < 0.0f) {
            out[4] = -1.0f;
            out[8] = -1.0f;
        }
        return;
    }
    const float c = std::clamp(dy / length, -1.0f, 1.0f);
    const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    const float norm = std::sqrt(axisX * axisX + axisZ * axisZ);
    const float x = axisX / norm, z = axisZ / norm;
    const float t = 1.0f - c;
    // Rotation about (x, 0, z): columns are the images of the unit vectors.
    out[0] = x * x * t + c;
    out[1] = z * s;
    out[2] = x * z * t;
    out[3] = -z * s;
    out[4] = c;
    out[5] = x * s;
    out[6] = x * z * t;
    out[7] = -x * s;
    out[8] = z * z * t + c;
}

// The turn that takes +y onto the axis d (of length `length`) and +z onto the side of the
// cylinder that faces the viewer.
void facingFrame(float dx, float dy, float dz, float length, const std::array<float, 3>& viewer,
                 float out[9]) {
    const std::array<float, 3> axis{dx / length, dy / length, dz / length};
    const float along = viewer[0] * axis[0] + viewer[1] * axis[1] + viewer[2] * axis[2];
    std::array<float, 3> front{viewer[0] - along * axis[0], viewer[1] - along * axis[1],
                               viewer[2] - along * axis[2]};
    const float frontLength =
        std::sqrt(front[0] * front[0] + front[1] * front[1] + front[2] * front[2]);
    if (frontLength > 1e-6f) {
        for (float& c : front)
            c /= frontLength;
    } else {
        front = perpendicularTo(axis); // seen end-on: no side shows
    }
    const std::array<float, 3> side = cross(axis, front);
    const float frame[9] = {side[0], side[1],  side[2],  axis[0], axis[1],
                            axis[2], front[0], front[1], front[2]};
    std::copy(frame, frame + 9, out);
}

void drawBondCylinders(const Scene& scene, const Camera& camera, const ScreenMap& screen,
                       InstanceBatch& batch, const OcclusionGrid* occlusion,
                       const std::vector<HidingSphere>& hiding) {
    const int slices = scene.display.bondDetail;
    const Detail detail = detailOf(scene);
    const std::array<float, 3> viewer = towardsViewer(camera);
    const double margin = selecting() ? pickMargin : 0.0;
    const std::array<float, 4> plain{plainBondColour[0], plainBondColour[1], plainBondColour[2],
                                     plainBondColour[3]};
    const std::vector<Bond>& bonds = bondsOf(scene);
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        const Bond& bond = bonds[k];
        if (!bondAtomsExist(scene, bond))
            continue;
        const Position a = positionOf(scene, bond.atomA);
        const Position b = positionOf(scene, bond.atomB);
        const double rho = bond.radius;
        if (!screen.segmentReaches(a, b, rho, margin))
            continue;
        const auto ax = static_cast<float>(a.x), ay = static_cast<float>(a.y),
                   az = static_cast<float>(a.z);
        const auto dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y),
                   dz = static_cast<float>(b.z - a.z);
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const bool twoColours = scene.display.colourBonds != 0;

        if (detail.meshes) {
            if (length == 0.0f)
                continue; // no side surface
            if (occlusion && occlusion->coversAnything() &&
                screen.cylinderHidden(*occlusion, a, b, rho))
                continue;
            const auto behind = [&](int atomNumber, const Position& at) {
                const auto i = static_cast<std::size_t>(atomNumber - 1);
                return i < hiding.size() && hiding[i].inner > 0.0 &&
                       screen.cylinderBehindSphere(a, b, rho, at, hiding[i].radius,
                                                   hiding[i].inner);
            };
            if (behind(bond.atomA, a) || behind(bond.atomB, b))
                continue;
            const Position middle{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
            const double pixelRadius = screen.pixelRadius(middle, rho);
            // Narrower than a pixel, a cylinder shows no shape: a line of one pixel, lit as its
            // front, draws the same pixels with a tenth of the triangles' work.
            if (detail.facing && pixelRadius < thinnestCylinderPixels) {
                const double start[3] = {ax, ay, az};
                const double end[3] = {b.x, b.y, b.z};
                const float* normal = viewer.data();
                if (twoColours) {
                    const double half[3] = {ax + dx / 2.0f, ay + dy / 2.0f, az + dz / 2.0f};
                    batch.addLine(
                        start, half, normal,
                        ElementTable::elementColour(atomOf(scene, bond.atomA).atomicNumber));
                    batch.addLine(
                        half, end, normal,
                        ElementTable::elementColour(atomOf(scene, bond.atomB).atomicNumber));
                } else {
                    batch.addLine(start, end, normal, plain);
                }
                continue;
            }
            const int n =
                slicesForPixelRadius(pixelRadius, slices, Primitives::minimumCylinderSlices,
                                     detail.coarseness, cylinderFinestFrom);
            if (slices < 1)
                continue;
            // The outline of a facing half is exact whatever its slices, so a bond of a few
            // pixels across takes half of them again: its shading shows no more.
            const UnitMesh& mesh = !detail.facing                     ? unitCylinder(n)
                                   : pixelRadius < cylinderFinestFrom ? unitHalfCylinder(n / 2)
                                                                      : unitHalfCylinder(n);
            float frame[9];
            if (detail.facing)
                facingFrame(dx, dy, dz, length, viewer, frame);
            else
                turnMatrix(dx, dy, dz, length, frame);
            const double start[3] = {ax, ay, az};
            if (twoColours) {
                const double half[3] = {ax + dx / 2.0f, ay + dy / 2.0f, az + dz / 2.0f};
                batch.addCylinder(
                    mesh, start, frame, rho, length / 2.0,
                    ElementTable::elementColour(atomOf(scene, bond.atomA).atomicNumber));
                batch.addCylinder(
                    mesh, half, frame, rho, length / 2.0,
                    ElementTable::elementColour(atomOf(scene, bond.atomB).atomicNumber));
            } else {
                batch.addCylinder(mesh, start, frame, rho, length, plain);
            }
            continue;
        }

        const GLuint name = bondSelectionName(k);
        if (twoColours) {
            glPushMatrix();
            if (selecting())
                glLoadName(name);
            glTranslatef(ax, ay, az);
            turnOnto(dx, dy, dz, length);
            diffuse(ElementTable::elementColour(atomOf(scene, bond.atomA).atomicNumber));
            drawCylinder(rho, rho, length / 2.0, slices, 1);
            glPopMatrix();

            glPushMatrix();
            if (selecting())
                glLoadName(name);
            glTranslatef(ax + dx / 2.0f, ay + dy / 2.0f, az + dz / 2.0f);
            turnOnto(dx, dy, dz, length);
            diffuse(ElementTable::elementColour(atomOf(scene, bond.atomB).atomicNumber));
            drawCylinder(rho, rho, length / 2.0, slices, 1);
            glPopMatrix();
        } else {
            glPushMatrix();
            if (selecting())
                glLoadName(name);
            glTranslatef(ax, ay, az);
            turnOnto(dx, dy, dz, length);
            diffuse(plainBondColour);
            drawCylinder(rho, rho, length, slices, 1);
            glPopMatrix();
        }
    }
    batch.flush();
}

// One axis along +y of the current frame: shaft, arrow head and the collar behind the head.
void drawAxisArrow(double length, double r, int slices) {
    drawCylinder(r, r, length, slices, 1);
    glPushMatrix();
    glTranslated(0.0, length, 0.0);
    drawCylinder(2 * r, 0.001, 6 * r, slices, 1);
    drawCylinder(2 * r, r, -r / 5, slices, 1);
    glPopMatrix();
}

void drawAxes(const Scene& scene, const Camera& camera) {
    const double length = 0.75 * camera.scale;
    const double r = 0.01 * camera.scale;
    const int slices = scene.display.bondDetail;
    GLfloat savedDiffuse[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, savedDiffuse);
    // A click on an axis picks nothing (rather than the last bond drawn before it).
    if (selecting())
        glLoadName(unpickableName);

    diffuse(black);
    drawSphere(r, slices, slices);

    diffuse(red);
    glPushMatrix();
    glRotated(270.0, 0.0, 0.0, 1.0); // +y onto +x
    drawAxisArrow(length, r, slices);
    glPopMatrix();

    diffuse(green);
    drawAxisArrow(length, r, slices);

    diffuse(blue);
    glPushMatrix();
    glRotated(90.0, 1.0, 0.0, 0.0); // +y onto +z
    drawAxisArrow(length, r, slices);
    glPopMatrix();

    diffuse(savedDiffuse);
}

// The cell as thin unlit lines in one colour, seen through nothing: drawn last, over what
// stands in front of it would hide the cell's shape, so the depth test stays on.
void drawCell(const Scene& scene) {
    const std::vector<Position> corners = Renderer::cellCorners(scene);
    if (corners.empty() || selectionPass)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glLineWidth(1.0f);
    glColor3f(cellColour[0], cellColour[1], cellColour[2]);
    glBegin(GL_LINES);
    for (const auto& edge : Renderer::cellEdges(scene))
        for (const std::size_t end : edge)
            glVertex3d(corners[end].x, corners[end].y, corners[end].z);
    glEnd();
    glPopAttrib();
}

} // namespace

double Renderer::atomRadius(const Scene& scene, int atomicNumber) {
    return scene.display.cpkAtoms ? ElementTable::vdwRadius(atomicNumber)
                                  : ElementTable::ballRadius(atomicNumber) / 2.0;
}

std::vector<Position> Renderer::cellCorners(const Scene& scene) {
    std::vector<Position> corners;
    if (!scene.cellVectors || scene.cellVectors->empty())
        return corners;
    const std::size_t n = std::min<std::size_t>(scene.cellVectors->size(), 3);
    // Corner k holds vector d when bit d of k is set.
    for (std::size_t k = 0; k < (std::size_t{1} << n); ++k) {
        Position p;
        for (std::size_t d = 0; d < n; ++d)
            if (k & (std::size_t{1} << d)) {
                const auto& v = (*scene.cellVectors)[d];
                p = {p.x + v[0], p.y + v[1], p.z + v[2]};
            }
        corners.push_back(p);
    }
    return corners;
}

std::vector<std::array<std::size_t, 2>> Renderer::cellEdges(const Scene& scene) {
    std::vector<std::array<std::size_t, 2>> edges;
    const std::size_t corners = cellCorners(scene).size();
    for (std::size_t k = 0; k < corners; ++k)
        for (std::size_t bit = 1; bit < corners; bit <<= 1)
            if (!(k & bit))
                edges.push_back({k, k | bit});
    return edges;
}

void Renderer::drawScene(const Scene& scene, const Camera& camera) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!scene.atoms)
        return;
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    selectionPass = mode == GL_SELECT;
    const DisplaySettings& display = scene.display;

    glPushMatrix();
    glMultMatrixf(camera.rotation.data());
    glTranslated(-camera.centre[0], -camera.centre[1], -camera.centre[2]);
    glPushMatrix();
    const ScreenMap screen(camera);
    static InstanceBatch batch; // its arrays are reused from frame to frame
    // Only the halves that face the viewer are known to hide, and only without perspective.
    std::unique_ptr<OcclusionGrid> occlusion;
    if (scene.cullHidden && detailOf(scene).facing)
        occlusion = std::make_unique<OcclusionGrid>(camera.width, camera.height);
    std::vector<HidingSphere> hiding; // per atom
    drawAtoms(scene, camera, screen, batch, occlusion.get(), hiding);
    if ((display.showNumbers || scene.atomLabels) && scene.paintText)
        drawAtomNumbers(scene, camera, screen);
    if (!display.cpkAtoms) {
        if (display.bondsOff)
            drawBondLines(scene, screen);
        else
            drawBondCylinders(scene, camera, screen, batch, occlusion.get(), hiding);
    }
    if (display.showAxes == 1)
        drawAxes(scene, camera);
    if (display.showCell)
        drawCell(scene);
    Renderer::drawArrows(scene);
    Renderer::drawSurfaces(scene);
    glPopMatrix();
    glPopMatrix();
}
