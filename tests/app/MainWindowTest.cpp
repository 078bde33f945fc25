// The main window as built at start: its widgets, their places and settings, the menu, and
// the shutdown.
// The test framework before the toolkit headers that bring in X11 and its macros.
#include "AppTestSupport.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <FL/Fl_Button.H>
#include <FL/Fl_Help_Dialog.H>
#include <FL/Fl_Hor_Slider.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Display.H>

#include "LayoutProbe.h"
#include "MoleculeProbe.h"
#include "app/Frames.h"
#include "tests/support/TempFile.h"
#include "view/MoleculeView.h"

namespace {

// Counts the windows the toolkit lists as shown by walking its first-to-next chain, so a test can
// tell whether a command added a window.
int shownWindows() {
    int count = 0;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        ++count;
    return count;
}

// A null expected label means the widget must carry no label at all; otherwise the label must
// exist before its text is compared, and the ASSERT returns from this helper only, leaving the
// calling test to run on.
void expectLabel(const char* actual, const char* expected, const char* name) {
    if (!expected) {
        EXPECT_EQ(actual, nullptr) << name;
        return;
    }
    ASSERT_NE(actual, nullptr) << name;
    EXPECT_STREQ(actual, expected) << name;
}

// At the starting size the window is 1000 by 600 and is its own resizable widget, so every child
// may be stretched when it resizes.
TEST_F(MainWindowTest, TheWindowHoldsItsControlsInCreationOrder) {
    EXPECT_EQ(main.window->w(), 1000);
    EXPECT_EQ(main.window->h(), 600);
    EXPECT_EQ(main.window->resizable(), main.window);
    const struct {
        Fl_Widget* widget;
        const char* label;
    } expected[] = {
        {main.view, nullptr},
        {main.menuBar, nullptr},
        {main.xRotation, "X:"},
        {main.yRotation, "Y:"},
        {main.zRotation, "Z:"},
        {main.zoom, "Zoom:"},
        {main.lengthButton, "&Length"},
        {main.angleButton, "A&ngle"},
        {main.dihedralButton, "&Dihedral"},
        {main.zMatrixButton, "&Z-matrix"},
    };
    // Holds the last index found; each widget's index must be at least this, so the listed widgets
    // appear among the window's children in this order, with other children allowed between them.
    int at = 0;
    for (const auto& e : expected) {
        const int index = main.window->find(e.widget);
        EXPECT_GE(index, at) << (e.label ? e.label : "unlabelled");
        at = index;
        expectLabel(e.widget->label(), e.label, e.label ? e.label : "unlabelled");
    }
    // The information display is the window's last child, after every control listed above.
    EXPECT_EQ(main.window->child(main.window->children() - 1), main.information);
    expectLabel(main.information->label(), "Information:", "information");
    // The view keeps its place and size at the starting size.
    EXPECT_EQ(main.view->x(), 35);
    EXPECT_EQ(main.view->y(), 35);
    EXPECT_EQ(main.view->w(), 530);
    EXPECT_EQ(main.view->h(), 530);
}

// At the starting size and resized, every control and every label stands whole inside the
// window, and none covers another.
TEST_F(MainWindowTest, NoControlOrLabelIsCutOffOrCoveredAtAnySize) {
    // The starting size, one larger in both directions, and two that grow only the width or only
    // the height.
    const struct { int w, h; } sizes[] = {{1000, 600}, {1400, 900}, {1200, 600}, {1000, 800}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        // Keeps the window's position and changes only its size.
        main.window->resize(main.window->x(), main.window->y(), size.w, size.h);
        // Lets the toolkit finish the resize before any box is measured.
        settle();
        // Each box names what it covers in its what field, and those names appear in the failure
        // messages below.
        const std::vector<LayoutBox> boxes = layoutBoxes(*main.window);
        for (const LayoutBox& b : boxes) {
            EXPECT_GE(b.x, 0) << b.what;
            EXPECT_GE(b.y, 0) << b.what;
            EXPECT_LE(b.x + b.w, size.w) << b.what;
            EXPECT_LE(b.y + b.h, size.h) << b.what;
        }
        // Compares each unordered pair once, j always after i, so n boxes take n(n-1)/2 checks.
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const LayoutBox &a = boxes[i], &b = boxes[j];
                // A widget and its own label touch by design.
                if (b.what == "label of " + a.what)
                    continue;
                // Two boxes are apart when one lies wholly left of, right of, above or below the
                // other; edges that only meet count as apart, so a box at x 0 and width 10 and one
                // at x 10 pass.
                const bool apart =
                    a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << a.what << " and " << b.what << " overlap";
            }
    }
}

