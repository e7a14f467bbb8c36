/*
 * Turns the edit-view enums into their stored words and back through name tables indexed by
 * enumerator, derives how many viewports each layout has and where its numbering starts, and
 * supplies the default looks and viewport assignments. ExchangeViewArrangement reads or writes a
 * whole arrangement on one configuration section with the same code path. Each field goes out as
 * text, is exchanged, and when loading is parsed back, falling back to the default arrangement's
 * value.
 */
#include "app/view_arrangement.h"

#include "foundation/numconv.h"
#include "foundation/text_utils.h"

#include <vector>

namespace qv {

namespace {

// Each table's order must match its enum's declaration order, because FromName casts the position
// of a match straight to the enumerator.
constexpr std::array<const char*, kViewKindCount> kKindNames = {"front", "back",   "left",       "right",
                                                                "top",   "bottom", "perspective"};
constexpr std::array<const char*, kLayoutCount> kLayoutNames = {
    "single", "dualHor", "dualVert", "tripleTop", "tripleBottom", "tripleLeft", "tripleRight", "quad"};
constexpr std::array<const char*, kMouseModeCount> kMouseModeNames = {"auto", "select", "move", "rotate",
                                                                      "depthMove"};
constexpr std::array<const char*, kRenderModeCount> kRenderWords = {"full", "boxed", "recBoxed", "skeleton"};
// Viewports per layout in TViewLayout order; they add up to 21, the total numbered by
// LayoutFirstViewPort.
constexpr std::array<int, kLayoutCount> kLayoutSizes = {1, 2, 2, 3, 3, 3, 3, 4};

// Linear search with an exact, case-sensitive comparison; the matching position becomes the
// enumerator, and an unknown or empty name gives nullopt.
template <typename T, size_t N>
std::optional<T> FromName(const std::array<const char*, N>& names, std::string_view name) {
    for (size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<T>(i);
    return std::nullopt;
}

// A value outside the table gives "" rather than reading past the array.
template <typename T, size_t N> const char* NameOf(const std::array<const char*, N>& names, T value) {
    const auto i = static_cast<size_t>(value);
    return i < N ? names[i] : "";
}

} // namespace

std::optional<TViewKind> ViewKindFromName(std::string_view name) {
    return FromName<TViewKind>(kKindNames, name);
}
const char* ViewKindName(TViewKind kind) {
    return NameOf(kKindNames, kind);
}
std::optional<TViewLayout> LayoutFromName(std::string_view name) {
    return FromName<TViewLayout>(kLayoutNames, name);
}
const char* LayoutName(TViewLayout layout) {
    return NameOf(kLayoutNames, layout);
}
std::optional<TMouseMode> MouseModeFromName(std::string_view name) {
    return FromName<TMouseMode>(kMouseModeNames, name);
}
const char* MouseModeName(TMouseMode mode) {
    return NameOf(kMouseModeNames, mode);
}
const char* RenderModeWord(TRenderMode mode) {
    return NameOf(kRenderWords, mode);
}
std::optional<TRenderMode> RenderModeFromWord(std::string_view word) {
    return FromName<TRenderMode>(kRenderWords, word);
}

// An unknown word and a skeleton word where skeleton is not allowed both give nullopt, so the
// caller falls back to its default in either case.
std::optional<TRenderMode> AllowedRenderMode(std::string_view word, bool allowsSkeleton) {
    const std::optional<TRenderMode> mode = RenderModeFromWord(word);
    if (mode == TRenderMode::Skeleton && !allowsSkeleton) return std::nullopt;
    return mode;
}

// No range check: `layout` must be one of the eight enumerators.
int LayoutViewPortCount(TViewLayout layout) {
    return kLayoutSizes[static_cast<size_t>(layout)];
}

// Sums the sizes of all earlier layouts, e.g. TripleTop (index 3) starts at 1 + 2 + 2 = 5, so its
// viewports are 5, 6 and 7.
int LayoutFirstViewPort(TViewLayout layout) {
    int first = 0;
    for (size_t i = 0; i < static_cast<size_t>(layout); ++i)
        first += kLayoutSizes[i];
    return first;
}

// Views 0 to 2 are front, left and top, and views 3 to 5 are perspective; every mouse mode stays
// Auto.
std::array<TViewLook, kEditViewCount> TViewArrangement::DefaultLooks() {
    using K = TViewKind;
    return {{{K::Front}, {K::Left}, {K::Top}, {K::Perspective}, {K::Perspective}, {K::Perspective}}};
}

// Rows follow TViewLayout order; e.g. Single shows view 3, the first perspective view, in its only
// viewport.
std::array<std::array<uint8_t, kMaxLayoutViewPorts>, kLayoutCount> TViewArrangement::DefaultAssignment() {
    // The places beyond a layout's viewports hold the remaining views, so every row names four
    // different views.
    return {{{3, 0, 1, 2},
             {0, 3, 1, 2},
             {0, 3, 1, 2},
             {3, 0, 1, 2},
             {0, 1, 3, 2},
             {3, 0, 1, 2},
             {0, 1, 3, 2},
             {0, 1, 2, 3}}};
}

void ExchangeViewArrangement(TKQXMLElement* section, bool loading, TViewArrangement& value,
                             bool allowsSkeleton) {
    if (!section) return;
    // A default-built arrangement provides the fallback for every field, both as the default
    // passed to the exchange and when parsing fails.
    const TViewArrangement defaults;
    using C = TKQConfigXML;
    std::string text = LayoutName(value.layout);
    C::ExchangeStr(section, "defViewPortOri", loading, text, LayoutName(defaults.layout));
    // An unknown layout word read from the file becomes the default layout.
    if (loading) value.layout = LayoutFromName(text).value_or(defaults.layout);
    text = RenderModeWord(value.renderMode);
    C::ExchangeStr(section, "defRenderMode", loading, text, RenderModeWord(defaults.renderMode));
    // A skeleton mode stored for a window kind that does not allow it reads as the default render
    // mode.
    if (loading) value.renderMode = AllowedRenderMode(text, allowsSkeleton).value_or(defaults.renderMode);
    C::ExchangeBool(section, "syncZoom", loading, value.syncZoom, defaults.syncZoom);
    C::ExchangeBool(section, "showGrid", loading, value.showGrid, defaults.showGrid);

    TKQXMLElement* views = section->FindOrAddChild("Views");
    // Each of the six views is a View child keyed by the id attribute "0" to "5".
    for (int i = 0; i < kEditViewCount; ++i) {
        const std::string id = std::to_string(i);
        TKQXMLElement* v = views->FindChildByAttribute("View", "id", id);
        // When loading, a missing View leaves that view's look as it was; when saving, the element
        // is created with its id first.
        if (!v && loading) continue;
        if (!v) (v = views->AddElement("View"))->SetAttribute("id", id);
        TViewLook& look = value.views[static_cast<size_t>(i)];
        const TViewLook& def = defaults.views[static_cast<size_t>(i)];
        text = ViewKindName(look.kind);
        C::ExchangeStr(v, "defKind", loading, text, ViewKindName(def.kind));
        if (loading) look.kind = ViewKindFromName(text).value_or(def.kind);
        text = MouseModeName(look.mouseMode);
        C::ExchangeStr(v, "defMouseMode", loading, text, MouseModeName(def.mouseMode));
        if (loading) look.mouseMode = MouseModeFromName(text).value_or(def.mouseMode);
    }

    TKQXMLElement* ports = section->FindOrAddChild("ViewPorts");
    // Each layout's row sits in a ViewPort child keyed by the layout's word in viewPortOri.
    for (int l = 0; l < kLayoutCount; ++l) {
        const char* name = LayoutName(static_cast<TViewLayout>(l));
        TKQXMLElement* p = ports->FindChildByAttribute("ViewPort", "viewPortOri", name);
        if (!p && loading) continue;
        if (!p) (p = ports->AddElement("ViewPort"))->SetAttribute("viewPortOri", name);
        auto& row = value.viewPorts[static_cast<size_t>(l)];
        // Saving writes all four places, including those beyond the layout's viewports, e.g.
        // views="3, 0, 1, 2" for single.
        if (!loading) {
            std::vector<std::string> items;
            for (uint8_t v : row)
                items.push_back(std::to_string(v));
            p->SetAttribute("views", JoinText(items, ", "));
            continue;
        }
        // As many indexes as the text holds, up to four, replace the defaults; a bad one keeps its default.
        std::vector<std::string> items;
        SplitText(p->GetAttribute("views"), ",", items);
        // E.g. views="5, 9" sets place 0 to 5; place 1 keeps its value because 9 is not below six,
        // and places 2 and 3 are untouched.
        for (size_t k = 0; k < row.size() && k < items.size(); ++k) {
            int32_t index = -1;
            if (TryStrToInt(Trim(items[k]), index) && index >= 0 && index < kEditViewCount)
                row[k] = static_cast<uint8_t>(index);
        }
    }
}

} // namespace qv
