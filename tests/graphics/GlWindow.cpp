/*
 * Implements the test window and the read-back helpers declared in GlWindow.h with Win32 and WGL.
 * The constructor registers a window class once per process, then creates a frameless popup,
 * checks its client size, sets the pixel format, makes a context current, applies the fixed GL
 * state and initialises GLEW; ok becomes true only after every step succeeds. The destructor
 * releases whichever handles were made. image and texture_image copy pixels back as Rgba, and
 * GlTarget wraps a texture attached to an EXT framebuffer for off-screen passes.
 */
#include "tests/graphics/GlWindow.h"

#include "graphics/GlSetup.h"

#include <windows.h>

namespace {

// Hands every message to the default procedure, so the window needs no message handling of its
// own.
LRESULT CALLBACK test_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}

constexpr const char* class_name = "graphics test window";

}  // namespace

std::ostream& operator<<(std::ostream& stream, const Rgba& pixel) {
    return stream << "(" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b) << ", "
                  << int(pixel.a) << ")";
}

// Flattens the pixels in order into R, G, B, A bytes: a 2x1 image gives 8 bytes.
std::vector<unsigned char> Image::bytes() const {
    std::vector<unsigned char> out;
    out.reserve(pixels.size() * 4);
    for (const Rgba& pixel : pixels) out.insert(out.end(), {pixel.r, pixel.g, pixel.b, pixel.a});
    return out;
}

GlWindow::GlWindow(int width, int height) : client_width(width), client_height(height) {
    // One registration per process serves every window of the test.
    static const ATOM registered = [] {
        WNDCLASSEXA window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.style = CS_OWNDC;
        window_class.lpfnWndProc = test_procedure;
        window_class.hInstance = GetModuleHandleA(nullptr);
        window_class.lpszClassName = class_name;
        return RegisterClassExA(&window_class);
    }();
    // Each early return leaves ok false for ready() to report, and the destructor releases only
    // the handles set so far.
    if (registered == 0) return;
    // No frame: the outer size is the client size.
    window = CreateWindowExA(0, class_name, "graphics test", WS_POPUP | WS_VISIBLE, 0, 0, width,
                             height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) return;
    RECT client{};
    // If the client area differs from width x height, image() would read a size the window lacks,
    // so construction stops unready.
    if (!GetClientRect(window, &client) || client.right != width || client.bottom != height) return;
    dc = GetDC(window);
    if (!set_pixel_format(dc)) return;
    context = wglCreateContext(dc);
    if (context == nullptr || !wglMakeCurrent(dc, context)) return;
    set_fixed_gl_state();
    // Set before glewInit so that GLEW also looks up entry points the extension string does not
    // list.
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return;
    // Coverage read-backs are one byte per pixel, rows without padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ok = true;
}

// Releases in reverse order of creation: the context stops being current before it is deleted, and
// the DC goes before its window.
GlWindow::~GlWindow() {
    if (context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
    if (dc != nullptr) ReleaseDC(window, dc);
    if (window != nullptr) DestroyWindow(window);
}

void GlWindow::clear(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// glReadPixels returns the bottom row first; the loop flips it, so for a height of 4, output row 0
// takes read row 3.
Image GlWindow::image() const {
    Image image{client_width, client_height,
                std::vector<Rgba>(static_cast<size_t>(client_width) * client_height)};
    std::vector<Rgba> rows(image.pixels.size());
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, client_width, client_height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL counts rows from the bottom.
    for (int y = 0; y < client_height; ++y)
        for (int x = 0; x < client_width; ++x)
            image.pixels[static_cast<size_t>(y) * client_width + x] =
                rows[static_cast<size_t>(client_height - 1 - y) * client_width + x];
    return image;
}

// Saves and restores the GL_TEXTURE_2D binding, so the caller's state is unchanged; a zero-sized
// texture skips the read.
Image texture_image(GLuint texture) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    Image image{width, height, std::vector<Rgba>(static_cast<size_t>(width) * height)};
    if (!image.pixels.empty())
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return image;
}

GLuint bound_texture() {
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return static_cast<GLuint>(name);
}

// Allocates a NEAREST texture with no data, attaches it as colour attachment 0, then unbinds both
// texture and framebuffer.
GlTarget::GlTarget(int width, int height) : size{width, height} {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffersEXT(1, &framebuffer_);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer_);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture_,
                              0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

GlTarget::~GlTarget() {
    glDeleteFramebuffersEXT(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
}

// The ortho puts y = 0 at the top, as on screen; translating before scaling maps a point p to
// offset + scale * p, so offset (10, 0) and scale (2, 1) send x = 5 to 20. Alpha blends ONE, ONE,
// so it accumulates.
void GlTarget::begin_pass(const Vec2i& span, const Vec2f& offset, const Vec2f& scale) const {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer_);
    glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, size.x, size.y);
    glOrtho(0, span.x, span.y, 0, -1, 1);
    glTranslatef(offset.x, offset.y, 1);
    glScalef(scale.x, scale.y, 1);
    glMatrixMode(GL_MODELVIEW);
}
