// The kernel calls on real threads.
#include <process.h>
#include <windows.h>

#include "tests/core/eventually.h"
#include "win32/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts routine(argument) with _beginthreadex; the test fails when it can't.
HANDLE start(unsigned(WINAPI* routine)(void*), void* argument, unsigned* id = nullptr) {
    // _beginthreadex returns 0 when it fails. The EXPECT only records that failure, and the caller
    // still gets a null HANDLE back and carries on.
    uintptr_t thread = _beginthreadex(nullptr, 0, routine, argument, 0, id);
    EXPECT_NE(thread, 0u);
    return reinterpret_cast<HANDLE>(thread);
}

// A thread that waits for the test to open the gate (an event), then counts.
struct Gate {
    // Auto-reset (second argument FALSE) and initially unset. A set lets one waiter through and
    // the event is unset again, which SetWakesOneWaitingThread counts on.
    HANDLE open = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Atomic because the gate's threads add to it while the test thread reads it.
    std::atomic<int> passed{0};
    ~Gate() { CloseHandle(open); }
};

// Thread routine for Gate: it blocks on the event, then adds one to passed, so passed counts how
// many waits the sets let through.
unsigned WINAPI wait_at_gate(void* argument) {
    Gate* gate = static_cast<Gate*>(argument);
    WaitForSingleObject(gate->open, INFINITE);
    gate->passed.fetch_add(1);
    return 0;
}

// The counter runs at 10,000,000 ticks a second (0.1 us each), as RunsMonotonicallyAtTenMegahertz
// checks. A failed query is recorded as a test failure rather than ending the test.
int64_t counter() {
    LARGE_INTEGER now;
    EXPECT_TRUE(QueryPerformanceCounter(&now));
    return now.QuadPart;
}

}  // namespace

TEST(KernelThread, WaitReturnsOnceTheThreadHasEnded) {
    Gate gate;
    HANDLE thread = start(wait_at_gate, &gate);
    // The thread is held at the gate, so both the zero and the 30 ms wait time out, and nothing
    // has passed yet.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(thread, 30), WAIT_TIMEOUT);
    EXPECT_EQ(gate.passed.load(), 0);
    // Opening the gate is the only thing that lets the thread end. The infinite wait after it
    // returns once the thread has counted itself.
    SetEvent(gate.open);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(gate.passed.load(), 1);
    // An ended thread stays signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(KernelThread, ClosingTheHandleOfARunningThreadLetsItFinish) {
    Gate gate;
    Gate finished;
    struct Pair {
        Gate* gate;
        Gate* finished;
    } pair{&gate, &finished};
    HANDLE thread = start(
        [](void* argument) -> unsigned {
            Pair* p = static_cast<Pair*>(argument);
            WaitForSingleObject(p->gate->open, INFINITE);
            SetEvent(p->finished->open);
            return 0;
        },
        &pair);
    // The handle is closed while the thread still blocks at the gate. The handle stops working at
    // once (WAIT_FAILED), but the thread itself runs on.
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
    SetEvent(gate.open);
    // Only the thread sets finished, after it passed the gate. So this wait returning shows it ran
    // to its end with its handle already closed.
    EXPECT_EQ(WaitForSingleObject(finished.open, INFINITE), WAIT_OBJECT_0);
}

TEST(KernelThread, IdsAreDistinctAndReportedToTheStarter) {
    std::atomic<DWORD> seen{0};
    unsigned id = 0;
    HANDLE thread = start(
        [](void* argument) -> unsigned {
            // The thread stores its own id. The starter reads it only after waiting for the
            // thread's end, so the store is complete.
            static_cast<std::atomic<DWORD>*>(argument)->store(GetCurrentThreadId());
            return 0;
        },
        &seen, &id);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(seen.load(), id);
    EXPECT_NE(GetCurrentThreadId(), id);
    // The id a thread reads for itself stays the same from call to call.
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
}

