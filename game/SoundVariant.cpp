/*
 * Builds a sound's name with a random variant number appended.
 */
#include "game/SoundVariant.h"

#include "core/Math.h"

String sound_variant(const char* name) { return String(name) + String::from_int(random_int(1, 3)); }
