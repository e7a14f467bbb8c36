/*
 * Shows a shared control panel set as a tree of nodes: panel, a groups folder, group, a controls
 * folder and control. Each node holds only its place, which is the set, the services, the
 * animation handle and the panel, group and control indexes, and it looks its data up by index on
 * every call, so a stale index yields null instead of a dangling pointer. Edits go into the set,
 * and Store saves the set into the animation. Deletions are posted as deferred codes whose
 * handlers call DeleteFromSet. ShowControlPanelNodes builds the tree and keeps it in step with the
 * set through an observer; tag colours are also converted to and from text here.
 */
#include "input/control_panel_nodes.h"

#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/element_registry.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "input/control_panels.h"
#include "model/deferred_codes.h"
#include "model/managers.h"
#include "model/model_services.h"
#include "model/object_manager.h"

#include <cstdio>
#include <map>

namespace qv {

namespace {

// One name record per node kind, each pairing a name with the message key of its caption.
const TNameRecord kPanelName{"controlPanel", mkCtrlPanel};
const TNameRecord kGroupsName{"controlGroups", mkCtrlGrps};
const TNameRecord kGroupName{"controlGroup", mkCtrlGrp};
const TNameRecord kControlsName{"controls", mkCtrls};
const TNameRecord kControlName{"control", mkCtrl};

// Gives null for a negative or out-of-range index; nodes carry -1 for every level below their own,
// and an index can outlive the set's shape after an erase.
template <class T> T* At(std::vector<T>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? &list[static_cast<size_t>(i)] : nullptr;
}

// Without an object manager the error is dropped.
void ReportNameError(int key) {
    if (IObjectManager* objects = ModelServices().objects) objects->ReportError(nullptr, KeyText(key));
}

} // namespace

// The nodes keep their children in the set's order and open the control panel window of the container.
const TQVXClassInfo TControlPanelNode::kClass{.className = "TControlPanel",
                                              .base = &TQVXObject::kClass,
                                              .nameRecord = &kPanelName,
                                              .sortChildren = false,
                                              .openAncestorWindow = true};
// The groups and controls folders have no data of their own; they only hold the group or control
// nodes.
const TQVXClassInfo TControlGroupsNode::kClass{.className = "TControlGroups",
                                               .base = &TQVXObject::kClass,
                                               .nameRecord = &kGroupsName,
                                               .hasData = false,
                                               .sortChildren = false,
                                               .openAncestorWindow = true};
const TQVXClassInfo TControlGroupNode::kClass{.className = "TControlGroup",
                                              .base = &TQVXObject::kClass,
                                              .nameRecord = &kGroupName,
                                              .sortChildren = false,
                                              .openAncestorWindow = true};
const TQVXClassInfo TControlsNode::kClass{.className = "TControls",
                                          .base = &TQVXObject::kClass,
                                          .nameRecord = &kControlsName,
                                          .hasData = false,
                                          .sortChildren = false,
                                          .openAncestorWindow = true};
// A control's value moves while the animation plays or a device drives it.
const TQVXClassInfo TControlNode::kClass{.className = "TControl",
                                         .base = &TQVXObject::kClass,
                                         .nameRecord = &kControlName,
                                         .openAncestorWindow = true,
                                         .liveValues = true};

// ---- Tag colours ----

std::string TagColourText(uint32_t colour) {
    // Colours are kept with red in the low byte, and the text writes that byte first: 0x00332211
    // gives "#112233". The top byte is dropped, and eight chars hold '#', six digits and the
    // terminator.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFFu, (colour >> 8) & 0xFFu,
                  (colour >> 16) & 0xFFu);
    return text;
}

// After trimming, three forms are accepted. "#RRGGBB" is swapped back, so "#112233" gives 0x332211
// and round-trips TagColourText; "0x" hex is taken as the stored value with no swap; a decimal
// must lie from 0 to 0xFFFFFFFF. On a false return `colour` is left untouched, which ChildValueSet
// relies on.
bool ParseTagColour(const std::string& text, uint32_t& colour) {
    const std::string t = Trim(text);
    uint32_t v = 0;
    if (t.size() == 7 && t[0] == '#') {
        if (!TryHexToUInt(t.substr(1), v)) return false;
        colour = ((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16);
        return true;
    }
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        if (!TryHexToUInt(t.substr(2), v)) return false;
        colour = v;
        return true;
    }
    int64_t n = 0;
    if (!TryStrToInt64(t, n) || n < 0 || n > 0xFFFFFFFFll) return false;
    colour = static_cast<uint32_t>(n);
    return true;
}

