/*
 * Keeps the part window's editing state and turns pick results and keys into changes of that
 * state. ApplyPick receives each click's result and, depending on the mode, changes the point or
 * bone selection, selects an instance, or hides it by digging. Hidden instances go on the hidden_
 * stack for DigUndo. ToggleShowSelectedInstanceOnly keeps each instance's visibility in
 * savedVisible and restores it later. SetMode drops any selection the new mode cannot use, and
 * Enabled, Checked and CommandForKey read the same fields to drive the window's commands. Exchange
 * and ApplyDefaults load and save values through the setters, so their range checks apply.
 */
#include "rig/part_edit_state.h"

#include "foundation/xml_document.h"

#include <algorithm>
#include <array>

namespace qv {

namespace {

// Indexed by the underlying value of TPartEditMode, so the order must match that enum; Exchange
// uses the index both to write the name and to turn a read name back into a mode.
constexpr std::array<const char*, 5> kModeNames = {"none", "dig", "sugDB", "point", "bone"};

// Only these two modes keep a selected point.
bool EditsPoints(TPartEditMode mode) {
    return mode == TPartEditMode::Point || mode == TPartEditMode::Bone;
}

// Assumes the commands of a range are consecutive in TPartEditCommand; Between and the step and
// axis helpers all rely on this.
int Offset(TPartEditCommand command, TPartEditCommand first) {
    return static_cast<int>(command) - static_cast<int>(first);
}

// Inclusive at both ends: MoveYPos is 2 past MoveXPos and 3 before MoveZNeg, so both offsets are
// non-negative.
bool Between(TPartEditCommand command, TPartEditCommand first, TPartEditCommand last) {
    return Offset(command, first) >= 0 && Offset(last, command) >= 0;
}

} // namespace

TPartEditState::TPartEditState(int instanceCount) {
    ResetInstances(instanceCount);
}

// A negative count gives an empty list. The instance selection, suggestion, click point and
// show-only flag are reset because they refer to the old instances, while the mode and the point
// and bone selection stay as they are.
void TPartEditState::ResetInstances(int count) {
    instances_.assign(static_cast<size_t>(std::max(count, 0)), TInstance{});
    hidden_.clear();
    selectedInstance_ = -1;
    suggestionPoint_ = -1;
    clickedAt_.reset();
    showSelectedInstanceOnly_ = false;
}

// Setting the current mode again changes nothing, so the suggestion index survives. Leaving bone
// mode drops the bone and the bone start, and leaving point editing drops the point. The instance
// selection is kept in every case.
void TPartEditState::SetMode(TPartEditMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    suggestionPoint_ = -1;
    if (mode != TPartEditMode::Bone) {
        selectedBone_.Reset();
        boneStart_.Reset();
    }
    if (!EditsPoints(mode)) selectedPoint_.Reset();
}

// Outside point and bone modes the call is ignored. Selecting a point drops the bone, so at most
// one of the two is selected after this call.
void TPartEditState::SelectPoint(const TObjectHandle& point) {
    if (!EditsPoints(mode_)) return;
    selectedPoint_ = point;
    selectedBone_.Reset();
}

void TPartEditState::SelectBone(const TObjectHandle& bone) {
    if (mode_ != TPartEditMode::Bone) return;
    selectedBone_ = bone;
}

// The old highlight is cleared first, so an out-of-range index, such as -1, acts as a deselect.
void TPartEditState::SelectInstance(int index) {
    ClearInstanceSelection();
    if (index < 0 || index >= static_cast<int>(instances_.size())) return;
    selectedInstance_ = index;
    instances_[static_cast<size_t>(index)].highlighted = true;
}

// Any handle whose object is no longer alive is reset too, so one call also clears stale handles.
void TPartEditState::Forget(const TObjectHandle& object) {
    for (TObjectHandle* h : {&selectedPoint_, &boneStart_, &selectedBone_})
        if (*h == object || !h->Alive()) h->Reset();
}

// The suggestion index and click point belong to the selected instance, so they go with it.
void TPartEditState::ClearInstanceSelection() {
    if (selectedInstance_ >= 0 && selectedInstance_ < static_cast<int>(instances_.size()))
        instances_[static_cast<size_t>(selectedInstance_)].highlighted = false;
    selectedInstance_ = -1;
    suggestionPoint_ = -1;
    clickedAt_.reset();
}

bool TPartEditState::PointPickable(const TObjectHandle& point, bool passive) const {
    if (!EditsPoints(mode_)) return false;
    if (passive && mode_ != TPartEditMode::Bone) return false;
    return !showSelectedPointOnly_ || point == selectedPoint_;
}

// The index is not range-checked here; ApplyPick passes only indices it has checked. An instance
// that is already hidden returns early, so each index appears in hidden_ at most once.
void TPartEditState::HideInstance(int index) {
    TInstance& inst = instances_[static_cast<size_t>(index)];
    if (!inst.visible) return;
    inst.visible = false;
    inst.highlighted = false;
    if (selectedInstance_ == index) selectedInstance_ = -1, clickedAt_.reset();
    hidden_.push_back(index);
}

bool TPartEditState::ApplyPick(const TPartPickResult& pick) {
    const int count = static_cast<int>(instances_.size());
    // An out-of-range instance index is treated as no instance.
    int instance = pick.instance >= 0 && pick.instance < count ? pick.instance : -1;
    bool pointHit = false, boneHit = false;

    // In bone mode no instance is selected. The nearer of the point and the bone wins, and a tie
    // goes to the point. Picking a point turns the previous point into the bone start: clicking A
    // and then B gives boneStart_ A and selectedPoint_ B, which enables BoneAdd. Clicking A twice
    // clears the bone start.
    if (mode_ == TPartEditMode::Bone) {
        ClearInstanceSelection();
        instance = -1;
        const TObjectHandle before = selectedPoint_;
        const bool pointFirst =
            pick.point.Alive() && (!pick.bone.Alive() || pick.pointDistance <= pick.boneDistance);
        if (pointFirst) {
            boneStart_ = before;
            selectedPoint_ = pick.point;
            selectedBone_.Reset();
            if (boneStart_ == selectedPoint_) boneStart_.Reset();
            pointHit = true;
        } else if (pick.bone.Alive()) {
            selectedBone_ = pick.bone;
            boneHit = true;
        }
    } else {
        selectedBone_.Reset();
        // A suggestion counts only while an instance is selected, because suggestions belong to
        // that instance.
        if (mode_ == TPartEditMode::SugDB && selectedInstance_ >= 0 && pick.suggestion >= 0) {
            suggestionPoint_ = pick.suggestion;
            pointHit = true;
        } else if (mode_ == TPartEditMode::Point && pick.point.Alive()) {
            selectedPoint_ = pick.point;
            pointHit = true;
        }
        // A part instance behind the picked point does not count.
        if (pointHit && instance >= 0 && pick.instanceDistance >= pick.pointDistance) instance = -1;
    }

    // In suggestion mode the instance stays selected, because the picked suggestion refers to it.
    if (pointHit || boneHit) {
        if (mode_ != TPartEditMode::SugDB) ClearInstanceSelection();
        return true;
    }
    // Nothing but the instance was hit. Deselecting reports a change only if something was
    // selected before. In suggestion mode a newly selected instance starts at suggestion 0,
    // because SelectInstance has just set the index to -1.
    switch (mode_) {
    case TPartEditMode::Dig:
        if (instance >= 0) HideInstance(instance);
        return instance >= 0;
    case TPartEditMode::None:
    case TPartEditMode::SugDB:
    case TPartEditMode::Point:
        if (instance < 0) {
            const bool had = selectedInstance_ >= 0;
            ClearInstanceSelection();
            return had;
        }
        SelectInstance(instance);
        clickedAt_ = pick.surface;
        if (mode_ == TPartEditMode::SugDB && suggestionPoint_ < 0) suggestionPoint_ = 0;
        return true;
    case TPartEditMode::Bone:
        return false;
    }
    return false;
}

// Blocked while only the selected instance is shown: turning that off copies savedVisible back
// into visible, which would overwrite an undo made in the meantime.
bool TPartEditState::CanDigUndo() const {
    return !hidden_.empty() && !showSelectedInstanceOnly_ && mode_ != TPartEditMode::Bone;
}

void TPartEditState::DigUndo() {
    if (!CanDigUndo()) return;
    // Last in, first out: the most recently dug instance comes back first.
    instances_[static_cast<size_t>(hidden_.back())].visible = true;
    hidden_.pop_back();
}

void TPartEditState::ShowAllInstances() {
    if (!CanDigUndo()) return;
    for (int index : hidden_)
        instances_[static_cast<size_t>(index)].visible = true;
    hidden_.clear();
}

// Turning the flag on needs a selected instance; turning it off is always allowed.
bool TPartEditState::CanToggleShowSelectedInstanceOnly() const {
    return showSelectedInstanceOnly_ || selectedInstance_ >= 0;
}

// Example with three instances, instance 1 dug away and instance 2 selected: turning on gives
// visible F,F,T and saves T,F,T; turning off restores T,F,T.
void TPartEditState::ToggleShowSelectedInstanceOnly() {
    if (!CanToggleShowSelectedInstanceOnly()) return;
    showSelectedInstanceOnly_ = !showSelectedInstanceOnly_;
    for (size_t i = 0; i < instances_.size(); ++i) {
        TInstance& inst = instances_[i];
        if (showSelectedInstanceOnly_) {
            inst.savedVisible = inst.visible;
            inst.visible = static_cast<int>(i) == selectedInstance_;
        } else {
            inst.visible = inst.savedVisible;
        }
    }
}

// Five step indices 0..4, one for each MoveStep1..MoveStep5 and AngleStep1..AngleStep5 command;
// config.moveSteps and config.angleSteps are indexed by them. Other values are ignored.
void TPartEditState::SetMoveStep(int index) {
    if (index >= 0 && index < 5) moveStep_ = index;
}

void TPartEditState::SetAngleStep(int index) {
    if (index >= 0 && index < 5) angleStep_ = index;
}

double TPartEditState::NudgeFactor(bool control, bool alt) {
    if (control && alt) return 0.1;
    if (control) return 10;
    return alt ? 100 : 1;
}

namespace {

// The axis (0..2) and sign of a command of a run of six (X+, X-, Y+, Y-, Z+, Z-).
TVec3D AxisVector(int offset, double x, double y, double z) {
    TVec3D v{0, 0, 0};
    // Offset 3 (MoveYNeg or TurnYNeg) gives sign -1 and axis 1, so the result is (0, -y, 0).
    const double sign = offset % 2 == 0 ? 1 : -1;
    const int axis = offset / 2;
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = sign * (axis == 0 ? x : axis == 1 ? y : z);
    return v;
}

} // namespace

// Any command outside the move range gives a zero vector. MoveZNeg has offset 5, which with factor
// 10 gives (0, 0, -10·s.z).
TVec3D TPartEditState::MoveDelta(TPartEditCommand command, const TConfig& config, double factor) const {
    if (!Between(command, TPartEditCommand::MoveXPos, TPartEditCommand::MoveZNeg)) return {0, 0, 0};
    const TStepXYZ& s = config.moveSteps[static_cast<size_t>(moveStep_)];
    return AxisVector(Offset(command, TPartEditCommand::MoveXPos), s.x * factor, s.y * factor, s.z * factor);
}

// Unlike MoveDelta, no nudge factor applies; the configured angle step is used as it is.
TVec3D TPartEditState::TurnAngles(TPartEditCommand command, const TConfig& config) const {
    if (!Between(command, TPartEditCommand::TurnXPos, TPartEditCommand::TurnZNeg)) return {0, 0, 0};
    const TStepXYZ& s = config.angleSteps[static_cast<size_t>(angleStep_)];
    return AxisVector(Offset(command, TPartEditCommand::TurnXPos), s.x, s.y, s.z);
}

// TPartEditFacts supplies what this class does not store. hasPoint is false outside point and bone
// modes, even if a stale handle is still alive.
bool TPartEditState::Enabled(TPartEditCommand c, const TPartEditFacts& facts) const {
    using C = TPartEditCommand;
    const bool points = EditsPoints(mode_);
    const bool hasPoint = points && selectedPoint_.Alive();
    switch (c) {
    case C::ModeSuggestion:
        return facts.suggestionsAvailable;
    case C::ModeNone:
    case C::ModeDig:
    case C::ModePoints:
    case C::ModeBones:
        return true;
    case C::DigUndo:
    case C::DigShowAll:
        return CanDigUndo();
    case C::DigShowSelectedOnly:
        return CanToggleShowSelectedInstanceOnly();
    case C::SuggestionAccept:
        return mode_ == TPartEditMode::SugDB && suggestionPoint_ >= 0 && facts.suggestionsAvailable;
    case C::PointAdd:
        // In point mode a new point needs a selected instance to go on; in bone mode it does not.
        return (mode_ == TPartEditMode::Point && selectedInstance_ >= 0) || mode_ == TPartEditMode::Bone;
    case C::PointDelete:
        return hasPoint;
    case C::PointShowSelectedOnly:
        return points || mode_ == TPartEditMode::SugDB;
    case C::ResetRotation:
        return hasPoint && !facts.selectedPointPassive;
    case C::BoneAdd:
        // Needs two different live points, which ApplyPick sets up with two point clicks in bone
        // mode.
        return mode_ == TPartEditMode::Bone && boneStart_.Alive() && selectedPoint_.Alive() &&
               !(boneStart_ == selectedPoint_);
    case C::BoneDelete:
        return mode_ == TPartEditMode::Bone && selectedBone_.Alive();
    case C::Previous:
    case C::Next:
        return points || mode_ == TPartEditMode::SugDB;
    case C::None:
        return false;
    default:
        break;
    }
    if (Between(c, C::MoveXPos, C::MoveZNeg)) return hasPoint;
    if (Between(c, C::TurnXPos, C::TurnZNeg)) return hasPoint && !facts.selectedPointPassive;
    // One check covers both step groups, since MoveStep1..AngleStep5 are consecutive.
    if (Between(c, C::MoveStep1, C::AngleStep5)) return points;
    return false;
}

// Step commands act as radio items: with the default moveStep_ of 2, MoveStep3 is the checked one.
bool TPartEditState::Checked(TPartEditCommand c) const {
    using C = TPartEditCommand;
    switch (c) {
    case C::ModeNone:
        return mode_ == TPartEditMode::None;
    case C::ModeDig:
        return mode_ == TPartEditMode::Dig;
    case C::ModeSuggestion:
        return mode_ == TPartEditMode::SugDB;
    case C::ModePoints:
        return mode_ == TPartEditMode::Point;
    case C::ModeBones:
        return mode_ == TPartEditMode::Bone;
    case C::DigShowSelectedOnly:
        return showSelectedInstanceOnly_;
    case C::PointShowSelectedOnly:
        return showSelectedPointOnly_;
    default:
        break;
    }
    if (Between(c, C::MoveStep1, C::MoveStep5)) return Offset(c, C::MoveStep1) == moveStep_;
    if (Between(c, C::AngleStep1, C::AngleStep5)) return Offset(c, C::AngleStep1) == angleStep_;
    return false;
}

TPartEditCommand TPartEditState::CommandForKey(const TPartEditKey& k, const TPartEditFacts& facts) const {
    using C = TPartEditCommand;
    // Shift+F3 gives MoveStep3, and Control+Shift+F3 or Alt+F3 gives AngleStep3. A plain F-key
    // gives None.
    if (k.key >= kPartKeyF1 && k.key < kPartKeyF1 + 5) {
        const int n = k.key - kPartKeyF1;
        // Alt+F1..F5 are often the desktop's; Control+Shift+F1..F5 choose the rotation steps as well.
        if (k.alt || (k.control && k.shift)) return static_cast<C>(static_cast<int>(C::AngleStep1) + n);
        if (k.control || k.shift) return static_cast<C>(static_cast<int>(C::MoveStep1) + n);
        return C::None;
    }
    // Accepting suggestions: Shift takes all of the instance's, Control stays in the mode.
    if (k.key == kPartKeyInsert && mode_ == TPartEditMode::SugDB && !k.alt) return C::SuggestionAccept;
    // Shift alone passes through, so a shifted ',' may arrive as '<' and still map to Previous.
    if (k.control || k.alt) return C::None;
    switch (k.key) {
    case kPartKeyInsert:
        if (mode_ == TPartEditMode::SugDB) return C::SuggestionAccept;
        // Falls back to PointAdd even when that command is disabled.
        return Enabled(C::BoneAdd, facts) ? C::BoneAdd : C::PointAdd;
    case kPartKeyDelete:
        return Enabled(C::BoneDelete, facts) ? C::BoneDelete : C::PointDelete;
    case kPartKeyBackspace:
        return C::DigUndo;
    case 'N':
        return C::ModeNone;
    case 'D':
        return C::ModeDig;
    case 'C':
    case 'S':
        return C::ModeSuggestion;
    case 'P':
        return C::ModePoints;
    case 'B':
        return C::ModeBones;
    case 'U':
        return C::DigShowAll;
    case 'H':
        return C::DigShowSelectedOnly;
    case 'A':
        return C::SuggestionAccept;
    case ',':
    case '<':
        return C::Previous;
    case '.':
    case '>':
        return C::Next;
    default:
        return C::None;
    }
}

// One routine serves both directions. When saving, the current values are written. When loading,
// the values are read into locals and applied through SetMode and the setters. An unknown mode
// name therefore leaves the mode unchanged, out-of-range steps are ignored, and a new mode drops
// selections as SetMode does.
void TPartEditState::Exchange(TKQXMLElement& element, bool loading) {
    std::string mode = kModeNames[static_cast<size_t>(mode_)];
    element.ExchangeStr("partEditMode", kModeNames[0], false, loading, mode);
    bool selHide = showSelectedPointOnly_;
    element.ExchangeBool("selHideMode", false, false, loading, selHide);
    int32_t move = moveStep_, angle = angleStep_;
    element.ExchangeInt("curMoveStep", 2, false, loading, move);
    element.ExchangeInt("curAngleStep", 2, false, loading, angle);
    if (!loading) return;
    for (size_t i = 0; i < kModeNames.size(); ++i)
        if (mode == kModeNames[i]) SetMode(static_cast<TPartEditMode>(i));
    showSelectedPointOnly_ = selHide;
    SetMoveStep(move);
    SetAngleStep(angle);
}

// Goes through the same setters as loading, so out-of-range configured steps leave the current
// ones unchanged.
void TPartEditState::ApplyDefaults(const TConfig& config) {
    SetMode(config.defPartEditMode);
    showSelectedPointOnly_ = config.partDefSelHideMode;
    SetMoveStep(config.moveDefStep);
    SetAngleStep(config.angleDefStep);
}

} // namespace qv