// The X slider is horizontal and reports only on release; Y and Z are vertical and report on every
// change. All three cover 0 to 360 degrees in whole steps and start at 0.
TEST_F(MainWindowTest, ControlsCarryTheirRangesStepsAndCallbackTimes) {
    struct SliderCase {
        const char* name;
        Fl_Slider* slider;
        int type;
        Fl_When when;
    };
    const SliderCase sliders[] = {
        {"X", main.xRotation, FL_HOR_SLIDER, FL_WHEN_RELEASE},
        {"Y", main.yRotation, FL_VERT_SLIDER, FL_WHEN_CHANGED},
        {"Z", main.zRotation, FL_VERT_SLIDER, FL_WHEN_CHANGED},
    };
    for (const SliderCase& s : sliders) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.slider->type(), s.type);
        EXPECT_EQ(s.slider->when(), s.when);
        EXPECT_EQ(s.slider->minimum(), 0.0);
        EXPECT_EQ(s.slider->maximum(), 360.0);
        EXPECT_EQ(s.slider->step(), 1.0);
        EXPECT_EQ(s.slider->value(), 0.0);
        // The session is each slider's user data, which is how its callback reaches the document
        // it turns.
        EXPECT_EQ(s.slider->user_data(), &appState.session);
    }

    // The zoom roller runs from 0 to 100 in tenths and reports only on release.
    EXPECT_EQ(main.zoom->type(), FL_VERTICAL);
    EXPECT_EQ(main.zoom->when(), FL_WHEN_RELEASE);
    EXPECT_EQ(main.zoom->minimum(), 0.0);
    EXPECT_EQ(main.zoom->maximum(), 100.0);
    // A step of 0.1 has no exact binary form, so it is compared with DOUBLE_EQ rather than
    // exactly.
    EXPECT_DOUBLE_EQ(main.zoom->step(), 0.1);
    EXPECT_EQ(main.zoom->user_data(), &appState.session);
    // The session keeps a pointer back to the roller, so code that changes the scale can reach the
    // roller.
    EXPECT_EQ(appState.session.zoomControl, main.zoom);
    // The roller starts at the scale the view fitted to caffeine: a little more than half
    // the molecule's drawn width (its atoms' centres span 7.43 angstrom along y, less across
    // the view turned to its longest axis).
    EXPECT_EQ(main.zoom->value(), main.view->scale);
    EXPECT_GT(main.zoom->value(), 3.5);
    EXPECT_LT(main.zoom->value(), 5.0);

    // The information display shows the session's own text buffer, and the session points back at
    // the display.
    EXPECT_EQ(main.information->textfont(), FL_COURIER);
    EXPECT_EQ(main.information->buffer(), appState.session.info.buffer);
    EXPECT_EQ(appState.session.info.display, main.information);
    EXPECT_EQ(appState.session.view, main.view);
    // The view asks for a double-buffered RGB visual with a depth buffer.
    EXPECT_EQ(main.view->mode(), FL_RGB | FL_DOUBLE | FL_DEPTH);
}

