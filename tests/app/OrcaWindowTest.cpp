// ORCA outputs in the real main window: an optimisation's energies and convergence tables on
// the Energy tab, a frequency run's modes (by ORCA's numbers, from 0) on the Vibrations tab
// and its IR sticks on the Spectrum tab, and scans on the Scan tab with the unit of the
// scanned coordinate.
#include "AppTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <FL/Fl_Box.H>
#include <FL/Fl_Hold_Browser.H>

#include "app/Frames.h"
#include "app/Plot.h"
#include "app/Vibrations.h"
#include "model/Molecule.h"
#include "tests/support/TempFile.h"

namespace {

const std::string orcaDir = std::string(SHARED_DATA_DIR) + "/programs/ORCA";
constexpr double kcalPerHartree = 627.5094740631;

// The number column of a row of the mode table (each cell opens with format codes ending
// in "@.").
std::string numberCell(const char* row) {
    const std::string text(row);
    const std::string cell = text.substr(0, text.find('\t'));
    return cell.substr(cell.rfind("@.") + 2);
}

class OrcaWindowTest : public MainWindowTest {
protected:
    void open(const std::string& name) {
        const std::string path = orcaDir + "/" + name;
        REQUIRE_SHARED_FILE(path);
        ASSERT_TRUE(openFile(appState.session, path)) << path;
        settle();
    }
};

TEST_F(OrcaWindowTest, OptimisationEnergiesAndConvergenceOnTheEnergyTab) {
    open("ORCA5.0__dvb_gopt.out");
    ASSERT_FALSE(HasFatalFailure());
    if (IsSkipped())
        return;
    EXPECT_EQ(appState.session.molecule->program, "ORCA");
    Plot& plot = *framePanel(appState.session).energyPlot;
    ASSERT_EQ(plot.series.size(), 1u);
    const auto& points = plot.series[0].points;
    ASSERT_EQ(points.size(), 4u);
    // ORCA's final single point energies, relative to the lowest (the final evaluation's).
    EXPECT_NEAR(points[0].y, (-382.055108639488 + 382.055133372796) * kcalPerHartree, 1e-6);
    EXPECT_EQ(points[3].y, 0.0);
    EXPECT_EQ(plot.title, "frame 4: E = -382.05513 hartree");
    showFrame(appState.session, 0);
    const std::string table = framePanel(appState.session).convergence->label();
    EXPECT_NE(table.find("RMS gradient"), std::string::npos) << table;
    EXPECT_NE(table.find("MAX step"), std::string::npos) << table;
    EXPECT_NE(table.find("NO"), std::string::npos) << table;
}

TEST_F(OrcaWindowTest, FrequencyRunFillsTheVibrationsAndSpectrumTabs) {
    open("ORCA5.0__dvb_ir.out");
    ASSERT_FALSE(HasFatalFailure());
    if (IsSkipped())
        return;
    const Molecule& m = *appState.session.molecule;
    Fl_Hold_Browser& table = *vibrationPanel(appState.session).table;
    ASSERT_EQ(table.size(), 61); // a heading and the 60 modes ORCA prints
    EXPECT_NE(std::string(table.text(1)).find("(km/mol)"), std::string::npos) << table.text(1);
    // The six zero modes are greyed as translations and rotations; mode 6 is the first
    // vibration, 45.66 cm-1.
    for (int line = 2; line <= 7; ++line)
        EXPECT_EQ(std::string(table.text(line)).rfind("@C" + std::to_string(FL_DARK3), 0), 0u)
            << table.text(line);
    EXPECT_NE(std::string(table.text(8)).find("45.7"), std::string::npos) << table.text(8);
    // ORCA's own numbers, from 0: the first zero mode is 0, the first vibration 6.
    EXPECT_EQ(numberCell(table.text(2)), "0");
    EXPECT_EQ(numberCell(table.text(8)), "6");
    EXPECT_EQ(numberCell(table.text(61)), "59");
    selectMode(appState.session, 6);
    EXPECT_EQ(selectedModeTitle(appState.session).rfind("mode 6: 45.7", 0), 0u)
        << selectedModeTitle(appState.session);
    ASSERT_TRUE(selectModeNumber(appState.session, 0));
    EXPECT_EQ(selectedMode(appState.session), 0);
    EXPECT_EQ(vibrationPanel(appState.session).spectrum->yLabel, "A (km/mol/cm-1)");
    const Plot& spectrum = *vibrationPanel(appState.session).spectrum;
    ASSERT_FALSE(spectrum.series.empty());
    // A stick for each vibration; the strongest is the C-H stretch ORCA prints at 3447.31.
    const auto& sticks = spectrum.series[0].points;
    double strongest = 0.0, at = 0.0;
    for (const PlotPoint& p : sticks)
        if (p.y > strongest) {
            strongest = p.y;
            at = p.x;
        }
    double largestIntensity = 0.0, largestAt = 0.0;
    for (const VibrationMode& mode : m.modes)
        if (mode.intensity > largestIntensity) {
            largestIntensity = mode.intensity;
            largestAt = mode.frequency;
        }
    EXPECT_EQ(at, largestAt);
}

TEST_F(OrcaWindowTest, ScanOfFixedGeometriesOnTheScanTab) {
    open("ORCA5.0__dvb_scan_unrelaxed.out");
    ASSERT_FALSE(HasFatalFailure());
    if (IsSkipped())
        return;
    Plot& plot = *framePanel(appState.session).scanPlot;
    ASSERT_EQ(plot.series.size(), 1u);
    const auto& points = plot.series[0].points;
    ASSERT_EQ(points.size(), 12u);
    EXPECT_EQ(points[0].x, 0.0);
    EXPECT_EQ(points[11].x, 360.0);
    EXPECT_EQ(plot.xLabel, "D7 (degrees)");
    // The lowest point is the step at 163.6 degrees.
    EXPECT_EQ(points[5].y, 0.0);
}

// Our relaxed scan of an O-H bond, and the same file scanning an angle or a dihedral: the
// axis names ORCA's coordinate with its unit.
TEST_F(MainWindowTest, RelaxedScanAxisCarriesTheCoordinatesUnit) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/output/orca/relaxed_scan.out");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_NE(text.find("Bond (  1,   0)"), std::string::npos);
    struct Case {
        const char* coordinate;
        const char* label;
    };
    for (const Case& c : {Case{"Bond (  1,   0)", "Bond ( 1, 0) (Angstrom)"},
                          Case{"Angle (  1,   0)", "Angle ( 1, 0) (degrees)"},
                          Case{"Dihedral (  1,   0)", "Dihedral ( 1, 0) (degrees)"}}) {
        SCOPED_TRACE(c.coordinate);
        std::string scanned = text;
        for (std::size_t at = scanned.find("Bond (  1,   0)"); at != std::string::npos;
             at = scanned.find("Bond (  1,   0)", at + 1))
            scanned.replace(at, 15, c.coordinate);
        const TempFile file("scan.out", scanned);
        ASSERT_TRUE(openFile(appState.session, file.path()));
        settle();
        const Plot& plot = *framePanel(appState.session).scanPlot;
        ASSERT_EQ(plot.series.size(), 1u);
        EXPECT_EQ(plot.xLabel, c.label);
    }
}

} // namespace
