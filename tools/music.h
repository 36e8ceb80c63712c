// The music: a minute-long chiptune.
#pragma once

#include "track.h"

Track make_music();
