/*
 * Wraps unnamed Win32 mutex and auto-reset event handles; MutexLock reports a failed wait only
 * once per process, through a flag that every guard shares.
 */
#include "core/Mutex.h"

#include <atomic>
#include <iostream>

namespace {

std::atomic<bool> failed_wait_told{false};

}  // namespace

Mutex::Mutex() : handle(CreateMutexA(NULL, FALSE, NULL)) {}

Mutex::~Mutex() { CloseHandle(handle); }

bool Mutex::lock() { return wait() == WAIT_OBJECT_0; }

DWORD Mutex::wait() { return WaitForSingleObject(handle, INFINITE); }

bool Mutex::unlock() { return ReleaseMutex(handle) != FALSE; }

MutexLock::MutexLock(Mutex& held) : mutex(held), owned(mutex.wait() != WAIT_FAILED) {
    // exchange tests and sets the flag in one step, so guards failing at once on two threads still
    // print one message.
    if (!owned && !failed_wait_told.exchange(true))
        std::cout << "[!] MutexLock::MutexLock: A lock could not be taken; its holder goes on "
                     "without it.\n";
}

Event::Event() : handle(CreateEventA(NULL, FALSE, FALSE, NULL)) {}

Event::~Event() { CloseHandle(handle); }

bool Event::set() { return SetEvent(handle) != FALSE; }

bool Event::wait() { return WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0; }
