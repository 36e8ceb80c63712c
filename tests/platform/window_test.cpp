// The Window and its real window procedure, driven through platform events
// injected into the layer (the road real input takes) on a real SDL window.
// The test's thread is the window thread; each test runs in its own process
// on its own X server.
#include "platform/Window.h"

#include "win32/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Found by argument-dependent lookup, so beside the types (global).
static bool operator==(const KeyEvent& a, const KeyEvent& b) {
    // Equality covers only code and state, the two fields the expected vectors spell out, so
    // EXPECT_EQ on whole vectors compares exactly those.
    return a.code == b.code && a.state == b.state;
}
// Position is part of equality, so an event queued at the wrong cursor fails even when its button
// and state are right.
static bool operator==(const MouseEvent& a, const MouseEvent& b) {
    return a.button == b.button && a.state == b.state && a.x == b.x && a.y == b.y;
}
// Clip and window rectangles are checked field by field through this, so one wrong edge fails the
// whole comparison.
static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// googletest prints failing KeyEvent, MouseEvent and RECT values through these overloads as braces
// of fields instead of raw bytes.
static void PrintTo(const KeyEvent& e, std::ostream* os) {
    *os << "{" << e.code << ", " << e.state << "}";
}
static void PrintTo(const MouseEvent& e, std::ostream* os) {
    *os << "{" << e.button << ", " << e.state << ", " << e.x << ", " << e.y << "}";
}
static void PrintTo(const RECT& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

// Dispatches everything that is waiting, the injected events included.
void pump() {
    MSG message;
    // PeekMessageA with PM_REMOVE never blocks, so the loop ends as soon as the queue is empty;
    // anything posted while dispatching is drained in the same call.
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        // TranslateMessage makes character messages from key messages before dispatch, as a real
        // message loop would.
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

RECT window_rect(HWND handle) {
    // Zero-initialised, so a failed GetWindowRect gives an all-zero rectangle that fails the
    // comparisons.
    RECT rect{};
    GetWindowRect(handle, &rect);
    return rect;
}

DEVMODEA display() {
    // ENUM_CURRENT_SETTINGS reads the mode the display has now; the zero-initialised mode leaves
    // the width at 0 if the query fails, which the fixtures assert against.
    DEVMODEA mode{};
    EnumDisplaySettingsA(NULL, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

// Every test starts from the layer as a fresh process has it. Window classes
// outlive their windows, so each window gets a title of its own.
class FreshLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset runs before Window::count is read, so count_before is taken from the reset
        // layer.
        testing_reset_user_layer();
        // The counter is static and so lives across the tests of the process: the first SetUp
        // gives "Test0", the next "Test1", and so on.
        static int titles = 0;
        title = String("Test") + String::from_int(titles++);
        // The number of windows before this test opens any; class names and the failure tests
        // count from it.
        count_before = Window::count();
    }

    // The class name a window made now gets.
    std::string class_name(int count) const {
        // For example, title "Test3" and count 0 give "ruDed::Test3_0".
        return std::string("ruDed::") + title.c_str() + "_" + std::to_string(count);
    }

    String title;
    int count_before = 0;
};

class WindowTest : public FreshLayerTest {
protected:
    void SetUp() override {
        FreshLayerTest::SetUp();
        // The pointer waits in a corner, outside the window about to open
        // in the middle of the screen, so no real motion reaches it.
        const DEVMODEA mode = display();
        // A zero width means the display query failed, and the corner computed below would be off
        // screen.
        ASSERT_GT(mode.dmPelsWidth, 0u);
        // Width minus one and height minus one is the bottom-right pixel, the last one still on
        // the display.
        SetCursorPos(static_cast<int>(mode.dmPelsWidth) - 1,
                     static_cast<int>(mode.dmPelsHeight) - 1);
        window = std::make_unique<Window>(Vec2i{320, 200}, title);
        handle = window->get_handle();
        ASSERT_NE(handle, nullptr);
        pump();  // the window's own appearance: focus, size
        // Clears the change flag raised by the window's opening, so each test's take_changed sees
        // only what the test itself did.
        window->take_changed();
        // The tests rely on a focused window, since input in the background is handled
        // differently.
        ASSERT_TRUE(window->is_active());
    }

    // The Window leaves its platform window to the end of the process; the
    // next test wants the display to itself.
    void TearDown() override {
        // The handle was saved in SetUp, because the Window object is gone by the time
        // DestroyWindow runs.
        window.reset();
        DestroyWindow(handle);
    }

    std::unique_ptr<Window> window;
    HWND handle = NULL;
};

// Each key goes down, repeats and goes up; a repeat is queued as another down (state 1) and the
// release as state 2.
TEST_F(WindowTest, KeysQueueTheirVirtualKeyCodesDownRepeatAndUp) {
    const struct {
        const char* name;
        uint32_t code;
    } keys[] = {{"A", 'A'},    {"Z", 'Z'},         {"0", '0'},         {"9", '9'},  {"Escape", 27},
                {"Space", 32}, {"Return", 13},     {"Left", 37},       {"Up", 38},  {"Right", 39},
                {"Down", 40},  {"Left Shift", 16}, {"Right Ctrl", 17}, {"F1", 112}, {"F12", 123}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        ASSERT_TRUE(testing_inject_key(handle, key.name, true));
        // The fourth argument marks the injected press as a repeat.
        ASSERT_TRUE(testing_inject_key(handle, key.name, true, true));
        ASSERT_TRUE(testing_inject_key(handle, key.name, false));
        // One pump per key, so each key's three events are taken on their own.
        pump();
        const std::vector<KeyEvent> expected{{key.code, 1}, {key.code, 1}, {key.code, 2}};
        EXPECT_EQ(window->take_key_events(), expected);
        // A second take after the first returns nothing.
        EXPECT_TRUE(window->take_key_events().empty());  // taken once
    }
}

// Alt, F held under Alt and F10 alone all reach the window as system key messages on this
// platform, and none of them may reach the key queue.
TEST_F(WindowTest, SystemKeysAreNotQueued) {
    testing_inject_key(handle, "Left Alt", true);
    testing_inject_key(handle, "F", true, false, true);
    testing_inject_key(handle, "F", false, false, true);
    testing_inject_key(handle, "Left Alt", false);
    testing_inject_key(handle, "F10", true);
    pump();
    EXPECT_TRUE(window->take_key_events().empty());
}

TEST_F(WindowTest, ButtonsQueueAtTheCursorOfTheLastRawInput) {
    // Position 10,20 with a raw delta of 3,4; every button below is queued at 10,20, with left,
    // right and middle as buttons 0, 1 and 2.
    testing_inject_motion(handle, 10, 20, 3, 4);
    for (TestingButton button :
         {TestingButton::left, TestingButton::right, TestingButton::middle}) {
        testing_inject_button(handle, button, true);
        testing_inject_button(handle, button, false);
    }
    pump();
    const std::vector<MouseEvent> expected{{0, 1, 10, 20}, {0, 2, 10, 20}, {1, 1, 10, 20},
                                           {1, 2, 10, 20}, {2, 1, 10, 20}, {2, 2, 10, 20}};
    EXPECT_EQ(window->take_mouse_events(), expected);
    EXPECT_TRUE(window->take_mouse_events().empty());
    // The one motion's delta is all the raw motion there is, so it reads back as 3,4.
    const Vec2i motion = window->take_raw_motion();
    EXPECT_EQ(motion.x, 3);
    EXPECT_EQ(motion.y, 4);
}

// By these expectations only whole upward turns of one or two notches give button 3; half a notch
// up gives 4, like every downward turn.
TEST_F(WindowTest, WheelTurnsAboveOneNineteenAreButtonThreeAllOthersFour) {
    const struct {
        float notches;
        uint32_t button;
    } turns[] = {{1, 3}, {2, 3}, {-1, 4}, {0.5f, 4}, {-0.5f, 4}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.notches);
        // Each turn is pumped and taken on its own, so each expected vector holds one event.
        testing_inject_wheel(handle, turn.notches);
        pump();
        const std::vector<MouseEvent> expected{{turn.button, 1, 0, 0}};
        EXPECT_EQ(window->take_mouse_events(), expected);
    }
}

// No motion has ever been injected, so the layer's last cursor is still 0,0.
TEST_F(WindowTest, AClickBeforeAnyMotionIsAtTheOrigin) {
    testing_inject_button(handle, TestingButton::left, true);
    pump();
    const std::vector<MouseEvent> expected{{0, 1, 0, 0}};
    EXPECT_EQ(window->take_mouse_events(), expected);
}

// In the background the motion is dropped: the click still queues, but at 0,0, and no raw motion
// is added.
TEST_F(WindowTest, RawInputInTheBackgroundChangesNothing) {
    testing_inject_focus(handle, false);
    testing_inject_motion(handle, 50, 60, 7, 8);
    testing_inject_button(handle, TestingButton::left, true);
    pump();
    EXPECT_FALSE(window->is_active());
    const std::vector<MouseEvent> background{{0, 1, 0, 0}};
    EXPECT_EQ(window->take_mouse_events(), background);
    EXPECT_EQ(window->take_raw_motion().x, 0);

    testing_inject_focus(handle, true);
    testing_inject_motion(handle, 57, 68, 7, 8);
    testing_inject_button(handle, TestingButton::left, true);
    pump();
    EXPECT_TRUE(window->is_active());
    const std::vector<MouseEvent> foreground{{0, 1, 57, 68}};
    EXPECT_EQ(window->take_mouse_events(), foreground);
    // Only the foreground delta of 7 counts; had the background motion been kept as well, the
    // total would be 14.
    EXPECT_EQ(window->take_raw_motion().x, 7);
}

TEST_F(WindowTest, RawInputThatCannotBeReadAddsNoMotion) {
    testing_inject_motion(handle, 5, 5, 2, 2);
    pump();
    // Taking the motion discards the first delta, so only what comes next is measured.
    window->take_raw_motion();
    // A handle the layer never gave out.
    PostMessageA(handle, WM_INPUT, RIM_INPUT, 123456789);
    pump();
    // Input whose data cannot be read leaves the total at 0,0 instead of adding anything.
    const Vec2i motion = window->take_raw_motion();
    EXPECT_EQ(motion.x, 0);
    EXPECT_EQ(motion.y, 0);
}

TEST_F(WindowTest, MousePositionIsRelativeToTheClientArea) {
    // Positions are client coordinates, so they may go negative; -5 is five pixels left of the
    // client area.
    testing_inject_motion(handle, 0, 0, 0, 0);
    pump();
    Vec2i position = window->get_mouse_position();
    EXPECT_EQ(position.x, 0);
    EXPECT_EQ(position.y, 0);
    testing_inject_motion(handle, -5, 7, 0, 0);
    pump();
    position = window->get_mouse_position();
    EXPECT_EQ(position.x, -5);
    EXPECT_EQ(position.y, 7);
}

// While inactive, set_cursor_position leaves the screen cursor where it was, here ten pixels from
// the target on each axis.
TEST_F(WindowTest, TheCursorIsNotMovedWhileInactive) {
    testing_inject_focus(handle, false);
    pump();
    const Vec2i before = window->get_screen_cursor_position();
    window->set_cursor_position({before.x - 10, before.y - 10});
    const Vec2i after = window->get_screen_cursor_position();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
}

TEST_F(WindowTest, FocusLossReleasesAHiddenClippedCursorAndGainRestoresIt) {
    window->hide_cursor();
    window->clip_cursor();
    RECT client{};
    GetClientRect(handle, &client);
    POINT corner{0, 0};
    ClientToScreen(handle, &corner);
    // The confinement is the client area in screen coordinates; for a 320 by 200 client at corner
    // x,y it is {x, y, x+320, y+200}.
    const RECT expected{corner.x, corner.y, corner.x + client.right, corner.y + client.bottom};
    RECT clip{};
    ASSERT_TRUE(testing_cursor_clip(&clip));
    EXPECT_EQ(clip, expected);
    // Hiding takes the display counter from 0 to -1.
    EXPECT_EQ(testing_cursor_display_count(), -1);

    testing_inject_focus(handle, false);
    pump();
    EXPECT_FALSE(window->is_active());
    // With nullptr the call reports only whether a clip exists, without reading it.
    EXPECT_FALSE(testing_cursor_clip(nullptr));
    // Losing focus shows the cursor again, putting the counter back at 0, and gaining focus hides
    // it once more, so the counter never drifts.
    EXPECT_EQ(testing_cursor_display_count(), 0);

    testing_inject_focus(handle, true);
    pump();
    EXPECT_TRUE(window->is_active());
    ASSERT_TRUE(testing_cursor_clip(&clip));
    EXPECT_EQ(clip, expected);
    EXPECT_EQ(testing_cursor_display_count(), -1);
}

// The game thread confines the cursor on every pass of its loop: the
// confinement follows the window wherever the user or the window manager
// puts it, back to where it was included, and keeps to the screen.
TEST_F(WindowTest, TheConfinementFollowsTheWindowAndKeepsToTheScreen) {
    // Maximised means a client area at 0,20 that fills the screen below that 20-pixel strip.
    const DEVMODEA mode = display();
    const LONG screen_width = static_cast<LONG>(mode.dmPelsWidth);
    const LONG screen_height = static_cast<LONG>(mode.dmPelsHeight);
    POINT first{0, 0};
    ClientToScreen(handle, &first);
    const Vec2i first_size = window->get_client_size();
    const struct {
        const char* what;
        POINT corner;
        Vec2i size;
        RECT confinement;
    } steps[] = {
        {"maximised",
         {0, 20},
         {screen_width, screen_height - 20},
         {0, 20, screen_width, screen_height}},
        {"restored",
         first,
         first_size,
         {first.x, first.y, first.x + first_size.x, first.y + first_size.y}},
        {"maximised again",
         {0, 20},
         {screen_width, screen_height - 20},
         {0, 20, screen_width, screen_height}},
        {"restored again",
         first,
         first_size,
         {first.x, first.y, first.x + first_size.x, first.y + first_size.y}},
        {"past the left and top edges",
         {-100, -50},
         first_size,
         {0, 0, first_size.x - 100, first_size.y - 50}},
    };
    // Confining before the loop starts the cursor out clipped, as the game thread would have it.
    window->clip_cursor();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const Vec2i before = window->get_client_size();
        testing_inject_move(handle, step.corner.x, step.corner.y);
        testing_inject_resize(handle, step.size.x, step.size.y);
        pump();
        // Only size changes raise the flag: every maximise or restore step changes the size, but
        // the last step keeps the size of "restored again" and expects false.
        const bool resized = before.x != step.size.x || before.y != step.size.y;
        EXPECT_EQ(window->take_changed(), resized);
        const Vec2i size = window->get_client_size();
        EXPECT_EQ(size.x, step.size.x);
        EXPECT_EQ(size.y, step.size.y);
        // The confinement is recomputed from where the window is now; at -100,-50 with a 320 by
        // 200 client it is clamped to {0, 0, 220, 150}.
        window->clip_cursor();
        RECT clip{};
        ASSERT_TRUE(testing_cursor_clip(&clip));
        EXPECT_EQ(clip, step.confinement);
    }
}

