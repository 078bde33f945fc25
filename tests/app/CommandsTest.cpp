// The commands on the real main window: opening files, the Quality dialog, the About page,
// the rotation sliders and the zoom roller, the measurement buttons and the orientation
// entries.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Hor_Slider.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Slider.H>

#include "AppTestSupport.h"
#include "app/ExportImage.h"
#include "app/Frames.h"
#include "model/ElementTable.h"
#include "model/Molecule.h"
#include "tests/support/TempFile.h"
#include "view/MoleculeView.h"
#include "view/PngImage.h"

namespace {

// The data files come from the TEST_DATA_DIR path given at build time. The tests below need
// water.xyz to hold three atoms with oxygen first, and measure.xyz to hold five: O, C, C, Cl, H.
const std::string waterFile = TEST_DATA_DIR "/water.xyz";
const std::string measureFile = TEST_DATA_DIR "/measure.xyz";

// Walks the toolkit's window list and returns the first window whose label matches exactly.
// Unlabelled windows are skipped, and null means no such window, which the chooser test uses to
// check that the dialog has closed.
Fl_Window* shownWindowLabelled(const char* label) {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->label() && std::strcmp(w->label(), label) == 0)
            return w;
    return nullptr;
}

// Runs `step` from inside the nested event loop of a dialog command, once the dialog is up.
struct DialogDriver {
    // Returns true once it has acted. Until then fire tries it again every 10 ms, up to 200
    // attempts (about two seconds). If every attempt fails, done stays false and the test's
    // assertion on done reports that the dialog never showed.
    std::function<bool()> step; // false: not ready yet, try again
    int attempts = 0;
    bool done = false;

    // A timer callback. It runs inside whichever event loop is waiting, including a modal dialog's
    // nested loop, so step can reach the dialog's widgets while the command that opened it has not
    // yet returned.
    static void fire(void* data) {
        auto* driver = static_cast<DialogDriver*>(data);
        if (driver->step())
            driver->done = true;
        else if (++driver->attempts < 200)
            Fl::repeat_timeout(0.01, fire, data);
    }
    // Call this before the command that opens the dialog, because that command blocks in its own
    // loop until the dialog closes. The driver must live until then, since the timer holds its
    // address.
    void arm() { Fl::add_timeout(0.01, fire, this); }
};

using Block = std::array<float, 9>; // row-major 3x3

