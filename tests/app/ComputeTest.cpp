// The Compute menu in the real main window with the real MINDO/3 engine: the heat line, an
// optimisation that fills a document of its own frame by frame, Stop, frequencies in the
// Vibrations panel, refusals that change nothing, and File > Reload.
#include "AppTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Hor_Value_Slider.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>

#include "app/Compute.h"
#include "app/Frames.h"
#include "app/Plot.h"
#include "app/Vibrations.h"
#include "model/Molecule.h"
#include "semiempirical/HarmonicFrequencies.h"
#include "semiempirical/Mindo3Job.h"
#include "tests/engine/Structures.h"
#include "tests/support/TempFile.h"

namespace {

const std::string waterFile = SOURCE_DIR "/tests/data/water.xyz";
// Figures of an established MINDO/3 program: the heat at NAME.xyz (heats.tsv) and the
// frequencies at its optimum optimised/NAME.mindo3.xyz (optimised/freqs.tsv).
const std::string mindo3Dir = std::string(SHARED_DATA_DIR) + "/mindo3";

// The tab-separated fields of the row of a reference table that starts with `name`.
std::vector<std::string> referenceRow(const std::string& table, const std::string& name) {
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '\t');)
            fields.push_back(field);
        if (!fields.empty() && fields[0] == name)
            return fields;
    }
    return {};
}

// Water with one O-H bond stretched to 1.3 angstrom: many steps from its minimum.
const char* stretchedWater = "3\nstretched water\n"
                             "O 0.0 0.0 0.117\n"
                             "H 0.0 1.2 -0.469\n"
                             "H 0.0 -0.757 -0.469\n";

class ComputeTest : public MainWindowTest {
protected:
    void choose(const char* path) {
        const Fl_Menu_Item* item = main.menuBar->find_item(path);
        ASSERT_NE(item, nullptr) << path;
        main.menuBar->picked(item); // what choosing the entry with the mouse does
    }
    void open(const std::string& path) {
        ASSERT_TRUE(openFile(appState.session, path));
        settle();
    }
    void TearDown() override {
        setJobStepHook(appState.session, nullptr);
        MainWindowTest::TearDown();
    }
};

// What the running optimisation showed at each step, seen from the step hook.
struct Seen {
    std::vector<std::size_t> frames;
    std::vector<std::string> titles;
    std::vector<double> sliderMaxima;
};
Seen seen;

void recordStep(int) {
    seen.frames.push_back(appState.session.molecule ? appState.session.molecule->frames.size() : 0);
    seen.titles.push_back(appState.session.mainWindow ? appState.session.mainWindow->label() : "");
    seen.sliderMaxima.push_back(framePanel(appState.session).slider->maximum());
}

// Stop pressed while the engine waits in its callback: a timer that the window's event
// handling inside the job runs.
void pressStopSoon(int done) {
    if (done == 2)
        Fl::add_timeout(0.0, [](void*) { stopJobCallback(nullptr, &appState.session); });
}

