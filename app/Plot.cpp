// The plot widget: axes with "nice" ticks (1, 2 or 5 times a power of ten), series drawn with
// fl_line, and picking by the nearest drawn point.
#include "app/Plot.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The margins hold what is drawn outside the plot area. The left one holds the y tick labels and
// the turned y label. The bottom one holds the x tick labels (5 pixels down, 12 high) and the x
// label (18 pixels down, 14 high). The top one holds the title line, drawn 16 pixels high.
constexpr int leftMargin = 62;
constexpr int rightMargin = 18; // room for half the last tick label
constexpr int topMargin = 20;
constexpr int bottomMargin = 34;
// A click counts only when both the x and y pixel distances are within this, so the pick area is a
// square.
constexpr int pickRadius = 6;

// Decimals follow the step. A step of 0.05 gives ceil(1.301) = 2 decimals. A step of 0.1 gives 1,
// because the 1e-9 keeps an exact power of ten from rounding up to one decimal too many. Values
// within a millionth of a step of zero print as 0, so rounding noise near zero does not show as a
// stray tiny number or a minus sign.
std::string tickText(double value, double step) {
    char text[32];
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    std::snprintf(text, sizeof text, "%.*f", std::min(decimals, 8),
                  std::fabs(value) < step * 1e-6 ? 0.0 : value);
    return text;
}

} // namespace

// A zero, negative, NaN or infinite range gives a step of 1. Range 7: rough 1.4 gives step 1.
// Range 13: rough 2.6 gives step 2. Range 0.3: rough 0.06, power 0.01 and fraction 6 give 0.05. A
// fraction of 7.5 or more moves up to the next power of ten.
double tickStep(double range) {
    if (!(range > 0.0) || !std::isfinite(range))
        return 1.0;
    const double rough = range / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / power;
    const double nice = fraction < 1.5 ? 1.0 : fraction < 3.5 ? 2.0 : fraction < 7.5 ? 5.0 : 10.0;
    return nice * power;
}

// An empty list comes back for non-finite ends or high below low. For low 0.3 and high 7.3 the
// step is 1, so the ticks run 1 to 7. The slack on `last` keeps a tick that equals `high` after
// rounding.
std::vector<double> axisTicks(double low, double high) {
    std::vector<double> ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || !(high >= low))
        return ticks;
    const double step = tickStep(high - low);
    const double first = std::ceil(low / step) * step;
    const double last = high + step * 1e-9;
    // Counted, not accumulated: where the step is below the values' resolution, adding it
    // would never move the tick on.
    for (int k = 0; k < mostTicks; ++k) {
        const double t = first + k * step;
        if (t > last)
            break;
        // At large magnitudes k * step can leave t unchanged, and this check keeps such repeats
        // out.
        if (ticks.empty() || t > ticks.back())
            ticks.push_back(t);
    }
    return ticks;
}

// Widens only an empty or inverted range with finite ends. 3..3 becomes 2..4, and 1e8..1e8 becomes
// 1e8 - 100 .. 1e8 + 100.
void widenEmptyRange(double& low, double& high) {
    if (high > low || !std::isfinite(low) || !std::isfinite(high))
        return;
    // One unit either side, or a millionth of the value where a unit is below its resolution.
    const double half = std::max(1.0, 1e-6 * std::max(std::fabs(low), std::fabs(high)));
    low -= half;
    high += half;
}

Plot::Plot(int x, int y, int w, int h, const char* label) : Fl_Widget(x, y, w, h, label) {
    box(FL_DOWN_BOX);
    color(FL_WHITE);
}