// Reads view.rotation as a column-major 4x4 (element col*4+row) and copies its upper-left 3x3 in
// row-major order. For example, b[1] (row 0, column 1) comes from rotation[4].
Block rotationBlock(const MoleculeView& view) {
    Block b{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            b[static_cast<std::size_t>(row * 3 + col)] = view.rotation[col * 4 + row];
    return b;
}

// The right-handed rotation by `degrees` about a coordinate axis.
Block rightHanded(char axis, double degrees) {
    // Converts degrees to radians. For 90 degrees, c is close to 0 in float and s is 1.
    const auto c = static_cast<float>(std::cos(degrees * M_PI / 180.0));
    const auto s = static_cast<float>(std::sin(degrees * M_PI / 180.0));
    // Any axis other than 'x' or 'y' gives the rotation about z. In each matrix the two turned
    // coordinates follow new = c*old1 - s*old2, so positive angles turn counter-clockwise seen
    // from the axis tip.
    switch (axis) {
    case 'x':
        return {1, 0, 0, 0, c, -s, 0, s, c};
    case 'y':
        return {c, 0, s, 0, 1, 0, -s, 0, c};
    default:
        return {c, -s, 0, s, c, 0, 0, 0, 1};
    }
}

// The row-major 3x3 product a·b. The slider test puts the turn on the left of the starting block,
// product(R, start), so the turn is applied after the existing orientation.
Block product(const Block& a, const Block& b) {
    Block p{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t k = 0; k < 3; ++k)
                p[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
    return p;
}

// Compares all nine entries to within 1e-5, which leaves room for float rounding in the composed
// rotations. A mismatch is reported by row and column.
void expectBlockNear(const Block& actual, const Block& expected) {
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5) << "element " << i / 3 << "," << i % 3;
}

// --- File/Open ---------------------------------------------------------------------------

TEST_F(MainWindowTest, OpeningAFileReplacesTheMoleculeFitsTheViewAndKeepsTheRest) {
    // Before the open, the test turns the view, notes the roller, and sets marks and atom
    // numbering, so that it can check which of these survive replacing the molecule.
    main.xRotation->value(40);
    main.xRotation->do_callback();
    const double zoom = main.zoom->value();
    appState.session.marks = {7, 3, 9, 0};
    appState.session.display.showNumbers = 1;

    ASSERT_TRUE(openFile(appState.session, waterFile));
    EXPECT_EQ(appState.session.fileName, waterFile);
    ASSERT_EQ(appState.session.molecule->atoms.size(), 3u);
    EXPECT_EQ(appState.session.molecule->atoms[0].atomicNumber, 8);
    // Water's two O–H bonds must exist right after openFile returns, without waiting for a
    // repaint.
    EXPECT_EQ(appState.session.molecule->bonds.size(), 2u) << "bonds perceived after the read";
    // Fitted to water: a tenth more than half its drawn width, from the outside of one
    // hydrogen's sphere to the other's.
    EXPECT_NEAR(main.view->scale, 1.1 * (0.757 + ElementTable::ballRadius(1) / 2), 1e-6);

    // The new file is shown face-on along its axis of least spread (water's plane, x = 0),
    // its longest axis (H to H, along y) across the view.
    const Block turned = rotationBlock(*main.view);
    // eye(a, row) is one row of the rotated coordinates of atom a. Equal row-2 values for all
    // three atoms put the molecular plane face-on, and equal row-1 values for the hydrogens put
    // H–H along row 0.
    auto eye = [&turned](const Atom& a, std::size_t row) {
        return turned[row * 3] * a.x + turned[row * 3 + 1] * a.y + turned[row * 3 + 2] * a.z;
    };
    const auto& atoms = appState.session.molecule->atoms;
    EXPECT_NEAR(eye(atoms[0], 2), eye(atoms[1], 2), 1e-5);
    EXPECT_NEAR(eye(atoms[1], 2), eye(atoms[2], 2), 1e-5);
    EXPECT_NEAR(eye(atoms[1], 1), eye(atoms[2], 1), 1e-5);
    // The hydrogens sit 0.757 on either side of the oxygen's axis, so they lie 1.514 apart along
    // row 0. The absolute value is taken because either hydrogen may end up first.
    EXPECT_NEAR(std::fabs(eye(atoms[1], 0) - eye(atoms[2], 0)), 2 * 0.757, 1e-5);
    // The slider still reads 40 even though the view's rotation was reset to the new file's axes.
    EXPECT_EQ(main.xRotation->value(), 40.0);
    EXPECT_EQ(main.zoom->value(), zoom) << "the roller keeps its position";
    // The marks are kept as they were, although indices 7 and 9 lie past water's three atoms. The
    // stale-marks test checks that such marks are never used.
    EXPECT_EQ(appState.session.marks, (std::array<int, 4>{7, 3, 9, 0}));
    EXPECT_EQ(appState.session.display.showNumbers, 1);
    settle();
}

// A file that gives nothing, a folder or a device: one line that names the file and what
// failed, and nothing else changes. The shown document (here a computed result not saved
// yet) stays with its title and summary, Reload and Follow keep their file, and the recent
// files take nothing in.
TEST_F(MainWindowTest, AFailedOpenSaysWhyInOneLineAndKeepsTheShownDocument) {
    // One file is a log with no geometry in it. The other has valid xyz text but a .txt ending, so
    // the open fails because of its ending, not its content.
    const TempFile noGeometry("empty.log", "Entering Link 1\n Normal termination\n");
    const TempFile noReader("notes.txt", "3\n\nO 0 0 0\n");
    // The folder case uses the temp file's own directory, found by cutting its path at the last
    // slash.
    const std::string folder = noGeometry.path().substr(0, noGeometry.path().rfind('/'));
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {TEST_DATA_DIR "/no-such-file.xyz",
         "Could not open '" TEST_DATA_DIR "/no-such-file.xyz': No such file or directory.\n"},
        {folder, "Could not open '" + folder + "': it is a folder.\n"},
        {"/dev/null", "Could not open '/dev/null': it is no regular file.\n"},
        {noGeometry.path(),
         "Could not read '" + noGeometry.path() +
             "': no geometry found in it (Quilleron reads the outputs of Gaussian, GAMESS, "
             "MOPAC, ORCA, Q-Chem, Psi4, NWChem and xtb).\n"},
        {noReader.path(), "Could not open '" + noReader.path() +
                              "': its ending names no format Quilleron reads (xyz, mol, out, log, "
                              "gms, mop, molden, fchk, ...).\n"},
    };
    Session& session = appState.session;
    // Setting the flag lets the loop check that a failed open leaves the computed-document state
    // untouched as well.
    session.computedDocument = true;
    const Molecule* shown = session.molecule;
    const std::size_t atoms = shown->atoms.size();
    const std::string fileName = session.fileName, title = session.title;
    const std::string summary = panelSummary();
    ASSERT_GT(atoms, 0u);
    // Each case compares the whole appended text with one line, so any extra output fails the
    // test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string panelBefore = panelText();
        EXPECT_FALSE(openAndRemember(session, c.path));
        EXPECT_EQ(appendedSince(panelBefore), c.line);
        EXPECT_EQ(session.molecule, shown);
        EXPECT_EQ(session.molecule->atoms.size(), atoms);
        EXPECT_TRUE(session.computedDocument);
        EXPECT_EQ(session.fileName, fileName);
        EXPECT_EQ(session.title, title);
        EXPECT_STREQ(main.window->label(), title.c_str());
        EXPECT_EQ(panelSummary(), summary);
        // The recent-files list lives in the fixture's fresh folder, so an empty list shows that
        // no failed path was added.
        EXPECT_TRUE(session.recentFiles.files.empty());
        settle();
    }
    // Reload reads the file that was shown, not the last name tried.
    session.computedDocument = false;
    const Fl_Menu_Item* reload = main.menuBar->find_item("&File/Re&load");
    ASSERT_NE(reload, nullptr);
    main.menuBar->picked(reload);
    EXPECT_EQ(session.fileName, fileName);
    EXPECT_EQ(session.molecule->atoms.size(), atoms);

    // With Follow on, the follower stays on the shown file.
    setFollowing(session, true);
    // Compares pointers: after each failed open the very same follower object must remain, not a
    // new one made for the tried path.
    const FollowedFile* follower = session.followed.get();
    ASSERT_NE(follower, nullptr);
    const Molecule* followed = session.molecule;
    for (const auto& c : cases) {
        SCOPED_TRACE("following; " + c.path);
        EXPECT_FALSE(openAndRemember(session, c.path));
        EXPECT_EQ(session.followed.get(), follower);
        EXPECT_EQ(session.molecule, followed);
        settle();
    }
    setFollowing(session, false);

    // Once Follow is off, an ordinary open still succeeds, so the failed attempts left nothing in
    // a stuck state.
    ASSERT_TRUE(openFile(session, waterFile));
    EXPECT_EQ(session.molecule->atoms.size(), 3u);
}

