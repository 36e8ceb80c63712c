// Every file the program reads is opened through this. The open never waits
// (opening a FIFO would wait for a writer, perhaps for ever), and the file
// that was opened, not the path, is checked to be a regular file before a
// byte is read: whatever happens to the path meanwhile, the check and the
// read meet the same file.
#pragma once

#include <windows.h>

#include <cstdint>

class RegularFile {
public:
    // Opens the path for reading. Not open for a null or empty path, a
    // missing one, a directory, a FIFO, a device or a socket.
    explicit RegularFile(const char* path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool is_open() const;
    // The file's length in bytes when it was opened; 0 when not open.
    uint64_t size() const;
    // Reads the next count bytes into destination; false when fewer could be
    // read (the file shrank) or reading failed.
    bool read(void* destination, uint64_t count);

private:
    HANDLE handle;
    uint64_t size_bytes;
};
