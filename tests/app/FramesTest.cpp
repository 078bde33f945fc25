// The frames of a document in the real main window: the title, stepping by buttons and keys,
// playing, the energy plot (relative kcal/mol, job-step lines, a click shows a frame), the
// convergence table, the scan plot, per-frame bonds and measuring the shown frame.
#include "AppTestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Hor_Value_Slider.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>

#include "app/Compute.h"
#include "app/Frames.h"
#include "app/Plot.h"
#include "app/Vibrations.h"
#include "model/BondPerception.h"
#include "model/Measurements.h"
#include "model/Molecule.h"
#include "readers/FormatDispatch.h"
#include "tests/support/Prerequisites.h"
#include "tests/support/TempFile.h"
#include "view/MoleculeView.h"

namespace {

constexpr double kcalPerHartree = 627.5094740631;
constexpr double stretch = 0.6; // angstrom per frame

// Water stretched frame by frame: O-H grows by 0.6 A per frame along x, from bonded to apart. Two
// job steps, the second starting at frame 4; frame 2 carries a convergence table; frames 3 and 5
// are the converged points of a scan over "R1"; frame 4 prints no energy.
std::unique_ptr<Molecule> stretchedWater() {
    auto molecule = std::make_unique<Molecule>();
    // Atoms get only their element here. Their coordinates come from the shown frame, so
    // atoms[1].x always equals the shown frame's second position.
    const int elements[3] = {8, 1, 1};
    for (int z : elements) {
        Atom atom;
        atom.atomicNumber = z;
        molecule->atoms.push_back(atom);
    }
    // Frame::none gives index 3 (frame 4) no energy. The energy plot therefore has four points,
    // not five, and its title reports that no energy was printed when that frame is shown.
    const double energies[5] = {-76.30, -76.32, -76.33, Frame::none, -76.31};
    for (int k = 0; k < 5; ++k) {
        Frame frame;
        const double r = 0.9 + stretch * k;
        frame.positions = {{0, 0, 0}, {r, 0, 0}, {-0.3, 0.9, 0}};
        frame.energy = energies[k];
        // The unit is hartree only where the energy is finite, so the energy-less frame gets
        // EnergyUnit::none and is not read as a number.
        frame.energyUnit = std::isfinite(energies[k]) ? EnergyUnit::hartree : EnergyUnit::none;
        // Indices 0-2 are job step 0 and 3-4 are step 1. The energy plot draws its one step line
        // at 3.5, halfway between 1-based frames 3 and 4.
        frame.jobStep = k < 3 ? 0 : 1;
        // Only index 1 gets a table. Its third row has 0.002489 against a threshold of 0.001800
        // and is flagged false, which the plot test expects to see as "0.001800  NO".
        if (k == 1)
            frame.convergence = {{"Maximum Force", 0.000232, 0.000450, true},
                                 {"RMS     Force", 0.000058, 0.000300, true},
                                 {"Maximum Displacement", 0.002489, 0.001800, false},
                                 {"RMS     Displacement", 0.000139, 0.001200, true}};
        // Only indices 2 and 4 are scan points, at r = 2.1 and 3.3. The scan plot holds exactly
        // these two, and clicking the first shows index 2.
        if (k == 2 || k == 4)
            frame.scanValue = r;
        molecule->frames.push_back(frame);
    }
    // The frame count is set by hand to match the five frames pushed above.
    molecule->frameCount = 5;
    molecule->hasGeometry = 1;
    molecule->scanCoordinate = "R1";
    // The last frame is shown before bonds are perceived, so the starting bonds belong to the 3.3
    // A geometry, where O-H does not bond. The title also starts at frame 5/5.
    molecule->showFrame(4);
    molecule->perceiveBonds();
    return molecule;
}

// Each test starts with the stretched water as the open document on frame 5, under the file name
// "water_opt.log".
class FramesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // If the base fixture skipped or failed fatally there is no usable window, so no document
        // is loaded.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Only the base name of this path shows in the window title, as the title test checks.
        appState.session.fileName = "/some/folder/water_opt.log";
        // The session takes ownership of the molecule through the unique_ptr.
        appState.session.replaceDocument(stretchedWater(), DocumentCamera::keep);
        settle();
    }

    // atoms[1] is the moving hydrogen. Its x identifies which frame is shown.
    static double shownX() { return appState.session.molecule->atoms[1].x; }
    static std::size_t shown() { return appState.session.molecule->shownFrame; }

    // Fakes a key press by filling FLTK's event globals and handing FL_KEYBOARD straight to the
    // view. An empty e_text means only the key symbol is seen. The return value tells whether the
    // view took the key.
    bool key(int symbol, int state = 0) {
        Fl::e_keysym = symbol;
        Fl::e_state = state;
        Fl::e_text = const_cast<char*>("");
        Fl::e_length = 0;
        return main.view->handle(FL_KEYBOARD) != 0;
    }

    // Maps a data point to its pixel, then sends a press and a release there. The ASSERT leaves
    // only this helper if the point falls outside the plot.
    static void clickPlot(Plot& plot, PlotPoint p) {
        int px = 0, py = 0;
        ASSERT_TRUE(plot.pixelOf(p, px, py));
        Fl::e_x = px;
        Fl::e_y = py;
        plot.handle(FL_PUSH);
        plot.handle(FL_RELEASE);
    }
};

