/*
 * Loads the sounds named in the config's [sounds] section and plays them by name. Each path is
 * read into a MemoryFile and wrapped in an MP3 Music handle, both kept in maps by name.
 * Destruction stops each handle's streams before deleting it, and only then deletes the files.
 */
#include "audio/Sound.h"

#include "audio/Music.h"
#include "core/Config.h"
#include "core/MemoryFile.h"

#include <iostream>

Sound::~Sound() {
    for (auto& [name, music] : sounds) {
        music->stop();
        delete music;
    }
    for (auto& [name, file] : files) delete file;
}

bool Sound::load(const Config& factory) {
    const Config::Section* section = factory.find_section("sounds");
    if (!section) {
        std::cout << "[!] Sound::load: Could not find [sounds] section\n";
        return false;
    }
    // Loading stops at the first path that cannot be read; the entries before it stay loaded.
    for (const auto& [name, path] : *section)
        if (!import_mp3(path, name)) return false;
    return true;
}

bool Sound::import_mp3(const String& path, const String& name) {
    MemoryFile* file = new MemoryFile(path.is_null() ? "" : path.c_str());
    if (!file->is_loaded()) {
        delete file;
        std::cout << "[!] Sound::import_mp3: \"" << path << "\" could not be found.\n";
        return false;
    }
    Music* music = new Music;
    music->set(file, Music::mp3);
    // The first entry of a name stays.
    if (!files.emplace(name, file).second) delete file;
    if (!sounds.emplace(name, music).second) delete music;
    return true;
}

void Sound::play_sound(const String& name) {
    auto found = sounds.find(name);
    if (found == sounds.end()) {
        std::cout << "[!] Sound::play_sound: \"" << name << "\" could not be found.\n";
        return;
    }
    // A null channel plays the file in its own format, so each call starts one more stream.
    found->second->play(nullptr);
}
