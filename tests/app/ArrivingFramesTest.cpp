// The window while frames keep arriving (a followed file, a running optimisation): the
// orientation commands and the orbital surfaces stay on one geometry, so that the trajectory
// never jumps between two sets of axes and a surface never floats over other atoms.
#include "AppTestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>

#include "app/Compute.h"
#include "app/Frames.h"
#include "app/OrbitalTab.h"
#include "model/ElementTable.h"
#include "model/Grid.h"
#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "semiempirical/EngineOrbitals.h"
#include "tests/support/TempFile.h"
#include "view/Scene.h"

namespace {

// Bent water written off its axes, so that either orientation command moves every atom.
const char* waterFrame = "3\nwater off its axes\n"
                         "O 1.10 2.20 0.30\n"
                         "H 1.90 2.60 0.80\n"
                         "H 0.40 2.90 0.10\n";

double largestMove(const Frame& a, const Frame& b) {
    double largest = 0.0;
    for (std::size_t i = 0; i < a.positions.size() && i < b.positions.size(); ++i)
        largest = std::max(largest, std::hypot(a.positions[i].x - b.positions[i].x,
                                               a.positions[i].y - b.positions[i].y,
                                               a.positions[i].z - b.positions[i].z));
    return largest;
}

struct OrientationCommand {
    const char* entry;
};
const OrientationCommand orientationCommands[] = {{"&Orientation/&Standard"},
                                                  {"&Orientation/&Z-Matrix"}};

void choose(const char* entry) {
    Fl_Menu_Bar* menuBar = appState.session.menuBar;
    const Fl_Menu_Item* item = menuBar->find_item(entry);
    ASSERT_NE(item, nullptr) << entry;
    menuBar->picked(item);
}

// A followed trajectory gains a frame equal to its first after an orientation command: the
// command is refused with a line saying why, so the new frame lies where the first does.
TEST_F(MainWindowTest, OrientationWhileFollowingIsRefusedAndTheTrajectoryKeepsItsAxes) {
    for (const OrientationCommand& command : orientationCommands) {
        SCOPED_TRACE(command.entry);
        const TempFile followed("running.xyz", waterFrame);
        ASSERT_TRUE(openFile(appState.session, followed.path()));
        setFollowing(appState.session, true);
        settle();
        const std::vector<Atom> before = appState.session.molecule->atoms;
        const std::string panel = panelText();
        choose(command.entry);
        const std::string said = appendedSince(panel);
        EXPECT_NE(said.find("turn File > Follow off"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(appState.session.molecule->atoms[i].x, before[i].x) << i;

        std::ofstream(followed.path(), std::ios::app) << waterFrame;
        ASSERT_TRUE(pollFollowedFile(appState.session));
        const Molecule& m = *appState.session.molecule;
        ASSERT_EQ(m.frames.size(), 2u);
        EXPECT_LT(largestMove(m.frames[0], m.frames[1]), 1e-9) << "the trajectory jumped";
        setFollowing(appState.session, false);

        // With Follow off the command turns the molecule again.
        Frame opened;
        opened.positions = {{1.10, 2.20, 0.30}};
        choose(command.entry);
        EXPECT_GT(largestMove(m.frames[0], opened), 0.1);
    }
}

// The command given at every step of a running optimisation: refused, so that every step
// follows the one before it by at most the optimiser's trust radius.
const char* const* orientationEntry = nullptr;
void orientAtEveryStep(int) {
    choose(*orientationEntry);
}

TEST_F(MainWindowTest, OrientationDuringAnOptimisationIsRefusedAndTheStepsStayInOneFrame) {
    for (const OrientationCommand& command : orientationCommands) {
        SCOPED_TRACE(command.entry);
        const TempFile file("water.xyz", waterFrame);
        ASSERT_TRUE(openFile(appState.session, file.path()));
        orientationEntry = &command.entry;
        setJobStepHook(appState.session, orientAtEveryStep);
        const std::string panel = panelText();
        choose("&Compute/&Optimise Geometry (MINDO/3)");
        while (isJobRunning(appState.session))
            Fl::wait(0.01);
        setJobStepHook(appState.session, nullptr);
        const Molecule& m = *appState.session.molecule;
        ASSERT_GE(m.frames.size(), 2u);
        for (std::size_t k = 1; k < m.frames.size(); ++k)
            EXPECT_LT(largestMove(m.frames[k - 1], m.frames[k]), 0.3 + 0.01) << "step " << k;
        const std::string said = appendedSince(panel);
        EXPECT_NE(said.find("Orientation: a MINDO/3 job is running"), std::string::npos) << said;
    }
}

// An optimisation of water whose orbitals were printed at its last geometry; the first frame
// lies 6 A away along x.
std::unique_ptr<Molecule> optimisedWaterWithOrbitals() {
    auto m = std::make_unique<Molecule>();
    const std::vector<Position> last = {
        {0.0, 0.0, 0.117}, {0.0, 0.757, -0.469}, {0.0, -0.757, -0.469}};
    for (const int z : {8, 1, 1}) {
        Atom atom;
        atom.atomicNumber = z;
        m->atoms.push_back(atom);
    }
    Frame first, final;
    for (const Position& p : last) {
        first.positions.push_back({p.x + 6.0, p.y, p.z});
        final.positions.push_back(p);
    }
    m->frames = {first, final};
    m->frameCount = 2;
    m->hasGeometry = 1;
    m->showFrame(1);
    m->orbitals = std::make_shared<const Orbitals>(engineOrbitals(*m, Engine::huckel, 0, nullptr));
    m->perceiveBonds();
    return m;
}

std::size_t sceneSurfaces() {
    Scene scene;
    addOrbitalScene(appState.session, scene);
    return scene.surfaces.size();
}

void waitForSurface() {
    for (int i = 0; i < 6000 && isComputingGrid(appState.session); ++i)
        Fl::wait(0.01);
    settle();
}

// The centre of the grid's box along x, in angstrom.
double gridCentreX(const ScalarGrid& grid) {
    double x = grid.origin[0];
    for (std::size_t k = 0; k < 3; ++k)
        x += grid.axes[k][0] * (grid.counts[k] - 1) / 2.0;
    return x / UnitConstants::angstromToBohr;
}

// Stepping back through the frames: the orbital's lobes are drawn only on the frame the
// orbitals belong to, and their grid is boxed on that frame wherever the user stands.
TEST_F(MainWindowTest, OrbitalSurfacesStayOnTheFrameTheOrbitalsBelongTo) {
    Session& session = appState.session;
    session.replaceDocument(optimisedWaterWithOrbitals(), DocumentCamera::fit);
    settle();
    const int homo = session.molecule->orbitals->sets.at(0).homo;
    ASSERT_TRUE(selectOrbital(session, 0, homo));
    waitForSurface();
    ASSERT_GT(shownSurfaceTriangles(session), 0u);
    EXPECT_EQ(sceneSurfaces(), 2u);
    ASSERT_NE(shownGrid(session), nullptr);
    EXPECT_NEAR(gridCentreX(*shownGrid(session)), 0.0, 0.3);

    showFrame(session, 0);
    EXPECT_EQ(sceneSurfaces(), 0u) << "lobes of the last geometry drawn over the first";
    EXPECT_NE(session.orbitalTab.progressText.find("frame 2"), std::string::npos)
        << session.orbitalTab.progressText;
    // A new grid asked for on the first frame is still boxed on the last.
    setGridPoints(session, 40);
    waitForSurface();
    ASSERT_NE(shownGrid(session), nullptr);
    EXPECT_NEAR(gridCentreX(*shownGrid(session)), 0.0, 0.3);
    EXPECT_EQ(sceneSurfaces(), 0u);

    showFrame(session, 1);
    EXPECT_EQ(sceneSurfaces(), 2u);
}

} // namespace