// Each entry gives a label, whether it carries the toggle flag, its shortcut, whether it is an
// empty submenu, and whether it starts checked; in the table only Unit Cell starts checked.
TEST_F(MainWindowTest, MenuHoldsItsEntriesInOrderWithToggleMarksCleared) {
    struct Entry {
        const char* label;
        bool toggle;
        int shortcut = 0;
        bool emptySubmenu = false; // Open Recent, before any file was opened
        bool checked = false;
    };
    // Walked in the menu's own order: submenu titles, their items, and the ends of submenus.
    const std::vector<std::vector<Entry>> groups = {
        {{"&File", false},
         {"&Open", false, FL_CTRL + 'o'},
         {"Open &Recent", false, 0, true},
         {"Save &Geometry As", false},
         {"Save &Frames As", false},
         {"&Export Image", false},
         {"Export &Cube", false},
         {"Follo&w", true},
         {"Re&load", false},
         {"&Quit", false, FL_CTRL + 'q'}},
        {{"&Render", false},
         {"&Perspective", true},
         {"&Quality", false},
         {"&Axes", true},
         {"&Unit Cell", true, 0, false, true}},
        {{"&Atoms", false},
         {"&Off", true},
         {"&CPK", true},
         {"&Numbers", true},
         {"&Marked", true},
         {"C&harges", true},
         {"Charge co&lours", true}},
        {{"&Bonds", false}, {"&Off", true}, {"&Color", true}},
        {{"&Orientation", false}, {"&Standard", false}, {"&Z-Matrix", false}},
        {{"&Compute", false},
         {"&Heat of Formation (MINDO/3)", false},
         {"&Optimise Geometry (MINDO/3)", false},
         {"&Frequencies (MINDO/3)", false},
         {"Or&bitals (MINDO/3)", false},
         {"Orbitals (&Extended Hückel)", false},
         {"&Charge...", false},
         {"&Stop", false}},
    };
    // The menu is one flat array in which each submenu's items follow its title and end at an item
    // with a null label.
    const Fl_Menu_Item* item = main.menuBar->menu();
    ASSERT_NE(item, nullptr);
    // Counts command items only; titles and the empty Open Recent submenu are left out.
    int commands = 0;
    for (const auto& group : groups) {
        for (std::size_t i = 0; i < group.size(); ++i, ++item) {
            ASSERT_NE(item->label(), nullptr);
            EXPECT_STREQ(item->label(), group[i].label);
            EXPECT_EQ(item->shortcut(), group[i].shortcut) << group[i].label;
            // Every command gets the window's session.
            EXPECT_EQ(item->user_data(), i == 0 ? nullptr : &appState.session) << group[i].label;
            // A group's first entry is its title, which must open a submenu and has nothing else
            // to check.
            if (i == 0) {
                EXPECT_TRUE(item->submenu()) << group[i].label;
                continue;
            }
            // Open Recent holds no items, so the item right after it is its own terminator; this
            // step lands on that terminator and the loop's own increment moves past it.
            if (group[i].emptySubmenu) {
                EXPECT_TRUE(item->submenu()) << group[i].label;
                EXPECT_FALSE(item->active()) << "nothing to list yet";
                ++item;
                EXPECT_EQ(item->label(), nullptr) << "the empty submenu's end";
                continue;
            }
            ++commands;
            EXPECT_NE(item->callback(), nullptr) << group[i].label;
            // Only the toggle flag is compared; whether an item is also a radio item is not
            // checked.
            EXPECT_EQ((item->flags & FL_MENU_TOGGLE) != 0, group[i].toggle) << group[i].label;
            EXPECT_EQ(item->value() != 0, group[i].checked) << group[i].label;
        }
        // After a group's entries the pointer rests on that submenu's terminator, which is then
        // stepped over.
        EXPECT_EQ(item->label(), nullptr) << "end of the submenu";
        ++item;
    }
    // About sits at the top level after the last submenu, as a command with Alt+T and not as a
    // submenu.
    ASSERT_NE(item->label(), nullptr);
    EXPECT_STREQ(item->label(), "Abou&t");
    EXPECT_EQ(item->shortcut(), FL_ALT + 't');
    EXPECT_FALSE(item->submenu());
    EXPECT_NE(item->callback(), nullptr);
    ++commands;
    // File gives 8 commands, Render 4, Atoms 6, Bonds 2, Orientation 2 and Compute 7, 29 in all;
    // About makes 30.
    EXPECT_EQ(commands, 30);
    // About must be the menu's last item, followed only by the menu's terminator.
    EXPECT_EQ((++item)->label(), nullptr) << "nothing after About";
}

