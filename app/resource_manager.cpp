/*
 * Loads every user-interface picture and the font texture from the resource pack into RGBA lists
 * held by one manager. LoadResources opens the pack, LoadAll pulls bitmaps by name in a fixed
 * order, and each name is recorded with the index it got in its list so ImageIndex can answer
 * later. The pack is closed again once loading ends, so afterwards only the converted images are
 * read. RegisterResourceSteps ties creating, loading and freeing the global manager to the
 * start-up and free steps.
 */
#include "app/resource_manager.h"

#include "app/log.h"
#include "app/paths.h"
#include "app/resource_catalogue.h"
#include "app/startup.h"

namespace qv {

// Created and loaded by the CreateResources step and deleted by the Resources free step, both
// registered in RegisterResourceSteps.
TResourceManager* ResourceManager = nullptr;

namespace {

const char* const kMissingBitmap = "Could not load / find bitmap resource \"%1\".";

// Copies RGB into RGBA, opaque by default. The mask colour sits at byte 3 * (height - 1) * width,
// the first pixel of the last row, which is bottom-left because rows run from the top; for a 24 x
// 24 image that is byte 1656. In a masked conversion every pixel of that colour becomes all zeros,
// colour as well as alpha.
TRgbaImage ToRgba(const TPackBitmap& bitmap, bool masked) {
    TRgbaImage image;
    image.width = bitmap.width;
    image.height = bitmap.height;
    const size_t count = static_cast<size_t>(bitmap.width) * bitmap.height;
    image.pixels.resize(count * 4);
    const uint8_t* mask = bitmap.rgb.data() + 3 * (static_cast<size_t>(bitmap.height - 1) * bitmap.width);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* src = bitmap.rgb.data() + 3 * i;
        uint8_t* dst = image.pixels.data() + 4 * i;
        if (masked && src[0] == mask[0] && src[1] == mask[1] && src[2] == mask[2]) {
            dst[0] = dst[1] = dst[2] = dst[3] = 0;
            continue;
        }
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 255;
    }
    return image;
}

} // namespace

const TRgbaImage& TImageList::Image(int index) const {
    // A shared empty image lets callers pass an out-of-range index without a check; Empty() on it
    // is true.
    static const TRgbaImage empty;
    return index >= 0 && index < Count() ? images_[static_cast<size_t>(index)] : empty;
}

int TImageList::Add(const TPackBitmap& bitmap) {
    // Rejecting other sizes keeps every image in the list at the list's own width and height.
    if (bitmap.width != width_ || bitmap.height != height_) return -1;
    images_.push_back(ToRgba(bitmap, masked_));
    return Count() - 1;
}

TResourceManager::TResourceManager(std::string packPath, TLog& log)
    : packPath_(std::move(packPath)), log_(log) {
    if (packPath_.empty()) packPath_ = DefaultResourcePackPath();
}

bool TResourceManager::LoadResources() {
    LogLine(llInfo, "Loading resources from \"%1\".", packPath_, liOpen);
    // Any pack left open is dropped first, so a second call starts from a fresh read of the file.
    pack_.Close();
    if (!pack_.Open(packPath_)) {
        LogLine(llError, "Failed, could not load the DLL.", liClose);
        return false;
    }
    const bool ok = LoadAll();
    // Closing right after loading frees the whole file buffer; the converted images do not depend
    // on it.
    pack_.Close();
    if (ok)
        LogLine(llInfo, "Done.", liClose);
    else
        LogLine(llError, "Failed, could not load all resources.", liClose);
    return ok;
}

bool TResourceManager::LoadAll() {
    // Each failure returns at once, so names after the failing one never enter indexes_ and
    // ImageIndex gives -1 for them.
    if (!LoadFontTexture()) return false;
    if (!LoadStrip(kPlaybackStripName, playbackStrip_) || !LoadStrip(kIntervalStripName, intervalStrip_))
        return false;
    if (!LoadImage(small_, "RC_16_GENPRINTERSET")) return false;
    for (const std::string& name : CommandImageNames())
        if (!LoadImage(commands_, name)) return false;
    for (int i = 0; i < 4; ++i)
        if (!LoadImage(wallpapers_, WallpaperName(i))) return false;
    for (const std::string& name : LayoutPictureNames())
        if (!LoadImage(layouts_, name)) return false;
    // Index 0 only holds a place: a tree shows no state image for state 0, so OK is 1 and ALERT 2.
    for (const char* name : {kStateOkName, kStateOkName, kStateAlertName})
        if (!LoadImage(states_, name)) return false;
    return true;
}

int TResourceManager::ImageIndex(const std::string& name) const {
    auto it = indexes_.find(name);
    return it == indexes_.end() ? -1 : it->second;
}

bool TResourceManager::LoadBitmap(const std::string& name, TPackBitmap& out) {
    if (pack_.Find(name, out)) return true;
    LogLine(llError, kMissingBitmap, name);
    return false;
}

bool TResourceManager::LoadFontTexture() {
    // Filling with zeros before any check keeps the texture at kFontTextureBytes even when the
    // bitmap is missing or the wrong size; it then stays all clear.
    fontTexture_.assign(kFontTextureBytes, 0);
    TPackBitmap bitmap;
    if (!LoadBitmap(kFontTextureName, bitmap)) return false;
    if (bitmap.width != kFontTextureSide || bitmap.height != kFontTextureSide) {
        LogLine(llError,
                "Font texture does not have expected dimensions, font ignored (will render blank!).");
        return false;
    }
    for (size_t i = 0; i < static_cast<size_t>(kFontTextureSide) * kFontTextureSide; ++i) {
        const uint8_t* p = bitmap.rgb.data() + 3 * i;
        // Any non-zero channel counts as font: the pixel becomes 255 in all four bytes, white and
        // opaque, while pure black becomes fully clear.
        const uint8_t v = (p[0] | p[1] | p[2]) != 0 ? 255 : 0;
        for (int c = 0; c < 4; ++c)
            fontTexture_[4 * i + c] = v;
    }
    return true;
}

bool TResourceManager::LoadStrip(const std::string& name, TRgbaImage& strip) {
    TPackBitmap bitmap;
    if (!LoadBitmap(name, bitmap)) return false;
    // Strips are never masked.
    strip = ToRgba(bitmap, false);
    return true;
}

bool TResourceManager::LoadImage(TImageList& list, const std::string& name) {
    TPackBitmap bitmap;
    int index = -1;
    if (LoadBitmap(name, bitmap)) {
        index = list.Add(bitmap);
        // A bitmap of another size cannot join the list: it counts as unreadable.
        if (index < 0) LogLine(llError, kMissingBitmap, name);
    }
    // The name is recorded even on failure, with -1, so a failed name reads the same as an unknown
    // one.
    indexes_[name] = index;
    return index >= 0;
}

std::string DefaultResourcePackPath() {
    return ProgramFolder() + kResourcePackFileName;
}

void RegisterResourceSteps(TApplicationSpine& spine, std::string packPath) {
    // packPath is captured by value, so the step keeps its own copy until it runs; deleting first
    // replaces any manager an earlier run left.
    spine.SetStep(TStartStep::CreateResources, [packPath] {
        delete ResourceManager;
        ResourceManager = new TResourceManager(packPath);
        return ResourceManager->LoadResources();
    });
    spine.SetStep(TFreeStep::Resources, [] {
        // Clearing the pointer leaves the global empty after shut-down, as its declaration states.
        delete ResourceManager;
        ResourceManager = nullptr;
    });
}

} // namespace qv
