// The modes, the spectrum, the charges and the forces of real output files in the real main
// window: the mode table, the animation (positions drawn move, the document does not), the
// arrows on screen, a click on the spectrum, the charge labels and colours, and --mode.
#include "AppTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Hor_Value_Slider.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>

#include "LayoutProbe.h"
#include "app/Frames.h"
#include "app/Plot.h"
#include "app/Vibrations.h"
#include "app/ViewBinding.h"
#include "model/Molecule.h"
#include "tests/support/TempFile.h"
#include "view/MoleculeView.h"
#include "view/Scene.h"

namespace {

// Every test here that reads one of these files first calls REQUIRE_SHARED_FILE on it, because the
// shared data directory may not hold them.
const std::string realData = std::string(SHARED_DATA_DIR) + "/realdata";
const std::string gaussianFile = realData + "/Gaussian/dvb_ir.out";
const std::string gamessFile = realData + "/GAMESS/trithiolane_polar_freq.out";
const std::string mopacFile = realData + "/MOPAC/h2o-force.out";
const std::string mopacChargesFile = realData + "/MOPAC/h2o.out";

// Copies the document's atom coordinates, so that the tests can show the animation never writes
// into the Molecule itself.
std::vector<Position> atomPositions(const Molecule& m) {
    std::vector<Position> p;
    for (const Atom& a : m.atoms)
        p.push_back({a.x, a.y, a.z});
    return p;
}

// Pairs the two lists index by index, stops at the shorter one and returns the largest
// straight-line distance, or 0 for an empty list. For example, (0,0,0) against (3,4,0) gives 5.
double largestShift(const std::vector<Position>& a, const std::vector<Position>& b) {
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max(largest, std::hypot(a[i].x - b[i].x, a[i].y - b[i].y, a[i].z - b[i].z));
    return largest;
}

// The positions the view draws now.
std::vector<Position> drawnPositions() {
    // The scene is what the view would draw now, so while a mode animates these are the displaced
    // positions and not the document's.
    const Scene scene = currentScene(appState.session);
    std::vector<Position> p;
    for (std::size_t i = 0; i < scene.atomCount(); ++i)
        p.push_back(scene.position(i));
    return p;
}

// Runs the event loop until `done` holds, for at most `seconds`: a window's first pictures take
// longer when the graphics driver compiles its shaders anew (without its disk cache).
template <typename Done> void waitUntil(Done done, double seconds) {
    // The loop ends on whichever comes first, `done` or the deadline. Fl::wait lets the animation
    // timer and redraws run in between. Callers must test `done` again afterwards, since a timeout
    // returns the same way.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < until)
        Fl::wait(0.005);
}

// The pixels of the view's back buffer, drawn now, that pass `test`.
template <typename Test> int countPixels(MoleculeView& view, Test test) {
    // The view's context must be current before drawing and reading. glFinish makes the drawing
    // complete before glReadPixels reads the back buffer, which is the buffer draw() has just
    // filled.
    view.make_current();
    view.draw();
    glFinish();
    glReadBuffer(GL_BACK);
    // Three floats per pixel over the whole view. The test sees every pixel once and its order
    // does not matter, since only a count is returned.
    std::vector<float> rgb(static_cast<std::size_t>(view.w() * view.h() * 3));
    glReadPixels(0, 0, view.w(), view.h(), GL_RGB, GL_FLOAT, rgb.data());
    int count = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (test(rgb[i], rgb[i + 1], rgb[i + 2]))
            ++count;
    return count;
}

// The mode arrows' yellow under the lights; no element colour of dvb comes near it.
bool modeArrowColoured(float r, float g, float b) {
    // Red and green are both well above blue. For example, (1.0, 0.9, 0.2) passes with 0.8 and
    // 0.7, while white (1, 1, 1) and grey fail because their differences are 0.
    return r - b > 0.25f && g - b > 0.15f;
}

// Shares one main window with the other tests. The animation reads the fixture's own clock, and a
// scratch directory for exports is removed after each test.
class VibrationsWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // From here on the animation's time stands still until `now` is changed, which drawnAt
        // does. This makes the drawn positions exact functions of the chosen time.
        appState.session.vibrations.clock = [this] { return now; };
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        // Removing the directory through an error_code means a test that never created it does not
        // throw in TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    void open(const std::string& path) {
        ASSERT_TRUE(openFile(appState.session, path)) << path;
        settle();
    }
    // The process id in the name keeps test runs working in parallel apart.
    std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("quilleron-vib-" + std::to_string(getpid()));

    // The animation's clock, which moves only when the test moves it.
    std::chrono::steady_clock::time_point now{};

    // Moves the clock to `seconds` after the selected mode's animation started and lets the
    // animation's timer paint: the drawn positions are then the equilibrium plus sin(2 pi t / 1 s)
    // times the amplitude along the mode, the atom that moves most moving by the amplitude itself.
    // The wait is for the timer's next tick, not for any length of time.
    ::testing::AssertionResult drawnAt(double seconds, const std::vector<Position>& equilibrium,
                                       double amplitude) {
        // The expected picture is rebuilt from the selected mode's displacements.
        const Molecule& m = *appState.session.molecule;
        const auto& d =
            m.modes[static_cast<std::size_t>(selectedMode(appState.session))].displacements;
        // The largest displacement length sets the scale, so the atom with the largest
        // displacement moves by exactly amplitude times the sine.
        double largest = 0.0;
        for (const Atom& a : d)
            largest = std::max(largest, std::hypot(a.x, a.y, a.z));
        // For example, at 0.25 s the sine of pi/2 is 1, so that atom is out by the full amplitude.
        // At 0.5 s it is back near equilibrium, and at 0.75 s it is out the other way.
        const double factor =
            amplitude * std::sin(2.0 * 3.14159265358979323846 * seconds) / largest;
        std::vector<Position> expected = equilibrium;
        // Only atoms that have both a position and a displacement are moved.
        for (std::size_t i = 0; i < expected.size() && i < d.size(); ++i) {
            expected[i].x += factor * d[i].x;
            expected[i].y += factor * d[i].y;
            expected[i].z += factor * d[i].z;
        }
        // The clock is set relative to the animation's own start, so the phase does not depend on
        // when the mode was selected.
        now = appState.session.vibrations.animationStart +
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  std::chrono::duration<double>(seconds));
        // The tolerance of 1e-9 Å only allows for rounding. The long limit of 120 s covers a first
        // paint that waits for shader compilation.
        const auto close = [&] { return largestShift(drawnPositions(), expected) < 1e-9; };
        waitUntil(close, 120.0);
        // waitUntil returns nothing, so the condition is tested once more to tell a match from a
        // timeout.
        if (close())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "at " << seconds << " s the drawn positions are off by "
               << largestShift(drawnPositions(), expected) << " A";
    }
};

