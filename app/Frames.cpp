// The frames of the open file in the window. The document keeps every frame; what is shown is
// an index into them (Molecule::showFrame). Playing is a timer that steps one frame per tick
// at the chosen speed.
#include "app/Frames.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hor_Value_Slider.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "app/AppState.h"
#include "app/Plot.h"
#include "app/Vibrations.h"
#include "model/Molecule.h"
#include "readers/FollowedFile.h"
#include "view/MoleculeView.h"

namespace {

FramePanel panel;
bool playing = false;
std::unique_ptr<FollowedFile> followed;

// How often the followed file is looked at, and how much one look reads at most: the reader
// takes in well over 100 MB/s, so a look never holds the window for more than a few tens of
// milliseconds; what is left is read at the next, soon-after look.
constexpr double followInterval = 0.25;        // seconds
constexpr double followCatchUp = 0.005;        // seconds, while more is waiting
constexpr std::size_t followBudget = 4u << 20; // bytes per look
std::string title;                             // the window keeps a pointer to its label

constexpr double defaultFramesPerSecond = 10.0;

std::size_t frameCountOf(const Molecule* molecule) {
    return molecule ? molecule->frames.size() : 0;
}

std::string fileNameOnly(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The energies of the frames as the plot shows them: relative to the lowest, in kcal/mol when
// every energy has a unit, else in the file's own numbers.
struct EnergyAxis {
    std::vector<PlotPoint> points; // x: frame number from 1
    std::vector<std::size_t> frameOf;
    std::string label;
};

EnergyAxis energyAxis(const Molecule& molecule) {
    EnergyAxis axis;
    bool allUnits = true, any = false;
    for (const Frame& frame : molecule.frames)
        if (std::isfinite(frame.energy)) {
            any = true;
            allUnits = allUnits && frame.energyUnit != EnergyUnit::none;
        }
    if (!any)
        return axis;
    axis.label = allUnits ? "E - Emin (kcal/mol)" : "energy (unit not given)";
    std::vector<double> values;
    for (std::size_t k = 0; k < molecule.frames.size(); ++k) {
        const Frame& frame = molecule.frames[k];
        if (!std::isfinite(frame.energy))
            continue;
        values.push_back(allUnits ? toKcalPerMol(frame.energy, frame.energyUnit) : frame.energy);
        axis.points.push_back({static_cast<double>(k + 1), 0.0});
        axis.frameOf.push_back(k);
    }
    const double lowest = *std::min_element(values.begin(), values.end());
    for (std::size_t i = 0; i < values.size(); ++i)
        axis.points[i].y = values[i] - lowest;
    return axis;
}

std::string energyText(const Frame& frame) {
    if (!std::isfinite(frame.energy))
        return "no energy printed for this frame";
    char text[96];
    const char* unit = energyUnitText(frame.energyUnit);
    std::snprintf(text, sizeof text, "E = %.8g %s", frame.energy,
                  *unit ? unit : "(unit not given)");
    return text;
}

std::string convergenceText(const Frame& frame) {
    std::string text;
    for (const ConvergenceCriterion& c : frame.convergence) {
        char line[128];
        std::snprintf(line, sizeof line, "%-20.20s %10.6f %10.6f  %s\n", c.name.c_str(), c.value,
                      c.threshold, c.converged ? "YES" : "NO");
        text += line;
    }
    if (!text.empty())
        text.insert(0, "Item                      Value  Threshold  Converged?\n");
    return text;
}

// Gaussian names its internal coordinates by kind: R are bond lengths, A angles, D dihedrals.
std::string scanAxisLabel(const std::string& name) {
    if (name.empty())
        return "scanned coordinate";
    switch (name[0]) {
    case 'R':
        return name + " (Angstrom)";
    case 'A':
    case 'D':
        return name + " (degrees)";
    default:
        return name;
    }
}

// The frame whose scan point is plotted at index i of the scan plot.
std::vector<std::size_t> scanFrames;
std::vector<std::size_t> energyFrames;
std::string convergenceLabel;

void refreshPlots() {
    const Molecule* molecule = appState.molecule;
    if (!panel.energyPlot)
        return;
    Plot& energy = *panel.energyPlot;
    energy.series.clear();
    energy.verticalLines.clear();
    energy.markedSeries = -1;
    energyFrames.clear();
    energy.title.clear();
    convergenceLabel.clear();
    if (molecule && !molecule->frames.empty()) {
        const EnergyAxis axis = energyAxis(*molecule);
        energy.yLabel = axis.label;
        energyFrames = axis.frameOf;
        if (!axis.points.empty())
            energy.series.push_back({axis.points, PlotSeries::Style::pointsJoined, FL_BLUE, true});
        for (std::size_t k = 1; k < molecule->frames.size(); ++k)
            if (molecule->frames[k].jobStep != molecule->frames[k - 1].jobStep)
                energy.verticalLines.push_back(static_cast<double>(k) + 0.5);
        const std::size_t shown = std::min(molecule->shownFrame, molecule->frames.size() - 1);
        const auto at = std::find(energyFrames.begin(), energyFrames.end(), shown);
        if (at != energyFrames.end()) {
            energy.markedSeries = 0;
            energy.markedPoint = static_cast<std::size_t>(at - energyFrames.begin());
        }
        const Frame& frame = molecule->frames[shown];
        energy.title = "frame " + std::to_string(shown + 1) + ": " + energyText(frame);
        convergenceLabel = convergenceText(frame);
    }
    energy.redraw();
    if (panel.convergence) {
        panel.convergence->label(convergenceLabel.c_str());
        panel.convergence->redraw();
    }

    Plot& scan = *panel.scanPlot;
    scan.series.clear();
    scan.markedSeries = -1;
    scanFrames.clear();
    if (molecule) {
        std::vector<PlotPoint> points;
        double lowest = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < molecule->frames.size(); ++k) {
            const Frame& frame = molecule->frames[k];
            if (!std::isfinite(frame.scanValue) || !std::isfinite(frame.energy))
                continue;
            const double e = toKcalPerMol(frame.energy, frame.energyUnit);
            lowest = std::min(lowest, e);
            points.push_back({frame.scanValue, e});
            scanFrames.push_back(k);
            if (k == molecule->shownFrame) {
                scan.markedSeries = 0;
                scan.markedPoint = points.size() - 1;
            }
        }
        for (PlotPoint& p : points)
            p.y -= lowest;
        if (!points.empty())
            scan.series.push_back({points, PlotSeries::Style::pointsJoined, FL_DARK_GREEN, true});
        scan.xLabel = scanAxisLabel(molecule->scanCoordinate);
    }
    scan.redraw();
}

void refreshControls() {
    const std::size_t n = frameCountOf(appState.molecule);
    if (!panel.slider)
        return;
    panel.slider->range(1, static_cast<double>(std::max<std::size_t>(n, 1)));
    panel.slider->value(n ? static_cast<double>(appState.molecule->shownFrame + 1) : 1.0);
    for (Fl_Widget* w :
         {static_cast<Fl_Widget*>(panel.first), static_cast<Fl_Widget*>(panel.previous),
          static_cast<Fl_Widget*>(panel.play), static_cast<Fl_Widget*>(panel.next),
          static_cast<Fl_Widget*>(panel.last), static_cast<Fl_Widget*>(panel.slider)}) {
        if (n > 1)
            w->activate();
        else
            w->deactivate();
    }
    panel.play->label(playing ? "@||" : "@>");
    panel.play->redraw();
}

void refreshTitle() {
    title = windowTitle();
    if (appState.mainWindow)
        appState.mainWindow->label(title.c_str());
}

void stopPlaying();

void playTick(void*) {
    const Molecule* molecule = appState.molecule;
    const std::size_t n = frameCountOf(molecule);
    if (!playing || n < 2) {
        stopPlaying();
        return;
    }
    std::size_t next = molecule->shownFrame + 1;
    if (next >= n) {
        if (panel.stopAtEnd && panel.stopAtEnd->value()) {
            stopPlaying();
            return;
        }
        next = 0;
    }
    showFrame(next);
    const double fps = panel.framesPerSecond ? panel.framesPerSecond->value() : 10.0;
    Fl::repeat_timeout(1.0 / std::max(fps, 0.1), playTick);
}

void stopPlaying() {
    playing = false;
    Fl::remove_timeout(playTick);
    refreshControls();
}

Fl_Button* frameButton(int x, int y, const char* symbol, const char* tip, Fl_Callback* command) {
    auto* button = new Fl_Button(x, y, 28, 24, symbol);
    button->labeltype(FL_SYMBOL_LABEL);
    button->tooltip(tip);
    button->callback(command);
    button->clear_visible_focus();
    return button;
}

} // namespace

