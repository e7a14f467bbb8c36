/*
 * Turns joystick-style command numbers into calls on an animation's playback, and adapts the
 * linked animation to ITabletPlayback. The animation is held by handle and looked up on every
 * call. When the handle no longer yields a TAnimation, the frame count is 0 and the setters and
 * commands do nothing.
 */
#include "input/tablet_playback.h"

#include "anim/animation.h"
#include "anim/playback.h"
#include "input/joystick_profile.h"

namespace qv {

void RunPlaybackCommand(TAnimationPlayback& p, int command) {
    switch (command) {
    case jcNone:
        return;
    case jcNextFrame:
        p.StepFrames(1);
        return;
    case jcPrevFrame:
        p.StepFrames(-1);
        return;
    case jcIntStart:
        // The interval ends are taken from the current frame.
        p.SetIntervalStart(p.CurrentFrame());
        return;
    case jcIntEnd:
        p.SetIntervalEnd(p.CurrentFrame());
        return;
    case jcIntClear:
        p.SetInterval(-1, -1);
        return;
    case jcIntEnabled:
        // Enabling the interval, loop and simulate are toggles: each press inverts the current
        // setting.
        p.SetIntervalEnabled(!p.IntervalEnabled());
        return;
    case jcLoop:
        p.SetLoop(!p.Loop());
        return;
    case jcSim:
        p.SetSimulate(!p.Simulate());
        return;
    default:
        // Commands from jcStop to jcLast select modes numbered from 0 in that order; any other
        // number is ignored.
        if (command >= jcStop && command <= jcLast) p.SetMode(command - jcStop);
    }
}

TAnimationTabletPlayback::TAnimationTabletPlayback(TAnimation* animation) : animation_(animation) {}

void TAnimationTabletPlayback::Link(TAnimation* animation) {
    animation_ = TObjectHandle(animation);
}

TAnimation* TAnimationTabletPlayback::Animation() const {
    return animation_.As<TAnimation>();
}

int32_t TAnimationTabletPlayback::FrameCount() const {
    TAnimation* a = Animation();
    return a ? a->Playback().FrameCount() : 0;
}

void TAnimationTabletPlayback::SetCurrentFrame(int32_t frame) {
    if (TAnimation* a = Animation()) a->Playback().SetCurrentFrame(frame);
}

void TAnimationTabletPlayback::SetSpeed(int32_t speed, bool slow) {
    if (TAnimation* a = Animation()) a->Playback().SetSpeed(speed, slow);
}

void TAnimationTabletPlayback::RunCommand(int command) {
    if (TAnimation* a = Animation()) RunPlaybackCommand(a->Playback(), command);
}

} // namespace qv
