// The modes, spectrum, charges and forces of the open file in the window. The animation is a
// timer that recomputes the displaced positions from the elapsed time into a scratch buffer
// the renderer draws instead of the atoms' own: the document is never moved, so measurements
// and saving see the equilibrium geometry.
#include "app/Vibrations.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Hor_Value_Slider.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "app/Commands.h"
#include "app/Frames.h"
#include "app/InfoPanel.h"
#include "app/Plot.h"
#include "app/Session.h"
#include "model/Molecule.h"
#include "model/Spectrum.h"
#include "model/Vibrations.h"
#include "view/MoleculeView.h"
#include "view/Scene.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// Every mode animates with this one period whatever its frequency; the phase wraps when the
// elapsed time passes a whole multiple of it.
constexpr double periodSeconds = 1.0;
constexpr double redrawInterval = 1.0 / 60.0; // seconds; the timer asks for a paint this often
// Seeds the Length spinner, whose range is 0.1 to 3.0 angstrom.
constexpr double defaultArrowLength = 1.0;    // angstrom, of the longest mode arrow
// Seeds the force Scale spinner, whose range is 1 to 1000.
constexpr double defaultForceScale = 20.0;    // angstrom per hartree/bohr
constexpr int controlTextSize = 12;
// RGBA, the form the scene's arrow colours take.
constexpr std::array<float, 4> modeArrowColour{1.0f, 0.8f, 0.0f, 1.0f};
constexpr std::array<float, 4> forceArrowColour{0.9f, 0.2f, 0.9f, 1.0f};

} // namespace

// Scratch buffers the scene points into.
struct VibrationScratch {
    // Filled by updateAnimatedPositions and emptied when the animation stops or the document is
    // replaced; the scene uses it only while its size equals the atom count.
    std::vector<Position> animatedPositions;
    // Rebuilt on each paint; the scene keeps pointers into these vectors, so they live here in the
    // session rather than on the stack of addVibrationScene.
    std::vector<Position> modeArrowVectors;
    std::vector<Position> forceVectors;
    // One text per atom; addVibrationScene rebuilds them when the atom count no longer matches.
    std::vector<std::string> chargeTexts;
    std::vector<std::array<float, 4>> chargeColourValues;
};

