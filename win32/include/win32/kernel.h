// Kernel calls: threads, mutexes, events, files, sleeping and the
// performance counter, and the C runtime's heap. Implemented on the C++
// thread library, POSIX files and glibc's allocator.
//
// A HANDLE returned here names one kernel object until CloseHandle:
// - a thread (from _beginthreadex): signalled once its start routine has
//   returned; closing the handle of a running thread only lets it go on
//   unobserved;
// - a mutex: owned by one thread at a time and taken again by its owner
//   (each take needs its own release); when its owner, a thread started by
//   _beginthreadex, ends while holding it, the next wait takes it and
//   reports WAIT_ABANDONED;
// - an event: signalled by SetEvent; an auto-reset event lets exactly one
//   wait through per SetEvent, a manual-reset one stays signalled;
// - an open file (from CreateFileA), not waitable.
// A null, closed or unknown handle fails every call (WAIT_FAILED, FALSE).
// Handle values are never reused. Object names are not supported: a
// non-null name makes CreateMutexA and CreateEventA fail.
#pragma once

#include "win32/types.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

// Starts start_address(arglist) on a new thread at once. Only default
// security (null) and initflag 0 are supported, anything else fails;
// stack_size is ignored (the default stack). Returns the thread's handle (to
// be closed with CloseHandle), or 0 when the thread could not be started;
// *thrdaddr (when not null) receives the thread's id.
uintptr_t _beginthreadex(void* security, unsigned stack_size,
                         unsigned(WINAPI* start_address)(void*), void* arglist, unsigned initflag,
                         unsigned* thrdaddr);

BOOL CloseHandle(HANDLE object);

// Waits up to milliseconds (INFINITE: without time-out) for the object:
// WAIT_OBJECT_0 when signalled (a mutex is then owned by the caller),
// WAIT_ABANDONED for a mutex whose owner ended holding it (now the
// caller's), WAIT_TIMEOUT, or WAIT_FAILED for a bad handle.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name);
// FALSE when the caller does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state,
                    LPCSTR name);
BOOL SetEvent(HANDLE event);

// A pseudo-handle meaning "the calling thread" in every thread call; it
// needs no CloseHandle.
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
// Returns TRUE for a thread handle and tells the test panel, when it
// watches, which priority the thread was given; the thread keeps the
// system's normal scheduling, since a spinning thread at real-time priority
// would starve the others.
BOOL SetThreadPriority(HANDLE thread, int priority);

// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD milliseconds);

// A fixed 10 MHz frequency; the counter is monotonic.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);

// Files, opened for reading only.
#define GENERIC_READ 0x80000000u
#define FILE_SHARE_READ 0x00000001u
#define OPEN_EXISTING 3u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

#define FILE_TYPE_UNKNOWN 0x0000u
#define FILE_TYPE_DISK 0x0001u
#define FILE_TYPE_CHAR 0x0002u
#define FILE_TYPE_PIPE 0x0003u

struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

// Opens an existing file for reading: access GENERIC_READ, disposition
// OPEN_EXISTING, no template; anything else fails. The open itself never
// waits, not even for a FIFO that has no writer. A directory, or a path that
// names nothing, gives INVALID_HANDLE_VALUE.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES attributes,
                   DWORD creation_disposition, DWORD flags_and_attributes, HANDLE template_file);
// What an open file is: FILE_TYPE_DISK for a file on disk, FILE_TYPE_PIPE
// for a FIFO or socket, FILE_TYPE_CHAR for a device, FILE_TYPE_UNKNOWN for
// a handle that names no open file.
DWORD GetFileType(HANDLE file);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
// Reads up to to_read bytes at the file's position, which moves past them;
// fewer only at the end of the file. Overlapped reads are not supported.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read, LPOVERLAPPED overlapped);

// The C runtime's heap (the platform declares it in <malloc.h>). Every
// thread allocates from the process's one heap, as on the platform.
// _heapmin gives the heap's unused memory back to the system: 0 on success.
int _heapmin();
