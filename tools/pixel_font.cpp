/*
 * Draws words in a fixed 5 x 7 pixel font. draw_word looks up each character in a static table of
 * glyphs. Each row of a glyph is a string, and every '#' in it becomes one filled square of scale
 * x scale pixels. Letters sit 6 font pixels apart, so there is a gap of one font pixel between
 * them.
 */
#include "pixel_font.h"

#include <map>
#include <vector>

namespace {

// 5 x 7 pixel letters, only those the buttons spell.
const std::map<char, std::vector<std::string>>& pixel_font() {
    // As a function-local static, the table is built once, on the first call.
    static const std::map<char, std::vector<std::string>> font = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    };
    return font;
}

}  // namespace

void draw_word(Image& image, const std::string& word, int ox, int oy, int scale, Rgba colour) {
    for (size_t i = 0; i < word.size(); ++i) {
        // map::at throws std::out_of_range for any character without a glyph, such as a space or a
        // lowercase letter.
        const std::vector<std::string>& glyph = pixel_font().at(word[i]);
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (glyph[size_t(gy)][size_t(gx)] == '#')
                    image.fill_rect(ox + (int(i) * 6 + gx) * scale, oy + gy * scale, scale, scale,
                                    colour);
    }
}