// Rows of the hold browser count from 1. Row 1 is the heading with the intensity unit in
// parentheses, and mode i sits on row i + 2.
TEST_F(VibrationsWindowTest, TableListsEveryModeWithNumberFrequencyAndIntensityUnit) {
    const struct {
        std::string file;
        const char* unit;
    } cases[] = {{gaussianFile, "km/mol"}, {gamessFile, "km/mol"}, {mopacFile, "relative (MOPAC)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        REQUIRE_SHARED_FILE(c.file);
        open(c.file);
        const Molecule& m = *appState.session.molecule;
        ASSERT_FALSE(m.modes.empty());
        // The spectrum's axis label follows the unit: absorbance per wavenumber for km/mol, and a
        // relative label for MOPAC.
        EXPECT_EQ(vibrationPanel(appState.session).spectrum->yLabel,
                  std::string(c.unit) == "km/mol" ? "A (km/mol/cm-1)" : "A, relative (MOPAC)");
        Fl_Hold_Browser& table = *vibrationPanel(appState.session).table;
        ASSERT_EQ(table.size(), static_cast<int>(m.modes.size()) + 1);
        EXPECT_NE(std::string(table.text(1)).find(std::string("(") + c.unit + ")"),
                  std::string::npos)
            << table.text(1);
        for (std::size_t i = 0; i < m.modes.size(); ++i) {
            const VibrationMode& mode = m.modes[i];
            const std::string line = table.text(static_cast<int>(i) + 2);
            // For example, a frequency of 137.34 that is imaginary is formatted as "137.3i"
            // followed by a tab. The tab stops "137.3" from matching the start of "137.35".
            char frequency[48];
            std::snprintf(frequency, sizeof frequency, "%.1f%s\t", mode.frequency,
                          mode.imaginary ? "i" : "");
            EXPECT_NE(line.find(frequency), std::string::npos) << line;
            // The FLTK colour prefix "@C<n>" at the very start of a row greys exactly the
            // translations and rotations.
            EXPECT_EQ(line.rfind("@C" + std::to_string(FL_DARK3), 0) == 0,
                      mode.translationOrRotation)
                << "rigid modes and only they are greyed: " << line;
            // Red marks imaginary vibrations. A rigid mode that is also imaginary stays grey
            // rather than red.
            const bool red = line.rfind("@C" + std::to_string(FL_RED), 0) == 0;
            EXPECT_EQ(red, mode.imaginary && !mode.translationOrRotation) << line;
        }
    }
}

// Inside each tab, at the starting size and resized, every control and label stands whole
// within the tab and clear of the others.
TEST_F(VibrationsWindowTest, TabControlsAndLabelsNeitherCutOffNorOverlapping) {
    // Each size is applied to the whole window, then each of the two tabs is brought to the front
    // and settled before its boxes are measured.
    const struct { int w, h; } sizes[] = {{1000, 600}, {1400, 900}, {1000, 800}};
    for (const auto& size : sizes) {
        main.window->resize(main.window->x(), main.window->y(), size.w, size.h);
        for (Fl_Group* tab : {vibrationPanel(appState.session).vibrationsTab,
                              vibrationPanel(appState.session).spectrumTab}) {
            SCOPED_TRACE(std::string(tab->label()) + " at " + std::to_string(size.w) + "x" +
                         std::to_string(size.h));
            framePanel(appState.session).tabs->value(tab);
            settle();
            const std::vector<LayoutBox> boxes = layoutBoxes(*tab);
            // Every box must lie wholly inside its tab's rectangle.
            for (const LayoutBox& b : boxes) {
                EXPECT_GE(b.x, tab->x()) << b.what;
                EXPECT_GE(b.y, tab->y()) << b.what;
                EXPECT_LE(b.x + b.w, tab->x() + tab->w()) << b.what;
                EXPECT_LE(b.y + b.h, tab->y() + tab->h()) << b.what;
            }
            // Each pair is compared once. A control's own label may touch it, but only when the
            // label's box comes after the control's box in the list.
            for (std::size_t i = 0; i < boxes.size(); ++i)
                for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                    const LayoutBox &a = boxes[i], &b = boxes[j];
                    if (b.what == "label of " + a.what)
                        continue;
                    // Two rectangles are clear of each other when one lies wholly left of, right
                    // of, above or below the other. Shared edges count as clear.
                    EXPECT_TRUE(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y ||
                                b.y + b.h <= a.y)
                        << a.what << " and " << b.what << " overlap";
                }
        }
    }
}

