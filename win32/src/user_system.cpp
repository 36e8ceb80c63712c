// Message boxes, the screen saver, and the system's icon and module handles.
#include "user_internal.h"

#include "message_box.h"
#include "seams.h"

#include <cstdio>

using namespace window_layer;

namespace {

// Stand-ins the handles point at; nothing ever reads through them.
char module_token;
char application_icon_token;

// Window thread: the SDL window whose display connection carries a message
// box that cannot have one of its own: the owner's, else any of the
// program's (null: none).
SDL_Window* window_for_box(HWND owner) {
    UserState& state = user_state();
    std::lock_guard<std::mutex> hold(state.lock);
    if (const WindowRecord* record = find_window(owner)) return record->sdl;
    return state.windows.empty() ? nullptr : state.windows.begin()->second->sdl;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string body = text ? text : "";
    const std::string title = caption ? caption : "Error";
    std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
    std::fflush(stderr);
    const auto observe = layer_seams.message_box.load(std::memory_order_acquire);
    if (observe != nullptr && observe(body.c_str(), title.c_str(), type)) return IDOK;
    return static_cast<int>(run_on_window_thread([&title, &body, owner] {
        return show_message_box(title.c_str(), body.c_str(), window_for_box(owner)) ? LRESULT{IDOK}
                                                                                    : LRESULT{0};
    }));
}

BOOL SystemParametersInfoA(UINT action, UINT ui_param, PVOID, UINT) {
    if (action != SPI_SETSCREENSAVEACTIVE) return FALSE;
    {
        std::lock_guard<std::mutex> hold(user_state().lock);
        user_state().screen_saver = ui_param != FALSE;
    }
    run_on_window_thread([] {
        apply_system_state();
        return LRESULT{0};
    });
    return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    return instance == NULL && name == IDI_APPLICATION
               ? reinterpret_cast<HICON>(&application_icon_token)
               : NULL;
}

HMODULE GetModuleHandleA(LPCSTR module_name) {
    return module_name == nullptr ? reinterpret_cast<HMODULE>(&module_token) : NULL;
}