namespace {

// Everything the table, the spectrum and the animation show of the modes, folded into one
// number (FNV-1a): a reader may replace the modes whole (a second frequency job) with as many
// as before, so their count says nothing about whether they changed.
std::uint64_t modesFingerprint(const Molecule& m) {
    // Each byte is xored into the sum and the sum is then multiplied, FNV-1a's order; the start
    // value and the multiplier are that algorithm's constants.
    std::uint64_t sum = 14695981039346656037ull;
    const auto add = [&sum](auto value) {
        // Hashes each value's bytes as stored, so doubles count by bit pattern: 0.0 and -0.0 hash
        // apart, which can only cause a refresh more.
        unsigned char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        for (const unsigned char b : bytes) {
            sum ^= b;
            sum *= 1099511628211ull;
        }
    };
    // The frame is included, so modes that move to another frame count as changed even when every
    // mode is equal.
    add(m.modesFrame);
    for (const VibrationMode& mode : m.modes) {
        add(mode.frequency);
        add(mode.intensity);
        add(mode.imaginary);
        add(mode.number);
        add(mode.numberedFromZero);
        add(mode.translationOrRotation);
        add(mode.intensityKind);
        add(mode.travel);
        // The count goes in before the components, so displacements split differently between
        // modes still hash apart.
        add(mode.displacements.size());
        for (const Atom& d : mode.displacements) {
            add(d.x);
            add(d.y);
            add(d.z);
        }
    }
    return sum;
}

// Created on first use; releaseVibrationTabs resets the tabs and drops the buffers, and the next
// call makes fresh ones.
VibrationScratch& scratch(Session& session) {
    if (!session.vibrations.scratch)
        session.vibrations.scratch = std::make_shared<VibrationScratch>();
    return *session.vibrations.scratch;
}

// False for no selection (-1) and for an index the current document no longer has, e.g. selected 5
// after a reader left only 3 modes.
bool validMode(const Session& session) {
    const Molecule* m = session.molecule;
    const long selected = session.vibrations.selected;
    return m && selected >= 0 && static_cast<std::size_t>(selected) < m->modes.size();
}

// The frame the frequency table belongs to, as the reader found it.
std::size_t modeFrame(const Molecule& m) {
    // Clamped to the last frame: modesFrame 7 with 5 frames gives 4; a document without frames
    // gives 0.
    return m.frames.empty() ? 0 : std::min(m.modesFrame, m.frames.size() - 1);
}

// A document without frames has a single geometry, which is always the one the modes belong to.
bool onModeGeometry(const Molecule& m) {
    return m.frames.empty() || m.shownFrame == modeFrame(m);
}

// Without the slider, e.g. before the tabs are built, the animation and the export use the default
// amplitude.
double amplitude(const Session& session) {
    const VibrationPanel& panel = session.vibrations.panel;
    return panel.amplitude ? panel.amplitude->value() : defaultModeAmplitude;
}

void updateAnimatedPositions(Session& session) {
    if (!validMode(session))
        return;
    const VibrationTabs& v = session.vibrations;
    // Measured with the session's clock, so a test clock that is not moved gives the same phase on
    // every tick.
    const double seconds = std::chrono::duration<double>(v.clock() - v.animationStart).count();
    // E.g. 2.25 s since the start: fmod gives 0.25 s, a quarter period, so the phase is pi/2.
    const double phase = 2.0 * pi * std::fmod(seconds, periodSeconds) / periodSeconds;
    // Positions come from the equilibrium geometry each tick rather than from the last tick, so no
    // error accumulates.
    scratch(session).animatedPositions = displacedPositions(
        *session.molecule, static_cast<std::size_t>(v.selected), phase, amplitude(session));
}

// The label says what a click will do; the button is inactive while no valid mode is selected.
void refreshStopButton(Session& session) {
    Fl_Button* stop = session.vibrations.panel.stop;
    if (!stop)
        return;
    stop->label(session.vibrations.animating ? "Stop" : "Animate");
    if (validMode(session))
        stop->activate();
    else
        stop->deactivate();
    stop->redraw();
}

// The timer's data is the session's address, the same pointer every remove_timeout call passes to
// cancel it.
void animationTick(void* data) {
    Session& session = sessionOf(data);
    // A tick already queued when the animation stopped ends here without rescheduling itself.
    if (!session.vibrations.animating)
        return;
    if (!validMode(session) || !onModeGeometry(*session.molecule)) {
        // Another frame is shown: the mode no longer belongs to the geometry on screen.
        stopModeAnimation(session);
        return;
    }
    updateAnimatedPositions(session);
    session.redraw();
    // repeat_timeout counts from when this tick was due, so slow paints do not stretch the
    // cadence.
    Fl::repeat_timeout(redrawInterval, animationTick, data);
}

// --- the mode table ------------------------------------------------------------------------

const int tableColumns[] = {52, 90, 0};

// Builds one browser line: each tab-separated column starts with its own format codes, since the
// browser reads them at the start of every column, and "@." ends them so the text is never taken
// as a code.
std::string tableLine(const VibrationMode& mode, std::size_t index, double intensity) {
    // Rigid-body modes greyed; imaginary vibrations bold red.
    std::string format;
    if (mode.translationOrRotation)
        format = "@C" + std::to_string(FL_DARK3) + "@i";
    else if (mode.imaginary)
        format = "@C" + std::to_string(FL_RED) + "@b";
    format += "@.";
    const int number = mode.shownNumber(index);
    char frequency[48], strength[48];
    // E.g. 123.4 for a real vibration, 123.4i for an imaginary one.
    std::snprintf(frequency, sizeof frequency, "%.1f%s", mode.frequency, mode.imaginary ? "i" : "");
    // A file that gives no intensities shows a dash rather than a number.
    if (mode.intensityKind == IntensityKind::none)
        std::snprintf(strength, sizeof strength, "-");
    else
        std::snprintf(strength, sizeof strength, "%.4g", intensity);
    return format + std::to_string(number) + "\t" + format + frequency + "\t" + format + strength;
}

// The count and fingerprint are recorded even without a table, so vibrationsDocumentChanged
// compares against what was last listed in every session.
void refreshTable(Session& session) {
    Fl_Hold_Browser* table = session.vibrations.panel.table;
    const Molecule* m = session.molecule;
    session.vibrations.listedModes = m ? m->modes.size() : 0;
    session.vibrations.listedFingerprint = m ? modesFingerprint(*m) : 0;
    if (!table)
        return;
    table->clear();
    if (!m || m->modes.empty()) {
        table->add("@i@.no vibrations in this file");
        return;
    }
    const std::string unit = intensityUnitLabel(m->modes);
    table->add(("@b@.mode\t@b@.cm-1\t@b@.IR intensity (" + unit + ")").c_str());
    // One intensity per mode, in mode order, so index i matches the loop below.
    const std::vector<double> intensities = shownIntensities(m->modes);
    for (std::size_t i = 0; i < m->modes.size(); ++i)
        table->add(tableLine(m->modes[i], i, intensities[i]).c_str());
}

void tableCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    Fl_Hold_Browser* table = session.vibrations.panel.table;
    const long selected = session.vibrations.selected;
    const int line = table->value();
    const Molecule* m = session.molecule;
    // A click on the heading or one that clears the selection puts the highlight back on the
    // selected mode, so the table and the selection never disagree.
    if (!m || line < 2 || static_cast<std::size_t>(line - 2) >= m->modes.size()) {
        // The heading is not a mode.
        if (selected >= 0)
            table->select(static_cast<int>(selected) + 2);
        else
            table->deselect();
        return;
    }
    // Selecting also restarts the animation from phase zero.
    selectMode(session, static_cast<std::size_t>(line - 2));
}

