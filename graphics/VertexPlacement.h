// Where the Renderer's quads go: the pivot, turn and corner of a Sprite's
// quad, and its corners placed on the CPU exactly where GL's fixed-function
// matrices would put them (VertexPlacement.cpp says how, and why exactly).
// Used by Renderer.cpp only.
#pragma once

#include "core/Math.h"

#include <array>

// A column-major 4 x 4 matrix, as GL holds it.
using GlMatrix = std::array<float, 16>;

// Where a w x h quad whose top-left corner is at position goes: the model
// view moves to pivot and turns there by rotation degrees (a rotated quad
// turns about its centre); corner is the quad's top-left corner in the
// moved coordinates.
struct QuadPlacement {
    Vec2f pivot;
    float rotation;
    Vec2f corner;
};

QuadPlacement placement_of(const Vec2f& position, float w, float h, float rotation);

// A quad's corner in clip coordinates (w is 1), with its texture
// coordinates.
struct PlacedCorner {
    Vec3f at;
    float s;
    float t;
};

struct PlacedQuad {
    // inside: every corner strictly within the view, where clipping cannot
    // touch it; beyond: every corner past one edge, the quad draws nothing;
    // crossing: anything else, for GL to place and clip.
    enum Where { inside, beyond, crossing };

    Where where;
    // From the bottom-left corner, anticlockwise on screen.
    PlacedCorner corners[4];
};

// The projection is affine (its bottom row 0 0 0 1): quads can be placed
// under it here.
bool placeable(const GlMatrix& projection);

// The w x h quad at position turned by rotation, its texture's top-left
// (texture_rect x1, y1) on the quad's top-left corner, placed under
// projection (which must be placeable) times the model view placement_of
// describes.
PlacedQuad place_quad(const GlMatrix& projection, const Vec2f& position, float w, float h,
                      float rotation, const Vec4f& texture_rect);
