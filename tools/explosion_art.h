// The explosion's animation strip, drawn from noise.
#pragma once

#include "image.h"

Image make_explosion();
