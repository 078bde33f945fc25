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
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "app/OrbitalTab.h"
#include "app/Plot.h"
#include "app/Session.h"
#include "app/Vibrations.h"
#include "model/BondPerception.h"
#include "model/Molecule.h"
#include "readers/FollowedFile.h"
#include "readers/FormatDispatch.h"
#include "view/MoleculeView.h"

namespace {

// How often the followed file is looked at, and how much one look reads at most: the reader
// takes in well over 100 MB/s, so a look never holds the window for more than a few tens of
// milliseconds; what is left is read at the next, soon-after look.
constexpr double followInterval = 0.25;        // seconds
// Used instead of followInterval while the follower reports more data pending, so a large backlog
// is drained in quick 4 MB looks.
constexpr double followCatchUp = 0.005;        // seconds, while more is waiting
// 4u << 20 is 4 MiB.
constexpr std::size_t followBudget = 4u << 20; // bytes per look

constexpr double defaultFramesPerSecond = 10.0;

// The bonds of the document's atoms as they stand, each geometry perceived once.
void perceiveBondsOnce(Session& session, Molecule& molecule) {
    if (!session.frames.bonds)
        session.frames.bonds = std::make_shared<BondCache>();
    session.frames.bonds->perceive(molecule);
}

// A null document counts as zero frames, so callers need no separate null check.
std::size_t frameCountOf(const Molecule* molecule) {
    return molecule ? molecule->frames.size() : 0;
}

// Only '/' separates folders: "/w/run.out" gives "run.out", and a name without a slash comes back
// whole.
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

// First pass decides whether any frame has a finite energy and whether all of those carry a unit;
// converting only when all do keeps mixed units off one axis. Second pass collects the values and
// shifts them so the lowest sits at 0: energies 10, 12, 11 plot as 0, 2, 1.
EnergyAxis energyAxis(const Molecule& molecule) {
    EnergyAxis axis;
    bool allUnits = true, any = false;
    for (const Frame& frame : molecule.frames)
        if (std::isfinite(frame.energy)) {
            any = true;
            allUnits = allUnits && frame.energyUnit != EnergyUnit::none;
        }
    // With no finite energy the axis stays empty with an empty label; this also keeps min_element
    // below from running on an empty vector.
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
    // energyUnitText gives an empty string when there is no unit, which is tested through its
    // first character; %.8g keeps eight significant digits.
    std::snprintf(text, sizeof text, "E = %.8g %s", frame.energy,
                  *unit ? unit : "(unit not given)");
    return text;
}

// Fixed columns line up in the monospaced box; names are cut at 20 characters. The header is added
// only when the frame has at least one criterion, so a frame without any leaves the box blank.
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
// ORCA's relaxed scans name them in words: "Bond (  1,   0)", "Angle (...)", "Dihedral (...)".
std::string scanAxisLabel(const std::string& name) {
    // Chosen by the first letter or the word "Bond": "R2" gives "R2 (Angstrom)", "A5" and "D7"
    // give degrees, and the words "Angle" and "Dihedral" fall under 'A' and 'D'. Any other name
    // stays without a unit.
    if (name.empty())
        return "scanned coordinate";
    if (name[0] == 'R' || name.rfind("Bond", 0) == 0)
        return name + " (Angstrom)";
    if (name[0] == 'A' || name[0] == 'D')
        return name + " (degrees)";
    return name;
}

// Rebuilds both plots from nothing on every call and refills session.frames.energyFrames and
// scanFrames, which the plots' onPick handlers use to turn a clicked point into a frame. Does
// nothing until the panel exists.
void refreshPlots(Session& session) {
    const Molecule* molecule = session.molecule;
    FramePanel& panel = session.frames.panel;
    std::vector<std::size_t>& energyFrames = session.frames.energyFrames;
    std::vector<std::size_t>& scanFrames = session.frames.scanFrames;
    std::string& convergenceLabel = session.frames.convergenceLabel;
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
        // A line separates frames whose jobStep differs, halfway between them on the 1-based axis:
        // a change from frame index 2 to 3 (x 3 and 4) draws a line at 3.5.
        for (std::size_t k = 1; k < molecule->frames.size(); ++k)
            if (molecule->frames[k].jobStep != molecule->frames[k - 1].jobStep)
                energy.verticalLines.push_back(static_cast<double>(k) + 0.5);
        // Clamped so that a shown index beyond the last frame cannot read past the end.
        const std::size_t shown = std::min(molecule->shownFrame, molecule->frames.size() - 1);
        // The shown frame is marked only if it has an energy point; otherwise markedSeries stays
        // -1.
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

    // The scan plot is built in the same call as the energy plot, so it is taken to exist here. A
    // frame joins only with both a finite scan value and a finite energy; every energy goes
    // through toKcalPerMol, and after all are collected the lowest is subtracted.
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

// Fewer than two frames disables stepping, playing and the slider. The slider range is at least
// 1..1, so an empty document still gets a valid range, and its value is the 1-based shown frame.
void refreshControls(Session& session) {
    const std::size_t n = frameCountOf(session.molecule);
    FramePanel& panel = session.frames.panel;
    if (!panel.slider)
        return;
    panel.slider->range(1, static_cast<double>(std::max<std::size_t>(n, 1)));
    panel.slider->value(n ? static_cast<double>(session.molecule->shownFrame + 1) : 1.0);
    for (Fl_Widget* w :
         {static_cast<Fl_Widget*>(panel.first), static_cast<Fl_Widget*>(panel.previous),
          static_cast<Fl_Widget*>(panel.play), static_cast<Fl_Widget*>(panel.next),
          static_cast<Fl_Widget*>(panel.last), static_cast<Fl_Widget*>(panel.slider)}) {
        if (n > 1)
            w->activate();
        else
            w->deactivate();
    }
    panel.play->label(session.frames.playing ? "@||" : "@>");
    panel.play->redraw();
}

// Declared ahead because playTick and stopPlaying call each other.
void stopPlaying(Session& session);

// Timer callback with the session as data. It ends itself when playing was cleared or the document
// dropped below two frames. Past the last frame it wraps to 0 unless Stop at end is checked.
// repeat_timeout times each tick from the previous one's due time; 0.1 fps is the floor, so the
// divisor is never zero.
void playTick(void* data) {
    Session& session = sessionOf(data);
    const Molecule* molecule = session.molecule;
    const FramePanel& panel = session.frames.panel;
    const std::size_t n = frameCountOf(molecule);
    if (!session.frames.playing || n < 2) {
        stopPlaying(session);
        return;
    }
    std::size_t next = molecule->shownFrame + 1;
    if (next >= n) {
        if (panel.stopAtEnd && panel.stopAtEnd->value()) {
            stopPlaying(session);
            return;
        }
        next = 0;
    }
    showFrame(session, next);
    const double fps = panel.framesPerSecond ? panel.framesPerSecond->value() : 10.0;
    Fl::repeat_timeout(1.0 / std::max(fps, 0.1), playTick, data);
}

void stopPlaying(Session& session) {
    session.frames.playing = false;
    // The data pointer matches the one given to add_timeout, so a pending tick for this session is
    // removed.
    Fl::remove_timeout(playTick, &session);
    refreshControls(session);
}

Fl_Button* frameButton(int x, int y, const char* symbol, const char* tip, Fl_Callback* command,
                       Session& session) {
    auto* button = new Fl_Button(x, y, 28, 24, symbol);
    button->labeltype(FL_SYMBOL_LABEL);
    button->tooltip(tip);
    button->callback(command, &session);
    // The buttons are kept out of keyboard focus.
    button->clear_visible_focus();
    return button;
}

} // namespace

FramePanel& framePanel(Session& session) {
    return session.frames.panel;
}

std::string programName(const Molecule* molecule) {
    if (!molecule || molecule->program.empty())
        return "";
    return molecule->programVersion.empty() ? molecule->program
                                            : molecule->program + " " + molecule->programVersion;
}

// A computed document shows who computed it in place of the file's program. For "/w/run.out" from
// program "P 2" with frame 2 of 3 shown: "run.out (P 2) - frame 2/3 - Quilleron", with the
// selected mode's title inserted before the last part when there is one.
std::string windowTitle(const Session& session) {
    const std::string program = programName(session.molecule);
    const std::string name =
        fileNameOnly(session.fileName) + (session.computedDocument ? " (" + session.computedBy + ")"
                                          : program.empty()        ? ""
                                                                   : " (" + program + ")");
    const std::size_t n = frameCountOf(session.molecule);
    const std::string mode = selectedModeTitle(session);
    const std::string tail = (mode.empty() ? "" : " - " + mode) + " - Quilleron";
    if (n > 1)
        return name + " - frame " + std::to_string(session.molecule->shownFrame + 1) + "/" +
               std::to_string(n) + tail;
    return name + tail;
}

void refreshTitle(Session& session) {
    // Kept in the session because an FLTK window's label() keeps only the pointer it is given, so
    // the string must outlive the call.
    session.title = windowTitle(session);
    if (session.mainWindow)
        session.mainWindow->label(session.title.c_str());
}

// Lays out the five buttons 30 pixels apart, a slider filling the rest of the row, the speed and
// bond options below, then the tabs; the widgets are created inside the caller's current group,
// which holds them. Returns the y just below the tabs. Registering the listener and calling it
// once with replaced fills every control for the current document.
int createFramePanel(Session& session, int left, int top, int width) {
    FramePanel& panel = session.frames.panel;
    int x = left;
    panel.first = frameButton(
        x, top, "@|<", "First frame (Home)",
        [](Fl_Widget*, void* data) { showFrame(sessionOf(data), 0); }, session);
    panel.previous = frameButton(
        x += 30, top, "@<-", "Previous frame (Left)",
        [](Fl_Widget*, void* data) { stepFrames(sessionOf(data), -1); }, session);
    panel.play = frameButton(
        x += 30, top, "@>", "Play or pause (Space)",
        [](Fl_Widget*, void* data) { togglePlaying(sessionOf(data)); }, session);
    panel.next = frameButton(
        x += 30, top, "@->", "Next frame (Right)",
        [](Fl_Widget*, void* data) { stepFrames(sessionOf(data), 1); }, session);
    panel.last = frameButton(
        x += 30, top, "@>|", "Last frame (End)",
        [](Fl_Widget*, void* data) {
            showFrame(sessionOf(data), std::numeric_limits<std::size_t>::max());
        },
        session);
    x += 34;
    panel.slider = new Fl_Hor_Value_Slider(x, top, left + width - x, 24);
    panel.slider->step(1);
    panel.slider->tooltip("Frame");
    panel.slider->callback(
        [](Fl_Widget* w, void* data) {
            const double value = static_cast<Fl_Hor_Value_Slider*>(w)->value();
            // The slider is 1-based; clamping to 1 before subtracting keeps the index from
            // wrapping below zero.
            showFrame(sessionOf(data), static_cast<std::size_t>(std::max(value, 1.0)) - 1);
        },
        &session);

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
    // Showing the current frame again applies the option at once: bonds are perceived right away
    // when it is checked.
    panel.bondsPerFrame->callback(
        [](Fl_Widget*, void* data) {
            Session& s = sessionOf(data);
            if (s.molecule)
                showFrame(s, s.molecule->shownFrame);
        },
        &session);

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
    // The bound check on energyFrames covers a click on a point that is no longer in the refreshed
    // list.
    panel.energyPlot->onPick = [&session](std::size_t, std::size_t point) {
        if (point < session.frames.energyFrames.size())
            showFrame(session, session.frames.energyFrames[point]);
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
    panel.scanPlot->onPick = [&session](std::size_t, std::size_t point) {
        if (point < session.frames.scanFrames.size())
            showFrame(session, session.frames.scanFrames[point]);
    };
    panel.scanTab->end();
    createVibrationTabs(session, left, inner, width, innerHeight);
    createOrbitalTab(session, left, inner, width, innerHeight);
    panel.tabs->end();
    panel.tabs->resizable(panel.energyTab);

    // Later document changes reach the frame panel through this listener, which in turn tells the
    // vibration and orbital tabs.
    session.documentListeners.push_back(framesDocumentChanged);
    framesDocumentChanged(session, DocumentChange::replaced);
    return tabsTop + tabsHeight;
}

void releaseFramePanel(Session& session) {
    // Both timers are stopped before frames is reset, since their ticks read the session's frame
    // state.
    setFollowing(session, false);
    stopPlaying(session);
    releaseVibrationTabs(session);
    releaseOrbitalTab(session);
    session.documentListeners.clear();
    session.frames = FrameTabs{};
}

void framesDocumentChanged(Session& session, DocumentChange change) {
    // Only a replaced document stops playing; a grown one keeps playing through the new frames.
    if (change == DocumentChange::replaced)
        stopPlaying(session);
    vibrationsDocumentChanged(session, change);
    orbitalsDocumentChanged(session, change);
    refreshControls(session);
    refreshPlots(session);
    refreshTitle(session);
}

void showFrame(Session& session, std::size_t k) {
    Molecule* molecule = session.molecule;
    const FramePanel& panel = session.frames.panel;
    if (!molecule || molecule->frames.empty())
        return;
    molecule->showFrame(k);
    // Bonds are found again only with the per-frame option checked and when the file gave no bonds
    // of its own.
    if (panel.bondsPerFrame && panel.bondsPerFrame->value() && !molecule->bondsFromFile)
        perceiveBondsOnce(session, *molecule);
    refreshControls(session);
    refreshPlots(session);
    refreshTitle(session);
    orbitalsFrameShown(session);
    session.redraw();
}

void stepFrames(Session& session, long delta) {
    const Molecule* molecule = session.molecule;
    const std::size_t n = frameCountOf(molecule);
    if (n == 0)
        return;
    const long target = static_cast<long>(molecule->shownFrame) + delta;
    // Clamped, not wrapped: at frame 0 a step of -1 stays at 0, and at the last frame +1 stays
    // there.
    showFrame(session, static_cast<std::size_t>(std::clamp(target, 0L, static_cast<long>(n) - 1)));
}

void togglePlaying(Session& session) {
    if (session.frames.playing) {
        stopPlaying(session);
        return;
    }
    if (frameCountOf(session.molecule) < 2)
        return;
    session.frames.playing = true;
    refreshControls(session);
    const FramePanel& panel = session.frames.panel;
    const double fps = panel.framesPerSecond ? panel.framesPerSecond->value() : 10.0;
    // The first step comes one interval after starting: 0.1 s at the default 10 frames per second.
    Fl::add_timeout(1.0 / std::max(fps, 0.1), playTick, &session);
}

bool isPlaying(const Session& session) {
    return session.frames.playing;
}

// Returns whether the key was used; Escape is always taken, even when nothing is moving.
bool frameKey(Session& session, int key) {
    switch (key) {
    case FL_Left:
        stepFrames(session, -1);
        return true;
    case FL_Right:
        stepFrames(session, 1);
        return true;
    case FL_Home:
        showFrame(session, 0);
        return true;
    case FL_End:
        showFrame(session, std::numeric_limits<std::size_t>::max());
        return true;
    case ' ':
        togglePlaying(session);
        return true;
    case FL_Escape:
        // Stops what moves; nothing else.
        if (session.frames.playing)
            stopPlaying(session);
        if (isAnimatingMode(session))
            stopModeAnimation(session);
        return true;
    default:
        return false;
    }
}

namespace {

// The document stays as it was, and the panel says why it no longer changes. A file not read
// yet (a job that has not written it) or gone for now (removed before a job writes it again)
// is waited for.
void followFailed(Session& session) {
    // A file not read yet or missing for now keeps the follower and says so once, the
    // waitingForFile flag holding back repeats. Any other failure ends following for good.
    FollowedFile& followed = *session.followed;
    if (!followed.hasRead() || followed.missing()) {
        if (!session.frames.waitingForFile) {
            session.info.append("Waiting for the file: " + followed.error() + "\n");
            session.info.showEnd();
        }
        session.frames.waitingForFile = true;
        return;
    }
    // Copied first: setFollowing resets session.followed, which also leaves the followed reference
    // dangling.
    const std::string why = followed.error();
    setFollowing(session, false);
    if (session.menuBar)
        if (auto* item = const_cast<Fl_Menu_Item*>(session.menuBar->find_item("&File/Follo&w")))
            item->clear();
    session.info.append("Following stopped: " + why + "\n");
    session.info.showEnd();
}

// Rescheduled only while a follower exists, so a failure that resets it ends the timer chain.
void followTick(void* data) {
    Session& session = sessionOf(data);
    pollFollowedFile(session);
    if (session.followed)
        Fl::repeat_timeout(session.followed->pending() ? followCatchUp : followInterval, followTick,
                           data);
}

} // namespace

// Returns true only when the document changed. onLast is true for an empty document or when the
// last frame is shown, so a user at the end follows the new frames.
bool pollFollowedFile(Session& session) {
    Molecule* molecule = session.molecule;
    if (!session.followed || !molecule)
        return false;
    const std::size_t framesBefore = molecule->frames.size();
    const bool onLast = framesBefore == 0 || molecule->shownFrame + 1 >= framesBefore;
    const std::size_t shownBefore = molecule->shownFrame;
    const std::size_t atomsBefore = molecule->atoms.size();
    const FollowedFile::Change change = session.followed->poll(*molecule, followBudget);
    if (change == FollowedFile::Change::failed)
        followFailed(session);
    else
        session.frames.waitingForFile = false;
    if (change == FollowedFile::Change::none || change == FollowedFile::Change::failed)
        return false;
    const bool restarted = change == FollowedFile::Change::restarted;
    // The reader writes each new frame into the atoms; a user looking at an earlier frame
    // keeps looking at it.
    if (!molecule->frames.empty())
        molecule->showFrame(onLast || restarted ? molecule->frames.size() - 1 : shownBefore);
    const FramePanel& panel = session.frames.panel;
    const bool bondsPerFrame = panel.bondsPerFrame && panel.bondsPerFrame->value();
    // Bonds are perceived after a restart, for the first atoms, when none exist yet, or with the
    // per-frame option.
    if (!molecule->bondsFromFile &&
        (restarted || atomsBefore == 0 || molecule->bonds.empty() || bondsPerFrame))
        perceiveBondsOnce(session, *molecule);
    // The camera is fitted only when the first atoms arrive, not on every growth.
    if (session.view && atomsBefore == 0 && !molecule->atoms.empty())
        session.view->fitToMolecule();
    // A file read again from its start is a new document; else it grew.
    session.documentChanged(restarted ? DocumentChange::replaced : DocumentChange::grown);
    session.redraw();
    return true;
}

namespace {

// The first look of a new follower of `path` reads the file whole, in its ordinary reading
// time, into `document`.
FollowedFile::Change firstLook(Session& session, FollowedFile& follower, Molecule& document) {
    const FollowedFile::Change change =
        follower.poll(document, std::numeric_limits<std::size_t>::max());
    if (change != FollowedFile::Change::failed && !document.bondsFromFile)
        perceiveBondsOnce(session, document);
    return change;
}

// The follower the timer looks through from now on.
void install(Session& session, std::unique_ptr<FollowedFile> follower) {
    // Removing any earlier chain first leaves at most one follow timer per session.
    Fl::remove_timeout(followTick, &session);
    session.followed = std::move(follower);
    Fl::add_timeout(followInterval, followTick, &session);
}

} // namespace

// Always drops the old follower and timer first, so turning it off stops there. Turning it on
// reads session.fileName into a fresh document. The follower is installed even when that first
// look fails, and followFailed then either keeps waiting or stops following.
void setFollowing(Session& session, bool on) {
    Fl::remove_timeout(followTick, &session);
    session.followed.reset();
    session.frames.waitingForFile = false;
    if (!on)
        return;
    // The fresh document takes the place of the shown one; camera, marks and display stay.
    auto fresh = std::make_unique<Molecule>();
    auto follower = std::make_unique<FollowedFile>(session.fileName);
    const FollowedFile::Change change = firstLook(session, *follower, *fresh);
    install(session, std::move(follower));
    if (change != FollowedFile::Change::failed) {
        session.computedDocument = false;
        session.replaceDocument(std::move(fresh), DocumentCamera::keep);
    } else {
        followFailed(session);
        if (!session.followed)
            return;
    }
}

// The follower is installed only when the follower's read or the plain open succeeds; when the
// plain open also fails (dispatch 0), its result is returned and the follower is dropped. Success
// sets dispatch to 1 and bondsOffCleared for xyz and molfile names, and for output with no program
// that looks like xyz.
OpenedFile openFollowedFile(Session& session, const std::string& path) {
    OpenedFile opened;
    opened.molecule = std::make_unique<Molecule>();
    auto follower = std::make_unique<FollowedFile>(path);
    const bool read =
        firstLook(session, *follower, *opened.molecule) != FollowedFile::Change::failed &&
        opened.molecule->hasGeometry;
    if (!read) {
        // What failed, said as an ordinary open says it; only a file that gave nothing is
        // read a second time. A file that cannot be opened leaves the follower on the shown one.
        OpenedFile plain = openMoleculeFile(path);
        if (plain.dispatch == 0)
            return plain;
        opened = std::move(plain);
    }
    install(session, std::move(follower));
    opened.dispatch = 1;
    const FileFormat format = formatOfName(path);
    opened.bondsOffCleared =
        format == FileFormat::xyz || format == FileFormat::molfile ||
        (format == FileFormat::output && opened.molecule->program.empty() && looksLikeXyz(path));
    return opened;
}

bool isFollowing(const Session& session) {
    return session.followed != nullptr;
}
