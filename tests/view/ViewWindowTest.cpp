// The view window: camera fit, first paint, resize, wheel zoom, drag rotation,
// perspective and the rotation block.
#include "ViewFixture.h"

#include "model/ElementTable.h"
#include "readers/FormatDispatch.h"
#include "tests/support/Prerequisites.h"
#include "view/Scene.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

constexpr double pi = 3.14159265358979323846;

std::array<float, 9> rotationBlock(const MoleculeView& view) {
    return {view.rotation[0], view.rotation[1], view.rotation[2],
            view.rotation[4], view.rotation[5], view.rotation[6],
            view.rotation[8], view.rotation[9], view.rotation[10]};
}

using ViewWindow = ViewFixture;

// The box of the atoms' drawn spheres as the view's rotation shows them: eye-space low and
// high corners.
struct EyeBox {
    std::array<double, 3> low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
};
EyeBox drawnBox(const Molecule& m, const MoleculeView& view) {
    EyeBox box;
    for (const Atom& a : m.atoms) {
        const double r = ElementTable::ballRadius(a.atomicNumber) / 2;
        for (std::size_t row = 0; row < 3; ++row) {
            const double eye = view.rotation[row] * a.x + view.rotation[4 + row] * a.y +
                               view.rotation[8 + row] * a.z;
            box.low[row] = std::min(box.low[row], eye - r);
            box.high[row] = std::max(box.high[row], eye + r);
        }
    }
    return box;
}

// The eye-space point `view.centre` maps to.
std::array<double, 3> eyeCentre(const MoleculeView& view) {
    std::array<double, 3> eye{};
    for (std::size_t row = 0; row < 3; ++row)
        eye[row] = view.rotation[row] * view.centre[0] + view.rotation[4 + row] * view.centre[1] +
                   view.rotation[8 + row] * view.centre[2];
    return eye;
}

// The view's middle is the middle of the drawn spheres' box; the view's shorter side spans a
// tenth more than the box's larger side across the view (depth does not count); a lone atom
// gets the default volume.
void expectFitted(const Molecule& m, const MoleculeView& view, const char* what) {
    const EyeBox box = drawnBox(m, view);
    const std::array<double, 3> centre = eyeCentre(view);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(centre[k], (box.low[k] + box.high[k]) / 2, 1e-5) << what << " axis " << k;
    if (m.atoms.size() > 1)
        EXPECT_NEAR(view.scale,
                    1.1 * std::max(box.high[0] - box.low[0], box.high[1] - box.low[1]) / 2, 1e-5)
            << what;
    else
        EXPECT_DOUBLE_EQ(view.scale, MoleculeView::defaultScale) << what;
}

TEST_F(ViewWindow, FitsScaleAndCentreToTheDrawnMoleculeAsTheViewSeesIt) {
    const struct {
        const char* what;
        std::initializer_list<AtomSpec> atoms;
        double turnY; // degrees, before the fit
    } cases[] = {
        {"deepest along z: depth does not count", {{6, 0.5, -1.0, 0.0}, {8, 0.1, 0.2, -3.25}}, 0},
        {"turned: z comes across", {{6, 0.5, -1.0, 0.0}, {8, 0.1, 0.2, -3.25}}, 90},
        {"far from the origin", {{6, 100.0, 13.0, 0.0}, {8, 101.0, 13.0, 0.5}}, 0},
        {"unequal balls: hydrogen and iodine", {{1, 0.0, 0.0, 0.0}, {53, 2.0, 0.0, 0.0}}, 30},
        {"one atom away from the origin", {{1, -1.5, 0.0, 0.0}}, 0},
        {"one atom at the origin keeps a visible volume", {{6, 0, 0, 0}}, 0},
    };
    for (const auto& c : cases) {
        current = makeMolecule(c.atoms);
        appState.session.molecule = current.get();
        std::fill(view->rotation, view->rotation + 16, 0.0f);
        for (int k = 0; k < 4; ++k)
            view->rotation[5 * k] = 1.0f;
        view->turn('y', c.turnY);
        view->scale = 123.0;
        view->fitToMolecule();
        expectFitted(*current, *view, c.what);
        // The depth of the volume holds every sphere however the molecule turns.
        for (const Atom& a : current->atoms)
            EXPECT_GE(view->halfDepth, std::hypot(a.x - view->centre[0], a.y - view->centre[1],
                                                  a.z - view->centre[2]) +
                                           ElementTable::ballRadius(a.atomicNumber) / 2)
                << c.what;
    }
    std::fill(view->rotation, view->rotation + 16, 0.0f);
    for (int k = 0; k < 4; ++k)
        view->rotation[5 * k] = 1.0f;

    // Nothing to fit: the scale stays as it was, and a fresh view starts positive.
    current = makeMolecule({});
    appState.session.molecule = current.get();
    view->scale = 4.5;
    view->fitToMolecule();
    EXPECT_DOUBLE_EQ(view->scale, 4.5);
    appState.session.molecule = nullptr;
    view->fitToMolecule();
    EXPECT_DOUBLE_EQ(view->scale, 4.5);
    MoleculeView fresh(0, 0, 10, 10);
    EXPECT_GT(fresh.scale, 0.0);
}