TEST(KernelThread, UnsupportedStartArgumentsFail) {
    Gate gate;
    unsigned id = 7;
    EXPECT_EQ(_beginthreadex(nullptr, 0, wait_at_gate, &gate, 4 /* suspended */, &id), 0u);
    // A non-null security-attributes pointer (here just any address) is refused, and so is a null
    // routine below.
    EXPECT_EQ(_beginthreadex(&gate, 0, wait_at_gate, &gate, 0, &id), 0u);
    EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, &gate, 0, &id), 0u);
    // None of the failed starts wrote the id: the 7 put in first is still there.
    EXPECT_EQ(id, 7u);
}

TEST(KernelThread, PriorityIsRecordedOnly) {
    Gate gate;
    HANDLE thread = start(wait_at_gate, &gate);
    // A new thread reads as normal priority. The set value is stored and read back through
    // testing_thread_priority, while the thread is still held at its gate.
    EXPECT_EQ(testing_thread_priority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(testing_thread_priority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    SetEvent(gate.open);
    WaitForSingleObject(thread, INFINITE);
    // From here on, thread is a closed handle; the loop below reuses it as a bad one.
    CloseHandle(thread);

    // The pseudo-handle names the calling thread.
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), 2));
    // A fresh std::thread still reads normal priority, so the 2 set through the pseudo-handle
    // belongs to the calling thread only.
    EXPECT_EQ(testing_thread_priority(GetCurrentThread()), 2);
    std::thread other(
        [] { EXPECT_EQ(testing_thread_priority(GetCurrentThread()), THREAD_PRIORITY_NORMAL); });
    other.join();

    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Null, the thread handle closed above, and a live event (wrong kind) are all refused. Reading
    // their priority gives THREAD_PRIORITY_ERROR_RETURN.
    for (HANDLE bad : {HANDLE(nullptr), thread, event}) {
        EXPECT_FALSE(SetThreadPriority(bad, 1));
        EXPECT_EQ(testing_thread_priority(bad), THREAD_PRIORITY_ERROR_RETURN);
    }
    CloseHandle(event);
}

TEST(KernelMutex, IsRecursiveForItsOwner) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_FALSE(ReleaseMutex(mutex));  // nobody owns it yet
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    // The owner's second wait succeeds at once and raises its hold count to two.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);

    // Held twice: another thread gets it only after both releases.
    std::atomic<DWORD> result{WAIT_FAILED};
    // Each try runs on a new thread that is joined before returning, so result is final when read.
    // The thread releases what it got, leaving ownership as it was.
    auto try_take = [&](DWORD milliseconds) {
        std::thread other([&] {
            result = WaitForSingleObject(mutex, milliseconds);
            if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
        });
        other.join();
        return result.load();
    };
    // Trace: held twice, so the try times out. After one release it is held once, and a 20 ms try
    // still times out. After the second release it is free, so a third release fails and another
    // thread takes it.
    EXPECT_EQ(try_take(0), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(try_take(20), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(try_take(0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(KernelMutex, ReleaseByANonOwnerFails) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);  // owned by this thread
    std::atomic<BOOL> released{TRUE};
    // The other thread never waited on the mutex, so it is no owner and its release must fail.
    std::thread other([&] { released = ReleaseMutex(mutex); });
    other.join();
    EXPECT_FALSE(released.load());
    // The owner's own release still works after the refused one.
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(KernelMutex, WaiterTakesItWhenTheOwnerReleases) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    Gate tried;
    std::atomic<DWORD> first_try{WAIT_FAILED};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] {
        // This zero-timeout try comes while the main thread holds the mutex. The tried event tells
        // the main thread the try is over before it checks first_try.
        first_try = WaitForSingleObject(mutex, 0);
        SetEvent(tried.open);
        result = WaitForSingleObject(mutex, INFINITE);
        // Released again so the mutex is free when the main thread closes it.
        ReleaseMutex(mutex);
    });
    WaitForSingleObject(tried.open, INFINITE);
    EXPECT_EQ(first_try.load(), WAIT_TIMEOUT);
    // Held here, so the waiter cannot have it yet, however long it waited.
    EXPECT_EQ(result.load(), WAIT_FAILED);
    // This release hands the mutex to the waiter. The join after it makes sure result has been
    // written.
    ReleaseMutex(mutex);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    CloseHandle(mutex);
}

