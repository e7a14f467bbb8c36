#pragma once
// Every picture of the user interface and the bitmap font of the 3D views, loaded once at start-up from
// the resource pack in the program folder. Images are plain RGBA buffers; the Qt side turns them into
// pixmaps and icons.

#include "app/log.h"
#include "app/resource_pack.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qv {

class TApplicationSpine;

struct TRgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // red, green, blue, alpha per pixel; rows from the top

    bool Empty() const { return pixels.empty(); }
    const uint8_t* Pixel(int x, int y) const {
        return pixels.data() + 4 * (static_cast<size_t>(y) * width + x);
    }
};

// Images of one size. In a masked list every pixel with the colour of the image's bottom-left pixel is
// transparent; the other lists are opaque.
class TImageList {
public:
    TImageList(int width, int height, bool masked) : width_(width), height_(height), masked_(masked) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Masked() const { return masked_; }
    int Count() const { return static_cast<int>(images_.size()); }
    // The image at an index; an empty image when the index is out of range.
    const TRgbaImage& Image(int index) const;
    // Appends a bitmap of the list's size (transparency applied); returns its index, or -1 for another size.
    int Add(const TPackBitmap& bitmap);
    void Clear() { images_.clear(); }

private:
    int width_, height_;
    bool masked_;
    std::vector<TRgbaImage> images_;
};

class TResourceManager {
public:
    static constexpr size_t kFontTextureBytes = 262144; // 256 x 256 x RGBA

    // The pack to read; empty means the program folder's "resources.qrp". Loading reports to `log`, which
    // must outlive the manager.
    explicit TResourceManager(std::string packPath = {}, TLog& log = Logger());
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;

    // Loads everything, stopping at the first failure; every failure is logged.
    bool LoadResources();
    // The index an image received in its list; -1 when unknown or not loaded.
    int ImageIndex(const std::string& name) const;

    const TImageList& SmallImages() const { return small_; }
    const TImageList& CommandImages() const { return commands_; }
    const TImageList& WallpaperImages() const { return wallpapers_; }
    const TImageList& LayoutImages() const { return layouts_; }
    const TImageList& StateImages() const { return states_; }
    const TRgbaImage& PlaybackButtonStrip() const { return playbackStrip_; }
    const TRgbaImage& IntervalButtonStrip() const { return intervalStrip_; }
    // 262144 bytes once loading started: 256 x 256 RGBA, rows from the top (white font, clear elsewhere).
    const std::vector<uint8_t>& FontTexture() const { return fontTexture_; }
    const std::string& PackPath() const { return packPath_; }

private:
    bool LoadBitmap(const std::string& name, TPackBitmap& out);
    bool LoadFontTexture();
    bool LoadStrip(const std::string& name, TRgbaImage& strip);
    bool LoadImage(TImageList& list, const std::string& name);
    bool LoadAll();
    void LogLine(int level, const std::string& text, int indent = liNone) { log_.Add(level, text, indent); }
    void LogLine(int level, const std::string& format, const std::string& value, int indent = liNone) {
        log_.AddFmt(level, format, indent, {value});
    }

    std::string packPath_;
    TLog& log_;
    TResourcePack pack_; // open only while loading
    TImageList small_{16, 16, true}, commands_{24, 24, true}, wallpapers_{64, 64, false},
        layouts_{120, 90, true}, states_{12, 12, true};
    TRgbaImage playbackStrip_, intervalStrip_;
    std::vector<uint8_t> fontTexture_;
    std::map<std::string, int> indexes_;
};

// The resource manager of this process; empty before start-up creates it and after shut-down frees it.
extern TResourceManager* ResourceManager;

// The program folder's pack: ProgramFolder() + "resources.qrp".
std::string DefaultResourcePackPath();

// Registers creating and loading the manager (a failed load is a fatal start) and freeing it.
// An empty path means the default pack.
void RegisterResourceSteps(TApplicationSpine& spine, std::string packPath = {});

} // namespace qv