FramePanel& framePanel() {
    return panel;
}

std::string programName(const Molecule* molecule) {
    if (!molecule || molecule->program.empty())
        return "";
    return molecule->programVersion.empty() ? molecule->program
                                            : molecule->program + " " + molecule->programVersion;
}

std::string windowTitle() {
    const std::string program = programName(appState.molecule);
    const std::string name =
        fileNameOnly(appState.fileName) + (appState.computedDocument ? " (MINDO/3)"
                                           : program.empty()         ? ""
                                                                     : " (" + program + ")");
    const std::size_t n = frameCountOf(appState.molecule);
    const std::string mode = selectedModeTitle();
    const std::string tail = (mode.empty() ? "" : " - " + mode) + " - Quilleron";
    if (n > 1)
        return name + " - frame " + std::to_string(appState.molecule->shownFrame + 1) + "/" +
               std::to_string(n) + tail;
    return name + tail;
}

int createFramePanel(int left, int top, int width) {
    int x = left;
    panel.first =
        frameButton(x, top, "@|<", "First frame (Home)", [](Fl_Widget*, void*) { showFrame(0); });
    panel.previous = frameButton(x += 30, top, "@<-", "Previous frame (Left)",
                                 [](Fl_Widget*, void*) { stepFrames(-1); });
    panel.play = frameButton(x += 30, top, "@>", "Play or pause (Space)",
                             [](Fl_Widget*, void*) { togglePlaying(); });
    panel.next = frameButton(x += 30, top, "@->", "Next frame (Right)",
                             [](Fl_Widget*, void*) { stepFrames(1); });
    panel.last = frameButton(x += 30, top, "@>|", "Last frame (End)", [](Fl_Widget*, void*) {
        showFrame(std::numeric_limits<std::size_t>::max());
    });
    x += 34;
    panel.slider = new Fl_Hor_Value_Slider(x, top, left + width - x, 24);
    panel.slider->step(1);
    panel.slider->tooltip("Frame");
    panel.slider->callback([](Fl_Widget* w, void*) {
        const double value = static_cast<Fl_Hor_Value_Slider*>(w)->value();
        showFrame(static_cast<std::size_t>(std::max(value, 1.0)) - 1);
    });

    const int row = top + 28;
    panel.framesPerSecond = new Fl_Spinner(left + 30, row, 56, 22, "FPS:");
    panel.framesPerSecond->range(1, 60);
    panel.framesPerSecond->step(1);
    panel.framesPerSecond->value(defaultFramesPerSecond);
    panel.framesPerSecond->tooltip("Frames per second while playing");
    panel.stopAtEnd = new Fl_Check_Button(left + 94, row, 104, 22, "Stop at end");
    panel.stopAtEnd->tooltip("Playing stops at the last frame instead of starting again");
    panel.bondsPerFrame = new Fl_Check_Button(left + 200, row, width - 200, 22, "Bonds per frame");
    panel.bondsPerFrame->tooltip("Find the bonds again for every frame shown");
    panel.bondsPerFrame->callback([](Fl_Widget*, void*) {
        if (appState.molecule)
            showFrame(appState.molecule->shownFrame);
    });

    const int tabsTop = row + 28;
    const int tabsHeight = 262;
    panel.tabs = new Fl_Tabs(left, tabsTop, width, tabsHeight);
    const int inner = tabsTop + 22;
    const int innerHeight = tabsHeight - 22;
    panel.energyTab = new Fl_Group(left, inner, width, innerHeight, "Energy");
    constexpr int convergenceHeight = 68;
    panel.energyPlot = new Plot(left, inner, width, innerHeight - convergenceHeight);
    panel.energyPlot->xLabel = "frame";
    panel.energyPlot->emptyText = "no energies in this file";
    panel.energyPlot->onPick = [](std::size_t, std::size_t point) {
        if (point < energyFrames.size())
            showFrame(energyFrames[point]);
    };
    panel.convergence =
        new Fl_Box(left, inner + innerHeight - convergenceHeight, width, convergenceHeight);
    panel.convergence->box(FL_FLAT_BOX);
    panel.convergence->labelfont(FL_COURIER);
    panel.convergence->labelsize(10);
    panel.convergence->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT | FL_ALIGN_CLIP);
    panel.energyTab->end();
    panel.energyTab->resizable(panel.energyPlot);
    panel.scanTab = new Fl_Group(left, inner, width, innerHeight, "Scan");
    panel.scanPlot = new Plot(left, inner, width, innerHeight);
    panel.scanPlot->yLabel = "E - Emin (kcal/mol)";
    panel.scanPlot->emptyText = "not a relaxed scan";
    panel.scanPlot->onPick = [](std::size_t, std::size_t point) {
        if (point < scanFrames.size())
            showFrame(scanFrames[point]);
    };
    panel.scanTab->end();
    createVibrationTabs(left, inner, width, innerHeight);
    panel.tabs->end();
    panel.tabs->resizable(panel.energyTab);

    documentChanged();
    return tabsTop + tabsHeight;
}

