#pragma once
// The words of the edit views (layouts, view kinds, mouse modes, render modes) and the arrangement a
// kind of editing window starts with: which layout, how each of the six views looks and which view
// each viewport of each layout shows. The configuration keeps one arrangement per kind of window.

#include "foundation/config_xml.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum class TViewKind : uint8_t { Front, Back, Left, Right, Top, Bottom, Perspective };
enum class TViewLayout : uint8_t {
    Single,
    DualHor,
    DualVert,
    TripleTop,
    TripleBottom,
    TripleLeft,
    TripleRight,
    Quad
};
enum class TMouseMode : uint8_t { Auto, Select, Move, Rotate, DepthMove };
enum class TRenderMode : uint8_t { Full = 0, Boxed = 1, RecBoxed = 2, Skeleton = 3 };

constexpr int kViewKindCount = 7, kLayoutCount = 8, kMouseModeCount = 5, kRenderModeCount = 4;
constexpr int kEditViewCount = 6, kViewPortCount = 21, kMaxLayoutViewPorts = 4;

// "front", "back", "left", "right", "top", "bottom", "perspective".
std::optional<TViewKind> ViewKindFromName(std::string_view name);
const char* ViewKindName(TViewKind kind);
// "single", "dualHor", "dualVert", "tripleTop", "tripleBottom", "tripleLeft", "tripleRight", "quad".
std::optional<TViewLayout> LayoutFromName(std::string_view name);
const char* LayoutName(TViewLayout layout);
// "auto", "select", "move", "rotate", "depthMove".
std::optional<TMouseMode> MouseModeFromName(std::string_view name);
const char* MouseModeName(TMouseMode mode);
// "full", "boxed", "recBoxed", "skeleton" (the stored words).
const char* RenderModeWord(TRenderMode mode);
std::optional<TRenderMode> RenderModeFromWord(std::string_view word);
// A stored render mode as a window of that kind may use it: "skeleton" only where `allowsSkeleton`.
std::optional<TRenderMode> AllowedRenderMode(std::string_view word, bool allowsSkeleton);

// The viewports of a layout are numbered consecutively over the eight layouts (1, 2, 2, 3, 3, 3, 3, 4).
int LayoutViewPortCount(TViewLayout layout);
int LayoutFirstViewPort(TViewLayout layout);

struct TViewLook {
    TViewKind kind = TViewKind::Front;
    TMouseMode mouseMode = TMouseMode::Auto;
    bool operator==(const TViewLook&) const = default;
};

struct TViewArrangement {
    TViewLayout layout = TViewLayout::Single;
    TRenderMode renderMode = TRenderMode::Full;
    bool syncZoom = false, showGrid = true;
    std::array<TViewLook, kEditViewCount> views = DefaultLooks();
    // For each layout, the view index (0..5) of each of its viewports; unused places hold 0.
    std::array<std::array<uint8_t, kMaxLayoutViewPorts>, kLayoutCount> viewPorts = DefaultAssignment();

    static std::array<TViewLook, kEditViewCount> DefaultLooks();
    static std::array<std::array<uint8_t, kMaxLayoutViewPorts>, kLayoutCount> DefaultAssignment();
    bool operator==(const TViewArrangement&) const = default;
};

// The configuration form of an arrangement on a section element (`defViewPortOri`, `defRenderMode`,
// `syncZoom`, `showGrid`, Views/View by `id`, ViewPorts/ViewPort by `viewPortOri`). Unknown names and
// out-of-range indexes read as the defaults.
void ExchangeViewArrangement(TKQXMLElement* section, bool loading, TViewArrangement& value,
                             bool allowsSkeleton);

} // namespace qv