// Each switch is a menu path and the display flag it drives, held as a pointer so one loop can
// read any of them.
TEST_F(MainWindowTest, SwitchEntriesFlipTheirFlagAndMarkTogether) {
    struct Switch {
        const char* path;
        int* flag;
    };
    const Switch switches[] = {
        {"&Render/&Axes", &appState.session.display.showAxes},
        {"&Atoms/&Off", &appState.session.display.atomsOff},
        {"&Atoms/&CPK", &appState.session.display.cpkAtoms},
        {"&Atoms/&Numbers", &appState.session.display.showNumbers},
        {"&Atoms/&Marked", &appState.session.display.showMarked},
        {"&Bonds/&Off", &appState.session.display.bondsOff},
        {"&Bonds/&Color", &appState.session.display.colourBonds},
        {"&Render/&Perspective", &appState.session.display.perspective},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.path);
        // A path is the submenu title and then the item, each with its ampersand as it appears in
        // the label.
        const Fl_Menu_Item* item = main.menuBar->find_item(s.path);
        ASSERT_NE(item, nullptr);
        main.menuBar->picked(item); // what choosing the entry with the mouse does
        // One pick sets both the flag and the check mark to 1, so each switch starts off; a second
        // pick clears both, leaving the state as it was for the next switch.
        EXPECT_EQ(*s.flag, 1);
        EXPECT_NE(item->value(), 0);
        main.menuBar->picked(item);
        EXPECT_EQ(*s.flag, 0);
        EXPECT_EQ(item->value(), 0);
    }
}

// Render/Unit Cell starts on; switched off, it stays off until a file with a cell opens.
TEST_F(MainWindowTest, UnitCellSwitchStartsOnAndAFileWithACellTurnsItOnAgain) {
    // Unit Cell is the one switch that starts checked, so it is tested apart from the others.
    const Fl_Menu_Item* cell = main.menuBar->find_item("&Render/&Unit Cell");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(appState.session.display.showCell, 1);
    main.menuBar->picked(cell);
    EXPECT_EQ(appState.session.display.showCell, 0);
    EXPECT_EQ(cell->value(), 0);
    // Water has no cell, so the choice to hide the cell stands after it opens.
    ASSERT_TRUE(openFile(appState.session, TEST_DATA_DIR "/water.xyz"));
    EXPECT_EQ(appState.session.display.showCell, 0) << "a file without a cell keeps the choice";

    const std::string excerpt =
        std::string(SHARED_DATA_DIR) + "/excerpts/gaussian03-periodic-tv.txt";
    REQUIRE_SHARED_FILE(excerpt);
    // The excerpt is read in binary, byte for byte, into a temporary file named periodic.log, and
    // that file is opened as the document.
    std::ifstream in(excerpt, std::ios::binary);
    const TempFile periodic("periodic.log", std::string(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>()));
    ASSERT_TRUE(openFile(appState.session, periodic.path()));
    // Opening a file with a cell sets the flag again and checks the menu item to match.
    EXPECT_EQ(appState.session.display.showCell, 1);
    EXPECT_NE(cell->value(), 0);
}

