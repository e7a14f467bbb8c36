/*
 * Defines the free-hand action kind: its class record, its registration, a sample record that
 * links property rows and XML to a TFreeHandSamples, a main data record that adds that sample
 * record, and the action that reads the curve over time. Property edits go into `shown_`, pass
 * through SetLimits, and the corrected limits are copied back. On loading, the settings are read
 * before the sample text, so the text is fitted to the limits just read.
 */
#include "anim/freehand_action.h"

#include "anim/freehand_window_state.h"

#include "app/language.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/xml_document.h"
#include "model/package.h"

#include <algorithm>

namespace qv {

namespace {

const TNameRecord kFreeHandRecord{"aniActionFreeHand", mkAAFreeHandCap};

} // namespace

// Links the kind to its base class record, its caption record, the frame class of its drawing
// window and the factory for that window's state.
const TQVXClassInfo TFreeHandAniAction::kClass{.className = "TFreeHandAniAction",
                                               .base = &TGenImpAniAction::kClass,
                                               .nameRecord = &kFreeHandRecord,
                                               .windowFrameClass = "TFrmeFreeHandAniActionWindow",
                                               .windowState = &MakeFreeHandWindowState};
const TPackageItemClass TFreeHandAniAction::kItemClass{&TFreeHandAniAction::kClass, "aniActionFreeHand",
                                                       &AddPackageItemOf<TFreeHandAniAction>};

void RegisterFreeHandAction() {
    // The kind is registered with the action classes under the rank arFreeHand.
    AniActionClasses().Register(TFreeHandAniAction::kItemClass, arFreeHand);
}

// ---- Sample record ---------------------------------------------------------------------------------------

TFreeHandAniActionSamplesData::TFreeHandAniActionSamplesData(TQVXObject* owner, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, mkSampleData, parent), shown_(samples.Limits()) {}

void TFreeHandAniActionSamplesData::CreateChildren() {
    // The rows edit the copy `shown_`, not the live limits, so every edit passes through SetLimits
    // before it reaches the curve.
    AddValue(mkSegmentCount, &shown_.segments);
    AddValue(mkRoundTo, &shown_.roundTo);
    AddValue(mkRestValue, &shown_.rest);
    AddValue(mkMinValue, &shown_.min);
    AddValue(mkMaxValue, &shown_.max);
}

void TFreeHandAniActionSamplesData::ChildValueSet(int, bool) {
    // SetLimits may correct the edited values; copying the limits back makes the row show the
    // value actually in use.
    const bool corrected = samples.SetLimits(shown_);
    shown_ = samples.Limits();
    auto* action = dynamic_cast<TFreeHandAniAction*>(Owner());
    if (!action) return;
    // The package is marked modified only when a correction was made; Changed is called after
    // every edit.
    if (corrected) action->MarkPackageModified();
    action->Changed(false, false);
}

bool TFreeHandAniActionSamplesData::Exchange(TKQXMLElement& parent, bool loading) {
    // On loading, a missing "Samples" child leaves `e` null: the limits stay at their defaults and
    // the curve is reset.
    TKQXMLElement* e = loading ? parent.FindChild("Samples") : parent.FindOrAddChild("Samples");
    TFreeHandLimits l = loading ? TFreeHandLimits{} : samples.Limits();
    bool corrected = false;
    if (e) {
        // The five limits are stored as attributes, the floats with 4 decimals, the precision the
        // samples keep.
        e->ExchangeInt("segCnt", 100, false, loading, l.segments);
        e->ExchangeFloat("roundTo", 0.1, false, loading, l.roundTo, 4);
        e->ExchangeFloat("rest", 0.0, false, loading, l.rest, 4);
        e->ExchangeFloat("min", -180.0, false, loading, l.min, 4);
        e->ExchangeFloat("max", 180.0, false, loading, l.max, 4);
    }
    if (!loading) {
        // The samples are written as the element's text with no indent, wrapped at 120 characters.
        // Saving never reports a correction.
        std::string text = samples.ToText(0, false, 120);
        e->ExchangeText(false, text);
        return false;
    }
    // BeginUpdate holds back notifications until EndUpdate, so dropping the selection, setting the
    // limits and reading the text produce a single onChange.
    samples.BeginUpdate();
    samples.ClearSelection();
    corrected = samples.SetLimits(l);
    // A missing element or text leaves the curve at rest.
    if (samples.FromText(e ? e->Text() : std::string_view(), false) < 0) {
        samples.FromText({}, false);
        corrected = true;
    }
    samples.EndUpdate();
    shown_ = samples.Limits();
    return corrected;
}

// ---- Main data -------------------------------------------------------------------------------------------

void TFreeHandAniActionMainData::CreateChildren() {
    TGenImpAniActionMainData::CreateChildren();
    // The base rows come first. `sampleData_` is set only here, so Exchange relies on
    // CreateChildren having run.
    sampleData_ = &AddTyped<TFreeHandAniActionSamplesData>(Owner());
}

void TFreeHandAniActionMainData::Exchange(TKQXMLElement& e, bool loading) {
    TGenImpAniActionMainData::Exchange(e, loading);
    // A corrected limit or an unreadable curve marks the loaded data as repaired.
    if (sampleData_->Exchange(e, loading)) MarkRepaired();
}

// ---- The action ------------------------------------------------------------------------------------------

TFreeHandAniAction::TFreeHandAniAction() = default;

// "Edit" opens the drawing window, as a double click on the action does.
void TFreeHandAniAction::AfterCreate2() {
    TGenKind<TFreeHandAniActionMainData>::AfterCreate2();
    // The command captures the handle, not `this`, so once the handle no longer yields a free-hand
    // action, choosing the command does nothing.
    TObjectHandle self = Handle();
    AddCommand({.captionKey = mkObjActEdit,
                .handler =
                    [self](IWorkspace* workspace) {
                        if (auto* action = self.As<TFreeHandAniAction>()) action->ShowWindow(workspace);
                    },
                .image = "RC_24_GENEDIT"});
}

void TFreeHandAniAction::ConfigureFlags(TGenImpFields& f) {
    // The action has a target, a duration and a relative switch, a default duration of 500 ms with
    // a minimum of 1 ms, and no value commands.
    f.target = f.duration = f.relative = true;
    f.defaultDuration = 500;
    f.minDuration = 1;
    f.reorderOnDurationChange = true;
    offersValueCommands_ = false;
}

double TFreeHandAniAction::CurveAt(double elapsed) const {
    // A duration below 1 is treated as 1, so ValueAt never gets zero. The elapsed time is capped
    // at the duration, holding the last sample. Example: duration 500 and elapsed 800 give
    // ValueAt(500, 500), the last sample.
    const double d = std::max(Gen().duration, int32_t{1});
    return Samples().ValueAt(std::min(elapsed, d), d);
}

void TFreeHandAniAction::Compute(int32_t, double t) {
    const TGenImpAniActionMainData& g = Gen();
    // Without a target the previous result is kept.
    if (!g.target) return;
    // In relative mode the curve is an offset on the current value. Example: curve 30 and current
    // 10 give 40.
    result_.analogue = CurveAt(Elapsed(t)) + (g.relative ? Current() : 0.0);
}

void TFreeHandAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    // The base lines come first, then duration in ms, the relative flag and the target path.
    TCustomGenImpAniAction::GetInfoLines(lines);
    const TGenImpAniActionMainData& g = Gen();
    lines.push_back({KeyText(mkDuration), IntToStr(g.duration) + "ms"});
    lines.push_back({KeyText(mkRelative), g.relative ? "true" : "false"});
    lines.push_back({KeyText(mkTarget), g.targetPath});
}

} // namespace qv
