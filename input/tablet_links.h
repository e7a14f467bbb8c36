#pragma once
// The tablet's links: the animation its buttons, bar and speed controls drive, and one control group per
// sheet group number (a slot) that its element controls drive. Links are kept by path
// ("package:animation" and "package:animation:panel:group"), stored in the project's tablet element and
// resolved against the loaded packages; a link that cannot be resolved yet (the sheet is missing) keeps
// its path, so saving the project does not lose it.

#include "input/control_panels.h"
#include "input/tablet.h"
#include "input/tablet_playback.h"
#include "model/object_handle.h"

#include <string>
#include <vector>

namespace qv {

class TAnimation;
class TKQXMLElement;
class TLog;
class TPackageManager;

// A control of a linked group: the tablet's strokes reach the control's element through the control.
class TTabletControlAdapter : public ITabletControl {
public:
    void Bind(TControl& control, TAnimation& animation);
    bool Analogue() const override;
    double Value() const override;
    double Min() const override;
    double Max() const override;
    void SetValue(double value) override;
    void SetFraction(double fraction) override;
    void Snap(double step) override;
    void Rest() override;

private:
    void Changed() const;
    TControl* control_ = nullptr;
    TAnimation* animation_ = nullptr;
};

// The control groups in the tablet's slots. Each slot keeps its own copy of the animation's panels
// (reloaded by Reload after the panels were edited); a control acts on the animation's live element.
class TTabletControlGroups : public ITabletGroups {
public:
    struct TSlot {
        std::string path;        // "package:animation:panel:group"; empty: the slot is free
        TObjectHandle animation; // none while the path is not resolved
        TControlPanelSet panels;
        std::string group; // "panel:group"
        // Read from a project and not resolved yet: kept and written back as read.
        bool pending = false;
        bool Resolved() const { return animation.Alive(); }
    };

    ITabletControl* Control(int group, int index) override;

    int SlotCount() const { return static_cast<int>(slots_.size()); }
    const TSlot& Slot(int i) const { return slots_[static_cast<size_t>(i)]; }
    // The group "panel:group" of `animation` into `slot` (slots are made as needed); false when the
    // animation has no such group or the slot is out of range.
    bool Link(int slot, TAnimation& animation, const std::string& panelGroup);
    // An unresolved path into a slot (read from a project).
    void SetPath(int slot, const std::string& path);
    void Unlink(int slot);
    // Drops the free slots at the end.
    void Trim();
    void Clear() { slots_.clear(); }
    // Frees the slots from `count` on.
    void Truncate(int count);
    // Reads every resolved slot's panels anew from its animation.
    void Reload();
    // The slot's group, when resolved.
    TControlGroup* Group(int slot);

private:
    std::vector<TSlot> slots_;
    TTabletControlAdapter adapter_;
};

class TTabletLinks {
public:
    // A slot number above this in a project is skipped, like a sheet's group number.
    static constexpr int kMaxSlot = TTabletSheet::kMaxGroupIndex;

    TTabletLinks(TPackageManager* packages, TLog* log) : packages_(packages), log_(log) {}

    TAnimationTabletPlayback& Playback() { return playback_; }
    TTabletControlGroups& Groups() { return groups_; }

    void LinkAnimation(TAnimation* animation);
    TAnimation* Animation() const { return playback_.Animation(); }
    // The stored path of the linked animation (also while unresolved).
    const std::string& AnimationPath() const { return animationPath_; }
    // Links "package:animation:panel:group" into `slot`; false when it does not resolve.
    bool LinkGroup(int slot, const std::string& path);

    // Forgets every link (a new project).
    void Reset();
    // Reads the project's tablet element. The links are resolved only when `sheetLoaded`; otherwise
    // their paths are kept as read, for Resolve later and for Write.
    void Read(const TKQXMLElement& tablet, bool sheetLoaded, int groupCount);
    // Resolves the paths still unresolved against the loaded packages; those that name nothing are logged
    // and dropped. Slots from `groupCount` on are freed.
    void Resolve(int groupCount);
    // Writes the links into the project's tablet element: the existing ControlGroup elements are reused in
    // order, only occupied slots are written, surplus elements are removed.
    void Write(TKQXMLElement& tablet) const;

    // "package:animation:panel:group" of a group of an animation.
    static std::string GroupPath(TAnimation& animation, const std::string& panelGroup);

private:
    void Log(int level, const std::string& format, const std::vector<std::string>& values = {},
             int indent = 0) const;
    TAnimation* FindAnimation(const std::string& path) const;

    TPackageManager* packages_;
    TLog* log_;
    TAnimationTabletPlayback playback_;
    TTabletControlGroups groups_;
    std::string animationPath_;
    bool animationPending_ = false;
};

} // namespace qv
