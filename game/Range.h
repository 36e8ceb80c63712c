// The ranges the play screen's random draws come from.
#pragma once

#include "core/Math.h"

// A random draw's range, low included.
struct Range {
    float low;
    float high;
    // One draw of random_float.
    float draw() const { return random_float(low, high); }
};