TEST_F(MainWindowTest, OpeningAnXyzFileClearsBondsOffAndItsCheckMark) {
    // Bonds/Off is a toggle whose value() is its check mark. The open must reset both the setting
    // and the mark, or the next pick would toggle the wrong way.
    const Fl_Menu_Item* bondsOff = main.menuBar->find_item("&Bonds/&Off");
    ASSERT_NE(bondsOff, nullptr);
    main.menuBar->picked(bondsOff);
    ASSERT_EQ(appState.session.display.bondsOff, 1);
    ASSERT_NE(bondsOff->value(), 0);

    ASSERT_TRUE(openFile(appState.session, waterFile));
    EXPECT_EQ(appState.session.display.bondsOff, 0);
    EXPECT_EQ(bondsOff->value(), 0);
    main.menuBar->picked(bondsOff); // the next use switches bonds off again, as its mark says
    EXPECT_EQ(appState.session.display.bondsOff, 1);
    EXPECT_NE(bondsOff->value(), 0);
}

// Paths are as long as the system allows: a file 300 characters deep opens like any other.
TEST_F(MainWindowTest, PathsLongerThan255CharactersOpen) {
    // Copies water.xyz byte for byte under two 120-character folders. TempFile is given the
    // relative name, and its full path ends up longer than 255 characters.
    std::ifstream water(waterFile);
    const std::string contents((std::istreambuf_iterator<char>(water)),
                               std::istreambuf_iterator<char>());
    const TempFile deep(std::string(120, 'a') + "/" + std::string(120, 'b') + "/water.xyz",
                        contents);
    ASSERT_GT(deep.path().size(), 255u);
    const std::string panelBefore = panelText();
    EXPECT_TRUE(openFile(appState.session, deep.path()));
    EXPECT_EQ(appState.session.fileName, deep.path());
    EXPECT_EQ(appState.session.molecule->atoms.size(), 3u);
    // A successful open adds nothing below the summary, and panelText already strips the summary.
    EXPECT_EQ(appendedSince(panelBefore), "");
}

