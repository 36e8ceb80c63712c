// Window classes, windows and their geometry, kept by the layer and given to
// SDL on the window thread.
#include "user_internal.h"

#include "layer.h"
#include "seams.h"
#include "x_errors.h"
#include "x_windows.h"

#include <algorithm>
#include <climits>
#include <strings.h>

using namespace window_layer;

namespace {

// SDL (and X) take at most this many pixels per side.
constexpr int largest_side = 16384;

// The frame the platform draws: a sizing border, a thin border, a caption.
constexpr int thick_frame_side = 8;
// A WS_BORDER window without a sizing border gets this one-pixel edge on every side; frame_of adds
// caption_height above it only when the whole of WS_CAPTION is set.
constexpr int thin_border_side = 1;
constexpr int caption_height = 23;

// Window classes are atoms from here on, in order of registration.
constexpr ATOM first_class_atom = 0xC000;

// Pixels between the window rectangle and the client area on each side; top includes the caption
// when there is one.
struct Frame {
    int left;
    int top;
    int right;
    int bottom;
};

// The frame the platform draws around the client area of a style.
Frame frame_of(DWORD style) {
    // WS_THICKFRAME takes precedence over WS_BORDER, and with neither the sides are 0. Example:
    // WS_OVERLAPPEDWINDOW sets both the sizing border and the caption, so the frame is 8 left,
    // right and bottom and 8 + 23 = 31 on top.
    const int side =
        (style & WS_THICKFRAME) ? thick_frame_side : ((style & WS_BORDER) ? thin_border_side : 0);
    // WS_CAPTION is two bits (WS_BORDER | WS_DLGFRAME), so the caption counts only when both are
    // set; WS_BORDER alone gives the thin border and no caption.
    const int caption = ((style & WS_CAPTION) == WS_CAPTION) ? caption_height : 0;
    return {side, side + caption, side, side};
}

// Any bit of WS_CAPTION, so WS_BORDER alone too, or WS_THICKFRAME makes SDL decorate the window.
// This decides SDL_WINDOW_BORDERLESS at creation and the bordered field that apply_window
// compares.
bool has_frame(DWORD style) { return (style & (WS_CAPTION | WS_THICKFRAME)) != 0; }

// The outer rectangle is summed in 64 bits and saturated, so an origin near the 32-bit limits
// cannot overflow. Example: origin (100, 100), 640×480 under the thick frame with caption gives
// {92, 69, 748, 588}.
RECT window_rect(const WindowRecord& record) {
    const Frame frame = frame_of(record.style);
    return {saturate(int64_t{record.origin.x} - frame.left),
            saturate(int64_t{record.origin.y} - frame.top),
            saturate(int64_t{record.origin.x} + record.width + frame.right),
            saturate(int64_t{record.origin.y} + record.height + frame.bottom)};
}

// Sets the client area from a window rectangle under the record's style.
void place(WindowRecord& record, int64_t left, int64_t top, int64_t width, int64_t height) {
    // This is the inverse of window_rect: the origin moves in by the frame and the size shrinks by
    // it, never below 0. Example: (0, 0) and 656×519 under the thick frame with caption give
    // client origin (8, 31) and 640×480.
    const Frame frame = frame_of(record.style);
    record.origin = {saturate(left + frame.left), saturate(top + frame.top)};
    record.width = saturate(std::max<int64_t>(0, width - frame.left - frame.right));
    record.height = saturate(std::max<int64_t>(0, height - frame.top - frame.bottom));
}

// The reported WS_VISIBLE bit follows the visible flag, not the stored style, because ShowWindow
// and SWP_SHOWWINDOW change only the flag.
LONG style_value(const WindowRecord& record) {
    return static_cast<LONG>((record.style & ~static_cast<DWORD>(WS_VISIBLE)) |
                             (record.visible ? WS_VISIBLE : 0));
}

// The record keeps the true size, so a 0×0 client area becomes a 1×1 SDL window, and a side over
// largest_side is cut to it.
int sdl_side(int side) { return std::clamp(side, 1, largest_side); }

// This is the state SDL should now have. apply_window compares it field by field with applied, and
// only the differences become SDL calls.
AppliedWindow wanted(const WindowRecord& record) {
    return {record.origin,
            sdl_side(record.width),
            sdl_side(record.height),
            has_frame(record.style),
            record.visible,
            record.minimised,
            record.title};
}

}  // namespace