// --- the spectrum ---------------------------------------------------------------------------

SpectrumSettings spectrumSettings(const Session& session) {
    const VibrationPanel& panel = session.vibrations.panel;
    SpectrumSettings s;
    // Choice item 1 is Gaussian; any other value leaves the shape SpectrumSettings starts with.
    if (panel.lineShape && panel.lineShape->value() == 1)
        s.lineShape = LineShape::gaussian;
    if (panel.fwhm)
        s.fwhm = panel.fwhm->value();
    if (panel.frequencyScale)
        s.scale = panel.frequencyScale->value();
    return clampedSettings(s);
}

// The stick order need not be the mode order, so the selected mode's point is found by searching
// stickModes; series 0 is always the sticks.
void markSelectedStick(Session& session) {
    VibrationTabs& v = session.vibrations;
    const std::vector<std::size_t>& stickModes = v.stickModes;
    Plot* plot = v.panel.spectrum;
    if (!plot)
        return;
    // Cleared first, so a stale mark never stays when no mode is selected or the mode has no
    // stick.
    plot->markedSeries = -1;
    v.spectrumTitle.clear();
    const Molecule* m = session.molecule;
    if (validMode(session)) {
        const auto index = static_cast<std::size_t>(v.selected);
        const auto at = std::find(stickModes.begin(), stickModes.end(), index);
        if (at != stickModes.end() && !plot->series.empty()) {
            plot->markedSeries = 0;
            plot->markedPoint = static_cast<std::size_t>(at - stickModes.begin());
        }
        // E.g. ", 85.3 km/mol" appended to the mode's own title.
        char intensity[64];
        std::snprintf(intensity, sizeof intensity, ", %.4g %s", shownIntensity(m->modes, index),
                      intensityUnitLabel(m->modes));
        v.spectrumTitle = selectedModeTitle(session) + intensity;
    }
    plot->title = v.spectrumTitle;
    plot->redraw();
}

