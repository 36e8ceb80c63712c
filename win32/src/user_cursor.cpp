// The cursor: its position, visibility and confinement, and the arrow. The
// screen saver's state goes to SDL along with them (apply_system_state).
#include "user_internal.h"

#include "x_errors.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace window_layer;

namespace {

// Stand-in the arrow's handle points at; nothing ever reads through it.
char arrow_token;

}  // namespace

namespace window_layer {

void warp_cursor(int x, int y) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    {
        UserState& state = user_state();
        std::lock_guard<std::mutex> hold(state.lock);
        state.cursor = {x, y};
        state.warp_pending = true;
        state.warp_target = {x, y};
    }
    SDL_WarpMouseGlobal(x, y);
}

}  // namespace window_layer

namespace {

// Window thread: as on the platform, a cursor outside a new confinement
// (rect, in the pixels of the window whose client area is at origin) is
// brought to the nearest point inside it (the display server's barriers only
// keep a pointer from crossing them). Where it is is asked of the display
// server: the layer's own cursor is made of SDL's window-relative reports,
// which right after a move of the window still hold the offset from where
// it was.
void bring_cursor_inside(POINT origin, const SDL_Rect& rect) {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    const int64_t left = int64_t{origin.x} + rect.x;
    const int64_t top = int64_t{origin.y} + rect.y;
    const int inside_x = saturate(std::clamp<int64_t>(x, left, left + rect.w - 1));
    const int inside_y = saturate(std::clamp<int64_t>(y, top, top + rect.h - 1));
    if (inside_x != x || inside_y != y) warp_cursor(inside_x, inside_y);
}

}  // namespace

void window_layer::settle_clip(UserState& state) {
    RECT clip = state.asked_clip;
    if (state.screen_known) {
        clip.left = std::max(clip.left, state.screen.left);
        clip.top = std::max(clip.top, state.screen.top);
        clip.right = std::min(clip.right, state.screen.right);
        clip.bottom = std::min(clip.bottom, state.screen.bottom);
    }
    state.clipped = state.clip_asked && clip.left < clip.right && clip.top < clip.bottom;
    state.clip = state.clipped ? clip : RECT{};
}

bool window_layer::apply_system_state() {
    struct Confinement {
        SDL_Window* sdl;
        bool held;
        SDL_Rect rect;  // in window pixels
        POINT origin;   // the window's client origin on the screen
    };
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The screen: every display's bounds together. The display server takes
    // no confinement beyond it (X refuses a barrier left of or above it).
    RECT screen{};
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        const RECT display{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
        if (screen.left >= screen.right) {
            screen = display;
            continue;
        }
        screen = {std::min(screen.left, display.left), std::min(screen.top, display.top),
                  std::max(screen.right, display.right), std::max(screen.bottom, display.bottom)};
    }
    std::vector<Confinement> windows;
    bool cursor_shown = true;
    bool screen_saver = true;
    {
        UserState& state = user_state();
        std::lock_guard<std::mutex> hold(state.lock);
        state.screen_known = screen.left < screen.right;
        state.screen = screen;
        settle_clip(state);
        cursor_shown = state.cursor_count >= 0;
        screen_saver = state.screen_saver;
        for (const auto& entry : state.windows) {
            const WindowRecord& record = *entry.second;
            // The part of the rectangle inside the client area, in window pixels.
            const int64_t left = std::max<int64_t>(state.clip.left, record.origin.x);
            const int64_t top = std::max<int64_t>(state.clip.top, record.origin.y);
            const int64_t right =
                std::min<int64_t>(state.clip.right, int64_t{record.origin.x} + record.width);
            const int64_t bottom =
                std::min<int64_t>(state.clip.bottom, int64_t{record.origin.y} + record.height);
            const bool held = state.clipped && left < right && top < bottom;
            windows.push_back(
                {record.sdl, held,
                 SDL_Rect{saturate(left - record.origin.x), saturate(top - record.origin.y),
                          saturate(right - left), saturate(bottom - top)},
                 record.origin});
        }
    }
    bool refused = false;
    for (const Confinement& window : windows) {
        const XRequestWatch watch(window.sdl);
        SDL_SetWindowMouseRect(window.sdl, window.held ? &window.rect : nullptr);
        if (window.held) bring_cursor_inside(window.origin, window.rect);
        // SDL makes the rectangle into barriers of the X server, which a
        // Wayland compositor never learns of through Xwayland: there its own
        // cursor would slide out of the window while the X pointer stays.
        // A pointer grab confined to the window is passed on to it (after
        // the move above, or the grab's own move into the window would go
        // unseen by the layer). SDL holds the grab while the window has the
        // focus only.
        SDL_SetWindowMouseGrab(window.sdl, window.held ? SDL_TRUE : SDL_FALSE);
        refused = watch.refused() || refused;
    }
    SDL_ShowCursor(cursor_shown ? SDL_ENABLE : SDL_DISABLE);
    if (screen_saver)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
    return !refused;
}

BOOL GetCursorPos(LPPOINT point) {
    if (point == nullptr) return FALSE;
    std::lock_guard<std::mutex> hold(user_state().lock);
    *point = user_state().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    {
        std::lock_guard<std::mutex> hold(user_state().lock);
        user_state().cursor = {x, y};
    }
    run_on_window_thread([x, y] {
        warp_cursor(x, y);
        return LRESULT{0};
    });
    return TRUE;
}

int ShowCursor(BOOL show) {
    int count = 0;
    {
        std::lock_guard<std::mutex> hold(user_state().lock);
        count = user_state().cursor_count += show ? 1 : -1;
    }
    run_on_window_thread([] {
        apply_system_state();
        return LRESULT{0};
    });
    return count;
}

BOOL ClipCursor(const RECT* rect) {
    {
        UserState& state = user_state();
        std::lock_guard<std::mutex> hold(state.lock);
        const bool same = rect == nullptr ? !state.clip_asked
                                          : state.clip_asked && std::memcmp(&state.asked_clip, rect,
                                                                            sizeof(RECT)) == 0;
        // The game confines on every frame: only a change goes to SDL.
        if (same) return TRUE;
        state.clip_asked = rect != nullptr;
        state.asked_clip = rect != nullptr ? *rect : RECT{};
        settle_clip(state);
    }
    // Only a request the display server refused fails the call, not a
    // hand-over that found the window thread's pump ended (0).
    constexpr LRESULT applied = 1;
    constexpr LRESULT refused = 2;
    const LRESULT result =
        run_on_window_thread([] { return apply_system_state() ? applied : refused; });
    return result == refused ? FALSE : TRUE;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    return instance == NULL && name == IDC_ARROW ? reinterpret_cast<HCURSOR>(&arrow_token) : NULL;
}
