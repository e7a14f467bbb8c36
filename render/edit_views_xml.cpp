// The edit views as a window remembers them in the workspace data.

#include "render/edit_views.h"

#include "foundation/numconv.h"
#include "foundation/text_utils.h"

#include <string>
#include <vector>

namespace qv {

namespace {

// Formats each value with `decimals` places and joins the items with ", ", the separator
// SplitNumbers splits on when loading.
std::string JoinNumbers(std::initializer_list<double> values, int decimals) {
    std::vector<std::string> items;
    for (double v : values)
        items.push_back(FloatToStrF(v, decimals));
    return JoinText(items, ", ");
}

// Exactly `count` numbers or nothing.
std::optional<std::vector<double>> SplitNumbers(std::string_view text, size_t count) {
    std::vector<std::string> items;
    SplitText(text, ",", items, true);
    // Any other item count rejects the whole list, so a partly written value never changes a view.
    if (items.size() != count) return std::nullopt;
    std::vector<double> values(count);
    for (size_t i = 0; i < count; ++i)
        if (!TryStrToFloat(items[i], values[i])) return std::nullopt;
    return values;
}

// A child matched by the value of `id` (and a second attribute when given).
TKQXMLElement* Matching(TKQXMLElement& list, std::string_view name, int id, std::string_view attr = {},
                        std::string_view value = {}) {
    const std::string idText = std::to_string(id);
    for (TKQXMLElement* e = list.FirstChild(); e; e = e->Next()) {
        if (e->Name() != name) continue;
        int32_t n = -1;
        // Elements whose id is missing or not a number are skipped. The first match wins, so a
        // later duplicate is never read or written.
        if (!TryStrToInt(e->GetAttribute("id"), n) || n != id) continue;
        // When `attr` is given it must also match exactly; the viewport list uses this to keep
        // each layout's entries apart.
        if (!attr.empty() && e->GetAttribute(attr) != value) continue;
        return e;
    }
    return nullptr;
}

// One routine both writes and reads a view, so the attribute names stay the same in both
// directions. Saving writes every field; loading changes only the fields that parse and pass their
// checks and leaves the rest of `view` as it was.
void ExchangeView(TKQXMLElement& e, bool loading, TView& view) {
    if (!loading) {
        e.SetAttribute("kind", ViewKindName(view.kind));
        e.SetAttribute("mouseMode", MouseModeName(view.mouseMode));
        e.SetAttribute("zoom", FloatToStrF(view.zoom, 4));
        e.SetAttribute("lookAt", JoinNumbers({view.lookAt.x, view.lookAt.y, view.lookAt.z}, 4));
        // Only a perspective view stores its rotation; otherwise a matrix left from an earlier
        // save is removed so it cannot be loaded into this view.
        if (view.Perspective()) {
            const TMatrix4& m = view.trackBall.Rotation();
            // The upper-left 3 x 3 of the rotation, row by row, at 6 decimals; loading puts item
            // 3*r+c back at (r, c), so item 5 returns to m(1, 2).
            e.SetAttribute("rotationMatrix", JoinNumbers({m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1),
                                                          m(1, 2), m(2, 0), m(2, 1), m(2, 2)},
                                                         6));
        } else {
            e.RemoveAttribute("rotationMatrix");
        }
        return;
    }
    if (auto kind = ViewKindFromName(e.GetAttribute("kind"))) view.kind = *kind;
    if (auto mode = MouseModeFromName(e.GetAttribute("mouseMode"))) view.mouseMode = *mode;
    double zoom = 0;
    // An unparsable zoom, or one below TEditViews::kMinZoom, keeps the current zoom.
    if (TryStrToFloat(e.GetAttribute("zoom"), zoom) && zoom >= TEditViews::kMinZoom) view.zoom = zoom;
    if (auto v = SplitNumbers(e.GetAttribute("lookAt"), 3)) view.lookAt = {(*v)[0], (*v)[1], (*v)[2]};
    if (auto v = SplitNumbers(e.GetAttribute("rotationMatrix"), 9)) {
        // Starts from the identity, so the fourth row and column stay identity whatever the stored
        // values are.
        TMatrix4 m = MatrixIdentity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m(r, c) = (*v)[static_cast<size_t>(3 * r + c)];
        view.trackBall.SetRotation(m);
    }
}

} // namespace