// ---- Common ----

TControlTreeNode::TControlTreeNode(TPlace place) : place_(std::move(place)), animation_(place_.animation) {}

TAnimation* TControlTreeNode::Animation() const {
    return animation_.As<TAnimation>();
}

// Panel, Group and Control chain At lookups, so a missing set or any stale index on the way gives
// null; every reader and writer below checks for it.
TControlPanel* TControlTreeNode::Panel() const {
    TControlPanelSet* set = Set();
    return set ? At(set->panels, place_.panel) : nullptr;
}

TControlGroup* TControlTreeNode::Group() const {
    TControlPanel* panel = Panel();
    return panel ? At(panel->groups, place_.group) : nullptr;
}

TControl* TControlTreeNode::Control() const {
    TControlGroup* group = Group();
    return group ? At(group->controls, place_.control) : nullptr;
}

// Every change to the set ends here; without a set or an animation the change stays in memory
// only.
void TControlTreeNode::Store() const {
    TControlPanelSet* set = Set();
    if (TAnimation* animation = Animation(); set && animation) set->Save(*animation);
}

void TControlTreeNode::AddDeleteCommand(int code) {
    // The command keeps a handle rather than `this` and looks the node up again when run, so it
    // does nothing once the node is gone.
    TObjectHandle self = Handle();
    AddCommand(
        {.captionKey = mkObjActDelete,
         .handler =
             [self, code](IWorkspace*) {
                 auto* node = self.As<TControlTreeNode>();
                 if (!node) return;
                 // Without a dialog service the delete goes ahead unasked; with one, any answer
                 // but Yes cancels it.
                 if (IMessageDialog* dialog = Platform().dialog;
                     dialog &&
                     dialog->Show(KeyText(mkConfirm),
                                  FormatMsg(KeyText(mkAreYouSureYouWantToDeleteObject), {node->GetName()}),
                                  Buttons({TMsgButton::Yes, TMsgButton::No})) != TMsgButton::Yes)
                     return;
                 // The delete is posted as a deferred code, and the handler set up by
                 // InstallDeletion then calls DeleteFromSet on the node.
                 if (TAnimation* animation = node->Animation())
                     if (TObjectManager* objects = ManagersOf(*animation).objects)
                         objects->PostCode(code, node);
             },
         .image = "RC_24_GENDEL"});
}

// A blank name is refused without a message. The base check runs with no receiver, and a clash
// with any sibling other than this node is reported through the object manager.
bool TControlTreeNode::ValidateSiblingName(const std::string& text) {
    if (Trim(text).empty()) return false;
    if (!TQVXObject::ValidateName(text, nullptr)) return false;
    if (Parent() && Parent()->FindChildByName(text, this)) {
        ReportNameError(mkObjectNameMustBeUnique);
        return false;
    }
    return true;
}

// ---- Panel ----

std::string TControlPanelNode::GetName() const {
    const TControlPanel* panel = Panel();
    return panel ? panel->name : std::string();
}

// The receiver is not passed on.
bool TControlPanelNode::ValidateName(const std::string& text, IErrorReceiver*) {
    return ValidateSiblingName(text);
}

void TControlPanelNode::CreateData() {
    RootData().AddTyped<TControlPanelData>(this);
}

// The base setup runs first, then the delete command is added with the panel's deferred code.
void TControlPanelNode::AfterCreate2() {
    TControlTreeNode::AfterCreate2();
    AddDeleteCommand(dcDeleteControlPanel);
}

// The panel is erased by index, so nodes of later panels hold indexes one too high until Sync
// builds the tree again, which SameLayout's count check brings about.
void TControlPanelNode::DeleteFromSet() {
    TControlPanelSet* set = Set();
    if (!set || !Panel()) return;
    set->panels.erase(set->panels.begin() + Place().panel);
    Store();
}

TControlPanelData::TControlPanelData(TControlPanelNode* node, TQVXObjectData* parent)
    : TQVXObjectData(node, dkCategory, {}, 0, mkMain, parent), node_(node) {}

