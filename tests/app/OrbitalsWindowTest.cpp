// The Orbitals tab in the real main window: real orbital and cube files open into the level
// diagram and the list, a click draws the lobes (read back from the view's pixels), the
// isovalue, density and fineness controls, the background grids and their cache, Compute >
// Orbitals on the default molecule and File > Export Cube.
#include "AppTestSupport.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Float_Input.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Hor_Slider.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Frames.h"
#include "app/LevelDiagram.h"
#include "app/OrbitalTab.h"
#include "app/Session.h"
#include "app/ViewBinding.h"
#include "model/ElementTable.h"
#include "model/Grid.h"
#include "model/GridService.h"
#include "model/Molecule.h"
#include "model/Orbitals.h"
#include "readers/orbitals/CubeFile.h"
#include "tests/support/SkewedOrbitals.h"
#include "tests/support/TempFile.h"
#include "view/MoleculeView.h"
#include "view/Scene.h"

namespace {

const std::string orbitalDir = std::string(SHARED_DATA_DIR) + "/orbitals";

struct LobePixels {
    int blue = 0;
    int red = 0;
};

// The view's pixels, drawn now, in the lobes' blue and red; dvb and caffeine draw neither
// colour of their own (no oxygen in dvb; caffeine's oxygens are the only red, counted before).
LobePixels lobePixels() {
    MoleculeView& view = *appState.session.view;
    view.make_current();
    view.draw();
    glFinish();
    glReadBuffer(GL_BACK);
    std::vector<float> rgb(static_cast<std::size_t>(view.w() * view.h() * 3));
    glReadPixels(0, 0, view.w(), view.h(), GL_RGB, GL_FLOAT, rgb.data());
    LobePixels p;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const float r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        if (b > 0.2f && b - r > 0.15f && b - g > 0.12f)
            ++p.blue;
        if (r > 0.2f && r - g > 0.15f && r - b > 0.12f)
            ++p.red;
    }
    return p;
}

// Lets the window take the grid's events until no grid is awaited (bounded, not timed).
void waitForGrid() {
    for (int i = 0; i < 6000 && isComputingGrid(appState.session); ++i)
        Fl::wait(0.01);
    settle();
}

OrbitalPanel& panel() {
    return appState.session.orbitalTab.panel;
}

bool tabPresent() {
    Fl_Tabs* tabs = framePanel(appState.session).tabs;
    return tabs->find(panel().tab) < tabs->children();
}

// Chooses line `line` of the list as a click does.
void clickLine(int line) {
    panel().list->value(line);
    panel().list->do_callback();
}

// A push of the mouse at a level of the diagram, through the widget's own event handling.
void clickLevel(int column, int level) {
    int px = 0, py = 0;
    ASSERT_TRUE(panel().diagram->levelPixel(column, level, px, py)) << column << " " << level;
    Fl::e_x = px;
    Fl::e_y = py;
    panel().diagram->handle(FL_PUSH);
}

std::string lineText(int line) {
    const char* text = panel().list->text(line);
    return text ? text : "";
}

