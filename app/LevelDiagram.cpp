// The energy-level diagram: the window of energies it shows, the lines of the levels and the
// axis, drawn with the toolkit's own calls, and the pick of a level by a click.
#include "app/LevelDiagram.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/Plot.h"

namespace {

constexpr int axisMargin = 38;  // tick labels left of the axis
constexpr int titleHeight = 36; // the buttons, the axis label and the column titles
constexpr int buttonHeight = 16;
constexpr int fitButtonWidth = 28;
constexpr int frontierButtonWidth = 46;
constexpr int labelHeight = 12; // a line of the HOMO and LUMO names
constexpr double wheelZoomFactor = 1.25;
constexpr int bottomMargin = 8;
constexpr int labelRoom = 32; // "HOMO"/"LUMO" right of a line
constexpr int pickRadius = 4;
constexpr int degenerateGap = 3;
// Levels closer than this share one height and are drawn side by side.
constexpr double degenerateEv = 0.01;
// Lines (3 pixels tall) closer than this would cover each other: side by side too.
constexpr int overlapPixels = 3;
constexpr int thinnestLine = 3;

} // namespace

// The two buttons are made at the origin and put in place by placeButtons. They share one callback
// that tells them apart by pointer, and each click refits the window and redraws.
// resizable(nullptr) keeps the buttons at a fixed size when the group resizes, and resize then
// calls placeButtons to move them to the right edge.
LevelDiagram::LevelDiagram(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
    box(FL_DOWN_BOX);
    color(FL_WHITE);
    fitButton = new Fl_Button(0, 0, fitButtonWidth, buttonHeight, "Fit");
    fitButton->tooltip("Show every level");
    frontierButton = new Fl_Button(0, 0, frontierButtonWidth, buttonHeight, "Frontier");
    frontierButton->tooltip("Show the levels around the HOMO and LUMO");
    for (Fl_Button* b : {fitButton, frontierButton})
        b->callback(
            [](Fl_Widget* button, void* diagram) {
                auto* d = static_cast<LevelDiagram*>(diagram);
                if (button == d->fitButton)
                    d->fitAll();
                else
                    d->fitAroundFrontier();
                d->redraw();
            },
            this);
    for (Fl_Button* b : {fitButton, frontierButton}) {
        b->labelsize(10);
        b->clear_visible_focus();
    }
    end();
    resizable(nullptr);
    placeButtons();
}

void LevelDiagram::placeButtons() {
    // Frontier sits 4 pixels inside the right edge and Fit 2 pixels left of it, both 3 pixels
    // below the top.
    const int right = x() + w() - 4;
    frontierButton->resize(right - frontierButtonWidth, y() + 3, frontierButtonWidth, buttonHeight);
    fitButton->resize(frontierButton->x() - 2 - fitButtonWidth, y() + 3, fitButtonWidth,
                      buttonHeight);
}

void LevelDiagram::resize(int x, int y, int w, int h) {
    Fl_Group::resize(x, y, w, h);
    placeButtons();
}

// Non-finite bounds, as fitAll passes when no level is finite, fall back to -20..5 eV. A span
// under 2 eV is widened to 2 about its middle, so 3.0..3.5 becomes 2.25..4.25. After
// widenEmptyRange, 6% of the span is added on each side.
void LevelDiagram::showRange(double low, double high) {
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = -20.0;
        high = 5.0;
    }
    if (high - low < 2.0) {
        const double middle = 0.5 * (low + high);
        low = middle - 1.0;
        high = middle + 1.0;
    }
    // Far from zero a step of 1 eV is below the values' resolution.
    widenEmptyRange(low, high);
    const double pad = 0.06 * (high - low);
    lowEv_ = low - pad;
    highEv_ = high + pad;
}

