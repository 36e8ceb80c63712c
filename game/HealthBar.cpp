/*
 * Lays out a health bar's three shapes over one rectangle. The background and the outline cover
 * all of it. The fill shares the rectangle's left, top and bottom edges and ends at fill_right, so
 * fill_right equal to top_left.x leaves it empty.
 */
#include "game/HealthBar.h"

#include "game/PlayColours.h"

namespace {

// Red, green and blue over 255.
constexpr Vec4f bar_fill_255{63, 219, 6, 1};
constexpr Vec4f bar_background_255{190, 48, 49, 1};
constexpr Vec4f bar_outline{0, 0, 0, 1};

}  // namespace

void set_health_bar(Shape& fill, Shape& background, Shape& outline, const Vec2f& top_left,
                    const Vec2f& bottom_right, float fill_right) {
    fill.set_rectangle(top_left, {fill_right, bottom_right.y}, transparent,
                       colour_from_255(bar_fill_255), 1);
    background.set_rectangle(top_left, bottom_right, transparent,
                             colour_from_255(bar_background_255), 1);
    outline.set_rectangle(top_left, bottom_right, bar_outline, transparent, 1);
}