// Rebuilds the three series from the modes and the controls; the series order is fixed: sticks
// (0), curve (1), hidden peaks (2).
void refreshSpectrum(Session& session) {
    const VibrationPanel& panel = session.vibrations.panel;
    std::vector<std::size_t>& stickModes = session.vibrations.stickModes;
    Plot* plot = panel.spectrum;
    if (!plot)
        return;
    plot->series.clear();
    stickModes.clear();
    const Molecule* m = session.molecule;
    const bool transmittance = panel.transmittance && panel.transmittance->value();
    // With no document the unit falls back to km/mol, which picks the short absorbance label.
    const std::string unit = m ? intensityUnitLabel(m->modes) : "km/mol";
    // Per cm-1: each band's area is its intensity. A for absorbance: the axis is too short for
    // the whole word with its unit.
    plot->yLabel = transmittance      ? "transmittance (%)"
                   : unit == "km/mol" ? "A (km/mol/cm-1)"
                                      : "A, " + unit;
    plot->yDecreasing = false;
    if (m && !m->modes.empty()) {
        const SpectrumSettings settings = spectrumSettings(session);
        const std::vector<SpectrumStick> sticks = spectrumSticks(m->modes, settings.scale);
        const std::vector<SpectrumPoint> curve = spectrumCurve(m->modes, settings);
        double curveMax = 0.0, stickMax = 0.0;
        for (const SpectrumPoint& p : curve)
            curveMax = std::max(curveMax, p[1]);
        for (const SpectrumStick& s : sticks)
            stickMax = std::max(stickMax, s.intensity);
        plot->xLow = 0.0;
        // The axis runs from zero to the end spectrumUpperEnd gives for the sticks.
        plot->xHigh = spectrumUpperEnd(sticks);
        // The sticks reach as high as the curve's highest peak for the strongest mode.
        const double stickFactor = stickMax > 0.0 && curveMax > 0.0 ? curveMax / stickMax : 1.0;
        PlotSeries stickSeries{{}, PlotSeries::Style::sticks, FL_BLUE, true};
        PlotSeries curveSeries{{}, PlotSeries::Style::curve, FL_DARK_RED, false};
        // Where bands overlap the curve stands above the sticks: a click on its peak picks too.
        PlotSeries peakSeries{{}, PlotSeries::Style::sticks, FL_DARK_RED, true};
        // Never drawn, only picked: onPick accepts series 2, so a click on a curve peak selects
        // the stick's mode.
        peakSeries.drawn = false;
        // Modes without any intensity (none printed, or computed without a dipole) still
        // show where they are: sticks of equal height.
        const bool equalHeights = stickMax <= 0.0;
        for (const SpectrumStick& s : sticks) {
            // With equal heights each stick is 1.0 high in absorbance and goes to 0 % in
            // transmittance.
            double y = equalHeights ? 1.0 : s.intensity * stickFactor;
            if (transmittance)
                y = equalHeights ? 0.0 : curveMax > 0.0 ? 100.0 * (1.0 - y / curveMax) : 100.0;
            stickSeries.points.push_back({s.wavenumber, y});
            stickModes.push_back(s.mode);
            // The curve's own height at the stick, where the hidden pick target stands above an
            // overlapping band.
            double peak = spectrumValue(sticks, settings, s.wavenumber);
            if (transmittance)
                peak = curveMax > 0.0 ? 100.0 * (1.0 - peak / curveMax) : 100.0;
            peakSeries.points.push_back({s.wavenumber, peak});
        }
        for (const SpectrumPoint& p : curve) {
            double y = p[1];
            if (transmittance)
                y = curveMax > 0.0 ? 100.0 * (1.0 - y / curveMax) : 100.0;
            curveSeries.points.push_back({p[0], y});
        }
        if (transmittance) {
            // Sticks hang down from 100 %; the top at 105 leaves room above the baseline.
            stickSeries.base = 100.0;
            peakSeries.base = 100.0;
            plot->yLow = 0.0;
            plot->yHigh = 105.0;
        } else {
            plot->yLow = plot->yHigh = 0.0;
        }
        // Series are added only when there are sticks, so an empty plot shows its emptyText and
        // indices 0 to 2 always mean sticks, curve and peaks.
        if (!sticks.empty()) {
            plot->series.push_back(std::move(stickSeries));
            plot->series.push_back(std::move(curveSeries));
            plot->series.push_back(std::move(peakSeries));
        }
    }
    // stickModes has just been rebuilt, so the mark and the title are found again.
    markSelectedStick(session);
}

void spectrumControlCallback(Fl_Widget*, void* data) {
    refreshSpectrum(sessionOf(data));
}

// --- arrows, forces, charges ----------------------------------------------------------------

void refreshChargeData(Session& session) {
    std::vector<std::string>& chargeTexts = scratch(session).chargeTexts;
    std::vector<std::array<float, 4>>& chargeColourValues = scratch(session).chargeColourValues;
    chargeTexts.clear();
    chargeColourValues.clear();
    const Molecule* m = session.molecule;
    if (!m)
        return;
    // The largest magnitude ignores non-finite charges, so one missing charge does not spoil the
    // scale.
    double largest = 0.0;
    for (const Atom& a : m->atoms)
        if (std::isfinite(a.charge))
            largest = std::max(largest, std::fabs(a.charge));
    char text[32];
    for (const Atom& a : m->atoms) {
        // The file prints twice what the document keeps.
        std::snprintf(text, sizeof text, "%.3f", 2.0 * a.charge);
        chargeTexts.emplace_back(text);
        // Blue for positive, red for negative, white for none, on one scale for both signs.
        const double t = largest > 0.0 && std::isfinite(a.charge) ? a.charge / largest : 0.0;
        const auto fade = static_cast<float>(1.0 - std::fabs(t));
        // t = 0 gives fade 1, which here is white.
        if (t >= 0.0)
            chargeColourValues.push_back({fade, fade, 1.0f, 1.0f});
        else
            chargeColourValues.push_back({1.0f, fade, fade, 1.0f});
    }
}