TEST_F(VibrationsWindowTest, SelectingAModeAnimatesTheDrawnPositionsNotTheDocument) {
    REQUIRE_SHARED_FILE(gaussianFile);
    open(gaussianFile);
    Molecule& m = *appState.session.molecule;
    const std::vector<Position> before = atomPositions(m);
    const std::vector<Frame> framesBefore = m.frames;

    // Selecting the mode at index 6 also selects table row 8, which is 6 + 2. The title names the
    // mode by its `number` field, not by its index.
    selectMode(appState.session, 6);
    EXPECT_TRUE(isAnimatingMode(appState.session));
    EXPECT_EQ(vibrationPanel(appState.session).table->value(), 8);
    const int number = m.modes[6].number;
    EXPECT_NE(std::string(main.window->label()).find("mode " + std::to_string(number) + ": "),
              std::string::npos)
        << main.window->label();

    // Along the 1 s period: out by the amplitude (0.25 A), back, out the other way, and round
    // again.
    ASSERT_EQ(drawnPositions().size(), before.size());
    // These times are the peak, the return, the opposite peak and the peak of the next period. At
    // 1.25 s the sine of 2.5 pi is 1 again, so the largest shift is the 0.25 Å amplitude.
    for (const double t : {0.25, 0.5, 0.75, 1.25})
        EXPECT_TRUE(drawnAt(t, before, 0.25));
    EXPECT_NEAR(largestShift(drawnPositions(), before), 0.25, 1e-9);
    // Neither the atoms nor any stored frame changes while the drawn positions move.
    EXPECT_EQ(largestShift(atomPositions(m), before), 0.0) << "the document never moves";
    for (std::size_t k = 0; k < m.frames.size(); ++k)
        EXPECT_EQ(largestShift(m.frames[k].positions, framesBefore[k].positions), 0.0);

    // The timer repaints the view many times a second.
    vibrationPanel(appState.session).stop->do_callback();
    // Stopping clears the scene's position override, so the equilibrium is drawn again and the
    // button offers to animate.
    EXPECT_FALSE(isAnimatingMode(appState.session));
    EXPECT_STREQ(vibrationPanel(appState.session).stop->label(), "Animate");
    EXPECT_EQ(currentScene(appState.session).positions, nullptr);
    EXPECT_EQ(largestShift(drawnPositions(), before), 0.0) << "Stop shows the equilibrium";
    EXPECT_EQ(selectedMode(appState.session), 6) << "the selection stays";

    // Another file: nothing selected, nothing moving.
    vibrationPanel(appState.session).stop->do_callback();
    // The same button starts the animation again, so it toggles between the two.
    EXPECT_TRUE(isAnimatingMode(appState.session));
    // Opening another file drops both the selection and the animation, and the title loses its
    // mode part.
    open(TEST_DATA_DIR "/water.xyz");
    EXPECT_FALSE(isAnimatingMode(appState.session));
    EXPECT_EQ(selectedMode(appState.session), -1);
    EXPECT_EQ(std::string(main.window->label()).find("mode"), std::string::npos);
}

