// Kernel objects on the C++ thread library: the handle table, threads,
// mutexes, events, sleeping and the performance counter (the files are in
// files.cpp).
#include <windows.h>

#include "kernel_objects.h"
#include "seams.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

using kernel_layer::add_handle;
using kernel_layer::find_handle;
using kernel_layer::make_object;
using kernel_layer::Object;

namespace {

struct ThreadObject : Object {
    explicit ThreadObject(DWORD thread_id) : id(thread_id) {}
    const DWORD id;
    bool ended = false;
    // Set while the thread is blocked in a wait (for layer_thread_waiting).
    std::atomic<bool> waiting{false};
};

struct MutexObject : Object {
    DWORD owner = 0;  // thread id, 0 = free
    uint64_t depth = 0;
    bool abandoned = false;
};

struct EventObject : Object {
    bool manual_reset = false;
    bool signalled = false;
};

struct HandleTable {
    std::mutex lock;
    std::map<uintptr_t, std::shared_ptr<Object>> objects;
    // Multiples of 4 from here never meet the pseudo-handles near -1.
    uintptr_t next = 0x1000;
    // Objects of the threads not started by _beginthreadex, made when such a
    // thread names itself through the pseudo-handle; they live as long as
    // the process.
    std::vector<std::unique_ptr<ThreadObject>> other_threads;
};

// Never destroyed: threads still running while the process exits, and the
// static destructors of the engine, may still close their handles.
HandleTable& table() {
    static HandleTable* handles = new HandleTable;
    return *handles;
}

}  // namespace