namespace window_layer {

// Values beyond the 32-bit range stick at INT32_MIN or INT32_MAX instead of wrapping.
LONG saturate(int64_t value) {
    return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Handles are the map's keys. Once DestroyWindow erases a window, its handle finds nothing, and
// next_handle only counts up, so a handle is never given out again.
WindowRecord* find_window(HWND window) {
    auto it = user_state().windows.find(reinterpret_cast<uintptr_t>(window));
    return it == user_state().windows.end() ? nullptr : it->second.get();
}

// This is a linear walk over every window, and it reads the map like find_window does.
WindowRecord* find_sdl_window(Uint32 sdl_id) {
    for (auto& entry : user_state().windows)
        if (entry.second->sdl_id == sdl_id) return entry.second.get();
    return nullptr;
}

}  // namespace window_layer

// The guard is allocated and never freed, like user_state. It serialises the one-time hints and
// every subsystem start made through here.
bool layer_init_subsystem(unsigned int sdl_init_flags) {
    static std::mutex& guard = *new std::mutex();
    std::lock_guard<std::mutex> hold(guard);
    static bool hints_set = false;
    // The hints are set once, before the first SDL_InitSubSystem this function makes.
    if (!hints_set) {
        // Ctrl+C and kill end the process as usual; closing the window is the
        // window procedure's business; the screen saver stays on until the
        // program switches it off, as on the platform.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        choose_x_video();
        hints_set = true;
    }
    // Only subsystems not yet started are started, so repeating the same flags returns true at
    // once. Example: VIDEO|EVENTS with EVENTS already up leaves missing = VIDEO.
    const Uint32 missing = sdl_init_flags & ~SDL_WasInit(sdl_init_flags);
    if (missing == 0) return true;
    if (SDL_InitSubSystem(missing) != 0) {
        // The missing-display report is given only when video itself stayed down, not when another
        // subsystem in the same request failed.
        if ((missing & SDL_INIT_VIDEO) && !SDL_WasInit(SDL_INIT_VIDEO)) tell_no_x_display();
        return false;
    }
    if (missing & SDL_INIT_VIDEO) {
        // SDL's video puts in a handler of X errors that ends the process.
        take_over_x_errors();
        watch_x_window_events();
    }
    return true;
}

// Returns null for a handle that names no live window.
SDL_Window* layer_sdl_window(HWND window) {
    std::lock_guard<std::mutex> hold(user_state().lock);
    WindowRecord* record = find_window(window);
    return record ? record->sdl : nullptr;
}

namespace window_layer {

// The ownership check is repeated under the lock after the slow steps, because another thread may
// have claimed video meanwhile. Only the first thread to publish its queue becomes the window
// thread; any other caller gets false.
bool claim_window_thread() {
    UserState& state = user_state();
    const std::thread::id me = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> hold(state.lock);
        if (state.window_queue) return state.window_queue->owner == me;
    }
    // Video is started and the wake-up event registered before the queue is published, so any
    // thread that finds window_queue also finds a usable wake_event. SDL_RegisterEvents returns
    // (Uint32)-1 when no event numbers are left.
    if (!layer_init_subsystem(SDL_INIT_VIDEO)) return false;
    const Uint32 wake_event = SDL_RegisterEvents(1);
    if (wake_event == static_cast<Uint32>(-1)) return false;
    // Asked of the display server, so before the lock is taken.
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    std::shared_ptr<ThreadQueue> queue = own_queue();
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.window_queue) return state.window_queue->owner == me;
    // With window_thread set, look and wait_for_more take platform events from SDL instead of
    // waiting on the condition variable.
    queue->window_thread = true;
    state.window_queue = queue;
    state.wake_event = wake_event;
    state.cursor = {x, y};
    return true;
}

