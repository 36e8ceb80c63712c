// The floor of bench_startup: the program's own start (the same main, the
// same window) with a game thread that only makes the OpenGL context as the
// game's does and presents one cleared frame. What the game takes beyond
// this is its own start-up: loading, the stores, the first frame's drawing.
#include "game/GameThread.h"

#include "core/Thread.h"
#include "graphics/GlSetup.h"
#include "platform/Window.h"

#include <GL/glew.h>
#include <windows.h>

void game_thread() {
    const HWND handle = main_window ? main_window->get_handle() : NULL;
    if (!handle) return;
    const HDC device_context = GetDC(handle);
    if (!set_pixel_format(device_context)) {
        app_running.store(0);
        PostMessageA(handle, WM_NULL, 0, 0);
        return;
    }
    const HGLRC gl_context = wglCreateContext(device_context);
    wglMakeCurrent(device_context, gl_context);
    set_fixed_gl_state();
    glewExperimental = GL_TRUE;
    if (glewInit() == GLEW_OK) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(device_context);
        // Until the window closes (the benchmark ends the process first).
        while (app_running.load()) Sleep(10);
    }
    app_running.store(0);
    PostMessageA(handle, WM_NULL, 0, 0);
    wglMakeCurrent(NULL, NULL);
    wglDeleteContext(gl_context);
    ReleaseDC(handle, device_context);
}