TEST_F(WindowTest, AMerelyClippedCursorKeepsTheDisplayCounter) {
    // Clipped without being hidden: the focus rounds release and restore the clip but must never
    // touch the display counter.
    window->clip_cursor();
    for (int round = 0; round < 3; ++round) {
        testing_inject_focus(handle, false);
        pump();
        EXPECT_FALSE(testing_cursor_clip(nullptr));
        testing_inject_focus(handle, true);
        pump();
        EXPECT_TRUE(testing_cursor_clip(nullptr));
    }
    EXPECT_EQ(testing_cursor_display_count(), 0);
    // Unclipping while focused removes the clip at once.
    window->unclip_cursor();
    EXPECT_FALSE(testing_cursor_clip(nullptr));
}

TEST_F(WindowTest, FullscreenCoversTheDisplayAndLeavingRestoresTheWindow) {
    // The framed rectangle and client size are kept to check that leaving restores both exactly.
    const RECT framed = window_rect(handle);
    const Vec2i client = window->get_client_size();
    const DEVMODEA mode = display();

    window->enter_fullscreen();
    EXPECT_TRUE(window->is_fullscreen());
    EXPECT_TRUE(window->take_changed());
    const RECT screen{0, 0, static_cast<LONG>(mode.dmPelsWidth),
                      static_cast<LONG>(mode.dmPelsHeight)};
    EXPECT_EQ(window_rect(handle), screen);
    EXPECT_EQ(window->get_client_size().x, window->get_screen_size().x);
    EXPECT_EQ(window->get_client_size().y, window->get_screen_size().y);
    EXPECT_EQ(GetWindowLongA(handle, GWL_STYLE), 0x16000000);
    // Pumping lets the display server answer the fullscreen change before leaving it.
    pump();

    window->leave_fullscreen();
    EXPECT_FALSE(window->is_fullscreen());
    EXPECT_TRUE(window->take_changed());
    EXPECT_EQ(window_rect(handle), framed);
    EXPECT_EQ(window->get_client_size().x, client.x);
    EXPECT_EQ(window->get_client_size().y, client.y);
    EXPECT_EQ(GetWindowLongA(handle, GWL_STYLE), 0x10CF0000);
    // The restored rectangle must still hold after the display server's later answers have been
    // dispatched.
    pump();
    EXPECT_EQ(window_rect(handle), framed);
}

