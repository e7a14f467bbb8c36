#pragma once
// An animation's control panels in the object tree. Below its Control Panels container: a node for each
// panel, holding its Control Groups; a node for each group, holding its Controls; a node for each control.
// The nodes show the animation's shared panel set (the one the control board, the panel editor and the
// joysticks use) and edit it through the inspector: names of panels and groups, a control's element and
// tag colour, and the element's range, rest value and current value. They keep no layout of their own:
// each node reads its panel, group or control by position from the set, and the nodes are built again
// whenever a stored change alters the layout.

#include "model/object_data.h"
#include "model/qvx_object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

class TAniElm;
class TAnimation;
class TControl;
class TControlGroup;
class TControlPanel;
class TControlPanelSet;
class TControlPanels;

// What the nodes use of the studio; each unset part leaves its edit button out.
struct TControlNodeServices {
    // A control's element and tag colour (as the board's "Add Control" picks them): false when cancelled.
    std::function<bool(TAnimation& animation, TAniElm*& element, uint32_t& tagColour)> chooseElement;
    // A tag colour (red + 256 green + 65536 blue): false when cancelled.
    std::function<bool(uint32_t& tagColour)> chooseColour;
};

// "#RRGGBB" of a tag colour stored as red + 256 green + 65536 blue, and back ("#RRGGBB", or the stored
// number in decimal or "0x" hex); false for any other text.
std::string TagColourText(uint32_t colour);
bool ParseTagColour(const std::string& text, uint32_t& colour);

// Common to the nodes: the set, the animation and the position in the set.
class TControlTreeNode : public TQVXObject {
public:
    struct TPlace {
        std::weak_ptr<TControlPanelSet> set;
        std::shared_ptr<const TControlNodeServices> services;
        TQVXObject* animation = nullptr;
        int panel = -1, group = -1, control = -1;
    };
    explicit TControlTreeNode(TPlace place);

    TControlPanelSet* Set() const { return place_.set.lock().get(); }
    TAnimation* Animation() const;
    const TControlNodeServices* Services() const { return place_.services.get(); }
    const TPlace& Place() const { return place_; }
    TControlPanel* Panel() const;
    TControlGroup* Group() const;
    TControl* Control() const;
    // The set written back into the package (observers rebuild the tree when the layout changed).
    void Store() const;

protected:
    // The Delete command: asks, then deletes the node's panel, group or control through the object
    // manager's deferred `code` (never from inside the node's own command).
    void AddDeleteCommand(int code);
    // Names of panels and groups: not empty, no ":" (a group is named "panel:group"), unique among the
    // siblings (case-insensitively).
    bool ValidateSiblingName(const std::string& text);

private:
    TPlace place_;
    TObjectHandle animation_;
};

class TControlPanelNode : public TControlTreeNode {
    QV_OBJECT_CLASS
public:
    using TControlTreeNode::TControlTreeNode;
    std::string GetName() const override;
    bool ValidateName(const std::string& text, IErrorReceiver* receiver) override;
    // Takes the panel out of the set and stores it.
    void DeleteFromSet();
    std::string editedName; // the inspector's copy

protected:
    void CreateData() override;
    void AfterCreate2() override;
};

class TControlGroupsNode : public TControlTreeNode {
    QV_OBJECT_CLASS
public:
    using TControlTreeNode::TControlTreeNode;
};

class TControlGroupNode : public TControlTreeNode {
    QV_OBJECT_CLASS
public:
    using TControlTreeNode::TControlTreeNode;
    std::string GetName() const override;
    bool ValidateName(const std::string& text, IErrorReceiver* receiver) override;
    void DeleteFromSet();
    std::string editedName;
    std::string poseNames; // read-only, "a, b, c"

protected:
    void CreateData() override;
    void AfterCreate2() override;
};

class TControlsNode : public TControlTreeNode {
    QV_OBJECT_CLASS
public:
    using TControlTreeNode::TControlTreeNode;
};

class TControlNode : public TControlTreeNode {
    QV_OBJECT_CLASS
public:
    using TControlTreeNode::TControlTreeNode;
    // The element's path; the placeholder's text for a placeholder.
    std::string GetName() const override;
    // The control's element (none for a placeholder or a path that does not resolve); sets its kind.
    TAniElm* Element() const;
    void DeleteFromSet();

    // The inspector's copies, read before it shows them and written back after an edit.
    std::string elementPath, tagColour;
    double min = 0, max = 0, restValue = 0, value = 0;
    bool binRest = false, binValue = false;
    void LoadValues();
    // Binds the control to `element` (none: a placeholder) with the tag colour, and stores the set.
    void SetElement(TAniElm* element, uint32_t colour);

protected:
    void CreateData() override;
    void AfterCreate2() override;
};

// The panel's record: its name.
class TControlPanelData : public TQVXObjectData {
public:
    TControlPanelData(TControlPanelNode* node, TQVXObjectData* parent);
    void CreateChildren() override;
    void PrepareValues() override;
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;

private:
    TControlPanelNode* node_;
};

// The group's record: its name and its poses.
class TControlGroupData : public TQVXObjectData {
public:
    TControlGroupData(TControlGroupNode* node, TQVXObjectData* parent);
    void CreateChildren() override;
    void PrepareValues() override;
    bool IsChildReadOnly(int index) const override { return index == 1; }
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;

private:
    TControlGroupNode* node_;
};

// The control's record: "AniElm", "TagColor" and, while the element is set, the element's "Min" and "Max"
// (analogue), "RestValue" and "Value". Edits reach the element as the element's own inspector gives them.
class TControlData : public TQVXObjectData {
public:
    enum : int { ciAniElm, ciTagColor, ciMin, ciMax, ciRest, ciValue, ciBinRest, ciBinValue };
    TControlData(TControlNode* node, TQVXObjectData* parent);
    void CreateChildren() override;
    void PrepareValues() override;
    bool IsChildVisible(int index) const override;
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;

private:
    TControlNode* node_;
};

// Shows `set` below `container` and keeps it in step with every stored change of the set. Built again
// when called again (a set read anew). Deleting a node needs the run's object manager (the deferred
// codes of panels, groups and controls are installed on it here).
void ShowControlPanelNodes(TControlPanels& container, const std::shared_ptr<TControlPanelSet>& set,
                           std::shared_ptr<const TControlNodeServices> services);

} // namespace qv