// The HOMO is energiesEv[homo] and the LUMO is the next index; at gives NaN outside the vector, so
// homo -1 leaves no HOMO and makes level 0 the LUMO. Taking the lowest HOMO and the highest LUMO
// over all columns keeps every column's gap in sight. The window is clipped to the extreme levels.
void LevelDiagram::fitAroundFrontier() {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    double lowest = infinity, highest = -infinity;
    double homoEv = infinity, lumoEv = -infinity; // the lowest HOMO, the highest LUMO
    auto at = [](const LevelColumn& c, int level) {
        return level >= 0 && level < static_cast<int>(c.energiesEv.size())
                   ? c.energiesEv[static_cast<std::size_t>(level)]
                   : std::numeric_limits<double>::quiet_NaN();
    };
    for (const LevelColumn& c : columns) {
        for (double e : c.energiesEv)
            if (std::isfinite(e)) {
                lowest = std::min(lowest, e);
                highest = std::max(highest, e);
            }
        const double homo = at(c, c.homo), lumo = at(c, c.homo + 1);
        if (std::isfinite(homo))
            homoEv = std::min(homoEv, homo);
        if (std::isfinite(lumo))
            lumoEv = std::max(lumoEv, lumo);
    }
    // Nothing occupied, or no level above the HOMO: the one that is there is the frontier.
    if (!std::isfinite(homoEv))
        homoEv = std::isfinite(lumoEv) ? lumoEv : lowest;
    // With no levels at all, both ends stay infinite and showRange falls back to its default
    // window.
    if (!std::isfinite(lumoEv))
        lumoEv = homoEv;
    showRange(std::max(lowest, homoEv - frontierMarginEv),
              std::min(highest, lumoEv + frontierMarginEv));
}

void LevelDiagram::fitAll() {
    // Starts as an empty range, so any finite energy replaces both ends.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const LevelColumn& c : columns)
        for (double e : c.energiesEv)
            if (std::isfinite(e)) {
                low = std::min(low, e);
                high = std::max(high, e);
            }
    showRange(low, high);
}

int LevelDiagram::plotTop() const {
    return y() + titleHeight;
}

int LevelDiagram::plotBottom() const {
    return y() + h() - bottomMargin;
}

int LevelDiagram::yOf(double ev) const {
    const double t = (ev - lowEv_) / (highEv_ - lowEv_);
    return plotBottom() - static_cast<int>(std::lround(t * (plotBottom() - plotTop())));
}

// Grows the half-open run [first, end) outward from level over neighbouring indices. Two levels
// count as close when they are within degenerateEv, or when both are in the window and their lines
// would be under overlapPixels apart.
void LevelDiagram::sideBySide(const LevelColumn& c, int level, int& first, int& end) const {
    const auto& e = c.energiesEv;
    auto inWindow = [&](double v) { return std::isfinite(v) && v >= lowEv_ && v <= highEv_; };
    auto close = [&](int a, int b) {
        const double ea = e[static_cast<std::size_t>(a)], eb = e[static_cast<std::size_t>(b)];
        return std::fabs(ea - eb) < degenerateEv ||
               (inWindow(ea) && inWindow(eb) && std::abs(yOf(ea) - yOf(eb)) < overlapPixels);
    };
    first = level;
    end = level + 1;
    while (first > 0 && close(first - 1, first))
        --first;
    while (end < static_cast<int>(e.size()) && close(end - 1, end))
        ++end;
}

bool LevelDiagram::slot(int column, int level, Slot& s) const {
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return false;
    const LevelColumn& c = columns[static_cast<std::size_t>(column)];
    if (level < 0 || level >= static_cast<int>(c.energiesEv.size()))
        return false;
    const double e = c.energiesEv[static_cast<std::size_t>(level)];
    if (!std::isfinite(e) || e < lowEv_ || e > highEv_)
        return false;
    const int areaLeft = x() + axisMargin + 6;
    const int areaWidth = x() + w() - 4 - areaLeft;
    const int columnWidth = areaWidth / static_cast<int>(columns.size());
    const int lineLeft = areaLeft + column * columnWidth + 2;
    const int lineWidth = std::max(12, columnWidth - labelRoom - 4);
    int first = 0, end = 0;
    sideBySide(c, level, first, end);
    // A run longer than the column holds starts again at its left: those lines cannot be told
    // apart at this window anyway.
    const int fits = std::max(1, (lineWidth + degenerateGap) / (thinnestLine + degenerateGap));
    const int k = std::min(end - first, fits);
    const int width = std::max(thinnestLine, (lineWidth - (k - 1) * degenerateGap) / k);
    // In a run of 12 with fits 10, level first+10 wraps back to the left edge of the column, so it
    // lies on top of the first line.
    s.left = lineLeft + (level - first) % fits * (width + degenerateGap);
    s.right = s.left + width;
    s.y = yOf(e);
    return true;
}

