// The game's frame against a peer drawing the same frame with SDL2's
// renderer, CPU time per presented frame, in one process. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/bench_frame_peer
//
// The game: the real Game with the shipped assets of the run folder, drawn
// as the game thread draws a frame (the credit line, Game::draw, the field,
// bar and text renderers into their 640 x 360 targets composited onto a
// 1280 x 720 window, SwapBuffers). The peer: SDL2's renderer (its OpenGL
// driver, batching on) on a window of its own, drawing the very commands the
// game queued for that frame (each Sprite a copy with its colour and turn,
// each rectangle a fill and an outline) into three 640 x 360 target
// textures, composited the same way and presented, from the same images and
// glyphs (the game's textures read back, with their filters). Two scenes: the title screen, and
// a busy moment of play (a seeded run with SHOOT held). Each scene is held
// still and drawn again and again; blocks of frames alternate between the
// game and the peer, and each block's CPU time of the whole process (every
// thread, llvmpipe's rasteriser threads included) over its frames is one
// sample. Counters: the medians, and game / peer.
#include "game_context.h"
#include "process_cpu.h"
#include "sdl_peer.h"
#include "tests/graphics/GlWindow.h"

#include "core/Config.h"
#include "game/Game.h"
#include "game/GameContext.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "platform/Input.h"
#include "win32/testing.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int window_width = 1280;
constexpr int window_height = 720;
const Vec2i logical{640, 360};
constexpr float credit_line_margin = 10;
constexpr int frames_per_block = 30;
constexpr int blocks = 9;
// Play: 16 ms updates with SHOOT held until the field is busy.
constexpr int play_updates = 2400;
constexpr int step_ms = 16;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One queued thing as SDL2's renderer draws it.
struct PeerItem {
    enum Kind { copy, fill, outline, line };
    Kind kind = copy;
    GLuint texture = 0;
    SDL_Rect source{};
    SDL_FRect place{};
    double angle = 0;
    SDL_Color colour{};
    Vec4f ends;
};

