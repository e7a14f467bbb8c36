#pragma once
// The stored part of an animation's playback: the interval ("Interval") and the playback settings
// ("Playback"), each kept in a child element of the animation's element and shown in the inspector.
// The records own their fields; the playback state machine works on them and the inspector edits them.

#include "model/object_data.h"

#include <string>

namespace qv {

class TKQXMLElement;

// Enabled, StartFrame and EndFrame (−1 while unset).
class TAnimationIntervalData : public TQVXObjectData {
public:
    TAnimationIntervalData(TQVXObject* owner, TQVXObjectData* parent);
    void CreateChildren() override;
    // Reads or writes the "Interval" child of the animation's element; a missing child reads as defaults.
    void Exchange(TKQXMLElement& animation, bool loading);

    bool enabled = false;
    int32_t startFrame = -1, endFrame = -1;
};

// Sequence, OutCam, Simulate, Loop, FPS and CurFrame.
class TAnimationPlaybackData : public TQVXObjectData {
public:
    static constexpr int32_t kMinFps = 1, kMaxFps = 99;

    // `defaultFps` is the configured default (Animation/defFPS).
    TAnimationPlaybackData(TQVXObject* owner, int32_t defaultFps, TQVXObjectData* parent);
    void CreateChildren() override;
    // Reads or writes the "Playback" child of the animation's element; a missing child reads as defaults.
    // The frame rate read is held to 1..99.
    void Exchange(TKQXMLElement& animation, bool loading);
    int32_t DefaultFps() const { return defaultFps_; }

    std::string sequence, outputCam;
    bool simulate = false, loop = false;
    int32_t fps = 25;
    int32_t currentFrame = 0;

private:
    int32_t defaultFps_;
};

int32_t ClampFps(int32_t fps);

} // namespace qv
