// The health bar of the ship and of every enemy.
#pragma once

#include "core/Math.h"
#include "graphics/Shape.h"

// The three shapes of a health bar over the rectangle from top_left to
// bottom_right: the red background, the green fill up to fill_right and the
// black outline, each with line width 1.
void set_health_bar(Shape& fill, Shape& background, Shape& outline, const Vec2f& top_left,
                    const Vec2f& bottom_right, float fill_right);
