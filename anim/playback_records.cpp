#include "anim/playback_records.h"

#include "app/message_keys.h"
#include "foundation/xml_document.h"
#include "model/current_state.h"

#include <algorithm>
#include <functional>

namespace qv {

namespace {

// Loading reads a missing child as an empty element (so every attribute takes its default); saving
// creates the child and drops it again when nothing but defaults was written.
void ExchangeChild(TKQXMLElement& parent, const char* name, bool loading,
                   const std::function<void(TKQXMLElement&)>& exchange) {
    if (loading) {
        TKQXMLElement* stored = parent.FindChild(name);
        TKQXMLElement none(name);
        exchange(stored ? *stored : none);
        return;
    }
    TKQXMLElement* child = parent.FindOrAddChild(name);
    exchange(*child);
    if (child->IsEmpty()) parent.Remove(child);
}

} // namespace

int32_t ClampFps(int32_t fps) {
    return std::clamp(fps, TAnimationPlaybackData::kMinFps, TAnimationPlaybackData::kMaxFps);
}

TAnimationIntervalData::TAnimationIntervalData(TQVXObject* owner, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, mkInterval, parent) {}

void TAnimationIntervalData::CreateChildren() {
    AddValue(mkEnabled, &enabled);
    AddValue(mkStartFrame, &startFrame);
    AddValue(mkEndFrame, &endFrame);
}

void TAnimationIntervalData::Exchange(TKQXMLElement& animation, bool loading) {
    ExchangeChild(animation, "Interval", loading, [&](TKQXMLElement& e) {
        e.ExchangeBool("enabled", false, true, loading, enabled);
        e.ExchangeInt("startFrame", -1, true, loading, startFrame);
        e.ExchangeInt("endFrame", -1, true, loading, endFrame);
    });
}

TAnimationPlaybackData::TAnimationPlaybackData(TQVXObject* owner, int32_t defaultFps, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, mkPlayback, parent), fps(ClampFps(defaultFps)),
      defaultFps_(ClampFps(defaultFps)) {}

void TAnimationPlaybackData::CreateChildren() {
    AddValue(mkSequence, &sequence);
    AddValue(mkOutCam, &outputCam);
    AddValue(mkSimulate, &simulate);
    AddValue(mkLoop, &loop);
    AddValue(mkFPS, &fps);
    AddValue(mkCurFrame, &currentFrame);
}

void TAnimationPlaybackData::Exchange(TKQXMLElement& animation, bool loading) {
    ExchangeChild(animation, "Playback", loading, [&](TKQXMLElement& e) {
        e.ExchangeStr("sequence", "", true, loading, sequence);
        e.ExchangeStr("outputCam", "", true, loading, outputCam);
        e.ExchangeBool("simulate", false, true, loading, simulate);
        e.ExchangeBool("loop", false, true, loading, loop);
        e.ExchangeInt("fps", defaultFps_, false, loading, fps);
        // Where playback stands is no change of its own (current_state.h).
        if (loading || !KeepingCurrentState()) e.ExchangeInt("currentFrame", 0, true, loading, currentFrame);
        // Written even when it equals the default: the default is a setting and may change.
        if (loading) fps = ClampFps(fps);
    });
}

} // namespace qv