// The slider is 1-based while shownFrame is 0-based: slider value 2 shows index 1, where x is 1.5.
TEST_F(FramesTest, TitleAndSliderFollowTheShownFrame) {
    FramePanel& panel = framePanel(appState.session);
    EXPECT_STREQ(main.window->label(), "water_opt.log - frame 5/5 - Quilleron");
    EXPECT_EQ(panel.slider->minimum(), 1.0);
    EXPECT_EQ(panel.slider->maximum(), 5.0);
    EXPECT_EQ(panel.slider->value(), 5.0);
    EXPECT_TRUE(panel.play->active());

    // Setting the value alone does not act. The callback runs as it would after a user drag.
    panel.slider->value(2);
    panel.slider->do_callback();
    EXPECT_EQ(shown(), 1u);
    EXPECT_DOUBLE_EQ(shownX(), 0.9 + stretch);
    EXPECT_STREQ(main.window->label(), "water_opt.log - frame 2/5 - Quilleron");

    // One frame: no frame count in the title, and nothing to step.
    ASSERT_TRUE(openFile(appState.session, SOURCE_DIR "/caffeine.mindo3.xyz"));
    // A single-frame file drops the frame count from the title.
    EXPECT_STREQ(main.window->label(), "caffeine.mindo3.xyz - Quilleron");
    EXPECT_FALSE(panel.play->active());
}

TEST_F(FramesTest, ButtonsAndViewKeysStepThroughTheFrames) {
    FramePanel& panel = framePanel(appState.session);
    // Each press and the 0-based frame expected after it. The final Next on index 4 stays on 4, so
    // stepping does not wrap.
    const struct {
        Fl_Button* button;
        std::size_t frame;
    } presses[] = {{panel.first, 0},    {panel.next, 1}, {panel.next, 2},
                   {panel.previous, 1}, {panel.last, 4}, {panel.next, 4}};
    for (const auto& p : presses) {
        p.button->do_callback();
        EXPECT_EQ(shown(), p.frame);
        EXPECT_DOUBLE_EQ(shownX(), 0.9 + stretch * static_cast<double>(p.frame));
    }

    const struct {
        int key;
        std::size_t frame;
    } keys[] = {{FL_Home, 0}, {FL_Right, 1}, {FL_Right, 2}, {FL_Left, 1}, {FL_End, 4}};
    // Home, Right, Left and End step as the buttons do. Space then toggles playing on and off.
    for (const auto& k : keys) {
        EXPECT_TRUE(key(k.key));
        EXPECT_EQ(shown(), k.frame);
    }
    EXPECT_TRUE(key(' '));
    EXPECT_TRUE(isPlaying(appState.session));
    EXPECT_TRUE(key(' '));
    EXPECT_FALSE(isPlaying(appState.session));
    // Keys the view does not use go on to the menus: Alt+F opens the File menu.
    EXPECT_FALSE(key('f', FL_ALT));
    EXPECT_FALSE(key('x'));
}

// Escape in the view stops playing and a mode's animation, and does nothing else.
TEST_F(FramesTest, EscapeStopsPlayingAndAModesAnimationAndNothingElse) {
    // Starting off the first frame makes it visible if Escape were to jump.
    showFrame(appState.session, 1);
    togglePlaying(appState.session);
    ASSERT_TRUE(isPlaying(appState.session));
    EXPECT_TRUE(key(FL_Escape));
    EXPECT_FALSE(isPlaying(appState.session));
    // The frame is recorded after playing stops, so the second Escape can be shown to leave it
    // unchanged.
    const std::size_t frame = shown();
    EXPECT_TRUE(key(FL_Escape)) << "taken even when nothing moves";
    EXPECT_EQ(shown(), frame);
    EXPECT_TRUE(main.window->shown());

    // A file with vibrational modes: selecting mode 0 starts its animation, which Escape must stop
    // without clearing the selection.
    ASSERT_TRUE(openFile(appState.session, TEST_DATA_DIR "/output/gaussian_modes_short.log"));
    selectMode(appState.session, 0);
    ASSERT_TRUE(isAnimatingMode(appState.session));
    EXPECT_TRUE(key(FL_Escape));
    EXPECT_FALSE(isAnimatingMode(appState.session));
    EXPECT_EQ(selectedMode(appState.session), 0) << "the selection stays";
    EXPECT_TRUE(main.window->shown());
}