namespace kernel_layer {

HANDLE add_handle(std::shared_ptr<Object> object) noexcept {
    if (!object) return nullptr;
    HandleTable& handles = table();
    std::lock_guard<std::mutex> guard(handles.lock);
    try {
        handles.objects.emplace(handles.next, std::move(object));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    uintptr_t value = handles.next;
    handles.next += 4;
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Object> find_handle(HANDLE handle) {
    HandleTable& handles = table();
    std::lock_guard<std::mutex> guard(handles.lock);
    auto found = handles.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (found == handles.objects.end()) return nullptr;
    return found->second;
}

}  // namespace kernel_layer

namespace {

HANDLE const current_thread_pseudo_handle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

std::atomic<DWORD> next_thread_id{1};
thread_local DWORD current_thread_id = 0;
// The calling thread's object; null until needed for a thread the layer did
// not start.
thread_local ThreadObject* current_thread = nullptr;

DWORD thread_id() {
    if (current_thread_id == 0) current_thread_id = next_thread_id.fetch_add(1);
    return current_thread_id;
}

// The thread object behind a handle or the pseudo-handle, kept alive for the
// caller; null for anything else, and for the pseudo-handle of a thread the
// layer did not start when memory has run out before its object was made.
std::shared_ptr<ThreadObject> find_thread(HANDLE handle) {
    if (handle == current_thread_pseudo_handle) {
        if (!current_thread) {
            HandleTable& handles = table();
            std::lock_guard<std::mutex> guard(handles.lock);
            try {
                handles.other_threads.push_back(std::make_unique<ThreadObject>(thread_id()));
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
            current_thread = handles.other_threads.back().get();
        }
        // Aliasing, not owning: the object outlives the calling thread's use.
        return std::shared_ptr<ThreadObject>(std::shared_ptr<void>(), current_thread);
    }
    return std::dynamic_pointer_cast<ThreadObject>(find_handle(handle));
}

// Waits on the object's condition until ready() holds; false on time-out.
// A thread the layer started is marked waiting while it blocks: the mark is
// set under the object's lock, so a change made after it is seen wakes the
// wait.
template <typename Ready>
bool wait_until_ready(std::unique_lock<std::mutex>& held, Object& object, DWORD milliseconds,
                      Ready ready) {
    if (ready()) return true;
    if (milliseconds == 0) return false;
    if (current_thread) current_thread->waiting.store(true);
    bool became_ready = true;
    if (milliseconds == INFINITE)
        object.changed.wait(held, ready);
    else
        became_ready =
            object.changed.wait_for(held, std::chrono::milliseconds(milliseconds), ready);
    if (current_thread) current_thread->waiting.store(false);
    return became_ready;
}

DWORD wait_mutex(MutexObject& mutex, DWORD milliseconds) {
    DWORD me = thread_id();
    std::unique_lock<std::mutex> held(mutex.lock);
    if (mutex.owner == me) {
        ++mutex.depth;
        return WAIT_OBJECT_0;
    }
    if (!wait_until_ready(held, mutex, milliseconds, [&] { return mutex.owner == 0; }))
        return WAIT_TIMEOUT;
    mutex.owner = me;
    mutex.depth = 1;
    bool was_abandoned = mutex.abandoned;
    mutex.abandoned = false;
    return was_abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

DWORD wait_event(EventObject& event, DWORD milliseconds) {
    std::unique_lock<std::mutex> held(event.lock);
    if (!wait_until_ready(held, event, milliseconds, [&] { return event.signalled; }))
        return WAIT_TIMEOUT;
    if (!event.manual_reset) event.signalled = false;
    return WAIT_OBJECT_0;
}

DWORD wait_thread(ThreadObject& thread, DWORD milliseconds) {
    std::unique_lock<std::mutex> held(thread.lock);
    if (!wait_until_ready(held, thread, milliseconds, [&] { return thread.ended; }))
        return WAIT_TIMEOUT;
    return WAIT_OBJECT_0;
}

// Frees every mutex the ending thread still holds, marked abandoned for its
// next taker. It allocates nothing, so a thread ends cleanly even when
// memory has run out; each mutex's lock is taken under the table's, in the
// table's lock order.
void abandon_mutexes(DWORD owner) noexcept {
    HandleTable& handles = table();
    std::lock_guard<std::mutex> guard(handles.lock);
    for (auto& entry : handles.objects) {
        auto mutex = dynamic_cast<MutexObject*>(entry.second.get());
        if (!mutex) continue;
        std::lock_guard<std::mutex> held(mutex->lock);
        if (mutex->owner != owner) continue;
        mutex->owner = 0;
        mutex->depth = 0;
        mutex->abandoned = true;
        mutex->changed.notify_all();
    }
}

}  // namespace

LayerSeams layer_seams;

int64_t layer_real_ticks() {
    using Tick = std::chrono::duration<int64_t, std::ratio<1, layer_ticks_per_second>>;
    return std::chrono::duration_cast<Tick>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

DWORD layer_thread_id(HANDLE thread) {
    std::shared_ptr<ThreadObject> found = find_thread(thread);
    return found ? found->id : 0;
}

bool layer_thread_waiting(HANDLE thread) {
    std::shared_ptr<ThreadObject> found = find_thread(thread);
    return found && found->waiting.load();
}

uintptr_t _beginthreadex(void* security, unsigned, unsigned(WINAPI* start_address)(void*),
                         void* arglist, unsigned initflag, unsigned* thrdaddr) {
    if (security || initflag != 0 || !start_address) return 0;
    DWORD id = next_thread_id.fetch_add(1);
    std::shared_ptr<ThreadObject> thread = make_object<ThreadObject>(id);
    HANDLE handle = add_handle(thread);
    if (!handle) return 0;
    try {
        std::thread([thread, id, start_address, arglist] {
            current_thread_id = id;
            current_thread = thread.get();
            start_address(arglist);
            abandon_mutexes(id);
            current_thread = nullptr;
            std::lock_guard<std::mutex> guard(thread->lock);
            thread->ended = true;
            thread->changed.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        CloseHandle(handle);
        return 0;
    } catch (const std::bad_alloc&) {
        CloseHandle(handle);
        return 0;
    }
    if (thrdaddr) *thrdaddr = id;
    return reinterpret_cast<uintptr_t>(handle);
}

BOOL CloseHandle(HANDLE object) {
    if (object == current_thread_pseudo_handle) return TRUE;
    HandleTable& handles = table();
    std::shared_ptr<Object> closed;  // freed outside the table's lock
    std::lock_guard<std::mutex> guard(handles.lock);
    auto found = handles.objects.find(reinterpret_cast<uintptr_t>(object));
    if (found == handles.objects.end()) return FALSE;
    closed = std::move(found->second);
    handles.objects.erase(found);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    if (object == current_thread_pseudo_handle) {
        std::shared_ptr<ThreadObject> self = find_thread(object);
        return self ? wait_thread(*self, milliseconds) : WAIT_FAILED;
    }
    std::shared_ptr<Object> found = find_handle(object);
    if (auto mutex = dynamic_cast<MutexObject*>(found.get()))
        return wait_mutex(*mutex, milliseconds);
    if (auto event = dynamic_cast<EventObject*>(found.get()))
        return wait_event(*event, milliseconds);
    if (auto thread = dynamic_cast<ThreadObject*>(found.get()))
        return wait_thread(*thread, milliseconds);
    return WAIT_FAILED;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name) {
    if (attributes || name) return nullptr;
    std::shared_ptr<MutexObject> mutex = make_object<MutexObject>();
    if (!mutex) return nullptr;
    if (initial_owner) {
        mutex->owner = thread_id();
        mutex->depth = 1;
    }
    return add_handle(std::move(mutex));
}

BOOL ReleaseMutex(HANDLE object) {
    auto mutex = std::dynamic_pointer_cast<MutexObject>(find_handle(object));
    if (!mutex) return FALSE;
    std::lock_guard<std::mutex> guard(mutex->lock);
    if (mutex->owner != thread_id()) return FALSE;
    if (--mutex->depth == 0) {
        mutex->owner = 0;
        mutex->changed.notify_all();
    }
    return TRUE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state,
                    LPCSTR name) {
    if (attributes || name) return nullptr;
    std::shared_ptr<EventObject> event = make_object<EventObject>();
    if (!event) return nullptr;
    event->manual_reset = manual_reset != FALSE;
    event->signalled = initial_state != FALSE;
    return add_handle(std::move(event));
}

BOOL SetEvent(HANDLE object) {
    auto event = std::dynamic_pointer_cast<EventObject>(find_handle(object));
    if (!event) return FALSE;
    std::lock_guard<std::mutex> guard(event->lock);
    event->signalled = true;
    event->changed.notify_all();
    return TRUE;
}

HANDLE GetCurrentThread() { return current_thread_pseudo_handle; }

DWORD GetCurrentThreadId() { return thread_id(); }

BOOL SetThreadPriority(HANDLE thread, int priority) {
    std::shared_ptr<ThreadObject> found = find_thread(thread);
    if (!found) return FALSE;
    if (auto observe = layer_seams.thread_priority.load(std::memory_order_acquire))
        observe(found->id, priority);
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (layer_fails(LayerFailure::performance_frequency)) {
        frequency->QuadPart = 0;
        return FALSE;
    }
    frequency->QuadPart = layer_ticks_per_second;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    int64_t (*source)() = layer_seams.counter.load(std::memory_order_acquire);
    count->QuadPart = source != nullptr ? source() : layer_real_ticks();
    return TRUE;
}