// The only value is the name, edited through the node's editedName buffer.
void TControlPanelData::CreateChildren() {
    AddValue(mkName, &node_->editedName);
}

void TControlPanelData::PrepareValues() {
    // The buffer is filled from the set each time the values are shown, so a rename made elsewhere
    // shows up.
    node_->editedName = node_->GetName();
}

void TControlPanelData::ChildEdited(int, std::string& text, bool& accept) {
    // The trimmed text replaces the typed one, so the trimmed text is what is validated and
    // stored.
    text = Trim(text);
    if (!node_->ValidateName(text, nullptr)) accept = false;
}

void TControlPanelData::ChildValueSet(int, bool) {
    if (TControlPanel* panel = node_->Panel()) {
        panel->name = node_->editedName;
        node_->Store();
    }
    // Changed runs even when the panel is gone, so the view still updates.
    node_->Changed();
}

// ---- Group ----

std::string TControlGroupNode::GetName() const {
    const TControlGroup* group = Group();
    return group ? group->name : std::string();
}

bool TControlGroupNode::ValidateName(const std::string& text, IErrorReceiver*) {
    return ValidateSiblingName(text);
}

void TControlGroupNode::CreateData() {
    RootData().AddTyped<TControlGroupData>(this);
}

void TControlGroupNode::AfterCreate2() {
    TControlTreeNode::AfterCreate2();
    AddDeleteCommand(dcDeleteControlGroup);
}

void TControlGroupNode::DeleteFromSet() {
    TControlPanel* panel = Panel();
    if (!panel || !Group()) return;
    panel->groups.erase(panel->groups.begin() + Place().group);
    Store();
}

TControlGroupData::TControlGroupData(TControlGroupNode* node, TQVXObjectData* parent)
    : TQVXObjectData(node, dkCategory, {}, 0, mkMain, parent), node_(node) {}

// Index 0 is the name and index 1 the poses joined as text; only index 0 is validated and written
// back.
void TControlGroupData::CreateChildren() {
    AddValue(mkName, &node_->editedName);
    AddValue(mkPoses, &node_->poseNames);
}

// Poses "a" and "b" give "a, b"; a missing group leaves the text empty.
void TControlGroupData::PrepareValues() {
    node_->editedName = node_->GetName();
    node_->poseNames.clear();
    if (const TControlGroup* group = node_->Group())
        for (const std::string& pose : group->poses)
            node_->poseNames += (node_->poseNames.empty() ? "" : ", ") + pose;
}

void TControlGroupData::ChildEdited(int index, std::string& text, bool& accept) {
    text = Trim(text);
    if (index == 0 && !node_->ValidateName(text, nullptr)) accept = false;
}

// A pose edit changes nothing in the group, but the node is still marked changed.
void TControlGroupData::ChildValueSet(int index, bool) {
    if (TControlGroup* group = node_->Group(); group && index == 0) {
        group->name = node_->editedName;
        node_->Store();
    }
    node_->Changed();
}

// ---- Control ----

std::string TControlNode::GetName() const {
    // The caption is the stored path, whether it resolves or not; a placeholder or an empty path
    // shows the dummy caption.
    const TControl* control = Control();
    if (!control) return {};
    return control->IsPlaceholder() || control->path.empty() ? KeyText(mkDummy) : control->path;
}

// Resolved against the animation's elements on every call; null without a control or an animation.
TAniElm* TControlNode::Element() const {
    TControl* control = Control();
    TAnimation* animation = Animation();
    return control && animation ? control->Resolve(animation->Elements()) : nullptr;
}

void TControlNode::CreateData() {
    RootData().AddTyped<TControlData>(this);
}

void TControlNode::AfterCreate2() {
    TControlTreeNode::AfterCreate2();
    AddDeleteCommand(dcDeleteControl);
}

// The same erase by index as the panel and group deletes, one level down.
void TControlNode::DeleteFromSet() {
    TControlGroup* group = Group();
    if (!group || !Control()) return;
    group->controls.erase(group->controls.begin() + Place().control);
    Store();
}

