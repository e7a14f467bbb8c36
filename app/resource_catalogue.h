#pragma once
// The pictures of the user interface by resource name: which exist, the order they load in, their sizes.
// The resource pack holds each of them once; the generator of the pack and the tests read this table.

#include <string>
#include <vector>

namespace qv {

enum class TResourceKind {
    FontTexture,
    ButtonStrip,
    SmallImage,
    CommandImage,
    Wallpaper,
    LayoutPicture,
    StateImage
};

struct TResourceEntry {
    std::string name;
    int width, height;
    TResourceKind kind;
};

// Button strips hold every face in four rows: normal, pressed, hovered, active.
constexpr int kButtonFaceRows = 4;
// The animation window's playback buttons: to first, fast/play/slow backwards, pause, stop,
// slow/play/fast forward, to last.
constexpr int kPlaybackButtonCount = 10, kPlaybackButtonWidth = 48, kPlaybackButtonHeight = 32;
// Its interval buttons: set start, set end, clear.
constexpr int kIntervalButtonCount = 3, kIntervalButtonWidth = 24, kIntervalButtonHeight = 24;
constexpr int kFontTextureSide = 256;

extern const char* const kFontTextureName;
extern const char* const kPlaybackStripName;
extern const char* const kIntervalStripName;
extern const char* const kStateOkName;
extern const char* const kStateAlertName;

// The 253 command images ("RC_24_..."), in load order.
const std::vector<std::string>& CommandImageNames();
// "RC_WALLPAPER_00" .. "RC_WALLPAPER_03".
std::string WallpaperName(int index);
// The eight view-port layout pictures, in load order.
const std::vector<std::string>& LayoutPictureNames();
// Every resource once, in load order (the font, the strips, then the images list by list).
const std::vector<TResourceEntry>& ResourceCatalogue();
// The entry of a name, or nullptr.
const TResourceEntry* FindResourceSpec(const std::string& name);

} // namespace qv