TEST_F(WindowTest, FullscreenIsMinimisedOnFocusLossAndEnteredAgainOnGain) {
    // On focus loss fullscreen is minimised, but is_fullscreen stays true; that is how focus gain
    // knows to cover the display again.
    window->enter_fullscreen();
    pump();
    testing_inject_focus(handle, false);
    pump();
    EXPECT_TRUE(testing_window_minimised(handle));
    EXPECT_TRUE(window->is_fullscreen());

    testing_inject_focus(handle, true);
    pump();
    EXPECT_FALSE(testing_window_minimised(handle));
    const DEVMODEA mode = display();
    const RECT screen{0, 0, static_cast<LONG>(mode.dmPelsWidth),
                      static_cast<LONG>(mode.dmPelsHeight)};
    EXPECT_EQ(window_rect(handle), screen);
}

TEST_F(WindowTest, SetClientSizeGivesExactlyTheAskedClientArea) {
    EXPECT_EQ(window->get_client_size().x, 320);
    EXPECT_EQ(window->get_client_size().y, 200);

    // The asked size is the client area; the outer rectangle grows by the frame around it.
    window->set_client_size({640, 360});
    EXPECT_EQ(window->get_client_size().x, 640);
    EXPECT_EQ(window->get_client_size().y, 360);
    const RECT outer = window_rect(handle);
    EXPECT_EQ(outer.right - outer.left, 640 + 16);
    EXPECT_EQ(outer.bottom - outer.top, 360 + 39);
    EXPECT_TRUE(window->take_changed());
    pump();  // the display server's answer changes nothing
    EXPECT_EQ(window->get_client_size().x, 640);
    EXPECT_EQ(window->get_client_size().y, 360);

    // Asking again for the size already set neither moves the window nor raises the change flag.
    window->set_client_size({640, 360});
    EXPECT_EQ(window_rect(handle), outer);
    EXPECT_FALSE(window->take_changed());
}

