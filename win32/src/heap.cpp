// The C runtime's heap on glibc's allocator.
//
// On the platform every thread allocates from the process's one heap. glibc
// instead gives a thread that meets another in the allocator an arena of its
// own, whose freed memory stays with that arena; the program's sound threads
// come and go with every stream and output, each taking an arena, and a long
// session grew by megabytes that way. So the process keeps one arena, set
// before main and so before any thread starts. Nothing calls into this: the
// layer's CMakeLists has every program that links the layer take it in (by
// this symbol).
#include <windows.h>

#include <malloc.h>

extern "C" [[maybe_unused]] const bool layer_one_heap_for_every_thread = [] {
    return mallopt(M_ARENA_MAX, 1) == 1;
}();

int _heapmin() {
    // Whole free pages at the heap's top and inside it go back to the
    // system; glibc's trim cannot fail.
    malloc_trim(0);
    return 0;
}
