#include "graphics/Renderer.h"

#include "graphics/PixelGrid.h"
#include "graphics/VertexPlacement.h"

#include <GL/glew.h>

#include <cmath>
#include <algorithm>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace {

// More segments than this cannot be told apart and would only stall the
// frame: a larger count draws this many.
constexpr float most_segments = 100000.0f;

void colour_of(const Vec4f& c) { glColor4f(c.r, c.g, c.b, c.a); }

// Texels drawn in white are the texels themselves: GL_REPLACE then gives the
// pixels GL_MODULATE gives, and spares the rasteriser a product and the
// colour's interpolation in every fragment (llvmpipe spends a sixth more on
// a frame of modulated sprites).
bool white(const Vec4f& c) { return c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1; }

void texel_mode(bool replace) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, replace ? GL_REPLACE : GL_MODULATE);
}

// Moves GL's model view to the quad's placement. Returns its corner.
Vec2f move_model_view(const Vec2f& position, float w, float h, float rotation) {
    const QuadPlacement placement = placement_of(position, w, h, rotation);
    glTranslatef(placement.pivot.x, placement.pivot.y, 0);
    if (placement.rotation != 0) glRotatef(placement.rotation, 0, 0, 1);
    return placement.corner;
}

}  // namespace

// The off-screen pass keeps texturing on across a run of Sprites (off for
// Shapes and at the end), binds a texture and sets a colour only when they
// change, and draws a run of Sprites that lie wholly inside the view as one
// vertex array, leaving out those wholly outside it: each glEnable/glDisable
// pair, matrix change or draw of its own would make the driver validate its
// state again for every Sprite.
//
// Not one pixel may change, so the rasteriser must receive the very
// vertices that drawing each Sprite alone under its own matrices gives:
// - A batched Sprite's corners are placed on the CPU with the float
//   operations, in the order, of GL's fixed-function path
//   (VertexPlacement.cpp), and handed over under identity matrices, which
//   pass them through unchanged.
// - A quad that crosses the edge of the view goes to the driver's clipper,
//   which may cut it into other triangles than an unclipped quad's; drawing
//   the two kinds in one draw has moved pixels where texel edges fall on
//   pixel centres. Such quads are drawn alone under GL's matrices as
//   before; the matrix change keeps each a draw of its own.
class Renderer::Pass {
public:
    // Reads the projection render has set up over a viewport of the given
    // size; the model view is identity. Runs are gathered in run (its
    // storage kept from frame to frame).
    Pass(std::vector<float>& storage, const Vec2i& size) : run(storage), viewport(size) {
        run.clear();
        glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
        placing = placeable(projection);
        grid_ = pixel_grid(projection, size);
    }

    // The target's pixels as the coordinates of Shapes see them.
    const PixelGrid& grid() const { return grid_; }

    // Where this pass has drawn, in the target's pixels (GL's window
    // coordinates of the target, x1 <= x2 and y1 <= y2): every texel outside
    // is still transparent. Not known (anywhere) when GL placed a quad.
    struct Drawn {
        bool anywhere = false;
        float x1 = std::numeric_limits<float>::infinity();
        float y1 = std::numeric_limits<float>::infinity();
        float x2 = -std::numeric_limits<float>::infinity();
        float y2 = -std::numeric_limits<float>::infinity();
    };
    const Drawn& drawn() const { return drawn_; }

    // A Shape drew within the given corners (its coordinates) and width.
    void drew_shape(float x1, float y1, float x2, float y2, float width) {
        // Lines and points reach half their width past their vertices, which
        // may move up to a pixel (PixelGrid), and a pixel more for rounding.
        const float margin = (width > 1 ? width : 1) / 2 + 2;
        if (!grid_.usable || !(margin < viewport.x + viewport.y)) {
            drawn_.anywhere = true;
            return;
        }
        drew(grid_.x.to_pixels(x1), grid_.y.to_pixels(y1), margin);
        drew(grid_.x.to_pixels(x2), grid_.y.to_pixels(y2), margin);
    }

