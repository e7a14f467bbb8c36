/*
 * Reads and writes an animation's control panel set as XML, nested as panels holding groups,
 * groups holding controls, and controls holding one pose value per group pose. It also drives each
 * control's animation element from input, sheets, poses and resets. A control is looked up by its
 * path through the element registry before each use, and the lookup also records whether it is a
 * placeholder, analogue or binary. Every value change on an element goes through Changed, so the
 * element is checked and then its observers are told. Load fills the set from the animation and
 * resolves every control. Save writes the set back, marks the package modified and then calls each
 * observer registered with Observe.
 */
#include "input/control_panels.h"

#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/element_registry.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"

#include <algorithm>

namespace qv {

namespace {

// Only "true" in any letter case gives true; any other text gives false.
bool ReadBool(std::string_view s) {
    return UpperCase(s) == "TRUE";
}

std::vector<TKQXMLElement*> ChildrenOf(const TKQXMLElement* parent, std::string_view name) {
    std::vector<TKQXMLElement*> list;
    if (parent) parent->ChildrenNamed(name, list);
    return list;
}

// Replaces the element's children named `name` by fresh ones; the container element is made when missing.
TKQXMLElement& FreshList(TKQXMLElement& parent, std::string_view listName, std::string_view itemName) {
    TKQXMLElement* list = parent.FindOrAddChild(listName);
    // The first matching child is found again after each removal until none is left, so the old
    // items are all gone before the caller appends new ones.
    while (TKQXMLElement* old = list->FindChild(itemName))
        list->Remove(old);
    return *list;
}

void Changed(TAniElm& element) {
    // The element is checked before observers are notified, so they see the checked value.
    element.CheckChange(true);
    element.NotifyChanged();
}

} // namespace

// ---- Control ----

TAniElm* TControl::Resolve(TElementRegistry& registry) {
    // Once a control is a placeholder it stays one, whatever its path. When the registry finds no
    // element, the previous kind is kept and nullptr is returned.
    if (kind == TControlKind::Placeholder || path.empty() || path == kPlaceholderPath) {
        kind = TControlKind::Placeholder;
        return nullptr;
    }
    TAniElm* element = registry.FindElement(path);
    if (element) kind = element->IsAnalogue() ? TControlKind::Analogue : TControlKind::Binary;
    return element;
}

void TControl::SetFromInput(TElementRegistry& registry, double x) {
    TAniElm* element = Resolve(registry);
    if (!element) return;
    if (auto* ana = dynamic_cast<TAniElmAna*>(element)) {
        // x from 0 to 1 spans the element's range: with Min 10, Max 20 and x 0.3, the value
        // becomes 13.
        ana->SetValue(ana->Min() + (ana->Max() - ana->Min()) * x);
    } else if (auto* bin = dynamic_cast<TAniElmBin*>(element)) {
        // Between 0.25 and 0.75 the binary value is left as it is and no change is sent, which
        // gives the input a dead zone.
        if (x < 0.25)
            bin->SetValue(false);
        else if (x > 0.75)
            bin->SetValue(true);
        else
            return;
    }
    Changed(*element);
}

void TControl::SetFromSheet(TElementRegistry& registry, bool relative, double delta, double x) {
    TAniElm* element = Resolve(registry);
    auto* ana = dynamic_cast<TAniElmAna*>(element);
    // A binary or unresolved control ignores `relative` and `delta` and takes the absolute input
    // path with x.
    if (!ana) {
        SetFromInput(registry, x);
        return;
    }
    // When `relative` is true, x is taken as a base value in element units and `delta` is added to
    // it, with no scaling by the range.
    ana->SetValue(relative ? x + delta : ana->Min() + x * (ana->Max() - ana->Min()));
    Changed(*ana);
}

void TControl::ResetElement(TElementRegistry& registry) {
    if (TAniElm* element = Resolve(registry)) {
        element->LoadRestAndCheck(true);
        element->NotifyChanged();
    }
}

void TControl::SnapElement(TElementRegistry& registry, double step) {
    if (TAniElm* element = Resolve(registry)) {
        element->SnapAndCheck(step);
        element->NotifyChanged();
    }
}

void TControl::PoseValue(TElementRegistry& registry, int i, bool apply) {
    TAniElm* element = Resolve(registry);
    // An unresolved control or a pose index outside the control's pose values does nothing.
    if (!element || i < 0 || i >= static_cast<int>(poseValues.size())) return;
    TPoseValue& pose = poseValues[static_cast<size_t>(i)];
    if (auto* ana = dynamic_cast<TAniElmAna*>(element)) {
        // With apply false, the element's current value is captured into the pose, and no change
        // notice is sent because the element itself is unchanged.
        if (!apply) {
            pose.ana = ana->Value();
            return;
        }
        ana->SetValue(pose.ana);
    } else if (auto* bin = dynamic_cast<TAniElmBin*>(element)) {
        if (!apply) {
            pose.bin = bin->Value();
            return;
        }
        bin->SetValue(pose.bin);
    }
    Changed(*element);
}

void TControl::SetAnalogue(TElementRegistry& registry, double value) {
    if (auto* ana = dynamic_cast<TAniElmAna*>(Resolve(registry))) {
        ana->SetValue(value);
        Changed(*ana);
    }
}

void TControl::SetBinary(TElementRegistry& registry, bool value) {
    if (auto* bin = dynamic_cast<TAniElmBin*>(Resolve(registry))) {
        bin->SetValue(value);
        Changed(*bin);
    }
}

void TControl::Read(const TKQXMLElement& element) {
    path = std::string(element.GetAttribute("aniElmName"));
    // A real path stays Unresolved until Resolve finds its element.
    kind = path.empty() || path == kPlaceholderPath ? TControlKind::Placeholder : TControlKind::Unresolved;
    const std::string_view colour = element.GetAttribute("tagColor");
    uint32_t v = 0;
    // The first two characters are skipped as the "0x" prefix and the rest is read as hex:
    // "0x000000FF" gives 255. Shorter or unparsable text gives 0.
    tagColor = colour.size() > 2 && TryHexToUInt(colour.substr(2), v) ? v : 0;
    poseValues.clear();
    readBinary = false;
    for (const TKQXMLElement* e : ChildrenOf(element.FindChild("PoseValues"), "PoseValue")) {
        // If any PoseValue carries a binValue attribute, the control counts as read binary. Write
        // uses this to keep the kind of a control it cannot resolve.
        readBinary = readBinary || e->FindAttribute("binValue");
        poseValues.push_back(
            {StrToFloatDef(e->GetAttribute("anaValue"), 0.0), ReadBool(e->GetAttribute("binValue"))});
    }
}

void TControl::Write(TKQXMLElement& element) const {
    element.SetAttribute("aniElmName", IsPlaceholder() ? std::string(kPlaceholderPath) : path);
    element.SetAttribute("tagColor", "0x" + IntToHex(tagColor, 8));
    TKQXMLElement& list = FreshList(element, "PoseValues", "PoseValue");
    // Only the value of the control's kind is written; an unresolved control keeps what it read.
    const TControlKind written = kind != TControlKind::Unresolved ? kind
                                 : readBinary                     ? TControlKind::Binary
                                                                  : TControlKind::Analogue;
    for (const TPoseValue& pose : poseValues) {
        TKQXMLElement* e = list.AddElement("PoseValue");
        // A placeholder falls through both branches, so its PoseValue elements are written with no
        // value attribute.
        if (written == TControlKind::Binary)
            e->SetAttribute("binValue", pose.bin ? "true" : "false");
        else if (written == TControlKind::Analogue)
            e->SetAttribute("anaValue", FloatToStrF(pose.ana, 4));
    }
}

// ---- Group ----

int TControlGroup::AddPose(const std::string& poseName) {
    poses.push_back(poseName);
    // Each control is padded to the new pose count before the new pose's index is returned.
    NormalisePoseValues();
    return static_cast<int>(poses.size()) - 1;
}

void TControlGroup::DeletePose(int i) {
    if (i < 0 || i >= static_cast<int>(poses.size())) return;
    poses.erase(poses.begin() + i);
    // Each control's values are erased at the same index as the pose, so they stay aligned with
    // the remaining poses. Controls whose list was too short are then fixed by the normalise step.
    for (TControl& c : controls)
        if (i < static_cast<int>(c.poseValues.size())) c.poseValues.erase(c.poseValues.begin() + i);
    NormalisePoseValues();
}

void TControlGroup::ApplyPose(TElementRegistry& registry, int i) {
    for (TControl& c : controls)
        c.PoseValue(registry, i, true);
}

void TControlGroup::CapturePose(TElementRegistry& registry, int i) {
    for (TControl& c : controls)
        c.PoseValue(registry, i, false);
}

int TControlGroup::FindPose(const std::string& poseName) const {
    // The comparison ignores letter case and returns the first match, or -1 when no pose matches.
    const std::string wanted = UpperCase(poseName);
    for (size_t i = 0; i < poses.size(); ++i)
        if (UpperCase(poses[i]) == wanted) return static_cast<int>(i);
    return -1;
}

void TControlGroup::ResetElements(TElementRegistry& registry) {
    for (TControl& c : controls)
        c.ResetElement(registry);
}

void TControlGroup::NormalisePoseValues() {
    for (TControl& c : controls)
        c.poseValues.resize(poses.size());
}

void TControlGroup::Read(const TKQXMLElement& element) {
    name = std::string(element.GetAttribute("name"));
    poses.clear();
    for (const TKQXMLElement* e : ChildrenOf(element.FindChild("Poses"), "Pose"))
        poses.emplace_back(e->GetAttribute("name"));
    controls.clear();
    for (const TKQXMLElement* e : ChildrenOf(element.FindChild("controls"), "control")) {
        controls.emplace_back();
        controls.back().Read(*e);
    }
    // A file whose PoseValue count differs from its Pose count is brought into line here.
    NormalisePoseValues();
}

void TControlGroup::Write(TKQXMLElement& element) const {
    element.SetAttribute("name", name);
    TKQXMLElement& poseList = FreshList(element, "Poses", "Pose");
    for (const std::string& pose : poses)
        poseList.AddElement("Pose")->SetAttribute("name", pose);
    TKQXMLElement& controlList = FreshList(element, "controls", "control");
    for (const TControl& c : controls)
        c.Write(*controlList.AddElement("control"));
}

// ---- Panel and set ----

TControl& TControlGroup::AddControl(TElementRegistry& registry, TAniElm* element, uint32_t tagColour) {
    TControl& c = controls.emplace_back();
    // With no element the control becomes a placeholder, so Resolve returns early and the pose
    // captures below do nothing.
    c.path = element ? element->GetPath() : std::string(TControl::kPlaceholderPath);
    c.kind = element ? TControlKind::Unresolved : TControlKind::Placeholder;
    c.tagColor = tagColour;
    c.Resolve(registry);
    NormalisePoseValues();
    // Each existing pose captures the element's present value, so the new control joins every pose
    // in its current state.
    for (int i = 0; i < static_cast<int>(poses.size()); ++i)
        c.PoseValue(registry, i, false);
    return c;
}

TControlGroup* TControlPanel::FindGroup(const std::string& groupName) {
    for (TControlGroup& g : groups)
        if (UpperCase(g.name) == UpperCase(groupName)) return &g;
    return nullptr;
}

void TControlPanel::Read(const TKQXMLElement& element) {
    name = std::string(element.GetAttribute("name"));
    groups.clear();
    for (const TKQXMLElement* e : ChildrenOf(element.FindChild("controlGroups"), "controlGroup")) {
        groups.emplace_back();
        groups.back().Read(*e);
    }
}

void TControlPanel::Write(TKQXMLElement& element) const {
    element.SetAttribute("name", name);
    TKQXMLElement& list = FreshList(element, "controlGroups", "controlGroup");
    for (const TControlGroup& g : groups)
        g.Write(*list.AddElement("controlGroup"));
}

TControlPanel* TControlPanelSet::FindPanel(const std::string& panelName) {
    for (TControlPanel& p : panels)
        if (UpperCase(p.name) == UpperCase(panelName)) return &p;
    return nullptr;
}

TControlGroup* TControlPanelSet::FindGroup(const std::string& path) {
    // The path is split at the first colon: "Face:Eyes" looks up the group "Eyes" in the panel
    // "Face". A path with no colon gives nullptr.
    const size_t colon = path.find(':');
    if (colon == std::string::npos) return nullptr;
    TControlPanel* panel = FindPanel(path.substr(0, colon));
    return panel ? panel->FindGroup(path.substr(colon + 1)) : nullptr;
}

void TControlPanelSet::Read(const TKQXMLElement& controlPanels) {
    panels.clear();
    for (const TKQXMLElement* e : ChildrenOf(&controlPanels, "controlPanel")) {
        panels.emplace_back();
        panels.back().Read(*e);
    }
}

void TControlPanelSet::Write(TKQXMLElement& controlPanels) const {
    // Only the controlPanel children are replaced, and any other children of the element are kept.
    while (TKQXMLElement* old = controlPanels.FindChild("controlPanel"))
        controlPanels.Remove(old);
    for (const TControlPanel& p : panels)
        p.Write(*controlPanels.AddElement("controlPanel"));
}

bool TControlPanelSet::Load(TAnimation& animation) {
    const TKQXMLElement* e = animation.ControlPanels().Element();
    // With no ControlPanels element the set is left as it was and false is returned.
    if (!e) return false;
    Read(*e);
    // Every control is resolved straight after reading, so its kind is known before the nodes or
    // inputs use it.
    for (TControlPanel& p : panels)
        for (TControlGroup& g : p.groups)
            for (TControl& c : g.controls)
                c.Resolve(animation.Elements());
    return true;
}

bool TControlPanelSet::Save(TAnimation& animation) const {
    TKQXMLElement* e = animation.ControlPanels().Element();
    // Without a ControlPanels element nothing is written and no observer is called.
    if (!e) return false;
    Write(*e);
    animation.MarkPackageModified();
    // A copy: an observer may stop observing while it is told.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers)
        if (observer) observer();
    return true;
}

int TControlPanelSet::Observe(std::function<void()> observer) {
    // Ids count up from nextObserver_ and are never reused, so StopObserving with an old id
    // removes nothing else.
    observers_.emplace_back(nextObserver_, std::move(observer));
    return nextObserver_++;
}

void TControlPanelSet::StopObserving(int id) {
    std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

} // namespace qv