TEST(KernelMutex, EndingWhileHoldingItAbandonsIt) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE thread = start(
        [](void* argument) -> unsigned {
            HANDLE m = static_cast<HANDLE>(argument);
            WaitForSingleObject(m, INFINITE);
            // A recursive second wait: the thread ends with a hold count of two.
            WaitForSingleObject(m, INFINITE);
            return 0;  // ends holding it twice
        },
        mutex);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    // The next waiter is told the mutex was abandoned and becomes its owner, whatever count the
    // dead thread held.
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_ABANDONED);
    // Now owned once by this thread, and no longer abandoned.
    EXPECT_TRUE(ReleaseMutex(mutex));
    // Trace: one release succeeds and the second fails. So ownership restarts at one rather than
    // taking over the ended thread's two.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST(KernelMutex, ExcludesOtherThreads) {
    struct Shared {
        HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
        int count = 0;  // guarded by mutex only
        int inside = 0;
        int overlaps = 0;
    } shared;
    auto body = [](void* argument) -> unsigned {
        Shared* s = static_cast<Shared*>(argument);
        for (int i = 0; i < 2000; ++i) {
            WaitForSingleObject(s->mutex, INFINITE);
            // inside counts threads between the wait and the release. Any value but 1 after the
            // increment means two threads were inside together.
            if (++s->inside != 1) ++s->overlaps;
            // count is a plain int. Without the exclusion, concurrent increments could be lost and
            // the total would fall short.
            ++s->count;
            --s->inside;
            ReleaseMutex(s->mutex);
        }
        return 0;
    };
    std::vector<HANDLE> threads;
    for (int i = 0; i < 4; ++i) threads.push_back(start(body, &shared));
    for (HANDLE thread : threads) {
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        CloseHandle(thread);
    }
    // 4 threads times 2000 rounds each.
    EXPECT_EQ(shared.count, 8000);
    EXPECT_EQ(shared.overlaps, 0);
    CloseHandle(shared.mutex);
}

TEST(KernelEvent, AutoResetLetsOneWaitThroughPerSet) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(SetEvent(event));  // sets do not accumulate
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // The successful wait reset the event, so the next zero wait times out.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);

    // Created already set (TRUE), auto-reset: the first wait takes the signal and the second finds
    // none.
    HANDLE initially_set = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(initially_set, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(initially_set, 0), WAIT_TIMEOUT);
    CloseHandle(initially_set);

    // Manual reset (second argument TRUE): waits leave it set, so both zero waits succeed.
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    CloseHandle(manual);
}

TEST(KernelEvent, SetWakesOneWaitingThread) {
    Gate gate;
    // Both threads wait on the same auto-reset event before the single set.
    std::vector<HANDLE> threads{start(wait_at_gate, &gate), start(wait_at_gate, &gate)};
    SetEvent(gate.open);
    // Polls until one of the two threads has passed the gate.
    ASSERT_TRUE(eventually([&] { return gate.passed.load() > 0; }));
    // An auto-reset event lets exactly one of the two through: the one that
    // passed took the signal with it, and the other waits on.
    EXPECT_EQ(WaitForSingleObject(gate.open, 0), WAIT_TIMEOUT);
    // The one that passed ends; the other is blocked in its wait, with the
    // signal gone, and so cannot pass (a set that woke both would end both).
    ASSERT_TRUE(eventually([&] {
        int ended = 0;
        int waiting = 0;
        for (HANDLE thread : threads) {
            // Counts threads that have ended. testing_thread_waiting counts those blocked in a
            // wait.
            ended += WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
            waiting += testing_thread_waiting(thread);
        }
        // Exactly one has ended and the other is still seen blocked in its wait.
        return ended == 1 && waiting == 1;
    }));
    EXPECT_EQ(gate.passed.load(), 1);
    // A second set releases the remaining thread, so both end and passed reaches 2.
    SetEvent(gate.open);
    for (HANDLE thread : threads) {
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        CloseHandle(thread);
    }
    EXPECT_EQ(gate.passed.load(), 2);
}

