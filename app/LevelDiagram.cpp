// The energy-level diagram: the window of energies it shows, the lines of the levels and the
// axis, drawn with the toolkit's own calls, and the pick of a level by a click.
#include "app/LevelDiagram.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/Plot.h"

namespace {

constexpr int axisMargin = 38;  // tick labels left of the axis
constexpr int titleHeight = 26; // the axis label and the column titles above the levels
constexpr int bottomMargin = 8;
constexpr int labelRoom = 32; // "HOMO"/"LUMO" right of a line
constexpr int pickRadius = 4;
constexpr int degenerateGap = 3;
// Levels closer than this share one height and are drawn side by side.
constexpr double degenerateEv = 0.01;
constexpr int levelsBelowHomo = 6;
constexpr int levelsAboveHomo = 7;

// The first and one past the last level of a run of degenerate ones containing `level`.
void degenerateRun(const LevelColumn& c, int level, int& first, int& end) {
    first = level;
    end = level + 1;
    const auto& e = c.energiesEv;
    while (first > 0 && std::fabs(e[static_cast<std::size_t>(first - 1)] -
                                  e[static_cast<std::size_t>(level)]) < degenerateEv)
        --first;
    while (end < static_cast<int>(e.size()) &&
           std::fabs(e[static_cast<std::size_t>(end)] - e[static_cast<std::size_t>(level)]) <
               degenerateEv)
        ++end;
}

} // namespace

LevelDiagram::LevelDiagram(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {
    box(FL_DOWN_BOX);
    color(FL_WHITE);
}

void LevelDiagram::fitAroundFrontier() {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    auto take = [&](double e) {
        if (std::isfinite(e)) {
            low = std::min(low, e);
            high = std::max(high, e);
        }
    };
    for (const LevelColumn& c : columns) {
        const int n = static_cast<int>(c.energiesEv.size());
        if (n == 0)
            continue;
        const int homo = std::max(c.homo, 0);
        const int first = std::max(0, homo - levelsBelowHomo);
        const int last = std::min(n - 1, homo + levelsAboveHomo);
        for (int i = first; i <= last; ++i)
            take(c.energiesEv[static_cast<std::size_t>(i)]);
    }
    if (selectedColumn >= 0 && selectedColumn < static_cast<int>(columns.size())) {
        const LevelColumn& c = columns[static_cast<std::size_t>(selectedColumn)];
        if (selectedLevel >= 0 && selectedLevel < static_cast<int>(c.energiesEv.size()))
            take(c.energiesEv[static_cast<std::size_t>(selectedLevel)]);
    }
    if (!std::isfinite(low)) {
        low = -20.0;
        high = 5.0;
    }
    if (high - low < 2.0) {
        const double middle = 0.5 * (low + high);
        low = middle - 1.0;
        high = middle + 1.0;
    }
    const double pad = 0.06 * (high - low);
    lowEv_ = low - pad;
    highEv_ = high + pad;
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
    degenerateRun(c, level, first, end);
    const int k = end - first;
    const int width = std::max(3, (lineWidth - (k - 1) * degenerateGap) / k);
    s.left = lineLeft + (level - first) * (width + degenerateGap);
    s.right = s.left + width;
    s.y = yOf(e);
    return true;
}

bool LevelDiagram::levelPixel(int column, int level, int& px, int& py) const {
    Slot s{};
    if (!slot(column, level, s))
        return false;
    px = (s.left + s.right) / 2;
    py = s.y;
    return true;
}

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

void LevelDiagram::draw() {
    draw_box();
    fl_push_clip(x() + 2, y() + 2, w() - 4, h() - 4);
    fl_font(FL_HELVETICA, 10);
    const bool any = std::any_of(columns.begin(), columns.end(),
                                 [](const LevelColumn& c) { return !c.energiesEv.empty(); });
    if (!any) {
        fl_color(FL_DARK3);
        fl_draw(emptyText.c_str(), x() + 4, y() + 4, w() - 8, h() - 8,
                FL_ALIGN_CENTER | FL_ALIGN_WRAP);
        fl_pop_clip();
        return;
    }

    // The axis: a vertical line with ticks, their values left of it, the unit above.
    const int axisX = x() + axisMargin;
    fl_color(FL_BLACK);
    fl_line(axisX, plotTop(), axisX, plotBottom());
    fl_draw("E (eV)", x() + 4, y() + 12);
    const double step = tickStep(highEv_ - lowEv_);
    for (double t = std::ceil(lowEv_ / step) * step; t <= highEv_; t += step) {
        const int ty = yOf(t);
        fl_line(axisX - 4, ty, axisX, ty);
        char text[32];
        const int decimals = step >= 1.0 ? 0 : 1;
        std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(t) < step * 1e-6 ? 0.0 : t);
        fl_draw(text, x() + 2, ty - 6, axisMargin - 8, 12, FL_ALIGN_RIGHT);
    }

    const int areaLeft = axisX + 6;
    const int columnWidth = (x() + w() - 4 - areaLeft) / static_cast<int>(columns.size());
    for (int ci = 0; ci < static_cast<int>(columns.size()); ++ci) {
        const LevelColumn& c = columns[static_cast<std::size_t>(ci)];
        if (!c.title.empty()) {
            fl_color(FL_BLACK);
            fl_draw(c.title.c_str(), areaLeft + ci * columnWidth, y() + 14, columnWidth, 12,
                    FL_ALIGN_CENTER);
        }
        for (int li = 0; li < static_cast<int>(c.energiesEv.size()); ++li) {
            Slot s{};
            if (!slot(ci, li, s))
                continue;
            const bool selected = ci == selectedColumn && li == selectedLevel;
            const bool occupied = li < static_cast<int>(c.occupations.size()) &&
                                  c.occupations[static_cast<std::size_t>(li)] > 1e-6;
            fl_color(selected ? FL_RED : occupied ? FL_DARK_BLUE : FL_DARK3);
            if (occupied || selected)
                fl_rectf(s.left, s.y - 1, s.right - s.left, 3);
            else
                fl_rect(s.left, s.y - 1, s.right - s.left, 3);
            const char* name = li == c.homo ? "HOMO" : li == c.homo + 1 ? "LUMO" : nullptr;
            if (name) {
                int first = 0, end = 0;
                degenerateRun(c, li, first, end);
                Slot last{};
                slot(ci, end - 1, last);
                fl_color(FL_BLACK);
                fl_draw(name, last.right + 2, s.y + 4);
            }
        }
    }
    fl_pop_clip();
}

int LevelDiagram::handle(int event) {
    switch (event) {
    case FL_PUSH: {
        int column = -1, level = -1;
        if (levelAt(Fl::event_x(), Fl::event_y(), column, level) && onPick)
            onPick(column, level);
        return 1;
    }
    case FL_MOUSEWHEEL: {
        // The wheel moves the window of energies up or down by a tenth of its height.
        const double shift = 0.1 * (highEv_ - lowEv_) * -Fl::event_dy();
        lowEv_ += shift;
        highEv_ += shift;
        redraw();
        return 1;
    }
    default:
        return Fl_Widget::handle(event);
    }
}