TEST_F(ComputeTest, HeatOfFormationOfWaterIsOneLineAndChangesNothing) {
    const std::string waterAt = mindo3Dir + "/h2o.xyz";
    const std::vector<std::string> established = referenceRow(mindo3Dir + "/heats.tsv", "h2o");
    REQUIRE_SHARED_FILE(mindo3Dir + "/heats.tsv");
    REQUIRE_SHARED_FILE(waterAt);
    ASSERT_GE(established.size(), 2u) << "no row for water in " << mindo3Dir << "/heats.tsv";
    open(waterAt);
    const Molecule* before = appState.session.molecule;
    const std::string title = appState.session.mainWindow->label();
    const std::string panel = panelText();
    choose("&Compute/&Heat of Formation (MINDO/3)");
    waitForJob();
    const std::string line = appendedSince(panel);
    double heat = 0.0;
    int iterations = 0;
    char converged[32] = {};
    ASSERT_EQ(std::sscanf(line.c_str(),
                          "Heat of formation (MINDO/3): %lf kcal/mol, %d SCF iterations, %31[a-z ]",
                          &heat, &iterations, converged),
              3)
        << line;
    EXPECT_STREQ(converged, "converged");
    // The engine's own result on the shown atoms, to the printed digits; the established
    // program's within the 0.1 kcal/mol its overlaps allow for molecules of H, C, O (its
    // -53.50076 kcal/mol; experiment: -57.8).
    const Mindo3::HeatResult engine = Mindo3::heatOfFormation(appState.session.molecule->atoms);
    EXPECT_NEAR(heat, engine.heatOfFormation, 0.0005);
    EXPECT_EQ(iterations, engine.scfIterations);
    EXPECT_NEAR(heat, std::stod(established[1]), 0.1);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_EQ(appState.session.molecule, before);
    EXPECT_EQ(title, appState.session.mainWindow->label());
    EXPECT_FALSE(appState.session.computedDocument);
}

TEST_F(ComputeTest, OptimisationPlaysAsFramesOfItsOwnDocumentWhileItRuns) {
    TempFile file("stretched.xyz", stretchedWater);
    open(file.path());
    seen = Seen{};
    setJobStepHook(appState.session, recordStep);
    const std::string panel = panelText();
    choose("&Compute/&Optimise Geometry (MINDO/3)");
    EXPECT_FALSE(isJobRunning(appState.session));

    const Molecule& m = *appState.session.molecule;
    ASSERT_GE(m.frames.size(), 4u);
    // Every step was on screen as it came: one more frame each time, the slider following.
    ASSERT_EQ(seen.frames.size(), m.frames.size());
    for (std::size_t k = 0; k < seen.frames.size(); ++k) {
        EXPECT_EQ(seen.frames[k], k + 1);
        EXPECT_EQ(seen.sliderMaxima[k], static_cast<double>(std::max<std::size_t>(k + 1, 1)));
        EXPECT_NE(seen.titles[k].find("stretched.xyz (MINDO/3)"), std::string::npos)
            << seen.titles[k];
    }
    // Quasi-Newton steps may rise a little on the way; the end is the lowest point.
    double lowest = m.frames.front().energy;
    for (const Frame& frame : m.frames) {
        EXPECT_EQ(frame.energyUnit, EnergyUnit::kcalPerMol);
        ASSERT_TRUE(std::isfinite(frame.energy));
        lowest = std::min(lowest, frame.energy);
    }
    EXPECT_LT(m.frames.back().energy, lowest + 0.01);
    EXPECT_LT(m.frames.back().energy, m.frames.front().energy - 1.0);
    EXPECT_EQ(m.shownFrame, m.frames.size() - 1);
    EXPECT_TRUE(appState.session.computedDocument);
    EXPECT_NE(std::string(appState.session.mainWindow->label()).find("stretched.xyz (MINDO/3)"),
              std::string::npos);
    // The energy plot shows the steps.
    ASSERT_FALSE(framePanel(appState.session).energyPlot->series.empty());
    EXPECT_EQ(framePanel(appState.session).energyPlot->series[0].points.size(), m.frames.size());

    const std::string report = appendedSince(panel);
    char expected[96];
    std::snprintf(expected, sizeof expected, "\n  %.3f kcal/mol (", m.frames.back().energy);
    EXPECT_NE(report.find(expected), std::string::npos) << report;
    std::snprintf(expected, sizeof expected, "\n  %zu steps, gradient ", m.frames.size() - 1);
    EXPECT_NE(report.find(expected), std::string::npos) << report;
    EXPECT_EQ(report.rfind("Optimisation (MINDO/3): converged\n", 0), 0u) << report;
    EXPECT_EQ(report.find("Optimising"), std::string::npos) << "progress lines are replaced";

    // File > Reload brings the file's own single frame back.
    choose("&File/Re&load");
    settle();
    EXPECT_FALSE(appState.session.computedDocument);
    ASSERT_EQ(appState.session.molecule->frames.size(), 1u);
    EXPECT_DOUBLE_EQ(appState.session.molecule->atoms[1].y, 1.2);
    EXPECT_EQ(std::string(appState.session.mainWindow->label()).find("(MINDO/3)"),
              std::string::npos);
}

