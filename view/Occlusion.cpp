// The occlusion grid: each sphere marks the cells its inner disc covers whole with the
// farthest depth its inner sphere's front reaches over the cell.
#include "view/Occlusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr float nothing = std::numeric_limits<float>::infinity();
// Depths are kept as floats and compared with this much room, in the depth's units (a
// sphere's surface interpolated across its facets by the rasteriser is also rounded).
constexpr double depthRoom = 1e-3;
} // namespace

OcclusionGrid::OcclusionGrid(int width, int height, int cellSize)
    : cellSize_(std::max(1, cellSize)), columns_(std::max(0, (width + cellSize_ - 1) / cellSize_)),
      rows_(std::max(0, (height + cellSize_ - 1) / cellSize_)),
      hiddenBehind_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), nothing) {
}

void OcclusionGrid::addSphere(double x, double y, double depth, double innerPixelRadius,
                              double innerRadius) {
    if (!(innerPixelRadius > 0.0) || !(innerRadius > 0.0) || !std::isfinite(x) ||
        !std::isfinite(y) || !std::isfinite(depth))
        return;
    const double size = cellSize_;
    // The cells whose every corner lies inside the disc: the disc is convex, so it covers them.
    const int firstRow = std::max(0, static_cast<int>(std::ceil((y - innerPixelRadius) / size)));
    const int lastRow =
        std::min(rows_ - 1, static_cast<int>(std::floor((y + innerPixelRadius) / size)) - 1);
    const double r2 = innerPixelRadius * innerPixelRadius;
    for (int row = firstRow; row <= lastRow; ++row) {
        const double bottom = row * size, top = bottom + size;
        // The corner row farther from the centre bounds the cells' extent across.
        const double dy = std::max(std::fabs(bottom - y), std::fabs(top - y));
        const double halfWidth2 = r2 - dy * dy;
        if (halfWidth2 <= 0.0)
            continue;
        const double halfWidth = std::sqrt(halfWidth2);
        const int firstColumn = std::max(0, static_cast<int>(std::ceil((x - halfWidth) / size)));
        const int lastColumn =
            std::min(columns_ - 1, static_cast<int>(std::floor((x + halfWidth) / size)) - 1);
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const double left = column * size, right = left + size;
            const double dx = std::max(std::fabs(left - x), std::fabs(right - x));
            // Over the cell the inner sphere's front lies at most this deep: at the corner
            // farthest from the centre.
            const double reach = (dx * dx + dy * dy) / r2;
            const double front = depth - innerRadius * std::sqrt(std::max(0.0, 1.0 - reach));
            float& cell =
                hiddenBehind_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                              static_cast<std::size_t>(column)];
            cell = std::min(cell, static_cast<float>(front + depthRoom));
            coversAnything_ = true;
        }
    }
}

bool OcclusionGrid::hides(double minX, double minY, double maxX, double maxY,
                          double nearestDepth) const {
    if (!coversAnything_ || !(minX <= maxX) || !(minY <= maxY) || !std::isfinite(nearestDepth))
        return false;
    const double size = cellSize_;
    // Anything reaching beyond the screen's cells is not known to be hidden there.
    if (minX < 0.0 || minY < 0.0 || maxX >= columns_ * size || maxY >= rows_ * size)
        return false;
    const int firstColumn = static_cast<int>(std::floor(minX / size));
    const int lastColumn = static_cast<int>(std::floor(maxX / size));
    const int firstRow = static_cast<int>(std::floor(minY / size));
    const int lastRow = static_cast<int>(std::floor(maxY / size));
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const float cell =
                hiddenBehind_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                              static_cast<std::size_t>(column)];
            if (!(static_cast<double>(cell) < nearestDepth))
                return false;
        }
    return true;
}
