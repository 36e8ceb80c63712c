#include "sprites.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Every outlined sprite shares this dark violet edge, which keeps the set of
// pictures looking like one family against the dark blue-grey play field.
constexpr Rgba kOutline = rgb(20, 16, 34);

// Transparent pixels that touch an opaque one (4-neighbourhood) become the
// outline colour.
void add_outline(Image& image) {
    Image source = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (!source.opaque(x, y) && (source.opaque(x - 1, y) || source.opaque(x + 1, y) ||
                                         source.opaque(x, y - 1) || source.opaque(x, y + 1)))
                image.at(x, y) = kOutline;
}

// One material of a sprite template: the three tones of its shading ramp.
struct Material {
    Rgba light;
    Rgba base;
    Rgba dark;
};

// Builds a left-right symmetric sprite from its left half: each row of `half`
// is mirrored about the centre line, '.' is transparent and every other
// character names a material. Shading is light from above: a pixel whose upper
// neighbour is another material takes the light tone, one whose lower
// neighbour is another material the dark tone. The dark outline goes round
// the whole silhouette, so templates keep a free border of one pixel.
Image sprite_from_half(const std::vector<std::string>& half,
                       const std::map<char, Material>& materials) {
    const int half_width = int(half.front().size());
    for (size_t y = 0; y < half.size(); ++y)
        if (int(half[y].size()) != half_width) {
            std::printf("[!] make_assets: template row %zu has %zu columns, not %d\n", y,
                        half[y].size(), half_width);
            std::exit(1);
        }
    Image image(half_width * 2, int(half.size()));
    auto material_at = [&](int x, int y) -> char {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return '.';
        int column = x < half_width ? x : image.width - 1 - x;
        return half[size_t(y)][size_t(column)];
    };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            char m = material_at(x, y);
            if (m == '.') continue;
            auto found = materials.find(m);
            if (found == materials.end()) {
                std::printf("[!] make_assets: template uses unknown material '%c'\n", m);
                std::exit(1);
            }
            const Material& mat = found->second;
            if (material_at(x, y - 1) != m)
                image.at(x, y) = mat.light;
            else if (material_at(x, y + 1) != m)
                image.at(x, y) = mat.dark;
            else
                image.at(x, y) = mat.base;
        }
    add_outline(image);
    return image;
}

Material flat(Rgba c) { return Material{c, c, c}; }

}  // namespace

// The player's ship: a silver interceptor, nose up, cyan canopy, red wing
// stripes and two engine flames.
Image make_ship() {
    const std::vector<std::string> half = {
        "................", "...............h", "...............h", "..............hh",
        "..............hh", ".............hhg", ".............hgg", ".............hgg",
        ".............hgg", "............hhgg", "............hhgg", "............hhhg",
        "............hhhh", "...........khhhh", "..h.......kkhhah", "..h......kkhhhah",
        "..h.....hkkhhhah", "..h....hhkkhhhah", "..hk..hhhkkhhhhh", "..hk.hhaahkkhhhh",
        "..hkhhaahhhkhhhh", "..hhhaahhhhkkhhh", "..hhaahhhhhhkhhh", "..hhhhhhhkkkkhhh",
        "..hhkk...kkkhhhh", "..kk.....kkhhhkk", "..........khhhkk", "..........kkhhkk",
        "...........fyyf.", "...........fyyf.", "............ff..", "................",
    };
    std::map<char, Material> materials = {
        {'h', {rgb(236, 240, 250), rgb(176, 188, 212), rgb(104, 114, 150)}},
        {'k', {rgb(120, 128, 160), rgb(84, 90, 124), rgb(56, 60, 90)}},
        {'g', {rgb(200, 250, 255), rgb(70, 200, 240), rgb(30, 110, 170)}},
        {'a', {rgb(255, 130, 120), rgb(220, 54, 64), rgb(140, 28, 50)}},
        {'y', flat(rgb(255, 236, 140))},
        {'f', flat(rgb(255, 140, 40))},
    };
    return sprite_from_half(half, materials);
}