// The real chooser, driven through its own widgets: the name typed into its input and OK.
TEST_F(MainWindowTest, ChooserOpensTheChosenFileAndACancelledChooserKeepsIt) {
    // Looked up at each use: the toolkit moves a menu bar's items to a new array when
    // another menu (the chooser's own) adds items.
    const auto chooseOpen = [this] {
        const Fl_Menu_Item* open = main.menuBar->find_item("&File/&Open");
        ASSERT_NE(open, nullptr);
        main.menuBar->picked(open);
    };

    std::string filterLabels;
    // The step collects the filter labels joined with '|'. It then types the path into the file
    // input and presses the return button, just as a user would.
    DialogDriver choose{[&] {
        Fl_Window* chooser = shownWindowLabelled("Open File");
        if (!chooser)
            return false;
        auto* input = findChild<Fl_File_Input>(chooser);
        auto* ok = findChild<Fl_Return_Button>(chooser);
        if (!input || !ok)
            return false;
        if (auto* filters = findChild<Fl_Choice>(chooser))
            for (int i = 0; i < filters->size(); ++i)
                if (const char* text = filters->text(i))
                    filterLabels += std::string(text) + "|";
        input->value(measureFile.c_str());
        ok->do_callback();
        return true;
    }};
    // Arm the driver before picking the entry, because picked() stays inside the chooser's loop
    // until the driver's OK closes it.
    choose.arm();
    chooseOpen();
    ASSERT_TRUE(choose.done) << "the chooser never showed";
    EXPECT_EQ(appState.session.fileName, measureFile);
    ASSERT_EQ(appState.session.molecule->atoms.size(), 5u);
    EXPECT_NE(filterLabels.find("XYZ Files (*.{xyz,mol})|"), std::string::npos) << filterLabels;
    EXPECT_NE(filterLabels.find("OUT Files (*.{out,log,gms,mop})|"), std::string::npos)
        << filterLabels;
    EXPECT_EQ(shownWindowLabelled("Open File"), nullptr) << "the chooser is gone";

    // The pointer is kept so the test can check that a cancelled chooser neither replaces nor
    // re-reads the molecule.
    const Molecule* kept = appState.session.molecule;
    DialogDriver cancel{[&] {
        Fl_Window* chooser = shownWindowLabelled("Open File");
        if (!chooser)
            return false;
        auto* button = findChild<Fl_Button>(chooser, "Cancel");
        if (!button)
            return false;
        button->do_callback();
        return true;
    }};
    cancel.arm();
    chooseOpen();
    ASSERT_TRUE(cancel.done);
    EXPECT_EQ(appState.session.molecule, kept);
    EXPECT_EQ(appState.session.fileName, measureFile);
    EXPECT_EQ(appState.session.molecule->atoms.size(), 5u);
}

// --- Render/Quality ----------------------------------------------------------------------