TEST_F(WindowTest, StyleModeTwoChangesNothing) {
    const RECT outer = window_rect(handle);
    const LONG style = GetWindowLongA(handle, GWL_STYLE);
    // Mode 2 leaves both the rectangle and the style as they were and raises no change.
    window->set_style(2);
    EXPECT_EQ(window_rect(handle), outer);
    EXPECT_EQ(GetWindowLongA(handle, GWL_STYLE), style);
    EXPECT_FALSE(window->take_changed());

    // Mode 1 changes the style but keeps the outer rectangle, and raises the change flag.
    window->set_style(1);
    EXPECT_EQ(GetWindowLongA(handle, GWL_STYLE), 0x16000000);
    EXPECT_EQ(window_rect(handle), outer);
    EXPECT_TRUE(window->take_changed());
}

TEST_F(WindowTest, AResizeByTheUserIsTakenOnce) {
    // A resize from outside the program updates the client size once pumped, and raises the flag
    // exactly once.
    testing_inject_resize(handle, 300, 150);
    pump();
    EXPECT_EQ(window->get_client_size().x, 300);
    EXPECT_EQ(window->get_client_size().y, 150);
    EXPECT_TRUE(window->take_changed());
    EXPECT_FALSE(window->take_changed());
}

TEST_F(WindowTest, TheCloseButtonEndsThePumpWithoutDestroyingTheWindow) {
    // While the window is open the screen saver is off; the end of the pump turns it back on.
    EXPECT_FALSE(testing_screen_saver_active());
    testing_inject_close(handle);
    // process_messages returns false once the close has been handled, which ends the loop.
    while (window->process_messages()) {}
    EXPECT_TRUE(testing_screen_saver_active());
    RECT rect;
    // GetWindowRect still succeeds, so the platform window outlived the close.
    EXPECT_TRUE(GetWindowRect(handle, &rect));
}

