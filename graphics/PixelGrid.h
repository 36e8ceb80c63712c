// Where the Renderer puts the vertices of lines and rectangle outlines so
// that every rasteriser covers the same pixels. Lines and points whose
// edges or ends lie exactly on pixel edges or centres are ties that each
// rasteriser breaks its own way (one draws a level line's row above the
// edge, another the row below; one closes a corner, another leaves a blip).
// Here they are moved, by less than a pixel, off every tie, keeping the
// meaning of the coordinates that fills have: whole coordinates are pixel
// edges, and a point names the pixel on its growing side. Used by
// Renderer.cpp, and by the renderer tests' per-primitive reference.
#pragma once

#include "graphics/VertexPlacement.h"

// One axis of the render target's pixel grid as a Shape's coordinates see
// it: pixel = coordinate x scale + offset (GL's window coordinates).
struct GridAxis {
    float scale = 1;
    float offset = 0;

    // The centre of the pixel that holds the coordinate; one on an edge goes
    // to the pixel on the coordinate's growing side.
    float centre_of(float coordinate) const;
    // The pixel edge nearest to the coordinate.
    float edge_near(float coordinate) const;
    float to_pixels(float coordinate) const { return coordinate * scale + offset; }
    float from_pixels(float pixels) const { return (pixels - offset) / scale; }
};

struct PixelGrid {
    GridAxis x;
    GridAxis y;
    // False where the projection flattens or turns an axis: Shapes are then
    // drawn where they say.
    bool usable = false;
};

// The grid of a viewport of the given size under projection (model view
// identity).
PixelGrid pixel_grid(const GlMatrix& projection, const Vec2i& viewport);

// A line of the given width from (x1, y1) to (x2, y2): it covers the pixels
// on the growing side of its ends. An odd width (GL rounds it to whole
// pixels) is centred on pixel centres, an even one on pixel edges. A level
// or upright line runs from its first end's pixel up to, but not including,
// its last end's; a sloped line's steps stay the rasteriser's own.
Vec4f line_on_pixels(const PixelGrid& grid, const Vec4f& ends, float width);

// The corners of a rectangle's outline of the given width (the corners
// given in either order): an odd width is a ring just around the pixels the
// rectangle's fill covers, none of them covered; an even one straddles the
// fill's edge. Its corner points, the width in size, close the corners.
Vec4f outline_on_pixels(const PixelGrid& grid, const Vec4f& corners, float width);