bool LevelDiagram::levelPixel(int column, int level, int& px, int& py) const {
    Slot s{};
    if (!slot(column, level, s))
        return false;
    // The middle of the line, at its height.
    px = (s.left + s.right) / 2;
    py = s.y;
    return true;
}

// Only lines whose horizontal extent, plus 1 pixel of slack each side, holds px are considered;
// the nearest one vertically wins. Because best starts at pickRadius+1, a hit must be within 4
// pixels. On a tie the earlier column and level are kept, and column and level are written only on
// a hit.
bool LevelDiagram::levelAt(int px, int py, int& column, int& level) const {
    int best = pickRadius + 1;
    for (int ci = 0; ci < static_cast<int>(columns.size()); ++ci) {
        const int n = static_cast<int>(columns[static_cast<std::size_t>(ci)].energiesEv.size());
        for (int li = 0; li < n; ++li) {
            Slot s{};
            if (!slot(ci, li, s) || px < s.left - 1 || px > s.right + 1)
                continue;
            const int d = std::abs(py - s.y);
            if (d < best) {
                best = d;
                column = ci;
                level = li;
            }
        }
    }
    return best <= pickRadius;
}

std::vector<LevelLabel> LevelDiagram::labels() const {
    std::vector<LevelLabel> found;
    // Setting the drawing font here makes fl_width measure the names at the size draw uses.
    fl_font(FL_HELVETICA, 10);
    for (int ci = 0; ci < static_cast<int>(columns.size()); ++ci) {
        const LevelColumn& c = columns[static_cast<std::size_t>(ci)];
        // Each name right of the last line of its level's degenerate run, centred on the line.
        LevelLabel pair[2]{};
        int count = 0;
        for (int which = 0; which < 2; ++which) {
            // A column with no HOMO (homo below 0) asks for level -1, which slot rejects, so that
            // column gets no names.
            const int level = c.homo < 0 ? -1 : c.homo + which;
            Slot s{}, last{};
            if (!slot(ci, level, s))
                continue;
            int first = 0, end = 0;
            sideBySide(c, level, first, end);
            slot(ci, end - 1, last);
            const char* text = which == 0 ? "HOMO" : "LUMO";
            pair[count++] = {text,
                             ci,
                             level,
                             last.right + 2,
                             s.y - labelHeight / 2,
                             static_cast<int>(std::ceil(fl_width(text))),
                             labelHeight};
        }
        // pair[0] is the HOMO, drawn lower, which means at a larger y. For example, with the HOMO
        // at 200 and the LUMO at 195, the middle is 197, so the LUMO's name goes to 191 and the
        // HOMO's to 203. The middle is clamped so that both names stay between plotTop and
        // plotBottom.
        if (count == 2 && pair[0].y - pair[1].y < labelHeight) {
            // Lines closer than a line of text: the names step apart about their middle, the
            // HOMO's below, and stay inside the plot.
            int middle = (pair[0].y + pair[1].y) / 2;
            middle = std::max(middle, plotTop());
            middle = std::min(middle, plotBottom() - labelHeight);
            pair[1].y = middle - labelHeight / 2;
            pair[0].y = pair[1].y + labelHeight;
        }
        found.insert(found.end(), pair, pair + count);
    }
    return found;
}