TEST(KernelHandles, BadHandlesFail) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(mutex));
    // A second close of the same handle fails.
    EXPECT_FALSE(CloseHandle(mutex));
    HANDLE unknown = reinterpret_cast<HANDLE>(uintptr_t(0x12345678));
    // Null, a closed handle and a value handed out by no create call are refused by every call,
    // whether the wait is zero or infinite.
    for (HANDLE bad : {HANDLE(nullptr), mutex, unknown}) {
        EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
        EXPECT_EQ(WaitForSingleObject(bad, INFINITE), WAIT_FAILED);
        EXPECT_FALSE(ReleaseMutex(bad));
        EXPECT_FALSE(SetEvent(bad));
    }
    // Calls meant for another kind of object.
    EXPECT_FALSE(ReleaseMutex(event));
    HANDLE other_mutex = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_FALSE(SetEvent(other_mutex));
    // A new object never takes over a closed handle's value.
    EXPECT_NE(other_mutex, mutex);
    CloseHandle(other_mutex);
    CloseHandle(event);
    // Named objects are not supported.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "name"), nullptr);
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "name"), nullptr);
}

TEST(KernelHandles, ClosingWhileAnotherThreadWaitsIsSafe) {
    struct Shared {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        // Starts at a value different from WAIT_TIMEOUT and WAIT_FAILED, so the final check can
        // only pass on what the wait actually stored.
        std::atomic<DWORD> result{WAIT_FAILED - 1};
    } shared;
    HANDLE waiter = start(
        [](void* argument) -> unsigned {
            Shared* s = static_cast<Shared*>(argument);
            // The event is never set, so the wait can only end by its 1000 ms timeout, which also
            // bounds the test.
            s->result = WaitForSingleObject(s->event, 1000);
            return 0;
        },
        &shared);
    // The close meets the wait under way.
    ASSERT_TRUE(eventually([&] { return testing_thread_waiting(waiter); }));
    CloseHandle(shared.event);
    // Waiting for the thread to end makes sure result has been stored before it is read.
    EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
    CloseHandle(waiter);
    // The wait keeps its object and times out. Nothing else may happen (run
    // under the sanitizers: no use of the freed object).
    EXPECT_EQ(shared.result.load(), WAIT_TIMEOUT);
}

TEST(KernelSleep, WaitsAtLeastTheTimeGiven) {
    auto before = std::chrono::steady_clock::now();
    Sleep(25);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(25));
    Sleep(0);
}

// Tests that switch the manual clock on leave it off again.
class KernelClock : public ::testing::Test {
protected:
    // TearDown runs even after a failed assertion, so a manual clock never carries over into later
    // tests.
    void TearDown() override { testing_set_manual_clock(false); }
};

TEST_F(KernelClock, TimeOutsUseRealTimeEvenOnTheManualClock) {
    testing_set_manual_clock(true);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    auto before = std::chrono::steady_clock::now();
    // With the manual clock on, the counter stands still, yet the wait still ends after 25 ms of
    // real time, measured with steady_clock.
    EXPECT_EQ(WaitForSingleObject(event, 25), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(25));
    CloseHandle(event);
}

TEST(KernelPerformanceCounter, RunsMonotonicallyAtTenMegahertz) {
    LARGE_INTEGER frequency;
    EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 10000000);
    int64_t before = counter();
    Sleep(20);
    int64_t after = counter();
    // At least the 20 ms slept, in 0.1 us ticks.
    EXPECT_GE(after - before, 200000);
    // A thousand successive reads must never go down.
    for (int i = 0; i < 1000; ++i) {
        int64_t next = counter();
        EXPECT_GE(next, after);
        after = next;
    }
}