TEST_F(MainWindowTest, QualityDialogAppliesTheSliderAtOnceAndCancelRestoresIt) {
    // The cases fit atom detail = 3.2 × quality and bond detail = 1.6 × quality, rounded down,
    // with the slider value cut to a whole number. For example, 7.6 gives quality 7, then 22.4 →
    // 22 and 11.2 → 11.
    struct Case {
        double slider;
        double quality;
        int atomDetail, bondDetail;
        const char* button;
    };
    // The order matters. Each case opens with whatever quality the previous Ok left, and the last
    // Ok leaves 10, which is checked after the loop.
    const Case cases[] = {
        {5, 5, 16, 8, "Cancel"}, {1, 1, 3, 1, "Cancel"}, {20, 20, 64, 32, "Ok"},
        {7.6, 7, 22, 11, "Ok"},  {10, 10, 32, 16, "Ok"},
    };
    const Fl_Menu_Item* entry = main.menuBar->find_item("&Render/&Quality");
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slider) + " then " + c.button);
        const double opened = appState.session.quality;
        const int atomBefore = appState.session.display.atomDetail,
                  bondBefore = appState.session.display.bondDetail;
        // These values are read after the slider moves but before the button is pressed, to show
        // that a change applies while the dialog is still open.
        double during = 0;
        int atomDuring = 0, bondDuring = 0;
        DialogDriver drive{[&] {
            Fl_Window* dialog = appState.session.qualityDialog;
            if (!dialog || !dialog->shown())
                return false;
            EXPECT_EQ(dialog->w(), 300);
            EXPECT_EQ(dialog->h(), 100);
            EXPECT_TRUE(dialog->modal());
            auto* slider = findChild<Fl_Hor_Slider>(dialog, "Quality:");
            auto* button = findChild<Fl_Button>(dialog, c.button);
            if (!slider || !button)
                return false;
            EXPECT_EQ(slider->value(), opened);
            EXPECT_EQ(slider->minimum(), 1.0);
            EXPECT_EQ(slider->maximum(), 20.0);
            // With FL_WHEN_CHANGED the slider's callback runs on every movement, not only when the
            // mouse is released.
            EXPECT_EQ(slider->when(), FL_WHEN_CHANGED);
            EXPECT_EQ(slider->x(), 0);
            EXPECT_EQ(slider->y(), 25);
            EXPECT_EQ(slider->w(), 300);
            EXPECT_EQ(slider->h(), 30);
            slider->value(c.slider);
            slider->do_callback();
            during = appState.session.quality;
            atomDuring = appState.session.display.atomDetail;
            bondDuring = appState.session.display.bondDetail;
            button->do_callback();
            return true;
        }};
        drive.arm();
        main.menuBar->picked(entry);
        ASSERT_TRUE(drive.done);
        EXPECT_EQ(during, c.quality);
        EXPECT_EQ(atomDuring, c.atomDetail);
        EXPECT_EQ(bondDuring, c.bondDetail);
        if (std::strcmp(c.button, "Cancel") == 0) {
            EXPECT_EQ(appState.session.quality, opened);
            EXPECT_EQ(appState.session.display.atomDetail, atomBefore);
            EXPECT_EQ(appState.session.display.bondDetail, bondBefore);
        } else {
            EXPECT_EQ(appState.session.quality, c.quality);
            EXPECT_EQ(appState.session.display.atomDetail, c.atomDetail);
            EXPECT_EQ(appState.session.display.bondDetail, c.bondDetail);
        }
        // The dialog pointer is cleared once the dialog closes, whether by Ok or by Cancel.
        EXPECT_EQ(appState.session.qualityDialog, nullptr);
    }
    EXPECT_EQ(appState.session.quality, 10.0);
    EXPECT_EQ(appState.session.display.atomDetail, 32);
    EXPECT_EQ(appState.session.display.bondDetail, 16);
}

// --- Rotation sliders and zoom -----------------------------------------------------------

