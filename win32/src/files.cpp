// The file calls: kernel objects holding a POSIX file descriptor, opened for
// reading.
#include <windows.h>

#include "kernel_objects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

using kernel_layer::add_handle;
using kernel_layer::find_handle;
using kernel_layer::make_object;
using kernel_layer::Object;

namespace {

// Owns the descriptor and closes it when the last shared reference goes, so a read still in
// progress keeps it open after the handle is closed.
struct FileObject : Object {
    explicit FileObject(int descriptor) : fd(descriptor) {}
    ~FileObject() override { close(fd); }
    const int fd;
};

// Null for an unknown handle and for a handle naming some other kind of object, such as a mutex.
std::shared_ptr<FileObject> find_file(HANDLE handle) {
    return std::dynamic_pointer_cast<FileObject>(find_handle(handle));
}

}  // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES,
                   DWORD creation_disposition, DWORD, HANDLE template_file) {
    // Only reading an existing file is supported; anything else fails before a descriptor is
    // opened.
    if (!name || access != GENERIC_READ || creation_disposition != OPEN_EXISTING || template_file)
        return INVALID_HANDLE_VALUE;
    // Without O_NONBLOCK, opening a FIFO waits for a writer, perhaps for
    // ever; once open, reads block again as the platform's do.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    struct stat status;
    const int flags = fcntl(fd, F_GETFL);
    // A directory opens read-only but is refused, so a handle never names one.
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    std::shared_ptr<FileObject> opened = make_object<FileObject>(fd);
    // The object was not made, so nothing owns the descriptor yet and it is closed here.
    if (!opened) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    // Should the table have no room, the object closes the descriptor as it
    // goes.
    HANDLE handle = add_handle(std::move(opened));
    return handle ? handle : INVALID_HANDLE_VALUE;
}

DWORD GetFileType(HANDLE file) {
    const std::shared_ptr<FileObject> found = find_file(file);
    struct stat status;
    if (!found || fstat(found->fd, &status) != 0) return FILE_TYPE_UNKNOWN;
    // Terminals, other devices and anything not a file, FIFO or socket fall through to
    // FILE_TYPE_CHAR.
    if (S_ISREG(status.st_mode)) return FILE_TYPE_DISK;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_CHAR;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    const std::shared_ptr<FileObject> found = find_file(file);
    struct stat status;
    if (!found || !size || fstat(found->fd, &status) != 0) return FALSE;
    size->QuadPart = status.st_size;
    return TRUE;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read, LPOVERLAPPED overlapped) {
    // Zeroed first, so every failed call reports nothing read.
    if (read) *read = 0;
    const std::shared_ptr<FileObject> found = find_file(file);
    if (!found || overlapped || (!buffer && to_read != 0)) return FALSE;
    DWORD done = 0;
    // A pipe may return less than asked: with 100 wanted, reads of 60 and then 40 fill the buffer.
    // A read of 0 is end of file and returns TRUE with fewer bytes.
    while (done < to_read) {
        const ssize_t n = ::read(found->fd, static_cast<char*>(buffer) + done, to_read - done);
        if (n < 0 && errno == EINTR) continue;
        // Bytes already read are dropped from the count, which stays 0.
        if (n < 0) return FALSE;
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (read) *read = done;
    return TRUE;
}