TEST(KernelPerformanceCounter, FrequencyFailureCanBeInjected) {
    testing_fail_performance_frequency(true);
    LARGE_INTEGER frequency;
    frequency.QuadPart = 5;
    EXPECT_FALSE(QueryPerformanceFrequency(&frequency));
    // A failed query writes zero into its output: the 5 put in first becomes 0.
    EXPECT_EQ(frequency.QuadPart, 0);
    // Switched back off so later tests get a working frequency.
    testing_fail_performance_frequency(false);
    EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
}

TEST_F(KernelClock, StandsStillAndStepsExactly) {
    testing_set_manual_clock(true);
    int64_t start = counter();
    Sleep(15);
    // Sleep does not move the manual clock.
    EXPECT_EQ(counter(), start);
    testing_advance_clock_ms(16);
    // 16 ms times 10,000 ticks per ms is 160000 ticks.
    EXPECT_EQ(counter(), start + 160000);
    testing_advance_clock_ms(0.00004);  // below half a tick
    EXPECT_EQ(counter(), start + 160000);
    // 0.00004 ms is 0.4 of a tick and rounds away; 0.00006 ms is 0.6 of a tick and rounds to one.
    testing_advance_clock_ms(0.00006);  // rounds to one tick
    EXPECT_EQ(counter(), start + 160001);
    // Negative, zero and NaN steps leave the counter where it was.
    for (double ignored : {-5.0, 0.0, std::nan("")}) testing_advance_clock_ms(ignored);
    EXPECT_EQ(counter(), start + 160001);
}

