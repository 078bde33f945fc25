// Real Q-Chem and NWChem outputs in the real main window: the title, the Energy tab's plot
// and convergence table, the Vibrations tab's mode table and the Spectrum tab's sticks show
// what the file holds.
#include "AppTestSupport.h"

#include <cmath>
#include <filesystem>
#include <string>

#include <FL/Fl_Box.H>
#include <FL/Fl_Hold_Browser.H>

#include "app/Frames.h"
#include "app/Plot.h"
#include "app/Vibrations.h"
#include "model/Molecule.h"

namespace {

const std::string programs = std::string(SHARED_DATA_DIR) + "/programs/";

class ProgramOutputWindowTest : public MainWindowTest {
protected:
    void open(const std::string& name) {
        const std::string path = programs + name;
        REQUIRE_SHARED_FILE(path);
        ASSERT_TRUE(openFile(appState.session, path)) << path;
        settle();
    }

    static std::size_t framesWithEnergy() {
        std::size_t n = 0;
        for (const Frame& frame : appState.session.molecule->frames)
            n += std::isfinite(frame.energy) ? 1 : 0;
        return n;
    }

    // The Energy tab: one point per frame with an energy; the table of the shown frame.
    static void expectEnergyTab(const std::string& criterion) {
        const Plot& plot = *framePanel(appState.session).energyPlot;
        ASSERT_FALSE(plot.series.empty());
        EXPECT_EQ(plot.series[0].points.size(), framesWithEnergy());
        const std::string table = framePanel(appState.session).convergence->label();
        EXPECT_NE(table.find(criterion), std::string::npos) << table;
    }

    // The Vibrations tab lists every mode after its heading line, the Spectrum tab draws
    // sticks of the vibrations only.
    static void expectModeTabs(std::size_t modes, std::size_t vibrations) {
        EXPECT_EQ(appState.session.molecule->modes.size(), modes);
        EXPECT_EQ(vibrationPanel(appState.session).table->size(), static_cast<int>(modes) + 1);
        const Plot& spectrum = *vibrationPanel(appState.session).spectrum;
        ASSERT_FALSE(spectrum.series.empty());
        EXPECT_GT(spectrum.series[0].points.size(), 0u);
        EXPECT_LE(spectrum.series[0].points.size(), vibrations);
    }
};

TEST_F(ProgramOutputWindowTest, QChemOptimisationAndFrequencies) {
    open("QChem/QChem5.4__dvb_gopt.out");
    if (IsSkipped())
        return;
    EXPECT_STREQ(main.window->label(),
                 "QChem5.4__dvb_gopt.out (Q-Chem 5.4.1) - frame 5/5 - Quilleron");
    EXPECT_EQ(appState.session.molecule->program, "Q-Chem");
    expectEnergyTab("Displacement");

    // 50 geometries of a finite-difference frequency run, then the modes.
    open("QChem/QChem5.4__water_ir_anharm.out");
    EXPECT_STREQ(main.window->label(),
                 "QChem5.4__water_ir_anharm.out (Q-Chem 5.4.1) - frame 50/50 - Quilleron");
    EXPECT_EQ(framePanel(appState.session).energyPlot->series[0].points.size(), 50u);
    expectModeTabs(3, 3);
}

TEST_F(ProgramOutputWindowTest, NwchemOptimisationAndFrequencies) {
    open("NWChem/NWChem7.0__dvb_gopt_ks.out");
    if (IsSkipped())
        return;
    EXPECT_STREQ(main.window->label(),
                 "NWChem7.0__dvb_gopt_ks.out (NWChem 7.0.0) - frame 6/6 - Quilleron");
    EXPECT_EQ(appState.session.molecule->program, "NWChem");
    expectEnergyTab("Gmax");

    // All 60 projected modes, the six rigid ones greyed in the table and left out of the
    // spectrum.
    open("NWChem/NWChem7.0__dvb_ir.out");
    expectModeTabs(60, 54);
    const std::string rigid = vibrationPanel(appState.session).table->text(2);
    EXPECT_EQ(rigid.rfind("@C" + std::to_string(FL_DARK3), 0), 0u) << rigid;
}

} // namespace
