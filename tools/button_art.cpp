#include "button_art.h"

#include "pixel_font.h"

#include <algorithm>

// A 200 x 50 bevelled plate in near-white and light grey (the menu tints it:
// white normally, green under the mouse) with the word in dark pixel letters.
Image make_button(const std::string& word) {
    constexpr int kWidth = 200, kHeight = 50, kScale = 4;
    Image image(kWidth, kHeight);
    const Rgba border = rgb(120, 122, 140), top = rgb(255, 255, 255), bottom = rgb(168, 170, 186);
    for (int y = 0; y < kHeight; ++y) {
        // Face: a few flat bands from near-white at the top to light grey.
        int band = (y - 3) * 4 / (kHeight - 6);
        const Rgba face[] = {rgb(246, 246, 250), rgb(234, 235, 242), rgb(222, 223, 232),
                             rgb(210, 212, 224)};
        image.fill_rect(0, y, kWidth, 1, face[std::clamp(band, 0, 3)]);
    }
    image.fill_rect(0, 0, kWidth, 2, border);
    image.fill_rect(0, kHeight - 2, kWidth, 2, border);
    image.fill_rect(0, 0, 2, kHeight, border);
    image.fill_rect(kWidth - 2, 0, 2, kHeight, border);
    image.fill_rect(2, 2, kWidth - 4, 1, top);
    image.fill_rect(2, 2, 1, kHeight - 4, top);
    image.fill_rect(2, kHeight - 3, kWidth - 4, 1, bottom);
    image.fill_rect(kWidth - 3, 2, 1, kHeight - 4, bottom);
    // Rounded corners: cut a small triangle off each corner and run the
    // two-pixel border along its diagonal.
    for (int cx : {0, kWidth - 1})
        for (int cy : {0, kHeight - 1}) {
            const int sx = cx == 0 ? 1 : -1, sy = cy == 0 ? 1 : -1;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 5 - i; ++j)
                    image.at(cx + sx * i, cy + sy * j) = i + j < 3 ? Rgba{} : border;
        }
    const int text_width = (int(word.size()) * 6 - 1) * kScale, text_height = 7 * kScale;
    const int tx = (kWidth - text_width) / 2, ty = (kHeight - text_height) / 2;
    draw_word(image, word, tx + 2, ty + 2, kScale, rgb(172, 174, 190));  // soft drop shadow
    draw_word(image, word, tx, ty, kScale, rgb(44, 46, 64));
    return image;
}