// The state is read under the lock, and the SDL calls run without it because they reach the
// display server. The window is then looked up again, since it may have been destroyed in between.
void apply_window(HWND window) {
    UserState& state = user_state();
    SDL_Window* sdl = nullptr;
    AppliedWindow want;
    AppliedWindow had;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        WindowRecord* record = find_window(window);
        if (record == nullptr) return;
        sdl = record->sdl;
        had = record->applied;
        want = wanted(*record);
    }
    if (want.bordered != had.bordered)
        SDL_SetWindowBordered(sdl, want.bordered ? SDL_TRUE : SDL_FALSE);
    // Moves are detected on the layer's own origins, and SDL is given them clamped to
    // ±largest_side.
    const bool moved = want.origin.x != had.origin.x || want.origin.y != had.origin.y;
    const POINT sdl_origin{std::clamp<int>(want.origin.x, -largest_side, largest_side),
                           std::clamp<int>(want.origin.y, -largest_side, largest_side)};
    if (moved) SDL_SetWindowPosition(sdl, sdl_origin.x, sdl_origin.y);
    const bool resized = want.width != had.width || want.height != had.height;
    if (resized) SDL_SetWindowSize(sdl, want.width, want.height);
    if (want.visible != had.visible) {
        if (want.visible)
            SDL_ShowWindow(sdl);
        else
            SDL_HideWindow(sdl);
    }
    if (want.minimised != had.minimised) {
        if (want.minimised)
            SDL_MinimizeWindow(sdl);
        else
            SDL_RestoreWindow(sdl);
    }
    if (want.title != had.title) SDL_SetWindowTitle(sdl, want.title.c_str());

    MSG size{};
    {
        std::lock_guard<std::mutex> hold(state.lock);
        WindowRecord* record = find_window(window);
        if (record == nullptr) return;
        // Storing the request in applied makes SDL's later report of the same state count as an
        // echo rather than a change by the user.
        record->applied = want;
        // WM_SIZE is sent only when the size or minimised state differs from the last report. It
        // is sent after the lock is released, because a window procedure never runs under it.
        if (!take_size_change(*record, &size)) return;
    }
    call_procedure(window, size.message, size.wParam, size.lParam);
}

// Example: a 640×480 window being minimised gives SIZE_MINIMIZED with lParam 0. Restored at
// 800×600 it gives SIZE_RESTORED with lParam (600 << 16) | 800.
bool take_size_change(WindowRecord& record, MSG* size) {
    if (record.width == record.notified_width && record.height == record.notified_height &&
        record.minimised == record.notified_minimised)
        return false;
    record.notified_width = record.width;
    record.notified_height = record.height;
    record.notified_minimised = record.minimised;
    size->hwnd = record.handle;
    size->message = WM_SIZE;
    size->wParam = record.minimised ? SIZE_MINIMIZED : SIZE_RESTORED;
    size->lParam = record.minimised ? 0 : make_lparam(record.width, record.height);
    return true;
}

// run_on calls apply_window directly when the caller owns the window's queue. Otherwise it hands
// it over and blocks until it has run, or until that thread's pump has ended, in which case
// nothing is applied.
void apply_window_on_its_thread(HWND window) {
    std::shared_ptr<ThreadQueue> queue;
    {
        std::lock_guard<std::mutex> hold(user_state().lock);
        WindowRecord* record = find_window(window);
        if (record == nullptr) return;
        queue = record->queue;
    }
    run_on(queue, [window] {
        apply_window(window);
        return LRESULT{0};
    });
}

}  // namespace window_layer

// The whole check and insert happen under the lock, so two threads cannot both register one name.
// Names are compared without case within one instance. The atom is the class's position counted
// from first_class_atom, so the third class registered gets 0xC002.
ATOM RegisterClassExA(const WNDCLASSEXA* window_class) {
    UserState& state = user_state();
    std::lock_guard<std::mutex> hold(state.lock);
    if (layer_fails(LayerFailure::register_class) || window_class == nullptr ||
        window_class->cbSize != sizeof(WNDCLASSEXA) || window_class->lpfnWndProc == nullptr ||
        window_class->lpszClassName == nullptr)
        return 0;
    for (const WindowClass& known : state.classes)
        if (known.instance == window_class->hInstance &&
            strcasecmp(known.name.c_str(), window_class->lpszClassName) == 0)
            return 0;
    state.classes.push_back(
        {window_class->lpszClassName, window_class->hInstance, window_class->lpfnWndProc});
    return static_cast<ATOM>(first_class_atom + state.classes.size() - 1);
}