TEST_F(KernelClock, SaturatesInsteadOfOverflowing) {
    // In a child process: the clock stays at its end for good.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 1e300 ms is far past INT64_MAX ticks, so the counter pins at INT64_MAX. It stays there after
    // a further step and after switching off, and the exit code is 0 only if all three reads are
    // at the end.
    EXPECT_EXIT(
        {
            testing_set_manual_clock(true);
            testing_advance_clock_ms(1e300);
            bool at_end = counter() == INT64_MAX;
            testing_advance_clock_ms(1);
            at_end = at_end && counter() == INT64_MAX;
            testing_set_manual_clock(false);
            Sleep(1);
            std::exit(at_end && counter() == INT64_MAX ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(KernelClock, SwitchingOffNeverRunsBackwards) {
    testing_set_manual_clock(true);
    int64_t manual = counter();
    // 60000 ms is 600,000,000 ticks.
    testing_advance_clock_ms(60000);  // a minute ahead of real time
    testing_set_manual_clock(false);
    int64_t resumed = counter();
    // After switching off, the counter resumes from at least the manual value instead of falling
    // back to real time.
    EXPECT_GE(resumed, manual + 600000000);
    Sleep(10);
    // 10 ms is 100000 ticks, so the counter is moving again.
    EXPECT_GE(counter() - resumed, 100000);  // running again
    // Advancing does nothing while it is off.
    int64_t before = counter();
    testing_advance_clock_ms(60000);
    // A step taken while the clock is off would add 600,000,000 ticks. The reading stays below
    // that, so the step was ignored.
    EXPECT_LT(counter() - before, 600000000);
}

TEST_F(KernelClock, IsSafeToStepFromSeveralThreads) {
    testing_set_manual_clock(true);
    int64_t start = counter();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                testing_advance_clock_ms(1);
                // Reads are mixed in with the steps so that reading and stepping overlap across
                // threads.
                counter();
            }
        });
    for (auto& thread : threads) thread.join();
    // 4 threads times 500 steps of 1 ms, at 10,000 ticks per ms, is 20,000,000 ticks. Equality
    // shows no step was lost.
    EXPECT_EQ(counter(), start + 4 * 500 * 10000);
}

namespace {

HANDLE open_for_reading(const std::string& path) {
    // Opens only an existing path and returns INVALID_HANDLE_VALUE when it cannot, which the tests
    // compare against.
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

TEST(KernelFile, ReadsARegularFileThroughItsHandle) {
    // The process id in the name keeps runs that happen at the same time apart.
    const std::string path = std::filesystem::temp_directory_path() /
                             ("quillfen-kernel-file-" + std::to_string(getpid()));
    std::ofstream(path, std::ios::binary) << "0123456789";
    HANDLE file = open_for_reading(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::filesystem::remove(path);  // the open file stays readable
    EXPECT_EQ(GetFileType(file), FILE_TYPE_DISK);
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 10);
    char bytes[16] = {};
    // Preset to 99 so a read that left the count unwritten would show.
    DWORD read = 99;
    EXPECT_TRUE(ReadFile(file, bytes, 4, &read, nullptr));
    EXPECT_EQ(std::string(bytes, read), "0123");
    // Past the end: only what is left, then nothing, and still success.
    EXPECT_TRUE(ReadFile(file, bytes, 16, &read, nullptr));
    EXPECT_EQ(std::string(bytes, read), "456789");
    EXPECT_TRUE(ReadFile(file, bytes, 16, &read, nullptr));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(CloseHandle(file));
    // Once closed, the handle has no file type and reads from it fail.
    EXPECT_EQ(GetFileType(file), FILE_TYPE_UNKNOWN);
    EXPECT_FALSE(ReadFile(file, bytes, 1, &read, nullptr));
}

TEST(KernelFile, TellsWhatWasOpenedWithoutWaitingForIt) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("quillfen-kernel-fifo-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO with no writer opens at once; it is a pipe, not a disk file.
    HANDLE pipe = open_for_reading(fifo);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(pipe), FILE_TYPE_PIPE);
    CloseHandle(pipe);
    HANDLE device = open_for_reading("/dev/null");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(device), FILE_TYPE_CHAR);
    CloseHandle(device);
    // A directory, a missing path and unsupported arguments open nothing.
    EXPECT_EQ(open_for_reading(folder.string()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(open_for_reading((folder / "missing").string()), INVALID_HANDLE_VALUE);
    // No access asked for (0 instead of GENERIC_READ) is refused, and so is a null path below.
    EXPECT_EQ(CreateFileA(fifo.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // Other kinds of handle are no files.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_EQ(GetFileType(mutex), FILE_TYPE_UNKNOWN);
    LARGE_INTEGER size{};
    EXPECT_FALSE(GetFileSizeEx(mutex, &size));
    CloseHandle(mutex);
    std::filesystem::remove_all(folder);
}

TEST(KernelProcess, WritingIntoAPipeWithoutReaderFailsAndGoesOn) {
    // A program whose output goes to a reader that has gone (quillfen | true)
    // gets an error for the write and lives on.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Closing the read end leaves the pipe with no reader.
    close(ends[0]);
    errno = 0;
    // The process has to live on to check errno here, so a write that ended it would fail the run
    // instead.
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
}

TEST(KernelProcess, EveryThreadAllocatesFromTheOneHeap) {
    // Left to itself, glibc gives a new thread an arena of its own at its
    // first allocation; what a thread frees then stays in that arena.
    std::thread([] {
        // The new thread's first allocation is the one where glibc would otherwise set up an arena
        // for that thread.
        std::vector<char> block(256);
        block[0] = 1;
    }).join();
    char* report = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&report, &size);
    ASSERT_NE(stream, nullptr);
    // malloc_info writes XML with one <heap nr=...> element per arena, which the loop below
    // counts.
    malloc_info(0, stream);
    std::fclose(stream);
    const std::string text(report, size);
    std::free(report);
    int heaps = 0;
    for (size_t at = text.find("<heap nr="); at != std::string::npos;
         at = text.find("<heap nr=", at + 1))
        ++heaps;
    // Exactly one heap means the thread's allocation came from the main arena.
    EXPECT_EQ(heaps, 1) << text;
}
