// What X tells about the layer's windows that SDL does not pass on. No X
// types here, for the reason x_errors.h gives.
#pragma once

struct SDL_SysWMmsg;
struct SDL_Window;

// Asks SDL to hand on the display server's own events, which
// destroyed_from_outside reads. Called whenever SDL's video has started.
void watch_x_window_events();

// True when message is X's report that window's X window is gone. Only
// another client can destroy it while the window lives (the program's own
// DestroyWindow forgets the window first), and SDL does not report it.
bool destroyed_from_outside(const SDL_SysWMmsg& message, SDL_Window* window);