TEST_F(ViewWindow, FirstPaintReportsOpenGLAndFitsCaffeine) {
    auto caffeine = std::make_unique<Molecule>();
    ASSERT_EQ(caffeine->readXyz(std::string(SOURCE_DIR) + "/caffeine.mindo3.xyz"), 0);
    TestPanel::setText("earlier text\n");
    showMolecule(std::move(caffeine));

    // The report is kept for the About page; the panel's lines stay the file's.
    const std::string text = appState.session.openGlReport;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(text.rfind("OpenGL initialized:\n     Vendor   : ", 0), 0u) << text;
    EXPECT_NE(text.find(std::string("     Renderer : ") + renderer + "\n"), std::string::npos);
    EXPECT_NE(text.find("\n GLU Version  : "), std::string::npos);
    EXPECT_EQ(panelText(), "earlier text\n");
    expectFitted(*current, *view, "caffeine");

    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[3], 0.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
}

// The cell's corners and edges: a line, a parallelogram, a box.
TEST(UnitCell, OneTwoOrThreeVectorsGiveALineAParallelogramOrABox) {
    const std::vector<std::array<double, 3>> vectors = {{2, 0, 0}, {1, 3, 0}, {0, 0.5, 4}};
    const struct {
        std::size_t vectors, corners, edges;
    } cases[] = {{0, 0, 0}, {1, 2, 1}, {2, 4, 4}, {3, 8, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vectors);
        const std::vector<std::array<double, 3>> given(vectors.begin(),
                                                       vectors.begin() + c.vectors);
        Scene scene;
        scene.cellVectors = &given;
        const std::vector<Position> corners = Renderer::cellCorners(scene);
        const auto edges = Renderer::cellEdges(scene);
        ASSERT_EQ(corners.size(), c.corners);
        ASSERT_EQ(edges.size(), c.edges);
        if (c.vectors == 0)
            continue;
        EXPECT_EQ(corners[0].x, 0.0) << "from the file's origin";
        EXPECT_EQ(corners[0].y, 0.0);
        EXPECT_EQ(corners[0].z, 0.0);
        // Every edge is one of the vectors, and each vector gives as many edges.
        std::vector<int> perVector(c.vectors, 0);
        for (const auto& e : edges) {
            const Position a = corners[e[0]], b = corners[e[1]];
            const std::array<double, 3> d = {b.x - a.x, b.y - a.y, b.z - a.z};
            const auto v = std::find(given.begin(), given.end(), d);
            ASSERT_NE(v, given.end());
            ++perVector[static_cast<std::size_t>(v - given.begin())];
        }
        for (const int n : perVector)
            EXPECT_EQ(n, static_cast<int>(c.edges / c.vectors));
    }
}

