// A two-dimensional plot drawn with the toolkit's own drawing calls: labelled axes with
// ticks, series of points (joined by lines, as sticks from the axis, or as a smooth curve),
// vertical marker lines, one marked point, and a click that picks the nearest point.
#pragma once

#include <FL/Fl_Widget.H>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// A tick step near range / 5, rounded to 1, 2 or 5 times a power of ten.
double tickStep(double range);
// The ticks of an axis from `low` to `high`: the multiples of tickStep(high - low) between
// them, ascending, none twice, and never more than `mostTicks` however the range compares with
// the resolution of its values (a step of 1 at 1e17 adds nothing).
inline constexpr int mostTicks = 50;
std::vector<double> axisTicks(double low, double high);
// The range around a single value: wide enough to be seen at that value's magnitude.
void widenEmptyRange(double& low, double& high);

struct PlotPoint {
    double x = 0.0;
    double y = 0.0;
};

struct PlotSeries {
    enum class Style { pointsJoined, sticks, curve };
    std::vector<PlotPoint> points;
    Style style = Style::pointsJoined;
    Fl_Color colour = FL_BLUE;
    bool pickable = true; // a click may pick one of its points
    double base = 0.0;    // sticks run from this y to their points
    bool drawn = true;    // false: the series only widens what a click can pick
};

class Plot : public Fl_Widget {
public:
    Plot(int x, int y, int w, int h, const char* label = nullptr);

    std::vector<PlotSeries> series;
    std::vector<double> verticalLines; // x positions, drawn as dashed lines
    std::string title;                 // one line above the plot area
    std::string xLabel, yLabel;
    std::string emptyText = "nothing to plot"; // shown when no series holds a point
    bool xDecreasing = false;                  // x grows to the left (wavenumbers)
    bool yDecreasing = false;                  // y grows downwards (transmittance)
    // Fixed ranges; when lo >= hi the range follows the data.
    double xLow = 0.0, xHigh = 0.0, yLow = 0.0, yHigh = 0.0;

    // The marked point: drawn ringed and in red. -1: none.
    int markedSeries = -1;
    std::size_t markedPoint = 0;

    // A click within a few pixels of a pickable point: its series and index.
    std::function<void(std::size_t series, std::size_t point)> onPick;

    // The pixel at which a data point is drawn (for tests and for the click).
    bool pixelOf(PlotPoint p, int& px, int& py) const;
    // The nearest pickable point to pixel (px, py) within `radius` pixels, by x distance first
    // for sticks.
    bool nearestPoint(int px, int py, int radius, std::size_t& seriesIndex,
                      std::size_t& pointIndex) const;

    void draw() override;
    int handle(int event) override;

private:
    struct Frame {
        int left, top, width, height;
        double x0, x1, y0, y1;
    };
    bool frame(Frame& f) const;
};
