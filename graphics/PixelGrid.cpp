#include "graphics/PixelGrid.h"

#include <cmath>

namespace {

// GL rounds a line's width and a point's size to whole pixels, at least 1.
bool odd_width(float width) {
    const long whole = width > 1 ? std::lround(width) : 1;
    return whole % 2 == 1;
}

// The pixel centre of a coordinate, in pixels.
float centre_pixels(const GridAxis& axis, float coordinate) {
    const float p = axis.to_pixels(coordinate);
    return axis.scale > 0 ? std::floor(p) + 0.5f : std::ceil(p) - 0.5f;
}

// Across a line: centred on pixel centres for an odd width, on edges for an
// even one.
float across(const GridAxis& axis, float coordinate, bool odd) {
    return odd ? axis.centre_of(coordinate) : axis.edge_near(coordinate);
}

// Along a level or upright line: its end a quarter pixel before its pixel's
// centre, where a rasteriser that sweeps a diamond draws the first end's
// pixel and not the last's, and one that fills a rectangle too.
void along(const GridAxis& axis, float& first, float& last) {
    const float a = centre_pixels(axis, first);
    const float b = centre_pixels(axis, last);
    const float back = b > a ? -0.25f : 0.25f;
    first = axis.from_pixels(a + back);
    last = axis.from_pixels(b + back);
}

// An outline's sides along one axis: for an odd width, the centres of the
// pixels just outside those the fill covers (whose centres lie from the low
// edge up to, not including, the high one); for an even width, the edges.
void sides(const GridAxis& axis, float& first, float& second, bool odd) {
    const float a = axis.to_pixels(first);
    const float b = axis.to_pixels(second);
    const float low = a < b ? a : b;
    const float high = a < b ? b : a;
    float out_low = std::round(low);
    float out_high = std::round(high);
    if (odd) {
        out_low = std::ceil(low - 0.5f) - 0.5f;
        out_high = std::ceil(high - 0.5f) + 0.5f;
    }
    first = axis.from_pixels(a < b ? out_low : out_high);
    second = axis.from_pixels(a < b ? out_high : out_low);
}

}  // namespace

float GridAxis::centre_of(float coordinate) const {
    return from_pixels(centre_pixels(*this, coordinate));
}

float GridAxis::edge_near(float coordinate) const {
    return from_pixels(std::round(to_pixels(coordinate)));
}

PixelGrid pixel_grid(const GlMatrix& projection, const Vec2i& viewport) {
    // Clip x = projection[0] x + projection[12] (no y term where usable),
    // and the viewport maps clip's -1 to 1 onto 0 to its width.
    const float half_w = static_cast<float>(viewport.x) / 2;
    const float half_h = static_cast<float>(viewport.y) / 2;
    PixelGrid grid;
    grid.x = {projection[0] * half_w, (projection[12] + 1) * half_w};
    grid.y = {projection[5] * half_h, (projection[13] + 1) * half_h};
    const bool straight = projection[1] == 0 && projection[4] == 0 && placeable(projection);
    grid.usable = straight && std::isnormal(grid.x.scale) && std::isnormal(grid.y.scale) &&
                  std::isfinite(grid.x.offset) && std::isfinite(grid.y.offset);
    return grid;
}

Vec4f line_on_pixels(const PixelGrid& grid, const Vec4f& ends, float width) {
    if (!grid.usable) return ends;
    const bool odd = odd_width(width);
    Vec4f on = ends;
    if (ends.y1 == ends.y2 && ends.x1 != ends.x2) {
        on.y1 = on.y2 = across(grid.y, ends.y1, odd);
        along(grid.x, on.x1, on.x2);
    } else if (ends.x1 == ends.x2 && ends.y1 != ends.y2) {
        on.x1 = on.x2 = across(grid.x, ends.x1, odd);
        along(grid.y, on.y1, on.y2);
    } else {
        on = {across(grid.x, ends.x1, odd), across(grid.y, ends.y1, odd),
              across(grid.x, ends.x2, odd), across(grid.y, ends.y2, odd)};
    }
    return on;
}

Vec4f outline_on_pixels(const PixelGrid& grid, const Vec4f& corners, float width) {
    if (!grid.usable) return corners;
    const bool odd = odd_width(width);
    Vec4f on = corners;
    sides(grid.x, on.x1, on.x2, odd);
    sides(grid.y, on.y1, on.y2, odd);
    return on;
}