// Returns false when the plot area is under 10 pixels either way or no series has a finite point.
// The data bounds then cover the base of each non-empty stick series, so sticks start on the axis.
// Fixed ranges replace the bounds only when low < high.
bool Plot::frame(Frame& f) const {
    f.left = x() + leftMargin;
    f.top = y() + topMargin;
    f.width = w() - leftMargin - rightMargin;
    f.height = h() - topMargin - bottomMargin;
    if (f.width < 10 || f.height < 10)
        return false;
    double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin;
    double yMin = xMin, yMax = -xMin;
    bool any = false;
    for (const PlotSeries& s : series)
        for (const PlotPoint& p : s.points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            any = true;
            xMin = std::min(xMin, p.x);
            xMax = std::max(xMax, p.x);
            yMin = std::min(yMin, p.y);
            yMax = std::max(yMax, p.y);
        }
    if (!any)
        return false;
    for (const PlotSeries& s : series)
        if (s.style == PlotSeries::Style::sticks && !s.points.empty()) {
            yMin = std::min(yMin, s.base);
            yMax = std::max(yMax, s.base);
        }
    if (xLow < xHigh) {
        xMin = xLow;
        xMax = xHigh;
    }
    if (yLow < yHigh) {
        yMin = yLow;
        yMax = yHigh;
    }
    // A single value still gets a range around it.
    const bool ySingle = !(yMax > yMin);
    widenEmptyRange(xMin, xMax);
    widenEmptyRange(yMin, yMax);
    // The padding is 6% added to y ranges taken from the data. y 2..10 becomes 1.52..10.48. A
    // range starting at exactly 0 keeps its floor, so 0..10 becomes 0..10.6. A single value was
    // already widened and is not padded.
    if (!ySingle && !(yLow < yHigh)) {
        const double pad = 0.06 * (yMax - yMin);
        yMax += pad;
        if (yMin != 0.0)
            yMin -= pad;
    }
    // A decreasing axis swaps its ends, so the same linear mapping draws it reversed.
    f.x0 = xDecreasing ? xMax : xMin;
    f.x1 = xDecreasing ? xMin : xMax;
    f.y0 = yDecreasing ? yMax : yMin;
    f.y1 = yDecreasing ? yMin : yMax;
    return true;
}

