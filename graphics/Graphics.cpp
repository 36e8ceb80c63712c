#include "graphics/Graphics.h"

#include "core/MemoryFile.h"

#include <GL/glew.h>
#include <lodepng.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

// The decoder allocates with malloc.
struct FreeBlock {
    void operator()(unsigned char* block) const { std::free(block); }
};

// Whether an image of this size can become a texture. Asked of the header
// before anything is decoded, so a small file claiming a huge image is
// refused before it asks for gigabytes.
bool fits_a_texture(unsigned int width, unsigned int height) {
    return width <= INT_MAX && height <= INT_MAX &&
           Texture::gl_can_hold(Vec2i{static_cast<int>(width), static_cast<int>(height)}, GL_RGBA);
}

// What one file may inflate besides its image data: a colour profile, which
// LodePNG reads (real ones are a few KiB to a few hundred).
constexpr size_t inflated_besides_image = size_t{1} << 20;

// LodePNG's own inflater, stopped once it would make more than is left of
// the file's allowance (settings->custom_context, a size_t) or more than
// LodePNG allows the chunk; what it made is taken from the allowance.
unsigned bounded_inflate(unsigned char** out, size_t* outsize, const unsigned char* in,
                         size_t insize, const LodePNGDecompressSettings* settings) {
    // LodePNG hands the context on as const; it is this call's own counter.
    size_t& left = *static_cast<size_t*>(const_cast<void*>(settings->custom_context));
    // Spent whole: LodePNG would read a limit of 0 as no limit at all.
    constexpr unsigned allowance_spent = 109;  // LodePNG's "output too large"
    if (left == 0) return allowance_spent;
    LodePNGDecompressSettings bounded = *settings;
    bounded.custom_zlib = nullptr;
    bounded.max_output_size =
        settings->max_output_size == 0 ? left : std::min(left, settings->max_output_size);
    const unsigned error = lodepng_zlib_decompress(out, outsize, in, insize, &bounded);
    left -= std::min(left, *outsize);
    return error;
}

// Decodes the PNG whose header gave width x height into RGBA. Text chunks
// are skipped unread and unknown chunks are not kept (the game uses none),
// and the whole file inflates no further than that size can need in any
// colour type and depth, interlaced or not (at most 8 bytes a pixel and a
// filter byte a row, doubled for the interlaced passes' extra rows), plus a
// colour profile: a small file must not inflate to gigabytes.
bool decode_bounded(lodepng::State& state, const MemoryFile& file, unsigned char** decoded,
                    unsigned int& width, unsigned int& height) {
    size_t inflate_left =
        2 * (static_cast<size_t>(height) + 8) * (static_cast<size_t>(width) * 8 + 2) +
        inflated_besides_image;
    state.decoder.read_text_chunks = 0;
    state.decoder.remember_unknown_chunks = 0;
    state.decoder.zlibsettings.custom_zlib = bounded_inflate;
    state.decoder.zlibsettings.custom_context = &inflate_left;
    return lodepng_decode(decoded, &width, &height, &state, file.data(), file.size()) == 0;
}

}  // namespace

Graphics::~Graphics() {
    for (auto& entry : textures) delete entry.second;
    for (auto& entry : fonts) delete entry.second;
    textures.clear();
    fonts.clear();
}

bool Graphics::load(const Config& factory) {
    const Config::Section* section = factory.find_section("textures");
    if (section == nullptr) {
        std::cout << "[!] Graphics::load: Could not find [textures] section\n";
        return false;
    }
    for (const auto& [name, path] : *section)
        if (!import_png(path, name)) return false;
    section = factory.find_section("fonts");
    if (section == nullptr) {
        std::cout << "[!] Graphics::load: Could not find [fonts] section\n";
        return false;
    }
    for (const auto& [name, path] : *section)
        if (!import_truetype(path, name, 20)) return false;
    return true;
}

bool Graphics::import_png(const String& path, const String& name) {
    // The file is read whole first (a FIFO or device is refused unopened);
    // every allocation below is malloc's, whose failure is a decoder error.
    MemoryFile file;
    lodepng::State state;
    state.info_raw.colortype = LCT_RGBA;
    state.info_raw.bitdepth = 8;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned char* decoded = nullptr;
    const bool decoded_ok =
        file.load(path.c_str()) &&
        lodepng_inspect(&width, &height, &state, file.data(), file.size()) == 0 &&
        fits_a_texture(width, height) && decode_bounded(state, file, &decoded, width, height);
    // The decoder may leave a block behind even when it fails.
    const std::unique_ptr<unsigned char, FreeBlock> pixels(decoded);
    auto texture = std::make_unique<Texture>();
    if (!decoded_ok || texture->load(pixels.get(), static_cast<size_t>(width) * height * 4,
                                     Vec2i{static_cast<int>(width), static_cast<int>(height)},
                                     false) != Texture::loaded) {
        std::cout << "[!] Graphics::import_png: \"" << path << "\" could not be found.\n";
        return false;
    }
    if (textures.emplace(name, texture.get()).second) texture.release();
    return true;
}

bool Graphics::import_truetype(const String& path, const String& name, uint32_t size) {
    auto font = std::make_unique<Font>();
    if (font->load(path, size) != Font::loaded) {
        // The Font's destructor releases the shared FreeType library first.
        font.reset();
        std::cout << "[!] Graphics::import_truetype: \"" << path << "\" could not be found.\n";
        return false;
    }
    if (fonts.emplace(name, font.get()).second) font.release();
    return true;
}

Texture* Graphics::get_texture(const String& name) const {
    auto it = textures.find(name);
    if (it == textures.end()) {
        // Looked up on every pass of the game loop: told once.
        if (missing_textures_told.insert(name).second)
            std::cout << "[!] Graphics::get_texture: Could not find \"" << name << "\"\n";
        return nullptr;
    }
    return it->second;
}

Font* Graphics::get_font(const String& name) const {
    auto it = fonts.find(name);
    if (it == fonts.end()) {
        if (missing_fonts_told.insert(name).second)
            std::cout << "[!] Graphics::get_font: Could not find \"" << name << "\"\n";
        return nullptr;
    }
    return it->second;
}
