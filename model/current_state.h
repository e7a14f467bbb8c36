#pragma once
// The current frame and the current values are where playback (or stepping, or scrubbing) left them. The
// package file stores them, but watching an animation changes nothing the user would save: while a
// package compares itself with its saved file, a TKeepCurrentState is alive and the writers of that state
// leave the document's copy as it is. A save writes the state as always.

namespace qv {

class TKeepCurrentState {
public:
    TKeepCurrentState();
    ~TKeepCurrentState();
    TKeepCurrentState(const TKeepCurrentState&) = delete;
    TKeepCurrentState& operator=(const TKeepCurrentState&) = delete;
};

// True while a TKeepCurrentState is alive in this thread: current frames and values are not written.
bool KeepingCurrentState();

} // namespace qv