// An unresolved control shows the dummy caption here, although GetName shows its stored path. Only
// the fields for the element's kind are refreshed; the others keep old values, which
// IsChildVisible hides.
void TControlNode::LoadValues() {
    const TControl* control = Control();
    TAniElm* element = Element();
    elementPath = element ? element->GetPath() : KeyText(mkDummy);
    tagColour = TagColourText(control ? control->tagColor : 0);
    if (auto* ana = dynamic_cast<TAniElmAna*>(element)) {
        min = ana->Min();
        max = ana->Max();
        restValue = ana->Rest();
        value = ana->Value();
    } else if (auto* bin = dynamic_cast<TAniElmBin*>(element)) {
        binRest = bin->Rest();
        binValue = bin->Value();
    }
}

// A null element makes the control a placeholder with the placeholder path; any other element
// gives its path and is resolved anew.
void TControlNode::SetElement(TAniElm* element, uint32_t colour) {
    TControl* control = Control();
    TAnimation* animation = Animation();
    if (!control || !animation) return;
    control->path = element ? element->GetPath() : std::string(TControl::kPlaceholderPath);
    control->kind = element ? TControlKind::Unresolved : TControlKind::Placeholder;
    control->tagColor = colour;
    control->Resolve(animation->Elements());
    // The pose values follow the new element's kind; they start at its value.
    if (TControlGroup* group = Group())
        for (int i = 0; i < static_cast<int>(group->poses.size()); ++i)
            control->PoseValue(animation->Elements(), i, false);
    Store();
    Changed();
}

TControlData::TControlData(TControlNode* node, TQVXObjectData* parent)
    : TQVXObjectData(node, dkCategory, {}, 0, mkMain, parent), node_(node) {}

// The order of these AddValue calls sets the child indexes that the ci constants name in
// IsChildVisible and ChildValueSet, so the two must stay in step. The analogue and binary pairs
// share captions, and only one pair shows at a time.
void TControlData::CreateChildren() {
    TControlNode* node = node_;
    const TControlNodeServices* services = node->Services();
    auto& element = AddValue(mkAniElm, &node->elementPath, dfEditButton);
    // The element chooser is offered only when the services provide one. When run, the action
    // fetches animation, control and services again, and on true applies both the chosen element
    // and the chosen colour.
    if (services && services->chooseElement)
        element.SetEditAction([node](TQVXObjectData&) {
            TAnimation* animation = node->Animation();
            const TControl* control = node->Control();
            if (!animation || !control || !node->Services()) return;
            TAniElm* chosen = node->Element();
            uint32_t colour = control->tagColor;
            if (node->Services()->chooseElement(*animation, chosen, colour)) node->SetElement(chosen, colour);
        });
    auto& colour = AddValue(mkTagColor, &node->tagColour, dfEditButton);
    // A colour pick goes through SetElement with the current element, so path, kind and pose
    // values are written again along with the colour.
    if (services && services->chooseColour)
        colour.SetEditAction([node](TQVXObjectData&) {
            const TControl* control = node->Control();
            if (!control || !node->Services()) return;
            uint32_t chosen = control->tagColor;
            if (node->Services()->chooseColour(chosen)) node->SetElement(node->Element(), chosen);
        });
    AddValue(mkMin, &node->min);
    AddValue(mkMax, &node->max);
    AddValue(mkRestValue, &node->restValue);
    AddValue(mkValue, &node->value);
    AddValue(mkRestValue, &node->binRest);
    AddValue(mkValue, &node->binValue);
}

void TControlData::PrepareValues() {
    node_->LoadValues();
}

// Element and colour always show, and without an element nothing else does. An analogue element
// shows the rows up to ciValue, a binary one the rows from ciBinRest on.
bool TControlData::IsChildVisible(int index) const {
    if (index <= ciTagColor) return true;
    TAniElm* element = node_->Element();
    if (!element) return false;
    return element->IsAnalogue() ? index <= ciValue : index >= ciBinRest;
}

void TControlData::ChildEdited(int index, std::string& text, bool& accept) {
    text = Trim(text);
    if (index == ciAniElm) {
        // A path of the animation's elements, or the placeholder's text (or "dummy").
        TAnimation* animation = node_->Animation();
        const bool placeholder =
            UpperCase(text) == UpperCase(KeyText(mkDummy)) || text == TControl::kPlaceholderPath;
        if (!placeholder && (!animation || !animation->Elements().FindElement(text))) accept = false;
    } else if (index == ciTagColor) {
        // A colour must parse in one of ParseTagColour's forms.
        uint32_t colour = 0;
        if (!ParseTagColour(text, colour)) accept = false;
    }
}

