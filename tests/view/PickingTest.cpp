// Picking by clicks at the pixels where atoms and bonds appear: the mark slots, the bond
// line in the information panel, and what must leave everything unchanged.
#include "ViewFixture.h"
#include "model/ElementTable.h"
#include "view/SelectionNames.h"

#include <cmath>
#include <cstdio>

namespace {

class Picking : public ViewFixture {
protected:
    void showCaffeine(std::initializer_list<Bond> bonds = {}) {
        auto caffeine = std::make_unique<Molecule>();
        ASSERT_EQ(caffeine->readXyz(std::string(SOURCE_DIR) + "/caffeine.mindo3.xyz"), 0);
        caffeine->bonds.assign(bonds.begin(), bonds.end());
        showMolecule(std::move(caffeine));
    }
    // 1-based atom number, as the user counts.
    void clickAtomNumber(int number, int button = FL_LEFT_MOUSE) {
        click(clickPointOfAtom(number - 1), button);
    }
    using Slots = std::array<int, 4>;
};

TEST_F(Picking, AtomClicksShiftThroughTheSlots) {
    showCaffeine();
    clickAtomNumber(7);
    EXPECT_EQ(appState.session.marks, (Slots{6, 0, 1, 2}));
    clickAtomNumber(3);
    clickAtomNumber(9);
    EXPECT_EQ(appState.session.marks, (Slots{8, 2, 6, 0}));
    // The same atom twice fills two slots.
    clickAtomNumber(9);
    EXPECT_EQ(appState.session.marks, (Slots{8, 8, 2, 6}));
    EXPECT_EQ(renderMode, static_cast<GLenum>(GL_RENDER));
}

TEST_F(Picking, BondClickMarksItsAtomsInStoredOrderAndReportsTheLength) {
    // Stored with atomA 8 and atomB 3, as the distance rule stores the higher number first.
    showCaffeine({{8, 3, 0.1}});
    const Atom& a = current->atoms[7];
    const Atom& b = current->atoms[2];
    const std::string before = panelText();
    click(clickPoint((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2));

    EXPECT_EQ(appState.session.marks, (Slots{7, 2, 2, 3}));
    char expected[64];
    std::snprintf(expected, sizeof expected, "Bond  (  8,  3) = %12.6f\n",
                  std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                            (a.z - b.z) * (a.z - b.z)));
    EXPECT_EQ(panelText(), before + expected);
}

TEST_F(Picking, BackgroundClicksChangeNothing) {
    showCaffeine({{8, 3, 0.1}});
    appState.session.marks = {5, 6, 7, 8};
    const std::string before = panelText();
    for (WindowPoint at : {WindowPoint{2, 2}, WindowPoint{527, 3}, WindowPoint{4, 520}}) {
        click(at);
        EXPECT_EQ(appState.session.marks, (Slots{5, 6, 7, 8}));
    }
    EXPECT_EQ(panelText(), before);

    // Nor does a pick with no molecule at all.
    appState.session.molecule = nullptr;
    click(clickPoint(0, 0, 0));
    EXPECT_EQ(appState.session.marks, (Slots{5, 6, 7, 8}));
}

TEST_F(Picking, AnyButtonPicksAtTheLastLeftButtonPosition) {
    showCaffeine();
    clickAtomNumber(5);
    ASSERT_EQ(appState.session.marks[0], 4);
    // A right click on atom 12 picks at atom 5 again, and does not turn the molecule.
    const float before = view->rotation[0];
    clickAtomNumber(12, FL_RIGHT_MOUSE);
    EXPECT_EQ(appState.session.marks, (Slots{4, 4, 0, 1}));
    EXPECT_EQ(view->rotation[0], before);
    clickAtomNumber(12, FL_MIDDLE_MOUSE);
    EXPECT_EQ(appState.session.marks, (Slots{4, 4, 4, 0}));
}

TEST_F(Picking, PicksThroughThePerspectiveProjection) {
    showCaffeine();
    appState.session.display.perspective = 1;
    view->make_current();
    view->setupProjection();
    renderFrame();
    clickAtomNumber(7);
    clickAtomNumber(3);
    EXPECT_EQ(appState.session.marks, (Slots{2, 6, 0, 1}));
    // The pick leaves the perspective camera as it found it.
    GLdouble modelView[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    EXPECT_NEAR(modelView[14], -2.0 * view->scale, 1e-5);
}

TEST_F(Picking, ADragEndsWithAPickWhereThePointerRests) {
    showMolecule(makeMolecule({{6, 0, 0, 0}, {8, 0, 0, 2}, {7, 2.5, 2.5, 0}}));
    // Where the oxygen in front will appear after a 90-pixel drag to the right.
    view->turn('y', -90.0);
    const WindowPoint target = clickPointOfAtom(1);
    view->turn('y', 90.0);

    press({target.x - 90, target.y});
    dragTo(target);
    release(target);
    EXPECT_EQ(appState.session.marks, (Slots{1, 0, 1, 2}));
}

TEST_F(Picking, TheNearestSurfaceWins) {
    // Two atoms on one line of sight, the later one behind; then the reverse order.
    for (bool frontFirst : {true, false}) {
        auto molecule = frontFirst ? makeMolecule({{6, 0, 0, 1.0}, {6, 0, 0, -1.0}, {1, 3, 3, 0}})
                                   : makeMolecule({{6, 0, 0, -1.0}, {6, 0, 0, 1.0}, {1, 3, 3, 0}});
        appState.session.marks = {0, 1, 2, 3};
        showMolecule(std::move(molecule));
        click(clickPoint(0, 0, 0));
        EXPECT_EQ(appState.session.marks[0], frontFirst ? 0 : 1);
    }

    // A bond running into a sphere: the sphere's front is nearer than the cylinder inside it.
    showMolecule(makeMolecule({{6, 0, 0, 0}, {8, 3, 0, 0}, {1, -3, 3, 0}}, {{2, 1, 0.2}}));
    appState.session.marks = {0, 1, 2, 3};
    click(clickPoint(0.2, 0, 0));
    EXPECT_EQ(appState.session.marks, (Slots{0, 0, 1, 2}));
}

TEST_F(Picking, WhatIsPickableFollowsTheStyle) {
    showMolecule(makeMolecule({{6, -2, 0, 0}, {8, 2, 0, 0}, {1, 4, 4, 0}}, {{1, 2, 0.2}}));
    const WindowPoint middle = clickPoint(0, 0, 0);

    // Space-filling: no bonds to pick.
    appState.session.display.cpkAtoms = 1;
    const std::string before = panelText();
    click(middle);
    EXPECT_EQ(appState.session.marks, (Slots{0, 1, 2, 3}));
    EXPECT_EQ(panelText(), before);

    // Thin lines are picked where the pixel meets the line.
    appState.session.display.cpkAtoms = 0;
    appState.session.display.bondsOff = 1;
    appState.session.marks = {2, 2, 2, 2};
    click(middle);
    EXPECT_EQ(appState.session.marks, (Slots{0, 1, 2, 2}));
    EXPECT_NE(panelText().find("Bond  (  1,  2) =     4.000000\n"), std::string::npos);

    // Atoms off: the junction spheres are what an atom can be picked by.
    appState.session.display.bondsOff = 0;
    appState.session.display.atomsOff = 1;
    appState.session.marks = {2, 2, 2, 2};
    click(clickPoint(-2.0, 0.15, 0)); // inside the junction, beside the bond's end
    EXPECT_EQ(appState.session.marks, (Slots{0, 2, 2, 2}));
}

TEST_F(Picking, StaleMarksAreCarriedButNeverUsed) {
    showMolecule(makeMolecule({{6, -1.5, 0, 0}, {8, 1.5, 0, 0}, {1, 3, 3, 0}}));
    appState.session.marks = {40, 41, 42, -7}; // left over from a larger molecule
    appState.session.display.showMarked = 1;
    appState.session.display.showNumbers = 1;
    renderFrame();
    clickAtomNumber(2);
    EXPECT_EQ(appState.session.marks, (Slots{1, 40, 41, 42}));
    renderFrame();
}

TEST_F(Picking, AtomsAndBondsOfAnyIndexArePicked) {
    // 2,600 atoms on a grid far away, bonded in pairs (1,300 bonds); the last two atoms and
    // the last bond sit in the zoomed volume. Under the old names atom 2001 and later posed
    // as bonds or carried no name.
    auto molecule = std::make_unique<Molecule>();
    for (int i = 0; i < 2600; ++i) {
        Atom atom;
        atom.atomicNumber = 6;
        atom.x = 10.0 + 0.5 * (i % 50);
        atom.y = 10.0 + 0.5 * (i / 50);
        molecule->atoms.push_back(atom);
    }
    for (int i = 1; i < 2600; i += 2)
        molecule->bonds.push_back({i, i + 1, 0.1});
    molecule->atoms[2598].x = -1.5;
    molecule->atoms[2598].y = -1.5;
    molecule->atoms[2599].x = 1.5;
    molecule->atoms[2599].y = 1.5;
    molecule->atoms[2100].x = 1.5;
    molecule->atoms[2100].y = -1.5;
    showMolecule(std::move(molecule));
    view->scale = 3.0;
    view->make_current();
    view->setupProjection();
    renderFrame();

    clickAtomNumber(2600);
    EXPECT_EQ(appState.session.marks, (Slots{2599, 0, 1, 2}));
    clickAtomNumber(2101);
    clickAtomNumber(2599);
    EXPECT_EQ(appState.session.marks, (Slots{2598, 2100, 2599, 0}));

    // The last bond, 2599-2600, through the middle of the view.
    const std::string before = panelText();
    click(clickPoint(0.0, 0.0, 0.0));
    EXPECT_EQ(appState.session.marks, (Slots{2598, 2599, 2599, 0}));
    EXPECT_NE(panelText().find("Bond  (2599,2600) =     4.242641\n"), std::string::npos)
        << panelText();
}

TEST(SelectionNames, KindAndIndexSurviveTheRoundTrip) {
    for (std::size_t index : {std::size_t{0}, std::size_t{1}, std::size_t{1999}, std::size_t{2000},
                              std::size_t{3000}, std::size_t{1000000}, largestNamedIndex}) {
        const SelectionTarget atom = selectionTarget(atomSelectionName(index));
        EXPECT_EQ(atom.kind, SelectionTarget::Kind::atom) << index;
        EXPECT_EQ(atom.index, index);
        const SelectionTarget bond = selectionTarget(bondSelectionName(index));
        EXPECT_EQ(bond.kind, SelectionTarget::Kind::bond) << index;
        EXPECT_EQ(bond.index, index);
    }
    // The axes' name, the name the pick pushes first, and indices beyond the names.
    EXPECT_EQ(selectionTarget(unpickableName).kind, SelectionTarget::Kind::nothing);
    EXPECT_EQ(selectionTarget(~GLuint{0}).kind, SelectionTarget::Kind::nothing);
    EXPECT_EQ(atomSelectionName(largestNamedIndex + 1), unpickableName);
    EXPECT_EQ(bondSelectionName(largestNamedIndex + 1), unpickableName);
}

TEST_F(Picking, LabelsStandForTheirOwnAtomAndAxesForNothing) {
    // With numbers on, each label sits right in front of its atom's centre.
    // Centred on the origin, where the axes start.
    showMolecule(makeMolecule({{6, -1.5, 0, 0}, {8, 1.5, 0, 0}, {1, 3, 3, 0}, {1, -3, -3, 0}},
                              {{1, 2, 0.1}}));
    appState.session.display.showNumbers = 1;
    appState.session.display.showAxes = 1;
    renderFrame();
    for (int number : {1, 2}) {
        clickAtomNumber(number);
        EXPECT_EQ(appState.session.marks[0], number - 1);
    }
    // Beyond the oxygen only the x axis is drawn; it follows the last bond.
    appState.session.marks = {0, 1, 2, 3};
    const std::string before = panelText();
    // Half-way from the oxygen's ball to the end of the axis.
    const double oxygenRim = 1.5 + ElementTable::ballRadius(8) / 2;
    ASSERT_GT(0.75 * view->scale, oxygenRim + 0.2);
    click(clickPoint((oxygenRim + 0.75 * view->scale) / 2, 0, 0));
    EXPECT_EQ(appState.session.marks, (Slots{0, 1, 2, 3}));
    EXPECT_EQ(panelText(), before);
}

TEST_F(Picking, TooManyHitsCountAsNone) {
    // 80 atoms on one line of sight overflow the 64 records the selection buffer holds.
    auto molecule = std::make_unique<Molecule>();
    for (int i = 0; i < 80; ++i) {
        Atom atom;
        atom.atomicNumber = 6;
        atom.z = -4.0 + 0.1 * i;
        molecule->atoms.push_back(atom);
    }
    Atom corner;
    corner.atomicNumber = 1;
    corner.x = 4.0;
    corner.y = 4.0;
    molecule->atoms.push_back(corner);
    showMolecule(std::move(molecule));
    click(clickPoint(0, 0, 0));
    EXPECT_EQ(appState.session.marks, (Slots{0, 1, 2, 3}));
    // The same scene picks where the line of sight crosses one atom only.
    click(clickPointOfAtom(80));
    EXPECT_EQ(appState.session.marks, (Slots{80, 0, 1, 2}));
}

TEST_F(Picking, TheNormalProjectionIsBackAfterwards) {
    showCaffeine();
    view->make_current();
    GLdouble before[16], after[16];
    glGetDoublev(GL_PROJECTION_MATRIX, before);
    clickAtomNumber(3);
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    for (int k = 0; k < 16; ++k)
        EXPECT_DOUBLE_EQ(after[k], before[k]);
    EXPECT_EQ(renderMode, static_cast<GLenum>(GL_RENDER));
    GLint mode = 0;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    EXPECT_EQ(mode, GL_RENDER);
}

} // namespace
