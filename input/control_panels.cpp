#include "input/control_panels.h"

#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/element_registry.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "input/joystick_profile.h"

#include <algorithm>

namespace qv {

namespace {

bool Registered(TElementRegistry& registry, const TAniElm* element) {
    const auto& list = element->IsAnalogue() ? registry.Analogue() : registry.Binary();
    return std::any_of(list.begin(), list.end(),
                       [element](const TElementRegistry::TEntry& e) { return e.element == element; });
}

void WriteValue(TAniElm& element, double ana, bool bin) {
    if (auto* a = dynamic_cast<TAniElmAna*>(&element))
        a->SetValue(ana);
    else if (auto* b = dynamic_cast<TAniElmBin*>(&element))
        b->SetValue(bin);
    element.CheckChange(true);
    element.NotifyChanged();
}

std::string ColourText(uint32_t colour) {
    return "0x" + IntToHex(colour, 8);
}

uint32_t ColourFromText(std::string_view text) {
    uint32_t v = 0;
    if (text.size() > 2 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X"))
        return TryHexToUInt(text.substr(2), v) ? v : 0;
    return TryHexToUInt(text, v) ? v : 0;
}

} // namespace

// ---- Control ----------------------------------------------------------------------------------------------

TAniElm* TControl::Element() {
    if (!element_ || !registry_) return nullptr;
    if (!Registered(*registry_, element_)) {
        // The element went away: the control forgets it.
        element_ = nullptr;
        path_.clear();
        tagColor_ = 0;
        kind_ = ckPlaceholder;
        return nullptr;
    }
    path_ = element_->GetPath(); // renames reach the path
    return element_;
}

void TControl::SetElement(TElementRegistry& registry, TAniElm* element, uint32_t tagColour) {
    registry_ = &registry;
    element_ = element;
    tagColor_ = tagColour;
    if (element) {
        path_ = element->GetPath();
        kind_ = element->IsAnalogue() ? ckAnalogue : ckBinary;
    } else {
        path_ = std::string(kPlaceholderPath);
        kind_ = ckPlaceholder;
    }
}

void TControl::SetPath(std::string path) {
    element_ = nullptr;
    path_ = std::move(path);
    kind_ = SameText(path_, kPlaceholderPath) ? ckPlaceholder : ckUnresolved;
}

void TControl::ResolveReferences(TElementRegistry& registry) {
    registry_ = &registry;
    if (!element_ && kind_ != ckPlaceholder && !path_.empty()) element_ = registry.FindElement(path_);
    if (element_ && Registered(registry, element_)) {
        path_ = element_->GetPath();
        kind_ = element_->IsAnalogue() ? ckAnalogue : ckBinary;
    } else {
        element_ = nullptr;
        kind_ = ckPlaceholder;
    }
}

void TControl::SetFromInput(double x) {
    TAniElm* e = Element();
    if (!e) return;
    if (auto* a = dynamic_cast<TAniElmAna*>(e)) {
        WriteValue(*e, a->Min() + (a->Max() - a->Min()) * x, false);
    } else if (x < 0.25) {
        WriteValue(*e, 0.0, false);
    } else if (x > 0.75) {
        WriteValue(*e, 0.0, true);
    }
}

void TControl::SetFromSheet(bool relative, double delta, double x) {
    TAniElm* e = Element();
    if (!e) return;
    if (e->IsAnalogue() && relative)
        WriteValue(*e, x + delta, false);
    else
        SetFromInput(x);
}

void TControl::SnapElement(double step) {
    if (TAniElm* e = Element()) e->SnapAndCheck(step);
}

void TControl::ResetElement() {
    if (TAniElm* e = Element()) e->LoadRestAndCheck(true);
}

void TControl::PoseValue(int i, bool apply) {
    TAniElm* e = Element();
    if (!e || i < 0 || i >= static_cast<int>(poses_.size())) return;
    TPoseValue& p = poses_[i];
    auto* a = dynamic_cast<TAniElmAna*>(e);
    auto* b = dynamic_cast<TAniElmBin*>(e);
    if (apply) {
        WriteValue(*e, p.ana, p.bin);
    } else {
        if (a) p.ana = a->Value();
        if (b) p.bin = b->Value();
    }
}

void TControl::RestCommand(int which) {
    TAniElm* e = Element();
    if (!e) return;
    if (which == 1)
        e->ApplyRest();
    else
        e->StoreRest();
    e->NotifyChanged();
}

void TControl::SetAnalogue(double value) {
    TAniElm* e = Element();
    if (e && e->IsAnalogue()) WriteValue(*e, value, false);
}

void TControl::SetBinary(bool value) {
    TAniElm* e = Element();
    if (e && !e->IsAnalogue()) WriteValue(*e, 0.0, value);
}

void TControl::Read(const TKQXMLElement& element) {
    element_ = nullptr;
    if (const TKQXMLAttribute* a = element.FindAttribute("aniElmName")) {
        path_ = std::string(a->Value());
        kind_ = SameText(path_, kPlaceholderPath) ? ckPlaceholder : ckUnresolved;
    } else {
        path_.clear();
        kind_ = ckUnresolved; // becomes a placeholder when resolved
    }
    tagColor_ = ColourFromText(element.GetAttribute("tagColor"));
    poses_.clear();
    if (const TKQXMLElement* list = element.FindChild("PoseValues")) {
        std::vector<TKQXMLElement*> items;
        list->ChildrenNamed("PoseValue", items);
        for (const TKQXMLElement* item : items) {
            TPoseValue p;
            p.ana = StrToFloatDef(item->GetAttribute("anaValue"), 0.0);
            p.bin = item->GetAttribute("binValue") == "true";
            poses_.push_back(p);
        }
    }
}

void TControl::Write(TKQXMLElement& element) const {
    element.SetAttribute("aniElmName",
                         kind_ == ckPlaceholder || path_.empty() ? std::string(kPlaceholderPath) : path_);
    if (tagColor_ != 0)
        element.SetAttribute("tagColor", ColourText(tagColor_));
    else
        element.RemoveAttribute("tagColor");
    while (TKQXMLElement* old = element.FindChild("PoseValues"))
        element.Remove(old);
    if (poses_.empty()) return;
    TKQXMLElement* list = element.AddElement("PoseValues");
    for (const TPoseValue& p : poses_) {
        TKQXMLElement* item = list->AddElement("PoseValue");
        // Only the value of the control's kind.
        if (kind_ == ckBinary)
            item->SetAttribute("binValue", p.bin ? "true" : "false");
        else if (kind_ == ckAnalogue)
            item->SetAttribute("anaValue", FloatToStrF(p.ana, 4));
    }
}

// ---- Group ------------------------------------------------------------------------------------------------

TControl& TControlGroup::AddControl(TElementRegistry& registry, TAniElm* element, uint32_t tagColour) {
    auto& c = *controls_.emplace_back(std::make_unique<TControl>());
    c.SetElement(registry, element, tagColour);
    FitPoseValues();
    // A new control starts every pose at its element's current value.
    for (int i = 0; i < PoseCount(); ++i)
        c.PoseValue(i, false);
    return c;
}

void TControlGroup::RemoveControl(int i) {
    if (i >= 0 && i < Count()) controls_.erase(controls_.begin() + i);
}

void TControlGroup::MoveControl(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
    auto c = std::move(controls_[from]);
    controls_.erase(controls_.begin() + from);
    controls_.insert(controls_.begin() + to, std::move(c));
}

void TControlGroup::FitPoseValues() {
    for (auto& c : controls_)
        c->Poses().resize(poses_.size());
}

void TControlGroup::AddPose(const std::string& poseName) {
    poses_.push_back(poseName);
    FitPoseValues();
}

void TControlGroup::DeletePose(int i) {
    if (i < 0 || i >= PoseCount()) return;
    poses_.erase(poses_.begin() + i);
    for (auto& c : controls_)
        if (i < static_cast<int>(c->Poses().size())) c->Poses().erase(c->Poses().begin() + i);
    FitPoseValues();
}

void TControlGroup::ApplyPose(int i) {
    for (auto& c : controls_)
        c->PoseValue(i, true);
}

void TControlGroup::CapturePose(int i) {
    for (auto& c : controls_)
        c->PoseValue(i, false);
}

int TControlGroup::FindPose(std::string_view poseName) const {
    for (int i = 0; i < PoseCount(); ++i)
        if (SameText(poses_[i], poseName)) return i;
    return -1;
}

void TControlGroup::Reset() {
    for (auto& c : controls_)
        c->ResetElement();
}

void TControlGroup::DriveFrom(const TJoystickProfile& profile) {
    if (!profile.active) return;
    const int n = std::min(profile.axisCount, Count());
    for (int i = 0; i < n; ++i)
        controls_[i]->SetFromInput(profile.axes[i].value);
}

void TControlGroup::ResolveReferences(TElementRegistry& registry) {
    for (auto& c : controls_)
        c->ResolveReferences(registry);
}

void TControlGroup::Read(const TKQXMLElement& element) {
    name = std::string(element.GetAttribute("name"));
    poses_.clear();
    if (const TKQXMLElement* list = element.FindChild("Poses")) {
        std::vector<TKQXMLElement*> items;
        list->ChildrenNamed("Pose", items);
        for (const TKQXMLElement* item : items)
            poses_.emplace_back(item->GetAttribute("name"));
    }
    controls_.clear();
    if (const TKQXMLElement* list = element.FindChild("controls")) {
        std::vector<TKQXMLElement*> items;
        list->ChildrenNamed("control", items);
        for (const TKQXMLElement* item : items)
            controls_.emplace_back(std::make_unique<TControl>())->Read(*item);
    }
    FitPoseValues();
}

void TControlGroup::Write(TKQXMLElement& element) const {
    element.SetAttribute("name", name);
    for (const char* tag : {"Poses", "controls"})
        while (TKQXMLElement* old = element.FindChild(tag))
            element.Remove(old);
    if (!poses_.empty()) {
        TKQXMLElement* list = element.AddElement("Poses");
        for (const std::string& p : poses_)
            list->AddElement("Pose")->SetAttribute("name", p);
    }
    TKQXMLElement* list = element.AddElement("controls");
    for (const auto& c : controls_)
        c->Write(*list->AddElement("control"));
}

// ---- Panel ------------------------------------------------------------------------------------------------

TControlGroup& TControlPanel::AddGroup(const std::string& groupName) {
    auto& g = *groups_.emplace_back(std::make_unique<TControlGroup>());
    g.name = groupName;
    return g;
}

void TControlPanel::RemoveGroup(int i) {
    if (i >= 0 && i < Count()) groups_.erase(groups_.begin() + i);
}

TControlGroup* TControlPanel::FindGroup(std::string_view groupName) {
    for (auto& g : groups_)
        if (SameText(g->name, groupName)) return g.get();
    return nullptr;
}

void TControlPanel::ResolveReferences(TElementRegistry& registry) {
    for (auto& g : groups_)
        g->ResolveReferences(registry);
}

void TControlPanel::Read(const TKQXMLElement& element) {
    name = std::string(element.GetAttribute("name"));
    groups_.clear();
    if (const TKQXMLElement* list = element.FindChild("controlGroups")) {
        std::vector<TKQXMLElement*> items;
        list->ChildrenNamed("controlGroup", items);
        for (const TKQXMLElement* item : items)
            groups_.emplace_back(std::make_unique<TControlGroup>())->Read(*item);
    }
}

void TControlPanel::Write(TKQXMLElement& element) const {
    element.SetAttribute("name", name);
    while (TKQXMLElement* old = element.FindChild("controlGroups"))
        element.Remove(old);
    TKQXMLElement* list = element.AddElement("controlGroups");
    for (const auto& g : groups_)
        g->Write(*list->AddElement("controlGroup"));
}

// ---- The panels of an animation
// ----------------------------------------------------------------------------

TControlPanel& TControlPanelSet::AddPanel(const std::string& panelName) {
    auto& p = *panels_.emplace_back(std::make_unique<TControlPanel>());
    p.name = panelName;
    return p;
}

void TControlPanelSet::RemovePanel(int i) {
    if (i >= 0 && i < Count()) panels_.erase(panels_.begin() + i);
}

TControlPanel* TControlPanelSet::FindPanel(std::string_view panelName) {
    for (auto& p : panels_)
        if (SameText(p->name, panelName)) return p.get();
    return nullptr;
}

TControlGroup* TControlPanelSet::FindGroup(std::string_view reference) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t pos; (pos = reference.find(':', start)) != std::string_view::npos; start = pos + 1)
        parts.push_back(reference.substr(start, pos - start));
    parts.push_back(reference.substr(start));
    if (parts.size() != 2 && parts.size() != 4) return nullptr;
    TControlPanel* panel = FindPanel(parts[parts.size() - 2]);
    return panel ? panel->FindGroup(parts.back()) : nullptr;
}

void TControlPanelSet::ResolveReferences(TElementRegistry& registry) {
    for (auto& p : panels_)
        p->ResolveReferences(registry);
}

void TControlPanelSet::Read(const TKQXMLElement& element) {
    panels_.clear();
    std::vector<TKQXMLElement*> items;
    element.ChildrenNamed("controlPanel", items);
    for (const TKQXMLElement* item : items)
        panels_.emplace_back(std::make_unique<TControlPanel>())->Read(*item);
}

void TControlPanelSet::Write(TKQXMLElement& element) const {
    while (TKQXMLElement* old = element.FindChild("controlPanel"))
        element.Remove(old);
    for (const auto& p : panels_)
        p->Write(*element.AddElement("controlPanel"));
}

bool TControlPanelSet::Load(TAnimation& animation) {
    const TKQXMLElement* e = animation.ControlPanels().Element();
    if (!e) return false;
    Read(*e);
    ResolveReferences(animation.Elements());
    return true;
}

bool TControlPanelSet::Save(TAnimation& animation) const {
    TKQXMLElement* e = animation.ControlPanels().Element();
    if (!e) return false;
    Write(*e);
    animation.MarkPackageModified();
    return true;
}

} // namespace qv
