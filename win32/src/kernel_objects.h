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

namespace kernel_layer {

// Each object's state is guarded by its own lock and announced on its own
// condition.
struct Object {
    virtual ~Object() = default;
    std::mutex lock;
    std::condition_variable changed;
};

// Enters the object in the table under a new handle value.
HANDLE add_handle(std::shared_ptr<Object> object);
// The object a handle names, kept alive for the caller; null for a closed or
// unknown handle.
std::shared_ptr<Object> find_handle(HANDLE handle);

}  // namespace kernel_layer
