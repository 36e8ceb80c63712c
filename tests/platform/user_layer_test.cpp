// The window half of the platform layer at the level of its calls: the
// translation of platform events into messages, raw input, geometry, the
// queues and sending across threads. A recording window procedure stands in
// for the engine's. Each test runs in its own process on its own X server.
#include <windows.h>

#include "win32/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// One call of the recording procedure. The thread it ran on is kept so that tests can check which
// thread a message was delivered on.
struct Seen {
    std::thread::id thread;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// recording_procedure fills seen and take_seen drains it. The lock keeps both operations whole
// even when the procedure runs on a thread other than the test's, which is the case some tests
// check against.
std::mutex seen_lock;
std::vector<Seen> seen;
// When this is set, the procedure calls DestroyWindow again from inside WM_DESTROY and stores the
// BOOL it returns in inner_destroy_result. The value -1 means that inner call never ran.
std::atomic<bool> destroy_again_on_destroy{false};
std::atomic<int> inner_destroy_result{-1};

constexpr UINT doubled = WM_USER + 1;  // answered with twice its wParam
// Posted by helper threads so that a GetMessageA blocked on the test thread returns, and so that
// pump_until_woken stops.
constexpr UINT wake_up = WM_USER + 2;

LRESULT CALLBACK recording_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    {
        std::lock_guard<std::mutex> hold(seen_lock);
        seen.push_back({std::this_thread::get_id(), message, wparam, lparam});
    }
    // doubled is answered here without DefWindowProcA, so a sender gets twice its wParam: 21 gives
    // 42.
    if (message == doubled) return static_cast<LRESULT>(wparam * 2);
    if (message == WM_DESTROY && destroy_again_on_destroy)
        inner_destroy_result = DestroyWindow(window);
    return DefWindowProcA(window, message, wparam, lparam);
}

// Returns the recorded calls, either all of them or only those of message `only`, where 0 means
// all. The whole record is cleared either way, so calls of other messages are dropped too.
std::vector<Seen> take_seen(UINT only = 0) {
    std::lock_guard<std::mutex> hold(seen_lock);
    std::vector<Seen> taken;
    for (const Seen& one : seen)
        if (only == 0 || one.message == only) taken.push_back(one);
    seen.clear();
    return taken;
}

// Every waiting message, dispatched; returned for a look at its fields.
std::vector<MSG> pump() {
    std::vector<MSG> got;
    MSG message;
    // PeekMessageA with PM_REMOVE never blocks, so the loop ends once the queue is empty. Messages
    // are returned in the order they were retrieved.
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        got.push_back(message);
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return got;
}

// Keeps messages whose number lies in first..last inclusive. A range such as
// WM_KEYDOWN..WM_SYSKEYUP takes all four key messages; the same number given twice takes just that
// one.
std::vector<MSG> only(const std::vector<MSG>& messages, UINT first, UINT last) {
    std::vector<MSG> kept;
    for (const MSG& message : messages)
        if (message.message >= first && message.message <= last) kept.push_back(message);
    return kept;
}

// Pumps with the blocking GetMessageA until the wake_up message arrives.
void pump_until_woken() {
    MSG message;
    do {
        // GetMessageA returns FALSE for WM_QUIT. The assertion ends the test there instead of
        // spinning on a queue that will never deliver wake_up.
        ASSERT_EQ(GetMessageA(&message, NULL, 0, 0), TRUE);
        DispatchMessageA(&message);
    } while (message.message != wake_up);
}

// Window classes outlive their windows: a name of its own for each one a
// test registers, so tests run one after the other in one process.
std::string fresh_class_name() {
    // The static counter gives "layer test 0", "layer test 1" and so on, so no name is registered
    // twice in one process.
    static int made = 0;
    return "layer test " + std::to_string(made++);
}

// Every test starts from the layer as a fresh process has it, whatever the
// tests before it in this process left (a direct run, --gtest_repeat).
class LayerTest : public ::testing::Test {
protected:
    // The layer is reset before any window exists. The window is 400 by 300 at 100, 100, and mouse
    // raw input is registered for it. The final pump and take_seen drop everything creation
    // produced, so each test sees only its own messages.
    void SetUp() override {
        testing_reset_user_layer();
        destroy_again_on_destroy = false;

        DEVMODEA mode{};
        ASSERT_TRUE(EnumDisplaySettingsA(NULL, ENUM_CURRENT_SETTINGS, &mode));
        // Parks the cursor on the screen's last pixel, which lies outside the window at 100, 100
        // to 500, 400 on any larger screen, so every test starts with the cursor in one known
        // place.
        SetCursorPos(static_cast<int>(mode.dmPelsWidth) - 1,
                     static_cast<int>(mode.dmPelsHeight) - 1);
        WNDCLASSEXA window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = recording_procedure;
        window_class.lpszClassName = class_name.c_str();
        ASSERT_NE(RegisterClassExA(&window_class), 0);
        window = CreateWindowExA(0, class_name.c_str(), "Layer", WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                 100, 100, 400, 300, NULL, NULL, NULL, NULL);
        ASSERT_NE(window, nullptr);
        // RIDEV_INPUTSINK, with the window as target, delivers WM_INPUT to the window even when it
        // does not have focus; the motion test relies on this.
        RAWINPUTDEVICE mouse{HID_USAGE_PAGE_GENERIC, HID_USAGE_GENERIC_MOUSE, RIDEV_INPUTSINK,
                             window};
        ASSERT_TRUE(RegisterRawInputDevices(&mouse, 1, sizeof(mouse)));
        pump();
        take_seen();
    }