// A vibration of each program's file moves the drawn atoms by up to the amplitude, on the
// geometry the modes belong to.
TEST_F(VibrationsWindowTest, EachProgramsModesAnimate) {
    // For each program's file, the first mode that is neither rigid nor imaginary is chosen. Its
    // amplitude is set before selecting, so the animation uses 0.5 Å.
    for (const std::string& file : {gaussianFile, gamessFile, mopacFile}) {
        SCOPED_TRACE(file);
        REQUIRE_SHARED_FILE(file);
        open(file);
        const Molecule& m = *appState.session.molecule;
        const auto vibration = std::find_if(m.modes.begin(), m.modes.end(), [](const auto& mode) {
            return !mode.translationOrRotation && !mode.imaginary;
        });
        ASSERT_NE(vibration, m.modes.end());
        vibrationPanel(appState.session).amplitude->value(0.5);
        selectMode(appState.session, static_cast<std::size_t>(vibration - m.modes.begin()));
        // This is tested only when the file has frames, since size() - 1 would wrap on an empty
        // list.
        if (!m.frames.empty()) {
            EXPECT_EQ(m.shownFrame, m.frames.size() - 1);
        }
        const std::vector<Position> before = atomPositions(m);
        EXPECT_TRUE(drawnAt(0.25, before, 0.5));
        EXPECT_NEAR(largestShift(drawnPositions(), before), 0.5, 1e-9);
        EXPECT_EQ(largestShift(atomPositions(m), before), 0.0);
        // Puts the amplitude control back to 0.25.
        vibrationPanel(appState.session).amplitude->value(0.25);
    }
}

// An optimisation, a frequency job and one more job: the mode is shown on the frequency
// step's geometry (the frame the reader noted for the modes, not the last one), and showing
// another frame stops the animation, since the mode does not belong there. The frames are
// made here: three geometries of the file's molecule.
TEST_F(VibrationsWindowTest, ModeShownOnItsFrameAndStoppedOnAnother) {
    REQUIRE_SHARED_FILE(gaussianFile);
    open(gaussianFile);
    Molecule& m = *appState.session.molecule;
    ASSERT_FALSE(m.modes.empty());
    // The three frames are the file's geometry, that geometry shifted by 0.3 Å in x, and that
    // geometry shifted by 0.2 Å in y.
    Frame optimisationStep, frequencyStep, laterJob;
    frequencyStep.positions = atomPositions(m);
    optimisationStep.positions = frequencyStep.positions;
    laterJob.positions = frequencyStep.positions;
    for (Position& p : optimisationStep.positions)
        p.x += 0.3;
    for (Position& p : laterJob.positions)
        p.y += 0.2;
    m.frames = {optimisationStep, frequencyStep, laterJob};
    // modesFrame names the frame the modes belong to, here the middle one, which is not the last.
    m.modesFrame = 1;
    showFrame(appState.session, 0);
    // Showing frame 0 writes that frame into the atoms, so atom 0 sits 0.3 Å further along x.
    EXPECT_NEAR(m.atoms[0].x, frequencyStep.positions[0].x + 0.3, 1e-12);

    // Selecting a mode jumps to frame index 1. The title counts frames from one, so it reads
    // "frame 2/3".
    selectMode(appState.session, 0);
    EXPECT_EQ(m.shownFrame, 1u);
    EXPECT_TRUE(isAnimatingMode(appState.session));
    EXPECT_NE(std::string(main.window->label()).find("frame 2/3 - mode "), std::string::npos)
        << main.window->label();
    showFrame(appState.session, 2);
    // The stop is awaited through the event loop rather than assumed at once.
    waitUntil([&] { return !isAnimatingMode(appState.session); }, 120.0);
    EXPECT_FALSE(isAnimatingMode(appState.session));
    EXPECT_EQ(currentScene(appState.session).positions, nullptr);
    EXPECT_EQ(selectedMode(appState.session), 0) << "the selection stays";
    // Selecting the same mode again returns to the modes' own frame.
    selectMode(appState.session, 0);
    EXPECT_EQ(m.shownFrame, 1u);
}