    // Places a w x h quad at position, turned by rotation, and queues it in
    // the run; a quad wholly beyond one edge of the view would draw nothing
    // and is left out. False, with nothing done, when the quad crosses an
    // edge: GL must place and clip it alone.
    bool batch_quad(GLuint texture, const Vec4f& c, const Vec2f& position, float w, float h,
                    float rotation, const Vec4f& texture_rect) {
        if (!placing) return false;
        const PlacedQuad quad = place_quad(projection, position, w, h, rotation, texture_rect);
        if (quad.where == PlacedQuad::beyond) return true;
        if (quad.where == PlacedQuad::crossing) return false;
        if (!placed) {
            end_run();
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            if (moved) glLoadIdentity();
            moved = false;
            placed = true;
        }
        texturing(true);
        bind(texture);
        colour(c);
        replacing(white(c));
        for (const PlacedCorner& corner : quad.corners) {
            run.insert(run.end(), {corner.s, corner.t, corner.at.x, corner.at.y, corner.at.z});
            drew((corner.at.x + 1) * static_cast<float>(viewport.x) / 2,
                 (corner.at.y + 1) * static_cast<float>(viewport.y) / 2, 1);
        }
        return true;
    }

    // Before the vertices of a Sprite GL places: the model view moved to a
    // w x h quad at position, turned by rotation. Returns the quad's
    // top-left corner in the moved coordinates.
    Vec2f begin_quad(GLuint texture, const Vec4f& c, const Vec2f& position, float w, float h,
                     float rotation) {
        unplace();
        texturing(true);
        bind(texture);
        colour(c);
        replacing(white(c));
        drawn_.anywhere = true;
        glLoadIdentity();
        moved = true;
        return move_model_view(position, w, h, rotation);
    }

    // Before any GL call of a Shape: its vertices are where it says.
    void begin_shape() {
        unplace();
        texturing(false);
        if (!moved) return;
        glLoadIdentity();
        moved = false;
    }

    // The current colour; set only when it changes.
    void colour(const Vec4f& c) {
        if (coloured && c.r == current.r && c.g == current.g && c.b == current.b &&
            c.a == current.a)
            return;
        end_run();
        colour_of(c);
        current = c;
        coloured = true;
    }

    // After the last command: the run drawn, GL's projection back, texturing
    // off, texels modulated again.
    void finish() {
        unplace();
        texturing(false);
        replacing(false);
    }

private:
    // GL places vertices again: the run drawn, its projection back.
    void unplace() {
        end_run();
        if (!placed) return;
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        placed = false;
    }

    // Draws the gathered quads as one array of texture coordinates and
    // vertices.
    void end_run() {
        if (run.empty()) return;
        glInterleavedArrays(GL_T2F_V3F, 0, run.data());
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(run.size() / floats_per_corner));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        run.clear();
    }

    void texturing(bool on) {
        if (textured == on) return;
        end_run();
        if (on)
            glEnable(GL_TEXTURE_2D);
        else
            glDisable(GL_TEXTURE_2D);
        textured = on;
    }

    // A point in the target's pixels, and as far around it.
    void drew(float x, float y, float margin) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            drawn_.anywhere = true;
            return;
        }
        drawn_.x1 = std::min(drawn_.x1, x - margin);
        drawn_.y1 = std::min(drawn_.y1, y - margin);
        drawn_.x2 = std::max(drawn_.x2, x + margin);
        drawn_.y2 = std::max(drawn_.y2, y + margin);
    }

    // Texels replace the colour (drawn in white) or are modulated by it.
    void replacing(bool replace) {
        if (replaced == replace) return;
        end_run();
        texel_mode(replace);
        replaced = replace;
    }

    void bind(GLuint texture) {
        if (bound == texture) return;
        end_run();
        glBindTexture(GL_TEXTURE_2D, texture);
        bound = texture;
    }

    // A corner in the run: s, t, x, y, z.
    static constexpr size_t floats_per_corner = 5;

    std::vector<float>& run;  // the placed quads not yet drawn
    GlMatrix projection;
    bool placing = false;   // the projection is affine: quads can be placed here
    bool placed = false;    // GL's matrices are identity (its projection pushed)
    bool textured = false;  // GL_TEXTURE_2D is enabled
    GLuint bound = 0;       // the texture this pass bound; 0: none yet
    bool moved = false;     // the model view is a Sprite's, not identity
    Vec4f current;          // the colour this pass set, when coloured
    bool coloured = false;
    bool replaced = false;  // GL_REPLACE is the texture environment's mode
    PixelGrid grid_;
    Vec2i viewport;
    Drawn drawn_;
};

