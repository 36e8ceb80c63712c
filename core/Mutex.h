// Locks on the kernel's mutex and event objects.
#pragma once

#include <windows.h>

// An unnamed Win32 mutex: owned by one thread at a time and taken again by
// its owner (every lock needs its unlock).
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Waits without time-out; true when acquired (false for an abandoned
    // mutex, which is nevertheless owned by the caller afterwards, and for a
    // failed wait, after which it is not).
    bool lock();
    // The same wait, with its own result: WAIT_OBJECT_0, WAIT_ABANDONED (owned
    // all the same) or WAIT_FAILED (not owned: the handle is no mutex).
    DWORD wait();
    // True when the caller owned it.
    bool unlock();

private:
    HANDLE handle;
};

// Holds a Mutex for the guard's scope. A wait that fails (a mutex that could
// not be made, or one used after it was closed) leaves the guard holding
// nothing: that is told once per process, and nothing is given back at the
// end of the scope.
class MutexLock {
public:
    explicit MutexLock(Mutex& held);
    ~MutexLock() {
        if (owned) mutex.unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    // The wait succeeded (or found the mutex abandoned): the caller owns it.
    bool holds() const { return owned; }

private:
    Mutex& mutex;
    bool owned;
};

// An unnamed automatic-reset event, initially not signalled: each set lets
// exactly one wait through.
class Event {
public:
    Event();
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool set();
    // Waits without time-out; true when signalled.
    bool wait();

private:
    HANDLE handle;
};
