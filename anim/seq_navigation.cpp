/*
 * Computes arrow-key moves of a timeline selection and where a dragged channel lands, using only
 * the order of channels and of the actions within each channel. StepSelection sends Left/Right to
 * StepAcross and Up/Down to StepAlong. StepAcross uses NearestInTime, which breaks ties between
 * equal start times with PositionAmongEqual.
 */
#include "anim/seq_navigation.h"

#include "anim/sequences.h"

#include <cstdlib>

namespace qv {

namespace {

// A modulo that stays in [0, n) for negative i, so Wrap(-1, 3) is 2; n must not be zero, and
// callers check that first.
int Wrap(int i, int n) {
    return ((i % n) + n) % n;
}

// The action's place among the actions of its channel that share its start time.
int PositionAmongEqual(const TAniActions& actions, const TAniAction& action) {
    // Counts the earlier actions that share the start; if the action is not in the list, this
    // counts all of them.
    int k = 0;
    for (int i = 0; i < actions.Count() && actions.At(i) != &action; ++i)
        if (actions.At(i)->Offset() == action.Offset()) ++k;
    return k;
}

TAniAction* NearestInTime(const TAniActions& actions, const TAniAction& from) {
    TAniAction* best = nullptr;
    int64_t bestDistance = 0;
    for (int i = 0; i < actions.Count(); ++i) {
        TAniAction* a = actions.At(i);
        const int64_t d = std::llabs(static_cast<int64_t>(a->Offset()) - from.Offset());
        // Later actions win ties of distance: they come later in the channel.
        if (!best || d <= bestDistance) best = a, bestDistance = d;
    }
    // With a different start there is nothing to match. Example: from is second of two actions at
    // 500 (want 1) and the target has three at 500, so the loop stops on its second; with only one
    // at 500, pick is that one.
    if (!best || best->Offset() != from.Offset()) return best;
    // Among equal starts, the one at the same position (or the last of them).
    const int want = PositionAmongEqual(from.Container() ? *from.Container() : actions, from);
    TAniAction* pick = nullptr;
    int k = 0;
    for (int i = 0; i < actions.Count(); ++i)
        if (actions.At(i)->Offset() == from.Offset()) {
            pick = actions.At(i);
            if (k++ == want) break;
        }
    return pick;
}

TSeqSelection StepAcross(const TSequence& sequence, TSeqSelection from, bool forward) {
    const TChannels& channels = sequence.Channels();
    const int n = channels.Count();
    if (n == 0 || !from.channel) return from;
    const int c = Wrap(from.channel->IndexInParent() + (forward ? 1 : -1), n);
    TChannel* target = channels.At(c);
    // An empty target channel also gives a null action from NearestInTime, so only the channel is
    // selected.
    if (!from.action) return {target, nullptr};
    TAniAction* a = NearestInTime(target->Actions(), *from.action);
    return {target, a};
}

TSeqSelection StepAlong(const TSequence& sequence, TSeqSelection from, bool forward) {
    if (!from.action || !from.channel) return from;
    const TAniActions& own = from.channel->Actions();
    const int i = from.action->IndexInParent() + (forward ? 1 : -1);
    if (i >= 0 && i < own.Count()) return {from.channel, own.At(i)};
    const TChannels& channels = sequence.Channels();
    const int n = channels.Count();
    // k runs up to n, so the own channel comes round last, and a lone channel wraps to its own
    // first or last action.
    for (int k = 1; k <= n; ++k) {
        TChannel* c = channels.At(Wrap(from.channel->IndexInParent() + (forward ? k : -k), n));
        const TAniActions& actions = c->Actions();
        if (actions.Count() > 0) return {c, actions.At(forward ? 0 : actions.Count() - 1)};
    }
    return from;
}

} // namespace

TSeqSelection StepSelection(const TSequence& sequence, TSeqSelection from, TSeqStep step) {
    switch (step) {
    case TSeqStep::Left:
    case TSeqStep::Right:
        return StepAcross(sequence, from, step == TSeqStep::Right);
    case TSeqStep::Up:
    case TSeqStep::Down:
        return StepAlong(sequence, from, step == TSeqStep::Down);
    }
    return from;
}

std::optional<TChannel*> ChannelDropBefore(const TSequence& sequence, const TChannel& moved, int target,
                                           bool rightOfColumns) {
    const TChannels& channels = sequence.Channels();
    if (target < 0 || target >= channels.Count()) return std::nullopt;
    TChannel* before = channels.At(target);
    const bool toEnd = rightOfColumns && target == channels.Count() - 1;
    if (toEnd) {
        if (&moved == before) return std::nullopt;
        return nullptr;
    }
    // Dropping a channel before itself or before its own next sibling would leave the order
    // unchanged.
    if (before == &moved || before == moved.NextSibling()) return std::nullopt;
    return before;
}

} // namespace qv
