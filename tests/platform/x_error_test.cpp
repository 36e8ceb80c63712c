// X protocol errors as the platform's calls meet them: a request the X
// server refuses fails the call that made it, is told on standard output in
// one line, and never ends the process (Xlib's own handler would end it).
// The refusal is a real one: this process asks for indirect GLX contexts, as
// a program shown over a forwarded X connection does, and the X server
// (Xvfb, unless started with +iglx) refuses them.
#include <windows.h>

#include "win32/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Before anything of GL has looked at the display.
const bool indirect_contexts = setenv("LIBGL_ALWAYS_INDIRECT", "1", 1) == 0;

LRESULT CALLBACK plain_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}

int lines_starting_with(const std::string& text, const std::string& start) {
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0) ++count;
    return count;
}

TEST(XErrors, AContextTheServerRefusesIsNoContextAndTheProgramGoesOn) {
    ASSERT_TRUE(indirect_contexts);
    testing_reset_user_layer();
    // Each kind of refusal is told once in a process (a repeated run tells
    // none).
    static bool told_before = false;
    static int classes = 0;
    const std::string class_name = "x error test " + std::to_string(classes++);
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = plain_procedure;
    window_class.lpszClassName = class_name.c_str();
    ASSERT_NE(RegisterClassExA(&window_class), 0);

    ::testing::internal::CaptureStdout();
    HWND window =
        CreateWindowExA(0, class_name.c_str(), "Indirect", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0,
                        200, 150, NULL, NULL, NULL, NULL);
    HDC dc = window != NULL ? GetDC(window) : NULL;
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    const BOOL format_set = SetPixelFormat(dc, ChoosePixelFormat(dc, &descriptor), &descriptor);
    const HGLRC first = wglCreateContext(dc);
    const HGLRC second = wglCreateContext(dc);
    const std::string output = ::testing::internal::GetCapturedStdout();

    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(format_set);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(lines_starting_with(output, "[!] X error: the display server refused request "),
              told_before ? 0 : 1)
        << output;
    EXPECT_EQ(lines_starting_with(output, "[!] "), told_before ? 0 : 1) << output;
    told_before = true;
    ReleaseDC(window, dc);
    DestroyWindow(window);
}

}  // namespace