// A periodic Gaussian output draws its cell (one vector: a line from the file's origin) in the
// cell's colour, inside the view, and Render/Unit Cell's switch takes it away.
TEST_F(ViewWindow, APeriodicGaussianOutputDrawsItsCell) {
    const std::string path = std::string(SHARED_DATA_DIR) + "/excerpts/gaussian03-periodic-tv.txt";
    REQUIRE_SHARED_FILE(path);
    auto molecule = std::make_unique<Molecule>();
    ASSERT_EQ(molecule->readOutputFile(path), 0);
    ASSERT_EQ(molecule->latticeVectors.size(), 1u);
    const std::array<double, 3> v = molecule->latticeVectors[0];
    EXPECT_NEAR(v[0], 7.995106, 1e-6);
    // Neither spheres nor bonds: what is drawn is the cell.
    appState.session.display.cpkAtoms = 1;
    appState.session.display.atomsOff = 1;
    showMolecule(std::move(molecule));
    for (const double t : {0.02, 0.5, 0.98}) {
        SCOPED_TRACE(t);
        const WindowPoint p = project(t * v[0], t * v[1], t * v[2]);
        ASSERT_GE(p.x, 1);
        ASSERT_LT(p.x, view->w() - 1) << "the fit takes the whole cell in";
        ASSERT_GE(p.y, 1);
        ASSERT_LT(p.y, view->h() - 1);
        bool cellColoured = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgb c = pixel({p.x + dx, p.y + dy});
                cellColoured =
                    cellColoured || (c.r > 0.99f && std::abs(c.g - 0.55f) < 0.01f && c.b < 0.01f);
            }
        EXPECT_TRUE(cellColoured);
    }
    EXPECT_FALSE(anyDrawnNear(project(-0.5 * v[0], -0.5 * v[1], -0.5 * v[2]), 1))
        << "nothing on the other side of the origin";
    appState.session.display.showCell = 0;
    renderFrame();
    EXPECT_FALSE(anyDrawnNear(project(0.5 * v[0], 0.5 * v[1], 0.5 * v[2]), 1));
}

TEST_F(ViewWindow, ResizeTakesTheSizeGivenWithoutStretchingThePicture) {
    showMolecule(makeMolecule({{6, 1.0, 1.0, 0.0}}));
    struct Case {
        int w, h;
    };
    const double fitted = view->scale;
    TestPanel::setText("Length(  1,  2) =     1.000000\n");
    for (const Case& c : {Case{600, 400}, Case{300, 450}, Case{500, 500}}) {
        view->scale = fitted / 3; // zoomed in
        view->resize(40, 50, c.w, c.h);
        EXPECT_EQ(view->x(), 40);
        EXPECT_EQ(view->y(), 50);
        EXPECT_EQ(view->w(), c.w);
        EXPECT_EQ(view->h(), c.h);
        renderFrame();
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.w);
        EXPECT_EQ(viewport[3], c.h);
        // Not stretched: one unit spans as many pixels across as up.
        GLdouble projection[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        EXPECT_NEAR(projection[0] * c.w, projection[5] * c.h, 1e-3); // single precision
        // A new size keeps the zoom and what the panel says (the one-time set-up and its
        // report belong to the first paint only).
        EXPECT_DOUBLE_EQ(view->scale, fitted / 3);
        EXPECT_EQ(panelText(), "Length(  1,  2) =     1.000000\n");
    }
}

TEST_F(ViewWindow, WheelZoomsByFivePercentAndTheRollerFollows) {
    showMolecule(makeMolecule({{6, 2.0, 0.0, 0.0}}));
    const double fitted = view->scale;
    for (int step = 0; step < 10; ++step)
        wheel(-1);
    EXPECT_NEAR(view->scale, fitted / std::pow(1.05, 10), 1e-12);
    EXPECT_DOUBLE_EQ(roller->value(), view->scale);

    // Only the sign of the wheel counts.
    wheel(+7);
    EXPECT_NEAR(view->scale, fitted / std::pow(1.05, 9), 1e-12);
    EXPECT_DOUBLE_EQ(roller->value(), view->scale);

    // The projection follows at once: the orthographic half-height is the scale.
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    EXPECT_NEAR(1.0 / projection[5], view->scale, 1e-6); // GL keeps floats
}

