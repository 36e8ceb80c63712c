// Injected platform events: they enter SDL's own event queue, so the layer
// translates them exactly as it does real input.
#include "win32/testing_user.h"

#include "user_internal.h"

#include <map>
#include <mutex>

using namespace window_layer;

namespace {

// The window's SDL id and client origin; id 0 for a dead handle.
Uint32 sdl_id_of(HWND window, POINT* origin = nullptr) {
    // The user layer's lock is held only while the record is read: the id and origin are copied
    // out, so no lock is held while the event is pushed.
    std::lock_guard<std::mutex> hold(user_state().lock);
    WindowRecord* record = find_window(window);
    // A handle with no record gives id 0, which every injector takes as a dead window and answers
    // with false.
    if (record == nullptr) return 0;
    if (origin != nullptr) *origin = record->origin;
    return record->sdl_id;
}

// Where the last injected motion left the pointer over each window (client
// pixels); injected clicks happen there.
struct Pointers {
    std::mutex lock;
    // Entries are added only by injected motion and stay for the handle from then on.
    std::map<HWND, POINT> at;
};

Pointers& pointers() {
    // Allocated once and never freed, so it is still there during static destruction.
    static Pointers* injected = new Pointers;
    return *injected;
}

// SDL_PushEvent returns 1 when the event was queued; 0 (filtered out) and negative values (errors)
// both become false.
bool push(SDL_Event& event) { return SDL_PushEvent(&event) == 1; }

// data1 and data2 carry the new size or position for a resize or a move and stay 0 for other
// window events.
bool push_window_event(HWND window, SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
    const Uint32 sdl_id = sdl_id_of(window);
    if (sdl_id == 0) return false;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = sdl_id;
    event.window.event = id;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return push(event);
}

}  // namespace

bool testing_inject_key(HWND window, const char* key_name, bool down, bool repeat, bool alt) {
    const Uint32 sdl_id = sdl_id_of(window);
    if (sdl_id == 0 || key_name == nullptr) return false;
    // Goes from the key's name to its keycode, then to the scancode the layout in force maps it
    // to; modifiers are only left Alt or none.
    const SDL_Keycode key = SDL_GetKeyFromName(key_name);
    if (key == SDLK_UNKNOWN) return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = sdl_id;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    return push(event);
}

bool testing_inject_key_at(HWND window, const char* place, bool down) {
    const Uint32 sdl_id = sdl_id_of(window);
    if (sdl_id == 0 || place == nullptr) return false;
    // The reverse of testing_inject_key: the physical place fixes the scancode and the layout
    // supplies the keycode; no repeat or modifier is set.
    const SDL_Scancode scancode = SDL_GetScancodeFromName(place);
    if (scancode == SDL_SCANCODE_UNKNOWN) return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = sdl_id;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    return push(event);
}

long testing_key_symbol_at(const char* place) {
    if (place == nullptr) return 0;
    const SDL_Scancode scancode = SDL_GetScancodeFromName(place);
    // SDL's keycode for a printable key is its Unicode code point, so the cast is the symbol
    // itself.
    return scancode == SDL_SCANCODE_UNKNOWN ? 0
                                            : static_cast<long>(SDL_GetKeyFromScancode(scancode));
}

bool testing_inject_button(HWND window, TestingButton button, bool down) {
    POINT origin{};
    const Uint32 sdl_id = sdl_id_of(window, &origin);
    if (sdl_id == 0) return false;
    POINT at{};
    bool injected = false;
    {
        Pointers& injected_pointers = pointers();
        std::lock_guard<std::mutex> hold(injected_pointers.lock);
        auto found = injected_pointers.at.find(window);
        if (found != injected_pointers.at.end()) {
            at = found->second;
            injected = true;
        }
    }
    // With no injected motion for this window, the real cursor is turned into client pixels: a
    // cursor at 500 over an origin at 120 gives 380. The subtraction is done in 64 bits so it
    // cannot overflow.
    if (!injected) {
        POINT cursor{};
        GetCursorPos(&cursor);
        at = {saturate(int64_t{cursor.x} - origin.x), saturate(int64_t{cursor.y} - origin.y)};
    }
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = sdl_id;
    event.button.button = button == TestingButton::left     ? SDL_BUTTON_LEFT
                          : button == TestingButton::middle ? SDL_BUTTON_MIDDLE
                                                            : SDL_BUTTON_RIGHT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Every injected press counts as a single click; no double-click count is built up.
    event.button.clicks = 1;
    event.button.x = at.x;
    event.button.y = at.y;
    return push(event);
}

bool testing_inject_wheel(HWND window, float notches) {
    const Uint32 sdl_id = sdl_id_of(window);
    if (sdl_id == 0) return false;
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = sdl_id;
    // The integer field truncates towards zero: 0.5 notch gives y 0 and preciseY 0.5, and -2.7
    // gives -2.
    event.wheel.y = static_cast<Sint32>(notches);
    event.wheel.preciseY = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return push(event);
}

bool testing_inject_motion(HWND window, int x, int y, int dx, int dy) {
    const Uint32 sdl_id = sdl_id_of(window);
    if (sdl_id == 0) return false;
    {
        Pointers& injected_pointers = pointers();
        std::lock_guard<std::mutex> hold(injected_pointers.lock);
        // The position is recorded before the push, so it stays even when queuing then fails.
        injected_pointers.at[window] = {x, y};
    }
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = sdl_id;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return push(event);
}

bool testing_inject_focus(HWND window, bool gained) {
    return push_window_event(window,
                             gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

bool testing_inject_resize(HWND window, int width, int height) {
    return push_window_event(window, SDL_WINDOWEVENT_SIZE_CHANGED, width, height);
}

bool testing_inject_move(HWND window, int x, int y) {
    return push_window_event(window, SDL_WINDOWEVENT_MOVED, x, y);
}

// A click on the close button arrives as a window event for this window, not as SDL_QUIT.
bool testing_inject_close(HWND window) { return push_window_event(window, SDL_WINDOWEVENT_CLOSE); }
