/*
 * Connects the tablet to the loaded project. TTabletControlAdapter passes the tablet's control
 * operations to a TControl's element and asks the animation to update after each change.
 * TTabletControlGroups keeps one slot per sheet group number, each holding a path, an animation
 * handle and its own copy of that animation's panels. TTabletLinks owns the playback target and
 * the slots, reads them from the project's tablet element, resolves them against the package
 * manager and writes them back. The order is: Read stores paths as pending; Resolve, called from
 * Read or later, turns them into links or drops them; Write stores pending and resolved links
 * alike.
 */
#include "input/tablet_links.h"

#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "app/log.h"
#include "foundation/numconv.h"
#include "foundation/xml_document.h"
#include "input/input_manager.h"
#include "model/package_manager.h"

#include <algorithm>

namespace qv {

namespace {

// "package:animation:panel:group" → "package:animation" and "panel:group"; false without both.
bool SplitGroupPath(const std::string& path, std::string& animation, std::string& panelGroup) {
    // A group path needs at least three colons, and the animation part ends at the second. For
    // example, "p:a:panel:g" gives first 1, second 3 and a third colon at 9, so the result is
    // "p:a" and "panel:g". "p:a:panel" has no third colon and fails. Any colons after the third
    // stay in the panel-group part.
    const size_t first = path.find(':');
    // Without a first colon, `second` stays npos, so the check below fails.
    const size_t second = first == std::string::npos ? first : path.find(':', first + 1);
    if (second == std::string::npos || path.find(':', second + 1) == std::string::npos) return false;
    animation = path.substr(0, second);
    panelGroup = path.substr(second + 1);
    return true;
}

} // namespace

// ---- A control ----

void TTabletControlAdapter::Bind(TControl& control, TAnimation& animation) {
    control_ = &control;
    animation_ = &animation;
}

// Every setter ends here, so the animation updates after each change a stroke makes.
void TTabletControlAdapter::Changed() const {
    animation_->RequestUpdate();
}

bool TTabletControlAdapter::Analogue() const {
    // The element is looked up anew on each call, so a control counts as analogue only while its
    // element resolves to a TAniElmAna.
    return dynamic_cast<TAniElmAna*>(control_->Resolve(animation_->Elements())) != nullptr;
}

double TTabletControlAdapter::Value() const {
    TAniElm* e = control_->Resolve(animation_->Elements());
    if (auto* ana = dynamic_cast<TAniElmAna*>(e)) return ana->Value();
    if (auto* bin = dynamic_cast<TAniElmBin*>(e)) return bin->Value() ? 1.0 : 0.0;
    // An element of neither kind, or none at all, reads as 0.
    return 0.0;
}

double TTabletControlAdapter::Min() const {
    auto* ana = dynamic_cast<TAniElmAna*>(control_->Resolve(animation_->Elements()));
    // A non-analogue element gets the range 0..1, which matches the 0 and 1 that Value gives a
    // binary element.
    return ana ? ana->Min() : 0.0;
}

double TTabletControlAdapter::Max() const {
    auto* ana = dynamic_cast<TAniElmAna*>(control_->Resolve(animation_->Elements()));
    return ana ? ana->Max() : 1.0;
}

void TTabletControlAdapter::SetValue(double value) {
    // This is the same call as SetFraction, with the flag set and the value passed as given.
    control_->SetFromSheet(animation_->Elements(), true, 0.0, value);
    Changed();
}

void TTabletControlAdapter::SetFraction(double fraction) {
    control_->SetFromSheet(animation_->Elements(), false, 0.0, fraction);
    Changed();
}

void TTabletControlAdapter::Snap(double step) {
    control_->SnapElement(animation_->Elements(), step);
    Changed();
}

void TTabletControlAdapter::Rest() {
    control_->ResetElement(animation_->Elements());
    Changed();
}

// ---- The slots ----

TControlGroup* TTabletControlGroups::Group(int slot) {
    // Out-of-range and unresolved slots give none. The group is found in the slot's own panel
    // copy, so edits to the panels show only after Reload.
    if (slot < 0 || slot >= SlotCount()) return nullptr;
    TSlot& s = slots_[static_cast<size_t>(slot)];
    return s.Resolved() ? s.panels.FindGroup(s.group) : nullptr;
}

ITabletControl* TTabletControlGroups::Control(int group, int index) {
    TControlGroup* g = Group(group);
    if (!g || index < 0 || index >= static_cast<int>(g->controls.size())) return nullptr;
    TControl& c = g->controls[static_cast<size_t>(index)];
    // A placeholder counts as no control.
    if (c.IsPlaceholder()) return nullptr;
    // Group succeeded, so the slot is resolved. The single adapter is rebound to this control, so
    // every pointer this returns acts on the control asked for last.
    adapter_.Bind(c, *slots_[static_cast<size_t>(group)].animation.As<TAnimation>());
    return &adapter_;
}

bool TTabletControlGroups::Link(int slot, TAnimation& animation, const std::string& panelGroup) {
    if (slot < 0 || slot > TTabletSheet::kMaxGroupIndex) return false;
    TControlPanelSet panels;
    // The panels load into a local set first, so a failed link leaves the slot as it was.
    if (!panels.Load(animation) || !panels.FindGroup(panelGroup)) return false;
    // Growing the list makes default slots between the old end and `slot`, with empty paths, so
    // they count as free.
    if (slot >= SlotCount()) slots_.resize(static_cast<size_t>(slot) + 1);
    TSlot& s = slots_[static_cast<size_t>(slot)];
    // The path is rebuilt from the animation itself, and clearing `pending` marks the slot as
    // resolved.
    s.path = TTabletLinks::GroupPath(animation, panelGroup);
    s.animation = TObjectHandle(&animation);
    s.panels = std::move(panels);
    s.group = panelGroup;
    s.pending = false;
    return true;
}

void TTabletControlGroups::SetPath(int slot, const std::string& path) {
    if (slot < 0 || slot > TTabletSheet::kMaxGroupIndex) return;
    if (slot >= SlotCount()) slots_.resize(static_cast<size_t>(slot) + 1);
    TSlot& s = slots_[static_cast<size_t>(slot)];
    // The whole slot is reset, dropping any animation and panels. An empty path leaves the slot
    // free and not pending. No Trim happens here.
    s = TSlot{};
    s.path = path;
    s.pending = !path.empty();
}

void TTabletControlGroups::Unlink(int slot) {
    // A slot out of range only trims.
    if (slot >= 0 && slot < SlotCount()) slots_[static_cast<size_t>(slot)] = TSlot{};
    Trim();
}

void TTabletControlGroups::Trim() {
    // Only free slots at the end go, so the occupied slots keep their numbers.
    while (!slots_.empty() && slots_.back().path.empty())
        slots_.pop_back();
}

void TTabletControlGroups::Truncate(int count) {
    // A negative count, or one not below SlotCount, changes nothing.
    if (count >= 0 && count < SlotCount()) slots_.resize(static_cast<size_t>(count));
}

void TTabletControlGroups::Reload() {
    // Only slots whose animation is still alive are reloaded.
    for (TSlot& s : slots_)
        if (auto* a = s.animation.As<TAnimation>()) s.panels.Load(*a);
}

// ---- The links ----

void TTabletLinks::Log(int level, const std::string& format, const std::vector<std::string>& values,
                       int indent) const {
    if (log_) log_->AddFmt(level, format, indent, values);
}

std::string TTabletLinks::GroupPath(TAnimation& animation, const std::string& panelGroup) {
    return TInputManager::AnimationPath(animation) + ":" + panelGroup;
}

TAnimation* TTabletLinks::FindAnimation(const std::string& path) const {
    // This gives none without a package manager or when the object found is not a TAnimation.
    return packages_ ? dynamic_cast<TAnimation*>(packages_->FindAnimation(path)) : nullptr;
}

void TTabletLinks::LinkAnimation(TAnimation* animation) {
    playback_.Link(animation);
    // The stored path follows the link: unlinking with none clears it.
    animationPath_ = animation ? TInputManager::AnimationPath(*animation) : std::string();
    animationPending_ = false;
}

bool TTabletLinks::LinkGroup(int slot, const std::string& path) {
    std::string animationPath, panelGroup;
    // A path with fewer than three colons fails before any lookup.
    if (!SplitGroupPath(path, animationPath, panelGroup)) return false;
    TAnimation* animation = FindAnimation(animationPath);
    return animation && groups_.Link(slot, *animation, panelGroup);
}

void TTabletLinks::Reset() {
    playback_.Link(nullptr);
    animationPath_.clear();
    animationPending_ = false;
    groups_.Clear();
}

void TTabletLinks::Read(const TKQXMLElement& tablet, bool sheetLoaded, int groupCount) {
    Log(llInfo, "Loading tablet settings.", {}, liOpen);
    // Links from the previous project are dropped before the new ones are read.
    Reset();
    animationPath_ = std::string(tablet.GetAttribute("animationName"));
    // The animation is only recorded here; it is looked up in Resolve.
    animationPending_ = !animationPath_.empty();
    std::vector<TKQXMLElement*> items;
    if (const TKQXMLElement* list = tablet.FindChild("ControlGroups"))
        list->ChildrenNamed("ControlGroup", items);
    for (const TKQXMLElement* item : items) {
        int32_t slot = -1;
        const std::string path(item->GetAttribute("controlGroupName"));
        // An index that no sheet can have would only grow the slot list.
        if (!TryStrToInt(item->GetAttribute("index"), slot) || slot < 0 || slot > kMaxSlot || path.empty()) {
            Log(llWarning, "Tablet control group link \"%1\" has an invalid index, removing reference.",
                {path});
            continue;
        }
        // SetPath resets the slot, so when two items share an index, the later one wins.
        groups_.SetPath(slot, path);
    }
    // Without a sheet the paths stay pending, to be resolved by a later Resolve call and written
    // back unchanged by Write.
    if (sheetLoaded) Resolve(groupCount);
    Log(llInfo, "Done.", {}, liClose);
}

void TTabletLinks::Resolve(int groupCount) {
    if (animationPending_) {
        // The flag is cleared before the lookup, so a path that fails is logged and dropped once,
        // not retried.
        animationPending_ = false;
        if (TAnimation* a = FindAnimation(animationPath_)) {
            playback_.Link(a);
        } else {
            Log(llWarning, "Tablet animation link \"%1\" not found, removing reference.", {animationPath_});
            animationPath_.clear();
        }
    }
    // Slots the sheet has no group for are freed before resolving. For example, groupCount 3 with
    // 5 slots drops slots 3 and 4.
    groups_.Truncate(groupCount);
    for (int i = 0; i < groups_.SlotCount(); ++i) {
        const TTabletControlGroups::TSlot& s = groups_.Slot(i);
        if (!s.pending) continue;
        // The path is copied because both LinkGroup and SetPath overwrite the slot it is read
        // from.
        const std::string path = s.path;
        if (!LinkGroup(i, path)) {
            Log(llWarning, "Tablet control group link \"%1\" not found, removing reference.", {path});
            // The failed slot is emptied; the Trim below removes it if it ends up last.
            groups_.SetPath(i, std::string());
        }
    }
    groups_.Trim();
}

void TTabletLinks::Write(TKQXMLElement& tablet) const {
    // A linked animation that went away (deleted, its package closed) is no link any more.
    const bool animationLinked = animationPending_ || playback_.Animation() != nullptr;
    // A pending animation keeps its attribute even though it never resolved.
    if (animationLinked && !animationPath_.empty())
        tablet.SetAttribute("animationName", animationPath_);
    else
        tablet.RemoveAttribute("animationName");
    TKQXMLElement* list = tablet.FindOrAddChild("ControlGroups");
    std::vector<TKQXMLElement*> items;
    list->ChildrenNamed("ControlGroup", items);
    size_t used = 0;
    for (int i = 0; i < groups_.SlotCount(); ++i) {
        const TTabletControlGroups::TSlot& s = groups_.Slot(i);
        // Free slots are skipped, as are slots whose animation has died since they were linked
        // (neither pending nor resolved).
        if (s.path.empty() || !(s.pending || s.Resolved())) continue;
        // Existing elements are reused in document order, and new ones are added only when they
        // run out. For example, 3 existing elements and 2 occupied slots rewrite the first two and
        // remove the third.
        TKQXMLElement* item = used < items.size() ? items[used] : list->AddElement("ControlGroup");
        ++used;
        item->SetAttribute("controlGroupName", s.path);
        item->SetAttribute("index", IntToStr(i));
    }
    for (size_t i = used; i < items.size(); ++i)
        list->Remove(items[i]);
    // An empty list is removed, so a project without group links has no ControlGroups element.
    if (list->ChildCount() == 0) tablet.Remove(list);
}

} // namespace qv