// Element and colour edits both rebuild the control through SetElement. The colour falls back to
// the current one when the text does not parse, and the element comes from the edited path; a path
// that no element has gives null, which SetElement turns into a placeholder.
void TControlData::ChildValueSet(int index, bool) {
    TControl* control = node_->Control();
    TAnimation* animation = node_->Animation();
    if (!control || !animation) return;
    if (index == ciAniElm || index == ciTagColor) {
        uint32_t colour = control->tagColor;
        ParseTagColour(node_->tagColour, colour);
        TAniElm* element =
            index == ciAniElm ? animation->Elements().FindElement(node_->elementPath) : node_->Element();
        node_->SetElement(element, colour);
        return;
    }
    TAniElm* element = node_->Element();
    // Value edits go to the element itself, not to the control: min and max are set together as
    // one range, and a new value is checked for a change at once.
    if (auto* ana = dynamic_cast<TAniElmAna*>(element)) {
        switch (index) {
        case ciMin:
        case ciMax:
            ana->SetRange(node_->min, node_->max);
            break;
        case ciRest:
            ana->SetRest(node_->restValue);
            break;
        case ciValue:
            ana->SetValue(node_->value);
            ana->CheckChange(true);
            break;
        // Any other index, such as a binary row on an analogue element, changes nothing.
        default:
            return;
        }
    } else if (auto* bin = dynamic_cast<TAniElmBin*>(element)) {
        if (index == ciBinRest) {
            bin->SetRest(node_->binRest);
        } else if (index == ciBinValue) {
            bin->SetValue(node_->binValue);
            bin->CheckChange(true);
        } else {
            return;
        }
    } else {
        // Without an element there is nothing to set.
        return;
    }
    // The element's item shows the change, and the package keeps a range or rest edit.
    element->NotifyChanged();
    if (index != ciValue && index != ciBinValue) animation->MarkPackageModified();
    // Read back so the rows show what the element holds after its setter ran.
    node_->LoadValues();
}

// ---- The tree ----