void LevelDiagram::draw() {
    draw_box();
    // The clip keeps drawing inside the box border. It is popped before draw_children so the
    // buttons draw on both paths.
    fl_push_clip(x() + 2, y() + 2, w() - 4, h() - 4);
    fl_font(FL_HELVETICA, 10);
    const bool any = std::any_of(columns.begin(), columns.end(),
                                 [](const LevelColumn& c) { return !c.energiesEv.empty(); });
    // When no column has a level, only emptyText and the buttons are shown.
    if (!any) {
        fl_color(FL_DARK3);
        fl_draw(emptyText.c_str(), x() + 4, y() + titleHeight, w() - 8, h() - titleHeight - 4,
                FL_ALIGN_CENTER | FL_ALIGN_WRAP);
        fl_pop_clip();
        draw_children();
        return;
    }

    // The axis: a vertical line with ticks, their values left of it, the unit above.
    const int axisX = x() + axisMargin;
    fl_color(FL_BLACK);
    fl_line(axisX, plotTop(), axisX, plotBottom());
    fl_draw("E (eV)", x() + 4, y() + 15);
    const double step = tickStep(highEv_ - lowEv_);
    for (double t : axisTicks(lowEv_, highEv_)) {
        const int ty = yOf(t);
        fl_line(axisX - 4, ty, axisX, ty);
        char text[32];
        // Ticks are whole numbers when the step is at least 1 eV and have one decimal otherwise.
        // Values of 1e5 eV or more use three significant digits. A tick within a millionth of a
        // step of zero prints as 0, so a rounding error such as -1e-17 shows "0.0" rather than
        // "-0.0".
        const int decimals = step >= 1.0 ? 0 : 1;
        if (std::fabs(t) >= 1e5)
            std::snprintf(text, sizeof text, "%.3g", t);
        else
            std::snprintf(text, sizeof text, "%.*f", decimals,
                          std::fabs(t) < step * 1e-6 ? 0.0 : t);
        fl_draw(text, x() + 2, ty - 6, axisMargin - 8, 12, FL_ALIGN_RIGHT);
    }

    const int areaLeft = axisX + 6;
    // This must match the area and column width computed in slot, or the titles would not sit over
    // their lines.
    const int columnWidth = (x() + w() - 4 - areaLeft) / static_cast<int>(columns.size());
    for (int ci = 0; ci < static_cast<int>(columns.size()); ++ci) {
        const LevelColumn& c = columns[static_cast<std::size_t>(ci)];
        if (!c.title.empty()) {
            fl_color(FL_BLACK);
            fl_draw(c.title.c_str(), areaLeft + ci * columnWidth, y() + 22, columnWidth, 12,
                    FL_ALIGN_CENTER);
        }
        for (int li = 0; li < static_cast<int>(c.energiesEv.size()); ++li) {
            Slot s{};
            if (!slot(ci, li, s))
                continue;
            // A selected level is filled red and an occupied one filled dark blue; any other level
            // is outlined in grey. A level whose occupation is missing, or 1e-6 or less, counts as
            // empty.
            const bool selected = ci == selectedColumn && li == selectedLevel;
            const bool occupied = li < static_cast<int>(c.occupations.size()) &&
                                  c.occupations[static_cast<std::size_t>(li)] > 1e-6;
            fl_color(selected ? FL_RED : occupied ? FL_DARK_BLUE : FL_DARK3);
            if (occupied || selected)
                fl_rectf(s.left, s.y - 1, s.right - s.left, 3);
            else
                fl_rect(s.left, s.y - 1, s.right - s.left, 3);
        }
    }
    fl_color(FL_BLACK);
    for (const LevelLabel& label : labels())
        fl_draw(label.text, label.x, label.y + label.h - 2);
    fl_pop_clip();
    draw_children();
}

int LevelDiagram::handle(int event) {
    switch (event) {
    // Every push is consumed, whether or not it picks a level.
    case FL_PUSH: {
        // The buttons first.
        if (Fl_Group::handle(event))
            return 1;
        int column = -1, level = -1;
        if (levelAt(Fl::event_x(), Fl::event_y(), column, level) && onPick)
            onPick(column, level);
        return 1;
    }
    case FL_MOUSEWHEEL: {
        const int notches = Fl::event_dy();
        if (notches == 0)
            return 0;
        if (Fl::event_state(FL_CTRL)) {
            // Wider (down) or narrower (up) about the energy under the pointer.
            const double span = highEv_ - lowEv_;
            // t is the pointer's height as a fraction of the plot, clamped to 0..1. Scaling the
            // span about that point keeps the energy under the pointer where it is. For example,
            // for a window of 0..10 eV with the pointer at the middle, one notch down gives
            // -1.25..11.25.
            const double t = std::clamp(static_cast<double>(plotBottom() - Fl::event_y()) /
                                            std::max(1, plotBottom() - plotTop()),
                                        0.0, 1.0);
            const double pointer = lowEv_ + t * span;
            // Negative notches (up) give a factor below 1, which narrows the window.
            const double wider = std::pow(wheelZoomFactor, notches);
            lowEv_ = pointer - t * span * wider;
            highEv_ = lowEv_ + span * wider;
            widenEmptyRange(lowEv_, highEv_);
        } else {
            // The window moves up or down by a tenth of its height a notch.
            const double shift = 0.1 * (highEv_ - lowEv_) * -notches;
            lowEv_ += shift;
            highEv_ += shift;
        }
        redraw();
        return 1;
    }
    default:
        return Fl_Group::handle(event);
    }
}