TEST_F(ViewWindow, DragTurnsTheFrontTowardsThePointerAndBack) {
    showMolecule(makeMolecule({{8, 0.0, 0.0, 2.0}, {6, 2.5, 0.0, 0.0}}));
    const auto before = rotationBlock(*view);
    const WindowPoint start{200, 200};
    const int frontXBefore = projectAtom(0).x;

    press(start);
    dragTo({start.x + 30, start.y});
    // The atom in front of the origin moved right with the pointer: 30 degrees about y.
    EXPECT_GT(projectAtom(0).x, frontXBefore + 10);
    EXPECT_NEAR(view->rotation[8], std::sin(30 * pi / 180), 1e-6); // z axis onto +x
    dragTo(start);
    const auto after = rotationBlock(*view);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(after[static_cast<std::size_t>(k)], before[static_cast<std::size_t>(k)], 1e-6);
    EXPECT_EQ(view->prevX, start.x + 30);
    EXPECT_EQ(view->lastX, start.x);

    // Dragging down turns the front downwards.
    dragTo({start.x, start.y + 20});
    EXPECT_LT(view->rotation[9], 0.0f);
    release({start.x, start.y + 20});
}

TEST_F(ViewWindow, OtherButtonsDoNotTurn) {
    showMolecule(makeMolecule({{6, 1.0, 0.0, 0.0}}));
    const auto before = rotationBlock(*view);
    press({100, 100}, FL_RIGHT_MOUSE);
    dragTo({160, 130});
    EXPECT_EQ(rotationBlock(*view), before);
    EXPECT_EQ(view->lastX, 0);
    release({160, 130});
}

TEST_F(ViewWindow, TurnMultipliesTheBlockFromTheLeft) {
    // Q for an angle t, by rows, as the turn applies it (a right-handed turn by -t).
    auto q = [](char axis, double t) {
        const double c = std::cos(t * pi / 180), s = std::sin(t * pi / 180);
        std::array<std::array<double, 3>, 3> m{};
        if (axis == 'x')
            m = {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
        else if (axis == 'y')
            m = {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
        else
            m = {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
        return m;
    };
    view->turn('z', 25.0); // a start that is not the identity
    for (char axis : {'x', 'y', 'z'}) {
        const auto before = rotationBlock(*view);
        view->turn(axis, 40.0);
        const auto after = rotationBlock(*view);
        const auto m = q(axis, 40.0);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double expected = 0;
                for (int k = 0; k < 3; ++k)
                    expected += m[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] *
                                before[static_cast<std::size_t>(3 * c + k)];
                EXPECT_NEAR(after[static_cast<std::size_t>(3 * c + r)], expected, 1e-6)
                    << axis << " row " << r << " column " << c;
            }
    }
    // The fourth row and column stay those of the identity.
    for (int k : {3, 7, 11, 12, 13, 14})
        EXPECT_EQ(view->rotation[k], 0.0f);
    EXPECT_EQ(view->rotation[15], 1.0f);
}

TEST_F(ViewWindow, PerspectiveLeavesNoCameraTranslationBehind) {
    // Centred on the first atom, which therefore stays put under every zoom.
    showMolecule(makeMolecule({{8, 0.0, 0.0, 0.0}, {6, 3.0, 3.0, 0.0}, {6, -3.0, -3.0, 0.0}}));
    const WindowPoint centre = projectAtom(0);
    appState.session.display.perspective = 1;
    view->make_current();
    view->setupProjection();
    GLdouble modelView[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    EXPECT_NEAR(modelView[14], -2.0 * view->scale, 1e-5);
    for (int i = 0; i < 4; ++i)
        wheel(-1);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    EXPECT_NEAR(modelView[14], -2.0 * view->scale, 1e-5);

    appState.session.display.perspective = 0;
    view->make_current();
    view->setupProjection();
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(modelView[k], k % 5 == 0 ? 1.0 : 0.0);
    const WindowPoint after = projectAtom(0);
    EXPECT_EQ(after.x, centre.x);
    EXPECT_EQ(after.y, centre.y);
}

TEST_F(ViewWindow, ZeroZoomStillGivesAValidProjection) {
    showMolecule(makeMolecule({{6, 1.0, 0.0, 0.0}}));
    view->scale = 0.0;
    view->make_current();
    view->setupProjection();
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    for (double entry : projection)
        EXPECT_TRUE(std::isfinite(entry));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
