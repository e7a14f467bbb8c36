#pragma once
// An OpenGL compatibility-profile context without any display: EGL on Mesa's surfaceless platform,
// drawing into a framebuffer object of a fixed size. Used by `qvx render` and the pixel tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TOffscreenGL {
public:
    TOffscreenGL();
    ~TOffscreenGL();
    TOffscreenGL(const TOffscreenGL&) = delete;
    TOffscreenGL& operator=(const TOffscreenGL&) = delete;

    // Creates the context and makes it current; returns 0 or a context failure code (4: no context,
    // 5: cannot make it current); `error` says why.
    int Create(std::string& error);
    // (Re)creates the framebuffer of width x height with a 24-bit depth buffer; with the context current.
    bool SetSize(int width, int height);
    bool MakeCurrent();
    // The framebuffer as 8-bit RGB rows, top row first.
    bool ReadRGB(std::vector<uint8_t>& rgb) const;
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
    int width_ = 0, height_ = 0;
};

// Writes 8-bit RGB rows (top first) as a PNG or, for a ".bmp" path, a 24-bit BMP.
bool WriteImageFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

} // namespace qv
