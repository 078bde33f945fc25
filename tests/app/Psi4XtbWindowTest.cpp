// Psi4 and xtb outputs in the real main window: the title and the information panel name the
// program, the energy plot holds one point per frame, the mode table and the spectrum hold
// the file's modes and intensities.
#include "AppTestSupport.h"

#include <filesystem>
#include <string>

#include <FL/Fl_Box.H>
#include <FL/Fl_Hold_Browser.H>

#include "app/Frames.h"
#include "app/Plot.h"
#include "app/Vibrations.h"
#include "model/Molecule.h"

namespace {

const std::string psi4Dir = std::string(SHARED_DATA_DIR) + "/programs/Psi4";

class ProgramWindowTest : public MainWindowTest {
protected:
    void open(const std::string& path) {
        const std::string before = panelText();
        ASSERT_TRUE(openFile(appState.session, path)) << path;
        settle();
        added = appendedSince(before);
    }
    std::string added; // what opening the file wrote in the panel
};

TEST_F(ProgramWindowTest, Psi4OptimisationAndFrequencyJobs) {
    const std::string optimisation = psi4Dir + "/Psi4-1.3.1__dvb_gopt_rhf.out";
    const std::string frequencies = psi4Dir + "/Psi4-1.3.1__dvb_ir_rhf.out";
    REQUIRE_SHARED_FILE(optimisation);
    REQUIRE_SHARED_FILE(frequencies);

    open(optimisation);
    EXPECT_EQ(added, "Read the output of Psi4 1.3.1.\n");
    EXPECT_EQ(std::string(appState.session.mainWindow->label()),
              "Psi4-1.3.1__dvb_gopt_rhf.out (Psi4 1.3.1) - frame 5/5 - Quilleron");
    // Five steps, the last the lowest; the shown frame's convergence check beside the plot.
    Plot& energy = *framePanel(appState.session).energyPlot;
    ASSERT_EQ(energy.series.size(), 1u);
    ASSERT_EQ(energy.series[0].points.size(), 5u);
    EXPECT_NEAR(energy.series[0].points[4].y, 0.0, 1e-9);
    EXPECT_NEAR(energy.series[0].points[0].y,
                (-379.7701115170129924 + 379.7791035955161760) * 627.5095, 1e-2);
    EXPECT_NE(std::string(framePanel(appState.session).convergence->label()).find("MAX Force"),
              std::string::npos)
        << framePanel(appState.session).convergence->label();

    open(frequencies);
    EXPECT_EQ(std::string(appState.session.mainWindow->label()),
              "Psi4-1.3.1__dvb_ir_rhf.out (Psi4 1.3.1) - Quilleron");
    Fl_Hold_Browser& table = *vibrationPanel(appState.session).table;
    ASSERT_EQ(table.size(), 54 + 1);
    EXPECT_NE(std::string(table.text(2)).find("137.3"), std::string::npos) << table.text(2);
    EXPECT_NE(std::string(table.text(55)).find("3680.4"), std::string::npos) << table.text(55);
}

TEST_F(ProgramWindowTest, XtbOptimisationWithFrequencies) {
    open(TEST_DATA_DIR "/output/xtb/opt_coord.out");
    EXPECT_EQ(added, "Read the output of xtb 6.5.1.\n");
    EXPECT_EQ(std::string(appState.session.mainWindow->label()),
              "opt_coord.out (xtb 6.5.1) - Quilleron");
    Plot& energy = *framePanel(appState.session).energyPlot;
    ASSERT_EQ(energy.series.size(), 1u);
    EXPECT_EQ(energy.series[0].points.size(), 1u);
    EXPECT_NE(std::string(framePanel(appState.session).convergence->label()).find("gradient norm"),
              std::string::npos)
        << framePanel(appState.session).convergence->label();

    // Nine modes, six of them the projected translations and rotations; one imaginary.
    Fl_Hold_Browser& table = *vibrationPanel(appState.session).table;
    ASSERT_EQ(table.size(), 9 + 1);
    EXPECT_NE(std::string(table.text(8)).find("120.5i"), std::string::npos) << table.text(8);
    // The spectrum's sticks: the three vibrations, the strongest at 3642.35 cm-1.
    Plot& spectrum = *vibrationPanel(appState.session).spectrum;
    ASSERT_FALSE(spectrum.series.empty());
    EXPECT_EQ(spectrum.yLabel, "A (km/mol/cm-1)");
    double strongestAt = 0.0, strongest = -1.0;
    for (const PlotPoint& p : spectrum.series[0].points)
        if (p.y > strongest) {
            strongest = p.y;
            strongestAt = p.x;
        }
    EXPECT_NEAR(strongestAt, 3642.35, 0.01);
}

} // namespace