uint8_t byte_of(float value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_Color colour_of(const Vec4f& c) {
    return {byte_of(c.r), byte_of(c.g), byte_of(c.b), byte_of(c.a)};
}

// A texture of the game as the peer makes it: its texels (a glyph's
// coverage as the alpha of white) and whether it is filtered linearly.
struct TexelCopy {
    Image image;
    bool smooth = false;
};

// The texels and filter of one of the game's textures (its context current).
TexelCopy copy_of(GLuint name) {
    TexelCopy copy{texture_image(name)};
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    GLint filter = 0;
    GLint format = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    copy.smooth = filter == GL_LINEAR;
    if (format == GL_ALPHA)
        for (Rgba& texel : copy.image.pixels) texel = {255, 255, 255, texel.a};
    return copy;
}

// The game's frame: its renderers' queues, and every texture they use.
struct Frame {
    std::array<std::vector<PeerItem>, 3> layers;
    std::map<GLuint, TexelCopy> textures;
};

class GameScene {
public:
    // Empty when the scene could not be set up.
    std::string open() {
        if (chdir(RUN_FOLDER) != 0) return "no run folder";
        stage = std::make_unique<GlWindow>(window_width, window_height);
        if (!stage->ready()) return "no GL context (run under Xvfb)";
        window = SDL_GL_GetCurrentWindow();
        gl_context = SDL_GL_GetCurrentContext();
        if (std::string failure = load_game_context(context); !failure.empty()) return failure;
        context.resolution = logical;
        context.window_size = {window_width, window_height};
        for (Renderer* renderer : renderers(context)) {
            renderer->create_target(context.resolution, false);
            renderer->set_window_size(context.window_size);
            renderer->set_display_size({window_width, window_height});
            renderer->set_scaling(true);
        }
        credit_line.set_font(context.graphics->get_font("lucon"));
        credit_line.set_string("Quillfen!");
        credit_line.set_position(
            {credit_line_margin, static_cast<float>(logical.y) - credit_line_margin});
        rng.seed(3);
        game = std::make_unique<Game>(&context);
        game->update();
        return "";
    }

    ~GameScene() {
        game.reset();
        context.graphics.reset();
        context.sound.reset();
        context.input.reset();
    }

    // From the title screen into play, SHOOT held and the mouse sweeping the
    // bottom of the screen, until the field is busy.
    bool play() {
        Input& input = *context.input;
        input.mouse_position = {320, 125};
        game->update();
        input.mouse_events = {MouseEvent{MouseEvent::left, MouseEvent::down, 0, 0}};
        game->update();
        input.mouse_events.clear();
        input.keys[context.key_shoot] = 1;
        for (int update = 0; update < play_updates; ++update) {
            testing_advance_clock_ms(step_ms);
            const int phase = update % 400;
            input.mouse_position = {
                static_cast<float>(40 + (phase < 200 ? phase : 400 - phase) * 560 / 200), 330};
            game->update();
        }
        return context.cursor_clip != 0;
    }

    void make_current() { SDL_GL_MakeCurrent(window, gl_context); }

    // One frame as the game thread draws it, presented and finished.
    void draw() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        queue();
        for (Renderer* renderer : renderers(context)) renderer->render();
        glFlush();
        SwapBuffers(stage->device());
        glFinish();
        for (Renderer* renderer : renderers(context)) renderer->clear();
    }

    // The frame's commands for the peer.
    Frame frame() {
        Frame frame;
        queue();
        const std::array<Renderer*, 3> all = renderers(context);
        for (size_t i = 0; i < all.size(); ++i) {
            for (const DrawCommand& command : all[i]->queued()) {
                if (command.kind == DrawCommand::of_sprite)
                    add_sprite(*command.sprite, frame, frame.layers[i]);
                else if (command.kind == DrawCommand::of_shape)
                    add_shape(*command.shape, frame.layers[i]);
            }
            all[i]->clear();
        }
        return frame;
    }

    size_t commands() {
        queue();
        size_t count = 0;
        for (Renderer* renderer : renderers(context)) {
            count += renderer->queued().size();
            renderer->clear();
        }
        return count;
    }

private:
    void queue() {
        context.text_renderer.draw_text(credit_line);
        game->draw();
    }

    static void add_sprite(const Sprite& sprite, Frame& frame, std::vector<PeerItem>& items) {
        const Texture* texture = sprite.texture();
        if (texture == nullptr || texture->get_name() == 0 || !(sprite.colour().a > 0)) return;
        const GLuint name = texture->get_name();
        if (frame.textures.count(name) == 0) frame.textures[name] = copy_of(name);
        const Vec2i size = texture->get_size();
        const Vec4f t = sprite.texture_rect();
        PeerItem item;
        item.kind = PeerItem::copy;
        item.texture = name;
        item.source = {static_cast<int>(t.x1 * static_cast<float>(size.x)),
                       static_cast<int>(t.y1 * static_cast<float>(size.y)),
                       static_cast<int>(t.x2 * static_cast<float>(size.x)),
                       static_cast<int>(t.y2 * static_cast<float>(size.y))};
        item.place = {sprite.position().x, sprite.position().y, sprite.size().x * sprite.scale().x,
                      sprite.size().y * sprite.scale().y};
        item.angle = sprite.rotation();
        item.colour = colour_of(sprite.colour());
        items.push_back(item);
    }

    static void add_shape(const Shape& shape, std::vector<PeerItem>& items) {
        if (shape.kind() == Shape::line && shape.records()[1].a > 0) {
            PeerItem item;
            item.kind = PeerItem::line;
            item.ends = shape.records()[0];
            item.colour = colour_of(shape.records()[1]);
            items.push_back(item);
        } else if (shape.kind() == Shape::rectangle) {
            const Vec4f& r = shape.records()[0];
            const SDL_FRect place{std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::abs(r.x2 - r.x1),
                                  std::abs(r.y2 - r.y1)};
            if (shape.records()[2].a > 0) {
                PeerItem item;
                item.kind = PeerItem::fill;
                item.place = place;
                item.colour = colour_of(shape.records()[2]);
                items.push_back(item);
            }
            if (shape.records()[1].a > 0) {
                PeerItem item;
                item.kind = PeerItem::outline;
                item.place = {place.x - 1, place.y - 1, place.w + 2, place.h + 2};
                item.colour = colour_of(shape.records()[1]);
                items.push_back(item);
            }
        }
    }

    std::unique_ptr<GlWindow> stage;
    SDL_Window* window = nullptr;
    SDL_GLContext gl_context = nullptr;
    GameContext context;
    Text credit_line;
    std::unique_ptr<Game> game;
};

