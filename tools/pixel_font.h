// The buttons' lettering: a 5 x 7 pixel font.
#pragma once

#include "image.h"

#include <string>

// Draws the word's letters, each pixel a square of scale x scale, from
// (ox, oy); letters are 6 font pixels apart.
void draw_word(Image& image, const std::string& word, int ox, int oy, int scale, Rgba colour);
