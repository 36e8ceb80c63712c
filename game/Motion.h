// Motion in many small steps. The main loop spins tens of thousands of
// times a second, so one update moves a body by a hundredth of a pixel or
// less and turns an enemy by a thousandth of a degree or less: added to a
// float away from 0, such a step is rounded away or rounded up, and where a
// body ends, or which way it points, would depend on the machine's speed.
// Every moving body therefore keeps, beside its float position, the same
// point in double precision, where its steps add up; the float position is
// that point rounded. A turning body keeps its heading the same way.
#pragma once

#include "core/Math.h"

struct ExactPoint {
    double x = 0;
    double y = 0;
};

// Moves position along heading by distance, with the step offset_by_angle
// takes, summed in exact. A position set from outside since the last move
// (it is no longer exact rounded) is where the motion goes on from.
void move_along(Vec2f& position, ExactPoint& exact, float heading, float distance);

// Turns heading towards target by step degrees, never past it (approach's
// rule, without wrapping around 360), summed in exact. A heading set from
// outside since the last turn (it is no longer exact rounded) is where the
// turn goes on from.
void turn_towards(float& heading, double& exact, float target, float step);