// SDL2's renderer on a window of its own, with the game's blending: colour
// by the source alpha with the alphas adding up into each target, the
// targets premultiplied over the window.
class Peer {
public:
    Peer() {
        renderer = borderless_gl_renderer("SDL2 peer", window_width, window_height, window);
        if (renderer == nullptr) return;
        for (SDL_Texture*& target : targets) {
            target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET,
                                       logical.x, logical.y);
            if (target == nullptr) return;
            SDL_SetTextureBlendMode(target, composite_blend);
        }
        ok = true;
    }
    ~Peer() {
        for (auto& [name, texture] : textures) SDL_DestroyTexture(texture);
        for (SDL_Texture* target : targets)
            if (target) SDL_DestroyTexture(target);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool ready() const { return ok; }

    // The frame's images as textures of this renderer (once).
    void load(const Frame& frame) {
        for (const auto& [name, copy] : frame.textures) {
            if (textures.count(name) != 0) continue;
            const Image& image = copy.image;
            SDL_Texture* texture =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                  image.width, image.height);
            SDL_UpdateTexture(texture, nullptr, image.pixels.data(), image.width * 4);
            SDL_SetTextureBlendMode(texture, sprite_blend);
            SDL_SetTextureScaleMode(texture,
                                    copy.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            textures[name] = texture;
        }
    }

    // One frame, presented and finished.
    void draw(const Frame& frame) {
        SDL_SetRenderDrawBlendMode(renderer, sprite_blend);
        for (size_t i = 0; i < targets.size(); ++i) {
            SDL_SetRenderTarget(renderer, targets[i]);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
            SDL_RenderClear(renderer);
            for (const PeerItem& item : frame.layers[i]) draw(item);
        }
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (SDL_Texture* target : targets) SDL_RenderCopy(renderer, target, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        glFinish();
    }

private:
    void draw(const PeerItem& item) {
        const SDL_Color c = item.colour;
        switch (item.kind) {
            case PeerItem::copy: {
                SDL_Texture* texture = textures.at(item.texture);
                SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(texture, c.a);
                SDL_RenderCopyExF(renderer, texture, &item.source, &item.place, item.angle, nullptr,
                                  SDL_FLIP_NONE);
                break;
            }
            case PeerItem::fill:
                SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
                SDL_RenderFillRectF(renderer, &item.place);
                break;
            case PeerItem::outline:
                SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
                SDL_RenderDrawRectF(renderer, &item.place);
                break;
            case PeerItem::line:
                SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
                SDL_RenderDrawLineF(renderer, item.ends.x1, item.ends.y1, item.ends.x2,
                                    item.ends.y2);
                break;
        }
    }

    const SDL_BlendMode sprite_blend = sprite_blend_mode();
    const SDL_BlendMode composite_blend = composite_blend_mode();
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::array<SDL_Texture*, 3> targets{};
    std::map<GLuint, SDL_Texture*> textures;
    bool ok = false;
};

// The process's CPU milliseconds per frame over a block of frames.
template <typename Draw>
double block_ms(Draw draw) {
    const double before = process_cpu_ms();
    for (int i = 0; i < frames_per_block; ++i) draw();
    return (process_cpu_ms() - before) / frames_per_block;
}

void game_against_peer(benchmark::State& state, bool playing) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    testing_set_manual_clock(true);
    {
        GameScene scene;
        const std::string failure = scene.open();
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        if (playing && !scene.play()) {
            state.SkipWithError("START did not start play");
            return;
        }
        const Frame frame = scene.frame();
        state.counters["commands"] = static_cast<double>(scene.commands());
        Peer peer;
        if (!peer.ready()) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        peer.load(frame);
        // A first frame of each builds what later frames reuse.
        peer.draw(frame);
        scene.make_current();
        scene.draw();
        std::vector<double> games;
        std::vector<double> peers;
        for (auto _ : state) {
            for (int block = 0; block < blocks; ++block) {
                // Interleaved, each first in turn, so a busy moment weighs
                // on both alike.
                auto game_block = [&] {
                    scene.make_current();
                    games.push_back(block_ms([&] { scene.draw(); }));
                };
                auto peer_block = [&] { peers.push_back(block_ms([&] { peer.draw(frame); })); };
                if (block % 2 == 0) {
                    game_block();
                    peer_block();
                } else {
                    peer_block();
                    game_block();
                }
            }
        }
        scene.make_current();
        const double game_ms = median(games);
        const double peer_ms = median(peers);
        state.counters["game cpu ms/frame"] = game_ms;
        state.counters["peer cpu ms/frame"] = peer_ms;
        state.counters["game/peer"] = game_ms / peer_ms;
        std::printf(
            "%s: CPU per presented frame, medians of %zu blocks of %d: game %.2f ms, "
            "SDL2 peer %.2f ms, ratio %.2f\n",
            playing ? "play" : "title", games.size(), frames_per_block, game_ms, peer_ms,
            game_ms / peer_ms);
    }
    testing_set_manual_clock(false);
}

BENCHMARK_CAPTURE(game_against_peer, title, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(game_against_peer, play, true)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
