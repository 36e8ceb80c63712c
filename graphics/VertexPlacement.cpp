// The Renderer draws runs of Sprites as one vertex array under identity
// matrices, and every pixel must still be what drawing each Sprite alone
// under GL's own matrices gives. So this file repeats, float operation for
// float operation, the fixed-function vertex path of the driver we draw on
// (Mesa's llvmpipe):
// - glTranslatef and glRotatef build their matrices in float, the angle
//   turned to radians in double and its sine and cosine taken in float;
// - the projection times the model view is an affine product: each entry a
//   sum of float products taken left to right, each product and each sum
//   rounded to float;
// - per vertex (x, y, 0, 1), each clip coordinate is x times the first
//   column, then y times the second plus that, then 0 times the third plus
//   that, then 1 times the fourth plus that, every product and sum rounded
//   on its own.
// Nothing here may be fused into a multiply-add, which rounds once where GL
// rounds twice: the graphics library is built with -ffp-contract=off
// (graphics/CMakeLists.txt), and the "fma" preset builds it for a processor
// that has the instruction, so a build that loses the flag fails the tests.
//
// Guarded by RendererTest.BatchedSpritesReachTheRasteriserWhereGlPlacesThem
// (every vertex, read back through feedback mode, bit for bit as GL places
// it), RendererTest.StateKeptAcrossSpritesLeavesEveryPixelAsDrawnAlone
// (every pixel of thousands of Sprites under fractional cameras) and the
// game's golden frames. On a driver that computes its vertex path otherwise
// (fused, reordered, or in another precision on a GPU) a batched corner may
// land a rounding away from where that driver puts a Sprite drawn alone:
// the picture stays right to a rounding, but where texel edges fall on
// pixel centres a column of pixels may move, and those tests fail there.
#include "graphics/VertexPlacement.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {

// GL's translation of the identity by (x, y, 0).
GlMatrix translation(float x, float y) {
    GlMatrix m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) m[12 + i] = m[i] * x + m[4 + i] * y + m[8 + i] * 0 + m[12 + i];
    return m;
}

// GL's rotation of the identity by degrees about the z axis.
GlMatrix turn(float degrees) {
    const float radians = static_cast<float>(degrees * std::numbers::pi / 180.0);
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    return GlMatrix{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// GL's product a x b of two matrices whose bottom rows are 0 0 0 1.
GlMatrix affine_product(const GlMatrix& a, const GlMatrix& b) {
    GlMatrix p{};
    for (int i = 0; i < 3; ++i) {
        const float a0 = a[i];
        const float a1 = a[4 + i];
        const float a2 = a[8 + i];
        const float a3 = a[12 + i];
        for (int j = 0; j < 3; ++j)
            p[4 * j + i] = a0 * b[4 * j] + a1 * b[4 * j + 1] + a2 * b[4 * j + 2];
        p[12 + i] = a0 * b[12] + a1 * b[13] + a2 * b[14] + a3;
    }
    p[15] = 1;
    return p;
}

// The vertex (x, y, 0, 1) through m as GL's vertex program takes it. The
// terms of z = 0 and w = 1 stay: 0 times an entry is a zero whose sign
// follows the entry's (or NaN for an infinite one), and adding it can turn
// a sum of -0 into +0, as it does in GL.
Vec3f transform(const GlMatrix& m, float x, float y) {
    float out[3];
    for (int i = 0; i < 3; ++i) {
        float sum = x * m[i];
        sum = y * m[4 + i] + sum;
        sum = 0.0f * m[8 + i] + sum;
        sum = 1.0f * m[12 + i] + sum;
        out[i] = sum;
    }
    return Vec3f{out[0], out[1], out[2]};
}

// Within the view, where no clipping can touch a vertex (NaN is not). z is
// inclusive because every Sprite lies on the near plane: the camera's
// translation by 1 in z puts the quads' z = 0 at exactly -1, and GL's
// clipping keeps -1 <= z <= 1 as it is. x and y are strict only to be
// safe: a quad touching an edge exactly is simply drawn by GL alone.
bool inside(const Vec3f& v) {
    return v.x > -1 && v.x < 1 && v.y > -1 && v.y < 1 && v.z >= -1 && v.z <= 1;
}

// Every corner past the same edge of the view (NaN is past none).
bool beyond_an_edge(const PlacedCorner (&corners)[4]) {
    auto all = [&](auto past) {
        return std::all_of(std::begin(corners), std::end(corners),
                           [&](const PlacedCorner& corner) { return past(corner.at); });
    };
    return all([](const Vec3f& v) { return v.x < -1; }) ||
           all([](const Vec3f& v) { return v.x > 1; }) ||
           all([](const Vec3f& v) { return v.y < -1; }) ||
           all([](const Vec3f& v) { return v.y > 1; });
}

}  // namespace

QuadPlacement placement_of(const Vec2f& position, float w, float h, float rotation) {
    if (rotation == 0) return {position, 0, Vec2f{0, 0}};
    return {Vec2f{position.x + w / 2, position.y + h / 2}, rotation, Vec2f{-w / 2, -h / 2}};
}

bool placeable(const GlMatrix& projection) {
    return projection[3] == 0 && projection[7] == 0 && projection[11] == 0 && projection[15] == 1;
}

PlacedQuad place_quad(const GlMatrix& projection, const Vec2f& position, float w, float h,
                      float rotation, const Vec4f& texture_rect) {
    // The model view the Renderer's glTranslatef (and glRotatef) would make.
    const QuadPlacement placement = placement_of(position, w, h, rotation);
    GlMatrix model_view = translation(placement.pivot.x, placement.pivot.y);
    if (placement.rotation != 0) model_view = affine_product(model_view, turn(placement.rotation));
    const GlMatrix m = affine_product(projection, model_view);
    const float x0 = placement.corner.x;
    const float y0 = placement.corner.y;
    const float tx = texture_rect.x1;
    const float ty = texture_rect.y1;
    const float tw = texture_rect.x2;
    const float th = texture_rect.y2;
    PlacedQuad quad{PlacedQuad::crossing,
                    {
                        {transform(m, x0, y0 + h), tx, ty + th},
                        {transform(m, x0 + w, y0 + h), tx + tw, ty + th},
                        {transform(m, x0 + w, y0), tx + tw, ty},
                        {transform(m, x0, y0), tx, ty},
                    }};
    if (beyond_an_edge(quad.corners))
        quad.where = PlacedQuad::beyond;
    else if (std::all_of(std::begin(quad.corners), std::end(quad.corners),
                         [](const PlacedCorner& corner) { return inside(corner.at); }))
        quad.where = PlacedQuad::inside;
    return quad;
}
