// A picture being drawn: RGBA pixels, row by row from the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// All fields default to zero, so Rgba{} is fully transparent black; the art code uses it to cut
// pixels away.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The alpha is always 255, and each channel is cast to uint8_t, so any value outside 0 to 255
// wraps around.
constexpr Rgba rgb(int r, int g, int b) { return Rgba{uint8_t(r), uint8_t(g), uint8_t(b), 255}; }

struct Image {
    int width;
    int height;
    std::vector<Rgba> pixels;

    Image(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // There is no bounds check; only fill_rect and opaque check inside() before calling.
    Rgba& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgba& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool opaque(int x, int y) const { return inside(x, y) && at(x, y).a != 0; }

    void fill_rect(int x0, int y0, int w, int h, Rgba c) {
        // Clipping is done pixel by pixel, so a rectangle partly off the image draws only its
        // visible part, and a width or height of zero or less draws nothing.
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (inside(x, y)) at(x, y) = c;
    }
};
