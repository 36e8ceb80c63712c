// The layer's video on X, and what X tells about its windows that SDL does
// not pass on. No X types here, for the reason x_errors.h gives.
#pragma once

struct SDL_SysWMmsg;
struct SDL_Window;

// Makes SDL's video go through X11 whatever SDL_VIDEODRIVER names (many
// Wayland users set it to wayland for every SDL program): GL is loaded
// through GLX, and the message box, the handler of refused requests and the
// watch below are X's. On a Wayland desktop X is Xwayland. Called before
// SDL's video starts.
void choose_x_video();

// Says on standard output why SDL's video could not start: no X display.
void tell_no_x_display();

// Asks SDL to hand on the display server's own events, which
// destroyed_from_outside reads. Called whenever SDL's video has started.
void watch_x_window_events();

// True when message is X's report that window's X window is gone. Only
// another client can destroy it while the window lives (the program's own
// DestroyWindow forgets the window first), and SDL does not report it.
bool destroyed_from_outside(const SDL_SysWMmsg& message, SDL_Window* window);