TEST_F(VibrationsWindowTest, ModeArrowsAppearOnScreenOnlyWhenSwitchedOn) {
    REQUIRE_SHARED_FILE(gaussianFile);
    open(gaussianFile);
    // The mode that moves most across the screen (the view's x and y), so that its arrows are
    // long there.
    const Molecule& m = *appState.session.molecule;
    // Elements 0, 4 and 8, and 1, 5 and 9, of the view's rotation array are used as the directions
    // of screen x and y. The mode with the largest summed absolute screen displacement is chosen,
    // because it draws the longest arrows.
    const float* r = main.view->rotation;
    int across = 0;
    double largest = 0.0;
    for (std::size_t k = 0; k < m.modes.size(); ++k) {
        double sum = 0.0;
        for (const Atom& d : m.modes[k].displacements)
            sum += std::fabs(r[0] * d.x + r[4] * d.y + r[8] * d.z) +
                   std::fabs(r[1] * d.x + r[5] * d.y + r[9] * d.z);
        if (sum > largest) {
            largest = sum;
            across = static_cast<int>(k);
        }
    }
    selectMode(appState.session, across);
    // The animation is stopped so that each count is taken on the still equilibrium geometry.
    stopModeAnimation(appState.session);
    VibrationPanel& panel = vibrationPanel(appState.session);
    // With the arrows switched off, no yellow pixel may appear at all.
    EXPECT_EQ(countPixels(*main.view, modeArrowColoured), 0);
    panel.arrows->value(1);
    panel.arrows->do_callback();
    const Scene scene = currentScene(appState.session);
    ASSERT_NE(scene.modeArrows.vectors, nullptr);
    const int shown = countPixels(*main.view, modeArrowColoured);
    // More than 200 yellow pixels means the arrows really reach the screen, not just the scene.
    EXPECT_GT(shown, 200);
    // A shorter longest arrow covers fewer pixels.
    panel.arrowLength->value(0.3);
    // With a shorter longest arrow, fewer yellow pixels are drawn.
    EXPECT_LT(countPixels(*main.view, modeArrowColoured), shown);
    // Only the check box's value changes here, without its callback, and the next draw is expected
    // to follow it.
    panel.arrows->value(0);
    EXPECT_EQ(countPixels(*main.view, modeArrowColoured), 0);
}

TEST_F(VibrationsWindowTest, ClickOnASpectrumStickSelectsItsModeAndTheTableMarksThePlot) {
    REQUIRE_SHARED_FILE(gaussianFile);
    open(gaussianFile);
    const Molecule& m = *appState.session.molecule;
    Plot& plot = *vibrationPanel(appState.session).spectrum;
    // There are three series. The sticks are series 0, and series 2 holds one undrawn peak point
    // per stick, used for picking. The x axis runs from 0 upwards but is drawn decreasing.
    ASSERT_EQ(plot.series.size(), 3u);
    EXPECT_TRUE(plot.xDecreasing);
    EXPECT_EQ(plot.xLow, 0.0);
    EXPECT_GE(plot.xHigh, 4000.0);
    EXPECT_EQ(plot.xLabel, "wavenumber (cm-1)");
    EXPECT_EQ(plot.yLabel, "A (km/mol/cm-1)");
    const std::vector<PlotPoint>& sticks = plot.series[0].points;
    ASSERT_FALSE(sticks.empty());
    // The strongest stick: a click just below its top.
    const std::size_t strongest = static_cast<std::size_t>(
        std::max_element(sticks.begin(), sticks.end(),
                         [](const PlotPoint& a, const PlotPoint& b) { return a.y < b.y; }) -
        sticks.begin());
    // pixelOf gives a stick top's screen position. Clicking 2 px lower, inside the stick, sends
    // push and release straight to the plot.
    int px = 0, py = 0;
    ASSERT_TRUE(plot.pixelOf(sticks[strongest], px, py));
    Fl::e_x = px;
    Fl::e_y = py + 2;
    plot.handle(FL_PUSH);
    plot.handle(FL_RELEASE);
    ASSERT_GE(selectedMode(appState.session), 0);
    const VibrationMode& picked = m.modes[static_cast<std::size_t>(selectedMode(appState.session))];
    EXPECT_NEAR(picked.frequency, sticks[strongest].x, 1e-9);
    EXPECT_TRUE(isAnimatingMode(appState.session));
    // The table row follows the picked mode at index + 2, and the plot marks that stick in series
    // 0.
    EXPECT_EQ(vibrationPanel(appState.session).table->value(), selectedMode(appState.session) + 2);
    EXPECT_EQ(plot.markedSeries, 0);
    EXPECT_EQ(plot.markedPoint, strongest);

    // Where bands overlap, the curve's peak stands above the sticks: a click on the peak picks
    // a mode drawn at that place.
    const std::vector<PlotPoint>& peaks = plot.series[2].points;
    ASSERT_EQ(peaks.size(), sticks.size());
    EXPECT_FALSE(plot.series[2].drawn);
    // Finds the stick whose peak point stands furthest above it. Screen y grows downwards, so the
    // stick's pixel y minus the peak's pixel y is the gap in pixels, and the test requires it to
    // exceed 10.
    std::size_t overlapped = 0;
    for (std::size_t k = 0; k < sticks.size(); ++k)
        if (peaks[k].y - sticks[k].y > peaks[overlapped].y - sticks[overlapped].y)
            overlapped = k;
    int peakX = 0, peakY = 0, stickX = 0, stickY = 0;
    ASSERT_TRUE(plot.pixelOf(peaks[overlapped], peakX, peakY));
    ASSERT_TRUE(plot.pixelOf(sticks[overlapped], stickX, stickY));
    ASSERT_GT(stickY - peakY, 10) << "a peak well above its stick";
    Fl::e_x = peakX;
    Fl::e_y = peakY + 1;
    plot.handle(FL_PUSH);
    plot.handle(FL_RELEASE);
    // The click 1 px below the peak must pick a stick drawn within 1 px of the peak's x.
    int selectedX = 0, unused = 0;
    ASSERT_TRUE(plot.pixelOf(sticks[plot.markedPoint], selectedX, unused));
    EXPECT_LE(std::abs(selectedX - peakX), 1);

    // The table's choice marks its stick.
    Fl_Hold_Browser& table = *vibrationPanel(appState.session).table;
    // The last mode's row is modes.size() + 1, since mode rows start at 2. Selecting and then
    // running the callback stands in for a click on that row.
    const int line = static_cast<int>(m.modes.size()) + 1; // the last mode
    table.select(line);
    table.value(line);
    table.do_callback();
    EXPECT_EQ(selectedMode(appState.session), static_cast<long>(m.modes.size()) - 1);
    EXPECT_EQ(plot.markedPoint, sticks.size() - 1);

    // Transmittance: the same sticks hang down from 100 %.
    vibrationPanel(appState.session).transmittance->value(1);
    // In transmittance the sticks hang from a base of 100 %, and the strongest stick reaches
    // exactly 0 %.
    vibrationPanel(appState.session).transmittance->do_callback();
    EXPECT_EQ(plot.yLabel, "transmittance (%)");
    EXPECT_EQ(plot.series[0].base, 100.0);
    EXPECT_NEAR(plot.series[0].points[strongest].y, 0.0, 1e-9);
}

