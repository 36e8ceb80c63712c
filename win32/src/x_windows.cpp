// The layer's video on X, and what X tells about its windows that SDL does
// not pass on.
#include "x_windows.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>

// SDL_HINT_OVERRIDE lets this hint win over the SDL_VIDEODRIVER environment variable, which a hint
// set at normal priority would not.
void choose_x_video() { SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE); }

void tell_no_x_display() {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset, so it gets the second message instead of quoting an empty
    // name; only the first message adds SDL's own reason for the failure.
    if (display != nullptr && display[0] != '\0')
        std::printf(
            "[!] Could not open the X display \"%s\" (%s): the game draws through X11, "
            "which a Wayland desktop offers through Xwayland\n",
            display, SDL_GetError());
    else
        std::printf(
            "[!] No X display to open (DISPLAY is not set): the game draws through X11, "
            "which a Wayland desktop offers through Xwayland\n");
    std::fflush(stdout);
}

void watch_x_window_events() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

bool destroyed_from_outside(const SDL_SysWMmsg& message, SDL_Window* window) {
    // Messages from other subsystems and X events other than DestroyNotify give false before the
    // window is asked for its X details.
    if (message.subsystem != SDL_SYSWM_X11 || message.msg.x11.event.type != DestroyNotify)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // Compares the destroyed X window with the window's own, so a DestroyNotify about any other X
    // window gives false.
    return message.msg.x11.event.xdestroywindow.window == info.info.x11.window;
}