TEST_F(MainWindowTest, AboutTwiceShowsOneHelpDialog) {
    const Fl_Menu_Item* about = main.menuBar->find_item("Abou&t");
    ASSERT_NE(about, nullptr);
    // Windows already shown are counted first, so only the difference made by About is tested.
    const int windows = shownWindows();
    main.menuBar->picked(about);
    settle();
    Fl_Help_Dialog* first = appState.session.aboutDialog;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->visible());
    EXPECT_EQ(shownWindows(), windows + 1);

    // Hidden and then picked twice: the same dialog comes back, no second one is built, and the
    // count stays one above the start.
    first->hide();
    main.menuBar->picked(about);
    settle();
    main.menuBar->picked(about);
    settle();
    EXPECT_EQ(appState.session.aboutDialog, first);
    EXPECT_EQ(shownWindows(), windows + 1);

    // Takes a copy of the dialog's page so it can be searched.
    const std::string page = first->value();
    for (const char* text : {"<title>Quilleron</title>", "<h1>Quilleron</h1>", "Possibilities",
                             "File Formats Supported", "Tripos Alchemy MOL", "<h3>OpenGL</h3>"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    // No anchor tag appears anywhere in the page.
    EXPECT_EQ(page.find("<a "), std::string::npos) << "the page holds no links";
}

// The view takes the window's extra width and height; the right column keeps its width, the
// tabs and the information panel share the extra height; back at the smallest size every
// control is where it started.
TEST_F(MainWindowTest, TheViewFollowsTheWindowThroughResizesAndTheRightColumnKeepsItsWidth) {
    // The tabs belong to the frame panel of the session and are not members of the main window
    // structure.
    Fl_Widget* tabs = framePanel(appState.session).tabs;
    const int tabsTop = tabs->y();
    // The summed height of the tabs and the information display at the starting size; when the
    // window grows it rises by exactly the added height.
    const int shared = tabs->h() + main.information->h();
    const struct { int w, h; } sizes[] = {{1400, 900}, {1100, 1000}, {1000, 600}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        main.window->resize(main.window->x(), main.window->y(), size.w, size.h);
        settle();
        EXPECT_EQ(main.view->x(), 35);
        EXPECT_EQ(main.view->y(), 35);
        // The view takes all the extra size: at 1400 by 900 it is 930 by 830.
        EXPECT_EQ(main.view->w(), size.w - 470);
        EXPECT_EQ(main.view->h(), size.h - 70);
        // The X slider stays 30 pixels above the bottom and as wide as the view, and Z stays 425
        // pixels from the right edge.
        EXPECT_EQ(main.xRotation->y(), size.h - 30);
        EXPECT_EQ(main.xRotation->w(), size.w - 470);
        EXPECT_EQ(main.zRotation->x(), size.w - 425);
        EXPECT_EQ(main.zRotation->h(), size.h - 70);
        EXPECT_EQ(main.zoom->x(), size.w - 60);
        for (Fl_Widget* w : {static_cast<Fl_Widget*>(main.lengthButton), tabs,
                             static_cast<Fl_Widget*>(main.information)}) {
            // The right column keeps a fixed width: it starts 395 pixels from the right edge, the
            // tabs and the information display are 395 wide, and the Length button is 95 wide.
            EXPECT_EQ(w->x(), size.w - 395);
            EXPECT_EQ(w->w(), w == main.lengthButton ? 95 : 395);
        }
        EXPECT_EQ(main.lengthButton->y(), 40);
        EXPECT_EQ(tabs->y(), tabsTop);
        EXPECT_EQ(tabs->h() + main.information->h(), shared + size.h - 600);
        // At 600 high the tabs are 262 and the information display 191; the extra height is split
        // between them with at most a pixel between the shares, so at 900 each gains 150.
        EXPECT_LE(std::abs((tabs->h() - 262) - (main.information->h() - 191)), 1)
            << "the two share the extra height";
        // The information display ends 5 pixels above the window's bottom edge.
        EXPECT_EQ(main.information->y() + main.information->h(), size.h - 5);
        // The picture fills the view: its viewport is the view's size.
        main.view->make_current();
        main.view->redraw();
        settle();
        // The viewport comes back as x, y, width and height; only the last two are compared.
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], size.w - 470);
        EXPECT_EQ(viewport[3], size.h - 70);
    }
}

