#pragma once
// Moving the selection of a sequence's timeline with the arrow keys, and where a dragged channel lands.
// Both work on the sequence itself (channels and their actions in order), not on pixels.

#include <optional>

namespace qv {

class TAniAction;
class TChannel;
class TSequence;

// A selected action always implies its channel.
struct TSeqSelection {
    TChannel* channel = nullptr;
    TAniAction* action = nullptr;
};

enum class TSeqStep { Left, Right, Up, Down };

// Left/Right: the neighbouring channel (wrapping); from an action, the action of that channel nearest
// in start time (ties: the later one; equal starts: the same position among them), or the channel when
// it has none. Up/Down (actions only): the previous or next action, continuing in the neighbouring
// channels (wrapping). Returns the selection unchanged when nothing fits.
TSeqSelection StepSelection(const TSequence& sequence, TSeqSelection from, TSeqStep step);

// Where a channel dragged onto column `target` goes: before the target's channel; to the end (none)
// when dropped right of all columns onto the last one. Nothing (nullopt) when that is where it is.
std::optional<TChannel*> ChannelDropBefore(const TSequence& sequence, const TChannel& moved, int target,
                                           bool rightOfColumns);

} // namespace qv