    // What a test left alive goes, so the next one has the display alone.
    void TearDown() override {
        // Cleared first so that destroying the windows here does not make the procedure call
        // DestroyWindow again.
        destroy_again_on_destroy = false;
        // A window the test has already destroyed, or one it never made, only makes DestroyWindow
        // return FALSE, and the loop goes on to the next.
        for (HWND made : {window, other_window}) DestroyWindow(made);
        pump();
        take_seen();
    }

    // Initialised for each fixture object before SetUp runs, so every test registers a class under
    // a new name.
    const std::string class_name = fresh_class_name();
    HWND window = NULL;
    HWND other_window = NULL;
};

TEST_F(LayerTest, KeysBecomeKeyMessagesWithTheirFlags) {
    // An unknown key name returns false and queues nothing, so three key messages are expected.
    // The low 16 bits hold the repeat count of 1. The repeated press adds bit 30 (the key was
    // already down), and the release carries bits 30 and 31.
    ASSERT_TRUE(testing_inject_key(window, "A", true));
    ASSERT_TRUE(testing_inject_key(window, "A", true, true));
    ASSERT_TRUE(testing_inject_key(window, "A", false));
    EXPECT_FALSE(testing_inject_key(window, "no such key", true));
    const std::vector<MSG> keys = only(pump(), WM_KEYDOWN, WM_SYSKEYUP);
    ASSERT_EQ(keys.size(), 3u);
    const struct {
        UINT message;
        DWORD flags;
    } expected[] = {
        {WM_KEYDOWN, 1}, {WM_KEYDOWN, 1 | 1u << 30}, {WM_KEYUP, 1 | 1u << 30 | 1u << 31}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(keys[i].hwnd, window);
        EXPECT_EQ(keys[i].message, expected[i].message);
        EXPECT_EQ(keys[i].wParam, static_cast<WPARAM>('A'));
        EXPECT_EQ(static_cast<DWORD>(keys[i].lParam), expected[i].flags);
        // TranslateMessage accepts each of the three messages as a key message.
        EXPECT_TRUE(TranslateMessage(&keys[i]));
    }
}

TEST_F(LayerTest, AltCombinationsAreSystemKeys) {
    // While Alt is held, both Alt and F come as WM_SYSKEY messages, with Alt as VK_MENU. F10 is a
    // system key even with no Alt held.
    testing_inject_key(window, "Left Alt", true);
    testing_inject_key(window, "F", true, false, true);
    testing_inject_key(window, "F", false, false, true);
    testing_inject_key(window, "Left Alt", false);
    testing_inject_key(window, "F10", true);
    const std::vector<MSG> keys = only(pump(), WM_KEYDOWN, WM_SYSKEYUP);
    const struct {
        UINT message;
        WPARAM code;
    } expected[] = {{WM_SYSKEYDOWN, VK_MENU},
                    {WM_SYSKEYDOWN, 'F'},
                    {WM_SYSKEYUP, 'F'},
                    {WM_SYSKEYUP, VK_MENU},
                    {WM_SYSKEYDOWN, VK_F10}};
    ASSERT_EQ(keys.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(keys[i].message, expected[i].message) << i;
        EXPECT_EQ(keys[i].wParam, expected[i].code) << i;
    }
    // Bit 29 of the F press is the context code, set because Alt is down.
    EXPECT_NE(keys[1].lParam & (1 << 29), 0);  // Alt held
}

// A keyboard layout set with setxkbmap holds for every client of the X
// server, so it is changed only on a server of the test's own (which
// tests/own_display.sh names), and set back to us afterwards.
class KeyboardLayouts {
public:
    // Layouts may change only when QUILLFEN_OWN_DISPLAY names the same display as DISPLAY; with
    // either variable unset, nothing is changed.
    static bool allowed() {
        const char* own = std::getenv("QUILLFEN_OWN_DISPLAY");
        const char* display = std::getenv("DISPLAY");
        return own != nullptr && display != nullptr && std::strcmp(own, display) == 0;
    }
    // Runs even when an ASSERT ends the test early, so the server is always left with the us
    // layout.
    ~KeyboardLayouts() { std::system("setxkbmap us"); }