TEST_F(WindowTest, TheClassNameCarriesTheTitleAndTheWindowCount) {
    WNDCLASSEXA taken{};
    taken.cbSize = sizeof(taken);
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = GetModuleHandleA(NULL);
    // With title "Test5" and count_before 0, the first window took "ruDed::Test5_0", the second
    // takes "_1", and "_2" is still free.
    const std::string first = class_name(count_before);
    taken.lpszClassName = first.c_str();
    // RegisterClassExA returns 0 when the name is already registered, which proves that the window
    // took it.
    EXPECT_EQ(RegisterClassExA(&taken), 0);  // the first window's
    EXPECT_EQ(Window::count(), count_before + 1);
    {
        Window second({100, 100}, title);
        ASSERT_NE(second.get_handle(), nullptr);
        EXPECT_EQ(Window::count(), count_before + 2);
        const std::string second_name = class_name(count_before + 1);
        taken.lpszClassName = second_name.c_str();
        EXPECT_EQ(RegisterClassExA(&taken), 0);  // the second's
        const std::string free_name = class_name(count_before + 2);
        taken.lpszClassName = free_name.c_str();
        EXPECT_NE(RegisterClassExA(&taken), 0);
        const HWND second_handle = second.get_handle();
        // The platform window goes before its Window leaves scope, as in TearDown.
        DestroyWindow(second_handle);
    }
}

