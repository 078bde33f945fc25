// One picture of a scene: atoms, atom numbers, bonds and axes in the styles the display
// switches choose, under selection names while a pick pass runs. Knows no toolkit: it draws
// into whatever OpenGL context is current.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/ElementTable.h"
#include "model/Molecule.h"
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
    return scene.display.cpkAtoms ? ElementTable::vdwRadius(atomicNumber)
                                  : ElementTable::ballRadius(atomicNumber) / 2.0;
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

void drawAtoms(const Scene& scene) {
    const DisplaySettings& display = scene.display;
    const bool junctionsOnly = display.atomsOff != 0;
    std::vector<double> junctions;
    if (junctionsOnly && !display.bondsOff)
        junctions = junctionRadii(scene);
    const int slices = junctionsOnly ? display.bondDetail : display.atomDetail;

    for (std::size_t i = 0; i < scene.atomCount(); ++i) {
        const Atom& atom = (*scene.atoms)[i];
        const Position at = scene.position(i);
        glPushMatrix();
        glTranslated(at.x, at.y, at.z);
        if (selecting())
            glLoadName(atomSelectionName(i));
        double r;
        if (junctionsOnly) {
            if (display.colourBonds)
                diffuse(ElementTable::elementColour(atom.atomicNumber));
            else
                diffuse(plainBondColour);
            r = junctions.empty() ? 0.0 : junctions[i];
        } else {
            if (scene.atomColours && i < scene.atomColours->size())
                diffuse((*scene.atomColours)[i]);
            else
                diffuse(ElementTable::elementColour(atom.atomicNumber));
            r = elementRadius(scene, atom.atomicNumber);
        }
        drawSphere(r, slices, slices);

        if (display.showMarked) {
            const auto& marks = scene.marks;
            const auto index = static_cast<long long>(i);
            if (std::find(marks.begin(), marks.end(), index) != marks.end()) {
                r += markerGap;
                for (std::size_t slot = 0; slot < marks.size(); ++slot)
                    if (marks[slot] == index)
                        drawMarker(markSlots[slot].colour, markSlots[slot].ringAngleDegrees, r,
                                   slices);
            }
        }
        glPopMatrix();
    }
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

void drawAtomNumbers(const Scene& scene, const Camera& camera) {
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

    char text[32];
    for (std::size_t i = 0; i < scene.atomCount(); ++i) {
        const auto r = static_cast<float>(elementRadius(scene, (*scene.atoms)[i].atomicNumber));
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

void drawBondLines(const Scene& scene) {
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

void drawBondCylinders(const Scene& scene) {
    const int slices = scene.display.bondDetail;
    const std::vector<Bond>& bonds = bondsOf(scene);
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        const Bond& bond = bonds[k];
        if (!bondAtomsExist(scene, bond))
            continue;
        const Position a = positionOf(scene, bond.atomA);
        const Position b = positionOf(scene, bond.atomB);
        const auto ax = static_cast<float>(a.x), ay = static_cast<float>(a.y),
                   az = static_cast<float>(a.z);
        const auto dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y),
                   dz = static_cast<float>(b.z - a.z);
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double rho = bond.radius;
        const GLuint name = bondSelectionName(k);

        if (scene.display.colourBonds) {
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

} // namespace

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
    glPushMatrix();
    drawAtoms(scene);
    if ((display.showNumbers || scene.atomLabels) && scene.paintText)
        drawAtomNumbers(scene, camera);
    if (!display.cpkAtoms) {
        if (display.bondsOff)
            drawBondLines(scene);
        else
            drawBondCylinders(scene);
    }
    if (display.showAxes == 1)
        drawAxes(scene, camera);
    Renderer::drawArrows(scene);
    glPopMatrix();
    glPopMatrix();
}