    // The layout in force, once SDL has its keymap (where the layout puts
    // probe_symbol at probe_place).
    bool use(const std::string& layout, const char* probe_place, long probe_symbol) {
        // Fails if setxkbmap fails. Otherwise it pumps, so that the layer sees the keymap change,
        // until probe_place yields probe_symbol. It gives up and returns false after 10 seconds.
        if (std::system(("setxkbmap " + layout).c_str()) != 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            pump();
            if (testing_key_symbol_at(probe_place) == probe_symbol) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(LayerTest, LetterAndDigitKeysFollowTheLayoutOrTheirUsPlace) {
    if (!KeyboardLayouts::allowed())
        GTEST_SKIP() << "changes the keyboard layout of the X server: runs on a server of its "
                        "own only (tests/own_display.sh)";
    KeyboardLayouts layouts;
    const struct {
        const char* layout;
        const char* probe_place;
        long probe_symbol;
        // Each key is named by its US place and paired with the virtual key its press and release
        // must carry. Under de, the Z place gives 'Y'; under fr, the ; place gives 'M' and the M
        // place gives VK_OEM_COMMA.
        std::vector<std::pair<const char*, WPARAM>> keys;  // place, code
    } cases[] = {
        {"us", "Q", 'q', {{"Q", 'Q'}, {"Z", 'Z'}, {"1", '1'}, {";", VK_OEM_1}}},
        // Latin layouts keep their own letters where they put them.
        {"de", "Z", 'y', {{"Z", 'Y'}, {"Y", 'Z'}, {"Q", 'Q'}, {"1", '1'}}},
        {"fr",
         "Q",
         'a',
         {{"Q", 'A'}, {"A", 'Q'}, {"M", VK_OEM_COMMA}, {";", 'M'}, {"1", '1'}, {"4", '4'}}},
        // Cyrillic and Greek symbols: the letters stay on their US places,
        // the Greek ; on the Q key too.
        {"ru", "Q", 0x439, {{"Q", 'Q'}, {"Z", 'Z'}, {"F", 'F'}, {"1", '1'}}},
        {"gr", "W", 0x3c2, {{"Q", 'Q'}, {"W", 'W'}, {"Z", 'Z'}, {"1", '1'}}},
    };
    for (const auto& one : cases) {
        ASSERT_TRUE(layouts.use(one.layout, one.probe_place, one.probe_symbol)) << one.layout;
        for (const auto& key : one.keys) {
            // Each key is pressed and released on its own, and its messages are pumped, so the two
            // messages found belong to this place only.
            ASSERT_TRUE(testing_inject_key_at(window, key.first, true));
            ASSERT_TRUE(testing_inject_key_at(window, key.first, false));
            const std::vector<MSG> messages = only(pump(), WM_KEYDOWN, WM_KEYUP);
            ASSERT_EQ(messages.size(), 2u) << one.layout << " " << key.first;
            EXPECT_EQ(messages[0].wParam, key.second) << one.layout << " " << key.first;
            EXPECT_EQ(messages[1].wParam, key.second) << one.layout << " " << key.first;
        }
    }
}

TEST_F(LayerTest, ButtonsCarryTheClientPositionAndTheWheelOneHundredTwentyPerNotch) {
    // The motion puts the pointer at client point 30, 40 before any button is pressed, and every
    // button message carries that point: x in the low word of lParam, y in the high word.
    testing_inject_motion(window, 30, 40, 0, 0);
    testing_inject_button(window, TestingButton::left, true);
    testing_inject_button(window, TestingButton::left, false);
    testing_inject_button(window, TestingButton::right, true);
    testing_inject_button(window, TestingButton::right, false);
    testing_inject_button(window, TestingButton::middle, true);
    testing_inject_button(window, TestingButton::middle, false);
    const std::vector<MSG> buttons = only(pump(), WM_LBUTTONDOWN, WM_MBUTTONUP);
    const UINT expected[] = {WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_RBUTTONDOWN,
                             WM_RBUTTONUP,   WM_MBUTTONDOWN, WM_MBUTTONUP};
    ASSERT_EQ(buttons.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(buttons[i].message, expected[i]);
        EXPECT_EQ(LOWORD(buttons[i].lParam), 30);
        EXPECT_EQ(HIWORD(buttons[i].lParam), 40);
    }
    // The left press carries MK_LBUTTON in wParam, because that button is down when the message is
    // made.
    EXPECT_EQ(buttons[0].wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));

    const struct {
        float notches;
        short delta;
    } turns[] = {{1, 120}, {-1, -120}, {0.5f, 60}, {3, 360}};
    // The delta is notches times 120: 0.5 gives 60, 3 gives 360 and -1 gives -120.
    // GET_WHEEL_DELTA_WPARAM reads the signed high word of wParam.
    for (const auto& turn : turns) {
        testing_inject_wheel(window, turn.notches);
        const std::vector<MSG> wheel = only(pump(), WM_MOUSEWHEEL, WM_MOUSEWHEEL);
        ASSERT_EQ(wheel.size(), 1u);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), turn.delta);
    }
}