// The tabs' controls: small type, labels of the value controls on their left, no focus box.
template <typename Widget>
Widget* compact(Widget* widget, const char* tip, Fl_Callback* callback, Session& session) {
    widget->tooltip(tip);
    widget->callback(callback, &session);
    widget->labelsize(controlTextSize);
    // Only these types have a text size and a value beside the label; if constexpr keeps the calls
    // out of buttons, which have no textsize member and would not compile.
    if constexpr (std::is_same_v<Widget, Fl_Spinner> || std::is_same_v<Widget, Fl_Choice> ||
                  std::is_same_v<Widget, Fl_Hor_Value_Slider>) {
        widget->align(FL_ALIGN_LEFT);
        widget->textsize(controlTextSize);
    }
    // No dotted focus box is drawn on these controls.
    widget->clear_visible_focus();
    return widget;
}

void redrawCallback(Fl_Widget*, void* data) {
    sessionOf(data).redraw();
}

// A cancelled chooser returns null and an empty name is skipped too; the exporter decides about
// overwriting.
void chooseAndExport(Session& session, const char* message, const char* pattern,
                     const std::string& suggestion,
                     bool (*exporter)(Session&, const std::string&, OverwriteQuestion)) {
    const char* chosen = fl_file_chooser(message, pattern, suggestion.c_str());
    if (chosen && *chosen)
        exporter(session, chosen, askBeforeOverwriting);
}

} // namespace

VibrationPanel& vibrationPanel(Session& session) {
    return session.vibrations.panel;
}

