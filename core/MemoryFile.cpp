/*
 * Holds a whole file in one heap block with a single cursor, and offers read, write, seek and tell
 * functions over it that take the MemoryFile as a void pointer, in the argument order of fread and
 * fwrite but returning bytes moved. load reads the file through RegularFile in one go. advance is
 * where reads and writes move the cursor, and it clips each request to the bytes left. memory_seek
 * clamps the cursor into [0, size].
 */
#include "core/MemoryFile.h"

#include "core/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// size x count, saturated.
size_t requested(size_t size, size_t count) {
    // Dividing instead of multiplying keeps the test itself from wrapping; a count of 0 skips it
    // and gives 0.
    if (count != 0 && size > std::numeric_limits<size_t>::max() / count)
        return std::numeric_limits<size_t>::max();
    return size * count;
}

}  // namespace

MemoryFile::MemoryFile() : base(nullptr), cursor(nullptr), size_bytes(0) {}

MemoryFile::MemoryFile(const char* path) : MemoryFile() { load(path); }

MemoryFile::MemoryFile(const MemoryFile& other) : MemoryFile() {
    if (!other.base) return;
    base.reset(new (std::nothrow) uint8_t[other.size_bytes]);
    if (!base) return;
    size_bytes = other.size_bytes;
    // A zero-byte file still has a non-null block from new[0], so it copies as loaded with nothing
    // to copy; the copy's cursor starts at the beginning, not where the source's stood.
    if (size_bytes) std::memcpy(base.get(), other.base.get(), size_bytes);
    cursor = base.get();
}

MemoryFile::~MemoryFile() { free(); }

void MemoryFile::free() {
    base.reset();
    cursor = nullptr;
    size_bytes = 0;
}

bool MemoryFile::load(const char* path) {
    // Freed first, so any failure below leaves the object unloaded rather than holding the
    // previous contents.
    free();
    RegularFile file(path);
    if (!file.is_open() || file.size() > std::numeric_limits<uint32_t>::max()) return false;
    // The file's size decides the request, so its failure is a result.
    base.reset(new (std::nothrow) uint8_t[file.size()]);
    if (!base) return false;
    size_bytes = static_cast<uint32_t>(file.size());
    cursor = base.get();
    // A short read, from a file that shrank after opening, discards the block so is_loaded is
    // false.
    if (!file.read(base.get(), size_bytes)) {
        free();
        return false;
    }
    return true;
}

bool MemoryFile::is_loaded() const { return base != nullptr; }

uint32_t MemoryFile::size() const { return size_bytes; }

uint8_t* MemoryFile::data() const { return base.get(); }

uint8_t* MemoryFile::advance(size_t size, size_t count, size_t& moved) {
    uint8_t* from = cursor;
    // Unloaded, left is 0: every request moves nothing and hands back the null cursor.
    size_t left = base ? static_cast<size_t>(base.get() + size_bytes - cursor) : 0;
    moved = std::min(requested(size, count), left);
    // The guard keeps pointer arithmetic off a null cursor.
    if (moved != 0) cursor += moved;
    return from;
}

size_t memory_read(void* destination, size_t size, size_t count, void* file) {
    size_t n;
    const uint8_t* from = static_cast<MemoryFile*>(file)->advance(size, count, n);
    if (n != 0) std::memcpy(destination, from, n);
    return n;
}

size_t memory_write(const void* source, size_t size, size_t count, void* file) {
    size_t n;
    uint8_t* to = static_cast<MemoryFile*>(file)->advance(size, count, n);
    if (n != 0) std::memcpy(to, source, n);
    return n;
}

int memory_seek(void* file, int64_t offset, int origin) {
    MemoryFile* memory = static_cast<MemoryFile*>(file);
    int64_t size = memory->size_bytes;
    int64_t from;
    switch (origin) {
        case 0:
            from = 0;
            break;
        case 1:
            from = memory->cursor - memory->base.get();
            break;
        case 2:
            from = size;
            break;
        default:
            return -1;
    }
    // from lies in [0, 2^32), so only a large positive offset can overflow.
    int64_t target = offset > std::numeric_limits<int64_t>::max() - from
                         ? std::numeric_limits<int64_t>::max()
                         : from + offset;
    int result = 0;
    // Out of range on either side, the cursor is clamped to the nearer end and -1 is returned, as
    // with an unknown origin.
    if (target < 0) {
        target = 0;
        result = -1;
    } else if (target > size) {
        target = size;
        result = -1;
    }
    if (memory->base) memory->cursor = memory->base.get() + target;
    return result;
}

// Unloaded gives 0, both pointers being null.
long memory_tell(void* file) {
    MemoryFile* memory = static_cast<MemoryFile*>(file);
    return static_cast<long>(memory->cursor - memory->base.get());
}