TEST_F(FramesTest, PlayingLoopsOrStopsAtTheLastFrame) {
    FramePanel& panel = framePanel(appState.session);
    // At 60 frames a second and waits of 0.02 s, five frames pass well within the 200 waits. A
    // wrap shows as the shown index going down.
    panel.framesPerSecond->value(60);
    showFrame(appState.session, 0);
    togglePlaying(appState.session);
    bool wrapped = false;
    std::size_t previous = shown();
    for (int i = 0; i < 200 && !wrapped; ++i) {
        Fl::wait(0.02);
        wrapped = shown() < previous;
        previous = shown();
    }
    EXPECT_TRUE(wrapped) << "playing loops back to the first frame";
    EXPECT_TRUE(isPlaying(appState.session));

    // Turned on while playing. The loop waits until playing ends on its own, which must happen on
    // index 4.
    panel.stopAtEnd->value(1);
    for (int i = 0; i < 200 && isPlaying(appState.session); ++i)
        Fl::wait(0.02);
    EXPECT_FALSE(isPlaying(appState.session));
    EXPECT_EQ(shown(), 4u);
}

TEST_F(FramesTest, EnergyPlotShowsRelativeKcalPerMolMarksStepsAndAClickShowsTheFrame) {
    Plot& plot = *framePanel(appState.session).energyPlot;
    ASSERT_EQ(plot.series.size(), 1u);
    const auto& points = plot.series[0].points;
    // Frame 4 prints no energy and has no point.
    const double expected[4][2] = {{1, 0.03 * kcalPerHartree},
                                   {2, 0.01 * kcalPerHartree},
                                   {3, 0.0},
                                   {5, 0.02 * kcalPerHartree}};
    ASSERT_EQ(points.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].x, expected[i][0]);
        EXPECT_NEAR(points[i].y, expected[i][1], 1e-6);
    }
    EXPECT_EQ(plot.yLabel, "E - Emin (kcal/mol)");
    ASSERT_EQ(plot.verticalLines.size(), 1u);
    EXPECT_EQ(plot.verticalLines[0], 3.5) << "the second job step starts at frame 4";
    EXPECT_EQ(plot.title, "frame 5: E = -76.31 hartree");
    // Series index 3 is frame 5, the shown frame, because frame 4 has no point.
    EXPECT_EQ(plot.markedPoint, 3u);

    // points[1] is frame 2, index 1, the frame carrying the convergence table checked next.
    clickPlot(plot, points[1]);
    EXPECT_EQ(shown(), 1u);
    EXPECT_EQ(plot.markedPoint, 1u);
    const std::string table = framePanel(appState.session).convergence->label();
    EXPECT_NE(table.find("Maximum Force"), std::string::npos);
    EXPECT_NE(table.find("0.000232"), std::string::npos);
    EXPECT_NE(table.find("0.001800  NO"), std::string::npos) << table;
    // The energy-less frame has no point to mark.
    showFrame(appState.session, 3);
    EXPECT_EQ(plot.title, "frame 4: no energy printed for this frame");
    EXPECT_EQ(plot.markedSeries, -1);
    settle(); // the plot paints
}

TEST_F(FramesTest, ScanPlotHoldsTheConvergedPointsAndAClickShowsThatFrame) {
    Plot& plot = *framePanel(appState.session).scanPlot;
    ASSERT_EQ(plot.series.size(), 1u);
    const auto& points = plot.series[0].points;
    ASSERT_EQ(points.size(), 2u);
    // The scan's x values are the frames' scan values: 0.9 + 1.2 = 2.1 and 0.9 + 2.4 = 3.3. The
    // second point's y is -76.31 minus -76.33.
    EXPECT_DOUBLE_EQ(points[0].x, 0.9 + 2 * stretch);
    EXPECT_DOUBLE_EQ(points[1].x, 0.9 + 4 * stretch);
    EXPECT_NEAR(points[1].y, 0.02 * kcalPerHartree, 1e-6);
    EXPECT_EQ(plot.xLabel, "R1 (Angstrom)");
    clickPlot(plot, points[0]);
    EXPECT_EQ(shown(), 2u);
}