TEST_F(WindowTest, ErrorWithTheNullStringShowsNoBoxAndStillEnds) {
    // error runs on a second thread, as it would on the game thread, while this thread pumps until
    // error ends the pump.
    std::thread game([this] { window->error(String()); });
    while (window->process_messages()) {}
    game.join();
    // A null String shows no box, yet it still ends the pump, turns the screen saver back on and
    // minimises the window.
    EXPECT_TRUE(testing_message_boxes().empty());
    EXPECT_TRUE(testing_screen_saver_active());
    EXPECT_TRUE(testing_window_minimised(handle));
}

TEST_F(WindowTest, ErrorWithAnEmptyStringShowsAnEmptyBox) {
    // Unlike the null String, an empty string counts as a message and gets a box with no text.
    std::thread game([this] { window->error(String("")); });
    while (window->process_messages()) {}
    game.join();
    const std::vector<TestingMessageBox> boxes = testing_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "");
    EXPECT_EQ(boxes[0].caption, "Error");
    // The box carries only the exclamation icon flag.
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST_F(WindowTest, ErrorAfterThePumpHasEndedReturnsAtOnce) {
    testing_inject_close(handle);
    while (window->process_messages()) {}
    // The pump has already ended, yet error still shows its box and returns.
    std::thread game([this] { window->error(String("Late")); });
    game.join();  // hangs if the send waits for a pump that is gone
    ASSERT_EQ(testing_message_boxes().size(), 1u);
}

