// Writing a sound as a 16-bit stereo WAV file.
#pragma once

#include "track.h"

#include <string>

// Writes the track and prints its path and length; false (with a message)
// when it cannot.
bool write_wav(const Track& track, const std::string& path);