// The extended style is ignored. A parent, menu or creation parameter makes the call return NULL.
HWND CreateWindowExA(DWORD, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID parameter) {
    UserState& state = user_state();
    if (layer_fails(LayerFailure::create_window) || class_name == nullptr || parent != NULL ||
        menu != NULL || parameter != nullptr)
        return NULL;
    WNDPROC procedure = nullptr;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        // RegisterClassExA refuses duplicates within one instance, so at most one class matches
        // here.
        for (const WindowClass& known : state.classes)
            if (known.instance == instance && strcasecmp(known.name.c_str(), class_name) == 0)
                procedure = known.procedure;
    }
    // SDL windows are made only on the window thread, so a creating thread that cannot be or
    // become it gets NULL.
    if (procedure == nullptr || !claim_window_thread()) return NULL;

    auto record = std::make_unique<WindowRecord>();
    record->procedure = procedure;
    record->style = style;
    record->title = window_name ? window_name : "";
    record->visible = (style & WS_VISIBLE) != 0;
    record->focused = record->visible;  // a window shown at creation is activated
    // CW_USEDEFAULT in either coordinate lets SDL place the window; the origin is then taken from
    // SDL's answer below.
    const bool placed_by_system = x == CW_USEDEFAULT || y == CW_USEDEFAULT;
    place(*record, placed_by_system ? 0 : x, placed_by_system ? 0 : y, width, height);

    Uint32 flags = SDL_WINDOW_OPENGL | (record->visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (!has_frame(style)) flags |= SDL_WINDOW_BORDERLESS;
    const int sdl_x = placed_by_system
                          ? SDL_WINDOWPOS_UNDEFINED
                          : std::clamp<int>(record->origin.x, -largest_side, largest_side);
    const int sdl_y = placed_by_system
                          ? SDL_WINDOWPOS_UNDEFINED
                          : std::clamp<int>(record->origin.y, -largest_side, largest_side);
    SDL_Window* sdl = SDL_CreateWindow(record->title.c_str(), sdl_x, sdl_y, sdl_side(record->width),
                                       sdl_side(record->height), flags);
    if (sdl == nullptr) return NULL;
    int sdl_left = 0;
    int sdl_top = 0;
    // The origin is read back from SDL because SDL or the window manager may place the window
    // elsewhere than asked.
    SDL_GetWindowPosition(sdl, &sdl_left, &sdl_top);
    // A round trip to the display server: the events of the window's
    // appearance (its focus above all) are then queued before any later one.
    int cursor_x = 0;
    int cursor_y = 0;
    SDL_GetGlobalMouseState(&cursor_x, &cursor_y);

    record->sdl = sdl;
    record->sdl_id = SDL_GetWindowID(sdl);
    record->origin = {sdl_left, sdl_top};
    // applied and the notified size start equal to the record, so creation itself sends no WM_SIZE
    // and makes apply_window call nothing.
    record->applied = wanted(*record);
    record->notified_width = record->width;
    record->notified_height = record->height;

    // The record is published only now, complete, so no other thread finds it half made. The
    // counter starts at 1, so NULL is never a handle.
    std::lock_guard<std::mutex> hold(state.lock);
    record->queue = state.window_queue;
    record->handle = reinterpret_cast<HWND>(state.next_handle++);
    state.cursor = {cursor_x, cursor_y};
    HWND handle = record->handle;
    state.windows[reinterpret_cast<uintptr_t>(handle)] = std::move(record);
    return handle;
}

