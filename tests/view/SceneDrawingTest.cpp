// What one frame shows: atoms, bonds, junctions, markers, numbers and axes, read back from
// the frame buffer (or, for the text, from OpenGL's feedback of the drawn bitmaps).
#include "ViewFixture.h"
#include "model/ElementTable.h"
#include "view/Scene.h"

#include <cmath>
#include <string>

namespace {

// The diffuse colour the tests expect on plain, uncoloured bonds and junctions. Its blue (0.73) is
// well above its red (0.27), which is what the blue-over-red checks below rely on. litFacingViewer
// reads only the first three entries, so the 0.7 alpha never reaches an expected pixel.
constexpr std::array<float, 4> plainBondColour{0.27f, 0.57f, 0.73f, 0.7f};

using SceneDrawing = ViewFixture;

// The expected pixel at an atom's centre, where the sphere's surface faces the viewer: the
// element's table colour put through the same lighting sum the view uses.
Rgb litElement(int atomicNumber) {
    return litFacingViewer(ElementTable::elementColour(atomicNumber));
}

TEST_F(SceneDrawing, AtomCentresCarryTheirElementsLitColour) {
    showMolecule(makeMolecule({{8, -2.0, 0.0, 0.0},
                               {6, 0.0, 0.0, 0.0},
                               {1, 2.0, 0.0, 0.0},
                               {7, 0.0, 2.0, 0.0},
                               {17, 0.0, -2.0, 0.0},
                               {79, 3.0, 3.0, 0.0}}));
    // Both ball-and-stick and space-filling are checked, because the surface at the centre pixel
    // faces the viewer whatever the sphere's radius.
    for (int cpk : {0, 1}) {
        appState.session.display.cpkAtoms = cpk;
        renderFrame();
        for (int i = 0; i < 6; ++i) {
            // The element is read back from the molecule, so a failure message names it.
            const int z = current->atoms[static_cast<std::size_t>(i)].atomicNumber;
            const std::string what = "element " + std::to_string(z) + " cpk " + std::to_string(cpk);
            expectColour(pixel(projectAtom(i)), litElement(z), what.c_str());
        }
    }

    // Atoms off and no bonds: nothing where the atoms were.
    appState.session.display.cpkAtoms = 0;
    // No bonds were given, so with atoms off every probe must come back black.
    appState.session.display.atomsOff = 1;
    renderFrame();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(isBlack(pixel(projectAtom(i)))) << i;
}

TEST_F(SceneDrawing, SpaceFillingSpheresUseTheVanDerWaalsRadius) {
    // Carbon: ball drawn with radius 0.45, van der Waals sphere 1.7.
    showMolecule(makeMolecule({{6, 0.0, 0.0, 0.0}, {1, 4.0, 4.0, 0.0}}));
    // 1.2 lies outside carbon's 0.45 ball but inside its 1.7 sphere, and 1.9 lies outside both. So
    // `between` shows which radius was drawn. The hydrogen at (4, 4) keeps the fitted view from
    // being filled by the carbon alone.
    const WindowPoint between = project(0.0, 1.2, 0.0);
    const WindowPoint outside = project(0.0, 1.9, 0.0);
    EXPECT_TRUE(isBlack(pixel(between)));
    appState.session.display.cpkAtoms = 1;
    renderFrame();
    EXPECT_FALSE(isBlack(pixel(between)));
    EXPECT_TRUE(isBlack(pixel(outside)));
}

TEST_F(SceneDrawing, UnknownElementsDrawWithNeutralValues) {
    // The readers' markers for unknown symbols, a number past every table, and polonium,
    // which has radii but no colour.
    showMolecule(makeMolecule({{0, -2.0, 0.0, 0.0},
                               {-1, 0.0, 0.0, 0.0},
                               {250, 2.0, 0.0, 0.0},
                               {84, 0.0, 2.0, 0.0},
                               {6, 3.0, 3.0, 0.0}}));
    // Only the first four atoms are probed; the carbon is there to give the fit a second, known
    // atom.
    const Rgb neutral = litFacingViewer(ElementTable::unknownColour);
    for (int i = 0; i < 4; ++i)
        expectColour(pixel(projectAtom(i)), neutral, std::to_string(i).c_str());
    // Radius of an unknown element: half the neutral ball radius.
    const double r = ElementTable::unknownBallRadius / 2.0;
    // Probes go up from atom 1 (number -1, at the origin): 0.8 r falls inside its sphere and 1.3 r
    // falls outside.
    EXPECT_FALSE(isBlack(pixel(project(0.0, r * 0.8, 0.0))));
    EXPECT_TRUE(isBlack(pixel(project(0.0, r * 1.3, 0.0))));
}

TEST_F(SceneDrawing, OneAtomAtTheOriginIsVisible) {
    showMolecule(makeMolecule({{8, 0.0, 0.0, 0.0}}));
    // A lone atom still gets a positive scale from the fit, so its sphere covers pixels rather
    // than collapsing the projection.
    EXPECT_GT(view->scale, 0.0);
    expectColour(pixel(projectAtom(0)), litElement(8), "lone oxygen");
}

TEST_F(SceneDrawing, BondCylindersRunFromAToB) {
    struct Case {
        const char* what;
        AtomSpec a, b;
    };
    const Case cases[] = {
        {"along +x", {6, -2, 0, 0}, {8, 2, 0, 0}},
        {"along +y", {6, 0, -2, 0}, {8, 0, 2, 0}},
        {"along -y", {6, 0, 2, 0}, {8, 0, -2, 0}},
        {"along -x, tilted", {6, 2, 0.5, 0.3}, {8, -2, -0.5, -0.3}},
        {"diagonal", {6, -1.5, 1.5, 1.0}, {8, 1.5, -1.5, -1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two far atoms fix the same scale and centre for every case.
        showMolecule(makeMolecule({c.a, c.b, {1, 4, 4, 0}, {1, -4, -4, 0}}, {{1, 2, 0.2}}));
        // t = 0 gives atom a and t = 1 gives atom b. t = -0.3 and t = 1.3 lie 30 % of the bond's
        // length past each end, at least 1.2 for these cases.
        auto along = [&c](double t) {
            return std::array<double, 3>{c.a.x + t * (c.b.x - c.a.x), c.a.y + t * (c.b.y - c.a.y),
                                         c.a.z + t * (c.b.z - c.a.z)};
        };
        auto at = [&](double t) {
            const auto p = along(t);
            return pixel(project(p[0], p[1], p[2]));
        };
        appState.session.display.atomsOff = 1; // only junctions, so the bond's own pixels show
        for (int colour : {0, 1}) {
            appState.session.display.colourBonds = colour;
            renderFrame();
            if (colour) {
                // Grey carbon half first, red oxygen half second.
                const Rgb first = at(0.3), second = at(0.7);
                // r - g is close to zero on the grey half and large on the red half. The 0.3
                // margin therefore tells the halves apart without fixing exact shaded values.
                EXPECT_GT(second.r - second.g, first.r - first.g + 0.3);
            } else {
                // With plain colouring both halves carry plainBondColour, whose blue exceeds its
                // red.
                EXPECT_GT(at(0.3).b, at(0.3).r);
                EXPECT_GT(at(0.7).b, at(0.7).r);
            }
            // Nothing beyond either end.
            EXPECT_TRUE(isBlack(at(-0.3)));
            EXPECT_TRUE(isBlack(at(1.3)));
        }
        // The display switches live in appState and outlast the loop, so they are reset for the
        // next case.
        appState.session.display.atomsOff = 0;
        appState.session.display.colourBonds = 0;
    }
}

TEST_F(SceneDrawing, BondColoursFaceTheViewer) {
    showMolecule(makeMolecule({{6, -2, 0, 0}, {8, 2, 0, 0}, {1, 4, 4, 0}}, {{1, 2, 0.2}}));
    // The probe is the midpoint of a bond lying along x; the cylinder's surface there faces the
    // viewer, so the lighting sum applies unchanged.
    expectColour(pixel(project(0, 0, 0)), litFacingViewer(plainBondColour), "plain bond");
    appState.session.display.colourBonds = 1;
    renderFrame();
    // At -1 and +1 the probe is the middle of each coloured half.
    expectColour(pixel(project(-1, 0, 0)), litElement(6), "carbon half");
    expectColour(pixel(project(1, 0, 0)), litElement(8), "oxygen half");
}

TEST_F(SceneDrawing, BondStylesAndSpaceFilling) {
    showMolecule(makeMolecule({{6, -2, 0, 0}, {8, 2, 0, 0}, {1, 4, 4, 0}}, {{1, 2, 0.2}}));
    const WindowPoint middle = project(0, 0, 0);
    // 0.15 is within the 0.2 bond radius but off the axis, so a one-pixel line cannot cover it.
    const WindowPoint nearAxis = project(0, 0.15, 0); // inside the cylinder, off the line
    EXPECT_FALSE(isBlack(pixel(nearAxis)));

    appState.session.display.bondsOff = 1; // thin lines
    renderFrame();
    // A one-pixel neighbourhood allows for where the line is rasterised.
    EXPECT_TRUE(anyDrawnNear(middle, 1));
    EXPECT_TRUE(isBlack(pixel(nearAxis)));
    // The line's own material is put back afterwards.
    GLfloat diffuse[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    // After a thin-line frame, the current front material must again be the one the lighting sum
    // in litFacingViewer assumes. That means a diffuse red below 1 and shininess 40.
    EXPECT_LT(diffuse[0], 1.0f);
    GLfloat shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 40.0f);

    // Space-filling spheres hide the bonds, whatever the bond switches say.
    appState.session.display.cpkAtoms = 1;
    // Every combination of the two bond switches is tried. The origin is 2 from each atom, and
    // carbon's 1.7 sphere stops 0.3 short of it, so black there means no bond was drawn.
    for (int off : {0, 1})
        for (int colour : {0, 1}) {
            appState.session.display.bondsOff = off;
            appState.session.display.colourBonds = colour;
            renderFrame();
            EXPECT_TRUE(isBlack(pixel(middle))) << off << colour;
        }
}

TEST_F(SceneDrawing, JunctionSpheresTakeTheWidestBond) {
    showMolecule(
        makeMolecule({{8, 0, 0, 0}, {6, 3, 0, 0}, {6, 0, 3, 0}}, {{1, 2, 0.1}, {3, 1, 0.2}}));
    appState.session.display.atomsOff = 1;
    renderFrame();
    // The probe lies down and to the left of the oxygen, away from both bonds, which leave along
    // +x and +y. Only the junction sphere can reach it. At 0.17 it is inside the widest radius,
    // 0.2, and 0.28 is outside it.
    const WindowPoint inside = project(-0.12, -0.12, 0); // 0.17 from the centre
    const WindowPoint outside = project(-0.2, -0.2, 0);  // 0.28
    const Rgb plain = pixel(inside);
    EXPECT_FALSE(isBlack(plain));
    // Uncoloured junctions share the bluish bond colour.
    EXPECT_GT(plain.b, plain.r);
    EXPECT_TRUE(isBlack(pixel(outside)));

    appState.session.display.colourBonds = 1;
    renderFrame();
    const Rgb oxygen = pixel(inside);
    EXPECT_GT(oxygen.r, oxygen.b) << "junction in the atom's element colour";

    // Thin-line bonds leave the junctions at radius 0.
    appState.session.display.bondsOff = 1;
    renderFrame();
    EXPECT_TRUE(isBlack(pixel(inside)));
}

TEST_F(SceneDrawing, CoarsestQualityStillShowsAtomsBondsAndJunctions) {
    showMolecule(makeMolecule({{6, -2, 0, 0}, {8, 2, 0, 0}, {1, 4, 4, 0}}, {{1, 2, 0.2}}));
    appState.session.display.atomDetail = 3; // quality 1
    appState.session.display.bondDetail = 1;
    renderFrame();
    EXPECT_FALSE(isBlack(pixel(projectAtom(0))));
    EXPECT_FALSE(isBlack(pixel(project(0, 0, 0))));
    appState.session.display.atomsOff = 1;
    renderFrame();
    // 0.1 above the carbon centre, inside the 0.2 junction. With atoms off, this is the junction
    // drawn at the coarsest bond detail.
    EXPECT_FALSE(isBlack(pixel(project(-2.0, 0.1, 0))));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneDrawing, CoincidentBondAtomsDrawWithoutErrors) {
    // Both atoms sit at the origin, so the bond between them has zero length and no direction can
    // be taken from its ends.
    showMolecule(makeMolecule({{6, 0, 0, 0}, {8, 0, 0, 0}, {1, 3, 3, 0}}, {{2, 1, 0.2}}));
    for (int colour : {0, 1}) {
        appState.session.display.colourBonds = colour;
        renderFrame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_FALSE(isBlack(pixel(projectAtom(0))));
    }
}

TEST_F(SceneDrawing, SlotOneRingIsWhiteAndStaleMarksAreIgnored) {
    showMolecule(makeMolecule({{6, -1.5, 0, 0}, {6, 1.5, 0, 0}, {1, 3, 3, 0}}));
    appState.session.marks = {0, 57, -3, 1000000}; // all but slot 1 name no atom
    appState.session.display.showMarked = 1;
    // Numbers turn on text drawing, which is why the first frame may call gl_font.
    appState.session.display.showNumbers = 1;
    renderFrame();
    // The toolkit's first gl_font may leave an error of its own; the frame after it is ours.
    glGetError();
    renderFrame();
    const Rgb ring = pixel(projectAtom(0));
    // The ring on the atom in slot 1 reads as near-white in all three channels.
    EXPECT_GT(ring.r, 0.95f);
    EXPECT_GT(ring.g, 0.95f);
    EXPECT_GT(ring.b, 0.95f);
    expectColour(pixel(projectAtom(1)), litElement(6), "unmarked atom");
    // The marks that name no atom (57, -3, 1000000) must leave no GL error behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The bitmaps (characters) a frame draws, with their window positions, from OpenGL's
// feedback mode.
struct DrawnBitmap {
    // Window position of a drawn bitmap as feedback reports it: OpenGL's coordinates, with y
    // counted up from the bottom row.
    float x, y;
};

class Labels : public ViewFixture {
protected:
    // Draws one frame in feedback mode, so nothing reaches the pixels, and returns the raster
    // position of each bitmap in drawing order.
    std::vector<DrawnBitmap> drawnBitmaps() {
        view->make_current();
        // 4 194 304 floats, room for every vertex of a full frame.
        std::vector<GLfloat> feedback(1 << 22);
        glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
        glRenderMode(GL_FEEDBACK);
        view->draw();
        // glRenderMode returns the number of values written, or a negative count when the buffer
        // overflowed.
        const GLint used = glRenderMode(GL_RENDER);
        EXPECT_GE(used, 0) << "feedback buffer too small";
        std::vector<DrawnBitmap> bitmaps;
        for (GLint k = 0; k < used;) {
            const auto token = static_cast<GLenum>(feedback[static_cast<std::size_t>(k)]);
            const auto value = [&](GLint offset) {
                return feedback[static_cast<std::size_t>(k + offset)];
            };
            switch (token) {
            case GL_BITMAP_TOKEN:
                bitmaps.push_back({value(1), value(2)});
                k += 4;
                break;
            case GL_POINT_TOKEN:
            case GL_DRAW_PIXEL_TOKEN:
            case GL_COPY_PIXEL_TOKEN:
                k += 4;
                break;
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN:
                k += 7;
                break;
            case GL_POLYGON_TOKEN:
                k += 2 + 3 * static_cast<GLint>(value(1));
                break;
            case GL_PASS_THROUGH_TOKEN:
                k += 2;
                break;
            default:
                // Without knowing this token's length, the next token's position cannot be found,
                // so parsing stops.
                ADD_FAILURE() << "unexpected feedback token " << token;
                return bitmaps;
            }
        }
        return bitmaps;
    }
};

TEST_F(Labels, NumbersAndMarkLabelsStackBelowEachOther) {
    showMolecule(makeMolecule({{6, -1.5, 0, 0}, {8, 1.5, 0, 0}, {1, 0, -2.5, 0}}));
    EXPECT_TRUE(drawnBitmaps().empty());

    appState.session.display.showNumbers = 1;
    // Plain numbers: "1", "2", "3", one character each, at the atom centres.
    auto plain = drawnBitmaps();
    ASSERT_EQ(plain.size(), 3u);
    const WindowPoint first = projectAtom(0);
    EXPECT_NEAR(plain[0].x, first.x, 1.0);
    // Feedback counts y from the bottom and WindowPoint counts it from the top; h - 1 - y converts
    // between them.
    EXPECT_NEAR(plain[0].y, view->h() - 1 - first.y, 1.0);

    // Atom 1 in slots 1 and 3: "1[1]" and "1[3]" and no plain number; atom 2 in slot 2.
    appState.session.display.showMarked = 1;
    appState.session.marks = {0, 1, 0, 99};
    auto marked = drawnBitmaps();
    // "1[1]" and "1[3]" for atom 1, "2[2]" for atom 2, and a plain "3" for the hydrogen. Slot 4
    // holds 99, which names no atom.
    ASSERT_EQ(marked.size(), 4u + 4u + 4u + 1u);
    // The second label of atom 1 sits 0.25 below the first, on the same column.
    const double pixelsPerAngstrom = view->h() / (2.0 * view->scale);
    // Each of atom 1's labels has four characters, so entry 4 is the first character of its second
    // label.
    EXPECT_FLOAT_EQ(marked[4].x, marked[0].x);
    EXPECT_NEAR(marked[0].y - marked[4].y, 0.25 * pixelsPerAngstrom, 0.5);

    // Labels stay beside their atoms in screen space however the molecule is turned.
    view->turn('y', 70.0);
    view->turn('x', -40.0);
    auto turned = drawnBitmaps();
    ASSERT_EQ(turned.size(), marked.size());
    const WindowPoint turnedFirst = projectAtom(0);
    EXPECT_NEAR(turned[0].x, turnedFirst.x, 1.0);
    EXPECT_NEAR(turned[0].y, view->h() - 1 - turnedFirst.y, 1.0);
    // Turning leaves the scale as it was, so the offset measured before the turn still applies in
    // screen space.
    EXPECT_NEAR(turned[0].y - turned[4].y, 0.25 * pixelsPerAngstrom, 0.5);
    EXPECT_FLOAT_EQ(turned[4].x, turned[0].x);
}

int paintedSize = 0;
// Only the third argument, the font size, is kept; the last call wins.
void recordSize(const char*, int, int size) {
    paintedSize = size;
}

TEST_F(Labels, FontSizeFollowsTheZoom) {
    showMolecule(makeMolecule({{6, 1, 0, 0}}));
    appState.session.display.showNumbers = 1;
    // The view takes its scene from this source on every draw. This one is the session's own scene
    // with only the text painter swapped.
    view->sceneSource = [] {
        Scene scene = currentScene(appState.session);
        scene.paintText = recordSize;
        return scene;
    };
    struct Case {
        double scale;
        int size;
    };
    // 530 * 0.43 / 30 = 7.6 is raised to 8; 530 * 0.43 / 6 = 37.98 is cut to 37.
    for (const Case& c : {Case{10.0, 8}, Case{2.0, 37}, Case{0.0, 256}}) {
        // The scale is set directly before each frame; the zero case expects 256 rather than a
        // quotient by zero.
        view->scale = c.scale;
        renderFrame();
        EXPECT_EQ(paintedSize, c.size) << c.scale;
    }
}

TEST_F(SceneDrawing, AxesTurnWithTheMolecule) {
    showMolecule(makeMolecule({{6, 3, 3, 0}, {6, -3, 3, 0}}));
    // Probes sit halfway along axes taken as 0.75 × scale long.
    const double len = 0.75 * view->scale;
    const WindowPoint onX = project(0.5 * len, 0, 0);
    const WindowPoint onY = project(0, -0.5 * len, 0);
    EXPECT_TRUE(isBlack(pixel(onX)));
    appState.session.display.showAxes = 1;
    renderFrame();
    const Rgb red = pixel(onX);
    EXPECT_GT(red.r, 0.9f);
    EXPECT_LT(red.g, 0.5f);
    EXPECT_TRUE(isBlack(pixel(onY))) << "the y axis runs upwards only";
    const Rgb green = pixel(project(0, 0.5 * len, 0));
    EXPECT_GT(green.g, 0.9f);
    EXPECT_LT(green.r, 0.5f);
    // A quarter turn about the viewing axis carries the x axis upwards.
    view->turn('z', -90.0);
    renderFrame();
    // project applies the view's current rotation, so the model point on the x axis follows the
    // turn and must still be red.
    const Rgb turned = pixel(project(0.5 * len, 0, 0));
    EXPECT_GT(turned.r, 0.9f);
    EXPECT_LT(turned.g, 0.5f);
    // The x axis's old screen position is now empty.
    EXPECT_TRUE(isBlack(pixel(onX)));
}

TEST_F(SceneDrawing, NoMoleculeOnlyClears) {
    showMolecule(makeMolecule({{6, 0, 0, 0}}));
    appState.session.display.showAxes = 1;
    renderFrame();
    // Over 1000 drawn pixels first, so a black frame afterwards shows something was removed.
    ASSERT_GT(drawnPixels(), 1000) << "the atom and the axes, before the molecule goes";
    appState.session.molecule = nullptr;
    renderFrame();
    // With no molecule, the frame is only cleared: neither the atom nor the axes remain.
    EXPECT_EQ(drawnPixels(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