// The first window is 80 percent of the screen, cut to whole pixels, and never below 1000 by 600:
// 1280 by 1024 gives 1024 by 819.2, taken as 819; 800 by 600 gives 640 by 480, raised to 1000 by
// 600.
TEST(FirstWindowSize, EightyPercentOfTheScreenAtLeastTheSmallestWindow) {
    const struct {
        int sw, sh, w, h;
    } cases[] = {{1280, 1024, 1024, 819},
                 {1920, 1080, 1536, 864},
                 {1000, 600, 1000, 600},
                 {800, 600, 1000, 600},
                 {3840, 2160, 3072, 1728}};
    for (const auto& c : cases) {
        const WindowSize size = firstWindowSize(c.sw, c.sh);
        EXPECT_EQ(size.width, c.w) << c.sw << "x" << c.sh;
        EXPECT_EQ(size.height, c.h) << c.sw << "x" << c.sh;
    }
}

// Every menu title and button answers to its own Alt letter: About and Angle, which once shared
// theirs with Bonds and Atoms, each do what they say.
TEST_F(MainWindowTest, EveryMenuTitleAndButtonHasItsOwnAltLetter) {
    std::vector<char> letters;
    // Takes the character after the first ampersand and lower-cases it; with no label, no
    // ampersand, or an ampersand at the end it gives the null character.
    auto letterOf = [](const char* label) {
        const char* amp = label ? std::strchr(label, '&') : nullptr;
        return amp && amp[1] ? static_cast<char>(std::tolower(amp[1])) : '\0';
    };
    // Walks only the top-level items; the loop ends at the null-labelled item that closes the
    // whole menu.
    for (const Fl_Menu_Item* item = main.menuBar->menu(); item && item->label();) {
        letters.push_back(letterOf(item->label()));
        if (item->submenu()) {
            // Past the submenu's items to the next title.
            int depth = 0;
            // Depth rises at each submenu and falls at each terminator. For File it goes 1 at the
            // title, 2 at Open Recent, back to 1 at its terminator, and 0 at File's terminator,
            // after which the pointer stands on the next title.
            do {
                if (item->submenu())
                    ++depth;
                else if (!item->label())
                    --depth;
                ++item;
            } while (depth > 0);
        } else {
            ++item;
        }
    }
    // Only children whose labels carry an ampersand are counted; the slider labels and the
    // unlabelled view and menu bar give none.
    for (int i = 0; i < main.window->children(); ++i)
        if (letterOf(main.window->child(i)->label()))
            letters.push_back(letterOf(main.window->child(i)->label()));
    // The seven titles are File, Render, Atoms, Bonds, Orientation, Compute and About.
    ASSERT_EQ(letters.size(), 11u) << "seven menu titles and four buttons";
    for (std::size_t i = 0; i < letters.size(); ++i) {
        EXPECT_NE(letters[i], '\0') << i;
        for (std::size_t j = i + 1; j < letters.size(); ++j)
            EXPECT_NE(letters[i], letters[j]) << i << " and " << j;
    }

    // The keys as the toolkit delivers them, with the focus in the view as at start.
    auto pressAlt = [&](char letter) {
        // Fills in the event values a real Alt keypress would give, with the focus in the view,
        // and then hands the key to the window.
        Fl::focus(main.view);
        Fl::e_keysym = letter;
        Fl::e_state = FL_ALT;
        const char text[2] = {letter, '\0'};
        Fl::e_text = const_cast<char*>(text);
        Fl::e_length = 1;
        Fl::handle(FL_KEYBOARD, main.window);
        // Alt is cleared again so later events do not see it held.
        Fl::e_state = 0;
        settle();
    };
    // Snapshot of the panel text, so that appendedSince returns only what the key added.
    const std::string before = panelText();
    pressAlt('n');
    // Starting at position 0 means the added text begins with the angle measurement.
    EXPECT_EQ(appendedSince(before).rfind("Angle (", 0), 0u) << "Alt+N measures the angle";
    // Alt+N runs only the angle command; About is still unopened.
    EXPECT_EQ(appState.session.aboutDialog, nullptr);
    pressAlt('t');
    ASSERT_NE(appState.session.aboutDialog, nullptr) << "Alt+T opens About";
    EXPECT_TRUE(appState.session.aboutDialog->visible());
    appState.session.aboutDialog->hide();
}