TEST_F(ComputeTest, StopKeepsTheStepsSoFar) {
    TempFile file("stretched.xyz", stretchedWater);
    open(file.path());
    setJobStepHook(appState.session, pressStopSoon);
    const std::string panel = panelText();
    choose("&Compute/&Optimise Geometry (MINDO/3)");
    EXPECT_FALSE(isJobRunning(appState.session));
    ASSERT_NE(appState.session.molecule, nullptr);
    EXPECT_TRUE(appState.session.computedDocument);
    // Steps 0, 1 and 2: Stop came while step 2 was shown.
    EXPECT_EQ(appState.session.molecule->frames.size(), 3u);
    const std::string report = appendedSince(panel);
    EXPECT_NE(report.find("\n  2 steps, "), std::string::npos) << report;
    EXPECT_EQ(report.rfind("Optimisation (MINDO/3): stopped\n", 0), 0u) << report;

    // Frequencies stopped the same way leave the document as it was.
    const Molecule* before = appState.session.molecule;
    choose("&Compute/&Frequencies (MINDO/3)");
    EXPECT_EQ(appState.session.molecule, before);
    EXPECT_TRUE(appState.session.molecule->modes.empty());
    EXPECT_NE(panelText().find("Frequencies (MINDO/3): stopped; no modes."), std::string::npos);
}

// File > Reload and a second job while an optimisation runs.
void reloadAndComputeSoon(int done) {
    if (done == 1)
        Fl::add_timeout(0.0, [](void*) {
            heatOfFormationCallback(nullptr, &appState.session);
            reloadCallback(nullptr, &appState.session);
        });
}

TEST_F(ComputeTest, ReloadDuringAnOptimisationEndsItAndBringsTheFileBack) {
    TempFile file("stretched.xyz", stretchedWater);
    open(file.path());
    setJobStepHook(appState.session, reloadAndComputeSoon);
    const std::string panel = panelText();
    choose("&Compute/&Optimise Geometry (MINDO/3)");
    EXPECT_FALSE(isJobRunning(appState.session));
    EXPECT_FALSE(appState.session.computedDocument);
    ASSERT_EQ(appState.session.molecule->frames.size(), 1u);
    EXPECT_DOUBLE_EQ(appState.session.molecule->atoms[1].y, 1.2);
    const std::string report = appendedSince(panel);
    EXPECT_NE(report.find("a MINDO/3 job is running"), std::string::npos) << report;
    EXPECT_NE(report.find("its document was closed"), std::string::npos) << report;
}

// File > Follow switched on while an optimisation runs (its loop lets the window's events
// through): the followed file takes the place of the job's document, so the job must stop
// rather than write into a document that is gone (under AddressSanitizer a write into it
// fails the run).
void followSoon(int done) {
    if (done == 1)
        Fl::add_timeout(0.0, [](void*) {
            Fl_Menu_Bar* menuBar = appState.session.menuBar;
            if (const Fl_Menu_Item* item = menuBar->find_item("&File/Follo&w"))
                menuBar->picked(item);
        });
}

