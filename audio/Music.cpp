/*
 * Routes a handle's requests to the global Ogg Vorbis and MP3 players by its kind. Giving a new
 * file or kind clears no_format, so the handle may play again. Stopping asks both players, so it
 * works whatever the kind is.
 */
#include "audio/Music.h"

#include "audio/Mp3Player.h"
#include "audio/OggPlayer.h"

#include <atomic>
#include <iostream>
#include <new>

namespace {

// Told once per process: the caller plays on without the sound.
std::atomic<bool> play_failure_told{false};

}  // namespace

void Music::set(MemoryFile* new_file, uint32_t new_kind) {
    set_file(new_file);
    set_kind(new_kind);
}

void Music::set_file(MemoryFile* new_file) {
    file = new_file;
    no_format = false;
}

void Music::set_kind(uint32_t new_kind) {
    kind = new_kind;
    no_format = false;
}

void Music::play(AudioChannel* channel) {
    if (!file || no_format) return;
    try {
        // A kind that is neither constant passes both tests and plays nothing.
        if (kind == ogg_vorbis)
            ogg_player.play(this, file, channel);
        else if (kind == mp3)
            mp3_player.play(this, file, channel);
    } catch (const std::bad_alloc&) {
        if (!play_failure_told.exchange(true))
            std::cout << "[!] Music::play: Out of memory; the sound is not played.\n";
    }
}

void Music::stop() {
    // The streams go first, while the file they were copied from is still set.
    halt();
    file = nullptr;
}

void Music::halt() {
    ogg_player.stop(this);
    mp3_player.stop(this);
}
