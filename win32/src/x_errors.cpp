// The layer's handler of X protocol errors and the watches that turn a
// refused request into the failure of the call that made it.
#include "x_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

namespace {

// Refusals kept for the watches: more than one call's requests can meet.
constexpr std::size_t refusals_kept = 64;

struct Refusal {
    Display* display;
    unsigned long serial;
};

// What one kind of refusal is told by: the error and the request.
using RefusalKind = std::tuple<int, int, int>;

struct Refusals {
    std::mutex lock;
    std::deque<Refusal> recent;
    std::set<RefusalKind> told;
    std::vector<Display*> quiet;
};

// Never destroyed: an error may arrive on any thread while the process exits.
Refusals& refusals() {
    static Refusals* kept = new Refusals;
    return *kept;
}

// Xlib calls this with the connection unlocked for the calling thread, so it
// may read the error's text; it must make no request.
int on_x_error(Display* display, XErrorEvent* error) {
    Refusals& kept = refusals();
    bool tell = false;
    {
        std::lock_guard<std::mutex> hold(kept.lock);
        kept.recent.push_back({display, error->serial});
        if (kept.recent.size() > refusals_kept) kept.recent.pop_front();
        const bool quiet =
            std::find(kept.quiet.begin(), kept.quiet.end(), display) != kept.quiet.end();
        tell = !quiet &&
               kept.told.insert({error->error_code, error->request_code, error->minor_code}).second;
    }
    if (!tell) return 0;
    char text[160] = "";
    XGetErrorText(display, error->error_code, text, sizeof(text));
    std::printf("[!] X error: the display server refused request %d.%d: %s\n", error->request_code,
                error->minor_code, text);
    std::fflush(stdout);
    return 0;
}

}  // namespace

Display* x_display_of(SDL_Window* window) {
    if (window == nullptr) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

void take_over_x_errors() { XSetErrorHandler(on_x_error); }

void quiet_x_errors(_XDisplay* display, bool quiet) {
    Refusals& kept = refusals();
    std::lock_guard<std::mutex> hold(kept.lock);
    std::erase(kept.quiet, display);
    if (quiet) {
        kept.quiet.push_back(display);
        return;
    }
    // The box is gone, its connection perhaps closed: a later one may get
    // its address.
    std::erase_if(kept.recent,
                  [display](const Refusal& refusal) { return refusal.display == display; });
}

XRequestWatch::XRequestWatch(SDL_Window* window) : XRequestWatch(x_display_of(window)) {}

XRequestWatch::XRequestWatch(_XDisplay* watched)
    : display(watched), first_request(watched != nullptr ? XNextRequest(watched) : 0) {}

bool XRequestWatch::refused() const {
    if (display == nullptr) return false;
    XSync(display, False);
    const unsigned long end = XNextRequest(display);
    Refusals& kept = refusals();
    std::lock_guard<std::mutex> hold(kept.lock);
    for (const Refusal& refusal : kept.recent)
        if (refusal.display == display && refusal.serial >= first_request && refusal.serial < end)
            return true;
    return false;
}