TEST_F(MainWindowTest, ShutdownDeletesRollerViewAndMoleculeAndClearsTheirPointers) {
    // Shutdown must clear every pointer the session held into the window, and the window pointer
    // as well.
    destroyMainWindow(appState.session, main);
    EXPECT_EQ(appState.session.zoomControl, nullptr);
    EXPECT_EQ(appState.session.view, nullptr);
    EXPECT_EQ(appState.session.molecule, nullptr);
    EXPECT_EQ(appState.session.info.buffer, nullptr);
    EXPECT_EQ(appState.session.info.display, nullptr);
    EXPECT_EQ(appState.session.menuBar, nullptr);
    EXPECT_EQ(main.window, nullptr);
}

TEST_F(MainWindowTest, MissingDefaultFileGivesAnEmptyViewWithAPositiveScale) {
    // The first window is destroyed and the state reset to its defaults before starting again.
    destroyMainWindow(appState.session, main);
    appState = AppState{};
    // A missing file makes the load return 0 but still leaves an empty molecule in place, not a
    // null one.
    EXPECT_EQ(loadInitialMolecule(appState.session, "no-such-file.mindo3.xyz"), 0);
    ASSERT_NE(appState.session.molecule, nullptr);
    EXPECT_EQ(currentAtomCount(), 0u);
    main = createMainWindow(appState.session);
    main.window->show();
    settle();
    EXPECT_TRUE(main.window->shown());
    // Even with no atoms to fit, the view's scale is above zero and the roller takes the same
    // value.
    EXPECT_GT(main.view->scale, 0.0);
    EXPECT_EQ(main.zoom->value(), main.view->scale);
}

} // namespace

// The panel starts with the shown file's summary; opening another file replaces the summary
// and keeps the lines below it, and an empty document shows none.
TEST_F(MainWindowTest, ThePanelStartsWithTheSummaryOfTheShownFile) {
    // Starting at position 0 means the summary opens with the file's name.
    EXPECT_EQ(panelSummary().rfind("File: caffeine.mindo3.xyz\n", 0), 0u) << panelSummary();
    EXPECT_NE(panelSummary().find("Formula: C8H10N4O2, 24 atoms\n"), std::string::npos);

    const std::string gaussian = SHARED_DATA_DIR "/realdata/Gaussian/BSL_opt_freq_DFT.out";
    REQUIRE_SHARED_FILE(gaussian);
    // The panel text before the open; it must still begin the panel text afterwards.
    const std::string below = panelText();
    ASSERT_TRUE(openFile(appState.session, gaussian));
    const std::string summary = panelSummary();
    for (const char* line : {"Program: Gaussian", "Job: optimisation, frequencies",
                             "Final energy:", "Imaginary frequencies: none"})
        EXPECT_NE(summary.find(line), std::string::npos) << line << " in\n" << summary;
    EXPECT_EQ(summary.find("caffeine"), std::string::npos);
    // The buffer returns a copy allocated with malloc, which the caller must free.
    char* whole = appState.session.info.buffer->text();
    const std::string text = whole;
    std::free(whole);
    // The whole buffer begins with the new summary, ahead of the lines kept from before.
    EXPECT_EQ(text.rfind(summary, 0), 0u) << "the summary comes first";
    EXPECT_EQ(panelText().rfind(below, 0), 0u) << "the lines below it stay";

    // Output with no geometry fails to open, and the summary of the shown document stays as it
    // was.
    const TempFile noGeometry("empty.log", "Entering Link 1\n Normal termination\n");
    EXPECT_FALSE(openFile(appState.session, noGeometry.path()));
    EXPECT_EQ(panelSummary(), summary) << "a failed open keeps the shown document's summary";
    settle();
}

