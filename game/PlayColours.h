// The colours the bodies of the play screen are drawn and tinted with.
#pragma once

#include "core/Math.h"

// Draws nothing: a colour whose alpha is 0.
inline constexpr Vec4f transparent{0, 0, 0, 0};
// A sprite in its texture's own colours.
inline constexpr Vec4f untinted{1, 1, 1, 1};
// A body just hit: red and slightly transparent.
inline constexpr Vec4f hit_flash{1, 0, 0, 0.9f};
