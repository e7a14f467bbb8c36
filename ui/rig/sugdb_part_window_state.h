#pragma once
// The state of a suggestion part's editing window: the part's LDraw content in the edit views with the
// part's suggestion points as markers, the selected point, the show-selected-only switch and the chosen
// movement and rotation steps. The points are edited in place (their definitions are the ones attached
// to the content), so every view of that file, a part window in suggestion mode among them, shows the
// change at once. No widgets: tests drive it without a display.

#include "ldraw/ld_instances.h"
#include "model/object_handle.h"
#include "rig/edit_window_state.h"
#include "rig/part_edit_state.h"

#include <memory>
#include <string>
#include <vector>

namespace qv {

class TLDPartRenderer;
class TSuggestionDBPart;
class TSuggestionDBPoint;

class TSuggestionDBPartWindowState : public TEditWindowState {
public:
    explicit TSuggestionDBPartWindowState(IObjectWindow* window = nullptr, TEditStateServices services = {});
    ~TSuggestionDBPartWindowState() override;

    // The part shown; set by the window once the state is attached.
    void SetPart(TSuggestionDBPart* part);
    TSuggestionDBPart* Part() const;
    TSuggestionDBPoint* SelectedPoint() const;
    void SelectPoint(TSuggestionDBPoint* point);
    bool ShowSelectedOnly() const { return steps_.ShowSelectedPointOnly(); }
    void SetShowSelectedOnly(bool on);
    // The movement and rotation steps (indices into the configuration's tables).
    TPartEditState& Steps() { return steps_; }
    const TPartEditState& Steps() const { return steps_; }
    // Reads the part's LDraw content (once); false while the part has no file or there is no library.
    bool EnsurePrepared();

    // ---- Editing the selected point (false without one) ----
    // MoveXPos..MoveZNeg by the current movement step times `factor`.
    bool Move(TPartEditCommand command, double factor = 1);
    // TurnXPos..TurnZNeg by the current rotation step.
    bool Turn(TPartEditCommand command);
    bool ResetRotation();
    bool SetPosition(const TVec3& position);
    // Renames the selected point; refused (false) when the name is empty or another point of the part
    // bears it.
    bool Rename(const std::string& name);
    // The previous or next point of the part, wrapping around.
    void Step(bool forward);

    // ---- The edit views' provider ----
    TViewArrangement& ViewDefaults() override;
    TVec3D ContentCentre() const override;
    double ContentRadius() const override;
    void CreateGLResources(TOpenGLContext& gl) override;
    void FreeGLResources(TOpenGLContext& gl) override;
    bool PickRay(const TVec3& start, const TVec3& end) override;
    void RenderContent(TOpenGLContext& gl) override;
    bool NudgeSelection(int axis, int sign, const TKeyMods& mods) override;

    // The configured show-selected-only flag and steps first, then the stored "selHideMode",
    // "curMoveStep" and "curAngleStep".
    void InitState() override;
    void Exchange(bool loading) override;

    // The size of the point markers in a viewport of the views.
    double MarkerScale(int viewPort) const;

private:
    // A point changed: the views draw again and the window hears it.
    void PointChanged();
    double MarkerScale(const TMatrix4& projection, const TMatrix4& modelView, int width) const;
    TVec3D PartCentre() const;

    TObjectHandle part_, selected_;
    TPartEditState steps_;
    std::vector<TLDInstance> list_;
    std::unique_ptr<TLDPartRenderer> renderer_;
    TVec3D lo_{}, hi_{};
    bool prepared_ = false, ready_ = false, buffersBuilt_ = false;
};

} // namespace qv