TEST_F(FramesTest, MeasurementsAndBondsFollowTheShownFrame) {
    // The first two marks are O and the moving H. Their length reads 0.9 A on index 0 and 3.3 A on
    // index 4.
    appState.session.marks = {0, 1, 2, 3};
    showFrame(appState.session, 0);
    EXPECT_NE(lengthText(*appState.session.molecule, appState.session.marks).find("0.900000"),
              std::string::npos);
    showFrame(appState.session, 4);
    EXPECT_NE(lengthText(*appState.session.molecule, appState.session.marks).find("3.300000"),
              std::string::npos);

    // Bonds stay those of the opened frame unless they are to follow the frames.
    const std::size_t bondsAtOpen = appState.session.molecule->bonds.size();
    framePanel(appState.session).bondsPerFrame->value(1);
    showFrame(appState.session, 0);
    const std::size_t bondsAtFirst = appState.session.molecule->bonds.size();
    EXPECT_GT(bondsAtFirst, bondsAtOpen) << "O-H at 0.9 A bonds, at 3.3 A it does not";
    // With per-frame bonds off again, stepping to index 4 keeps the bonds found for index 0.
    framePanel(appState.session).bondsPerFrame->value(0);
    showFrame(appState.session, 4);
    EXPECT_EQ(appState.session.molecule->bonds.size(), bondsAtFirst);
}

// Bonds per frame: each geometry is perceived once however often the frames are stepped
// through (a million atoms take a second each time), and the bonds are those of the frame.
TEST_F(FramesTest, BondsPerFrameArePerceivedOncePerGeometry) {
    std::vector<std::vector<Bond>> expected;
    // For each frame, the reference bonds come from a fresh molecule given that frame's positions.
    for (const Frame& frame : appState.session.molecule->frames) {
        Molecule fresh;
        fresh.atoms = appState.session.molecule->atoms;
        for (std::size_t i = 0; i < fresh.atoms.size(); ++i) {
            fresh.atoms[i].x = frame.positions[i].x;
            fresh.atoms[i].y = frame.positions[i].y;
            fresh.atoms[i].z = frame.positions[i].z;
        }
        fresh.perceiveBonds();
        expected.push_back(fresh.bonds);
    }
    framePanel(appState.session).bondsPerFrame->value(1);
    // perceptionRuns is a running count. Three passes over five frames may add at most five runs,
    // one per geometry.
    const std::uint64_t runsBefore = BondPerception::perceptionRuns();
    for (int pass = 0; pass < 3; ++pass)
        for (std::size_t k = 0; k < expected.size(); ++k) {
            showFrame(appState.session, k);
            const std::vector<Bond>& bonds = appState.session.molecule->bonds;
            ASSERT_EQ(bonds.size(), expected[k].size()) << "frame " << k;
            for (std::size_t b = 0; b < bonds.size(); ++b)
                EXPECT_EQ(bonds[b].radius, expected[k][b].radius) << "frame " << k;
        }
    EXPECT_LE(BondPerception::perceptionRuns() - runsBefore, expected.size());
}

} // namespace