// Both tabs occupy the same rectangle; each puts its control rows at the bottom and gives the rest
// to the table or the plot.
void createVibrationTabs(Session& session, int left, int top, int width, int height) {
    VibrationPanel& panel = session.vibrations.panel;
    constexpr int row = 24;
    // Two rows of 24 plus gaps: e.g. top 0 and height 300 give controlsTop 246, and the table ends
    // at 242.
    const int controlsTop = top + height - 2 * (row + 2) - 2;
    const int x = left + 2;
    const int right = left + width - 2;

    // Widgets made from here on join this group until end() below.
    panel.vibrationsTab = new Fl_Group(left, top, width, height, "Vibrations");
    panel.table = new Fl_Hold_Browser(x, top + 2, width - 4, controlsTop - top - 4);
    panel.table->column_widths(tableColumns);
    panel.table->column_char('\t');
    panel.table->textsize(12);
    panel.table->callback(tableCallback, &session);
    int y = controlsTop;
    // The label is set at once by refreshStopButton whenever the animation starts or stops.
    panel.stop = compact(
        new Fl_Button(x, y, 60, row, "Stop"),
        "Stop the animation and show the equilibrium geometry, or start it",
        [](Fl_Widget*, void* data) {
            Session& s = sessionOf(data);
            if (s.vibrations.animating)
                stopModeAnimation(s);
            else
                startModeAnimation(s);
        },
        session);
    // A move takes effect at once only while animating; otherwise the next start reads the slider.
    panel.amplitude = compact(
        new Fl_Hor_Value_Slider(x + 130, y, 110, row, "Amplitude:"),
        "Largest atom displacement of the animation, in angstrom",
        [](Fl_Widget*, void* data) {
            Session& s = sessionOf(data);
            if (s.vibrations.animating)
                updateAnimatedPositions(s);
        },
        session);
    panel.amplitude->range(minModeAmplitude, maxModeAmplitude);
    panel.amplitude->step(0.05);
    panel.amplitude->value(defaultModeAmplitude);
    panel.exportAnimation = compact(
        new Fl_Button(right - 94, y, 94, row, "Export XYZ..."),
        "Write one period of the selected mode as a 20-frame XYZ file",
        [](Fl_Widget*, void* data) {
            Session& s = sessionOf(data);
            chooseAndExport(s, "Export the mode's animation", "*.xyz",
                            s.fileBaseName() + "-mode.xyz", exportModeAnimation);
        },
        session);
    y += row + 2;
    // Arrows, length and forces only ask for a paint: addVibrationScene recomputes the arrows from
    // the controls on every paint.
    panel.arrows =
        compact(new Fl_Check_Button(x, y, 64, row, "Arrows"),
                "Draw each atom's displacement in the selected mode", redrawCallback, session);
    panel.arrowLength =
        compact(new Fl_Spinner(x + 112, y, 54, row, "Length:"),
                "Length of the longest mode arrow, in angstrom", redrawCallback, session);
    panel.arrowLength->type(FL_FLOAT_INPUT);
    panel.arrowLength->range(0.1, 3.0);
    panel.arrowLength->step(0.1);
    panel.arrowLength->value(defaultArrowLength);
    panel.forces = compact(
        new Fl_Check_Button(x + 176, y, 62, row, "Forces"),
        "Draw the force on each atom, from the block the file prints for the shown geometry",
        redrawCallback, session);
    panel.forceScale =
        compact(new Fl_Spinner(right - 58, y, 58, row, "Scale:"),
                "Force arrow length in angstrom per hartree/bohr", redrawCallback, session);
    panel.forceScale->type(FL_FLOAT_INPUT);
    panel.forceScale->range(1.0, 1000.0);
    panel.forceScale->step(5.0);
    panel.forceScale->value(defaultForceScale);
    panel.vibrationsTab->end();
    // Only the table grows with the tab, so the control rows keep their size and stay at the
    // bottom.
    panel.vibrationsTab->resizable(panel.table);

    panel.spectrumTab = new Fl_Group(left, top, width, height, "Spectrum");
    panel.spectrum = new Plot(left, top, width, controlsTop - top - 2);
    panel.spectrum->xLabel = "wavenumber (cm-1)";
    panel.spectrum->xDecreasing = true;
    panel.spectrum->emptyText = "no vibrations in this file";
    // Captures the session by reference, so the session must outlive the plot; picks on the curve
    // (series 1) are ignored.
    panel.spectrum->onPick = [&session](std::size_t series, std::size_t point) {
        const std::vector<std::size_t>& stickModes = session.vibrations.stickModes;
        if ((series == 0 || series == 2) && point < stickModes.size())
            selectMode(session, stickModes[point]);
    };
    y = controlsTop;
    panel.transmittance = compact(new Fl_Check_Button(x, y, 104, row, "Transmittance"),
                                  "Peaks down, as transmittance; off: absorbance, peaks up",
                                  spectrumControlCallback, session);
    panel.lineShape = compact(new Fl_Choice(x + 154, y, 90, row, "Shape:"),
                              "Line shape of each band", spectrumControlCallback, session);
    panel.lineShape->add("Lorentzian");
    panel.lineShape->add("Gaussian");
    // Index 0 is Lorentzian, the shape spectrumSettings leaves when the choice is not 1.
    panel.lineShape->value(0);
    panel.fwhm = compact(new Fl_Spinner(right - 58, y, 58, row, "FWHM:"),
                         "Full width at half maximum of each band, in cm-1",
                         spectrumControlCallback, session);
    panel.fwhm->range(SpectrumSettings::minFwhm, SpectrumSettings::maxFwhm);
    panel.fwhm->step(1);
    panel.fwhm->value(SpectrumSettings::defaultFwhm);
    y += row + 2;
    panel.frequencyScale = compact(new Fl_Spinner(x + 78, y, 66, row, "Scale factor:"),
                                   "Frequency scale factor applied to the sticks and the curve",
                                   spectrumControlCallback, session);
    panel.frequencyScale->type(FL_FLOAT_INPUT);
    panel.frequencyScale->range(SpectrumSettings::minScale, SpectrumSettings::maxScale);
    panel.frequencyScale->step(0.001);
    panel.frequencyScale->value(1.0);
    panel.exportSpectrum = compact(
        new Fl_Button(right - 94, y, 94, row, "Export CSV..."),
        "Write the curve at every 1 cm-1 as CSV",
        [](Fl_Widget*, void* data) {
            Session& s = sessionOf(data);
            chooseAndExport(s, "Export the spectrum", "*.csv", s.fileBaseName() + "-spectrum.csv",
                            exportSpectrumCsv);
        },
        session);
    panel.spectrumTab->end();
    panel.spectrumTab->resizable(panel.spectrum);
}

// The timer is removed before the reset, since its data points at this session; the reset also
// drops the panel's widget pointers, the buffers and any test clock.
void releaseVibrationTabs(Session& session) {
    // A new window starts with the menu's check marks cleared.
    Fl::remove_timeout(animationTick, &session);
    session.vibrations = VibrationTabs{};
}