Renderer::Renderer()
    : framebuffer(0),
      target_texture(0),
      complete(false),
      position_{0, 0},
      camera_offset_{0, 0},
      camera_scale_{1, 1},
      display_size_{0, 0},
      target_size_{0, 0},
      window_size{0, 0},
      colour_{1, 1, 1, 1},
      rotation_(0),
      scaling_(false) {}

Renderer::~Renderer() { release_target(); }

void Renderer::create_target(const Vec2i& size, bool smooth) {
    target_size_ = size;
    release_target();
    smooth_target = smooth;
    GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    target_texture = texture;
    glBindTexture(GL_TEXTURE_2D, target_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint made = 0;
    glGenFramebuffersEXT(1, &made);
    framebuffer = made;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                              target_texture, 0);
    complete = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    if (!complete) std::cout << "[!] FBO not ready\n";
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void Renderer::release_target() {
    if (framebuffer != 0) {
        GLuint held = framebuffer;
        // Drivers with only the EXT extension lack the core entry point.
        if (glDeleteFramebuffers != nullptr)
            glDeleteFramebuffers(1, &held);
        else
            glDeleteFramebuffersEXT(1, &held);
        framebuffer = 0;
    }
    if (target_texture != 0) {
        GLuint held = target_texture;
        glDeleteTextures(1, &held);
        target_texture = 0;
    }
    complete = false;
}

void Renderer::draw(const Sprite& sprite) {
    queue.push_back(DrawCommand{DrawCommand::of_sprite, &sprite, nullptr, false});
}

void Renderer::draw(const Shape& shape) {
    queue.push_back(DrawCommand{DrawCommand::of_shape, nullptr, &shape, false});
}

void Renderer::draw_text(const Text& text) {
    Font* font = text.font();
    if (font == nullptr) return;
    Vec2f pen = text.position();
    const Vec2f s = text.scale();
    const Vec4f c = text.colour();
    const String& string = text.string();
    for (unsigned int i = 0; i < string.size(); ++i) {
        const char b = string.at(i);
        Sprite* sprite = next_glyph();
        const GlyphMetrics m = font->get_metrics(b);
        const float bx = static_cast<float>(m.horiBearingX >> 6) * s.x;
        const float by = static_cast<float>(m.horiBearingY >> 6) * s.y;
        sprite->set_texture(font->get_glyph(b));
        sprite->set_position(Vec2f{pen.x + bx, pen.y - by});
        sprite->set_scale(s);
        sprite->set_colour(c);
        pen.x += static_cast<float>(m.horiAdvance >> 6) * s.x;
        queue.push_back(DrawCommand{DrawCommand::of_sprite, sprite, nullptr, true});
    }
}

void Renderer::render() {
    // An incomplete target (no area, or beyond what GL can hold) would take
    // no drawing and composite as a white quad.
    if (framebuffer == 0 || target_texture == 0 || !complete) return;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    // Colour blends by the source alpha; the target's alpha adds up what was
    // drawn over it, so the composite can lay it over the window premultiplied.
    glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, target_size_.x, target_size_.y);
    const Vec2i span = scaling_ ? target_size_ : window_size;
    glOrtho(0, span.x, span.y, 0, -1, 1);
    glTranslatef(camera_offset_.x, camera_offset_.y, 1);
    glScalef(camera_scale_.x, camera_scale_.y, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Pass pass(placed_run, target_size_);
    for (const DrawCommand& command : queue) {
        if (command.kind == DrawCommand::of_sprite) {
            draw_sprite(*command.sprite, pass);
        } else if (command.kind == DrawCommand::of_shape) {
            switch (command.shape->kind()) {
                case Shape::line:
                    draw_line(*command.shape, pass);
                    break;
                case Shape::rectangle:
                    draw_rectangle(*command.shape, pass);
                    break;
                case Shape::ellipse:
                    draw_ellipse(*command.shape, pass);
                    break;
                default:
                    break;
            }
        }
    }
    pass.finish();
    composite(pass);
}

void Renderer::composite(const Pass& pass) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // The target holds premultiplied colour: add it and weaken what lies
    // beneath by its alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, window_size.x, window_size.y);
    glOrtho(0, window_size.x, window_size.y, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (!(colour_.a > 0)) return;
    // A transparent texel laid over the window premultiplied leaves its
    // pixels as they are, so only the part of the target drawn into need be
    // composited (the bars and the texts cover little of theirs, and the
    // whole quad is a window's worth of fragments); where nothing was drawn,
    // no quad at all. The target is bound all the same.
    const std::optional<TexelBox> box = drawn_texels(pass);
    if (box && (box->x1 >= box->x2 || box->y1 >= box->y2)) {
        glBindTexture(GL_TEXTURE_2D, target_texture);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    const float w = display_size_.x;
    const float h = display_size_.y;
    const Vec2f corner = move_model_view(position_, w, h, rotation_);
    const float x0 = corner.x;
    const float y0 = corner.y;
    colour_of(colour_);
    const bool replace = white(colour_);
    if (replace) texel_mode(true);
    glBindTexture(GL_TEXTURE_2D, target_texture);
    // Row 0 of the target is its bottom row.
    glBegin(GL_QUADS);
    if (box) {
        // Whole texels, each a whole number of window pixels.
        const float tw = static_cast<float>(target_size_.x);
        const float th = static_cast<float>(target_size_.y);
        const float left = x0 + w * static_cast<float>(box->x1) / tw;
        const float right = x0 + w * static_cast<float>(box->x2) / tw;
        const float bottom = y0 + h - h * static_cast<float>(box->y1) / th;
        const float top = y0 + h - h * static_cast<float>(box->y2) / th;
        const float s1 = static_cast<float>(box->x1) / tw;
        const float s2 = static_cast<float>(box->x2) / tw;
        const float t1 = static_cast<float>(box->y1) / th;
        const float t2 = static_cast<float>(box->y2) / th;
        glTexCoord2f(s1, t1);
        glVertex2f(left, bottom);
        glTexCoord2f(s2, t1);
        glVertex2f(right, bottom);
        glTexCoord2f(s2, t2);
        glVertex2f(right, top);
        glTexCoord2f(s1, t2);
        glVertex2f(left, top);
    } else {
        glTexCoord2f(0, 0);
        glVertex2f(x0, y0 + h);
        glTexCoord2f(1, 0);
        glVertex2f(x0 + w, y0 + h);
        glTexCoord2f(1, 1);
        glVertex2f(x0 + w, y0);
        glTexCoord2f(0, 1);
        glVertex2f(x0, y0);
    }
    glEnd();
    if (replace) texel_mode(false);
    glDisable(GL_TEXTURE_2D);
}

std::optional<Renderer::TexelBox> Renderer::drawn_texels(const Pass& pass) const {
    // Only where each texel is a whole block of window pixels, sampled at
    // its nearest: a part of the quad then gives each pixel the very texel
    // the whole quad gives it, a rounding away from any texel's edge.
    const Pass::Drawn& drawn = pass.drawn();
    if (drawn.anywhere || smooth_target || rotation_ != 0) return std::nullopt;
    if (position_.x != std::floor(position_.x) || position_.y != std::floor(position_.y))
        return std::nullopt;
    const float across = std::round(display_size_.x / static_cast<float>(target_size_.x));
    const float down = std::round(display_size_.y / static_cast<float>(target_size_.y));
    if (!(across >= 1) || !(down >= 1) ||
        display_size_.x != across * static_cast<float>(target_size_.x) ||
        display_size_.y != down * static_cast<float>(target_size_.y))
        return std::nullopt;
    if (!(drawn.x1 <= drawn.x2 && drawn.y1 <= drawn.y2)) return TexelBox{};
    auto texel = [](float pixels, int most) {
        return static_cast<int>(std::clamp(pixels, 0.0f, static_cast<float>(most)));
    };
    return TexelBox{texel(std::floor(drawn.x1) - 1, target_size_.x),
                    texel(std::floor(drawn.y1) - 1, target_size_.y),
                    texel(std::ceil(drawn.x2) + 1, target_size_.x),
                    texel(std::ceil(drawn.y2) + 1, target_size_.y)};
}

Sprite* Renderer::next_glyph() {
    if (glyphs_used == glyphs.size()) glyphs.push_back(std::make_unique<Sprite>());
    Sprite* sprite = glyphs[glyphs_used++].get();
    *sprite = Sprite();
    return sprite;
}

void Renderer::clear() {
    // The owned Sprites go back to the pool for the next frame's texts.
    glyphs_used = 0;
    queue.clear();
}

void Renderer::draw_sprite(const Sprite& sprite, Pass& pass) {
    const Texture* texture = sprite.texture();
    if (texture == nullptr || texture->get_name() == 0) return;
    const Vec4f own = sprite.colour();
    const Vec4f c{own.r * colour_.r, own.g * colour_.g, own.b * colour_.b, own.a * colour_.a};
    if (!(c.a > 0)) return;
    const Vec2f size = sprite.size();
    const Vec2f scale = sprite.scale();
    const float w = size.x * scale.x;
    const float h = size.y * scale.y;
    const Vec2f position = sprite.position();
    const float rotation = sprite.rotation();
    const Vec4f t = sprite.texture_rect();
    if (pass.batch_quad(texture->get_name(), c, position, w, h, rotation, t)) return;
    const float tx = t.x1;
    const float ty = t.y1;
    const float tw = t.x2;
    const float th = t.y2;
    // The texture's top-left (tx, ty) lands on the quad's top-left corner.
    const Vec2f corner = pass.begin_quad(texture->get_name(), c, position, w, h, rotation);
    const float x0 = corner.x;
    const float y0 = corner.y;
    glBegin(GL_QUADS);
    glTexCoord2f(tx, ty + th);
    glVertex2f(x0, y0 + h);
    glTexCoord2f(tx + tw, ty + th);
    glVertex2f(x0 + w, y0 + h);
    glTexCoord2f(tx + tw, ty);
    glVertex2f(x0 + w, y0);
    glTexCoord2f(tx, ty);
    glVertex2f(x0, y0);
    glEnd();
}

void Renderer::draw_line(const Shape& shape, Pass& pass) {
    pass.begin_shape();
    const Vec4f& ends = shape.records()[0];
    const Vec4f& colour = shape.records()[1];
    const float width = shape.floats()[0];
    glLineWidth(width);
    if (!(colour.a > 0)) return;
    // Off the ties where each rasteriser would pick its own pixels.
    const Vec4f on = line_on_pixels(pass.grid(), ends, width);
    pass.drew_shape(ends.x1, ends.y1, ends.x2, ends.y2, width);
    pass.colour(colour);
    glBegin(GL_LINES);
    glVertex2f(on.x1, on.y1);
    glVertex2f(on.x2, on.y2);
    glEnd();
}

void Renderer::draw_rectangle(const Shape& shape, Pass& pass) {
    pass.begin_shape();
    const Vec4f& corners = shape.records()[0];
    const Vec4f& outline = shape.records()[1];
    const Vec4f& fill = shape.records()[2];
    const float width = shape.floats()[0];
    float x1 = corners.x1;
    float y1 = corners.y1;
    float x2 = corners.x2;
    float y2 = corners.y2;
    // Both coordinates run the same way from the first corner to the second.
    if (x2 > x1 && y1 > y2)
        std::swap(x1, x2);
    else if (x1 > x2 && y2 > y1)
        std::swap(y1, y2);
    glLineWidth(width);
    glPointSize(width);
    if (fill.a > 0 || outline.a > 0) pass.drew_shape(x1, y1, x2, y2, width);
    if (fill.a > 0) {
        pass.colour(fill);
        glBegin(GL_QUADS);
        glVertex2f(x1, y2);
        glVertex2f(x2, y2);
        glVertex2f(x2, y1);
        glVertex2f(x1, y1);
        glEnd();
    }
    if (outline.a > 0) {
        // A ring around the fill, off the ties where each rasteriser would
        // pick its own pixels (and leave blips at the corners).
        const Vec4f on = outline_on_pixels(pass.grid(), Vec4f{x1, y1, x2, y2}, width);
        pass.colour(outline);
        glBegin(GL_LINE_LOOP);
        glVertex2f(on.x1, on.y1);
        glVertex2f(on.x2, on.y1);
        glVertex2f(on.x2, on.y2);
        glVertex2f(on.x1, on.y2);
        glEnd();
        glBegin(GL_POINTS);
        glVertex2f(on.x1, on.y1);
        glVertex2f(on.x2, on.y1);
        glVertex2f(on.x2, on.y2);
        glVertex2f(on.x1, on.y2);
        glEnd();
    }
}

void Renderer::draw_ellipse(const Shape& shape, Pass& pass) {
    pass.begin_shape();
    const Vec2f& centre = shape.points()[0];
    const Vec2f& radii = shape.points()[1];
    const Vec4f& outline = shape.records()[0];
    const Vec4f& fill = shape.records()[1];
    const float count = shape.floats()[0];
    // Bounded, not dropped; NaN fails both comparisons and counts as 0.
    const float bounded = count > most_segments ? most_segments : count;
    const int n = bounded >= 0 ? static_cast<int>(bounded) : 0;
    glLineWidth(shape.floats()[1]);
    if (n == 0) return;
    auto rim = [&](int i) {
        const float a = static_cast<float>(two_pi * (static_cast<double>(i) / n));
        const float x = centre.x + static_cast<float>(std::cos(static_cast<double>(a)) * radii.x);
        const float y = centre.y + static_cast<float>(std::sin(static_cast<double>(a)) * radii.y);
        glVertex2f(x, y);
    };
    if (fill.a > 0 || outline.a > 0)
        pass.drew_shape(centre.x - radii.x, centre.y - radii.y, centre.x + radii.x,
                        centre.y + radii.y, shape.floats()[1]);
    if (fill.a > 0) {
        pass.colour(fill);
        glBegin(GL_TRIANGLE_FAN);
        glVertex2f(centre.x, centre.y);
        for (int i = n; i >= 0; --i) rim(i);
        glEnd();
    }
    if (outline.a > 0) {
        pass.colour(outline);
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < n; ++i) rim(i);
        glEnd();
    }
}

void Renderer::set_position(const Vec2f& position) { position_ = position; }

Vec2f Renderer::position() const { return position_; }

void Renderer::set_camera_offset(const Vec2f& offset) { camera_offset_ = offset; }

Vec2f Renderer::camera_offset() const { return camera_offset_; }

void Renderer::set_camera_scale(const Vec2f& scale) { camera_scale_ = scale; }

Vec2f Renderer::camera_scale() const { return camera_scale_; }

void Renderer::set_display_size(const Vec2f& size) { display_size_ = size; }

Vec2f Renderer::display_size() const { return display_size_; }

void Renderer::set_window_size(const Vec2i& size) { window_size = size; }

Vec2i Renderer::target_size() const { return target_size_; }

void Renderer::set_colour(const Vec4f& colour) { colour_ = colour; }

Vec4f Renderer::colour() const { return colour_; }

void Renderer::set_rotation(float rotation) { rotation_ = rotation; }

float Renderer::rotation() const { return rotation_; }

void Renderer::set_scaling(bool scaling) { scaling_ = scaling; }

bool Renderer::scaling() const { return scaling_; }