// Only the owning thread may destroy a window. The destroying flag refuses a nested DestroyWindow,
// for example one made from the WM_DESTROY handler.
BOOL DestroyWindow(HWND window) {
    UserState& state = user_state();
    {
        std::lock_guard<std::mutex> hold(state.lock);
        WindowRecord* record = find_window(window);
        if (record == nullptr || record->destroying ||
            record->queue->owner != std::this_thread::get_id())
            return FALSE;
        record->destroying = true;
    }
    call_procedure(window, WM_DESTROY, 0, 0);
    std::unique_ptr<WindowRecord> gone;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        auto it = state.windows.find(reinterpret_cast<uintptr_t>(window));
        gone = std::move(it->second);
        state.windows.erase(it);
        // A raw input registration aimed at this window is dropped with it.
        if (state.raw_target == window) {
            state.raw_registered = false;
            state.raw_target = NULL;
        }
    }
    // The record has already left the map, so lookups by handle or SDL id fail before SDL's window
    // goes.
    SDL_DestroyWindow(gone->sdl);
    return TRUE;
}

// Only GWL_STYLE is handled; any other index returns 0 and changes nothing.
LONG SetWindowLongA(HWND window, int index, LONG value) {
    if (index != GWL_STYLE) return 0;
    LONG previous = 0;
    {
        std::lock_guard<std::mutex> hold(user_state().lock);
        WindowRecord* record = find_window(window);
        if (record == nullptr) return 0;
        previous = style_value(*record);
        // The window rectangle stays; the client area follows the new frame.
        const RECT outer = window_rect(*record);
        // The outer rectangle above must be taken under the old style before the new one is
        // stored. Example: clearing the frame bits of a 640×480 captioned, sizable window keeps
        // the 656×519 outer rectangle, which becomes the client area.
        record->style = static_cast<DWORD>(value);
        place(*record, outer.left, outer.top, int64_t{outer.right} - outer.left,
              int64_t{outer.bottom} - outer.top);
    }
    apply_window_on_its_thread(window);
    return previous;
}

LONG GetWindowLongA(HWND window, int index) {
    std::lock_guard<std::mutex> hold(user_state().lock);
    WindowRecord* record = find_window(window);
    return record != nullptr && index == GWL_STYLE ? style_value(*record) : 0;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    // A style is handled as a LONG through SetWindowLongA; otherwise only GWLP_USERDATA is stored,
    // and its previous value is returned.
    if (index == GWL_STYLE) return SetWindowLongA(window, index, static_cast<LONG>(value));
    std::lock_guard<std::mutex> hold(user_state().lock);
    WindowRecord* record = find_window(window);
    if (record == nullptr || index != GWLP_USERDATA) return 0;
    const LONG_PTR previous = record->user_data;
    record->user_data = value;
    return previous;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    if (index == GWL_STYLE) return GetWindowLongA(window, index);
    std::lock_guard<std::mutex> hold(user_state().lock);
    WindowRecord* record = find_window(window);
    return record != nullptr && index == GWLP_USERDATA ? record->user_data : 0;
}

// Returns whether the window was visible before the call. SW_SHOW leaves a minimised window
// minimised, while SW_SHOWNORMAL and SW_RESTORE undo it. An unlisted command changes and applies
// nothing.
BOOL ShowWindow(HWND window, int command) {
    bool was_visible = false;
    {
        std::lock_guard<std::mutex> hold(user_state().lock);
        WindowRecord* record = find_window(window);
        if (record == nullptr) return FALSE;
        was_visible = record->visible;
        switch (command) {
            case SW_HIDE:
                record->visible = false;
                break;
            case SW_SHOWNORMAL:
            case SW_RESTORE:
                record->visible = true;
                record->minimised = false;
                break;
            case SW_SHOW:
                record->visible = true;
                break;
            case SW_MINIMIZE:
            case SW_FORCEMINIMIZE:
                record->visible = true;
                record->minimised = true;
                break;
            default:
                return was_visible ? TRUE : FALSE;
        }
    }
    apply_window_on_its_thread(window);
    return was_visible ? TRUE : FALSE;
}

// Only reports whether the window exists; no paint message is sent.
BOOL UpdateWindow(HWND window) {
    std::lock_guard<std::mutex> hold(user_state().lock);
    return find_window(window) != nullptr ? TRUE : FALSE;
}