// What the panel says first of a Gaussian optimisation with frequencies, a GAMESS frequency
// job, a MOPAC job and a job with an imaginary mode: the numbers the files print (GAMESS's
// thermal corrections converted from its kJ/mol table, MOPAC's zero-point energy from
// kcal/mol), and nothing the file does not give.
TEST_F(MainWindowTest, TheSummaryShowsWhatEachProgramPrinted) {
    // Each case lists lines that must appear in the summary and labels that must not, because the
    // file does not print them.
    struct Case {
        const char* file;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    } const cases[] = {
        {"Gaussian/BSL_opt_freq_DFT.out",
         {"Program: Gaussian 09 ES64L-G09RevD.01", "Job: optimisation, frequencies",
          "Charge 0, multiplicity 1", "Formula: C6H6Se, 13 atoms, 18 frames",
          "Final energy: -2633.87767153 hartree (SCF Done)", "Optimisation: converged in 16 steps",
          "Imaginary frequencies: none", "Zero-point correction: 0.097560 hartree",
          "Thermal corrections at 298.15 K, 1 atm: E 0.104088, H 0.105032, G 0.065820 hartree",
          "Free energy: -2633.811851 hartree"},
         {}},
        {"GAMESS/trithiolane_polar_freq.out",
         {"Program: GAMESS", "Job: frequencies", "Charge 0, multiplicity 1",
          "Final energy: -1272.93547196 hartree (FINAL R-B3LYP ENERGY)",
          "Imaginary frequencies: none", "Zero-point correction: 0.059693 hartree",
          // 171.696, 174.175 and 76.812 kJ/mol
          "Thermal corrections at 298.15 K, 1 atm: E 0.065396, H 0.066340, G 0.029256 hartree"},
         {"Free energy:", "Optimisation:"}},
        {"MOPAC/9S3_uuu_Cs_cation_freq_PM7.out",
         {"Program: MOPAC 16.175L", "Job: frequencies", "Method: PM7", "Charge 1, multiplicity 1",
          "Formula: C6H12CsS3, 22 atoms", "Final energy: 80.18193 kcal/mol (HEAT OF FORMATION)",
          "Imaginary frequencies: none",
          "Zero-point correction: 0.158414 hartree", // 99.406 kcal/mol
          "Dipole: 11.3000 Debye"},
         {"Thermal corrections", "Free energy:"}},
        {"Gaussian/test_H2.log",
         {"Imaginary frequencies: 1, lowest -1408.0 cm-1"},
         {}}, // -1407.9574
    };
    // The cases open one after another into the same session. The converted numbers follow the
    // usual factors: 171.696 kJ/mol divided by 2625.5 is 0.065396 hartree, and 99.406 kcal/mol
    // divided by 627.51 is 0.158414 hartree.
    for (const Case& c : cases) {
        const std::string path = std::string(SHARED_DATA_DIR "/realdata/") + c.file;
        SCOPED_TRACE(c.file);
        REQUIRE_SHARED_FILE(path);
        ASSERT_TRUE(openFile(appState.session, path));
        const std::string summary = panelSummary();
        for (const std::string& line : c.lines)
            EXPECT_NE(summary.find(line), std::string::npos) << line << " in\n" << summary;
        for (const std::string& line : c.absent)
            EXPECT_EQ(summary.find(line), std::string::npos) << line << " in\n" << summary;
    }
    settle();
}