TEST_F(ComputeTest, FollowSwitchedOnDuringAnOptimisationEndsItAndShowsTheFile) {
    TempFile file("stretched.xyz", stretchedWater);
    open(file.path());
    setJobStepHook(appState.session, followSoon);
    const std::string panel = panelText();
    choose("&Compute/&Optimise Geometry (MINDO/3)");
    EXPECT_FALSE(isJobRunning(appState.session));
    EXPECT_TRUE(isFollowing(appState.session));
    EXPECT_FALSE(appState.session.computedDocument);
    ASSERT_EQ(appState.session.molecule->frames.size(), 1u);
    EXPECT_DOUBLE_EQ(appState.session.molecule->atoms[1].y, 1.2);
    EXPECT_EQ(std::string(appState.session.mainWindow->label()), "stretched.xyz - Quilleron");
    const std::string report = appendedSince(panel);
    EXPECT_NE(report.find("its document was closed"), std::string::npos) << report;
}

TEST_F(ComputeTest, FrequenciesOfWaterFillTheVibrationsTable) {
    open(waterFile);
    const std::string panel = panelText();
    choose("&Compute/&Frequencies (MINDO/3)");
    settle();
    const Molecule& m = *appState.session.molecule;
    EXPECT_TRUE(appState.session.computedDocument);
    ASSERT_EQ(m.modes.size(), 3u);
    const Fl_Hold_Browser& table = *vibrationPanel(appState.session).table;
    ASSERT_EQ(table.size(), 4); // heading and three modes
    // The engine's own modes of the shown atoms, as they are.
    const std::vector<VibrationMode> engine =
        Mindo3::vibrationModes(Mindo3::harmonicFrequencies(m.atoms), m.atoms);
    ASSERT_EQ(engine.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(m.modes[k].frequency, engine[k].frequency) << "mode " << k;
        EXPECT_EQ(m.modes[k].imaginary, engine[k].imaginary) << "mode " << k;
        ASSERT_EQ(m.modes[k].displacements.size(), 3u);
    }
    const std::string report = appendedSince(panel);
    EXPECT_NE(report.find("3 modes, 0 imaginary"), std::string::npos) << report;
    EXPECT_NE(report.find("equal height"), std::string::npos) << report;
    // The progress line was replaced by the report.
    EXPECT_EQ(report.rfind("Frequencies (MINDO/3): 3 modes", 0), 0u) << report;
    EXPECT_EQ(report.find("Frequencies", 1), std::string::npos) << report;
    // The file's geometry is not a MINDO/3 minimum.
    EXPECT_NE(report.find("Warning: not a stationary point"), std::string::npos) << report;
    // Equal sticks where no intensity was computed.
    const Plot& spectrum = *vibrationPanel(appState.session).spectrum;
    ASSERT_FALSE(spectrum.series.empty());
    ASSERT_EQ(spectrum.series[0].points.size(), 3u);
    for (const PlotPoint& p : spectrum.series[0].points)
        EXPECT_GT(p.y, 0.0);
    EXPECT_EQ(spectrum.series[0].points[0].y, spectrum.series[0].points[2].y);
}

// At the established program's optimum, the window's modes are that program's within the 2 %
// its overlaps allow above 1000 cm-1 (1577.6, 4021.8 and 4023.2 cm-1).
TEST_F(ComputeTest, FrequenciesOfWaterAtItsOptimumAgreeWithTheEstablishedProgram) {
    const std::string optimum = mindo3Dir + "/optimised/h2o.mindo3.xyz";
    const std::vector<std::string> established =
        referenceRow(mindo3Dir + "/optimised/freqs.tsv", "h2o");
    REQUIRE_SHARED_FILE(mindo3Dir + "/optimised/freqs.tsv");
    REQUIRE_SHARED_FILE(optimum);
    ASSERT_GE(established.size(), 3u)
        << "no row for water in " << mindo3Dir << "/optimised/freqs.tsv";
    std::vector<double> frequencies;
    std::istringstream list(established[2]);
    for (std::string value; std::getline(list, value, ',');)
        frequencies.push_back(std::stod(value));
    ASSERT_EQ(frequencies.size(), 3u);
    open(optimum);
    choose("&Compute/&Frequencies (MINDO/3)");
    settle();
    const Molecule& m = *appState.session.molecule;
    EXPECT_TRUE(appState.session.computedDocument);
    ASSERT_EQ(m.modes.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_FALSE(m.modes[k].imaginary) << "mode " << k;
        EXPECT_NEAR(m.modes[k].frequency, frequencies[k], 0.02 * frequencies[k]) << "mode " << k;
    }
}