// The game thread's use of the window, all at once, while the main thread
// pumps: every event arrives once and in order (run under tsan).
TEST_F(WindowTest, TheGameThreadTakesEveryEventWhileThePumpRuns) {
    // Each pass injects a Space down and up, one motion with a raw delta of 1,1, and one left
    // click: 600 key events, 300 clicks and a total x motion of 300.
    constexpr int presses = 300;
    std::atomic<bool> injected{false};
    std::vector<KeyEvent> keys;
    std::vector<MouseEvent> buttons;
    // The pointer is on the window the game confines it to: a confinement
    // brings an outside pointer in, and the display server's report of that
    // move, arriving among the injected motions, would move it under them.
    // Confining here asks the display server where the pointer is, so the
    // report of the move there is in before the pump.
    POINT inside{200, 100};
    ClientToScreen(handle, &inside);
    SetCursorPos(inside.x, inside.y);
    window->clip_cursor();
    pump();
    testing_inject_motion(handle, 200, 100, 0, 0);
    pump();
    std::thread game([&] {
        // The flag is read before the queues are taken, so the pass that first sees it set still
        // drains everything injected before it.
        bool last_pass = false;
        while (!last_pass) {
            last_pass = injected.load();
            window->get_client_size();
            window->get_mouse_position();
            if (window->is_active())
                window->clip_cursor();
            else
                window->unclip_cursor();
            for (const KeyEvent& event : window->take_key_events()) keys.push_back(event);
            for (const MouseEvent& event : window->take_mouse_events()) buttons.push_back(event);
        }
        // Resizes from the game thread; the WM_USER posted afterwards tells the main thread that
        // the game thread is done.
        window->set_client_size({400, 300});
        PostMessageA(window->get_handle(), WM_USER, 0, 0);
    });
    for (int i = 0; i < presses; ++i) {
        testing_inject_key(handle, "Space", true);
        testing_inject_key(handle, "Space", false);
        testing_inject_motion(handle, i % 100, i % 50, 1, 1);
        testing_inject_button(handle, TestingButton::left, true);
        pump();
    }
    pump();
    // Set only after the final pump, so every injected event is already queued when the game
    // thread makes its last pass.
    injected = true;
    MSG message;
    do {
        // GetMessageA blocks, so this thread keeps dispatching while the game thread finishes,
        // until the WM_USER it posts last arrives; a false return would mean WM_QUIT came first.
        ASSERT_TRUE(GetMessageA(&message, NULL, 0, 0));
        DispatchMessageA(&message);
    } while (message.message != WM_USER);
    game.join();

    ASSERT_EQ(keys.size(), 2u * presses);
    ASSERT_EQ(buttons.size(), static_cast<size_t>(presses));
    for (int i = 0; i < presses; ++i) {
        EXPECT_EQ(keys[2 * i].state, 1u);
        EXPECT_EQ(keys[2 * i + 1].state, 2u);
        // Each click follows its own motion in the same pump, so click i is at i % 100.
        EXPECT_EQ(buttons[i].x, i % 100);
    }
    EXPECT_EQ(window->take_raw_motion().x, presses);
    EXPECT_EQ(window->get_client_size().x, 400);
    EXPECT_EQ(window->get_client_size().y, 300);
}

// Where a user leaves the pointer: over the window, which appears under it.
// The platform makes raw input only from the mouse itself, so neither the
// window's appearance nor a programmatic cursor move moves anything here.
class WindowUnderThePointerTest : public FreshLayerTest {
protected:
    void SetUp() override {
        FreshLayerTest::SetUp();
        // The pointer rests in the middle of the display, where the window
        // is about to open.
        const DEVMODEA mode = display();
        ASSERT_GT(mode.dmPelsWidth, 0u);
        // Half the width and height is the middle of the display, where the new window opens.
        SetCursorPos(static_cast<int>(mode.dmPelsWidth) / 2,
                     static_cast<int>(mode.dmPelsHeight) / 2);
        window = std::make_unique<Window>(Vec2i{320, 200}, title);
        handle = window->get_handle();
        ASSERT_NE(handle, nullptr);
        pump();  // the window's own appearance: focus, size, the pointer's entry
        ASSERT_TRUE(window->is_active());
        const Vec2i inside = window->get_mouse_position();
        const Vec2i client = window->get_client_size();
        // Strict bounds: the pointer must lie inside the client area, not on its edge.
        ASSERT_TRUE(inside.x > 0 && inside.x < client.x && inside.y > 0 && inside.y < client.y)
            << "the pointer is not over the window";
    }