// Scout: a small green dart, engines at the top, nose pointing down.
Image make_enemy1() {
    const std::vector<std::string> half = {
        "................", "................", "...........ff...", "..........fyyf..",
        "..........kkkk..", "...b......khhk..", "...bb.....hhhh.h", "...bbb...hhhhhhh",
        "...bbbb.hhhhhhhh", "...bbbbbhhhhhhhh", "....bbbbhhhhhhhh", "....bbbhhhhhhhhh",
        ".....bhhhhhhhhgg", ".....hhhhhhhhggg", "......hhhhhhhggg", "......hhhhhhhhgg",
        ".......hhhhhhhhh", ".......kkhhhhhhh", "........kkhhhhhh", ".........khhhhhh",
        ".........khhhhhh", "..........khhhhh", "..........khhhhh", "...........khhhh",
        "...........khhhh", "............khhh", "............kkhh", ".............khh",
        ".............khh", "..............kh", "...............h", "................",
    };
    std::map<char, Material> materials = {
        {'h', {rgb(170, 240, 120), rgb(86, 190, 70), rgb(36, 116, 52)}},
        {'b', {rgb(120, 210, 110), rgb(52, 150, 70), rgb(24, 90, 50)}},
        {'k', {rgb(70, 120, 80), rgb(44, 86, 62), rgb(28, 58, 46)}},
        {'g', {rgb(255, 250, 170), rgb(250, 220, 40), rgb(190, 130, 20)}},
        {'y', flat(rgb(255, 236, 140))},
        {'f', flat(rgb(255, 140, 40))},
    };
    return sprite_from_half(half, materials);
}

// Raider: a violet crab with wide shoulders and two claws reaching down,
// a pink eye between them.
Image make_enemy2() {
    const std::vector<std::string> half = {
        "..................", "..................", "..................", "............ff....",
        "...........fyyf...", "...........kkkk...", ".......hhhhhhhhhhh", ".....hhhhhhhhhhhhh",
        "...hhhhhhhhhhhhhhh", "..hhhhhhhkkhhhhhhh", "..hhhhhhkkhhhhhhhh", "..hhhhhkkhhhhhhhhh",
        "..hhhhhhhhhhhhhhhh", "..hhkkhhhhhhhhhhhh", "..hhk.hhhhhhhhhhhh", "..hh..hhhhhhhhhhhh",
        "..hh...hhhhhhhaaaa", "..hh...hhhhhhaaaaa", "..hh....hhhhhaaggg", "..hh....hhhhhaaggg",
        "..hh.....hhhhaaagg", "..hhh....hhhhhaaaa", "..hhh.....hhhhhaaa", "..hhhh....hhhhhhhh",
        "...hhh.....hhhhhhh", "...hhhh....khhhhhh", "....hhh.....khhhhh", "....hhhh.....khhhh",
        ".....hhh......kkhh", ".....hhhh.........", "......hhh.........", "......hhh.........",
        ".......hh.........", ".......hh.........", "..................", "..................",
    };
    std::map<char, Material> materials = {
        {'h', {rgb(226, 170, 255), rgb(150, 92, 214), rgb(86, 46, 140)}},
        {'k', {rgb(110, 70, 160), rgb(80, 48, 124), rgb(54, 32, 90)}},
        {'a', {rgb(120, 90, 170), rgb(70, 50, 110), rgb(44, 30, 76)}},
        {'g', {rgb(255, 200, 230), rgb(255, 80, 170), rgb(170, 30, 110)}},
        {'y', flat(rgb(255, 236, 140))},
        {'f', flat(rgb(255, 140, 40))},
    };
    return sprite_from_half(half, materials);
}

