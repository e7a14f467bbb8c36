/*
 * Creates an OpenGL compatibility context on EGL's surfaceless Mesa platform, with no window, and
 * draws into a framebuffer object whose colour and depth renderbuffers SetSize allocates. Call
 * Create first so a context is current, then SetSize, then draw, then ReadRGB, which returns the
 * pixels as top-first RGB rows. MakeCurrent rebinds the framebuffer object, so drawing after a
 * context switch still lands in it. WriteImageFile turns those rows into PNG bytes through libpng,
 * or BMP bytes built by hand, and hands them to SafeWriteFile.
 */
#include "render/offscreen_gl.h"

#include "foundation/safe_write.h"
#include "render/gl_api.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace qv {

// The three GL names stay zero until the first SetSize, and they are created and deleted together.
struct TOffscreenGL::TImpl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint fbo = 0, colour = 0, depth = 0;
};

TOffscreenGL::TOffscreenGL() : impl_(std::make_unique<TImpl>()) {}

TOffscreenGL::~TOffscreenGL() {
    if (impl_->context != EGL_NO_CONTEXT) {
        // GL objects belong to the current context, so this context must be current before its
        // framebuffer and renderbuffers are deleted.
        MakeCurrent();
        if (impl_->fbo) {
            glDeleteFramebuffers(1, &impl_->fbo);
            glDeleteRenderbuffers(1, &impl_->colour);
            glDeleteRenderbuffers(1, &impl_->depth);
        }
        eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(impl_->display, impl_->context);
    }
    // No eglTerminate: the surfaceless display is one per process, and terminating it would take down
    // every other off-screen context of the process with it.
}

int TOffscreenGL::Create(std::string& error) {
    auto getDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Without the extension function the display stays EGL_NO_DISPLAY, and the check below reports
    // it as a failure.
    if (getDisplay) impl_->display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (impl_->display == EGL_NO_DISPLAY || !eglInitialize(impl_->display, &major, &minor)) {
        error = "no EGL surfaceless display (Mesa's EGL is needed)";
        impl_->display = EGL_NO_DISPLAY;
        return 4;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL cannot bind desktop OpenGL";
        return 4;
    }
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // No config is passed because nothing is drawn to an EGL surface, only to the framebuffer
    // object.
    impl_->context = eglCreateContext(impl_->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (impl_->context == EGL_NO_CONTEXT) {
        error = "EGL could not create a compatibility-profile context";
        return 4;
    }
    if (!MakeCurrent()) {
        error = "EGL could not make the context current";
        return 5;
    }
    return 0;
}

bool TOffscreenGL::MakeCurrent() {
    if (impl_->context == EGL_NO_CONTEXT) return false;
    if (!eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->context)) return false;
    // After a switch this keeps drawing in this framebuffer rather than in the default one, which
    // has no surface here.
    if (impl_->fbo) glBindFramebuffer(GL_FRAMEBUFFER, impl_->fbo);
    return true;
}

bool TOffscreenGL::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // Names are generated only once; later calls only give the existing renderbuffers new storage.
    if (!impl_->fbo) {
        glGenFramebuffers(1, &impl_->fbo);
        glGenRenderbuffers(1, &impl_->colour);
        glGenRenderbuffers(1, &impl_->depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, impl_->colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, impl_->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, impl_->colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, impl_->depth);
    // Width and height change only for a complete framebuffer, so ReadRGB reads back only a size
    // that was accepted.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    return true;
}

bool TOffscreenGL::ReadRGB(std::vector<uint8_t>& rgb) const {
    // Before a successful SetSize there is nothing to read.
    if (width_ <= 0) return false;
    const size_t row = static_cast<size_t>(width_) * 3;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height_));
    // Rows are width*3 bytes, which need not be a multiple of four: width 5 gives 15 bytes, and
    // the default alignment of 4 would pad each row to 16 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    if (glGetError() != GL_NO_ERROR) return false;
    rgb.resize(bottomUp.size());
    // GL returns the bottom row first, so output row y comes from GL row height-1-y: with height
    // 3, row 0 comes from row 2.
    for (int y = 0; y < height_; ++y)
        std::memcpy(&rgb[static_cast<size_t>(y) * row], &bottomUp[static_cast<size_t>(height_ - 1 - y) * row],
                    row);
    return true;
}

namespace {

// libpng calls this for each block of encoded bytes and appends it to the string registered with
// png_set_write_fn.
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

bool EncodePng(int width, int height, const std::vector<uint8_t>& rgb, std::string& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any later error; both structs are freed and the call fails.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png,
                      const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * static_cast<size_t>(width) * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes v as four bytes, least significant first, the byte order BMP headers use.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A bottom-up 24-bit BMP with rows padded to four bytes.
std::string EncodeBmp(int width, int height, const std::vector<uint8_t>& rgb) {
    // Each row is padded up to a multiple of four bytes: width 5 gives 15 bytes, (15+3)&~3 = 16.
    const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u,
                   size = row * static_cast<uint32_t>(height);
    std::string s = "BM";
    // 54 header bytes come before the pixels: a 14-byte file header and a 40-byte info header.
    Put32(s, 54 + size);
    Put32(s, 0);
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(width));
    Put32(s, static_cast<uint32_t>(height));
    // Two 16-bit fields in one word: 1 plane and 24 bits per pixel.
    Put32(s, 1 | (24u << 16));
    Put32(s, 0);
    Put32(s, size);
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, 0);
    Put32(s, 0);
    // BMP stores the bottom row first and each pixel as blue, green, red, so this walks the input
    // rows from the last one and swaps the bytes.
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* p = &rgb[static_cast<size_t>(y) * static_cast<size_t>(width) * 3];
        for (int x = 0; x < width; ++x) {
            s.push_back(static_cast<char>(p[3 * x + 2]));
            s.push_back(static_cast<char>(p[3 * x + 1]));
            s.push_back(static_cast<char>(p[3 * x]));
        }
        s.append(row - static_cast<uint32_t>(width) * 3, '\0');
    }
    return s;
}

} // namespace

bool WriteImageFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    if (width <= 0 || height <= 0 ||
        rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return false;
    // Only ".bmp" or ".BMP" selects BMP; mixed case and any other ending give a PNG.
    const bool bmp = path.size() > 4 && (path.compare(path.size() - 4, 4, ".bmp") == 0 ||
                                         path.compare(path.size() - 4, 4, ".BMP") == 0);
    std::string bytes;
    if (bmp)
        bytes = EncodeBmp(width, height, rgb);
    else if (!EncodePng(width, height, rgb, bytes))
        return false;
    return SafeWriteFile(path, bytes);
}

} // namespace qv