    void TearDown() override {
        window.reset();
        DestroyWindow(handle);
    }

    // A click with no motion since: where the layer last saw the pointer.
    std::vector<MouseEvent> click() {
        // No motion is injected first, so the click lands wherever raw input last put the layer's
        // cursor.
        testing_inject_button(handle, TestingButton::left, true);
        pump();
        return window->take_mouse_events();
    }

    std::unique_ptr<Window> window;
    HWND handle = NULL;
};

TEST_F(WindowUnderThePointerTest, AWindowAppearingUnderThePointerMakesNoRawInput) {
    const Vec2i motion = window->take_raw_motion();
    EXPECT_EQ(motion.x, 0);
    EXPECT_EQ(motion.y, 0);
    const std::vector<MouseEvent> at_origin{{0, 1, 0, 0}};
    // Even with the pointer over the window, no raw input came, so the click is at the origin.
    EXPECT_EQ(click(), at_origin);
}

TEST_F(WindowUnderThePointerTest, MovingTheCursorFromTheProgramMakesNoRawInput) {
    POINT corner{0, 0};
    ClientToScreen(handle, &corner);
    // Thirty and forty pixels into the client area, given in screen coordinates.
    window->set_cursor_position({corner.x + 30, corner.y + 40});
    pump();
    const Vec2i moved_to = window->get_mouse_position();
    EXPECT_EQ(moved_to.x, 30);
    EXPECT_EQ(moved_to.y, 40);
    const Vec2i motion = window->take_raw_motion();
    EXPECT_EQ(motion.x, 0);
    EXPECT_EQ(motion.y, 0);
    const std::vector<MouseEvent> at_origin{{0, 1, 0, 0}};
    // get_mouse_position follows the programmatic move, but the click still comes from raw input
    // and stays at the origin.
    EXPECT_EQ(click(), at_origin);

    // The mouse itself still makes raw input.
    testing_inject_motion(handle, 35, 45, 5, 5);
    pump();
    EXPECT_EQ(window->take_raw_motion().x, 5);
    const std::vector<MouseEvent> moved{{0, 1, 35, 45}};
    // The injected motion sets the click position to 35,45 and adds its raw delta of 5.
    EXPECT_EQ(click(), moved);
}

// The constructor's failures: one box each, no handle, and the pump ends at
// once instead of waiting for a message that never comes.
class WindowFailureTest : public FreshLayerTest {
protected:
    void expect_failure(const char* text) {
        {
            // The window lives only inside this scope, so the count after the scope shows what its
            // destruction did.
            Window window({320, 200}, title);
            EXPECT_EQ(window.get_handle(), nullptr);
            // Without a handle, process_messages returns false on its first call.
            EXPECT_FALSE(window.process_messages());
            // A failed construction leaves the count unchanged while the object lives.
            EXPECT_EQ(Window::count(), count_before);
            const std::vector<TestingMessageBox> boxes = testing_message_boxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, text);
            EXPECT_EQ(boxes[0].caption, "Error");
            EXPECT_TRUE(testing_screen_saver_active());
        }
        EXPECT_EQ(Window::count(), count_before - 1);  // counted down all the same
    }
};

TEST_F(WindowFailureTest, ClassRegistration) {
    // Makes class registration fail, so the constructor shows this test's box and has no handle.
    testing_fail_register_class(true);
    expect_failure("Class registration failed!");
}

TEST_F(WindowFailureTest, WindowCreation) {
    // Registration succeeds and window creation fails instead.
    testing_fail_create_window(true);
    expect_failure("Window creation failed!");
}

TEST_F(WindowFailureTest, RawInputRegistration) {
    // The window is created, and the raw input registration after it fails.
    testing_fail_register_raw_input(true);
    expect_failure("Input device registration failed!");
}

}  // namespace