// The insert-after handle is ignored. x, y, width and height describe the outer rectangle, and
// negative sizes become 0.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
    {
        std::lock_guard<std::mutex> hold(user_state().lock);
        WindowRecord* record = find_window(window);
        if (record == nullptr) return FALSE;
        const RECT outer = window_rect(*record);
        int64_t left = outer.left;
        int64_t top = outer.top;
        int64_t outer_width = int64_t{outer.right} - outer.left;
        int64_t outer_height = int64_t{outer.bottom} - outer.top;
        if (!(flags & SWP_NOMOVE)) {
            left = x;
            top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            outer_width = std::max(0, width);
            outer_height = std::max(0, height);
        }
        place(*record, left, top, outer_width, outer_height);
        if (flags & SWP_SHOWWINDOW) record->visible = true;
        // With both SWP_SHOWWINDOW and SWP_HIDEWINDOW set, the window ends hidden, since hiding is
        // applied second.
        if (flags & SWP_HIDEWINDOW) record->visible = false;
    }
    apply_window_on_its_thread(window);
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
    std::lock_guard<std::mutex> hold(user_state().lock);
    WindowRecord* record = find_window(window);
    if (record == nullptr || rect == nullptr) return FALSE;
    *rect = window_rect(*record);
    return TRUE;
}

// Client coordinates always start at (0, 0); the screen position lives in origin.
BOOL GetClientRect(HWND window, LPRECT rect) {
    std::lock_guard<std::mutex> hold(user_state().lock);
    WindowRecord* record = find_window(window);
    if (record == nullptr || rect == nullptr) return FALSE;
    *rect = {0, 0, record->width, record->height};
    return TRUE;
}

// The client origin is added in 64 bits and saturated.
BOOL ClientToScreen(HWND window, LPPOINT point) {
    std::lock_guard<std::mutex> hold(user_state().lock);
    WindowRecord* record = find_window(window);
    if (record == nullptr || point == nullptr) return FALSE;
    *point = {saturate(int64_t{point->x} + record->origin.x),
              saturate(int64_t{point->y} + record->origin.y)};
    return TRUE;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (rect == nullptr) return FALSE;
    *rect = {left, top, right, bottom};
    return TRUE;
}

// Going through SendMessageA lets the window procedure see WM_SETTEXT on its own thread. The title
// changes only if the procedure passes the message to DefWindowProcA, and a dead window gives
// FALSE.
BOOL SetWindowTextA(HWND window, LPCSTR text) {
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// WM_CLOSE destroys the window, but DestroyWindow succeeds only on the owning thread.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM lparam) {
    switch (message) {
        case WM_SETTEXT: {
            {
                std::lock_guard<std::mutex> hold(user_state().lock);
                WindowRecord* record = find_window(window);
                if (record == nullptr) return FALSE;
                const char* text = reinterpret_cast<const char*>(lparam);
                record->title = text ? text : "";
            }
            apply_window_on_its_thread(window);
            return TRUE;
        }
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        default:
            return 0;
    }
}

// Only the current mode of the primary device is answered. If no thread has claimed video yet, the
// caller becomes the window thread.
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD mode, DEVMODEA* dev_mode) {
    if (device != nullptr || mode != ENUM_CURRENT_SETTINGS || dev_mode == nullptr) return FALSE;
    UserState& state = user_state();
    if (claim_window_thread()) {
        SDL_DisplayMode current;
        if (SDL_GetCurrentDisplayMode(0, &current) == 0) {
            std::lock_guard<std::mutex> hold(state.lock);
            state.display.dmSize = sizeof(DEVMODEA);
            state.display.dmFields =
                DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
            // SDL_BITSPERPIXEL takes the bit depth from the pixel format, for example 32 for
            // SDL_PIXELFORMAT_ARGB8888.
            state.display.dmBitsPerPel = SDL_BITSPERPIXEL(current.format);
            state.display.dmPelsWidth = static_cast<DWORD>(current.w);
            state.display.dmPelsHeight = static_cast<DWORD>(current.h);
            state.display.dmDisplayFrequency = static_cast<DWORD>(current.refresh_rate);
            state.display_known = true;
        }
    }
    // Other threads get what the window thread read last.
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.display_known) return FALSE;
    *dev_mode = state.display;
    return TRUE;
}