TEST_F(VibrationsWindowTest, ExportsWriteTheAnimationAndTheCurve) {
    REQUIRE_SHARED_FILE(gaussianFile);
    open(gaussianFile);
    // Exporting the animation fails while no mode is selected. With mode 10 selected, it writes an
    // XYZ file of 20 frames, each with the document's atom count, which readXyz reads back with a
    // return of 0.
    std::filesystem::create_directories(scratch);
    const std::string xyz = (scratch / "mode.xyz").string();
    EXPECT_FALSE(exportModeAnimation(appState.session, xyz, nullptr)) << "no mode selected yet";
    selectMode(appState.session, 10);
    ASSERT_TRUE(exportModeAnimation(appState.session, xyz, nullptr));
    Molecule back;
    ASSERT_EQ(back.readXyz(xyz), 0);
    EXPECT_EQ(back.frameCount, 20);
    EXPECT_EQ(back.atoms.size(), appState.session.molecule->atoms.size());

    const std::string csv = (scratch / "spectrum.csv").string();
    ASSERT_TRUE(exportSpectrumCsv(appState.session, csv, nullptr));
    std::ifstream in(csv);
    std::string line;
    // After the header, one row per wavenumber from 0 to xHigh in steps of 1 cm-1. For example, an
    // xHigh of 4000 gives 4001 rows.
    int rows = 0;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("wavenumber (cm-1),absorbance", 0), 0u) << line;
    while (std::getline(in, line))
        ++rows;
    EXPECT_EQ(rows, static_cast<int>(vibrationPanel(appState.session).spectrum->xHigh) + 1)
        << "1 cm-1 steps";
}

