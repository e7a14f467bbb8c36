#pragma once
// Control panels: on-screen mixing desks of an animation. A panel holds control groups; a group is an
// ordered set of controls, each bound to one element of the animation (analogue: a fader between the
// element's min and max; binary: a switch), and keeps named poses, a stored value per control that is
// applied or captured in one step. A joystick linked to a group drives control i with axis i.
// The panels are stored in the package, inside the animation's "controlPanels" element.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TAniElm;
class TAnimation;
class TElementRegistry;
class TJoystickProfile;
class TKQXMLElement;

enum TControlKind : uint8_t { ckUnresolved = 0, ckAnalogue = 1, ckBinary = 2, ckPlaceholder = 3 };

// The stored path of a placeholder control.
inline constexpr std::string_view kPlaceholderPath = "dummy";

struct TPoseValue {
    double ana = 0.0;
    bool bin = false;
};

class TControl {
public:
    // ---- Binding ----
    const std::string& Path() const { return path_; }
    TControlKind Kind() const { return kind_; }
    bool IsPlaceholder() const { return kind_ == ckPlaceholder; }
    uint32_t TagColor() const { return tagColor_; }
    void SetTagColor(uint32_t colour) { tagColor_ = colour; }
    // The bound element, none for a placeholder or an element that went away (the control then forgets
    // its path and colour). A renamed element refreshes the path.
    TAniElm* Element();
    // Binds the element (none: a placeholder) and sets the tag colour.
    void SetElement(TElementRegistry& registry, TAniElm* element, uint32_t tagColour);
    // Only the path; resolved by ResolveReferences.
    void SetPath(std::string path);
    // A control with a stored path and no element finds it by path; then the kind follows the element's
    // class, and a control without one becomes a placeholder (and stays one).
    void ResolveReferences(TElementRegistry& registry);

    // ---- Values ----
    // x in 0..1 (joystick axes): analogue min + (max - min) * x; binary: below 0.25 false, above 0.75
    // true, nothing in between.
    void SetFromInput(double x);
    // Tablet controls: relative gives x + delta, otherwise as SetFromInput.
    void SetFromSheet(bool relative, double delta, double x);
    void SnapElement(double step);
    // The element's current value takes its rest value.
    void ResetElement();
    // Apply: the element takes pose value i; otherwise pose value i takes the element's value.
    void PoseValue(int i, bool apply);
    // 1: the element's value takes its rest value; otherwise the rest takes the value.
    void RestCommand(int which);
    // The board's edits: an analogue value (held to the range by the element) or a binary one.
    void SetAnalogue(double value);
    void SetBinary(bool value);

    std::vector<TPoseValue>& Poses() { return poses_; }
    const std::vector<TPoseValue>& Poses() const { return poses_; }

    void Read(const TKQXMLElement& element);
    void Write(TKQXMLElement& element) const;

private:
    std::string path_;
    TControlKind kind_ = ckUnresolved;
    uint32_t tagColor_ = 0;
    std::vector<TPoseValue> poses_;
    TElementRegistry* registry_ = nullptr;
    TAniElm* element_ = nullptr;
};

class TControlGroup {
public:
    std::string name;

    int Count() const { return static_cast<int>(controls_.size()); }
    TControl& At(int i) { return *controls_[i]; }
    // A new last control bound to `element` (none: a placeholder).
    TControl& AddControl(TElementRegistry& registry, TAniElm* element, uint32_t tagColour);
    void RemoveControl(int i);
    void MoveControl(int from, int to);

    // ---- Poses ----
    const std::vector<std::string>& PoseNames() const { return poses_; }
    int PoseCount() const { return static_cast<int>(poses_.size()); }
    void AddPose(const std::string& name);
    void DeletePose(int i);
    void ApplyPose(int i);
    void CapturePose(int i);
    // The first pose of this name (case-insensitive), -1 for none.
    int FindPose(std::string_view name) const;
    // Every control's element back to its rest value, in order.
    void Reset();
    // Axis i feeds control i (a placeholder keeps its axis unused).
    void DriveFrom(const TJoystickProfile& profile);

    void ResolveReferences(TElementRegistry& registry);
    void Read(const TKQXMLElement& element);
    void Write(TKQXMLElement& element) const;

private:
    // Every control holds one pose value per pose.
    void FitPoseValues();

    std::vector<std::string> poses_;
    std::vector<std::unique_ptr<TControl>> controls_;
};

class TControlPanel {
public:
    std::string name;

    int Count() const { return static_cast<int>(groups_.size()); }
    TControlGroup& At(int i) { return *groups_[i]; }
    TControlGroup& AddGroup(const std::string& groupName);
    void RemoveGroup(int i);
    TControlGroup* FindGroup(std::string_view groupName);

    void ResolveReferences(TElementRegistry& registry);
    void Read(const TKQXMLElement& element);
    void Write(TKQXMLElement& element) const;

private:
    std::vector<std::unique_ptr<TControlGroup>> groups_;
};

// The control panels of one animation.
class TControlPanelSet {
public:
    int Count() const { return static_cast<int>(panels_.size()); }
    TControlPanel& At(int i) { return *panels_[i]; }
    TControlPanel& AddPanel(const std::string& panelName);
    void RemovePanel(int i);
    TControlPanel* FindPanel(std::string_view panelName);
    // "panel:group" (the form a joystick link keeps), or the full "package:animation:panel:group".
    TControlGroup* FindGroup(std::string_view reference);

    void ResolveReferences(TElementRegistry& registry);
    // From and to a "controlPanels" element (its "controlPanel" children; other children stay).
    void Read(const TKQXMLElement& element);
    void Write(TKQXMLElement& element) const;
    // The animation's stored panels (in its package), read and resolved against its elements. False
    // when the animation has no stored element for them.
    bool Load(TAnimation& animation);
    // Written back into the animation's package after every change (the package is marked modified),
    // so that saving the package keeps them.
    bool Save(TAnimation& animation) const;

private:
    std::vector<std::unique_ptr<TControlPanel>> panels_;
};

} // namespace qv
