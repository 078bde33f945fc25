// The main window as built at start: its widgets, their places and settings, the menu, and
// the shutdown.
// The test framework before the toolkit headers that bring in X11 and its macros.
#include "AppTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <FL/Fl_Button.H>
#include <FL/Fl_Help_Dialog.H>
#include <FL/Fl_Hor_Slider.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Text_Display.H>

#include "MoleculeProbe.h"
#include "view/MoleculeView.h"

namespace {

int shownWindows() {
    int count = 0;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        ++count;
    return count;
}

void* const userDataOne = reinterpret_cast<void*>(std::intptr_t{1});

struct Placement {
    const char* name;
    Fl_Widget* widget;
    int x, y, w, h;
    const char* label; // nullptr: no label
};

void expectLabel(const char* actual, const char* expected, const char* name) {
    if (!expected) {
        EXPECT_EQ(actual, nullptr) << name;
        return;
    }
    ASSERT_NE(actual, nullptr) << name;
    EXPECT_STREQ(actual, expected) << name;
}

TEST_F(MainWindowTest, WidgetsSitWhereTheLayoutPutsThemInCreationOrder) {
    EXPECT_EQ(main.window->w(), 1000);
    EXPECT_EQ(main.window->h(), 600);
    EXPECT_EQ(main.window->label(), nullptr);
    EXPECT_EQ(main.window->resizable(), main.window);

    const std::vector<Placement> expected = {
        {"view", main.view, 35, 35, 530, 530, nullptr},
        {"menu bar", main.menuBar, 0, 0, 890, 20, nullptr},
        {"X slider", main.xRotation, 15, 570, 575, 25, "X:"},
        {"Y slider", main.yRotation, 0, 35, 25, 530, "Y:"},
        {"Z slider", main.zRotation, 575, 35, 25, 530, "Z:"},
        {"zoom roller", main.zoom, 940, 0, 60, 35, "Zoom:"},
        {"Length", main.lengthButton, 605, 40, 95, 20, "&Length"},
        {"Angle", main.angleButton, 705, 40, 95, 20, "&Angle"},
        {"Dihedral", main.dihedralButton, 805, 40, 95, 20, "&Dihedral"},
        {"Z-matrix", main.zMatrixButton, 905, 40, 95, 20, "&Z-matrix"},
        {"information", main.information, 605, 80, 395, 515, "Information:"},
    };
    ASSERT_EQ(main.window->children(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Placement& p = expected[i];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(main.window->child(static_cast<int>(i)), p.widget);
        EXPECT_EQ(p.widget->x(), p.x);
        EXPECT_EQ(p.widget->y(), p.y);
        EXPECT_EQ(p.widget->w(), p.w);
        EXPECT_EQ(p.widget->h(), p.h);
        expectLabel(p.widget->label(), p.label, p.name);
    }
}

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
        EXPECT_EQ(s.slider->user_data(), userDataOne);
    }

    EXPECT_EQ(main.zoom->type(), FL_VERTICAL);
    EXPECT_EQ(main.zoom->when(), FL_WHEN_RELEASE);
    EXPECT_EQ(main.zoom->minimum(), 0.0);
    EXPECT_EQ(main.zoom->maximum(), 100.0);
    EXPECT_DOUBLE_EQ(main.zoom->step(), 0.1);
    EXPECT_EQ(main.zoom->user_data(), userDataOne);
    EXPECT_EQ(appState.zoomControl, main.zoom);
    // The roller starts at the scale the view fitted to caffeine: twice its largest
    // coordinate, 3.757948 (kept in single precision).
    EXPECT_NEAR(main.zoom->value(), 2 * 3.757948, 1e-5);
    EXPECT_EQ(main.zoom->value(), main.view->scale);

    EXPECT_EQ(main.information->textfont(), FL_COURIER);
    EXPECT_EQ(main.information->buffer(), appState.infoBuffer);
    EXPECT_EQ(appState.infoDisplay, main.information);
    EXPECT_EQ(appState.view, main.view);
    EXPECT_EQ(main.view->mode(), FL_RGB | FL_DOUBLE | FL_DEPTH);
}