// Destroyer: a broad red-orange wedge with a glowing core, armoured
// shoulders and twin prongs, the heaviest of the three.
Image make_enemy3() {
    const std::vector<std::string> half = {
        "....................", "....................", "........ff......ff..",
        ".......fyyf....fyyf.", ".......kkkk....kkkk.", "......hhhhhh..hhhhhh",
        "....hhhhhhhhhhhhhhhh", "..hhhhhhhhhhhhhhhhhh", "..hhaaaahhhhhhhhhhhh",
        "..haaaaahhhhhhhhhhhh", "..hhaaaahhhhhhhhhhhh", "..hhhhhhhhhhhhhkkkkk",
        "..hhhhhhhhhhhkkkgggg", "...hhhhhhhhhhkkggggg", "...hhhhhhhhhhkkggccc",
        "....hhhhhhhhhkkggccc", "....hhhhhhhhhkkggccc", ".....hhhhhhhhkkggggg",
        ".....hhhhhhhhhkkgggg", "......hhhhhhhhhkkkkk", "......hhhhhhhhhhhhhh",
        ".......hhhhhhhhhhhhh", ".......hhh.hhhhhhhhh", "........hh.hhhhhhhhh",
        "........hh..hhhhhhhh", "........hh..khhhhhhh", "........hh...khhhhhh",
        "........hh...khhhhhh", "........hh....khhhhh", "........hh....khhhhh",
        "........hh.....khhhh", "........hh.....khhhh", "........kk......khhh",
        "........kk......khhh", "........kk.......khh", ".................khh",
        "..................kh", "...................h", "....................",
        "....................",
    };
    std::map<char, Material> materials = {
        {'h', {rgb(255, 186, 120), rgb(222, 96, 48), rgb(140, 44, 34)}},
        {'a', {rgb(190, 120, 90), rgb(130, 70, 56), rgb(86, 40, 40)}},
        {'k', {rgb(110, 62, 60), rgb(80, 44, 48), rgb(56, 30, 38)}},
        {'g', {rgb(255, 240, 160), rgb(255, 200, 60), rgb(220, 130, 30)}},
        {'c', flat(rgb(255, 255, 230))},
        {'y', flat(rgb(255, 236, 140))},
        {'f', flat(rgb(255, 140, 40))},
    };
    return sprite_from_half(half, materials);
}

// Small pictures without outline: they glow against the background.
Image image_from_rows(const std::vector<std::string>& rows, const std::map<char, Rgba>& palette) {
    Image image(int(rows.front().size()), int(rows.size()));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            char c = rows[size_t(y)][size_t(x)];
            if (c != '.') image.at(x, y) = palette.at(c);
        }
    return image;
}

Image make_bullet() {
    return image_from_rows(
        {".w.", "ywy", "ywy", "ywy", "ywy", "oyo", "oyo", ".y.", ".o.", ".o.", ".r."},
        {{'w', rgb(255, 255, 255)},
         {'y', rgb(255, 230, 90)},
         {'o', rgb(255, 150, 40)},
         {'r', rgb(200, 70, 30)}});
}

Image make_laser_shot() {
    std::vector<std::string> rows = {".w.", "cwc"};
    rows.insert(rows.end(), 15, "cwc");
    for (const char* r : {"bwb", "bcb", ".c.", ".b.", ".b.", ".d."}) rows.push_back(r);
    return image_from_rows(rows, {{'w', rgb(255, 255, 255)},
                                  {'c', rgb(110, 240, 255)},
                                  {'b', rgb(40, 170, 240)},
                                  {'d', rgb(30, 90, 200)}});
}

Image make_enemy_bullet() {
    return image_from_rows({".rRRr.", "rRppRr", "RpwwpR", "RpwwpR", "rRppRr", ".rRRr."},
                           {{'w', rgb(255, 255, 255)},
                            {'p', rgb(255, 170, 210)},
                            {'R', rgb(255, 60, 120)},
                            {'r', rgb(170, 24, 80)}});
}