// Recomputes the frame on every call. With x0 = 0, x1 = 10, width 100 and left 62, x = 2.5 lands
// at pixel 87. With xDecreasing it lands at 137. Rows are counted from the bottom because pixel y
// grows downwards.
bool Plot::pixelOf(PlotPoint p, int& px, int& py) const {
    Frame f;
    if (!frame(f) || !std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    px = f.left + static_cast<int>(std::lround((p.x - f.x0) / (f.x1 - f.x0) * f.width));
    py = f.top + f.height - static_cast<int>(std::lround((p.y - f.y0) / (f.y1 - f.y0) * f.height));
    return true;
}

// Among the candidates inside the square, the smallest squared distance wins. The strict
// comparison lets an earlier series or point win a tie.
bool Plot::nearestPoint(int px, int py, int radius, std::size_t& seriesIndex,
                        std::size_t& pointIndex) const {
    long best = std::numeric_limits<long>::max();
    bool found = false;
    for (std::size_t s = 0; s < series.size(); ++s) {
        if (!series[s].pickable)
            continue;
        for (std::size_t i = 0; i < series[s].points.size(); ++i) {
            int qx = 0, qy = 0;
            if (!pixelOf(series[s].points[i], qx, qy))
                continue;
            const long dx = qx - px;
            long dy = qy - py;
            // A stick is picked anywhere along its height.
            if (series[s].style == PlotSeries::Style::sticks) {
                int bx = 0, by = 0;
                pixelOf({series[s].points[i].x, series[s].base}, bx, by);
                const int lo = std::min(qy, by), hi = std::max(qy, by);
                // For a stick, dy is the distance from the click to the stick's pixel span, which
                // is 0 anywhere between its base and its top.
                dy = py < lo ? lo - py : py > hi ? py - hi : 0;
            }
            if (std::labs(dx) > radius || std::labs(dy) > radius)
                continue;
            const long distance = dx * dx + dy * dy;
            if (distance < best) {
                best = distance;
                seriesIndex = s;
                pointIndex = i;
                found = true;
            }
        }
    }
    return found;
}

void Plot::draw() {
    draw_box();
    // The outer clip stays inside the box border. Every return path pops it, so pushes and pops
    // stay balanced.
    fl_push_clip(x() + 2, y() + 2, w() - 4, h() - 4);
    fl_font(FL_HELVETICA, 11);
    fl_color(FL_BLACK);
    if (!title.empty())
        fl_draw(title.c_str(), x() + leftMargin, y() + 2, w() - leftMargin - rightMargin,
                topMargin - 4, FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    Frame f;
    if (!frame(f)) {
        fl_color(FL_DARK3);
        fl_draw(emptyText.c_str(), x(), y(), w(), h(), FL_ALIGN_CENTER);
        fl_pop_clip();
        return;
    }
    // The same mapping as pixelOf, but with the frame computed once for the whole drawing.
    auto toPixel = [&](double vx, double vy, int& px, int& py) {
        px = f.left + static_cast<int>(std::lround((vx - f.x0) / (f.x1 - f.x0) * f.width));
        py = f.top + f.height -
             static_cast<int>(std::lround((vy - f.y0) / (f.y1 - f.y0) * f.height));
    };

    // Axes with ticks and labels.
    fl_color(FL_BLACK);
    fl_line_style(FL_SOLID, 1);
    fl_rect(f.left, f.top, f.width + 1, f.height + 1);
    // The labels use the same step that axisTicks takes from the same range width, so their
    // decimals match the tick spacing.
    const double xs = tickStep(std::fabs(f.x1 - f.x0));
    for (double v : axisTicks(std::min(f.x0, f.x1), std::max(f.x0, f.x1))) {
        int px = 0, py = 0;
        toPixel(v, f.y0, px, py);
        fl_line(px, f.top + f.height, px, f.top + f.height + 4);
        const std::string t = tickText(v, xs);
        fl_draw(t.c_str(), px - 30, f.top + f.height + 5, 60, 12, FL_ALIGN_CENTER | FL_ALIGN_TOP);
    }
    const double ys = tickStep(std::fabs(f.y1 - f.y0));
    for (double v : axisTicks(std::min(f.y0, f.y1), std::max(f.y0, f.y1))) {
        int px = 0, py = 0;
        toPixel(f.x0, v, px, py);
        fl_line(f.left - 4, py, f.left, py);
        const std::string t = tickText(v, ys);
        fl_draw(t.c_str(), x() + 2, py - 6, leftMargin - 20, 12, FL_ALIGN_RIGHT | FL_ALIGN_INSIDE);
    }
    fl_draw(xLabel.c_str(), f.left, f.top + f.height + 18, f.width, 14, FL_ALIGN_CENTER);
    fl_font(FL_HELVETICA, 10);
    // The y label is turned 90 degrees and reads upwards. Starting half its width below the middle
    // centres it on the axis.
    fl_draw(90, yLabel.c_str(), x() + 12,
            f.top + f.height / 2 + static_cast<int>(fl_width(yLabel.c_str()) / 2));

    // The inner clip keeps series and marker lines that fall outside fixed ranges out of the
    // margins. Both clips are popped at the end.
    fl_push_clip(f.left, f.top, f.width + 1, f.height + 1);
    fl_color(FL_DARK3);
    fl_line_style(FL_DASH, 1);
    for (double v : verticalLines) {
        int px = 0, py = 0;
        toPixel(v, f.y0, px, py);
        fl_line(px, f.top, px, f.top + f.height);
    }
    fl_line_style(FL_SOLID, 1);

    for (const PlotSeries& s : series) {
        if (!s.drawn)
            continue;
        fl_color(s.colour);
        int lastX = 0, lastY = 0;
        bool haveLast = false;
        for (const PlotPoint& p : s.points) {
            // A non-finite point breaks a joined line, so the next point starts a new piece.
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                haveLast = false;
                continue;
            }
            int px = 0, py = 0;
            toPixel(p.x, p.y, px, py);
            switch (s.style) {
            case PlotSeries::Style::sticks: {
                int bx = 0, by = 0;
                toPixel(p.x, s.base, bx, by);
                fl_line(px, by, px, py);
                break;
            }
            // Points-joined series draw a 5 by 5 square, then fall through to be joined like a
            // curve.
            case PlotSeries::Style::pointsJoined:
                fl_rectf(px - 2, py - 2, 5, 5);
                [[fallthrough]];
            case PlotSeries::Style::curve:
                if (haveLast)
                    fl_line(lastX, lastY, px, py);
                break;
            }
            lastX = px;
            lastY = py;
            haveLast = true;
        }
    }
    // No ring is drawn when markedSeries is -1 or out of range, or when markedPoint is past the
    // end of its series. A stick is also redrawn 2 pixels wide in red.
    if (markedSeries >= 0 && static_cast<std::size_t>(markedSeries) < series.size()) {
        const PlotSeries& s = series[static_cast<std::size_t>(markedSeries)];
        if (markedPoint < s.points.size()) {
            int px = 0, py = 0;
            if (pixelOf(s.points[markedPoint], px, py)) {
                fl_color(FL_RED);
                fl_line_style(FL_SOLID, 2);
                fl_arc(px - 5, py - 5, 11, 11, 0, 360);
                if (s.style == PlotSeries::Style::sticks) {
                    int bx = 0, by = 0;
                    pixelOf({s.points[markedPoint].x, s.base}, bx, by);
                    fl_line(px, by, px, py);
                }
                fl_line_style(FL_SOLID, 1);
            }
        }
    }
    fl_pop_clip();
    fl_pop_clip();
}

int Plot::handle(int event) {
    switch (event) {
    // Claiming the push makes the toolkit send the matching release here. The pick then happens on
    // release.
    case FL_PUSH:
        return 1;
    case FL_RELEASE: {
        std::size_t s = 0, i = 0;
        if (onPick && nearestPoint(Fl::event_x(), Fl::event_y(), pickRadius, s, i))
            onPick(s, i);
        return 1;
    }
    default:
        return Fl_Widget::handle(event);
    }
}
