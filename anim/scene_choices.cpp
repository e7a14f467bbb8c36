/*
 * Holds the model-side logic behind the scene dialogs: the aspect ratio choice and its preview, a
 * monitor's cameras edited as used and available lists and then written back, the light overview
 * table and its info line, and the actors reachable from a package item. Entries keep object
 * handles rather than pointers, so the apply steps skip cameras and lights that have gone. One
 * ISceneDialogs pointer is kept for the whole program; SetSceneDialogs stores it and SceneDialogs
 * returns it.
 */
#include "anim/scene_choices.h"

#include "anim/animation.h"
#include "app/config.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "rig/actors.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Not owned. It stays null until SetSceneDialogs installs a pointer.
ISceneDialogs* installed = nullptr;

// Lower-cases both names on every comparison, so the order ignores case. All sorts below that use
// it are stable, so names that differ only in case keep their order.
bool NameLess(const std::string& a, const std::string& b) {
    return LowerCase(a) < LowerCase(b);
}

TAnimation* AnimationOfMonitor(const TMonitor& monitor) {
    // Takes the nearest animation ancestor of the monitor. When there is none, the available list
    // stays empty.
    for (TQVXObject* o = monitor.Parent(); o; o = o->Parent())
        if (auto* a = dynamic_cast<TAnimation*>(o)) return a;
    return nullptr;
}

// The caption of the output slot: the key's text in square brackets.
std::string OutputText() {
    return "[" + KeyText(mkOutput) + "]";
}

} // namespace

ISceneDialogs* SceneDialogs() {
    return installed;
}

void SetSceneDialogs(ISceneDialogs* dialogs) {
    installed = dialogs;
}

// ---- Aspect ratio ---------------------------------------------------------------------------------------

TAspectRatioChoice::TAspectRatioChoice(const TConfig* config, double ratio) {
    if (config)
        for (const TAspectPreset& p : config->AspectPresets())
            entries_.push_back({.caption = p.listName,
                                .valueText = p.valueText,
                                .description = p.description,
                                .value = p.value});
    // The presets are sorted before the custom entry is appended, so the custom entry is always
    // last. SetCustomText depends on this through entries_.back().
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return NameLess(a.caption, b.caption); });
    entries_.push_back(
        {.caption = KeyText(mkCustom), .valueText = FloatToStrF(ratio, 2), .value = ratio, .custom = true});
    // Matches on the two-decimal text, not on the value. For example, ratio 1.7778 reads as "1.78"
    // and selects a preset whose valueText is "1.78". The loop never tests the custom entry, which
    // stays selected when nothing matches.
    const std::string wanted = FloatToStrF(ratio, 2);
    selected_ = static_cast<int>(entries_.size()) - 1;
    for (size_t i = 0; i + 1 < entries_.size(); ++i)
        if (entries_[i].valueText == wanted) {
            selected_ = static_cast<int>(i);
            break;
        }
}

void TAspectRatioChoice::Select(int index) {
    // An index out of range leaves the selection unchanged.
    if (index >= 0 && index < static_cast<int>(entries_.size())) selected_ = index;
}

void TAspectRatioChoice::SetCustomText(const std::string& text) {
    TAspectChoiceEntry& custom = entries_.back();
    custom.valueText = text;
    // The decimal comma of another habit reads as the point.
    std::string normal = text;
    std::replace(normal.begin(), normal.end(), ',', '.');
    double value = 0;
    // Text that does not parse, or that gives NaN, infinity, zero or a negative number, sets the
    // value to 0. The typed text is kept as valueText either way.
    custom.value = TryStrToFloat(Trim(normal), value) && std::isfinite(value) && value > 0 ? value : 0;
}

TPreviewRect AspectPreviewRect(double ratio, int w, int h) {
    // The negated comparison also rejects a NaN ratio.
    if (!(ratio > 0) || w <= 0 || h <= 0) return {};
    // A ratio wider than the area gives full width and a centred height of w ÷ ratio; for example,
    // ratio 2 in 400×300 gives height 200 at y 50. Any other ratio gives full height and a centred
    // width.
    if (ratio > static_cast<double>(w) / h) {
        const int rh = static_cast<int>(RoundHalfEven(w / ratio));
        return {0, (h - rh) / 2, w, rh, true};
    }
    const int rw = static_cast<int>(RoundHalfEven(ratio * h));
    return {(w - rw) / 2, 0, rw, h, true};
}

TAspectHint PictureAspectHint(int width, int height, double monitorRatio) {
    if (monitorRatio == 0 || width <= 0 || height <= 0) return {};
    const double ratio = static_cast<double>(width) / height;
    // Ratios within 0.01 of each other count as equal. The second field is true only in the
    // mismatch case.
    if (std::abs(ratio - monitorRatio) <= 0.01)
        return {KeyText(mkAspectRatio) + ": " + FloatToStrF(monitorRatio, 2), false};
    return {FormatMsg(KeyText(mkAspectRatioIsNotEqualToCurrentMonitorSetting),
                      {FloatToStrF(ratio, 2), FloatToStrF(monitorRatio, 2)}),
            true};
}

