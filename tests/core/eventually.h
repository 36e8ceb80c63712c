// Waiting in a test for what another thread or process does: the condition
// is polled until it holds, never slept on for a guessed time, so a busy
// machine only makes the wait longer.
#pragma once

#include <chrono>
#include <thread>

// How long a wait goes on by default: far longer than anything awaited
// takes even on a machine loaded with other work, and still well within a
// case's own time limit (60 s), so a wait that never ends fails the case
// with its own message rather than the time limit's.
inline constexpr double eventually_default_seconds = 20;

// Polls the condition, about every millisecond, until it holds; false if it
// still does not once the seconds have passed.
template <typename Condition>
bool eventually(Condition&& condition, double seconds = eventually_default_seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