TEST_F(MainWindowTest, MenuHoldsTheFourteenEntriesInOrderWithToggleMarksCleared) {
    struct Entry {
        const char* label;
        bool toggle;
        int shortcut = 0;
        bool emptySubmenu = false; // Open Recent, before any file was opened
    };
    // Walked in the menu's own order: submenu titles, their items, and the ends of submenus.
    const std::vector<std::vector<Entry>> groups = {
        {{"&File", false},
         {"&Open", false, FL_CTRL + 'o'},
         {"Open &Recent", false, 0, true},
         {"&Quit", false, FL_CTRL + 'q'}},
        {{"&Render", false}, {"&Perspective", true}, {"&Quality", false}, {"&Axes", true}},
        {{"&Atoms", false}, {"&Off", true}, {"&CPK", true}, {"&Numbers", true}, {"&Marked", true}},
        {{"&Bonds", false}, {"&Off", true}, {"&Color", true}},
        {{"&Orientation", false}, {"&Standard", false}, {"&Z-Matrix", false}},
    };
    const Fl_Menu_Item* item = main.menuBar->menu();
    ASSERT_NE(item, nullptr);
    int commands = 0;
    for (const auto& group : groups) {
        for (std::size_t i = 0; i < group.size(); ++i, ++item) {
            ASSERT_NE(item->label(), nullptr);
            EXPECT_STREQ(item->label(), group[i].label);
            EXPECT_EQ(item->shortcut(), group[i].shortcut) << group[i].label;
            EXPECT_EQ(item->user_data(), nullptr) << group[i].label;
            if (i == 0) {
                EXPECT_TRUE(item->submenu()) << group[i].label;
                continue;
            }
            if (group[i].emptySubmenu) {
                EXPECT_TRUE(item->submenu()) << group[i].label;
                EXPECT_FALSE(item->active()) << "nothing to list yet";
                ++item;
                EXPECT_EQ(item->label(), nullptr) << "the empty submenu's end";
                continue;
            }
            ++commands;
            EXPECT_NE(item->callback(), nullptr) << group[i].label;
            EXPECT_EQ((item->flags & FL_MENU_TOGGLE) != 0, group[i].toggle) << group[i].label;
            EXPECT_EQ(item->value(), 0) << group[i].label;
        }
        EXPECT_EQ(item->label(), nullptr) << "end of the submenu";
        ++item;
    }
    ASSERT_NE(item->label(), nullptr);
    EXPECT_STREQ(item->label(), "A&bout");
    EXPECT_FALSE(item->submenu());
    EXPECT_NE(item->callback(), nullptr);
    ++commands;
    EXPECT_EQ(commands, 14);
    EXPECT_EQ((++item)->label(), nullptr) << "nothing after About";
}

TEST_F(MainWindowTest, SwitchEntriesFlipTheirFlagAndMarkTogether) {
    struct Switch {
        const char* path;
        int* flag;
    };
    const Switch switches[] = {
        {"&Render/&Axes", &appState.showAxes},    {"&Atoms/&Off", &appState.atomsOff},
        {"&Atoms/&CPK", &appState.cpkAtoms},      {"&Atoms/&Numbers", &appState.showNumbers},
        {"&Atoms/&Marked", &appState.showMarked}, {"&Bonds/&Off", &appState.bondsOff},
        {"&Bonds/&Color", &appState.colourBonds}, {"&Render/&Perspective", &appState.perspective},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.path);
        const Fl_Menu_Item* item = main.menuBar->find_item(s.path);
        ASSERT_NE(item, nullptr);
        main.menuBar->picked(item); // what choosing the entry with the mouse does
        EXPECT_EQ(*s.flag, 1);
        EXPECT_NE(item->value(), 0);
        main.menuBar->picked(item);
        EXPECT_EQ(*s.flag, 0);
        EXPECT_EQ(item->value(), 0);
    }
}

TEST_F(MainWindowTest, AboutTwiceShowsOneHelpDialog) {
    const Fl_Menu_Item* about = main.menuBar->find_item("A&bout");
    ASSERT_NE(about, nullptr);
    const int windows = shownWindows();
    main.menuBar->picked(about);
    settle();
    Fl_Help_Dialog* first = appState.aboutDialog;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->visible());
    EXPECT_EQ(shownWindows(), windows + 1);

    first->hide();
    main.menuBar->picked(about);
    settle();
    main.menuBar->picked(about);
    settle();
    EXPECT_EQ(appState.aboutDialog, first);
    EXPECT_EQ(shownWindows(), windows + 1);

    const std::string page = first->value();
    for (const char* text : {"<title>Quilleron</title>", "<h1>Quilleron</h1>", "Possibilities",
                             "File Formats Supported", "Tripos Alchemy MOL"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    EXPECT_EQ(page.find("<a "), std::string::npos) << "the page holds no links";
}

TEST_F(MainWindowTest, ShutdownDeletesRollerViewAndMoleculeAndClearsTheirPointers) {
    destroyMainWindow(main);
    EXPECT_EQ(appState.zoomControl, nullptr);
    EXPECT_EQ(appState.view, nullptr);
    EXPECT_EQ(appState.molecule, nullptr);
    EXPECT_EQ(appState.infoBuffer, nullptr);
    EXPECT_EQ(appState.infoDisplay, nullptr);
    EXPECT_EQ(appState.menuBar, nullptr);
    EXPECT_EQ(main.window, nullptr);
}

TEST_F(MainWindowTest, MissingDefaultFileGivesAnEmptyViewWithAPositiveScale) {
    destroyMainWindow(main);
    appState = AppState{};
    EXPECT_EQ(loadInitialMolecule("no-such-file.mindo3.xyz"), 0);
    ASSERT_NE(appState.molecule, nullptr);
    EXPECT_EQ(currentAtomCount(), 0u);
    main = createMainWindow();
    main.window->show();
    settle();
    EXPECT_TRUE(main.window->shown());
    EXPECT_GT(main.view->scale, 0.0);
    EXPECT_EQ(main.zoom->value(), main.view->scale);
}

} // namespace
