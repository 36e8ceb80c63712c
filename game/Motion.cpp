/*
 * Steps float positions and headings through double accumulators. Each accumulator is first reset
 * from the float value when that value no longer matches its rounding, and is then written back
 * rounded.
 */
#include "game/Motion.h"

#include <algorithm>

void move_along(Vec2f& position, ExactPoint& exact, float heading, float distance) {
    if (static_cast<float>(exact.x) != position.x || static_cast<float>(exact.y) != position.y)
        exact = {position.x, position.y};
    const Vec2f step = offset_by_angle({0, 0}, heading, distance);
    exact.x += step.x;
    exact.y += step.y;
    position = {static_cast<float>(exact.x), static_cast<float>(exact.y)};
}

void turn_towards(float& heading, double& exact, float target, float step) {
    if (static_cast<float>(exact) != heading) exact = heading;
    // With exact 10, target 10.5 and step 1, min gives 10.5, not 11.
    if (target > exact)
        exact = std::min(exact + step, static_cast<double>(target));
    else if (target < exact)
        exact = std::max(exact - step, static_cast<double>(target));
    heading = static_cast<float>(exact);
}