// Writes or reads the window-wide settings, then each edit view under the Views child and each
// viewport slot under ViewPorts. On loading, a missing child, entry or attribute leaves the
// current value in place; on saving, missing elements are created.
void ExchangeEditViews(TKQXMLElement& e, bool loading, TEditViews& views, TRenderMode& renderMode,
                       bool allowsSkeleton) {
    if (!loading) {
        e.SetAttribute("viewPortOri", LayoutName(views.Layout()));
        e.SetAttribute("renderMode", RenderModeWord(renderMode));
        if (views.PreviousLayout())
            e.SetAttribute("prevViewPortOri", LayoutName(*views.PreviousLayout()));
        else
            e.RemoveAttribute("prevViewPortOri");
        e.SetAttribute("currentViewPort", std::to_string(views.CurrentViewPort()));
        e.SetAttribute("syncZoom", views.SyncZoom() ? "true" : "false");
        e.SetAttribute("showGrid", views.ShowGrid() ? "true" : "false");
    } else {
        if (auto layout = LayoutFromName(e.GetAttribute("viewPortOri"))) views.SetLayout(*layout);
        if (auto mode = AllowedRenderMode(e.GetAttribute("renderMode"), allowsSkeleton)) renderMode = *mode;
        // A present attribute that names no layout still reaches SetPreviousLayout as an empty
        // value; only an absent attribute leaves the previous layout untouched.
        if (e.FindAttribute("prevViewPortOri"))
            views.SetPreviousLayout(LayoutFromName(e.GetAttribute("prevViewPortOri")));
        // When the attribute exists, any text other than "true" (compared by SameText) reads as
        // false.
        if (e.FindAttribute("syncZoom")) views.SetSyncZoom(SameText(e.GetAttribute("syncZoom"), "true"));
        if (e.FindAttribute("showGrid")) views.SetShowGrid(SameText(e.GetAttribute("showGrid"), "true"));
    }

    // Loading never adds elements: without the child, `list` is null and the loop body never runs.
    TKQXMLElement* list = loading ? e.FindChild("Views") : e.FindOrAddChild("Views");
    for (int i = 0; list && i < kEditViewCount; ++i) {
        TKQXMLElement* v = Matching(*list, "View", i);
        if (!v && loading) continue;
        // A view missing on save is added with its id, so the next save finds it through Matching.
        if (!v) (v = list->AddElement("View"))->SetAttribute("id", std::to_string(i));
        ExchangeView(*v, loading, views.View(i));
    }
    list = loading ? e.FindChild("ViewPorts") : e.FindOrAddChild("ViewPorts");
    for (int i = 0; list && i < kViewPortCount; ++i) {
        const char* layout = LayoutName(views.ViewPort(i).layout);
        // Entries are keyed by id and layout name, so each layout keeps its own viewport-to-view
        // map in one list; loading reads only the current layout's entries, which is why the
        // layout is set first.
        TKQXMLElement* p = Matching(*list, "ViewPort", i, "viewPortOri", layout);
        if (!p && loading) continue;
        if (!p) {
            p = list->AddElement("ViewPort");
            p->SetAttribute("id", std::to_string(i));
            p->SetAttribute("viewPortOri", layout);
        }
        if (!loading) {
            p->SetAttribute("view", std::to_string(views.ViewPort(i).view));
            continue;
        }
        int32_t view = -1;
        // A view index outside 0 to kEditViewCount - 1 is ignored, and that viewport keeps its
        // view.
        if (TryStrToInt(p->GetAttribute("view"), view) && view >= 0 && view < kEditViewCount)
            views.SetViewOfViewPort(i, view);
    }
    if (loading) {
        // Read last, so it is checked against the layout's viewports as loaded.
        int32_t current = -1;
        if (TryStrToInt(e.GetAttribute("currentViewPort"), current)) views.SetCurrentViewPort(current);
        views.Update();
    }
}

} // namespace qv
