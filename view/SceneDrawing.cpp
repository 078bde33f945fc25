// One frame of the current molecule: atoms, atom numbers, bonds and axes in the styles the
// display switches choose, under selection names while a pick pass runs.
#include <FL/Enumerations.H>
#include <FL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/AppState.h"
#include "model/ElementTable.h"
#include "model/Molecule.h"
#include "view/MoleculeView.h"
#include "view/Primitives.h"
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

bool selecting() {
    return renderMode == GL_SELECT;
}

double elementRadius(int atomicNumber) {
    return appState.cpkAtoms ? ElementTable::vdwRadius(atomicNumber)
                             : ElementTable::ballRadius(atomicNumber) / 2.0;
}

bool bondAtomsExist(const Molecule& molecule, const Bond& bond) {
    const auto count = static_cast<long long>(molecule.atoms.size());
    return bond.atomA >= 1 && bond.atomA <= count && bond.atomB >= 1 && bond.atomB <= count;
}

const Atom& bondEnd(const Molecule& molecule, int atomNumber) {
    return molecule.atoms[static_cast<std::size_t>(atomNumber - 1)];
}

// For each atom the largest radius of the bonds that meet in it: the junction sphere that
// fills the joint of their cylinders when atoms are switched off.
std::vector<double> junctionRadii(const Molecule& molecule) {
    std::vector<double> radii(molecule.atoms.size(), 0.0);
    for (const Bond& bond : molecule.bonds) {
        if (!bondAtomsExist(molecule, bond))
            continue;
        for (int end : {bond.atomA, bond.atomB}) {
            double& r = radii[static_cast<std::size_t>(end - 1)];
            r = std::max(r, bond.radius);
        }
    }
    return radii;
}

void drawAtoms(MoleculeView& view, const Molecule& molecule) {
    const bool junctionsOnly = appState.atomsOff != 0;
    std::vector<double> junctions;
    if (junctionsOnly && !appState.bondsOff)
        junctions = junctionRadii(molecule);
    const int slices = junctionsOnly ? appState.bondDetail : appState.atomDetail;

    for (std::size_t i = 0; i < molecule.atoms.size(); ++i) {
        const Atom& atom = molecule.atoms[i];
        glPushMatrix();
        glTranslated(atom.x, atom.y, atom.z);
        if (selecting())
            glLoadName(atomSelectionName(i));
        double r;
        if (junctionsOnly) {
            if (appState.colourBonds)
                diffuse(ElementTable::elementColour(atom.atomicNumber));
            else
                diffuse(plainBondColour);
            r = junctions.empty() ? 0.0 : junctions[i];
        } else {
            diffuse(ElementTable::elementColour(atom.atomicNumber));
            r = elementRadius(atom.atomicNumber);
        }
        drawSphere(r, slices, slices);

        if (appState.showMarked) {
            const auto& marks = appState.pickedAtoms;
            const auto index = static_cast<long long>(i);
            if (std::find(marks.begin(), marks.end(), index) != marks.end()) {
                r += markerGap;
                for (std::size_t slot = 0; slot < marks.size(); ++slot)
                    if (marks[slot] == index)
                        view.drawMarker(markSlots[slot].colour, markSlots[slot].ringAngleDegrees, r,
                                        slices);
            }
        }
        glPopMatrix();
    }
}

void drawAtomNumbers(MoleculeView& view, const Molecule& molecule) {
    const float block[9] = {view.rotation[0], view.rotation[1], view.rotation[2],
                            view.rotation[4], view.rotation[5], view.rotation[6],
                            view.rotation[8], view.rotation[9], view.rotation[10]};
    invertRotation(block, view.inverseRotation);

    double size = view.w() * hydrogenBallRadius / (3.0 * view.scale);
    if (!(size < largestFontSize)) // also a zoom of 0
        size = largestFontSize;
    if (size < smallestFontSize)
        size = smallestFontSize;
    const int fontSize = static_cast<int>(size);
    gl_font(FL_HELVETICA_BOLD, fontSize);
    diffuse(blue);

    // Lit like a surface that faces the viewer.
    float towardsViewer[3] = {0.0f, 0.0f, 1.0f};
    applyMatrix(towardsViewer, view.inverseRotation);

    char text[32];
    for (std::size_t i = 0; i < molecule.atoms.size(); ++i) {
        const auto r = static_cast<float>(elementRadius(molecule.atoms[i].atomicNumber));
        // A label sits in front of its atom's centre, so a click there meets the label
        // first: it must stand for its own atom, not for the last one drawn.
        if (selecting())
            glLoadName(atomSelectionName(i));
        glNormal3fv(towardsViewer);
        float offset[3] = {0.0f, 0.0f, r + labelDistance};
        const auto number = static_cast<unsigned>(i + 1);
        const auto index = static_cast<int>(i);
        bool marked = false;
        if (appState.showMarked) {
            for (std::size_t slot = 0; slot < appState.pickedAtoms.size(); ++slot) {
                if (appState.pickedAtoms[slot] != static_cast<long long>(i))
                    continue;
                std::snprintf(text, sizeof text, markSlots[slot].labelPattern, number);
                view.drawLabel(index, offset, text);
                offset[1] -= labelLineStep;
                marked = true;
            }
        }
        if (!marked) {
            std::snprintf(text, sizeof text, "%u", number);
            view.drawLabel(index, offset, text);
        }
    }
}

