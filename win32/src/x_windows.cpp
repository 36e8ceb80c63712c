// What X tells about the layer's windows that SDL does not pass on.
#include "x_windows.h"

#include <SDL.h>
#include <SDL_syswm.h>

void watch_x_window_events() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

bool destroyed_from_outside(const SDL_SysWMmsg& message, SDL_Window* window) {
    if (message.subsystem != SDL_SYSWM_X11 || message.msg.x11.event.type != DestroyNotify)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    return message.msg.x11.event.xdestroywindow.window == info.info.x11.window;
}
