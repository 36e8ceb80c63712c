// Device contexts and WGL on SDL's OpenGL contexts.
//
// A device context is a small record naming its window. The one pixel format
// offered is what the window's SDL visual gives: RGBA, double-buffered, drawn
// to the window, OpenGL. A context is an SDL OpenGL context of the
// compatibility kind (immediate mode needs it), current on at most one thread
// at a time, as the platform requires. A request the X server refuses while
// a context is made or bound fails that call, as the platform's driver
// would.
#include <windows.h>

#include <SDL.h>

#include <map>
#include <mutex>
#include <memory>
#include <thread>

#include "layer.h"
#include "seams.h"
#include "x_errors.h"

struct HDC__ {
    HWND window;
};

struct HGLRC__ {
    SDL_GLContext gl;
    std::thread::id current_on;  // default id: current on no thread
};

namespace {

constexpr int only_format = 1;

// Guards the records below and each context's current_on. Never held across
// a call of SDL's GL functions, which make requests of the display server
// and wait for its answers (as do the request watches): a context claimed
// for a thread is bound outside it. Lock order: this lock, then the window
// half's (layer_sdl_window); nothing else is taken under it.
std::mutex gdi_lock;
// The live device contexts and GL contexts, owned here; the engine holds
// their handles.
std::map<HDC, std::unique_ptr<HDC__>> live_dcs;
std::map<HGLRC, std::unique_ptr<HGLRC__>> live_contexts;
std::map<HWND, int> window_formats;

// One context is made at a time: SDL keeps the attributes of the next
// context in one place for the process, and swaps the process's handler of
// X errors while it makes one. Held across the display server's answers to
// that making, which is safe: nothing is taken under it, and only another
// making waits for it, so a slow server holds up only the threads making
// contexts.
std::mutex context_making;

thread_local HGLRC thread_context = nullptr;

bool live_dc(HDC dc) { return dc != nullptr && live_dcs.count(dc) != 0; }

int format_of(HWND window) {
    auto it = window_formats.find(window);
    return it == window_formats.end() ? 0 : it->second;
}

// Without gdi_lock: the calling thread's context (if any) is no longer bound
// to it, in SDL nor in the records.
void release_thread_context() {
    SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    std::lock_guard<std::mutex> hold(gdi_lock);
    if (thread_context == nullptr) return;
    thread_context->current_on = std::thread::id();
    thread_context = nullptr;
}

}  // namespace

HDC GetDC(HWND window) {
    if (layer_sdl_window(window) == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(gdi_lock);
    auto made = std::make_unique<HDC__>(HDC__{window});
    HDC dc = made.get();
    live_dcs.emplace(dc, std::move(made));
    return dc;
}

int ReleaseDC(HWND window, HDC dc) {
    std::lock_guard<std::mutex> hold(gdi_lock);
    if (!live_dc(dc) || dc->window != window) return 0;
    live_dcs.erase(dc);
    return 1;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    std::lock_guard<std::mutex> hold(gdi_lock);
    if (!live_dc(dc) || descriptor == nullptr || layer_fails(LayerFailure::pixel_format)) return 0;
    return only_format;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    std::lock_guard<std::mutex> hold(gdi_lock);
    if (!live_dc(dc) || descriptor == nullptr || format != only_format ||
        layer_sdl_window(dc->window) == nullptr || layer_fails(LayerFailure::pixel_format))
        return FALSE;
    int held = format_of(dc->window);
    if (held != 0) return held == format ? TRUE : FALSE;
    window_formats[dc->window] = format;
    return TRUE;
}

HGLRC wglCreateContext(HDC dc) {
    HWND target = NULL;
    {
        std::lock_guard<std::mutex> hold(gdi_lock);
        if (!live_dc(dc) || format_of(dc->window) == 0) return nullptr;
        target = dc->window;
    }
    SDL_Window* window = layer_sdl_window(target);
    if (window == nullptr) return nullptr;
    // SDL makes a new context current; the platform leaves the thread's
    // binding as it was.
    SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    const XRequestWatch watch(window);
    SDL_GLContext gl = nullptr;
    {
        std::lock_guard<std::mutex> making(context_making);
        // Below version 3, without profile or flags, SDL makes the context
        // on the window's own visual: the driver's compatibility context,
        // which keeps immediate mode.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        gl = SDL_GL_CreateContext(window);
    }
    SDL_GL_MakeCurrent(previous_window, previous);
    if (gl != nullptr && watch.refused()) {
        SDL_GL_DeleteContext(gl);
        gl = nullptr;
    }
    if (gl == nullptr) return nullptr;
    auto made = std::make_unique<HGLRC__>(HGLRC__{gl, std::thread::id()});
    HGLRC context = made.get();
    std::lock_guard<std::mutex> hold(gdi_lock);
    live_contexts.emplace(context, std::move(made));
    return context;
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    if (context == nullptr) {
        release_thread_context();
        return TRUE;
    }
    const std::thread::id me = std::this_thread::get_id();
    HWND target = NULL;
    bool already_ours = false;
    {
        std::lock_guard<std::mutex> hold(gdi_lock);
        if (!live_dc(dc) || live_contexts.count(context) == 0 ||
            format_of(dc->window) != only_format)
            return FALSE;
        // A context bound on another thread stays there (the platform
        // refuses; X would end the process).
        if (context->current_on != std::thread::id() && context->current_on != me) return FALSE;
        // Claimed for this thread while it is bound outside the lock: another
        // thread's bind fails and wglDeleteContext refuses it meanwhile.
        already_ours = context->current_on == me;
        context->current_on = me;
        target = dc->window;
    }
    SDL_Window* window = layer_sdl_window(target);
    bool bound = false;
    bool refused = false;
    if (window != nullptr) {
        const XRequestWatch watch(window);
        bound = SDL_GL_MakeCurrent(window, context->gl) == 0;
        refused = bound && watch.refused();
    }
    if (refused) {
        // The thread is left with no context, as after a failed call on the
        // platform.
        release_thread_context();
    }
    std::lock_guard<std::mutex> hold(gdi_lock);
    if (!bound || refused) {
        if (!already_ours) context->current_on = std::thread::id();
        return FALSE;
    }
    if (thread_context != nullptr && thread_context != context)
        thread_context->current_on = std::thread::id();
    thread_context = context;
    return TRUE;
}

BOOL wglDeleteContext(HGLRC context) {
    std::unique_ptr<HGLRC__> deleted;
    bool was_ours = false;
    {
        std::lock_guard<std::mutex> hold(gdi_lock);
        auto found = live_contexts.find(context);
        if (found == live_contexts.end()) return FALSE;
        was_ours = context == thread_context;
        if (!was_ours && context->current_on != std::thread::id()) return FALSE;
        if (was_ours) thread_context = nullptr;
        deleted = std::move(found->second);
        live_contexts.erase(found);
    }
    if (was_ours) SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    SDL_GL_DeleteContext(deleted->gl);
    return TRUE;
}

BOOL SwapBuffers(HDC dc) {
    SDL_Window* window = nullptr;
    {
        std::lock_guard<std::mutex> hold(gdi_lock);
        if (!live_dc(dc) || thread_context == nullptr) return FALSE;
        window = layer_sdl_window(dc->window);
    }
    if (window == nullptr || SDL_GL_GetCurrentWindow() != window) return FALSE;
    SDL_GL_SwapWindow(window);
    return TRUE;
}