// ---- Monitor edit ---------------------------------------------------------------------------------------

TMonitorEditLists::TMonitorEditLists(TMonitor& monitor) {
    std::vector<TCamera*> shown;
    const TMonitorCameras& slots = monitor.Cameras();
    // The used list follows the slot order. A slot that is neither the output nor bound to a
    // camera is left out, so Apply deletes it.
    for (int i = 0; i < slots.Count(); ++i) {
        TMonitorCamera* slot = slots.At(i);
        if (slot->IsOutput()) {
            used_.push_back({.text = OutputText(), .output = true});
        } else if (TCamera* camera = slot->BoundCamera()) {
            used_.push_back({.text = camera->GetName(), .camera = camera->Handle()});
            shown.push_back(camera);
        }
    }
    if (TAnimation* animation = AnimationOfMonitor(monitor))
        for (const auto& [name, camera] : animation->Cameras().ListCameras(shown))
            avail_.push_back({.text = name, .camera = camera->Handle()});
    SortAvail();
}

void TMonitorEditLists::SortAvail() {
    std::stable_sort(avail_.begin(), avail_.end(),
                     [](const auto& a, const auto& b) { return NameLess(a.text, b.text); });
}

bool TMonitorEditLists::CanAddOutput() const {
    return std::none_of(used_.begin(), used_.end(), [](const auto& e) { return e.output; });
}

bool TMonitorEditLists::CanMoveUp(const std::vector<int>& sel) const {
    // Every selected row moves by one, so a selection that holds the first row cannot move up, and
    // one that holds the last row cannot move down.
    return !used_.empty() && !sel.empty() && std::find(sel.begin(), sel.end(), 0) == sel.end();
}

bool TMonitorEditLists::CanMoveDown(const std::vector<int>& sel) const {
    const int last = static_cast<int>(used_.size()) - 1;
    return !used_.empty() && !sel.empty() && std::find(sel.begin(), sel.end(), last) == sel.end();
}

void TMonitorEditLists::Add(const std::vector<int>& sel) {
    std::vector<int> sorted = sel;
    // Sorting and removing duplicates takes each row once and appends the rows in list order.
    // Indices out of range are skipped.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int i : sorted)
        if (i >= 0 && i < static_cast<int>(avail_.size())) used_.push_back(avail_[static_cast<size_t>(i)]);
    // Erases from the highest index down, so an erasure never shifts the indices still to be
    // erased.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        if (*it >= 0 && *it < static_cast<int>(avail_.size())) avail_.erase(avail_.begin() + *it);
}

void TMonitorEditLists::AddOutput() {
    if (CanAddOutput()) used_.push_back({.text = OutputText(), .output = true});
}

void TMonitorEditLists::Delete(const std::vector<int>& sel) {
    std::vector<int> sorted = sel;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (*it < 0 || *it >= static_cast<int>(used_.size())) continue;
        TMonitorEditEntry entry = used_[static_cast<size_t>(*it)];
        used_.erase(used_.begin() + *it);
        // The output entry and entries whose camera has gone are dropped rather than returned. The
        // available list is sorted again afterwards.
        if (!entry.output && entry.camera.Alive()) avail_.push_back(std::move(entry));
    }
    SortAvail();
}

std::vector<int> TMonitorEditLists::MoveUp(const std::vector<int>& sel) {
    // A move that is refused returns the selection unchanged.
    if (!CanMoveUp(sel)) return sel;
    std::vector<int> sorted = sel, moved;
    std::sort(sorted.begin(), sorted.end());
    // Ascending order lets a block of adjacent rows move together; for example, rows 2 and 3 end
    // at rows 1 and 2.
    for (int i : sorted) {
        std::swap(used_[static_cast<size_t>(i)], used_[static_cast<size_t>(i - 1)]);
        moved.push_back(i - 1);
    }
    return moved;
}

std::vector<int> TMonitorEditLists::MoveDown(const std::vector<int>& sel) {
    if (!CanMoveDown(sel)) return sel;
    std::vector<int> sorted = sel, moved;
    // Descending order does the same when moving down. Inserting at the front keeps the returned
    // indices ascending.
    std::sort(sorted.rbegin(), sorted.rend());
    for (int i : sorted) {
        std::swap(used_[static_cast<size_t>(i)], used_[static_cast<size_t>(i + 1)]);
        moved.insert(moved.begin(), i + 1);
    }
    return moved;
}