TEST_F(LayerTest, MotionIsRawMouseInputAndMovesTheCursor) {
    // Client point 12, 34 and the relative move 5, -3 produce one WM_INPUT that carries only the
    // move. The cursor is also placed at that client point, which is checked in screen coordinates
    // further down.
    testing_inject_motion(window, 12, 34, 5, -3);
    std::vector<MSG> input = only(pump(), WM_INPUT, WM_INPUT);
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(input[0].hwnd, window);
    EXPECT_EQ(input[0].wParam, static_cast<WPARAM>(RIM_INPUT));
    RAWINPUT raw{};
    UINT size = sizeof(raw);
    // On success GetRawInputData returns the number of bytes copied, which for a mouse record here
    // is the whole RAWINPUT.
    ASSERT_EQ(GetRawInputData(reinterpret_cast<HRAWINPUT>(input[0].lParam), RID_INPUT, &raw, &size,
                              sizeof(RAWINPUTHEADER)),
              sizeof(RAWINPUT));
    EXPECT_EQ(raw.header.dwType, static_cast<DWORD>(RIM_TYPEMOUSE));
    EXPECT_EQ(raw.data.mouse.usFlags, MOUSE_MOVE_RELATIVE);
    EXPECT_EQ(raw.data.mouse.lLastX, 5);
    EXPECT_EQ(raw.data.mouse.lLastY, -3);
    POINT corner{12, 34};
    ClientToScreen(window, &corner);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, corner.x);
    EXPECT_EQ(cursor.y, corner.y);

    // In the background, registered for it: the sink code.
    testing_inject_focus(window, false);
    testing_inject_motion(window, 1, 1, 1, 1);
    input = only(pump(), WM_INPUT, WM_INPUT);
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(input[0].wParam, static_cast<WPARAM>(RIM_INPUTSINK));

    // Not registered for the background: nothing.
    RAWINPUTDEVICE foreground_only{HID_USAGE_PAGE_GENERIC, HID_USAGE_GENERIC_MOUSE, 0, NULL};
    ASSERT_TRUE(RegisterRawInputDevices(&foreground_only, 1, sizeof(foreground_only)));
    testing_inject_motion(window, 2, 2, 1, 1);
    EXPECT_TRUE(only(pump(), WM_INPUT, WM_INPUT).empty());
}

TEST_F(LayerTest, GetRawInputDataNeverWritesPastTheGivenSize) {
    testing_inject_motion(window, 1, 2, 3, 4);
    const std::vector<MSG> input = only(pump(), WM_INPUT, WM_INPUT);
    ASSERT_EQ(input.size(), 1u);
    const HRAWINPUT handle = reinterpret_cast<HRAWINPUT>(input[0].lParam);

    UINT size = 0;
    // With no buffer, the call returns 0 and writes the size it needs into size.
    EXPECT_EQ(GetRawInputData(handle, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)), 0u);
    EXPECT_EQ(size, sizeof(RAWINPUT));

    // The buffer is 8 bytes longer than a RAWINPUT and filled with 0xAB, so any write past a given
    // size would show.
    unsigned char buffer[sizeof(RAWINPUT) + 8];
    std::memset(buffer, 0xAB, sizeof(buffer));
    // One byte too small: the call fails with -1 and not one byte of the buffer changes.
    size = sizeof(RAWINPUT) - 1;
    EXPECT_EQ(GetRawInputData(handle, RID_INPUT, buffer, &size, sizeof(RAWINPUTHEADER)), UINT(-1));
    for (unsigned char byte : buffer) ASSERT_EQ(byte, 0xAB);

    // RID_HEADER copies just the header. The byte right after it still holds 0xAB.
    size = sizeof(RAWINPUTHEADER);
    EXPECT_EQ(GetRawInputData(handle, RID_HEADER, buffer, &size, sizeof(RAWINPUTHEADER)),
              sizeof(RAWINPUTHEADER));
    EXPECT_EQ(buffer[sizeof(RAWINPUTHEADER)], 0xAB);

    size = sizeof(buffer);
    // A header size of 4, which is not sizeof(RAWINPUTHEADER), is refused, and so is the handle
    // 999999, which no message ever carried.
    EXPECT_EQ(GetRawInputData(handle, RID_INPUT, buffer, &size, 4), UINT(-1));
    EXPECT_EQ(GetRawInputData(reinterpret_cast<HRAWINPUT>(999999), RID_INPUT, buffer, &size,
                              sizeof(RAWINPUTHEADER)),
              UINT(-1));
}