namespace {

const std::string realDataDir = std::string(SHARED_DATA_DIR) + "/realdata";

// Reads the file whole, in binary. If it cannot be opened the stream yields nothing and the result
// is empty.
std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A real optimisation written into a file in chunks cut at arbitrary bytes (inside tables
// too), while the window follows it: only complete frames ever appear, each equal to the
// frame of the whole file, a user on an earlier frame stays there, and the end equals reading
// the whole file.
TEST_F(MainWindowTest, FollowingAGrowingOutputShowsOnlyCompleteFrames) {
    const std::string source = realDataDir + "/Gaussian/dvb_gopt.out";
    REQUIRE_SHARED_FILE(source);
    const std::string whole = fileContents(source);
    // The finished file, read in one go, is what every partial read is compared against.
    const OpenedFile reference = openMoleculeFile(source);
    ASSERT_EQ(reference.molecule->frames.size(), 6u);

    // The first 1000 bytes hold no geometry, so opening fails and must not switch the session to
    // this file.
    const TempFile growing("running.out", whole.substr(0, 1000));
    EXPECT_FALSE(openFile(appState.session, growing.path())) << "no geometry written yet";
    EXPECT_NE(appState.session.fileName, growing.path()) << "a failed open follows nothing new";
    // Opened again once the job has printed its first geometry.
    std::size_t written = whole.find('\n', whole.find("Rotational constants")) + 1;
    {
        // Appends everything up to the end of the line after the first "Rotational constants", the
        // point at which the file first holds a geometry.
        std::ofstream out(growing.path(), std::ios::binary | std::ios::app);
        out << whole.substr(1000, written - 1000);
    }
    ASSERT_TRUE(openFile(appState.session, growing.path()));
    setFollowing(appState.session, true);
    ASSERT_TRUE(isFollowing(appState.session));

    // A fixed seed keeps the cut points the same on every run. Chunks are 1 to 9000 bytes, and the
    // last one is trimmed to what is left.
    std::mt19937 random(7);
    std::size_t framesSeen = 0;
    bool heldEarlierFrame = false;
    while (written < whole.size()) {
        const std::size_t chunk = std::min<std::size_t>(
            whole.size() - written, std::uniform_int_distribution<std::size_t>(1, 9000)(random));
        {
            std::ofstream out(growing.path(), std::ios::binary | std::ios::app);
            out << whole.substr(written, chunk);
        }
        written += chunk;
        pollFollowedFile(appState.session);
        const Molecule& m = *appState.session.molecule;
        // Frames already shown must survive every later poll.
        ASSERT_GE(m.frames.size(), framesSeen) << "frames never go away";
        framesSeen = m.frames.size();
        // Any frame present must already match the finished file's frame position by position, so
        // a half-read frame would fail here.
        for (std::size_t k = 0; k < m.frames.size(); ++k) {
            ASSERT_EQ(m.frames[k].positions.size(), reference.molecule->atoms.size());
            for (std::size_t i = 0; i < m.frames[k].positions.size(); ++i)
                ASSERT_EQ(m.frames[k].positions[i].x, reference.molecule->frames[k].positions[i].x)
                    << "frame " << k << " atom " << i << " after " << written << " bytes";
        }
        // Once there are three frames, the user steps back to the first and stays there.
        if (framesSeen >= 3 && !heldEarlierFrame) {
            showFrame(appState.session, 0);
            heldEarlierFrame = true;
        }
        // Checked only while frames are still arriving. The sixth frame may move the view.
        if (heldEarlierFrame && framesSeen < 6) {
            EXPECT_EQ(m.shownFrame, 0u);
        }
    }
    // One more poll reads whatever the last write left unread.
    pollFollowedFile(appState.session);
    const Molecule& m = *appState.session.molecule;
    EXPECT_EQ(m.frames.size(), reference.molecule->frames.size());
    EXPECT_EQ(m.frameCount, reference.molecule->frameCount);
    for (std::size_t k = 0; k < m.frames.size(); ++k) {
        // Missing energies are not finite and cannot compare equal, so they are checked with
        // isfinite instead.
        const double expected = reference.molecule->frames[k].energy;
        if (std::isfinite(expected))
            EXPECT_EQ(m.frames[k].energy, expected) << "frame " << k;
        else
            EXPECT_FALSE(std::isfinite(m.frames[k].energy)) << "frame " << k;
    }
    EXPECT_FALSE(m.bonds.empty());
    // After showing the sixth frame, the atoms must match the reference document's atoms.
    showFrame(appState.session, 5);
    for (std::size_t i = 0; i < m.atoms.size(); ++i)
        EXPECT_EQ(m.atoms[i].z, reference.molecule->atoms[i].z);
    EXPECT_STREQ(main.window->label(),
                 "running.out (Gaussian 03 x86-Win32-G03RevB.04) - frame 6/6 - Quilleron");

    // A file written over from the start is read again: now carbon monoxide.
    {
        // Truncating and writing a different molecule makes the follower read from the start
        // again, giving two atoms.
        std::ofstream out(growing.path(), std::ios::binary | std::ios::trunc);
        out << fileContents(realDataDir + "/Gaussian/co_pbe1pbe_631ppGss.log");
    }
    pollFollowedFile(appState.session);
    EXPECT_EQ(appState.session.molecule->atoms.size(), 2u);
    setFollowing(appState.session, false);
    EXPECT_FALSE(isFollowing(appState.session));
}

// A followed output that gains a frequency table: its modes reach the Vibrations tab, which
// comes to the front, as when the finished file is opened.
TEST_F(MainWindowTest, AFollowedFileThatGainsAFrequencyTableListsItsModes) {
    const std::string whole =
        fileContents(SOURCE_DIR "/tests/data/output/gaussian_modes_short.log");
    // The file is cut just before its frequency table, so the first open has no modes.
    const std::size_t table = whole.find(" Harmonic frequencies");
    ASSERT_NE(table, std::string::npos);
    const TempFile growing("running.log", whole.substr(0, table));
    ASSERT_TRUE(openFile(appState.session, growing.path()));
    setFollowing(appState.session, true);
    ASSERT_TRUE(isFollowing(appState.session));
    Fl_Hold_Browser* modes = vibrationPanel(appState.session).table;
    // With no modes, the table holds a single placeholder row.
    ASSERT_EQ(modes->size(), 1);
    EXPECT_STREQ(modes->text(1), "@i@.no vibrations in this file");

    {
        std::ofstream out(growing.path(), std::ios::binary | std::ios::app);
        // The table and a termination line are appended, so the next poll finds three modes.
        out << whole.substr(table) << " Normal termination of Gaussian 03.\n";
    }
    pollFollowedFile(appState.session);
    ASSERT_EQ(appState.session.molecule->modes.size(), 3u);
    ASSERT_EQ(modes->size(), 4) << "a heading and the three modes";
    EXPECT_NE(std::string(modes->text(2)).find("129.6"), std::string::npos) << modes->text(2);
    // Gaining modes brings the Vibrations tab to the front.
    EXPECT_EQ(framePanel(appState.session).tabs->value(),
              vibrationPanel(appState.session).vibrationsTab);
    // The table's modes are the document's: selecting one animates it.
    selectMode(appState.session, 2);
    EXPECT_TRUE(isAnimatingMode(appState.session));
    setFollowing(appState.session, false);
}

// A followed ORCA compound job whose second frequency job prints as many modes as the first:
// the table, the spectrum and the selected mode's title show the second job's modes, which
// the animation moves.
TEST_F(MainWindowTest, AFollowedFileWhoseModesAreReplacedShowsTheNewOnes) {
    const std::string whole = fileContents(SOURCE_DIR "/tests/data/output/orca/two_jobs.out");
    // The followed file stops before ORCA's termination line, and a second job's table is inserted
    // before that line later.
    const std::size_t end = whole.find("                             ****ORCA TERMINATED");
    const std::size_t table = whole.find("-----------------------\nVIBRATIONAL FREQUENCIES");
    const std::size_t tableEnd = whole.find("The first frequency considered");
    ASSERT_NE(end, std::string::npos);
    ASSERT_NE(table, std::string::npos);
    ASSERT_NE(tableEnd, std::string::npos);
    // The second job reuses the first job's frequency table with three values changed. The mode
    // count stays at nine, but the frequencies differ.
    std::string secondJob = whole.substr(table, tableEnd - table);
    for (const auto& [was, now] : {std::pair<std::string, std::string>{"-512.34", "-498.76"},
                                   {"3650.12", "3611.11"},
                                   {"3750.56", "3799.99"}})
        for (std::size_t at = secondJob.find(was); at != std::string::npos;
             at = secondJob.find(was, at))
            secondJob.replace(at, was.size(), now);

    const TempFile growing("compound.out", whole.substr(0, end));
    ASSERT_TRUE(openFile(appState.session, growing.path()));
    setFollowing(appState.session, true);
    ASSERT_TRUE(isFollowing(appState.session));
    // Nine modes from the first job. Index 7 is 3650.12, the mode selected before the second job
    // arrives.
    ASSERT_EQ(appState.session.molecule->modes.size(), 9u);
    selectMode(appState.session, 7);
    ASSERT_NE(selectedModeTitle(appState.session).find("3650.1"), std::string::npos);

    {
        std::ofstream out(growing.path(), std::ios::binary | std::ios::app);
        out << secondJob << whole.substr(end);
    }
    ASSERT_TRUE(pollFollowedFile(appState.session));
    const Molecule& m = *appState.session.molecule;
    ASSERT_EQ(m.modes.size(), 9u);
    // The same index now holds the second job's frequency.
    ASSERT_EQ(m.modes[7].frequency, 3611.11) << "the second job's modes are the document's";
    Fl_Hold_Browser* rows = vibrationPanel(appState.session).table;
    // A heading row and nine mode rows. Rows 8-10 are modes 6-8, and -498.76 shows as "498.8i".
    ASSERT_EQ(rows->size(), 10);
    for (const auto& [row, shown] :
         {std::pair<int, const char*>{8, "498.8i"}, {9, "3611.1"}, {10, "3800.0"}})
        EXPECT_NE(std::string(rows->text(row)).find(shown), std::string::npos) << rows->text(row);
    std::vector<double> sticks;
    for (const PlotPoint& p : vibrationPanel(appState.session).spectrum->series[0].points)
        sticks.push_back(p.x);
    // The spectrum's sticks move to the new frequency and the old one is gone.
    EXPECT_NE(std::find(sticks.begin(), sticks.end(), 3611.11), sticks.end());
    EXPECT_EQ(std::find(sticks.begin(), sticks.end(), 3650.12), sticks.end());
    EXPECT_EQ(selectedMode(appState.session), 7);
    // Row 9 is mode index 7: one heading row, plus 1-based numbering.
    EXPECT_EQ(rows->value(), 9);
    EXPECT_NE(selectedModeTitle(appState.session).find("3611.1"), std::string::npos)
        << selectedModeTitle(appState.session);
    EXPECT_TRUE(isAnimatingMode(appState.session));
    setFollowing(appState.session, false);
}

// A followed file that cannot be read when it is read again (a folder now in its place; a
// cube written over and cut inside its header): the window keeps showing the document, File >
// Follow is off and the panel says why. A file only missing for now is waited for.
TEST_F(MainWindowTest, AFollowedFileThatCannotBeReadAgainStopsFollowingAndSaysWhy) {
    const std::string cube = std::string(SHARED_DATA_DIR) + "/orbitals/cubegen_h2o_5points.cube";
    REQUIRE_SHARED_FILE(cube);
    const std::string cubeText = fileContents(cube);
    // Each case is a file to follow and what then spoils it.
    struct Case {
        const char* name;
        std::string text;
        std::string spoilt; // written over the file; empty: a folder takes its place
    };
    const Case cases[] = {
        {"run.xyz", fileContents(SOURCE_DIR "/tests/data/xyz/energies.xyz"), ""},
        {"orbital.cube", cubeText, cubeText.substr(0, cubeText.find('\n') + 1)},
    };
    // find_item returns a const item. The cast lets the test set the check mark as a user would,
    // and later see it cleared.
    Fl_Menu_Item* follow =
        const_cast<Fl_Menu_Item*>(appState.session.menuBar->find_item("&File/Follo&w"));
    ASSERT_NE(follow, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file(c.name, c.text);
        ASSERT_TRUE(openFile(appState.session, file.path()));
        follow->set();
        setFollowing(appState.session, true);
        const std::size_t atoms = appState.session.molecule->atoms.size();
        const std::size_t frames = appState.session.molecule->frames.size();
        const std::string title = main.window->label();
        ASSERT_GT(atoms, 0u);
        const std::string before = panelText();

        // Gone for a moment, as when a job's script removes its output before running again:
        // waited for.
        std::filesystem::remove(file.path());
        // The file is missing only for now: following goes on and the panel says so.
        pollFollowedFile(appState.session);
        EXPECT_TRUE(isFollowing(appState.session));
        // rfind with position 0 tests that the appended text begins with this prefix.
        EXPECT_EQ(appendedSince(before).rfind("Waiting for the file: ", 0), 0u);
        const std::string waiting = panelText();
        pollFollowedFile(appState.session);
        EXPECT_EQ(appendedSince(waiting), "") << "said once";

        if (c.spoilt.empty())
            std::filesystem::create_directory(file.path());
        else
            std::ofstream(file.path(), std::ios::binary) << c.spoilt;
        // Up to three polls, stopping as soon as following ends.
        for (int polls = 0; polls < 3 && isFollowing(appState.session); ++polls)
            pollFollowedFile(appState.session);
        settle();

        EXPECT_FALSE(isFollowing(appState.session));
        EXPECT_FALSE(follow->value()) << "the menu's check mark is cleared";
        EXPECT_EQ(appState.session.molecule->atoms.size(), atoms);
        EXPECT_EQ(appState.session.molecule->frames.size(), frames);
        EXPECT_EQ(main.window->label(), title);
        const std::string said = appendedSince(waiting);
        EXPECT_EQ(said.rfind("Following stopped: ", 0), 0u) << said;
        EXPECT_NE(said.find(file.path()), std::string::npos) << said;
        // remove_all also clears the folder case before the TempFile goes away.
        std::filesystem::remove_all(file.path());
    }
}

// An overwrite prompt answered no.
bool refuse(const std::string&, bool) {
    return false;
}
// These record what agree was last asked.
std::string asked;
bool askedAboutOpenFile = false;
bool agree(const std::string& path, bool isOpenFile) {
    asked = path;
    askedAboutOpenFile = isOpenFile;
    return true;
}

TEST_F(MainWindowTest, SavedFramesReadBackAndNothingIsWrittenOverWithoutAsking) {
    const TempFile folder("keep.txt", "");
    // Saves go into the folder holding the temporary file.
    const std::string dir = folder.path().substr(0, folder.path().rfind('/'));
    appState.session.fileName = dir + "/water_opt.log";
    appState.session.replaceDocument(stretchedWater(), DocumentCamera::keep);
    // Index 1 is shown, so the single-frame save must hold x 1.5 and -76.32.
    appState.session.molecule->showFrame(1);

    const std::string all = dir + "/all.xyz", one = dir + "/one.xyz";
    // Neither file exists yet, so the saves succeed even though the prompt would refuse.
    ASSERT_TRUE(saveFrames(appState.session, all, true, refuse));
    ASSERT_TRUE(saveFrames(appState.session, one, false, refuse));
    const OpenedFile allBack = openMoleculeFile(all);
    const OpenedFile oneBack = openMoleculeFile(one);
    ASSERT_EQ(allBack.molecule->frames.size(), 5u);
    ASSERT_EQ(oneBack.molecule->frames.size(), 1u);
    for (std::size_t k = 0; k < 5; ++k) {
        const Frame& was = appState.session.molecule->frames[k];
        const Frame& is = allBack.molecule->frames[k];
        EXPECT_EQ(is.positions[1].x, was.positions[1].x);
        if (std::isfinite(was.energy)) {
            EXPECT_EQ(is.energy, was.energy);
            EXPECT_EQ(is.energyUnit, EnergyUnit::hartree);
        } else {
            EXPECT_FALSE(std::isfinite(is.energy));
        }
    }
    EXPECT_EQ(oneBack.molecule->atoms[1].x, 0.9 + stretch);
    EXPECT_EQ(oneBack.molecule->frames[0].energy, -76.32);

    // An existing file is kept unless the user agrees.
    const std::string before = fileContents(one);
    const std::string panelBefore = panelText();
    // one.xyz now exists, so a refused prompt leaves it untouched and the panel says so.
    EXPECT_FALSE(saveFrames(appState.session, one, true, refuse));
    EXPECT_EQ(fileContents(one), before);
    EXPECT_EQ(appendedSince(panelBefore), "Not saved: '" + one + "' was kept as it was.\n");
    // Agreeing lets the save go ahead. Because one.xyz is not the open document, the prompt is
    // told it is not the open file.
    EXPECT_TRUE(saveFrames(appState.session, one, true, agree));
    EXPECT_EQ(asked, one);
    EXPECT_FALSE(askedAboutOpenFile);
    EXPECT_EQ(openMoleculeFile(one).molecule->frames.size(), 5u);
}

// Two helium atoms too far apart to bond: a followed file whose geometry finds no bonds.
const char* heliumPair = "2\nno bonds\nHe 0 0 0\nHe 0 0 9\n";

// A followed file that gains frames of a geometry already seen perceives no bonds again, even
// while none are found.
TEST_F(MainWindowTest, AFollowedFileWithoutBondsIsNotPerceivedAgainForTheSameGeometry) {
    // The atoms are 9 A apart, so no bonds are found.
    const TempFile followed("apart.xyz", heliumPair);
    ASSERT_TRUE(openFile(appState.session, followed.path()));
    setFollowing(appState.session, true);
    const std::uint64_t runsBefore = BondPerception::perceptionRuns();
    for (int k = 0; k < 3; ++k) {
        // Each append adds a frame with the same geometry, giving four frames and no new
        // perception run.
        std::ofstream(followed.path(), std::ios::app) << heliumPair;
        ASSERT_TRUE(pollFollowedFile(appState.session));
    }
    EXPECT_EQ(appState.session.molecule->frames.size(), 4u);
    EXPECT_TRUE(appState.session.molecule->bonds.empty());
    EXPECT_EQ(BondPerception::perceptionRuns(), runsBefore);
    setFollowing(appState.session, false);
}

// With Follow on, File > Open and File > Reload read the file once: the window gets one
// document, the follower's, and following goes on from where that read ended.
TEST_F(MainWindowTest, OpenAndReloadWithFollowOnReadTheFileOnce) {
    const TempFile first("first.xyz", heliumPair);
    const TempFile second("second.xyz", "3\nwater\nO 0 0 0.117\nH 0 0.757 -0.469\n"
                                        "H 0 -0.757 -0.469\n");
    ASSERT_TRUE(openFile(appState.session, first.path()));
    setFollowing(appState.session, true);
    // Static, so the capture-free listener can count document replacements.
    static int replaced = 0;
    appState.session.documentListeners.push_back([](Session&, DocumentChange change) {
        replaced += change == DocumentChange::replaced ? 1 : 0;
    });
    const struct Case {
        const char* command;
        bool reload;
    } cases[] = {{"File > Open", false}, {"File > Reload", true}};
    const std::string path = second.path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The count restarts for each command.
        replaced = 0;
        // Reload re-reads the current file, which the earlier Open case has made second.xyz.
        if (c.reload)
            reloadCallback(nullptr, &appState.session);
        else
            ASSERT_TRUE(openFile(appState.session, path));
        // The follower's read replaces the document exactly once.
        EXPECT_EQ(replaced, 1);
        ASSERT_TRUE(isFollowing(appState.session));
        EXPECT_EQ(appState.session.molecule->atoms.size(), 3u);
        EXPECT_FALSE(appState.session.molecule->bonds.empty());
        // A second water frame is appended. Polling picks it up, which shows that following went
        // on from the end of the first read.
        std::ofstream(path, std::ios::app) << "3\nwater\nO 0 0 0.117\nH 0 0.757 -0.469\n"
                                              "H 0 -0.757 -0.469\n";
        ASSERT_TRUE(pollFollowedFile(appState.session));
        EXPECT_GE(appState.session.molecule->frames.size(), 2u);
    }
    setFollowing(appState.session, false);
}

} // namespace