void drawBondLines(const Molecule& molecule) {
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

    auto endPoint = [](const Atom& atom) {
        glNormal3d(atom.x, atom.y, atom.z);
        glVertex3d(atom.x, atom.y, atom.z);
    };
    if (!selecting())
        glBegin(GL_LINES);
    for (std::size_t k = 0; k < molecule.bonds.size(); ++k) {
        const Bond& bond = molecule.bonds[k];
        if (!bondAtomsExist(molecule, bond))
            continue;
        if (selecting()) {
            glLoadName(bondSelectionName(k));
            glBegin(GL_LINES);
        }
        endPoint(bondEnd(molecule, bond.atomA));
        endPoint(bondEnd(molecule, bond.atomB));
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

void drawBondCylinders(const Molecule& molecule) {
    const int slices = appState.bondDetail;
    for (std::size_t k = 0; k < molecule.bonds.size(); ++k) {
        const Bond& bond = molecule.bonds[k];
        if (!bondAtomsExist(molecule, bond))
            continue;
        const Atom& a = bondEnd(molecule, bond.atomA);
        const Atom& b = bondEnd(molecule, bond.atomB);
        const auto ax = static_cast<float>(a.x), ay = static_cast<float>(a.y),
                   az = static_cast<float>(a.z);
        const auto dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y),
                   dz = static_cast<float>(b.z - a.z);
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double rho = bond.radius;
        const GLuint name = bondSelectionName(k);

        if (appState.colourBonds) {
            glPushMatrix();
            if (selecting())
                glLoadName(name);
            glTranslatef(ax, ay, az);
            turnOnto(dx, dy, dz, length);
            diffuse(ElementTable::elementColour(a.atomicNumber));
            drawCylinder(rho, rho, length / 2.0, slices, 1);
            glPopMatrix();

            glPushMatrix();
            if (selecting())
                glLoadName(name);
            glTranslatef(ax + dx / 2.0f, ay + dy / 2.0f, az + dz / 2.0f);
            turnOnto(dx, dy, dz, length);
            diffuse(ElementTable::elementColour(b.atomicNumber));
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

void drawAxes(const MoleculeView& view) {
    const double length = 0.75 * view.scale;
    const double r = 0.01 * view.scale;
    const int slices = appState.bondDetail;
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

void MoleculeView::drawScene() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const Molecule* molecule = appState.molecule;
    if (!molecule)
        return;

    glPushMatrix();
    glMultMatrixf(rotation);
    glPushMatrix();
    drawAtoms(*this, *molecule);
    if (appState.showNumbers)
        drawAtomNumbers(*this, *molecule);
    if (!appState.cpkAtoms) {
        if (appState.bondsOff)
            drawBondLines(*molecule);
        else
            drawBondCylinders(*molecule);
    }
    if (appState.showAxes == 1)
        drawAxes(*this);
    glPopMatrix();
    glPopMatrix();
}

void MoleculeView::drawMarker(const float colour[4], double angleDegrees, double radius,
                              int slices) {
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

void MoleculeView::drawLabel(int atomIndex, const float offset[3], const char* text) {
    const Molecule* molecule = appState.molecule;
    if (!molecule || atomIndex < 0 || static_cast<std::size_t>(atomIndex) >= molecule->atoms.size())
        return;
    const std::size_t length = std::strlen(text);
    if (length == 0)
        return;
    const Atom& atom = molecule->atoms[static_cast<std::size_t>(atomIndex)];
    // The screen-space offset taken back into the model frame.
    float shift[3] = {offset[0], offset[1], offset[2]};
    applyMatrix(shift, inverseRotation);
    glRasterPos3d(atom.x + shift[0], atom.y + shift[1], atom.z + shift[2]);
    gl_draw(text, static_cast<int>(length));
}