TEST_F(LayerTest, WindowEventsBecomeActivationSizeAndCloseMessages) {
    // Losing focus and then regaining it gives WM_NCACTIVATE with FALSE and then TRUE. The resize
    // gives one WM_SIZE, with width 200 in the low word and height 100 in the high word, and the
    // client rectangle follows it.
    testing_inject_focus(window, false);
    testing_inject_focus(window, true);
    testing_inject_resize(window, 200, 100);
    std::vector<MSG> got = pump();
    std::vector<MSG> activation = only(got, WM_NCACTIVATE, WM_NCACTIVATE);
    ASSERT_EQ(activation.size(), 2u);
    EXPECT_EQ(activation[0].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(activation[1].wParam, static_cast<WPARAM>(TRUE));
    std::vector<MSG> size = only(got, WM_SIZE, WM_SIZE);
    ASSERT_EQ(size.size(), 1u);
    EXPECT_EQ(size[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(size[0].lParam), 200);
    EXPECT_EQ(HIWORD(size[0].lParam), 100);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);

    // The default handling of the close button destroys the window.
    testing_inject_close(window);
    // DefWindowProcA answers WM_CLOSE by destroying the window, so the procedure sees one
    // WM_DESTROY and GetWindowRect then fails on the dead handle.
    got = pump();
    EXPECT_EQ(only(got, WM_CLOSE, WM_CLOSE).size(), 1u);
    EXPECT_EQ(take_seen(WM_DESTROY).size(), 1u);
    RECT rect;
    EXPECT_FALSE(GetWindowRect(window, &rect));
}

// The 400 by 300 window spans 100, 100 to 500, 400. Its client area is 384 by 261 and starts at
// 108, 131, so the frame is 8 on the left, 31 at the top, and 16 - 8 = 8 on the right and 39 - 31
// = 8 at the bottom.
TEST_F(LayerTest, TheWindowRectangleIsTheClientAreaAndItsFrame) {
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.top, 100);
    EXPECT_EQ(outer.right, 500);
    EXPECT_EQ(outer.bottom, 400);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 400 - 16);
    EXPECT_EQ(client.bottom, 300 - 39);
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    EXPECT_EQ(corner.x, 108);
    EXPECT_EQ(corner.y, 131);

    // Without a frame the client area is the whole window rectangle.
    EXPECT_EQ(SetWindowLongA(window, GWL_STYLE, WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              static_cast<LONG>(WS_VISIBLE | WS_OVERLAPPEDWINDOW));
    RECT same{};
    GetWindowRect(window, &same);
    // Dropping the frame leaves the window rectangle where it was and grows the client area to the
    // whole 400 by 300. The procedure gets one WM_SIZE with width 400 during SetWindowLongA
    // itself.
    EXPECT_EQ(std::memcmp(&same, &outer, sizeof(RECT)), 0);
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 300);
    const std::vector<Seen> size = take_seen(WM_SIZE);
    ASSERT_EQ(size.size(), 1u);  // sent at once, on this thread
    EXPECT_EQ(LOWORD(size[0].lparam), 400);

    // SWP_NOSIZE moves the window only: the left edge becomes 10 and the right edge 10 + 400 =
    // 410.
    EXPECT_TRUE(SetWindowPos(window, NULL, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 10);
    EXPECT_EQ(outer.right, 410);
    EXPECT_TRUE(take_seen(WM_SIZE).empty());  // moved, not resized
}

