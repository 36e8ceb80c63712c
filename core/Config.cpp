#include "core/Config.h"

#include "core/RegularFile.h"

#include <cstdint>
#include <iostream>
#include <string_view>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Each '=' of a line makes an entry holding about the whole line, so a line
// of n '=' makes about n * n bytes of entries: a ruler of a few hundred '='
// makes a few hundred KiB, a 10 MB line would make a petabyte. What one line
// and what the whole file may make is therefore bounded, far above anything
// written by hand; each entry also counts what the two maps spend on it, so
// that many short entries are bounded alike, and so does each section
// header, so that a file of nothing but headers is bounded too. Past the
// bound the rest of the line, or of the file, is ignored with one line.
constexpr uint64_t line_entries_allowed = uint64_t{16} << 20;
constexpr uint64_t file_entries_allowed = uint64_t{32} << 20;
constexpr uint64_t cost_per_entry = 128;

// The largest file read at all.
constexpr uint64_t largest_file = uint64_t{32} << 20;

// The bytes [from, to) of text.
String slice(const String& text, unsigned int from, unsigned int to) {
    return String(std::string(text.c_str() + from, to - from));
}

// Reads the whole file as the platform's text mode does: a carriage return
// directly before a line feed is dropped, a lone one stays. A file larger
// than any written by hand (a sparse file of gigabytes, say) is refused with
// a message before its bytes are asked memory for.
bool read_text_file(const String& path, std::string& text) {
    RegularFile file(path.c_str());
    if (!file.is_open()) return false;
    if (file.size() > largest_file) {
        std::cout << "[!] Config::load: \"" << path << "\" is larger than " << (largest_file >> 20)
                  << " MiB; it is not read\n";
        return false;
    }
    text.resize(file.size());
    if (!file.read(text.data(), text.size())) return false;
    size_t kept = 0;
    for (size_t at = 0; at < text.size(); ++at)
        if (text[at] != '\r' || at + 1 == text.size() || text[at + 1] != '\n')
            text[kept++] = text[at];
    text.resize(kept);
    return true;
}

}  // namespace

String trim(const String& text) {
    unsigned int length = text.size();
    unsigned int first = 0;
    while (first < length && is_blank(text.at(first))) ++first;
    if (first == length) return text;
    unsigned int last = length - 1;
    while (is_blank(text.at(last))) --last;
    return slice(text, first, last + 1);
}

bool Config::load(const String& path) {
    std::string text;
    if (!read_text_file(path, text)) return false;
    Section* current = nullptr;
    unsigned int line_number = 0;
    uint64_t file_entries_made = 0;
    // Sections and entries alike spend the file's allowance; past it the
    // rest of the file is ignored with one line.
    auto file_allowance_spent = [&](uint64_t cost) {
        file_entries_made += cost;
        if (file_entries_made <= file_entries_allowed) return false;
        std::cout << "[!] Config::load: \"" << path << "\" makes too many entries from line "
                  << line_number << " on; the rest of it is ignored\n";
        return true;
    };
    // A line ends at a line feed or a NUL; the text after the last one is a
    // line too, empty or not.
    const std::string_view ends("\n\0", 2);
    for (size_t start = 0; start != std::string::npos;) {
        const size_t end = text.find_first_of(ends, start);
        const String line(text.substr(start, end == std::string::npos ? end : end - start));
        start = end == std::string::npos ? end : end + 1;
        ++line_number;
        enum { plain, header, value } mode = plain;
        unsigned int length = line.size();
        unsigned int header_start = 0;
        uint64_t line_entries_made = 0;
        for (unsigned int p = 0; p < length; ++p) {
            char c = line.at(p);
            if (mode == plain && c == ';') break;
            if (mode == plain && c == '[') {
                mode = header;
                header_start = p + 1;
            } else if (mode == header && c == ']') {
                if (file_allowance_spent(p - header_start + cost_per_entry)) return true;
                current = &sections[slice(line, header_start, p)];
                break;
            } else if (mode != header && c == '=') {
                // Key and value together hold every byte of the line but this '='.
                const uint64_t cost = length - 1 + cost_per_entry;
                line_entries_made += cost;
                if (line_entries_made > line_entries_allowed) {
                    std::cout << "[!] Config::load: line " << line_number << " of \"" << path
                              << "\" makes too many entries; the rest of it is ignored\n";
                    break;
                }
                if (file_allowance_spent(cost)) return true;
                if (!current) current = &sections[String("")];
                // emplace keeps the first value of a repeated key.
                current->emplace(trim(String(line, p)), trim(slice(line, p + 1, length)));
                mode = value;
            }
        }
    }
    return true;
}

String Config::get(const String& section, const String& key) const {
    auto found = sections.find(section);
    if (found != sections.end()) {
        auto entry = found->second.find(key);
        if (entry != found->second.end()) return entry->second;
    }
    std::cout << "[!] Could not find key [" << section << "] " << key << "\n";
    return String();
}

const Config::Section* Config::find_section(const String& section) const {
    auto found = sections.find(section);
    return found == sections.end() ? nullptr : &found->second;
}

bool Config::has_section(const String& section) const { return find_section(section) != nullptr; }

bool Config::has_key(const String& section, const String& key) const {
    const Section* found = find_section(section);
    return found && found->count(key) != 0;
}