// A document listener: a grown followed file keeps what still fits, a replaced document resets the
// selection and the animation.
void vibrationsDocumentChanged(Session& session, DocumentChange change) {
    VibrationTabs& v = session.vibrations;
    const Molecule* m = session.molecule;
    Fl_Tabs* tabs = framePanel(session).tabs;
    if (change == DocumentChange::grown) {
        // A followed file: the modes that came are listed, the selection stays while there is
        // such a mode.
        const std::size_t listedBefore = v.listedModes;
        // Nothing is rebuilt when the count and the fingerprint both match, so the table's
        // highlight and the spectrum stay as they are.
        if (!m || m->modes.size() != listedBefore || modesFingerprint(*m) != v.listedFingerprint) {
            // The selection survives only while its index still exists; otherwise the animation
            // stops and the equilibrium geometry shows.
            if (!validMode(session)) {
                v.selected = -1;
                v.animating = false;
                Fl::remove_timeout(animationTick, &session);
                scratch(session).animatedPositions.clear();
            }
            refreshTable(session);
            // refreshTable cleared the browser, so the kept selection is highlighted again.
            if (v.panel.table && validMode(session))
                v.panel.table->select(static_cast<int>(v.selected) + 2);
            refreshSpectrum(session);
            // The tab switches only when the first modes arrive, so later growth does not pull the
            // user off another tab.
            if (tabs && v.panel.vibrationsTab && listedBefore == 0 && m && !m->modes.empty())
                tabs->value(v.panel.vibrationsTab);
        }
        // Run on every growth: the atoms and charges can change without the modes changing.
        refreshStopButton(session);
        refreshChargeData(session);
        return;
    }
    // A replaced document: the timer is removed and the selection cleared before the refreshes
    // read them.
    v.animating = false;
    Fl::remove_timeout(animationTick, &session);
    v.selected = -1;
    scratch(session).animatedPositions.clear();
    refreshTable(session);
    refreshSpectrum(session);
    refreshStopButton(session);
    refreshChargeData(session);
    // A frequency job opens on its modes; a file without modes on its energies.
    const VibrationPanel& panel = v.panel;
    // Falls back to the energy tab only when a vibrations or spectrum tab is showing and there are
    // no modes to fill it.
    if (tabs && panel.vibrationsTab && m && !m->modes.empty())
        tabs->value(panel.vibrationsTab);
    else if (tabs && framePanel(session).energyTab &&
             (tabs->value() == panel.vibrationsTab || tabs->value() == panel.spectrumTab))
        tabs->value(framePanel(session).energyTab);
}

// Moves to the modes' frame first, so startModeAnimation finds the geometry on screen; a bad index
// changes nothing.
void selectMode(Session& session, std::size_t index) {
    Molecule* m = session.molecule;
    if (!m || index >= m->modes.size())
        return;
    session.vibrations.selected = static_cast<long>(index);
    if (session.vibrations.panel.table)
        session.vibrations.panel.table->select(static_cast<int>(index) + 2);
    if (!onModeGeometry(*m))
        showFrame(session, modeFrame(*m));
    markSelectedStick(session);
    startModeAnimation(session);
    refreshTitle(session);
}

// The number printed in the file wins; e.g. with unnumbered modes, 3 selects index 2.
bool selectModeNumber(Session& session, int number) {
    const Molecule* m = session.molecule;
    if (!m)
        return false;
    for (std::size_t i = 0; i < m->modes.size(); ++i)
        if (m->modes[i].hasNumber() && m->modes[i].number == number) {
            selectMode(session, i);
            return true;
        }
    // A file that numbers no mode: the number counts the modes in file order.
    const bool numbered = std::any_of(m->modes.begin(), m->modes.end(),
                                      [](const VibrationMode& mode) { return mode.hasNumber(); });
    // Position counting applies only when no mode has a number: a numbered file with no match
    // returns false.
    if (numbered || number < 1 || static_cast<std::size_t>(number) > m->modes.size())
        return false;
    selectMode(session, static_cast<std::size_t>(number - 1));
    return true;
}

long selectedMode(const Session& session) {
    return session.vibrations.selected;
}

// Calling it while animating restarts the phase at zero; the animating flag keeps a second timer
// from being added.
void startModeAnimation(Session& session) {
    const Molecule* m = session.molecule;
    if (!validMode(session))
        return;
    if (!onModeGeometry(*m))
        showFrame(session, modeFrame(*m));
    VibrationTabs& v = session.vibrations;
    v.animationStart = v.clock();
    updateAnimatedPositions(session);
    if (!v.animating) {
        v.animating = true;
        Fl::add_timeout(redrawInterval, animationTick, &session);
    }
    refreshStopButton(session);
    session.redraw();
}

void stopModeAnimation(Session& session) {
    session.vibrations.animating = false;
    Fl::remove_timeout(animationTick, &session);
    // With the buffer empty the scene draws the atoms' own positions again.
    scratch(session).animatedPositions.clear();
    refreshStopButton(session);
    session.redraw();
}

bool isAnimatingMode(const Session& session) {
    return session.vibrations.animating;
}

std::string selectedModeTitle(const Session& session) {
    if (!validMode(session))
        return {};
    const long selected = session.vibrations.selected;
    const VibrationMode& mode = session.molecule->modes[static_cast<std::size_t>(selected)];
    const int number = mode.shownNumber(static_cast<std::size_t>(selected));
    return "mode " + std::to_string(number) + ": " + modeFrequencyText(mode);
}