// Whatever made the report, the program or the user, a size or origin the
// window already holds is no change; every other one is, even a return to
// a size or origin the window had before.
TEST_F(LayerTest, SizeAndMoveReportsChangeTheWindowUnlessItHoldsThemAlready) {
    RECT client{};
    GetClientRect(window, &client);
    // The starting client size and origin are kept so the tables below can return to them.
    const int first_width = client.right;
    const int first_height = client.bottom;
    POINT first_corner{0, 0};
    ClientToScreen(window, &first_corner);

    const struct {
        int width;
        int height;
        bool reported;
    } sizes[] = {{200, 100, true},
                 {200, 100, false},
                 {first_width, first_height, true},
                 {200, 100, true},
                 {first_width, first_height, true}};
    for (const auto& size : sizes) {
        testing_inject_resize(window, size.width, size.height);
        pump();
        const std::vector<Seen> reports = take_seen(WM_SIZE);
        ASSERT_EQ(reports.size(), size.reported ? 1u : 0u) << size.width << "x" << size.height;
        if (size.reported) {
            EXPECT_EQ(LOWORD(reports[0].lparam), size.width);
            EXPECT_EQ(HIWORD(reports[0].lparam), size.height);
        }
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, size.width);
        EXPECT_EQ(client.bottom, size.height);
    }

    // The program's own resize is reported once, when it is made; its echo
    // from the display server is not reported again.
    ASSERT_TRUE(SetWindowPos(window, NULL, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_EQ(take_seen(WM_SIZE).size(), 1u);
    // 484 by 361 is the client area of the 500 by 400 window just set, so the window already holds
    // this size and the echo brings no WM_SIZE.
    testing_inject_resize(window, 500 - 16, 400 - 39);
    pump();
    EXPECT_TRUE(take_seen(WM_SIZE).empty());

    // Negative and off-screen origins are included, and so is a second visit to a corner; after
    // each move the client origin is exactly the reported one.
    const POINT corners[] = {{-50, 20}, first_corner, {-50, 20}, {300, -10}, first_corner};
    for (const POINT& corner : corners) {
        testing_inject_move(window, corner.x, corner.y);
        pump();
        POINT at{0, 0};
        ClientToScreen(window, &at);
        EXPECT_EQ(at.x, corner.x);
        EXPECT_EQ(at.y, corner.y);
    }
}

// The cursor is confined to the part of the rectangle on the screen; a
// rectangle wholly off the screen confines nothing.
TEST_F(LayerTest, ClipCursorConfinesToThePartOfTheRectangleOnTheScreen) {
    DEVMODEA mode{};
    ASSERT_TRUE(EnumDisplaySettingsA(NULL, ENUM_CURRENT_SETTINGS, &mode));
    const LONG width = static_cast<LONG>(mode.dmPelsWidth);
    const LONG height = static_cast<LONG>(mode.dmPelsHeight);
    const struct {
        RECT asked;
        bool confined;
        RECT confinement;
    } cases[] = {
        {{100, 100, 300, 200}, true, {100, 100, 300, 200}},
        {{-120, 40, width - 120, height + 40}, true, {0, 40, width - 120, height}},
        {{-300, -200, 100, 50}, true, {0, 0, 100, 50}},
        {{width - 100, height - 50, width + 200, height + 100},
         true,
         {width - 100, height - 50, width, height}},
        {{-500, 10, -1, 300}, false, {}},
        {{-500, 10, 0, 300}, false, {}},
        {{10, height, 300, height + 50}, false, {}},
        {{-100, -100, width + 100, height + 100}, true, {0, 0, width, height}},
    };
    for (const auto& one : cases) {
        // ClipCursor returns TRUE even for a rectangle that confines nothing. testing_cursor_clip
        // tells whether a confinement holds and, if so, gives its rectangle.
        EXPECT_TRUE(ClipCursor(&one.asked));
        RECT clip{};
        ASSERT_EQ(testing_cursor_clip(&clip), one.confined)
            << one.asked.left << ", " << one.asked.top << ", " << one.asked.right << ", "
            << one.asked.bottom;
        if (one.confined) {
            EXPECT_EQ(std::memcmp(&clip, &one.confinement, sizeof(RECT)), 0);
        }
    }
    EXPECT_TRUE(ClipCursor(NULL));
    EXPECT_FALSE(testing_cursor_clip(nullptr));

    // A cursor outside a new confinement is brought to its nearest point.
    RECT client{};
    GetClientRect(window, &client);
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    // area is the client area in screen coordinates. Its right and bottom lie outside it, so a
    // cursor beyond them is pulled to area.right - 1 and area.bottom - 1. A coordinate already
    // inside the range is kept, and a cursor already inside does not move.
    const RECT area{corner.x, corner.y, corner.x + client.right, corner.y + client.bottom};
    const struct {
        POINT from;
        POINT to;
    } pulls[] = {{{0, 0}, {area.left, area.top}},
                 {{width - 1, height - 1}, {area.right - 1, area.bottom - 1}},
                 {{area.left + 5, 0}, {area.left + 5, area.top}},
                 {{area.left + 5, area.top + 7}, {area.left + 5, area.top + 7}}};
    for (const auto& pull : pulls) {
        SetCursorPos(pull.from.x, pull.from.y);
        EXPECT_TRUE(ClipCursor(&area));
        POINT cursor{};
        GetCursorPos(&cursor);
        EXPECT_EQ(cursor.x, pull.to.x);
        EXPECT_EQ(cursor.y, pull.to.y);
        EXPECT_TRUE(ClipCursor(NULL));
    }
}

TEST_F(LayerTest, MessagesSentFromOtherThreadsAreDeliveredOnTheWindowThread) {
    // Four threads each send 250 values, 0..999 in all, and every reply must be twice the value
    // sent.
    constexpr int senders = 4;
    constexpr int sends = 250;
    std::atomic<int> finished{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < senders; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < sends; ++i) {
                const WPARAM value = static_cast<WPARAM>(t * sends + i);
                if (SendMessageA(window, doubled, value, 0) != static_cast<LRESULT>(value * 2))
                    ++wrong;
            }
            ++finished;
            // Wakes the blocking GetMessageA on the test thread so that finished is checked again
            // after each thread ends.
            PostMessageA(window, wake_up, 0, 0);
        });
    MSG message;
    while (finished < senders) {
        ASSERT_EQ(GetMessageA(&message, NULL, 0, 0), TRUE);
        DispatchMessageA(&message);
    }
    for (std::thread& thread : threads) thread.join();
    // Drains the wake_up messages still queued after the loop has ended.
    pump();
    EXPECT_EQ(wrong, 0);
    const std::vector<Seen> delivered = take_seen(doubled);
    ASSERT_EQ(delivered.size(), static_cast<size_t>(senders * sends));
    // Every one of the 1000 sends is recorded on the test thread, none on a sender's.
    for (const Seen& one : delivered) ASSERT_EQ(one.thread, std::this_thread::get_id());
}

