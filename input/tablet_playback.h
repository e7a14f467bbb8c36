#pragma once
// The tablet's playback target: the linked animation's playback, held by handle so a deleted animation
// simply stops being driven.

#include "input/tablet.h"
#include "model/object_handle.h"

namespace qv {

class TAnimation;
class TAnimationPlayback;

// Runs a playback command (the joystick button commands) on a playback.
void RunPlaybackCommand(TAnimationPlayback& playback, int command);

class TAnimationTabletPlayback : public ITabletPlayback {
public:
    explicit TAnimationTabletPlayback(TAnimation* animation = nullptr);
    void Link(TAnimation* animation);
    TAnimation* Animation() const;

    int32_t FrameCount() const override;
    void SetCurrentFrame(int32_t frame) override;
    void SetSpeed(int32_t speed, bool slow) override;
    void RunCommand(int command) override;

private:
    TObjectHandle animation_;
};

} // namespace qv