TEST_F(ComputeTest, ASaddlePointShowsImaginaryModesAndAWarning) {
    // Planar ethylene twisted by 90 degrees about its C=C bond: a saddle on the torsion.
    TempFile file("twisted.xyz", "6\n\n"
                                 "C 0 0 0.667\nC 0 0 -0.667\n"
                                 "H 0 0.923 1.238\nH 0 -0.923 1.238\n"
                                 "H 0.923 0 -1.238\nH -0.923 0 -1.238\n");
    open(file.path());
    const std::string panel = panelText();
    choose("&Compute/&Frequencies (MINDO/3)");
    settle();
    const Molecule& m = *appState.session.molecule;
    ASSERT_EQ(m.modes.size(), 12u);
    const Fl_Hold_Browser& table = *vibrationPanel(appState.session).table;
    int imaginary = 0;
    for (std::size_t i = 0; i < m.modes.size(); ++i) {
        if (!m.modes[i].imaginary)
            continue;
        ++imaginary;
        EXPECT_GT(m.modes[i].frequency, 0.0);
        const std::string line = table.text(static_cast<int>(i) + 2);
        EXPECT_NE(line.find("i\t"), std::string::npos) << line;
    }
    EXPECT_GE(imaginary, 1);
    const std::string report = appendedSince(panel);
    EXPECT_NE(report.find(", " + std::to_string(imaginary) + " imaginary"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Warning: not a stationary point"), std::string::npos) << report;
}

TEST_F(ComputeTest, ChargeAppliesToTheJobsAndTakesOnlyIntegers) {
    // Hydroxide: odd without its charge, closed-shell with it.
    TempFile file("hydroxide.xyz", "2\n\nO 0 0 0\nH 0 0 0.97\n");
    open(file.path());
    std::string panel = panelText();
    choose("&Compute/&Heat of Formation (MINDO/3)");
    EXPECT_NE(appendedSince(panel).find("odd number of electrons"), std::string::npos);

    for (const char* wrong : {"", "x", "1.5", "-1 2", "101"}) {
        panel = panelText();
        EXPECT_FALSE(setComputeCharge(appState.session, wrong)) << wrong;
        EXPECT_NE(appendedSince(panel).find("is not an integer"), std::string::npos) << wrong;
        EXPECT_EQ(appState.session.job.charge, 0) << wrong;
    }
    EXPECT_TRUE(setComputeCharge(appState.session, " -1 "));
    EXPECT_EQ(appState.session.job.charge, -1);
    panel = panelText();
    choose("&Compute/&Heat of Formation (MINDO/3)");
    waitForJob();
    const std::string line = appendedSince(panel);
    EXPECT_EQ(line.rfind("Heat of formation (MINDO/3): ", 0), 0u) << line;
    EXPECT_NE(line.find(", converged\n"), std::string::npos) << line;
}

// 151 hydrogen molecules 3 angstrom apart: 302 atoms, above the limit of 300.
std::string tooManyAtoms() {
    std::string text = "302\n\n";
    for (int i = 0; i < 151; ++i) {
        const std::string x = std::to_string(3.0 * i);
        text += "H " + x + " 0 0\nH " + x + " 0 0.74\n";
    }
    return text;
}

TEST_F(ComputeTest, RefusalsAreOneLineAndChangeNothing) {
    struct Case {
        const char* name;
        std::string contents;
        int charge;
        const char* says;
        bool heatRefused; // the heat of formation takes a single atom
    };
    const Case cases[] = {
        {"odd electrons", "3\n\nO 0 0 0.117\nH 0 0.757 -0.469\nH 0 -0.757 -0.469\n", 1,
         "odd number of electrons", true},
        {"one atom", "1\n\nC 0 0 0\n", 0, "at least 2 atoms", false},
        {"coincident", "2\n\nH 0 0 0\nH 0 0 0\n", 0, "coincide", true},
        {"no parameters", "2\n\nH 0 0 0\nFe 0 0 1.6\n", 0, "no parameters for the element", true},
        {"not a number", "2\n\nH 0 0 0\nH 0 nan 0.74\n", 0, "not finite", true},
        {"too many atoms", tooManyAtoms(), 0, "at most 300 atoms", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file("refused.xyz", c.contents);
        open(file.path());
        appState.session.job.charge = c.charge;
        const Molecule* before = appState.session.molecule;
        const std::vector<Atom> atoms = before->atoms;
        ASSERT_FALSE(atoms.empty());
        std::vector<const char*> entries = {"&Compute/&Optimise Geometry (MINDO/3)",
                                            "&Compute/&Frequencies (MINDO/3)"};
        if (c.heatRefused)
            entries.push_back("&Compute/&Heat of Formation (MINDO/3)");
        for (const char* entry : entries) {
            const std::string panel = panelText();
            choose(entry);
            const std::string line = appendedSince(panel);
            EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
            EXPECT_NE(line.find(c.says), std::string::npos) << line;
            EXPECT_EQ(appState.session.molecule, before);
            EXPECT_FALSE(appState.session.computedDocument);
            EXPECT_EQ(appState.session.molecule->atoms.size(), atoms.size());
        }
        appState.session.job.charge = 0;
    }
}

bool handledWhileRunning = false;

// Heat of formation and the MINDO/3 orbitals run beside the window: the command returns at
// once, the window handles its events while the engine works, a progress line says what runs,
// and the line is replaced by the result or by "stopped" when Stop is pressed.
TEST_F(ComputeTest, EngineJobsRunBesideTheWindowWithProgressAndStop) {
    struct Case {
        const char* entry;
        const char* result; // the line that replaces the progress line
        bool newDocument;   // the result is a document of its own
    } const cases[] = {
        {"&Compute/&Heat of Formation (MINDO/3)", "Heat of formation (MINDO/3): ", false},
        {"&Compute/Or&bitals (MINDO/3)", "Orbitals (MINDO/3): ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(stop ? "stopped" : "to the end");
            auto alkane = std::make_unique<Molecule>();
            alkane->atoms = Structures::alkane(20);
            alkane->hasGeometry = 1;
            appState.session.replaceDocument(std::move(alkane), DocumentCamera::fit);
            const Molecule* before = appState.session.molecule;
            const std::string panel = panelText();
            handledWhileRunning = false;
            Fl::add_timeout(0.0,
                            [](void*) { handledWhileRunning = isJobRunning(appState.session); });
            choose(c.entry);
            EXPECT_TRUE(isJobRunning(appState.session)) << "the command waited for the engine";
            EXPECT_NE(appendedSince(panel).find("Compute > Stop"), std::string::npos)
                << appendedSince(panel);
            if (stop)
                choose("&Compute/&Stop");
            waitForJob();
            EXPECT_TRUE(handledWhileRunning);
            const std::string said = appendedSince(panel);
            EXPECT_EQ(said.rfind(c.result, 0), 0u) << said;
            EXPECT_EQ(said.find("Compute > Stop"), std::string::npos) << "progress is replaced";
            if (stop) {
                EXPECT_EQ(said, std::string(c.result) + "stopped\n");
                EXPECT_EQ(appState.session.molecule, before);
            } else {
                EXPECT_EQ(appState.session.molecule != before, c.newDocument);
                EXPECT_EQ(appState.session.computedDocument, c.newDocument);
            }
        }
    }
}

} // namespace
