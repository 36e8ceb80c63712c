// Takes every client slot the X server has left, so that no program can
// open another connection, and looks through one of the connections it
// holds for a top-level window of the given name. Prints "full" once it
// holds every slot, then the window's id when it is shown, or "none" after
// the given seconds; then it gives every slot back and ends.
// Usage: platform_fill_x_clients <window name> <seconds>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Far more than an X server is ever started with for this.
constexpr int most_connections = 4096;

// A child of the root, or a child of one (a window manager's frame), named
// so; None when there is none.
Window find_named(Display* display, Window parent, const char* name, int depth) {
    Window root = None;
    Window up = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return None;
    Window found = None;
    for (unsigned i = 0; i < count && found == None; ++i) {
        char* window_name = nullptr;
        if (XFetchName(display, children[i], &window_name) != 0 && window_name != nullptr) {
            if (std::strcmp(window_name, name) == 0) found = children[i];
            XFree(window_name);
        }
        if (found == None && depth > 1) found = find_named(display, children[i], name, depth - 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: platform_fill_x_clients <window name> <seconds>\n");
        return 2;
    }
    std::vector<Display*> held;
    while (static_cast<int>(held.size()) < most_connections) {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) break;
        held.push_back(display);
    }
    if (held.empty() || static_cast<int>(held.size()) == most_connections) {
        std::fprintf(stderr, "platform_fill_x_clients: held %zu connections\n", held.size());
        return 1;
    }
    std::printf("full\n");
    std::fflush(stdout);

    Display* display = held.front();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    Window found = None;
    while (found == None && std::chrono::steady_clock::now() < deadline) {
        found = find_named(display, DefaultRootWindow(display), argv[1], 2);
        if (found == None) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (found != None)
        std::printf("0x%lx\n", found);
    else
        std::printf("none\n");
    std::fflush(stdout);
    for (Display* connection : held) XCloseDisplay(connection);
    return 0;
}