void releaseFramePanel() {
    setFollowing(false);
    stopPlaying();
    releaseVibrationTabs();
    panel = FramePanel{};
}

void documentChanged() {
    stopPlaying();
    vibrationsDocumentChanged();
    refreshControls();
    refreshPlots();
    refreshTitle();
}

void showFrame(std::size_t k) {
    Molecule* molecule = appState.molecule;
    if (!molecule || molecule->frames.empty())
        return;
    molecule->showFrame(k);
    if (panel.bondsPerFrame && panel.bondsPerFrame->value() && !molecule->bondsFromFile) {
        molecule->bonds.clear();
        molecule->perceiveBonds();
    }
    refreshControls();
    refreshPlots();
    refreshTitle();
    if (appState.view)
        appState.view->redraw();
}

void stepFrames(long delta) {
    const Molecule* molecule = appState.molecule;
    const std::size_t n = frameCountOf(molecule);
    if (n == 0)
        return;
    const long target = static_cast<long>(molecule->shownFrame) + delta;
    showFrame(static_cast<std::size_t>(std::clamp(target, 0L, static_cast<long>(n) - 1)));
}

void togglePlaying() {
    if (playing) {
        stopPlaying();
        return;
    }
    if (frameCountOf(appState.molecule) < 2)
        return;
    playing = true;
    refreshControls();
    const double fps = panel.framesPerSecond ? panel.framesPerSecond->value() : 10.0;
    Fl::add_timeout(1.0 / std::max(fps, 0.1), playTick);
}