// Adds nothing when the scene draws some other atom array than this document's.
void addVibrationScene(Session& session, Scene& scene) {
    const Molecule* m = session.molecule;
    if (!m || scene.atoms != &m->atoms)
        return;
    VibrationTabs& v = session.vibrations;
    const VibrationPanel& panel = v.panel;
    VibrationScratch& buffers = scratch(session);
    const bool modeShown = validMode(session) && onModeGeometry(*m);
    // The size check keeps stale positions out when the atom count changed before the next tick.
    if (v.animating && modeShown && buffers.animatedPositions.size() == m->atoms.size())
        scene.positions = &buffers.animatedPositions;
    if (modeShown && panel.arrows && panel.arrows->value()) {
        // Arrows follow the current Length and exist only while the mode's geometry is shown.
        buffers.modeArrowVectors = displacementArrows(*m, static_cast<std::size_t>(v.selected),
                                                      panel.arrowLength->value());
        scene.modeArrows.vectors = &buffers.modeArrowVectors;
        scene.modeArrows.colour = modeArrowColour;
    }
    if (panel.forces && panel.forces->value()) {
        // Each geometry with the block the file printed for it.
        buffers.forceVectors = m->frames.empty()
                                   ? forceArrows(*m, panel.forceScale->value())
                                   : frameForceArrows(*m, m->shownFrame, panel.forceScale->value());
        if (!buffers.forceVectors.empty()) {
            scene.forceArrows.vectors = &buffers.forceVectors;
            scene.forceArrows.colour = forceArrowColour;
        }
    }
    // Rebuilt lazily when the atom count changed since the last rebuild.
    if (buffers.chargeTexts.size() != m->atoms.size())
        refreshChargeData(session);
    if (v.chargeLabels)
        scene.atomLabels = &buffers.chargeTexts;
    if (v.chargeColours)
        scene.atomColours = &buffers.chargeColourValues;
    // Blue labels vanish on blue atoms; dark ones read on every charge colour.
    if (v.chargeColours && (v.chargeLabels || scene.display.showNumbers))
        scene.labelColour = {0.05f, 0.05f, 0.05f, 1.0f};
}

// The selection is checked before and after mayWriteFile, since its question can let a replaced
// document or a cleared selection through.
bool exportModeAnimation(Session& session, const std::string& path,
                         OverwriteQuestion mayOverwrite) {
    if (!validMode(session)) {
        session.info.append("Export: select a mode first\n");
        return false;
    }
    if (!mayWriteFile(session, path, mayOverwrite))
        return false;
    const Molecule* m = session.molecule; // read after the question
    if (!validMode(session)) {
        session.info.append("Export: select a mode first\n");
        return false;
    }
    std::string error;
    // The XYZ uses the slider's amplitude, so it matches the animation on screen.
    if (!writeModeAnimationXyz(path, *m, static_cast<std::size_t>(session.vibrations.selected),
                               amplitude(session), error)) {
        session.info.append("Export failed: " + error + "\n");
        return false;
    }
    session.info.append(selectedModeTitle(session) + " written to " + path + "\n");
    return true;
}

bool exportSpectrumCsv(Session& session, const std::string& path, OverwriteQuestion mayOverwrite) {
    if (!session.molecule || session.vibrations.stickModes.empty()) {
        session.info.append("Export: no spectrum to write\n");
        return false;
    }
    if (!mayWriteFile(session, path, mayOverwrite))
        return false;
    const Molecule* m = session.molecule; // read after the question
    std::string error;
    // The curve is computed again from the current controls rather than read from the plot.
    if (!writeSpectrumCsv(path, spectrumCurve(m->modes, spectrumSettings(session)),
                          intensityUnitLabel(m->modes), &error)) {
        session.info.append("Export failed: " + error + "\n");
        return false;
    }
    session.info.append("Spectrum written to " + path + "\n");
    return true;
}

void chargesCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    // Only flips the flag; addVibrationScene reads it on the next paint.
    session.vibrations.chargeLabels = !session.vibrations.chargeLabels;
    session.redraw();
}

void chargeColoursCallback(Fl_Widget*, void* data) {
    Session& session = sessionOf(data);
    session.vibrations.chargeColours = !session.vibrations.chargeColours;
    session.redraw();
}

bool showsChargeLabels(const Session& session) {
    return session.vibrations.chargeLabels;
}

bool showsChargeColours(const Session& session) {
    return session.vibrations.chargeColours;
}
