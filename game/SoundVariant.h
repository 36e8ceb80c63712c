// The variants of the play screen's sounds.
#pragma once

#include "core/String.h"

// One of a sound's three variants, name + "1" to name + "3" ("hit2",
// "explosion3"), drawn with random_int.
String sound_variant(const char* name);