namespace {

// Whether the nodes below `container` have the set's layout: as many panels, groups and controls.
bool SameLayout(const TControlPanels& container, const TControlPanelSet& set) {
    // Counts are compared level by level, taking each panel node's first child as its groups
    // folder and each group node's first child as its controls folder, as Build makes them; a node
    // missing its folder counts as a different layout.
    if (container.ChildCount() != static_cast<int>(set.panels.size())) return false;
    for (int p = 0; p < container.ChildCount(); ++p) {
        const TQVXObject* groups =
            container.ChildAt(p)->ChildCount() ? container.ChildAt(p)->ChildAt(0) : nullptr;
        const TControlPanel& panel = set.panels[static_cast<size_t>(p)];
        if (!groups || groups->ChildCount() != static_cast<int>(panel.groups.size())) return false;
        for (int g = 0; g < groups->ChildCount(); ++g) {
            const TQVXObject* group = groups->ChildAt(g);
            const TQVXObject* controls = group->ChildCount() ? group->ChildAt(0) : nullptr;
            if (!controls || controls->ChildCount() !=
                                 static_cast<int>(panel.groups[static_cast<size_t>(g)].controls.size()))
                return false;
        }
    }
    return true;
}

void Build(TControlPanels& container, const std::shared_ptr<TControlPanelSet>& set,
           const std::shared_ptr<const TControlNodeServices>& services) {
    // One place is filled in as the walk descends and copied into each node; the indexes below a
    // node's own level are reset to -1, so At gives null there.
    TControlTreeNode::TPlace place{set, services, container.Parent()};
    for (int p = 0; p < static_cast<int>(set->panels.size()); ++p) {
        place.panel = p;
        place.group = place.control = -1;
        auto& panel = container.AddChild<TControlPanelNode>(place);
        auto& groups = panel.AddChild<TControlGroupsNode>(place);
        const TControlPanel& panelData = set->panels[static_cast<size_t>(p)];
        for (int g = 0; g < static_cast<int>(panelData.groups.size()); ++g) {
            place.group = g;
            place.control = -1;
            auto& group = groups.AddChild<TControlGroupNode>(place);
            auto& controls = group.AddChild<TControlsNode>(place);
            for (int c = 0; c < static_cast<int>(panelData.groups[static_cast<size_t>(g)].controls.size());
                 ++c) {
                place.control = c;
                controls.AddChild<TControlNode>(place);
            }
        }
    }
}

void Refresh(TQVXObject& node) {
    // Changed on the whole subtree makes every node read its name and values from the set again.
    node.Changed();
    for (int i = 0; i < node.ChildCount(); ++i)
        Refresh(*node.ChildAt(i));
}

// The set each container shows, by the container's id: a container shown again with a set read anew
// leaves the old set's observer idle.
std::map<TObjectId, std::weak_ptr<TControlPanelSet>>& Shown() {
    static std::map<TObjectId, std::weak_ptr<TControlPanelSet>> shown;
    return shown;
}

void Rebuild(TControlPanels& container, const std::shared_ptr<TControlPanelSet>& set,
             const std::shared_ptr<const TControlNodeServices>& services) {
    // Each child is forgotten by the managers before it is deleted, and the tree-rebuild request
    // then makes the view show the new nodes.
    const TManagers& managers = ManagersOf(container);
    while (container.ChildCount() > 0) {
        TQVXObject* first = container.ChildAt(0);
        managers.ForgetObject(*first);
        container.DeleteChild(first);
    }
    Build(container, set, services);
    managers.RequestUpdate(ufRebuildTree);
    container.Changed();
}

// Brings the nodes below `container` in step with `set`: built again when the layout changed, else
// refreshed (names and captions are read from the set).
void Sync(TControlPanels& container, const std::shared_ptr<TControlPanelSet>& set,
          const std::shared_ptr<const TControlNodeServices>& services) {
    if (!SameLayout(container, *set)) {
        Rebuild(container, set, services);
        return;
    }
    // Same layout: the nodes' indexes still fit, so only names and values need reading again.
    for (int i = 0; i < container.ChildCount(); ++i)
        Refresh(*container.ChildAt(i));
}

template <class T> void InstallDeletion(TObjectManager& objects, int code) {
    // The handler checks the object's type, so a code posted for another kind of object is
    // ignored.
    objects.SetDeferredHandler(code, [](TQVXObject* object) {
        if (auto* node = dynamic_cast<T*>(object)) node->DeleteFromSet();
    });
}

} // namespace

void ShowControlPanelNodes(TControlPanels& container, const std::shared_ptr<TControlPanelSet>& set,
                           std::shared_ptr<const TControlNodeServices> services) {
    // A null set shows nothing and leaves the container as it is.
    if (!set) return;
    // The three deletion handlers are installed on every call.
    if (TObjectManager* objects = ManagersOf(container).objects) {
        InstallDeletion<TControlPanelNode>(*objects, dcDeleteControlPanel);
        InstallDeletion<TControlGroupNode>(*objects, dcDeleteControlGroup);
        InstallDeletion<TControlNode>(*objects, dcDeleteControl);
    }
    // Built anew for this set; the set tells the container's nodes about every later change for as
    // long as the container lives and shows it.
    std::erase_if(Shown(), [](const auto& entry) { return !FindObjectById(entry.first); });
    // This container now maps to the new set, and that is what marks an older set's observer as
    // stale.
    Shown()[container.Id()] = set;
    Rebuild(container, set, services);
    // The observer holds the set weakly: the set keeps its observers, so a strong pointer would
    // keep the set alive through its own observer.
    std::weak_ptr<TControlPanelSet> weak = set;
    // The observer id is known only after Observe returns, so the callback reads it through a
    // shared int that is filled in afterwards.
    auto id = std::make_shared<int>(0);
    *id = set->Observe([handle = container.Handle(), weak, services, id] {
        std::shared_ptr<TControlPanelSet> s = weak.lock();
        auto* c = handle.As<TControlPanels>();
        // A set already gone has nobody left to notify.
        if (!s) return;
        // The observer stops itself when the container is gone or now shows another set; a
        // container with no entry in Shown gets an empty one, which never equals the set.
        if (!c || Shown()[c->Id()].lock() != s) {
            s->StopObserving(*id);
            return;
        }
        Sync(*c, s, services);
    });
}

} // namespace qv
