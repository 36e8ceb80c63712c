#include "game/FrameCap.h"

#include <algorithm>

bool frame_due(double& accumulator, int32_t frame_cap, Timer& frame_timer) {
    if (frame_cap <= 0) return true;
    const double interval = 1000.0 / frame_cap;
    accumulator += frame_timer.lap();
    // Equal is not enough, and neither is not-a-number.
    if (!(accumulator > interval)) return false;
    // Frames that a slow stretch could not draw are not owed afterwards:
    // paying them back would draw above the cap once the machine keeps up.
    accumulator = std::min(accumulator - interval, interval);
    return true;
}