TEST_F(LayerTest, ASendToAnEndedPumpReturnsAtOnceUntilThePumpRunsAgain) {
    PostQuitMessage(3);
    MSG message;
    // GetMessageA returns FALSE for WM_QUIT and carries the exit code 3 in wParam. From here this
    // thread's pump counts as ended.
    ASSERT_EQ(GetMessageA(&message, NULL, 0, 0), FALSE);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 3u);

    LRESULT result = -1;
    // While the pump is ended, a send from another thread returns 0 without the procedure ever
    // being called.
    std::thread late([&] { result = SendMessageA(window, doubled, 21, 0); });
    late.join();  // hangs if the send waits for the ended pump
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(take_seen(doubled).empty());

    PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);  // the pump runs again
    std::thread again([&] {
        result = SendMessageA(window, doubled, 21, 0);
        PostMessageA(window, wake_up, 0, 0);
    });
    // Sends are delivered only while the test thread pumps, and the sender posts wake_up once its
    // reply has arrived: 21 gives 42.
    pump_until_woken();
    again.join();
    EXPECT_EQ(result, 42);
}

TEST_F(LayerTest, CallsFromOtherThreadsAreHandedToTheWindowThread) {
    // Every call here runs while the test thread waits in pump_until_woken; WM_SIZE is recorded on
    // that thread, not on this one. SetWindowPos has already taken effect when it returns: the
    // client area is 300 - 16 by 200 - 39, that is 284 by 184.
    std::thread game([&] {
        EXPECT_TRUE(SetWindowPos(window, NULL, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER));
        RECT client{};
        GetClientRect(window, &client);  // the new size, at once
        EXPECT_EQ(client.right, 300 - 16);
        EXPECT_EQ(client.bottom, 200 - 39);
        EXPECT_TRUE(SetWindowTextA(window, "Renamed"));
        // The display count starts at 0, so hiding the cursor once from this thread gives -1. The
        // test thread reads the same -1 afterwards.
        EXPECT_EQ(ShowCursor(FALSE), -1);
        const RECT area{5, 6, 7, 8};
        EXPECT_TRUE(ClipCursor(&area));
        PostMessageA(window, wake_up, 0, 0);
    });
    pump_until_woken();
    game.join();
    const std::vector<Seen> size = take_seen(WM_SIZE);
    ASSERT_EQ(size.size(), 1u);
    EXPECT_EQ(size[0].thread, std::this_thread::get_id());
    EXPECT_EQ(LOWORD(size[0].lparam), 300 - 16);
    RECT clip{};
    EXPECT_TRUE(testing_cursor_clip(&clip));
    EXPECT_EQ(clip.left, 5);
    EXPECT_EQ(clip.bottom, 8);
    EXPECT_EQ(testing_cursor_display_count(), -1);
}

TEST_F(LayerTest, SetWindowTextSendsTheTextToTheProcedure) {
    EXPECT_TRUE(SetWindowTextA(window, "Renamed"));
    const std::vector<Seen> text = take_seen(WM_SETTEXT);
    ASSERT_EQ(text.size(), 1u);
    // The lParam of the recorded WM_SETTEXT reads as the text given to SetWindowTextA.
    EXPECT_STREQ(reinterpret_cast<const char*>(text[0].lparam), "Renamed");
}

TEST_F(LayerTest, DestroyWindowIsSafeAgainstReentryAndKillsTheHandle) {
    // DestroyWindow from a thread other than the window's returns FALSE, and the window is still
    // alive for the call that follows.
    std::thread other([&] { EXPECT_FALSE(DestroyWindow(window)); });
    other.join();
    destroy_again_on_destroy = true;
    EXPECT_TRUE(DestroyWindow(window));
    // The call made from inside WM_DESTROY returns FALSE, and WM_DESTROY is delivered only once.
    EXPECT_EQ(inner_destroy_result, FALSE);
    EXPECT_EQ(take_seen(WM_DESTROY).size(), 1u);
    RECT rect;
    EXPECT_FALSE(GetWindowRect(window, &rect));
    // Once destroyed, the handle takes nothing: a send returns 0, a post and a second destroy
    // return FALSE, and GetMessageA filtered on it returns -1.
    EXPECT_EQ(SendMessageA(window, doubled, 1, 0), 0);
    EXPECT_FALSE(PostMessageA(window, doubled, 1, 0));
    EXPECT_FALSE(DestroyWindow(window));
    MSG message;
    EXPECT_EQ(GetMessageA(&message, window, 0, 0), -1);
}

