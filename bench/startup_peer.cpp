// The peer of bench_startup: a plain SDL2 program that starts as a game made
// with SDL2's renderer would and presents the same title screen. Started in
// the run folder, it loads the same images (every texture of factory.txt,
// decoded with LodePNG) and the same font's glyphs (FreeType, the size the
// game asks for), draws the title screen's buttons and credit line into
// three 640 x 360 target textures, composites them onto its 1280 x 720
// window and presents it. Right after the first present it writes the
// monotonic clock, in nanoseconds, to the file descriptor named by
// QUILLFEN_STARTUP_FD (as the probe does for the game), then waits to be
// ended.
#include "sdl_peer.h"

#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <lodepng.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int window_width = 1280;
constexpr int window_height = 720;
constexpr int logical_width = 640;
constexpr int logical_height = 360;
constexpr unsigned font_size = 20;
// The title screen's layout, as the game lays it out.
constexpr float start_button_top = 100;
constexpr float button_gap = 20;
constexpr float credit_line_margin = 10;

// name = path lines of one section of factory.txt.
std::map<std::string, std::string> section_of(const char* file, const std::string& section) {
    std::map<std::string, std::string> entries;
    std::ifstream in(file);
    std::string line;
    bool inside = false;
    auto trim = [](std::string text) {
        const size_t first = text.find_first_not_of(" \t\r");
        const size_t last = text.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    while (std::getline(in, line)) {
        line = trim(line);
        if (!line.empty() && line.front() == '[') {
            inside = line == "[" + section + "]";
            continue;
        }
        const size_t equals = line.find('=');
        if (inside && equals != std::string::npos)
            entries[trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
    }
    return entries;
}

SDL_Texture* texture_of(SDL_Renderer* renderer, const unsigned char* rgba, int width, int height,
                        SDL_BlendMode blend, SDL_ScaleMode scale) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888,
                                             SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture == nullptr) return nullptr;
    SDL_UpdateTexture(texture, nullptr, rgba, width * 4);
    SDL_SetTextureBlendMode(texture, blend);
    SDL_SetTextureScaleMode(texture, scale);
    return texture;
}

struct Glyph {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    long bearing_x = 0;
    long bearing_y = 0;
    long advance = 0;
};

int64_t monotonic_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    ask_for_batched_gl_renderer();
    SDL_Window* window =
        SDL_CreateWindow("Quillfen!", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_width,
                         window_height, SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (renderer == nullptr) return 1;
    const SDL_BlendMode sprite_blend = sprite_blend_mode();
    const SDL_BlendMode composite_blend = composite_blend_mode();

    // Every image, as the game loads them.
    std::map<std::string, SDL_Texture*> images;
    for (const auto& [name, path] : section_of("factory.txt", "textures")) {
        std::vector<unsigned char> rgba;
        unsigned width = 0;
        unsigned height = 0;
        if (lodepng::decode(rgba, width, height, path) != 0) return 1;
        images[name] = texture_of(renderer, rgba.data(), static_cast<int>(width),
                                  static_cast<int>(height), sprite_blend, SDL_ScaleModeNearest);
    }

    // Every glyph of the font, white with its coverage as alpha, filtered
    // linearly as the game's are.
    const std::map<std::string, std::string> fonts = section_of("factory.txt", "fonts");
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (fonts.empty() || FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, fonts.begin()->second.c_str(), 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, font_size) != 0)
        return 1;
    std::array<Glyph, 256> glyphs{};
    std::vector<unsigned char> rgba;
    for (int code = 0; code < 255; ++code) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        Glyph& glyph = glyphs[static_cast<size_t>(code)];
        glyph.width = static_cast<int>(slot->bitmap.width);
        glyph.height = static_cast<int>(slot->bitmap.rows);
        glyph.bearing_x = slot->metrics.horiBearingX >> 6;
        glyph.bearing_y = slot->metrics.horiBearingY >> 6;
        glyph.advance = slot->metrics.horiAdvance >> 6;
        if (glyph.width == 0 || glyph.height == 0) continue;
        rgba.clear();
        for (int y = 0; y < glyph.height; ++y)
            for (int x = 0; x < glyph.width; ++x)
                rgba.insert(rgba.end(),
                            {255, 255, 255, slot->bitmap.buffer[y * slot->bitmap.pitch + x]});
        glyph.texture = texture_of(renderer, rgba.data(), glyph.width, glyph.height, sprite_blend,
                                   SDL_ScaleModeLinear);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // The three targets of the title screen: the field and the bars hold
    // nothing; the text target the buttons and the credit line.
    std::array<SDL_Texture*, 3> targets{};
    for (SDL_Texture*& target : targets) {
        target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET,
                                   logical_width, logical_height);
        if (target == nullptr) return 1;
        SDL_SetTextureBlendMode(target, composite_blend);
    }
    for (SDL_Texture* target : targets) {
        SDL_SetRenderTarget(renderer, target);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
    }
    int start_width = 0;
    int start_height = 0;
    int exit_width = 0;
    int exit_height = 0;
    SDL_QueryTexture(images["start_button"], nullptr, nullptr, &start_width, &start_height);
    SDL_QueryTexture(images["exit_button"], nullptr, nullptr, &exit_width, &exit_height);
    const float middle = logical_width / 2.0f;
    const SDL_FRect start{middle - 0.5f * static_cast<float>(start_width), start_button_top,
                          static_cast<float>(start_width), static_cast<float>(start_height)};
    const SDL_FRect exit{middle - 0.5f * static_cast<float>(exit_width),
                         static_cast<float>(start_height) + button_gap + start_button_top,
                         static_cast<float>(exit_width), static_cast<float>(exit_height)};
    SDL_RenderCopyF(renderer, images["start_button"], nullptr, &start);
    SDL_RenderCopyF(renderer, images["exit_button"], nullptr, &exit);
    float pen = credit_line_margin;
    const float baseline = logical_height - credit_line_margin;
    for (const char c : std::string("Quillfen!")) {
        const Glyph& glyph = glyphs[static_cast<unsigned char>(c)];
        if (glyph.texture != nullptr) {
            const SDL_FRect place{pen + static_cast<float>(glyph.bearing_x),
                                  baseline - static_cast<float>(glyph.bearing_y),
                                  static_cast<float>(glyph.width),
                                  static_cast<float>(glyph.height)};
            SDL_RenderCopyF(renderer, glyph.texture, nullptr, &place);
        }
        pen += static_cast<float>(glyph.advance);
    }
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (SDL_Texture* target : targets) SDL_RenderCopy(renderer, target, nullptr, nullptr);
    SDL_RenderPresent(renderer);

    const int64_t presented = monotonic_nanoseconds();
    if (const char* fd = std::getenv("QUILLFEN_STARTUP_FD"))
        if (write(std::atoi(fd), &presented, sizeof presented) != sizeof presented) return 1;
    // Until ended.
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) return 0;
        SDL_Delay(10);
    }
}
