/*
 * Turns an Image into a PNG file. Its pixels are flattened into one RGBA byte array and passed to
 * lodepng::encode. The result is reported on standard output in either case.
 */
#include "png_writer.h"

#include <lodepng.h>

#include <cstdio>

bool save_png(const Image& image, const std::string& path) {
    std::vector<unsigned char> bytes;
    // Reserving four bytes per pixel up front avoids reallocating while the array grows.
    bytes.reserve(image.pixels.size() * 4);
    for (const Rgba& p : image.pixels) {
        bytes.push_back(p.r);
        bytes.push_back(p.g);
        bytes.push_back(p.b);
        bytes.push_back(p.a);
    }
    unsigned error = lodepng::encode(path, bytes, unsigned(image.width), unsigned(image.height));
    // lodepng returns 0 on success and an error code otherwise; lodepng_error_text turns that code
    // into a message.
    if (error != 0) {
        std::printf("[!] make_assets: could not write \"%s\": %s\n", path.c_str(),
                    lodepng_error_text(error));
        return false;
    }
    std::printf("%s  %dx%d\n", path.c_str(), image.width, image.height);
    return true;
}
