#pragma once
// Control panels: an animation's mixing desk. A panel holds control groups; a group holds an ordered set of
// controls, each bound to one element by its path (analogue: a fader over the element's range; binary: a
// switch), and named poses, a stored value per control that is applied or captured in one step. Joystick
// axis i drives control i of a linked group; a placeholder control ("dummy") keeps a slot free.
// Controls find their element by path in the animation's registry whenever they act, so a deleted
// element leaves a control that does nothing rather than a dangling reference.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TAniElm;
class TAnimation;
class TElementRegistry;
class TKQXMLElement;

enum class TControlKind : uint8_t { Unresolved = 0, Analogue = 1, Binary = 2, Placeholder = 3 };

struct TPoseValue {
    double ana = 0.0;
    bool bin = false;
};

class TControl {
public:
    static constexpr const char* kPlaceholderPath = "dummy";

    std::string path; // the element's path; "dummy" for a placeholder
    uint32_t tagColor = 0;
    TControlKind kind = TControlKind::Unresolved;
    std::vector<TPoseValue> poseValues;
    // The pose values were read as binary ones: kept so while the element is not resolved yet.
    bool readBinary = false;

    bool IsPlaceholder() const { return kind == TControlKind::Placeholder; }
    // The element by path (none for a placeholder or a path that does not resolve); sets the kind.
    TAniElm* Resolve(TElementRegistry& registry);
    // x in 0..1: analogue min + (max - min) x; binary below 0.25 false, above 0.75 true, else unchanged.
    void SetFromInput(TElementRegistry& registry, double x);
    // Relative: value := x + delta; otherwise as SetFromInput.
    void SetFromSheet(TElementRegistry& registry, bool relative, double delta, double x);
    void ResetElement(TElementRegistry& registry);
    void SnapElement(TElementRegistry& registry, double step);
    // apply: the element takes pose value i; capture: pose value i takes the element's value.
    void PoseValue(TElementRegistry& registry, int i, bool apply);
    // The board's edits: a fader's value (held to the range by the element) or a switch's state.
    void SetAnalogue(TElementRegistry& registry, double value);
    void SetBinary(TElementRegistry& registry, bool value);

    void Read(const TKQXMLElement& element);
    void Write(TKQXMLElement& element) const;
};

class TControlGroup {
public:
    std::string name;
    std::vector<std::string> poses;
    std::vector<TControl> controls;

    // Adds a pose (every control gets a value for it); its index.
    int AddPose(const std::string& poseName);
    void DeletePose(int i);
    void ApplyPose(TElementRegistry& registry, int i);
    void CapturePose(TElementRegistry& registry, int i);
    // The first pose of that name, compared case-insensitively; -1 when none.
    int FindPose(const std::string& poseName) const;
    void ResetElements(TElementRegistry& registry);
    // Every control holds one value per pose: extra ones go, missing ones are added.
    void NormalisePoseValues();
    // A new last control on `element` (none: a placeholder); its pose values start at the element's value.
    TControl& AddControl(TElementRegistry& registry, TAniElm* element, uint32_t tagColour);

    void Read(const TKQXMLElement& element);
    void Write(TKQXMLElement& element) const;
};

class TControlPanel {
public:
    std::string name;
    std::vector<TControlGroup> groups;

    TControlGroup* FindGroup(const std::string& groupName);
    void Read(const TKQXMLElement& element);
    void Write(TKQXMLElement& element) const;
};

// The panels of one animation, as its "controlPanels" element stores them.
class TControlPanelSet {
public:
    std::vector<TControlPanel> panels;

    TControlPanel* FindPanel(const std::string& panelName);
    // "panel:group".
    TControlGroup* FindGroup(const std::string& path);
    void Read(const TKQXMLElement& controlPanels);
    void Write(TKQXMLElement& controlPanels) const;
    // The animation's stored panels (in its package's "controlPanels" element); false when it has none.
    bool Load(TAnimation& animation);
    // Written back into the animation's package after a change (the package counts as modified), so
    // that saving the package keeps them; then the observers are told.
    bool Save(TAnimation& animation) const;

    // Told after every Save (the object tree follows the layout); the id stops it.
    int Observe(std::function<void()> observer);
    void StopObserving(int id);

private:
    std::vector<std::pair<int, std::function<void()>>> observers_;
    int nextObserver_ = 1;
};

} // namespace qv
