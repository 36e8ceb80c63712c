#include "audio/Mixer.h"
#include "audio/Mp3Player.h"
#include "audio/OggPlayer.h"

// The audio globals, in this one file so that they are built before main in
// this order and destroyed at exit in the reverse one: the players first
// (their decode threads joined, so nothing submits any more), then every
// output is stopped and its mixer thread let end, then the registry is let
// go (a mixer thread still running keeps it until it ends).
std::shared_ptr<OutputRegistry> output_registry = std::make_shared<OutputRegistry>();

namespace {

struct OutputsStoppedAtExit {
    ~OutputsStoppedAtExit() { AudioOutput::stop_all(); }
};
OutputsStoppedAtExit outputs_stopped_at_exit;

}  // namespace

OggPlayer ogg_player;
Mp3Player mp3_player;
