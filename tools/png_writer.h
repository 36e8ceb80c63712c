// Writing a picture as a PNG file.
#pragma once

#include "image.h"

#include <string>

// Writes the picture and prints its path and size; false (with a message)
// when it cannot.
bool save_png(const Image& image, const std::string& path);