bool isPlaying() {
    return playing;
}

bool frameKey(int key) {
    switch (key) {
    case FL_Left:
        stepFrames(-1);
        return true;
    case FL_Right:
        stepFrames(1);
        return true;
    case FL_Home:
        showFrame(0);
        return true;
    case FL_End:
        showFrame(std::numeric_limits<std::size_t>::max());
        return true;
    case ' ':
        togglePlaying();
        return true;
    default:
        return false;
    }
}

namespace {

void followTick(void*) {
    pollFollowedFile();
    if (followed)
        Fl::repeat_timeout(followed->pending() ? followCatchUp : followInterval, followTick);
}

} // namespace

bool pollFollowedFile() {
    Molecule* molecule = appState.molecule;
    if (!followed || !molecule)
        return false;
    const std::size_t framesBefore = molecule->frames.size();
    const bool onLast = framesBefore == 0 || molecule->shownFrame + 1 >= framesBefore;
    const std::size_t shownBefore = molecule->shownFrame;
    const std::size_t atomsBefore = molecule->atoms.size();
    const FollowedFile::Change change = followed->poll(*molecule, followBudget);
    if (change == FollowedFile::Change::none || change == FollowedFile::Change::failed)
        return false;
    const bool restarted = change == FollowedFile::Change::restarted;
    // The reader writes each new frame into the atoms; a user looking at an earlier frame
    // keeps looking at it.
    if (!molecule->frames.empty())
        molecule->showFrame(onLast || restarted ? molecule->frames.size() - 1 : shownBefore);
    if (!molecule->bondsFromFile && (restarted || atomsBefore == 0 || molecule->bonds.empty())) {
        molecule->bonds.clear();
        molecule->perceiveBonds();
    } else if (panel.bondsPerFrame && panel.bondsPerFrame->value() && !molecule->bondsFromFile) {
        molecule->bonds.clear();
        molecule->perceiveBonds();
    }
    if (appState.view && atomsBefore == 0 && !molecule->atoms.empty())
        appState.view->fitToMolecule();
    refreshControls();
    refreshPlots();
    refreshTitle();
    if (appState.view)
        appState.view->redraw();
    return true;
}

void setFollowing(bool on) {
    Fl::remove_timeout(followTick);
    followed.reset();
    if (!on)
        return;
    followed = std::make_unique<FollowedFile>(appState.fileName);
    // The first look reads the file whole, in its ordinary reading time, into a fresh
    // document that then takes the place of the shown one; camera, marks and display stay.
    auto fresh = std::make_unique<Molecule>();
    if (followed->poll(*fresh, std::numeric_limits<std::size_t>::max()) !=
        FollowedFile::Change::failed) {
        if (!fresh->bondsFromFile)
            fresh->perceiveBonds();
        delete appState.molecule;
        appState.molecule = fresh.release();
        refreshControls();
        refreshPlots();
        refreshTitle();
        if (appState.view)
            appState.view->redraw();
    }
    Fl::add_timeout(followInterval, followTick);
}

bool isFollowing() {
    return followed != nullptr;
}
