// The level diagram and the orbital list as a newcomer meets them in the real main window: the
// diagram opens on the frontier levels with their names apart, the wheel and the Fit button
// reach every other level, the list's columns hold their widest values; and the axes of the
// diagram and of the plots stay finite on values far beyond their step.
#include "AppTestSupport.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_draw.H>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Frames.h"
#include "app/LevelDiagram.h"
#include "app/OrbitalTab.h"
#include "app/Plot.h"
#include "app/Session.h"

namespace {

const std::string waterMolden = std::string(SHARED_DATA_DIR) + "/orbitals/h2o.molden.input";
constexpr double hartreeEv = 27.211386245988;

OrbitalPanel& panel() {
    return appState.session.orbitalTab.panel;
}

void showOrbitalTab() {
    framePanel(appState.session).tabs->value(panel().tab);
    panel().tab->redraw();
    settle();
}

bool overlap(const LevelLabel& a, const LevelLabel& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class LevelsWindowTest : public MainWindowTest {
protected:
    void TearDown() override {
        MainWindowTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove(scratch, ignored);
    }
    // Opens a Molden file written from `text`.
    void openText(const std::string& text) {
        std::ofstream(scratch) << text;
        ASSERT_TRUE(openFile(appState.session, scratch.string()));
        settle();
    }
    void openWater() {
        REQUIRE_SHARED_FILE(waterMolden);
        ASSERT_TRUE(openFile(appState.session, waterMolden));
        showOrbitalTab();
    }
    std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                    ("quilleron-levels-" + std::to_string(getpid()) + ".molden");
};

TEST_F(LevelsWindowTest, WaterOpensOnItsFrontierWithNamesApartAndFitAndWheelReachTheCore) {
    openWater();
    if (IsSkipped())
        return;
    LevelDiagram& d = *panel().diagram;
    ASSERT_EQ(d.columns.size(), 1u);
    const LevelColumn& c = d.columns[0];
    ASSERT_EQ(c.homo, 4);
    const double homoEv = c.energiesEv[4], lumoEv = c.energiesEv[5];
    EXPECT_NEAR(homoEv, -0.501318358017878 * hartreeEv, 1e-3);

    // The window: HOMO - 10 eV to LUMO + 10 eV and a little room; the 1s level (-559 eV) and
    // the 2s level (-36.9 eV) lie below it.
    const double room = 0.1 * (lumoEv - homoEv + 20.0);
    EXPECT_NEAR(d.lowEv(), homoEv - 10.0, room);
    EXPECT_NEAR(d.highEv(), lumoEv + 10.0, room);
    int px = 0, py = 0, homoY = 0, lumoY = 0;
    EXPECT_FALSE(d.levelPixel(0, 0, px, py)) << "the 1s level";
    EXPECT_FALSE(d.levelPixel(0, 1, px, py)) << "the 2s level";
    ASSERT_TRUE(d.levelPixel(0, 4, px, homoY));
    ASSERT_TRUE(d.levelPixel(0, 5, px, lumoY));
    EXPECT_GT(homoY - lumoY, (d.h() - 60) / 3) << "the frontier gap takes a good part of it";

    // Two names, each whole inside the diagram, apart from each other.
    const std::vector<LevelLabel> labels = d.labels();
    ASSERT_EQ(labels.size(), 2u);
    for (const LevelLabel& l : labels) {
        SCOPED_TRACE(l.text);
        EXPECT_GE(l.x, d.x());
        EXPECT_LE(l.x + l.w, d.x() + d.w());
        EXPECT_GE(l.y, d.y());
        EXPECT_LE(l.y + l.h, d.y() + d.h());
    }
    EXPECT_FALSE(overlap(labels[0], labels[1]));

    // Fit shows every level, down to the 1s; Frontier goes back.
    const double frontierLow = d.lowEv(), frontierHigh = d.highEv();
    d.fitButton->do_callback();
    EXPECT_TRUE(d.levelPixel(0, 0, px, py));
    EXPECT_TRUE(d.levelPixel(0, static_cast<int>(c.energiesEv.size()) - 1, px, py));
    d.frontierButton->do_callback();
    EXPECT_DOUBLE_EQ(d.lowEv(), frontierLow);
    EXPECT_DOUBLE_EQ(d.highEv(), frontierHigh);

    // The wheel through the widget's own events: Ctrl and the wheel widen the window until
    // the 1s is in it; the wheel alone moves the window down to it.
    Fl::e_x = d.x() + d.w() / 2;
    Fl::e_y = d.y() + d.h() / 2;
    Fl::e_dy = 1;
    Fl::e_state = FL_CTRL;
    int notches = 0;
    for (; notches < 100 && !d.levelPixel(0, 0, px, py); ++notches)
        ASSERT_EQ(d.handle(FL_MOUSEWHEEL), 1);
    EXPECT_LT(notches, 30) << "widened to the 1s level";
    d.frontierButton->do_callback();
    Fl::e_state = 0;
    for (notches = 0; notches < 1000 && !d.levelPixel(0, 0, px, py); ++notches)
        d.handle(FL_MOUSEWHEEL);
    EXPECT_LT(notches, 1000) << "moved down to the 1s level";
    Fl::e_dy = 0;
}

// Each cell of the list measured in the list's own font (bold where the line is) fits in its
// column: no energy is cut (the 1s energy "-20.54526" was), and the last column, the
// occupations, fits in what the list has left beside the others in a small window as in a
// large one ("Occ" was cut to "Oc" at 1000 x 600), with symmetry labels and without.
TEST_F(LevelsWindowTest, ListColumnsHoldTheirWidestValues) {
    const std::string unlabelled =
        std::string(SHARED_DATA_DIR) + "/orbitals/Gaussian16_dvb_sp.fchk";
    const struct {
        std::string file, widest;
    } files[] = {{waterMolden, "-20.54526"}, {unlabelled, "-10.02022"}};
    const struct { int w, h; } sizes[] = {{1000, 600}, {1250, 900}};
    for (const auto& f : files) {
        ASSERT_TRUE(std::filesystem::exists(f.file)) << f.file;
        ASSERT_TRUE(openFile(appState.session, f.file));
        showOrbitalTab();
        for (const auto& size : sizes) {
            SCOPED_TRACE(f.file + " at " + std::to_string(size.w) + "x" + std::to_string(size.h));
            main.window->resize(main.window->x(), main.window->y(), size.w, size.h);
            settle();
            Fl_Hold_Browser& list = *panel().list;
            const int* widths = list.column_widths();
            ASSERT_NE(widths, nullptr);
            const int bar =
                list.scrollbar_size() > 0 ? list.scrollbar_size() : Fl::scrollbar_size();
            // A list without a box of its own draws a sunken frame.
            const int frame = Fl::box_dw(list.box() ? list.box() : FL_DOWN_BOX);
            const int inside = list.w() - frame - bar;
            bool sawWidest = false, sawOccupations = false;
            for (int line = 1; line <= list.size(); ++line) {
                const std::string text = list.text(line);
                std::size_t start = 0;
                int left = 0; // where the column starts in the list
                for (int column = 0; start <= text.size(); ++column) {
                    const std::size_t tab = text.find('\t', start);
                    std::string cell =
                        text.substr(start, tab == std::string::npos ? tab : tab - start);
                    start = tab == std::string::npos ? text.size() + 1 : tab + 1;
                    bool bold = false;
                    while (cell.size() >= 2 && cell[0] == '@') {
                        bold = bold || cell[1] == 'b';
                        const bool last = cell[1] == '.';
                        cell.erase(0, 2);
                        if (last)
                            break;
                    }
                    sawWidest = sawWidest || cell == f.widest;
                    sawOccupations = sawOccupations || cell == "Occ";
                    fl_font(list.textfont() | (bold ? FL_BOLD : 0), list.textsize());
                    // The list draws a cell's text 3 pixels in from either side of its column.
                    const double needs = fl_width(cell.c_str()) + 6;
                    if (widths[column] == 0) { // the last column takes the rest
                        EXPECT_LE(left + needs, inside) << "line " << line << ": " << cell;
                        break;
                    }
                    EXPECT_LE(needs, widths[column])
                        << "line " << line << " column " << column << ": " << cell;
                    left += widths[column];
                }
            }
            EXPECT_TRUE(sawWidest) << "the lowest energy in hartree is listed";
            EXPECT_TRUE(sawOccupations) << "the occupations have their heading";
            EXPECT_GE(panel().diagram->w(), 120) << "the diagram keeps its axis and buttons";
        }
    }
}

// A single level 2.7e16 eV up: a window of 1 eV either side is below the resolution of the
// values there. The diagram (and the orbital list) is drawn all the same.
TEST_F(LevelsWindowTest, ALevelAtAHugeEnergyIsDrawnWithAFewTicks) {
    openText("[Molden Format]\n"
             "[Atoms] AU\n"
             "H     1    1    0.0    0.0    0.0\n"
             "[GTO]\n"
             "  1 0\n"
             " s    1  1.00\n"
             "      0.5000000000    1.0000000000\n"
             "\n"
             "[MO]\n"
             " Sym= A\n"
             " Ene= 1.0E+15\n"
             " Spin= Alpha\n"
             " Occup= 1.000000\n"
             "    1       1.0000000000\n");
    showOrbitalTab();
    const LevelDiagram& d = *panel().diagram;
    ASSERT_EQ(d.columns.size(), 1u);
    EXPECT_GT(d.highEv(), d.lowEv());
    int px = 0, py = 0;
    EXPECT_TRUE(d.levelPixel(0, 0, px, py));
    const std::vector<double> ticks = axisTicks(d.lowEv(), d.highEv());
    EXPECT_GE(ticks.size(), 2u);
    EXPECT_LE(ticks.size(), 12u);
}

// Ranges an axis may be asked for: ordinary ones, one wider than the values' resolution
// allows, a point, and values near the largest a double holds.
TEST(AxisTicks, FewAscendingTicksInsideAnyRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double low, high;
        std::size_t fewest, most;
    } cases[] = {
        {0.0, 10.0, 6, 6},          {-559.3, 5.0, 6, 6},
        {-0.05, 0.05, 5, 11},       {1e17, 1e17, 1, 1},
        {1e16 - 1, 1e16 + 1, 1, 3}, {2.7e16 - 3e10, 2.7e16 + 3e10, 4, 11},
        {-DBL_MAX, DBL_MAX, 1, 3},  {-1e300, 1e300, 4, 11},
        {1.0, 0.0, 0, 0},           {0.0, inf, 0, 0},
        {std::nan(""), 1.0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " .. " + std::to_string(c.high));
        const std::vector<double> ticks = axisTicks(c.low, c.high);
        EXPECT_GE(ticks.size(), c.fewest);
        EXPECT_LE(ticks.size(), c.most);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_GE(ticks[i], c.low - 1e-9 * std::fabs(c.low));
            EXPECT_LE(ticks[i], c.high + 1e-9 * std::fabs(c.high));
            if (i > 0) {
                EXPECT_GT(ticks[i], ticks[i - 1]);
            }
        }
    }
}

// The window's energy plot given one point of huge values: painting returns, and the point
// gets a range around it.
TEST_F(LevelsWindowTest, ThePlotPaintsAPointFarBeyondItsStep) {
    Plot& plot = *framePanel(appState.session).energyPlot;
    framePanel(appState.session).tabs->value(plot.parent());
    PlotSeries series;
    series.points = {{1e17, 1e17}};
    plot.series = {series};
    plot.redraw();
    settle();
    int px = 0, py = 0;
    ASSERT_TRUE(plot.pixelOf({1e17, 1e17}, px, py));
    EXPECT_GT(px, plot.x());
    EXPECT_LT(px, plot.x() + plot.w());
    EXPECT_GT(py, plot.y());
    EXPECT_LT(py, plot.y() + plot.h());
}

} // namespace
