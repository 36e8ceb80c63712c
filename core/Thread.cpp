/*
 * Runs thread bodies through _beginthreadex with a heap record naming the body. The trampoline
 * calls the body and then deletes the record, and start_with_record deletes it only when no thread
 * was made, so each record is freed once.
 */
#include "core/Thread.h"

#include <new>

std::atomic<uint8_t> app_running{1};

unsigned WINAPI thread_start(void* record) {
    ThreadStartRecord* start = static_cast<ThreadStartRecord*>(record);
    start->function(start->argument);
    // The record lives until the body returns; a body that never returns keeps it for the thread's
    // life.
    delete start;
    return 0;
}

unsigned WINAPI thread_start_without_argument(void* record) {
    ThreadStartRecordWithoutArgument* start =
        static_cast<ThreadStartRecordWithoutArgument*>(record);
    start->function();
    delete start;
    return 0;
}

namespace {

// Memory running out is one more way for a thread not to start.
template <typename Record>
HANDLE start_with_record(Record* record, unsigned(WINAPI* entry)(void*)) {
    if (!record) return nullptr;
    unsigned id = 0;
    HANDLE thread = nullptr;
    try {
        thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, entry, record, 0, &id));
    } catch (const std::bad_alloc&) {
        thread = nullptr;
    }
    if (!thread) delete record;  // the trampoline never ran
    return thread;
}

}  // namespace

HANDLE launch_thread(void (*body)(void* argument), void* argument) {
    // A failed nothrow new gives null, which start_with_record turns into a null handle without
    // starting anything.
    return start_with_record(new (std::nothrow) ThreadStartRecord{body, argument}, thread_start);
}

HANDLE launch_thread(void (*body)()) {
    return start_with_record(new (std::nothrow) ThreadStartRecordWithoutArgument{body},
                             thread_start_without_argument);
}
