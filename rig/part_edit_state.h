#pragma once
// What the part window remembers besides the part itself: its edit mode, the selection (instance,
// point, bone start, bone), the instances hidden by digging, the show-only flags and the chosen
// movement and rotation steps. The window turns clicks into pick results and keys into commands; this
// class decides what they do, so the rules can be tested without a screen. Points and bones are held by
// handle, so a deleted one simply drops out of the selection.

#include "app/config.h"
#include "foundation/vector_math.h"
#include "model/object_handle.h"

#include <optional>
#include <string>
#include <vector>

namespace qv {

class TKQXMLElement;

// What a click in the edit views hit; distances along the same ray, in the part's coordinates.
struct TPartPickResult {
    int instance = -1; // a visible part instance
    double instanceDistance = 0;
    TObjectHandle point; // a point marker of the part
    double pointDistance = 0;
    TObjectHandle bone; // bone mode only
    double boneDistance = 0;
    int suggestion = -1;           // a suggestion point of the selected instance (suggestion mode)
    std::optional<TVec3D> surface; // where the ray met the instance's surface
};

enum class TPartEditCommand {
    ModeNone,
    ModeDig,
    ModeSuggestion,
    ModePoints,
    ModeBones,
    DigUndo,
    DigShowAll,
    DigShowSelectedOnly,
    SuggestionAccept,
    PointAdd,
    PointDelete,
    PointShowSelectedOnly,
    MoveXPos,
    MoveXNeg,
    MoveYPos,
    MoveYNeg,
    MoveZPos,
    MoveZNeg,
    TurnXPos,
    TurnXNeg,
    TurnYPos,
    TurnYNeg,
    TurnZPos,
    TurnZNeg,
    ResetRotation,
    MoveStep1,
    MoveStep2,
    MoveStep3,
    MoveStep4,
    MoveStep5,
    AngleStep1,
    AngleStep2,
    AngleStep3,
    AngleStep4,
    AngleStep5,
    BoneAdd,
    BoneDelete,
    Previous,
    Next,
    None
};

// Facts about the part the window knows and the state does not keep.
struct TPartEditFacts {
    bool selectedPointPassive = false;
    bool suggestionsAvailable = false; // the suggestion database can be used
    bool boneExists = false;           // a bone already joins the bone start and the selected point
};

// Keys as the window hands them on: letters and punctuation as their upper-case character, the named
// keys below as themselves.
enum : int { kPartKeyInsert = 0x1000, kPartKeyDelete, kPartKeyBackspace, kPartKeyF1 /* ..F5 follow */ };
struct TPartEditKey {
    int key = 0;
    bool shift = false, control = false, alt = false;
};

class TPartEditState {
public:
    struct TInstance {
        bool visible = true, highlighted = false, savedVisible = true;
    };

    explicit TPartEditState(int instanceCount = 0);

    // ---- Instances ----
    // A new model (or a reload): every instance visible, nothing hidden or selected.
    void ResetInstances(int count);
    const std::vector<TInstance>& Instances() const { return instances_; }
    const std::vector<int>& Hidden() const { return hidden_; }
    int SelectedInstance() const { return selectedInstance_; }
    // Where the click that selected the instance met its surface (none when the instance was chosen
    // otherwise); new points go there.
    const std::optional<TVec3D>& ClickedAt() const { return clickedAt_; }
    bool ShowSelectedInstanceOnly() const { return showSelectedInstanceOnly_; }

    // ---- Mode and selection ----
    TPartEditMode Mode() const { return mode_; }
    void SetMode(TPartEditMode mode);
    TObjectHandle SelectedPoint() const { return selectedPoint_; }
    TObjectHandle BoneStart() const { return boneStart_; }
    TObjectHandle SelectedBone() const { return selectedBone_; }
    int SuggestionPoint() const { return suggestionPoint_; }
    // The current suggestion point of the selected instance (-1 for none).
    void SetSuggestionPoint(int index) { suggestionPoint_ = index; }
    bool ShowSelectedPointOnly() const { return showSelectedPointOnly_; }
    void SetShowSelectedPointOnly(bool on) { showSelectedPointOnly_ = on; }
    // The tree's selection followed into the window (point and bone modes only).
    void SelectPoint(const TObjectHandle& point);
    void SelectBone(const TObjectHandle& bone);
    void SelectInstance(int index);
    // A point or bone was deleted elsewhere: drops it from the selection.
    void Forget(const TObjectHandle& object);

    // ---- Picking ----
    // Whether a point marker may be picked now (point and bone modes; passive points in bone mode only;
    // only the selected point while show-selected-point-only is on).
    bool PointPickable(const TObjectHandle& point, bool passive) const;
    bool PicksBones() const { return mode_ == TPartEditMode::Bone; }
    // Applies a click's pick result; true when anything changed (the views redraw).
    bool ApplyPick(const TPartPickResult& pick);

    // ---- Digging ----
    bool CanDigUndo() const;
    void DigUndo();
    void ShowAllInstances();
    bool CanToggleShowSelectedInstanceOnly() const;
    void ToggleShowSelectedInstanceOnly();

    // ---- Steps ----
    int MoveStep() const { return moveStep_; }
    int AngleStep() const { return angleStep_; }
    void SetMoveStep(int index);
    void SetAngleStep(int index);
    // The factor of a keyboard nudge: 10 with Control, 100 with Alt, 0.1 with both, else 1.
    static double NudgeFactor(bool control, bool alt);
    // The movement of command MoveXPos..MoveZNeg with the configured steps and a factor.
    TVec3D MoveDelta(TPartEditCommand command, const TConfig& config, double factor = 1) const;
    // The angles (degrees about X, Y, Z) of TurnXPos..TurnZNeg.
    TVec3D TurnAngles(TPartEditCommand command, const TConfig& config) const;

    // ---- Commands ----
    bool Enabled(TPartEditCommand command, const TPartEditFacts& facts) const;
    bool Checked(TPartEditCommand command) const;
    // The command a key runs in the current state (Insert and Delete go to the bone command when it
    // applies, else to the point command); None when the key is not the window's.
    TPartEditCommand CommandForKey(const TPartEditKey& key, const TPartEditFacts& facts) const;

    // ---- Window state ----
    // "partEditMode", "selHideMode", "curMoveStep", "curAngleStep" on the window's element.
    void Exchange(TKQXMLElement& element, bool loading);
    // A new window's mode and show-selected-point-only flag from the configuration.
    void ApplyDefaults(const TConfig& config);

private:
    void ClearInstanceSelection();
    void HideInstance(int index);

    std::vector<TInstance> instances_;
    std::vector<int> hidden_;
    std::optional<TVec3D> clickedAt_;
    TPartEditMode mode_ = TPartEditMode::None;
    TObjectHandle selectedPoint_, boneStart_, selectedBone_;
    int selectedInstance_ = -1, suggestionPoint_ = -1, moveStep_ = 2, angleStep_ = 2;
    bool showSelectedPointOnly_ = false, showSelectedInstanceOnly_ = false;
};

} // namespace qv
