/*
 * Opens a path read-only, keeps the handle only when it names a disk file whose size can be read,
 * and reads from it in bounded chunks.
 */
#include "core/RegularFile.h"

#include <algorithm>

namespace {

// ReadFile moves at most a DWORD's worth at a time.
constexpr uint64_t largest_read = 1u << 30;

}  // namespace

RegularFile::RegularFile(const char* path) : handle(INVALID_HANDLE_VALUE), size_bytes(0) {
    if (path == nullptr || *path == '\0') return;
    handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size{};
    // Checked on the opened handle, not the path; pipes and character devices are not
    // FILE_TYPE_DISK. Any failure closes the handle, so is_open is false and size stays 0.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size) ||
        size.QuadPart < 0) {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return;
    }
    size_bytes = static_cast<uint64_t>(size.QuadPart);
}

RegularFile::~RegularFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

bool RegularFile::is_open() const { return handle != INVALID_HANDLE_VALUE; }

uint64_t RegularFile::size() const { return size_bytes; }

bool RegularFile::read(void* destination, uint64_t count) {
    if (!is_open()) return false;
    uint8_t* to = static_cast<uint8_t*>(destination);
    while (count != 0) {
        // At most 1 GiB per call, which fits the DWORD length ReadFile takes.
        const DWORD wanted = static_cast<DWORD>(std::min(count, largest_read));
        DWORD got = 0;
        // A short count fails the whole read, though the bytes already copied stay in destination.
        if (!ReadFile(handle, to, wanted, &got, nullptr) || got != wanted) return false;
        to += got;
        count -= got;
    }
    return true;
}