TEST_F(LayerTest, PostedMessagesComeBeforeInputAndTheQuitMessageLast) {
    // The quit request is made first and the key second, yet both posts come out before either.
    // The thread message, which has no window, follows wake_up. Then come the key's messages, and
    // WM_QUIT comes last, as the FALSE that ends the loop.
    PostQuitMessage(0);
    testing_inject_key(window, "B", true);
    PostMessageA(window, wake_up, 0, 0);
    PostMessageA(NULL, doubled, 0, 0);  // a message for the thread itself
    MSG message;
    ASSERT_EQ(GetMessageA(&message, NULL, 0, 0), TRUE);
    EXPECT_EQ(message.message, wake_up);
    ASSERT_EQ(GetMessageA(&message, NULL, 0, 0), TRUE);
    EXPECT_EQ(message.message, doubled);
    EXPECT_EQ(message.hwnd, nullptr);
    for (;;) {
        const BOOL result = GetMessageA(&message, NULL, 0, 0);
        if (result == FALSE) break;
        ASSERT_EQ(result, TRUE);
        if (message.message == WM_KEYDOWN) {
            EXPECT_EQ(message.wParam, static_cast<WPARAM>('B'));
        }
    }
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(LayerTest, WindowsAreMadeOnTheWindowThreadOnly) {
    // elsewhere starts as the real window, so only a NULL returned by CreateWindowExA can pass the
    // check.
    HWND elsewhere = window;
    std::thread other([&] {
        elsewhere = CreateWindowExA(0, class_name.c_str(), "Other", WS_VISIBLE, 0, 0, 50, 50, NULL,
                                    NULL, NULL, NULL);
    });
    other.join();
    EXPECT_EQ(elsewhere, nullptr);
}

TEST_F(LayerTest, FailuresCanBeInjected) {
    WNDCLASSEXA other_class{};
    other_class.cbSize = sizeof(other_class);
    other_class.lpfnWndProc = recording_procedure;
    const std::string other_name = fresh_class_name();
    other_class.lpszClassName = other_name.c_str();
    // Each failure switch makes its call fail only while it is set. A class name already
    // registered is still refused once the switch is off.
    testing_fail_register_class(true);
    EXPECT_EQ(RegisterClassExA(&other_class), 0);
    testing_fail_register_class(false);
    EXPECT_NE(RegisterClassExA(&other_class), 0);
    EXPECT_EQ(RegisterClassExA(&other_class), 0);  // registered already

    testing_fail_create_window(true);
    EXPECT_EQ(CreateWindowExA(0, other_name.c_str(), "", WS_VISIBLE, 0, 0, 50, 50, NULL, NULL, NULL,
                              NULL),
              nullptr);
    testing_fail_create_window(false);
    other_window = CreateWindowExA(0, other_name.c_str(), "", WS_VISIBLE, 0, 0, 50, 50, NULL, NULL,
                                   NULL, NULL);
    EXPECT_NE(other_window, nullptr);

    RAWINPUTDEVICE mouse{HID_USAGE_PAGE_GENERIC, HID_USAGE_GENERIC_MOUSE, RIDEV_INPUTSINK, window};
    testing_fail_register_raw_input(true);
    EXPECT_FALSE(RegisterRawInputDevices(&mouse, 1, sizeof(mouse)));
    testing_fail_register_raw_input(false);
    EXPECT_TRUE(RegisterRawInputDevices(&mouse, 1, sizeof(mouse)));
    // A keyboard registration (usage 6) is refused even with no failure switch set.
    RAWINPUTDEVICE keyboard{HID_USAGE_PAGE_GENERIC, 6 /* the keyboard */, 0, NULL};
    EXPECT_FALSE(RegisterRawInputDevices(&keyboard, 1, sizeof(keyboard)));
}

TEST_F(LayerTest, MessageBoxesAreRecordedAndWrittenToStandardError) {
    ::testing::internal::CaptureStderr();
    // MessageBoxA returns IDOK without waiting for anyone. It writes "caption: text" and a newline
    // to standard error and keeps the box for testing_message_boxes.
    EXPECT_EQ(MessageBoxA(NULL, "Something broke", "Title", MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Title: Something broke\n");
    const std::vector<TestingMessageBox> boxes = testing_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Something broke");
    EXPECT_EQ(boxes[0].caption, "Title");
}

TEST_F(LayerTest, CursorAndScreenSaverKeepTheirState) {
    // The display count starts at 0 and each call moves it by one, returning the new count: -1,
    // -2, -1.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(testing_cursor_display_count(), -1);

    const RECT area{110, 140, 300, 250};
    // A rectangle wholly on the screen is kept as it is.
    EXPECT_TRUE(ClipCursor(&area));
    RECT clip{};
    EXPECT_TRUE(testing_cursor_clip(&clip));
    EXPECT_EQ(std::memcmp(&clip, &area, sizeof(RECT)), 0);
    EXPECT_TRUE(ClipCursor(NULL));
    EXPECT_FALSE(testing_cursor_clip(nullptr));

    EXPECT_TRUE(SetCursorPos(150, 160));
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 150);
    EXPECT_EQ(cursor.y, 160);

    // The screen saver starts active. SPI_SETSCREENSAVEACTIVE switches it off and then on again,
    // and the layer's state follows each change.
    EXPECT_TRUE(testing_screen_saver_active());
    EXPECT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, NULL, SPIF_SENDCHANGE));
    EXPECT_FALSE(testing_screen_saver_active());
    EXPECT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, NULL, SPIF_SENDCHANGE));
    EXPECT_TRUE(testing_screen_saver_active());
    EXPECT_FALSE(SystemParametersInfoA(0x0010, 0, NULL, 0));
}

}  // namespace
