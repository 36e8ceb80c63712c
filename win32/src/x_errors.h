// The layer's own handler of X protocol errors, for every X connection of
// the process (SDL's and the message box's). Xlib's default handler ends the
// process on any refused request; on the platform a refused call fails and
// the program goes on. No X types here: the window half includes
// <windows.h>, whose names X's headers would clash with.
#pragma once

struct SDL_Window;
struct _XDisplay;

// Makes the layer's handler Xlib's. A refused request is reported on
// standard output in one line (each kind of refusal once) and never ends the
// process. Called whenever SDL's video has started (SDL puts a handler of
// its own in place, which ends the process) and before the message box
// opens its connection.
void take_over_x_errors();

// The X connection of an SDL window; null when it is not on X.
_XDisplay* x_display_of(SDL_Window* window);

// Refusals on this connection are its owner's business: seen by watches,
// never reported. The message box's connection is quiet while the box is
// up; made loud again when the box goes, its refusals are forgotten.
void quiet_x_errors(_XDisplay* display, bool quiet);

// Watches the requests a call makes on an X connection, so that a refused
// one fails the call that made it. Requests of other threads on the same
// connection in the meantime are watched too.
class XRequestWatch {
public:
    // The connection of an SDL window; none when it is not on X.
    explicit XRequestWatch(SDL_Window* window);
    explicit XRequestWatch(_XDisplay* display);
    // Waits until the X server has answered every request made so far; true
    // when one made since construction was refused.
    bool refused() const;

private:
    _XDisplay* display;
    unsigned long first_request;
};
