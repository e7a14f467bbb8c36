#pragma once
// The OpenGL state every 3D view relies on, set up once the platform has made a context current:
// version check, fixed-function defaults, the cached two-sided lighting switch, the default light and
// small drawing helpers (textured text, rectangles, bevelled frames).

#include "foundation/vector_math.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// A 256 x 256 RGBA image of 16 x 16 character cells of 16 pixels, rows top down.
struct TFontImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

class TOpenGLContext {
public:
    // Context creation failure codes of the platform step, 0 for success.
    static std::string FailureText(int code);

    // Logs the "Initializing OpenGl" block: `create` makes a context current (returning a failure code
    // or 0), then the version is checked and the default state set. Returns ready.
    bool Init(const std::function<int()>& create, const TFontImage* font = nullptr,
              bool doubleBuffered = true);
    // Frees the font texture with the context current; `release` gives the platform context back.
    void Done(const std::function<void()>& release = {});

    bool Ready() const { return ready_; }
    bool FontReady() const { return fontTexture_ != 0; }
    float Version() const { return version_; }
    int MaxLights() const { return maxLights_; }
    bool DoubleBuffered() const { return doubleBuffered_; }
    bool BuffersSupported() const { return buffersSupported_; }
    bool TwoSided() const { return twoSided_; }
    std::string Vendor() const { return vendor_; }
    std::string Renderer() const { return renderer_; }
    // Mesa's software rasterizers (llvmpipe, softpipe): drawing is done by the CPU.
    bool SoftwareRasterizer() const;

    void SetTwoSided(bool on);
    void UnbindBuffers();
    void SetDefaultLight();
    void DrawText(const std::string& text, float x, float y, float z);
    void DrawRect(float z, float x1, float y1, float x2, float y2);
    // A bevelled frame in the colours of a button's shadow, highlight, dark shadow and light.
    void DrawFrame(float x1, float x2, float z, float yA, float yB, const std::array<TColorRGBA, 4>& colours);

private:
    bool Setup();
    void CreateFont(const TFontImage& font);

    bool ready_ = false, doubleBuffered_ = true, buffersSupported_ = false, twoSided_ = false;
    float version_ = 0;
    int maxLights_ = 0;
    uint32_t fontTexture_ = 0;
    std::string vendor_, renderer_, versionText_;
};

// The number of hardware lights the last initialised context reported; -1 while none has.
int ReportedMaxLights();

} // namespace qv
