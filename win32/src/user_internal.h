// What the window half's sources share: the thread queues, the window
// records and the one lock that guards them.
//
// Locking: everything below is guarded by user_state().lock, except the
// immutable parts noted. The lock is never held while a window procedure
// runs, nor across a call that can wait for another thread or for another
// process: an SDL call that asks the display server (a window's state, the
// pointer) or sends it something (pushing an event, which on X wakes the
// window thread through the server). Under the lock, SDL is asked only what
// it keeps itself (the ticks, the modifier keys). So a procedure may call
// any function of this half, and a slow display server holds up only the
// thread that asked it.
// Lock order: the GDI half's lock (gdi.cpp) before this one; nothing else is
// taken while this one is held.
#pragma once

#include <windows.h>

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The window half's own names, kept apart from the other parts of the layer.
namespace window_layer {

// A message sent from another thread, or a call handed to the window
// thread: run by the queue's owner, answered with its result.
struct Delivery {
    std::function<LRESULT()> action;
    LRESULT result = 0;
    bool done = false;  // answered: run, or dropped because the pump ended
};

struct ThreadQueue {
    std::thread::id owner;  // immutable
    bool window_thread = false;
    std::deque<MSG> posted;
    std::deque<MSG> input;  // platform events made into messages
    std::deque<std::shared_ptr<Delivery>> sent;
    bool quit = false;
    int quit_code = 0;
    bool ended = false;
    // Counts every message posted or sent to the queue, so a waiting thread
    // sees what arrived after its last look.
    uint64_t arrivals = 0;
    // A wake-up event is in SDL's queue and not yet taken (window thread).
    bool wake_pending = false;
    // A thread other than the window thread waits here in GetMessageA.
    std::condition_variable changed;
};

struct WindowClass {
    std::string name;
    HINSTANCE instance;
    WNDPROC procedure;
};

// What SDL was last given for a window, so only changes are applied.
struct AppliedWindow {
    POINT origin;
    int width;
    int height;
    bool bordered;
    bool visible;
    bool minimised;
    std::string title;
};

struct WindowRecord {
    HWND handle;                         // immutable
    SDL_Window* sdl;                     // immutable
    Uint32 sdl_id;                       // immutable
    std::shared_ptr<ThreadQueue> queue;  // immutable: the window thread's
    WNDPROC procedure;                   // immutable
    DWORD style;
    LONG_PTR user_data = 0;
    std::string title;
    // The client area: origin in screen pixels, size.
    POINT origin;
    int width;
    int height;
    bool visible;
    bool minimised = false;
    bool focused;
    bool destroying = false;
    // What SDL was last given, or last reported: a report equal to it is
    // the echo of the program's own request, any other a change made by the
    // user or the window manager.
    AppliedWindow applied;
    // The client size and state WM_SIZE last reported.
    int notified_width;
    int notified_height;
    bool notified_minimised = false;
};

struct RawRecord {
    uint64_t serial = 0;
    RAWINPUT data{};
};

struct UserState {
    std::mutex lock;
    // Signalled whenever a Delivery is answered.
    std::condition_variable answered;
    std::vector<WindowClass> classes;
    std::map<uintptr_t, std::unique_ptr<WindowRecord>> windows;
    uintptr_t next_handle = 1;
    // The window thread's queue; null until a thread claims video.
    std::shared_ptr<ThreadQueue> window_queue;
    Uint32 wake_event = 0;
    DEVMODEA display{};
    bool display_known = false;

    POINT cursor{};
    // Where the layer last moved the pointer, until the display server
    // reports it there: that report is no motion of the mouse, whatever
    // other reports came in between.
    bool warp_pending = false;
    POINT warp_target{};
    int cursor_count = 0;
    // The rectangle ClipCursor was last given (screen pixels), if any.
    bool clip_asked = false;
    RECT asked_clip{};
    // The confinement in force: the part of the asked rectangle that lies
    // on the screen; none when they do not meet.
    bool clipped = false;
    RECT clip{};
    // The screen's bounds as the window thread last read them.
    bool screen_known = false;
    RECT screen{};
    bool screen_saver = true;

    bool raw_registered = false;
    DWORD raw_flags = 0;
    HWND raw_target = NULL;
    static constexpr int raw_kept = 256;
    RawRecord raw[raw_kept];
    uint64_t raw_serial = 0;
};

// Lives for the whole process (never destroyed, so threads still running at
// exit find it).
UserState& user_state();

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> own_queue();
// With the lock held: the live record of a handle, or null.
WindowRecord* find_window(HWND window);
WindowRecord* find_sdl_window(Uint32 sdl_id);
// With the lock held: counts an arrival for the queue and wakes its owner
// if it waits on the queue. The window thread waits in SDL instead: the
// wake-up event to push for it is returned (0: none), for push_wake once the
// lock is released.
Uint32 wake(ThreadQueue& queue);
// Without the lock: pushes the wake-up event wake returned.
void push_wake(ThreadQueue& queue, Uint32 wake_event);
// Runs the action on the queue's owner thread and returns its result: at
// once when the caller is the owner (or there is no queue), else handed over
// and waited for; 0 when the owner's pump has ended.
LRESULT run_on(const std::shared_ptr<ThreadQueue>& queue, std::function<LRESULT()> action);
// The same on the window thread (directly when there is none yet).
LRESULT run_on_window_thread(std::function<LRESULT()> action);
// Calls the window's procedure on the calling thread; 0 for a dead window.
LRESULT call_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Starts SDL video on the calling thread, which becomes the window thread.
// True when the caller is (now) the window thread.
bool claim_window_thread();
// Window thread: gives SDL the window's state, then sends WM_SIZE when the
// client size or the minimised state changed since the last report.
void apply_window(HWND window);
// With the lock held: the WM_SIZE that reports the window's client size and
// minimised state when either changed since the last report (which this
// one becomes); false when nothing changed. Whoever changed the size, the
// program or the user, reports it through here.
bool take_size_change(WindowRecord& record, MSG* size);
// Hands apply_window for the window to its thread and waits for it.
void apply_window_on_its_thread(HWND window);
// Window thread, without the lock: moves the pointer to (x, y) on the screen.
void warp_cursor(int x, int y);
// With the lock held: the confinement in force from the rectangle asked
// for and the screen's bounds.
void settle_clip(UserState& state);
// Window thread: the cursor's confinement and visibility and the screen
// saver's state to SDL (the screen's bounds read anew). False when the
// display server refused a request.
bool apply_system_state();
// With the lock held: the platform event made into messages (window thread).
void translate_event(const SDL_Event& event);

// Screen geometry in 64 bits, saturated to the 32-bit range on the way back.
LONG saturate(int64_t value);
inline LPARAM make_lparam(int low, int high) {
    return static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(high)) << 16) |
                               static_cast<WORD>(low));
}

}  // namespace window_layer