// The panel's two Export buttons, through their chooser: an existing file is written over only
// after the one question, and Cancel keeps it as it was.
TEST_F(VibrationsWindowTest, ExportsAskBeforeWritingOverAFile) {
    REQUIRE_SHARED_FILE(gaussianFile);
    open(gaussianFile);
    selectMode(appState.session, 10);
    // Both temporary files exist before the buttons are pressed, so each export meets an existing
    // file.
    const TempFile mode("old-mode.xyz", "an earlier animation\n");
    const TempFile curve("old-spectrum.csv", "an earlier curve\n");
    const struct {
        const char* name;
        Fl_Button* button;
        std::string file;
        std::string firstLine;
    } cases[] = {
        {"Export XYZ", vibrationPanel(appState.session).exportAnimation, mode.path(),
         std::to_string(appState.session.molecule->atoms.size()) + "\n"},
        {"Export CSV", vibrationPanel(appState.session).exportSpectrum, curve.path(),
         "wavenumber (cm-1),absorbance"},
    };
    // Each button is pressed twice, and each DialogAnswers lives in its own block so that its
    // answers last for one press only. The first press has the chooser return the file and gives
    // no answer, which cancels. The second answers "Write over it".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = contentsOf(c.file);
        {
            DialogAnswers answers;
            answers.file = c.file;
            c.button->do_callback();
            EXPECT_EQ(answers.questions,
                      std::vector<std::string>{c.file + " exists.\nWrite over it?"});
        }
        EXPECT_EQ(contentsOf(c.file), before) << "Cancel keeps the file";
        {
            DialogAnswers answers;
            answers.file = c.file;
            answers.answer = "Write over it";
            c.button->do_callback();
            EXPECT_EQ(answers.questions.size(), 1u);
        }
        // After the write, the file starts with the XYZ atom-count line or the CSV header.
        EXPECT_EQ(contentsOf(c.file).rfind(c.firstLine, 0), 0u) << contentsOf(c.file);
    }
}

TEST_F(VibrationsWindowTest, ChargesLabelTheAtomsAsPrintedAndColourThem) {
    REQUIRE_SHARED_FILE(mopacChargesFile);
    open(mopacChargesFile);
    const Molecule& m = *appState.session.molecule;
    ASSERT_EQ(m.atoms.size(), 3u);
    ASSERT_LT(m.atoms[0].charge, 0.0) << "water's oxygen is negative";

    // Picking a menu item toggles its setting, so picking "Charges" a second time removes the
    // labels.
    const Fl_Menu_Item* labels = main.menuBar->find_item("&Atoms/C&harges");
    const Fl_Menu_Item* colours = main.menuBar->find_item("&Atoms/Charge co&lours");
    ASSERT_NE(labels, nullptr);
    ASSERT_NE(colours, nullptr);
    main.menuBar->picked(labels);
    Scene scene = currentScene(appState.session);
    ASSERT_NE(scene.atomLabels, nullptr);
    // The file prints -0.648660, 0.324465 and 0.324195 (lines 183-185).
    const char* const printed[] = {"-0.649", "0.324", "0.324"};
    ASSERT_EQ(scene.atomLabels->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ((*scene.atomLabels)[i], printed[i]) << "atom " << i;
    EXPECT_EQ(scene.atomColours, nullptr);

    main.menuBar->picked(colours);
    scene = currentScene(appState.session);
    ASSERT_NE(scene.atomColours, nullptr);
    // The colour runs from full red for the most negative atom to blue for positive ones.
    const auto& oxygen = (*scene.atomColours)[0];
    EXPECT_EQ(oxygen[0], 1.0f);
    EXPECT_EQ(oxygen[2], 0.0f) << "the most negative atom is full red";
    const auto& hydrogen = (*scene.atomColours)[1];
    EXPECT_EQ(hydrogen[2], 1.0f) << "positive atoms are blue";
    EXPECT_LT(hydrogen[0], 1.0f);
    // The labels are switched off before counting pixels, because blue labels would count as
    // bluish.
    main.menuBar->picked(labels);
    EXPECT_EQ(currentScene(appState.session).atomLabels, nullptr);
    // On screen, without the (blue) labels: the white hydrogens turn blue with the switch, and
    // back without it.
    auto bluish = [](float r, float g, float b) { return b - r > 0.3f && b - g > 0.3f; };
    // With charge colours on, more than 50 pixels are bluish. With them off, fewer than a quarter
    // of that count remain.
    const int withColours = countPixels(*main.view, bluish);
    main.menuBar->picked(colours);
    EXPECT_GT(withColours, 50);
    EXPECT_LT(countPixels(*main.view, bluish), withColours / 4);
}

// Gaussian prints forces, GAMESS the gradient; the arrows show the force of the block printed
// for the shown geometry, and none on a geometry without one (the last of an optimisation).
TEST_F(VibrationsWindowTest, ForceArrowsShowEachFramesForce) {
    // GAMESS prints the gradient, which is minus the force, so its expected arrows flip sign.
    const struct {
        std::string file;
        double sign;
    } cases[] = {{gaussianFile, 1.0},
                 {realData + "/Gaussian/dvb_gopt.out", 1.0},
                 {realData + "/GAMESS/dvb_gopt_a.out", -1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        REQUIRE_SHARED_FILE(c.file);
        open(c.file);
        const Molecule& m = *appState.session.molecule;
        ASSERT_EQ(m.forces.size(), m.atoms.size());
        vibrationPanel(appState.session).forces->value(1);
        // With a scale of 1000, each arrow's x is sign times 1000 times the frame's force x.
        vibrationPanel(appState.session).forceScale->value(1000.0);
        int framesWithArrows = 0;
        for (std::size_t k = 0; k < m.frames.size(); ++k) {
            showFrame(appState.session, k);
            const Scene scene = currentScene(appState.session);
            const auto& forces = m.frames[k].forces;
            // A frame without a force block must draw no force arrows. At least one frame of each
            // file has arrows.
            if (forces.empty()) {
                EXPECT_EQ(scene.forceArrows.vectors, nullptr) << "frame " << k;
                continue;
            }
            ++framesWithArrows;
            ASSERT_NE(scene.forceArrows.vectors, nullptr);
            ASSERT_EQ(scene.forceArrows.vectors->size(), m.atoms.size());
            for (std::size_t i = 0; i < m.atoms.size(); ++i)
                EXPECT_NEAR((*scene.forceArrows.vectors)[i].x, c.sign * 1000.0 * forces[i].x, 1e-9);
        }
        EXPECT_GT(framesWithArrows, 0);
        // Clearing the check box, without its callback, removes the arrows from the next scene.
        vibrationPanel(appState.session).forces->value(0);
        EXPECT_EQ(currentScene(appState.session).forceArrows.vectors, nullptr);
    }
}

// --- the command line -------------------------------------------------------------------

int runProgram(std::vector<std::string> words) {
    // argv[0] is the program name, as usage messages expect, and the list ends with a null
    // pointer. `words` is a local copy that lives through the whole run, so the pointers into it
    // stay valid.
    words.insert(words.begin(), "quilleron");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return runViewer(static_cast<int>(words.size()), argv.data());
}

// Polls every 0.02 s until the session's view exists, is shown and has a valid GL context, then
// runs `action` once. The plain function pointer travels through the timeout's void* argument.
void whenShown(void (*action)()) {
    struct Poll {
        static void check(void* data) {
            if (appState.session.view && appState.session.view->shown() &&
                appState.session.view->valid())
                reinterpret_cast<void (*)()>(data)();
            else
                Fl::repeat_timeout(0.02, check, data);
        }
    };
    Fl::add_timeout(0.02, Poll::check, reinterpret_cast<void*>(action));
}

// The threadsafe death-test style re-runs the test binary for each child. detect_leaks=0 is
// appended to ASAN_OPTIONS for it, joined by ':' only when options are already set. For example,
// an empty value gives "detect_leaks=0", and "a=1" gives "a=1:detect_leaks=0".
class ModeOptionDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string childOptions = std::string(options ? options : "") +
                                         (options && *options ? ":" : "") + "detect_leaks=0";
        setenv("ASAN_OPTIONS", childOptions.c_str(), 1);
    }
};