TEST_F(MainWindowTest, EachSliderTurnsTheViewByItsMovementAboutItsScreenAxis) {
    // Each case pairs a slider with the screen axis it turns about: the X slider turns about the
    // screen's y axis and the Y slider about x. It also points at the session's current and
    // previous angles.
    struct Case {
        const char* name;
        Fl_Slider* slider;
        char screenAxis;
        const double* current;
        const double* previous;
    };
    const Case cases[] = {
        {"X", main.xRotation, 'y', &appState.session.rotationX,
         &appState.session.previousRotationX},
        {"Y", main.yRotation, 'x', &appState.session.rotationY,
         &appState.session.previousRotationY},
        {"Z", main.zRotation, 'z', &appState.session.rotationZ,
         &appState.session.previousRotationZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From the view caffeine opened in.
        const Block start = rotationBlock(*main.view);

        // Moving from 30 to 75 must give R(75)·start, which is R(45) applied to the 30-degree
        // result, so each move turns by the change from the previous value. Going back to 0
        // restores start exactly.
        c.slider->value(30);
        c.slider->do_callback();
        // turn(axis, -30): the molecule turns right-handed by +30 about the screen axis.
        expectBlockNear(rotationBlock(*main.view), product(rightHanded(c.screenAxis, 30), start));
        EXPECT_EQ(*c.current, 30.0);
        EXPECT_EQ(*c.previous, 30.0);

        c.slider->value(75);
        c.slider->do_callback();
        expectBlockNear(rotationBlock(*main.view), product(rightHanded(c.screenAxis, 75), start));

        c.slider->value(0);
        c.slider->do_callback();
        expectBlockNear(rotationBlock(*main.view), start);
        EXPECT_EQ(*c.current, 0.0);
        EXPECT_EQ(*c.previous, 0.0);
    }
}

TEST_F(MainWindowTest, ZoomRollerSetsTheScaleAndNeverEmptiesTheVolume) {
    main.zoom->value(3.5);
    main.zoom->do_callback();
    EXPECT_EQ(main.view->scale, 3.5);
    settle();

    // A zoom of zero is not taken as given: the scale stays above zero and the roller is set back
    // to the scale actually used.
    main.zoom->value(0.0);
    main.zoom->do_callback();
    EXPECT_GT(main.view->scale, 0.0);
    EXPECT_EQ(main.zoom->value(), main.view->scale);
    settle();
}

// --- Measurement buttons -----------------------------------------------------------------

struct Measurement {
    // The marks are zero-based atom indices and are printed one-based, so mark 0 is atom 1. button
    // is a member pointer, so one table of cases can press any of the fixture window's four
    // buttons.
    std::array<int, 4> marks;
    Fl_Button* MainWindow::*button;
    const char* line;
    const char* diagnostic; // on standard output
};

struct Pressed {
    std::string panelBefore;
    std::string printed; // on standard output
};

// Sets the case's marks and presses its button.
Pressed press(MainWindow& main, const Measurement& c) {
    appState.session.marks = c.marks;
    Pressed result;
    result.panelBefore = panelText();
    // Uses gtest's internal capture of standard output to catch the diagnostics that some buttons
    // print alongside their panel line.
    testing::internal::CaptureStdout();
    (main.*c.button)->do_callback();
    result.printed = testing::internal::GetCapturedStdout();
    return result;
}

TEST_F(MainWindowTest, MeasurementButtonsAppendTheirLinesForKnownGeometry) {
    ASSERT_TRUE(openFile(appState.session, measureFile));
    // The Z-matrix line gives the atom's symbol and number, then each reference atom with the
    // distance, angle and dihedral. With the marks reversed, Cl04 lies 2.2361 from atom 3, which
    // is sqrt(5) and matches Length(4, 3) = 2.236068.
    const Measurement cases[] = {
        // Initial marks: atoms 1, 2, 3, 4.
        {{0, 1, 2, 3}, &MainWindow::lengthButton, "Length(  1,  2) =     1.500000\n", ""},
        {{0, 1, 2, 3}, &MainWindow::angleButton, "Angle (  1,  2,  3) =    90.000000\n", ""},
        {{0, 1, 2, 3}, &MainWindow::dihedralButton, "Dihedr(  1,  2,  3,  4) =   153.434949\n", ""},
        {{0, 1, 2, 3},
         &MainWindow::zMatrixButton,
         "O01    2 1.5000    3  90.000    4  153.435\n",
         ""},
        {{3, 2, 1, 0},
         &MainWindow::zMatrixButton,
         "Cl04    3 2.2361    2  90.000    1  153.435\n",
         ""},
        {{3, 2, 1, 0}, &MainWindow::lengthButton, "Length(  4,  3) =     2.236068\n", ""},
        // The same atom twice.
        {{0, 0, 1, 2}, &MainWindow::lengthButton, "Length(  1,  1) =     0.000000\n", ""},
        {{0, 0, 1, 2},
         &MainWindow::angleButton,
         "Angle (  1,  1,  2) =     0.000000\n",
         "Atoms on single line: 1 and 1\n"},
        // Atoms 1, 2 and 5 on one line.
        {{0, 1, 4, 2}, &MainWindow::angleButton, "Angle (  1,  2,  5) =   180.000000\n", ""},
        {{0, 1, 4, 2},
         &MainWindow::dihedralButton,
         "Dihedr(  1,  2,  5,  3) =     0.000000\n",
         "Error in dihedral (1,2,5,3)\n"},
    };
    // The degenerate cases still append one panel line with a value: a repeated atom gives length
    // 0 and angle 0, and collinear atoms give dihedral 0. Only the printed diagnostic tells these
    // cases apart.
    for (const Measurement& c : cases) {
        SCOPED_TRACE(c.line);
        const Pressed pressed = press(main, c);
        EXPECT_EQ(appendedSince(pressed.panelBefore), c.line);
        EXPECT_EQ(pressed.printed, c.diagnostic);
        EXPECT_EQ(appState.session.marks, c.marks) << "buttons leave the marks alone";
    }
}

TEST_F(MainWindowTest, StaleMarksAfterOpeningASmallerFileAreNeverUsed) {
    // Marks set as if picked in caffeine. Index 20 (atom 21) and index 3 (atom 4) lie past water's
    // three atoms, so each button whose marks reach them must refuse with a line naming the mark.
    appState.session.marks = {20, 1, 2, 3}; // picked in caffeine
    ASSERT_TRUE(openFile(appState.session, waterFile));
    // The angle case uses marks 1–3 only and so still works. At the middle mark, a hydrogen of the
    // symmetric molecule, the angle comes out at 37.743752 degrees.
    const Measurement cases[] = {
        {{20, 1, 2, 3},
         &MainWindow::lengthButton,
         "Mark 1 (atom 21) is not an atom of this molecule (3 atoms); pick again.\n",
         ""},
        {{0, 1, 2, 3}, &MainWindow::angleButton, "Angle (  1,  2,  3) =    37.743752\n", ""},
        {{0, 1, 2, 3},
         &MainWindow::dihedralButton,
         "Mark 4 (atom 4) is not an atom of this molecule (3 atoms); pick again.\n",
         ""},
        {{0, 1, 2, 3},
         &MainWindow::zMatrixButton,
         "Mark 4 (atom 4) is not an atom of this molecule (3 atoms); pick again.\n",
         ""},
    };
    for (const Measurement& c : cases) {
        SCOPED_TRACE(c.line);
        const Pressed pressed = press(main, c);
        EXPECT_EQ(pressed.printed, c.diagnostic);
        EXPECT_EQ(appendedSince(pressed.panelBefore), c.line);
    }

    // The orientation and the drawing of marks must not reach past the atoms either.
    appState.session.marks = {20, 21, 22, 23};
    // All four marks are out of range and showMarked is on. The Z-Matrix orientation must leave
    // every coordinate unchanged, and the repaint in settle must not read past the atoms.
    appState.session.display.showMarked = 1;
    const std::vector<Atom> atoms = appState.session.molecule->atoms;
    main.menuBar->picked(main.menuBar->find_item("&Orientation/&Z-Matrix"));
    settle();
    for (std::size_t i = 0; i < atoms.size(); ++i)
        EXPECT_EQ(appState.session.molecule->atoms[i].y, atoms[i].y);
}

// --- Orientation -------------------------------------------------------------------------

TEST_F(MainWindowTest, OrientationEntriesMoveTheAtomsAndRepaint) {
    ASSERT_TRUE(openFile(appState.session, measureFile));
    settle();
    // The marks give the origin atom, the axis atom and the plane atom. Afterwards atom 3 sits at
    // the origin, atom 4 lies on +z at sqrt(5), and atom 1 lies in the yz-plane with negative y.
    appState.session.marks = {2, 3, 0, 1}; // origin atom 3, axis atom 4, plane atom 1
    main.menuBar->picked(main.menuBar->find_item("&Orientation/&Z-Matrix"));
    EXPECT_NE(main.view->damage(), 0) << "a repaint was asked for";
    const auto& a = appState.session.molecule->atoms;
    EXPECT_NEAR(a[2].x, 0, 1e-12);
    EXPECT_NEAR(a[2].y, 0, 1e-12);
    EXPECT_NEAR(a[2].z, 0, 1e-12);
    EXPECT_NEAR(a[3].x, 0, 1e-12);
    EXPECT_NEAR(a[3].y, 0, 1e-12);
    EXPECT_NEAR(a[3].z, std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(a[0].x, 0, 1e-12);
    EXPECT_LT(a[0].y, 0);
    settle();

    main.menuBar->picked(main.menuBar->find_item("&Orientation/&Standard"));
    EXPECT_NE(main.view->damage(), 0);
    // Centre of nuclear charge at the origin: O 8, C 6, C 6, Cl 17, H 1.
    double cx = 0, cy = 0, cz = 0;
    // Sums each coordinate weighted by atomic number. The sum itself, not only the weighted mean,
    // must vanish when the centre of nuclear charge is at the origin.
    for (const Atom& atom : a) {
        cx += atom.atomicNumber * atom.x;
        cy += atom.atomicNumber * atom.y;
        cz += atom.atomicNumber * atom.z;
    }
    EXPECT_NEAR(cx, 0, 1e-9);
    EXPECT_NEAR(cy, 0, 1e-9);
    EXPECT_NEAR(cz, 0, 1e-9);
    settle();
}

} // namespace

namespace {

// --- File/Export Image -----------------------------------------------------------------------

TEST_F(MainWindowTest, ExportImageWritesThePictureAsShownAtTheGivenSize) {
    // The target file already exists, empty. The callback passed to exportImage always returns
    // true, while the second call passes none at all.
    const TempFile target("exported.png", "");
    const std::string before = panelText();
    ASSERT_TRUE(exportImage(appState.session, target.path(), 320, 200, true,
                            [](const std::string&, bool) { return true; }));
    EXPECT_EQ(appendedSince(before), "Image 320x200 exported to " + target.path() + "\n");
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(readPng(target.path(), image, error)) << error;
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 200);
    // Caffeine in the middle, a see-through corner.
    long long drawn = 0;
    // The pixels are RGBA, with alpha at offset 3. The test counts fully opaque pixels, needing
    // more than 2000 of the 64000, and expects the first pixel to be fully transparent.
    for (std::size_t p = 0; p < image.pixels.size(); p += 4)
        drawn += image.pixels[p + 3] == 255 ? 1 : 0;
    EXPECT_GT(drawn, 2000);
    EXPECT_EQ(image.pixels[3], 0);

    // A folder that does not exist: nothing written, one line that says so.
    const std::string missing = target.path() + ".d/none/x.png";
    const std::string earlier = panelText();
    EXPECT_FALSE(exportImage(appState.session, missing, 100, 100, false, nullptr));
    // rfind with position 0 checks that the line starts with the prefix. The reason after it is
    // left open.
    EXPECT_EQ(appendedSince(earlier).rfind("Image not exported to " + missing + ": ", 0), 0u);
}

// Save Geometry, Save Frames and Export Image through their own dialogs: an existing file,
// the open one above all, is written over only after the one question, and Cancel keeps it.
TEST_F(MainWindowTest, SavingAndExportingAskBeforeWritingOverAFile) {
    Session& session = appState.session;
    // A copy of water.xyz in a temp file, so that writing over the open file never touches the
    // test data.
    const TempFile water("water.xyz", contentsOf(waterFile));
    ASSERT_TRUE(openFile(session, water.path()));
    const TempFile frames("frames.xyz", "earlier frames\n");
    const TempFile picture("picture.png", "an earlier picture");
    // Each command callback is called directly with the session as its user data. written is how
    // the new content starts: "3\n" is the atom count of the xyz output, and the other is the PNG
    // signature.
    const struct {
        const char* name;
        void (*command)(Fl_Widget*, void*);
        std::string file;
        std::string question;
        const char* written; // how the new content starts
    } cases[] = {
        {"Save Geometry over the open file", saveGeometryCallback, water.path(),
         water.path() + " is the file that is open.\nWrite over it?", "3\n"},
        {"Save Frames", saveFramesCallback, frames.path(),
         frames.path() + " exists.\nWrite over it?", "3\n"},
        {"Export Image", exportImageCallback, picture.path(),
         picture.path() + " exists.\nWrite over it?", "\x89PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = contentsOf(c.file);
        const std::string panelBefore = panelText();
        {
            // Scoped in a block so that its destructor removes the timer before the next run. Left
            // at its default, the answer is Cancel.
            DialogAnswers answers;
            answers.file = c.file;
            c.command(nullptr, &session);
            EXPECT_EQ(answers.questions, std::vector<std::string>{c.question});
        }
        EXPECT_EQ(contentsOf(c.file), before);
        // After Cancel the file keeps its bytes, and the panel gains exactly one "Not saved" line
        // naming it.
        EXPECT_EQ(appendedSince(panelBefore), "Not saved: '" + c.file + "' was kept as it was.\n");
        {
            DialogAnswers answers;
            answers.file = c.file;
            answers.answer = "Write over it";
            c.command(nullptr, &session);
            EXPECT_EQ(answers.questions.size(), 1u);
        }
        // After "Write over it" the file starts with the new content.
        EXPECT_EQ(contentsOf(c.file).rfind(c.written, 0), 0u);
    }
}

} // namespace
