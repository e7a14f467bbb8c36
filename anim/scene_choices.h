#pragma once
// What the scene dialogs decide, kept apart from their widgets: the aspect-ratio choice with its preview
// rectangle, the monitor edit lists, the light overview's rows and information line, and the actors a
// character may use. The dialogs (in the user interface) are reached through ISceneDialogs, installed by
// the studio; tests install scripted ones.

#include "model/object_handle.h"
#include "render/render_mode.h"

#include <string>
#include <utility>
#include <vector>

namespace qv {

class TActor;
class TCamera;
class TCharacter;
class TConfig;
class TLights;
class TMonitor;
class TPackageItem;

// ---- Aspect ratio ---------------------------------------------------------------------------------------

struct TAspectChoiceEntry {
    std::string caption = {}, valueText = {}, description = {};
    double value = 0;
    bool custom = false;
};

// The presets sorted by caption, then the custom entry; the preset matching the ratio (2 decimals) is
// selected, otherwise the custom entry holding it.
class TAspectRatioChoice {
public:
    TAspectRatioChoice(const TConfig* config, double ratio);
    const std::vector<TAspectChoiceEntry>& Entries() const { return entries_; }
    int Selected() const { return selected_; }
    void Select(int index);
    const TAspectChoiceEntry& Current() const { return entries_[static_cast<size_t>(selected_)]; }
    // A typed custom value; a text that is no number leaves the value at 0 (the preview hides).
    void SetCustomText(const std::string& text);
    double Value() const { return Current().value; }

private:
    std::vector<TAspectChoiceEntry> entries_;
    int selected_ = 0;
};

struct TPreviewRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool visible = false;
    bool operator==(const TPreviewRect&) const = default;
};
// The black rectangle of ratio r centred in a box of w x h; hidden for a ratio that is not positive.
TPreviewRect AspectPreviewRect(double ratio, int w, int h);

// The hint of a picture's width and height fields against the monitor's ratio: "AspectRatio: r" while
// they keep it (within 0.01), the mismatch text in red otherwise; nothing for a ratio of 0 or no size.
struct TAspectHint {
    std::string text = {};
    bool mismatch = false;
};
TAspectHint PictureAspectHint(int width, int height, double monitorRatio);

// ---- Monitor edit ---------------------------------------------------------------------------------------

struct TMonitorEditEntry {
    std::string text = {};
    TObjectHandle camera = {}; // none for the output camera
    bool output = false;
};

// The two lists of the monitor edit dialog: cameras not shown yet (sorted by name) and the monitor's
// cameras in order. Apply rebuilds the monitor's cameras in the used order.
class TMonitorEditLists {
public:
    explicit TMonitorEditLists(TMonitor& monitor);
    const std::vector<TMonitorEditEntry>& Avail() const { return avail_; }
    const std::vector<TMonitorEditEntry>& Used() const { return used_; }
    bool CanAdd(const std::vector<int>& availSelection) const { return !availSelection.empty(); }
    bool CanAddOutput() const;
    bool CanDelete(const std::vector<int>& usedSelection) const { return !usedSelection.empty(); }
    bool CanMoveUp(const std::vector<int>& usedSelection) const;
    bool CanMoveDown(const std::vector<int>& usedSelection) const;
    void Add(const std::vector<int>& availSelection);
    void AddOutput();
    void Delete(const std::vector<int>& usedSelection);
    // Each returns the moved entries' new indexes.
    std::vector<int> MoveUp(const std::vector<int>& usedSelection);
    std::vector<int> MoveDown(const std::vector<int>& usedSelection);
    void Apply(TMonitor& monitor) const;

private:
    void SortAvail();

    std::vector<TMonitorEditEntry> avail_, used_;
};

// ---- Light overview -------------------------------------------------------------------------------------

struct TLightOverviewRow {
    TObjectHandle light;
    std::string name;
    uint8_t kind = 0;
    bool active = true, preview = true, povray = true;
};

std::vector<TLightOverviewRow> LightOverviewRows(const TLights& lights);
int LightKindCaptionKey(uint8_t kind);

struct TLightInfoLine {
    std::string text;
    bool tooMany = false; // shown in red
};
// The rows marked for the preview against the hardware lights (-1: no context has reported yet).
TLightInfoLine LightOverviewInfo(const std::vector<TLightOverviewRow>& rows, int hardwareLights);
// Active, preview and POV-Ray flags to each row's light, in row order.
void ApplyLightOverview(const std::vector<TLightOverviewRow>& rows);

// ---- Actors for a character -----------------------------------------------------------------------------

// The actors a reference from `from`'s package may reach: its own package's first, by name, then those
// of the other packages it may see as "package:actor".
std::vector<std::pair<std::string, TActor*>> ReachableActors(const TPackageItem& from);

// ---- The dialogs ----------------------------------------------------------------------------------------

struct TCameraChoice {
    bool multiSelect = false;
    std::vector<std::pair<std::string, TCamera*>> offered;
    std::vector<TCamera*> chosen = {}; // on return, in list order
};

class ISceneDialogs {
public:
    virtual ~ISceneDialogs() = default;
    // False when cancelled or nothing was chosen.
    virtual bool ChooseCameras(TCameraChoice& choice) = 0;
    virtual bool ChooseAspectRatio(double& ratio) = 0;
    virtual bool EditMonitor(TMonitor& monitor) = 0;
    virtual bool ShowLightOverview(TLights& lights) = 0;
    virtual bool ChooseRenderMode(TRenderMode& mode) = 0;
};

// The installed dialogs; none until the studio (or a test) installs them.
ISceneDialogs* SceneDialogs();
void SetSceneDialogs(ISceneDialogs* dialogs);

} // namespace qv