TEST_F(ModeOptionDeathTest, ModeOptionOpensTheFileWithThatModeAnimating) {
    REQUIRE_DISPLAY();
    REQUIRE_SHARED_FILE(gaussianFile);
    // The child exits 42 once the shown window animates the mode whose number is 7 and names it in
    // the title. It exits 43 if anything differs, and 99 if runProgram returns without the check
    // ever running.
    EXPECT_EXIT(
        {
            whenShown([] {
                const Molecule* m = appState.session.molecule;
                const long k = selectedMode(appState.session);
                const bool right =
                    m && k >= 0 && m->modes[static_cast<std::size_t>(k)].number == 7 &&
                    isAnimatingMode(appState.session) &&
                    std::string(appState.session.mainWindow->label()).find("mode 7: ") !=
                        std::string::npos;
                std::exit(right ? 42 : 43);
            });
            runProgram({"--mode", "7", gaussianFile});
            std::exit(99);
        },
        ::testing::ExitedWithCode(42), "");
}

TEST_F(ModeOptionDeathTest, ModeOptionMistakesEndBeforeAnyWindowOpens) {
    // The mistakes are a missing value, zero, a non-number, no file and two files. Each must exit
    // with status 2 and print the usage line. The brackets are escaped because the expected
    // message is a regular expression.
    const std::vector<std::vector<std::string>> mistakes = {{"--mode"},
                                                            {"--mode", "0", "a.out"},
                                                            {"--mode", "x", "a.out"},
                                                            {"--mode", "3"},
                                                            {"--mode", "3", "a.out", "b.out"}};
    for (const auto& words : mistakes)
        EXPECT_EXIT(std::exit(runProgram(words)), ::testing::ExitedWithCode(2),
                    "usage: quilleron \\[--follow\\] \\[--mode M\\] \\[FILE\\]");
}

} // namespace
