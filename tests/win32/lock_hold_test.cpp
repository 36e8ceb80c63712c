// The layer's locks are never held while a thread waits for the display
// server: with the server stopped, a thread blocked on it in one of the
// layer's calls holds up no other thread's call. Each case stops the X
// server of its own (own_display.sh) and lets it go on before it ends.
#include "tests/core/eventually.h"
#include "tests/graphics/GlWindow.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

namespace {

// How long a call that waits for nobody may take, however busy the machine.
constexpr auto answer_limit = std::chrono::seconds(10);
// The display server of this case, stopped (SIGSTOP) until resumed or until
// this goes out of scope, so no case leaves it stopped.
class StoppedServer {
public:
    StoppedServer() {
        const char* pid = std::getenv("OWN_DISPLAY_SERVER_PID");
        server = pid != nullptr ? std::atoi(pid) : 0;
    }
    ~StoppedServer() { resume(); }
    StoppedServer(const StoppedServer&) = delete;
    StoppedServer& operator=(const StoppedServer&) = delete;

    // False where the server is not this case's own (no server to stop).
    bool known() const { return server > 0; }
    bool stop() {
        stopped = kill(server, SIGSTOP) == 0;
        return stopped;
    }
    void resume() {
        if (stopped) kill(server, SIGCONT);
        stopped = false;
    }

private:
    pid_t server = 0;
    bool stopped = false;
};

// True once the thread sleeps in poll(2), where an X connection waits for
// its server's answer; false if it does not get there in time.
bool reaches_its_wait_for_the_server(pid_t thread) {
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/syscall";
    return eventually([&] {
        std::ifstream file(path);
        long number = -1;
        file >> number;
        return number == SYS_poll || number == SYS_ppoll;
    });
}

PIXELFORMATDESCRIPTOR game_descriptor() {
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    return descriptor;
}

// Runs blocked_call on a thread of its own with the server stopped, and once
// that thread waits for the server, other_call on another: true when
// other_call is answered in time. The server goes on before this returns,
// and blocked_call's thread is joined; its result is in *blocked_result.
template <typename Blocked, typename Other>
bool answered_while_another_waits(StoppedServer& server, Blocked blocked_call, Other other_call,
                                  bool* blocked_result) {
    if (!server.stop()) {
        ADD_FAILURE() << "the display server could not be stopped";
        return false;
    }
    std::promise<pid_t> blocked_id;
    std::future<bool> blocked = std::async(std::launch::async, [&] {
        blocked_id.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
        return blocked_call();
    });
    const bool reached = reaches_its_wait_for_the_server(blocked_id.get_future().get());
    EXPECT_TRUE(reached) << "the blocked call never waited for the server";
    std::future<bool> other = std::async(std::launch::async, other_call);
    const bool in_time = other.wait_for(answer_limit) == std::future_status::ready;
    server.resume();
    EXPECT_TRUE(other.get());
    *blocked_result = blocked.get();
    return reached && in_time;
}

// The window's device contexts and its pixel format are the layer's own
// records: no reason to wait for the server while another thread does.
TEST(LockHold, AContextMadeOrBoundOnAStoppedServerHoldsUpNoDeviceCall) {
    StoppedServer server;
    if (!server.known()) GTEST_SKIP() << "needs an X server of its own (own_display.sh)";
    GlWindow window(16, 16);
    ASSERT_TRUE(window.ready());
    const PIXELFORMATDESCRIPTOR descriptor = game_descriptor();
    const auto device_calls = [&] {
        HDC second = GetDC(window.handle());
        const bool chosen = second != nullptr && ChoosePixelFormat(second, &descriptor) != 0;
        return ReleaseDC(window.handle(), second) == 1 && chosen;
    };

    {
        SCOPED_TRACE("a context made");
        HGLRC made = nullptr;
        bool blocked_result = false;
        EXPECT_TRUE(answered_while_another_waits(
            server,
            [&] {
                made = wglCreateContext(window.device());
                return made != nullptr;
            },
            device_calls, &blocked_result));
        EXPECT_TRUE(blocked_result);
        EXPECT_TRUE(wglDeleteContext(made));
    }
    {
        SCOPED_TRACE("a context bound");
        const HGLRC context = wglCreateContext(window.device());
        ASSERT_NE(context, nullptr);
        bool blocked_result = false;
        EXPECT_TRUE(answered_while_another_waits(
            server,
            [&] {
                const BOOL made_current = wglMakeCurrent(window.device(), context);
                wglMakeCurrent(nullptr, nullptr);
                return made_current == TRUE;
            },
            device_calls, &blocked_result));
        EXPECT_TRUE(blocked_result);
        EXPECT_TRUE(wglDeleteContext(context));
    }
}

// The thread that becomes the window thread asks the server where the
// pointer is; meanwhile the cursor the layer keeps is read without waiting.
// In a process of its own, where no thread has become the window thread yet.
TEST(LockHold, TheWindowThreadAskingTheStoppedServerHoldsUpNoCursorRead) {
    StoppedServer server;
    if (!server.known()) GTEST_SKIP() << "needs an X server of its own (own_display.sh)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // SDL's video is up first, so the claim meets the stopped server
            // only where it asks it something.
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::_Exit(2);
            bool claimed = false;
            const bool in_time = answered_while_another_waits(
                server,
                [] {
                    DEVMODEA mode{};
                    return EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) == TRUE;
                },
                [] {
                    POINT point;
                    return GetCursorPos(&point) == TRUE;
                },
                &claimed);
            std::fprintf(stderr, in_time && claimed ? "answered\n" : "held up\n");
            std::_Exit(in_time && claimed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "answered");
}

}  // namespace
