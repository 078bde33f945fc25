// A coarse screen-space record of what the spheres of a picture hide, so that shapes entirely
// behind them need not be sent to the rasteriser: in a large molecule most atoms and bonds lie
// behind others. Only what is certainly hidden is left out, so the picture is the same.
// Pixels on the screen, depth along the viewing direction (larger is farther), no
// perspective. Knows no OpenGL.
#pragma once

#include <vector>

class OcclusionGrid {
public:
    // A screen of width x height pixels in square cells of `cellSize` pixels.
    OcclusionGrid(int width, int height, int cellSize = 4);

    // A sphere drawn as a tessellated surface that lies nowhere inside the sphere of
    // `innerRadius` (in the same units as the depth) about the same centre: the inner sphere
    // projects to a disc of `innerPixelRadius` at (x, y). Every cell the disc covers whole is
    // hidden, behind the front of that inner sphere, from whatever lies farther.
    void addSphere(double x, double y, double depth, double innerPixelRadius, double innerRadius);

    // Whether every pixel of the rectangle is covered by a sphere surface nearer than
    // `nearestDepth`, so that nothing drawn inside the rectangle at that depth or farther shows.
    bool hides(double minX, double minY, double maxX, double maxY, double nearestDepth) const;

    // Whether any cell is covered at all: when none is (spheres of a pixel or two cover no
    // cell whole), nothing need be asked.
    bool coversAnything() const { return coversAnything_; }

private:
    int cellSize_, columns_, rows_;
    // Per cell the depth behind which the cell is hidden; +infinity where nothing covers it.
    std::vector<float> hiddenBehind_;
    bool coversAnything_ = false;
};