class OrbitalsWindowTest : public MainWindowTest {
protected:
    void TearDown() override {
        MainWindowTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    void open(const std::string& name) {
        const std::string path = orbitalDir + "/" + name;
        REQUIRE_SHARED_FILE(path);
        ASSERT_TRUE(openFile(appState.session, path)) << path;
        settle();
    }
    const Orbitals& orbitals() { return *appState.session.molecule->orbitals; }
    std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("quilleron-orb-" + std::to_string(getpid()));
};

TEST_F(OrbitalsWindowTest, OrbitalFileListsItsLevelsAtTheHomoAndAClickDrawsBothLobes) {
    EXPECT_FALSE(tabPresent()) << "caffeine.xyz has no orbitals";
    open("Gaussian16_dvb_sp.fchk");
    if (IsSkipped())
        return;
    ASSERT_TRUE(tabPresent());
    framePanel(appState.session).tabs->value(panel().tab);
    settle();

    // One heading, then every orbital; the HOMO's line selected and in sight.
    const OrbitalSet& set = orbitals().sets.at(0);
    ASSERT_EQ(set.homo, 34);
    EXPECT_EQ(panel().list->size(), set.orbitalCount() + 1);
    const int homoLine = set.homo + 2;
    EXPECT_EQ(panel().list->value(), homoLine);
    EXPECT_TRUE(panel().list->displayed(homoLine));
    char energy[32];
    std::snprintf(energy, sizeof energy, "%.5f", set.energies[34]);
    EXPECT_NE(lineText(homoLine).find(energy), std::string::npos) << lineText(homoLine);
    EXPECT_EQ(lineText(homoLine).find("@.35\t"), 2u) << "the HOMO's number, in bold";
    // The diagram: one column, the HOMO and LUMO inside its window of energies.
    ASSERT_EQ(panel().diagram->columns.size(), 1u);
    int px = 0, py = 0, lumoY = 0;
    EXPECT_TRUE(panel().diagram->levelPixel(0, 34, px, py));
    EXPECT_TRUE(panel().diagram->levelPixel(0, 35, px, lumoY));
    EXPECT_LT(lumoY, py) << "higher energies higher up";

    const LobePixels before = lobePixels();
    EXPECT_EQ(shownSurfaceTriangles(appState.session), 0u);
    clickLine(homoLine);
    waitForGrid();
    ASSERT_GT(shownSurfaceTriangles(appState.session), 0u);
    const LobePixels homo = lobePixels();
    EXPECT_GT(homo.blue, before.blue + 200);
    EXPECT_GT(homo.red, before.red + 200);
    EXPECT_EQ(std::string(panel().progress->label()).rfind("orbital 35 (HOMO): ", 0), 0u)
        << panel().progress->label();

    // The LUMO through the diagram: another surface, its line selected.
    const std::size_t homoTriangles = shownSurfaceTriangles(appState.session);
    clickLevel(0, 35);
    waitForGrid();
    EXPECT_EQ(panel().list->value(), homoLine + 1);
    EXPECT_EQ(panel().diagram->selectedLevel, 35);
    EXPECT_NE(shownSurfaceTriangles(appState.session), homoTriangles);
    const LobePixels lumo = lobePixels();
    EXPECT_GT(lumo.blue, before.blue + 200);
    EXPECT_GT(lumo.red, before.red + 200);

    // Opaque lobes cover more of the black background in full colour.
    panel().translucent->value(0);
    panel().translucent->do_callback();
    const LobePixels opaque = lobePixels();
    EXPECT_GT(opaque.blue, lumo.blue);
}

TEST_F(OrbitalsWindowTest, IsovalueControlsStayInStepAndOnlyExtractTheSurfaceAgain) {
    open("Gaussian16_dvb_sp.fchk");
    if (IsSkipped())
        return;
    ASSERT_TRUE(selectOrbital(appState.session, 0, 34));
    waitForGrid();
    GridService* service = orbitalGridService(appState.session);
    ASSERT_NE(service, nullptr);
    const auto computed = service->computedCount();
    const std::size_t atDefault = shownSurfaceTriangles(appState.session);
    EXPECT_DOUBLE_EQ(shownIsovalue(appState.session), 0.05);
    EXPECT_STREQ(panel().isoField->value(), "0.05");

    // The field, then the slider: the other control follows and the surface changes.
    panel().isoField->value("0.02");
    panel().isoField->do_callback();
    EXPECT_DOUBLE_EQ(shownIsovalue(appState.session), 0.02);
    EXPECT_NEAR(panel().isoSlider->value(), std::log10(0.02), 1e-9);
    const std::size_t atLow = shownSurfaceTriangles(appState.session);
    EXPECT_GT(atLow, atDefault) << "a lower isovalue encloses more";

    panel().isoSlider->value(-1.0);
    panel().isoSlider->do_callback();
    EXPECT_NEAR(shownIsovalue(appState.session), 0.1, 1e-12);
    EXPECT_STREQ(panel().isoField->value(), "0.1");
    EXPECT_LT(shownSurfaceTriangles(appState.session), atDefault);

    // Text that is no number leaves the isovalue as it was.
    panel().isoField->value("lots");
    panel().isoField->do_callback();
    EXPECT_NEAR(shownIsovalue(appState.session), 0.1, 1e-12);
    EXPECT_STREQ(panel().isoField->value(), "0.1");
    EXPECT_EQ(service->computedCount(), computed) << "no grid computed for an isovalue";

    // A density has its own isovalue, 0.002 at first; the orbital's is kept.
    ASSERT_TRUE(showDensity(appState.session, false));
    EXPECT_DOUBLE_EQ(shownIsovalue(appState.session), 0.002);
    EXPECT_STREQ(panel().isoField->value(), "0.002");
    waitForGrid();
    EXPECT_GT(shownSurfaceTriangles(appState.session), 0u);
    EXPECT_FALSE(panel().spinDensity->active()) << "a restricted file has no spin density";
    ASSERT_TRUE(selectOrbital(appState.session, 0, 34));
    EXPECT_NEAR(shownIsovalue(appState.session), 0.1, 1e-12);
}

TEST_F(OrbitalsWindowTest, RequestsInQuickSuccessionComputeOneGridAndShownGridsComeFromTheCache) {
    open("Gaussian16_dvb_sp.fchk");
    if (IsSkipped())
        return;
    ASSERT_TRUE(selectOrbital(appState.session, 0, 34));
    waitForGrid();
    GridService& service = *orbitalGridService(appState.session);
    ASSERT_EQ(service.computedCount(), 1u);

    // Five clicks at once: only the last one's grid is computed and drawn.
    for (int orbital = 28; orbital < 33; ++orbital)
        ASSERT_TRUE(selectOrbital(appState.session, 0, orbital));
    waitForGrid();
    service.waitIdle();
    EXPECT_EQ(service.computedCount(), 2u);
    EXPECT_EQ(panel().list->value(), 32 + 2);
    EXPECT_EQ(std::string(panel().progress->label()).rfind("orbital 33: ", 0), 0u)
        << panel().progress->label();

    // Showing the HOMO again: at once, nothing computed.
    ASSERT_TRUE(selectOrbital(appState.session, 0, 34));
    EXPECT_FALSE(isComputingGrid(appState.session));
    EXPECT_GT(shownSurfaceTriangles(appState.session), 0u);
    settle();
    EXPECT_EQ(service.computedCount(), 2u);

    // A finer grid is a new grid; one that would take over 2 GB is refused, saying its size.
    setGridPoints(appState.session, 100);
    waitForGrid();
    EXPECT_EQ(service.computedCount(), 3u);
    // A spacing instead: through the tab's choice, the spacing the grid's steps take.
    setGridSpacing(appState.session, 0.3);
    waitForGrid();
    EXPECT_EQ(service.computedCount(), 4u);
    EXPECT_EQ(panel().finenessKind->value(), 1);
    EXPECT_DOUBLE_EQ(panel().fineness->value(), 0.3);
    ASSERT_NE(shownGrid(appState.session), nullptr);
    EXPECT_NEAR(shownGrid(appState.session)->axes[0][0], 0.3 * UnitConstants::angstromToBohr, 1e-9);
    panel().finenessKind->value(0);
    panel().finenessKind->do_callback();
    EXPECT_DOUBLE_EQ(panel().fineness->value(), 100.0) << "the points chosen before";
    EXPECT_FALSE(isComputingGrid(appState.session)) << "that grid is still in the cache";
    EXPECT_EQ(service.computedCount(), 4u);

    setGridPoints(appState.session, 2000);
    const std::string refusal = panel().progress->label();
    EXPECT_EQ(refusal.rfind("The grid would take ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(" GB"), std::string::npos) << refusal;
    EXPECT_EQ(shownSurfaceTriangles(appState.session), 0u);
    EXPECT_FALSE(isComputingGrid(appState.session));
}

// The middle of the drawn surfaces' vertices and of the atoms, each axis apart; -1 without
// surfaces.
double surfaceOffAtoms() {
    const Scene scene = currentScene(appState.session);
    double sum[3] = {0, 0, 0}, atoms[3] = {0, 0, 0};
    std::size_t n = 0;
    for (const DrawnSurface& s : scene.surfaces)
        for (std::size_t i = 0; i + 2 < s.mesh->positions.size(); i += 3, ++n)
            for (std::size_t c = 0; c < 3; ++c)
                sum[c] += s.mesh->positions[i + c];
    if (n == 0)
        return -1.0;
    for (std::size_t i = 0; i < scene.atomCount(); ++i) {
        const Position p = scene.position(i);
        atoms[0] += p.x / static_cast<double>(scene.atomCount());
        atoms[1] += p.y / static_cast<double>(scene.atomCount());
        atoms[2] += p.z / static_cast<double>(scene.atomCount());
    }
    double largest = 0.0;
    for (std::size_t c = 0; c < 3; ++c)
        largest = std::max(largest, std::fabs(sum[c] / static_cast<double>(n) - atoms[c]));
    return largest;
}

// The orientation commands move the atoms; the shown orbital is computed again where they
// went, so its lobes stay on the molecule.
TEST_F(OrbitalsWindowTest, OrientationCommandsCarryTheShownOrbitalWithTheAtoms) {
    open("Gaussian16_dvb_sp.fchk");
    if (IsSkipped())
        return;
    ASSERT_TRUE(selectOrbital(appState.session, 0, 34));
    waitForGrid();
    const double atFirst = surfaceOffAtoms();
    ASSERT_GE(atFirst, 0.0);
    EXPECT_LT(atFirst, 0.5) << "the HOMO of dvb is centred on it";
    for (const char* path : {"&Orientation/&Standard", "&Orientation/&Z-Matrix"}) {
        SCOPED_TRACE(path);
        main.menuBar->picked(main.menuBar->find_item(path));
        waitForGrid();
        EXPECT_EQ(panel().list->value(), 34 + 2) << "the HOMO stays chosen";
        const double off = surfaceOffAtoms();
        ASSERT_GE(off, 0.0);
        EXPECT_LT(off, 0.5);
    }
}

TEST_F(OrbitalsWindowTest, UnrestrictedFileShowsAlphaAndBetaSideBySideAndItsSpinDensity) {
    open("dvb_un_sp.fchk");
    if (IsSkipped())
        return;
    ASSERT_EQ(orbitals().sets.size(), 2u);
    ASSERT_EQ(panel().diagram->columns.size(), 2u);
    EXPECT_EQ(panel().diagram->columns[0].title, "alpha");
    EXPECT_EQ(panel().diagram->columns[1].title, "beta");
    int ax = 0, ay = 0, bx = 0, by = 0;
    const int homo = orbitals().sets[1].homo;
    ASSERT_TRUE(panel().diagram->levelPixel(0, orbitals().sets[0].homo, ax, ay));
    ASSERT_TRUE(panel().diagram->levelPixel(1, homo, bx, by));
    EXPECT_LT(ax, bx) << "alpha left of beta";
    // Two headings, one per set.
    EXPECT_EQ(panel().list->size(),
              orbitals().sets[0].orbitalCount() + orbitals().sets[1].orbitalCount() + 2);

    // A beta level by the diagram selects the beta line.
    clickLevel(1, homo);
    waitForGrid();
    EXPECT_EQ(panel().list->value(), orbitals().sets[0].orbitalCount() + 2 + homo + 1);
    EXPECT_GT(shownSurfaceTriangles(appState.session), 0u);

    ASSERT_TRUE(panel().spinDensity->active());
    panel().spinDensity->do_callback();
    waitForGrid();
    EXPECT_EQ(std::string(panel().progress->label()).rfind("spin density: ", 0), 0u)
        << panel().progress->label();
    EXPECT_GT(shownSurfaceTriangles(appState.session), 0u);
}

TEST_F(OrbitalsWindowTest, LevelsWithoutCoefficientsAreListedAndSayWhyNothingIsDrawn) {
    const std::string path =
        std::string(SHARED_DATA_DIR) + "/realdata/Gaussian/co_pbe1pbe_631ppGss.log";
    REQUIRE_SHARED_FILE(path);
    ASSERT_TRUE(openFile(appState.session, path));
    settle();
    ASSERT_TRUE(tabPresent());
    const OrbitalSet& set = orbitals().sets.at(0);
    ASSERT_FALSE(set.hasCoefficients());
    EXPECT_EQ(panel().list->value(), set.homo + 2);
    clickLine(set.homo + 2);
    EXPECT_FALSE(isComputingGrid(appState.session));
    EXPECT_EQ(shownSurfaceTriangles(appState.session), 0u);
    EXPECT_NE(std::string(panel().progress->label()).find("no coefficients: orbital 7 "),
              std::string::npos)
        << panel().progress->label();
    EXPECT_FALSE(panel().density->active());
}

TEST_F(OrbitalsWindowTest, CubeFileListsItsGridsAndDrawsOneOnAClick) {
    // Two densities of the data: positive everywhere, so blue alone, at a density's isovalue.
    for (const char* file : {"cubegen_h2o_5points.cube", "cubegen_ch4_6points.cube"}) {
        SCOPED_TRACE(file);
        open(file);
        if (IsSkipped())
            return;
        const Molecule& m = *appState.session.molecule;
        ASSERT_FALSE(m.grids.empty());
        ASSERT_TRUE(tabPresent());
        EXPECT_EQ(framePanel(appState.session).tabs->value(), panel().tab) << "opens in front";
        // A heading, then one line per grid.
        ASSERT_EQ(panel().list->size(), static_cast<int>(m.grids.size()) + 1);
        EXPECT_NE(lineText(2).find(m.grids[0]->name), std::string::npos) << lineText(2);
        const LobePixels before = lobePixels();
        clickLine(2);
        EXPECT_DOUBLE_EQ(shownIsovalue(appState.session), 0.002);
        EXPECT_GT(shownSurfaceTriangles(appState.session), 0u);
        EXPECT_GT(lobePixels().blue, before.blue + 100);
    }
    // A file without orbitals or grids takes the tab away again.
    ASSERT_TRUE(openFile(appState.session, SOURCE_DIR "/caffeine.mindo3.xyz"));
    EXPECT_FALSE(tabPresent());
    EXPECT_EQ(shownSurfaceTriangles(appState.session), 0u);
}

TEST_F(OrbitalsWindowTest, ComputeOrbitalsListsAndDrawsTheEngineOrbitalsOfCaffeine) {
    const LobePixels before = lobePixels();
    struct Case {
        const char* command;
        const char* engine;
    } const cases[] = {
        {"&Compute/Or&bitals (MINDO/3)", "MINDO/3"},
        {"&Compute/Orbitals (&Extended Hückel)", "extended Hückel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        ASSERT_TRUE(openFile(appState.session, SOURCE_DIR "/caffeine.mindo3.xyz"));
        settle();
        const Fl_Menu_Item* item = main.menuBar->find_item(c.command);
        ASSERT_NE(item, nullptr);
        main.menuBar->picked(item);
        waitForJob();
        ASSERT_NE(appState.session.molecule->orbitals, nullptr);
        const OrbitalSet& set = orbitals().sets.at(0);
        // 74 valence electrons of caffeine, two in each occupied orbital, over the 66 valence
        // functions of its 14 heavy atoms and 10 hydrogens.
        EXPECT_EQ(set.homo, 36);
        EXPECT_EQ(set.orbitalCount(), 66);
        EXPECT_TRUE(appState.session.computedDocument);
        EXPECT_EQ(std::string(main.window->label()),
                  std::string("caffeine.mindo3.xyz (") + c.engine + ") - Quilleron");
        ASSERT_TRUE(tabPresent());
        EXPECT_EQ(framePanel(appState.session).tabs->value(), panel().tab);
        EXPECT_EQ(panel().list->value(), set.homo + 2);
        EXPECT_NE(panelText().find(std::string("Orbitals (") + c.engine + "): 66 orbitals"),
                  std::string::npos)
            << panelText();

        clickLine(set.homo + 2);
        waitForGrid();
        EXPECT_GT(shownSurfaceTriangles(appState.session), 0u);
        panel().translucent->value(0);
        panel().translucent->do_callback();
        const LobePixels homo = lobePixels();
        EXPECT_GT(homo.blue, before.blue + 200);
        EXPECT_GT(homo.red, before.red + 200);
    }
}

TEST_F(OrbitalsWindowTest, ComputeOrbitalsOnAStructureTheEngineRefusesSaysWhyInOneLine) {
    std::filesystem::create_directories(scratch);
    const std::string radical = (scratch / "methyl.xyz").string();
    std::ofstream(radical) << "4\nmethyl radical: an odd electron count\n"
                              "C 0 0 0\nH 1.08 0 0\nH -0.54 0.935 0\nH -0.54 -0.935 0\n";
    ASSERT_TRUE(openFile(appState.session, radical));
    settle();
    const std::string before = panelText();
    main.menuBar->picked(main.menuBar->find_item("&Compute/Or&bitals (MINDO/3)"));
    waitForJob();
    const std::string added = appendedSince(before);
    EXPECT_EQ(added.rfind("Orbitals (MINDO/3): ", 0), 0u) << added;
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    EXPECT_EQ(appState.session.molecule->orbitals, nullptr);
    EXPECT_FALSE(tabPresent());
}

// File > Export Cube through its chooser: an existing file is written over only after the one
// question, and Cancel keeps it as it was.
TEST_F(OrbitalsWindowTest, ExportCubeAsksBeforeWritingOverAFile) {
    open("Gaussian16_dvb_sp.fchk");
    if (IsSkipped())
        return;
    ASSERT_TRUE(selectOrbital(appState.session, 0, 34));
    waitForGrid();
    const TempFile old("old.cube", "an earlier cube\n");
    for (const char* answer : {"Cancel", "Write over it"}) {
        SCOPED_TRACE(answer);
        DialogAnswers answers;
        answers.file = old.path();
        answers.answer = answer;
        exportCubeCallback(nullptr, &appState.session);
        EXPECT_EQ(answers.questions,
                  std::vector<std::string>{old.path() + " exists.\nWrite over it?"});
        if (answers.answer == "Cancel") {
            EXPECT_EQ(contentsOf(old.path()), "an earlier cube\n");
        }
    }
    Molecule read;
    std::string problem;
    EXPECT_EQ(readCubeFile(read, old.path(), &problem), 0) << problem;
    EXPECT_EQ(read.grids.size(), 1u);
}

TEST_F(OrbitalsWindowTest, ExportCubeWritesTheShownGridThatReadsBackTheSame) {
    open("Gaussian16_dvb_sp.fchk");
    if (IsSkipped())
        return;
    std::filesystem::create_directories(scratch);
    const std::string path = (scratch / "homo.cube").string();
    std::string before = panelText();
    EXPECT_FALSE(exportCube(appState.session, path, nullptr)) << "nothing shown yet";
    EXPECT_EQ(appendedSince(before), "Cube not exported: no orbital or density is shown\n");

    ASSERT_TRUE(selectOrbital(appState.session, 0, 34));
    waitForGrid();
    before = panelText();
    ASSERT_TRUE(exportCube(appState.session, path, nullptr));
    EXPECT_EQ(appendedSince(before), "Cube of orbital 35 exported to " + path + "\n");

    Molecule read;
    std::string problem;
    ASSERT_EQ(readCubeFile(read, path, &problem), 0) << problem;
    ASSERT_EQ(read.grids.size(), 1u);
    ASSERT_EQ(read.atoms.size(), appState.session.molecule->atoms.size());
    const ScalarGrid& back = *read.grids[0];
    const std::shared_ptr<const ScalarGrid> shown = shownGrid(appState.session);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(back.counts, shown->counts);
    EXPECT_EQ(back.orbitalNumber, 35);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(back.origin[static_cast<std::size_t>(c)],
                    shown->origin[static_cast<std::size_t>(c)], 1e-5);
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(back.axes[static_cast<std::size_t>(c)][static_cast<std::size_t>(d)],
                        shown->axes[static_cast<std::size_t>(c)][static_cast<std::size_t>(d)],
                        1e-5);
    }
    ASSERT_EQ(back.values.size(), shown->values.size());
    // Five significant digits as cube files print them.
    double worst = 0.0;
    for (std::size_t i = 0; i < back.values.size(); ++i)
        worst =
            std::max(worst, std::fabs(back.values[i] - shown->values[i]) /
                                std::max(1e-30, std::fabs(static_cast<double>(shown->values[i]))));
    EXPECT_LT(worst, 1e-4);

    // The written cube opens in the window as an orbital's grid and draws both lobes.
    ASSERT_TRUE(openFile(appState.session, path));
    settle();
    ASSERT_TRUE(tabPresent());
    ASSERT_EQ(panel().list->size(), 2);
    EXPECT_NE(lineText(2).find("orbital 35"), std::string::npos) << lineText(2);
    const LobePixels plain = lobePixels();
    clickLine(2);
    EXPECT_DOUBLE_EQ(shownIsovalue(appState.session), 0.05);
    const LobePixels drawn = lobePixels();
    EXPECT_GT(drawn.blue, plain.blue + 200);
    EXPECT_GT(drawn.red, plain.red + 200);
}

// Orbitals that no convention makes orthonormal draw nothing until the user agrees in the tab;
// a file whose orbitals are right never asks.
TEST_F(OrbitalsWindowTest, OrbitalsThatAreNotOrthonormalDrawOnlyOnceTheUserAgrees) {
    std::filesystem::create_directories(scratch);
    const std::string skewed = (scratch / "skewed.molden").string();
    std::ofstream(skewed) << skewedH2Molden();

    ASSERT_TRUE(openFile(appState.session, skewed));
    settle();
    ASSERT_TRUE(tabPresent());
    framePanel(appState.session).tabs->value(panel().tab);
    settle();
    ASSERT_FALSE(orbitals().warning.empty());
    ASSERT_TRUE(panel().drawAnyway);
    EXPECT_TRUE(panel().drawAnyway->visible());
    EXPECT_STREQ(panel().drawAnyway->label(),
                 "Draw anyway: the file's orbitals are not orthonormal");
    const LobePixels before = lobePixels();
    clickLine(3); // the LUMO
    waitForGrid();
    EXPECT_EQ(shownSurfaceTriangles(appState.session), 0u);
    EXPECT_FALSE(showDensity(appState.session, false));
    waitForGrid();
    EXPECT_EQ(shownSurfaceTriangles(appState.session), 0u);
    EXPECT_EQ(lobePixels().blue, before.blue);

    // Agreeing draws what was chosen last, and the progress line comes back.
    clickLine(3);
    panel().drawAnyway->value(1);
    panel().drawAnyway->do_callback();
    waitForGrid();
    EXPECT_GT(shownSurfaceTriangles(appState.session), 0u);
    EXPECT_GT(lobePixels().blue, before.blue + 50);
    EXPECT_FALSE(panel().drawAnyway->visible());
    EXPECT_TRUE(panel().progress->visible());
    EXPECT_EQ(std::string(panel().progress->label()).rfind("orbital 2 (LUMO): ", 0), 0u)
        << panel().progress->label();

    // The file as it was written: orthonormal, drawn at a click, nothing asked.
    ASSERT_TRUE(openFile(appState.session, std::string(TEST_DATA_DIR) + "/orbitals/h2.molden"));
    settle();
    EXPECT_EQ(orbitals().warning, "");
    EXPECT_FALSE(panel().drawAnyway->visible());
    clickLine(3);
    waitForGrid();
    EXPECT_GT(shownSurfaceTriangles(appState.session), 0u);
}

} // namespace
