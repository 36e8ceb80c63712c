// What the kernel's sources share: the objects behind handles and the one
// table that names them. A handle is a number looked up in that table; the
// objects are shared, so a wait in progress keeps its object alive even when
// another thread closes the handle meanwhile. Lock order: the handle table,
// then one object's lock.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace kernel_layer {

// Each object's state is guarded by its own lock and announced on its own
// condition.
struct Object {
    virtual ~Object() = default;
    std::mutex lock;
    std::condition_variable changed;
};

// A new object for a handle; null when memory has run out, which the
// creating calls report as their own failure rather than throwing into the
// engine's threads.
template <typename T, typename... Arguments>
std::shared_ptr<T> make_object(Arguments&&... arguments) noexcept {
    try {
        return std::make_shared<T>(std::forward<Arguments>(arguments)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Enters the object in the table under a new handle value; null when memory
// has run out (the object is then let go).
HANDLE add_handle(std::shared_ptr<Object> object) noexcept;
// The object a handle names, kept alive for the caller; null for a closed or
// unknown handle.
std::shared_ptr<Object> find_handle(HANDLE handle);

}  // namespace kernel_layer
