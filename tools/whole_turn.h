// A whole turn in radians, for the pictures and the sounds alike.
#pragma once

#include <numbers>

constexpr double kTau = 2 * std::numbers::pi;
