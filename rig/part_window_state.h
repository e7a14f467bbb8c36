#pragma once
// The state of a part's editing window: the edit views' arrangement (from the edit-window base), the
// editing state (mode, selection, dug instances, steps) and the scene the views draw: the part's
// instances, prepared once from the library of its services, with their GPU buffers. Clicks arrive as
// rays and become pick results for the editing state; drawing follows the mode (markers in point and
// bone modes, bones in bone mode).

#include "ldraw/ld_instances.h"
#include "model/object_handle.h"
#include "rig/edit_window_state.h"
#include "render/point_markers.h"
#include "rig/part_edit_state.h"

#include <functional>
#include <memory>
#include <vector>

namespace qv {

class TLDPartRenderer;
class TPart;
class TPartBone;
class TPartPoint;

class TPackagePartWindowState : public TEditWindowState {
public:
    explicit TPackagePartWindowState(IObjectWindow* window = nullptr, TEditStateServices services = {});
    ~TPackagePartWindowState() override;

    // The part shown; set by the window once the state is attached.
    void SetPart(TPart* part);
    TPart* Part() const;
    TPartEditState& Edit() { return edit_; }
    const TPartEditState& Edit() const { return edit_; }
    TPartPoint* SelectedPoint() const;
    TPartPoint* BoneStart() const;
    TPartBone* SelectedBone() const;
    const std::vector<TLDInstance>& Instances() const { return list_; }
    // Facts about the selection the command rules need.
    TPartEditFacts Facts() const;
    // The suggestion points of the n-th instance's LDraw file, in the file's order (none for a bad index).
    std::vector<const TPointDef*> Suggestions(int instance) const;
    // The n-th of them placed on the instance (model coordinates); the identity point when there is none.
    TPointDef PlacedSuggestion(int instance, int n) const;
    // The current suggestion point of the selected instance, placed, or none.
    const TPointDef* CurrentSuggestion() const;
    // Gets the part's content ready (once); false while the part has none or there is no library.
    bool EnsurePrepared();
    // The point the views centre on: the selected point, else the selected instance's centre, else the
    // selected bone's centre, else the part's centre.
    TVec3D AttentionCentre() const;
    // The middle of the part's bounds.
    TVec3D PartCentre() const;
    // The size of the point markers in a viewport of the views (see MarkerMatrix): they cover the same
    // number of pixels at every zoom.
    double MarkerScale(int viewPort) const;

    // ---- The edit views' provider ----
    TViewArrangement& ViewDefaults() override;
    TVec3D ContentCentre() const override;
    double ContentRadius() const override;
    void CreateGLResources(TOpenGLContext& gl) override;
    void FreeGLResources(TOpenGLContext& gl) override;
    bool PickRay(const TVec3& start, const TVec3& end) override;
    void RenderContent(TOpenGLContext& gl) override;
    bool NudgeSelection(int axis, int sign, const TKeyMods& mods) override;

    void InitState() override;
    void Exchange(bool loading) override;

private:
    void SyncInfo();
    void RenderSuggestions(TOpenGLContext& gl, const TMatrix4& view, const TMarkerColours& colours, double scale);
    double MarkerScale(const TMatrix4& projection, const TMatrix4& modelView, int width) const;

    TObjectHandle part_;
    TPartEditState edit_;
    std::vector<TLDInstance> list_;
    std::unique_ptr<TLDPartRenderer> renderer_;
    TVec3D lo_{}, hi_{};
    bool prepared_ = false, buffersBuilt_ = false;
};

// The window state factory of parts' windows.
std::unique_ptr<TQVXWindowState> MakePartWindowState(IObjectWindow* window, TEditStateServices services);

} // namespace qv
