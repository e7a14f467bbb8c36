/*
 * Brings up and tears down the fixed-function GL state of a view and draws its small overlays.
 * Init runs the platform's create callback. Setup then reads and logs the vendor, renderer and
 * version and rejects a version below the minimum. Init then sets the material, culling and
 * stipple defaults and the optional font texture, and sets ready_ only when every step before has
 * succeeded. Done frees the font texture before calling `release`, while the context is still
 * current. SetTwoSided caches its state to skip repeated GL calls, and DrawText draws nothing
 * unless Init built the font texture.
 */
#include "render/gl_context.h"

#include "app/log.h"
#include "foundation/numconv.h"
#include "render/gl_api.h"
#include "render/gl_version.h"

namespace qv {

namespace {

// Shared by every context: each Setup that gets this far overwrites it, so it holds the count of
// the last one.
int reportedMaxLights = -1;

void LogLine(int level, const std::string& text, int indent = liNone) {
    Logger().Add(level, text, indent);
}
std::string GLText(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    // glGetString gives null without a current context, so that case becomes an empty string
    // instead of a null dereference.
    return s ? s : "";
}

} // namespace

int ReportedMaxLights() {
    return reportedMaxLights;
}

std::string TOpenGLContext::FailureText(int code) {
    switch (code) {
    case 0:
        return "Ok";
    case 1:
        return "Failed to get DeviceContext";
    case 2:
        return "Failed in choosing a PixelFormat";
    case 3:
        return "Failed to set PixelFormat";
    case 4:
        return "Failed in creating Context";
    case 5:
        return "Failed in setting current Context";
    default:
        return "Unkown error";
    }
}

bool TOpenGLContext::Init(const std::function<int()>& create, const TFontImage* font, bool doubleBuffered) {
    doubleBuffered_ = doubleBuffered;
    LogLine(llInfo, "Initializing OpenGl", liOpen);
    // Without a create callback the code 4 is used, which logs as the context creation failure;
    // any nonzero code closes the log block and returns false without touching ready_.
    if (const int code = create ? create() : 4; code != 0) {
        Logger().AddFmt(llError, "Failed, %1", liClose, {FailureText(code)});
        return false;
    }
    // Setup closes the log block itself on both its failure and success paths.
    if (!Setup()) return false;
    if (font) CreateFont(*font);
    // With colour material on, glColor sets ambient and diffuse for both faces, so batches pass
    // only colours; specular stays white at shininess 128, the top of the fixed-function range.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    const GLfloat white[4] = {1, 1, 1, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 128);
    twoSided_ = true; // forces the switch below to issue its calls
    SetTwoSided(false);
    // The screen-door pattern of transparent colours (enabled per batch).
    GLubyte stipple[128];
    // The pattern is 32 rows of four bytes; rows alternate 0xAA and 0x55, so set bits form a
    // checkerboard and a stippled polygon covers every other pixel.
    for (int row = 0; row < 32; ++row)
        for (int b = 0; b < 4; ++b)
            stipple[row * 4 + b] = row % 2 ? 0x55 : 0xAA;
    glPolygonStipple(stipple);
    ready_ = true;
    return true;
}

bool TOpenGLContext::Setup() {
    vendor_ = GLText(GL_VENDOR);
    renderer_ = GLText(GL_RENDERER);
    versionText_ = GLText(GL_VERSION);
    version_ = ParseGLVersion(versionText_);
    if (const std::string problem = GLVersionProblem(version_); !problem.empty()) {
        LogLine(llError, problem, liClose);
        return false;
    }
    // Buffer objects are core from 1.5; below that UnbindBuffers does nothing.
    buffersSupported_ = version_ >= 1.5f;
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glFrontFace(GL_CCW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    GLint lights = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    maxLights_ = lights;
    reportedMaxLights = lights;
    TLog& log = Logger();
    log.AddFmt(llDetail, "Vender: \"%1\", renderer: \"%2\", version: \"%3\".", liNone,
               {vendor_, renderer_, versionText_});
    log.AddFmt(llDetail, "OpenGL version: %1, Number of hardware lights supported: %2", liNone,
               {FloatToStrF(version_, 2), IntToStr(maxLights_)});
    log.Add(llInfo, "Done.", liClose);
    return true;
}

void TOpenGLContext::Done(const std::function<void()>& release) {
    LogLine(llInfo, "Deinitializing OpenGL.", liOpen);
    if (fontTexture_) {
        // Copied into a GLuint for glDeleteTextures, since the member is declared as uint32_t.
        const GLuint t = fontTexture_;
        glDeleteTextures(1, &t);
        fontTexture_ = 0;
    }
    if (release) release();
    ready_ = false;
    LogLine(llInfo, "Done.", liClose);
}

bool TOpenGLContext::SoftwareRasterizer() const {
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (renderer_.find(name) != std::string::npos) return true;
    return false;
}

void TOpenGLContext::SetTwoSided(bool on) {
    // Skips the GL calls when the state is already right, which is why Init first forces twoSided_
    // to the opposite value.
    if (on == twoSided_) return;
    twoSided_ = on;
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, on ? GL_TRUE : GL_FALSE);
    // Two-sided lighting lights back faces, so culling is switched off; one-sided mode culls back
    // faces, with front faces counter-clockwise as Setup set them.
    if (on)
        glDisable(GL_CULL_FACE);
    else {
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
    }
}

void TOpenGLContext::UnbindBuffers() {
    if (!buffersSupported_) return;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TOpenGLContext::SetDefaultLight() {
    const GLfloat position[4] = {50, 50, 150, 0}, ambient[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glEnable(GL_LIGHT0);
}

void TOpenGLContext::CreateFont(const TFontImage& font) {
    // Any other size, or a buffer without exactly 4 bytes per pixel, creates no texture, which
    // leaves FontReady false and DrawText a no-op.
    if (font.width != 256 || font.height != 256 || font.rgba.size() != 256u * 256u * 4u) return;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, font.rgba.data());
    fontTexture_ = t;
}

void TOpenGLContext::DrawText(const std::string& text, float x, float y, float z) {
    if (!fontTexture_) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glBegin(GL_QUADS);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        // The byte picks a cell of the 16 x 16 grid, at column code % 16 and row code / 16; e.g.
        // 'A' (65) gives column 1, row 4, so u runs 0.0625 to 0.125 and v runs 0.25 to 0.3125.
        const float c0 = static_cast<float>(code % 16) / 16, r0 = static_cast<float>(code / 16) / 16;
        const float c1 = c0 + 1.0f / 16, r1 = r0 + 1.0f / 16;
        // Each character is a 16-unit square advancing 16 units, with its top edge at y.
        const float x0 = x + 16.0f * static_cast<float>(i), x1 = x0 + 16;
        // The quad's lower edge takes texture row r1 and its upper edge r0, so the grid's rows map
        // top down onto the quad.
        glTexCoord2f(c0, r1);
        glVertex3f(x0, y - 16, z);
        glTexCoord2f(c1, r1);
        glVertex3f(x1, y - 16, z);
        glTexCoord2f(c1, r0);
        glVertex3f(x1, y, z);
        glTexCoord2f(c0, r0);
        glVertex3f(x0, y, z);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void TOpenGLContext::DrawRect(float z, float x1, float y1, float x2, float y2) {
    glBegin(GL_LINE_LOOP);
    glVertex3f(x1, y1, z);
    glVertex3f(x2, y1, z);
    glVertex3f(x2, y2, z);
    glVertex3f(x1, y2, z);
    glEnd();
}

void TOpenGLContext::DrawFrame(float x1, float x2, float z, float yA, float yB,
                               const std::array<TColorRGBA, 4>& colours) {
    // Each strip draws an L of two lines through three corners.
    auto strip = [&](const TColorRGBA& c, float ax, float ay, float bx, float by, float cx, float cy) {
        glColor3f(c.red, c.green, c.blue);
        glBegin(GL_LINE_STRIP);
        glVertex3f(ax, ay, z);
        glVertex3f(bx, by, z);
        glVertex3f(cx, cy, z);
        glEnd();
    };
    // The first L turns at (x1, yB) and the second at (x2, yA); the last two repeat them one unit
    // inside, e.g. x1 = 0, x2 = 10 gives inner lines from 1 to 9.
    strip(colours[0], x1, yA, x1, yB, x2, yB);
    strip(colours[1], x2, yB, x2, yA, x1, yA);
    strip(colours[2], x1 + 1, yA + 1, x1 + 1, yB - 1, x2 - 1, yB - 1);
    strip(colours[3], x2 - 1, yB - 1, x2 - 1, yA + 1, x1 + 1, yA + 1);
}

} // namespace qv
