// The kernel calls when memory has run out: a creating call fails with its
// failure result, and a thread that ends meanwhile still ends cleanly.
#include <process.h>
#include <windows.h>

#include "tests/core/AllocationLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A started thread that takes a mutex, says so, and ends holding it once
// told to.
struct Holder {
    // The mutex starts unowned, and both events reset themselves once a single wait is satisfied;
    // the destructor closes all three handles, so a Holder must outlive the thread that uses it.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE holding = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE end = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ~Holder() {
        CloseHandle(mutex);
        CloseHandle(holding);
        CloseHandle(end);
    }
};

// Takes the mutex and returns without releasing it, so the thread ends as the mutex's owner and
// the system marks the mutex abandoned.
unsigned WINAPI hold_until_told(void* argument) {
    Holder* holder = static_cast<Holder*>(argument);
    WaitForSingleObject(holder->mutex, INFINITE);
    SetEvent(holder->holding);
    WaitForSingleObject(holder->end, INFINITE);
    return 0;
}

unsigned WINAPI count_start(void* argument) {
    static_cast<std::atomic<int>*>(argument)->fetch_add(1);
    return 0;
}

}  // namespace

TEST(KernelMemoryLimit, AThreadEndingWithNoMemoryLeftStillAbandonsItsMutexes) {
    Holder holder;
    ASSERT_NE(holder.mutex, nullptr);
    uintptr_t thread = _beginthreadex(nullptr, 0, hold_until_told, &holder, 0, nullptr);
    ASSERT_NE(thread, 0u);
    // Waiting here guarantees the thread already owns the mutex before the limit begins, so only
    // its exit happens under the limit.
    ASSERT_EQ(WaitForSingleObject(holder.holding, INFINITE), WAIT_OBJECT_0);
    DWORD ended;
    DWORD next_take;
    {
        AllocationLimit nothing(0);
        SetEvent(holder.end);
        // Both results are stored inside the block, so they show what happened while the limit
        // object was alive; the checks run after it is gone.
        ended = WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
        // A zero timeout returns at once; WAIT_ABANDONED still hands ownership to this thread,
        // which is why the ReleaseMutex below must succeed.
        next_take = WaitForSingleObject(holder.mutex, 0);
    }
    EXPECT_EQ(ended, WAIT_OBJECT_0);
    EXPECT_EQ(next_take, WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(holder.mutex));
    CloseHandle(reinterpret_cast<HANDLE>(thread));
}

TEST(KernelMemoryLimit, CreatingCallsFailAndTheTableStaysUsable) {
    std::atomic<int> started_routines{0};
    HANDLE mutex;
    HANDLE event;
    HANDLE file;
    uintptr_t thread;
    {
        AllocationLimit nothing(0);
        // TRUE asks for initial ownership, so the call must create the mutex and take it at once.
        mutex = CreateMutexA(nullptr, TRUE, nullptr);
        event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        file = CreateFileA("/dev/null", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        thread = _beginthreadex(nullptr, 0, count_start, &started_routines, 0, nullptr);
    }
    EXPECT_EQ(mutex, nullptr);
    EXPECT_EQ(event, nullptr);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(thread, 0u);
    // The counter stays 0 only if count_start never ran, which shows the failed creation started
    // no routine.
    EXPECT_EQ(started_routines.load(), 0);

    // With memory back, the same calls work as before.
    mutex = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    // A new, unowned mutex is taken at once even with a zero timeout.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
    thread = _beginthreadex(nullptr, 0, count_start, &started_routines, 0, nullptr);
    ASSERT_NE(thread, 0u);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE), WAIT_OBJECT_0);
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    EXPECT_EQ(started_routines.load(), 1);
}

TEST(KernelMemoryLimit, NamingAnotherThreadThroughItsPseudoHandleFails) {
    // A thread the layer did not start gets its object on first use.
    HANDLE asked = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE answered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Both start at success values, so the failure checks below can only pass if the calls on the
    // other thread really failed.
    BOOL priority_set = TRUE;
    DWORD self_wait = WAIT_OBJECT_0;
    std::thread other([&] {
        WaitForSingleObject(asked, INFINITE);
        priority_set = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
        // GetCurrentThread returns a pseudo handle that names the calling thread.
        self_wait = WaitForSingleObject(GetCurrentThread(), 0);
        SetEvent(answered);
    });
    {
        AllocationLimit nothing(0);
        SetEvent(asked);
        // The wait keeps the limit alive until the other thread has made both calls.
        WaitForSingleObject(answered, INFINITE);
    }
    // Joining only after the block makes sure the other thread has written both results before
    // they are read.
    other.join();
    EXPECT_FALSE(priority_set);
    EXPECT_EQ(self_wait, WAIT_FAILED);
    CloseHandle(asked);
    CloseHandle(answered);
}