void TMonitorEditLists::Apply(TMonitor& monitor) const {
    TMonitorCameras& slots = monitor.Cameras();
    std::vector<TMonitorCamera*> order;
    for (const TMonitorEditEntry& e : used_) {
        auto* camera = e.camera.As<TCamera>();
        if (!e.output && !camera) continue; // the camera went while the dialog was open
        // order holds the slot that AddCamera returns for each kept entry, in list order; the
        // output entry passes a null camera.
        order.push_back(&slots.AddCamera(e.output ? nullptr : camera));
    }
    // Deletes every slot not in order, walking backwards so that a deletion does not shift the
    // slots still to be checked.
    for (int i = slots.Count() - 1; i >= 0; --i)
        if (std::find(order.begin(), order.end(), slots.At(i)) == order.end())
            slots.DeleteMonitorCamera(*slots.At(i));
    // Moves each slot before the slot currently at its position, which brings the slots into list
    // order.
    for (size_t i = 0; i < order.size(); ++i)
        if (slots.At(static_cast<int>(i)) != order[i])
            slots.MoveChildBefore(order[i], slots.At(static_cast<int>(i)));
    // The package is marked modified and the tree rebuilt on every Apply, even when nothing
    // changed.
    slots.MarkPackageModified();
    ManagersOf(monitor).RequestUpdate(ufRebuildTree);
}

// ---- Light overview -------------------------------------------------------------------------------------

std::vector<TLightOverviewRow> LightOverviewRows(const TLights& lights) {
    std::vector<TLightOverviewRow> rows;
    // The rows are copies. Nothing changes until ApplyLightOverview writes them back, and it skips
    // rows whose light has gone.
    for (TLight* light : lights.CollectLights())
        rows.push_back({.light = light->Handle(),
                        .name = light->GetName(),
                        .kind = light->Kind(),
                        .active = light->Active(),
                        .preview = light->RenderInPreview(),
                        .povray = light->RenderInPovray()});
    return rows;
}

int LightKindCaptionKey(uint8_t kind) {
    // Any kind other than point or spot gets the directional caption.
    switch (kind) {
    case lkPoint:
        return mkLightKindPoint;
    case lkSpot:
        return mkLightKindSpot;
    default:
        return mkLightKindDirectional;
    }
}

TLightInfoLine LightOverviewInfo(const std::vector<TLightOverviewRow>& rows, int hardwareLights) {
    // Only lights that render in the preview count.
    const auto count =
        std::to_string(std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.preview; }));
    // A negative hardware count gives the message without the available number and is never
    // flagged as too many.
    if (hardwareLights < 0) return {FormatMsg(KeyText(mkNOpenGLLightsNeeded), {count}), false};
    const bool tooMany = std::stoi(count) > hardwareLights;
    return {FormatMsg(KeyText(tooMany ? mkNOpenGLLightsNeededButOnlyNAvail : mkNOpenGLLightsUsedOfNAvail),
                      {count, std::to_string(hardwareLights)}),
            tooMany};
}

void ApplyLightOverview(const std::vector<TLightOverviewRow>& rows) {
    for (const TLightOverviewRow& row : rows)
        if (auto* light = row.light.As<TLight>()) {
            light->SetActive(row.active);
            light->SetRenderInPreview(row.preview);
            light->SetRenderInPovray(row.povray);
        }
}

// ---- Actors ---------------------------------------------------------------------------------------------

std::vector<std::pair<std::string, TActor*>> ReachableActors(const TPackageItem& from) {
    // The owning package's actors come first with no prefix. Actors of other packages follow as
    // "package:actor", and each group is sorted on its own.
    std::vector<std::pair<std::string, TActor*>> own, others;
    const TQVXPackage* current = from.OwningPackage();
    const auto collect = [](const TQVXPackage& package, const std::string& prefix, auto& into) {
        TActors* actors = ActorsOf(package);
        for (int i = 0; actors && i < actors->ChildCount(); ++i)
            if (auto* actor = dynamic_cast<TActor*>(actors->ChildAt(i)))
                into.emplace_back(prefix + actor->Name(), actor);
    };
    // An item with no owning package lists only the actors of other packages.
    if (current) collect(*current, "", own);
    // The other packages are known to the package manager only.
    if (TPackageManager* packages = ManagersOf(from).packages)
        // Library packages cannot see project packages: the library outlives every project.
        for (bool library : {true, false}) {
            if (!library && current && current->IsLibraryPackage()) continue;
            // The library group comes before the project group. The owning package and packages
            // that are closing are skipped.
            for (TQVXPackage* p : packages->Group(library).Packages())
                if (p != current && !p->Closing()) collect(*p, p->GetName() + ":", others);
        }
    else
        ReportMissingManager("package manager", "Listing the actors of other packages");
    const auto byName = [](const auto& a, const auto& b) { return NameLess(a.first, b.first); };
    std::stable_sort(own.begin(), own.end(), byName);
    std::stable_sort(others.begin(), others.end(), byName);
    own.insert(own.end(), others.begin(), others.end());
    return own;
}

} // namespace qv
