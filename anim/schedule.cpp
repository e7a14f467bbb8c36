/*
 * Flattens a main sequence, and the sequences its references reach, into one list of schedule
 * entries, and evaluates the active ones at a time. Build expands every channel through Expand,
 * which sizes each sequence reference with AddSeqRef and refuses a cycle. It then sorts the
 * entries by start, channel ordinal and position and remaps the parent indexes. EvaluateAt
 * rebuilds when dirty, snapshots every registered element's value and applies the active entries
 * in order. An ended calculating entry is recomputed at its end time, from the start snapshot or a
 * replay, and ActivateChain keeps the maps of one chain of enclosing references linked at a time.
 */
#include "anim/schedule.h"

#include "anim/element_registry.h"
#include "anim/sequences.h"

#include <algorithm>
#include <numeric>

namespace qv {

namespace {

// The entry's span: its own duration, or the rest of the sequence that holds it.
int32_t EntryDuration(const TAniAction& a, const TSequence& sequence) {
    // For a sequence of length 100, an entry at offset 30 with no duration, or a duration of -1,
    // spans 70.
    if (a.HasDuration() && a.Duration() != -1) return a.Duration();
    return sequence.Length() - a.Offset();
}

} // namespace

// Setting dirty_ makes the next EvaluateAt rebuild the schedule.
void TAniSchedule::Clear() {
    entries_.clear();
    active_.clear();
    entryAccess_.clear();
    calculating_.clear();
    access_.clear();
    dirty_ = true;
}

// A null main sequence gives an empty schedule and counts as success. The stack starts with main,
// so a reference back to main is caught as circular.
bool TAniSchedule::Build(TSequence* main) {
    entries_.clear();
    if (!main) {
        dirty_ = false;
        return true;
    }
    std::vector<TSequence*> stack{main};
    int channelCounter = 0;
    if (!Expand(*main, 0, main->Length(), -1, stack, channelCounter)) {
        // Nothing of a circular schedule is evaluated; it is tried again at the next evaluation.
        entries_.clear();
        // dirty_ is left as it was, so a schedule found dirty by EvaluateAt stays dirty.
        return false;
    }
    // Sorted by start, then channel ordinal, then position; parents follow their entries' new places.
    std::vector<int> order(entries_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const TScheduleEntry &x = entries_[static_cast<size_t>(a)], &y = entries_[static_cast<size_t>(b)];
        if (x.start != y.start) return x.start < y.start;
        if (x.channelOrdinal != y.channelOrdinal) return x.channelOrdinal < y.channelOrdinal;
        return x.indexInChannel < y.indexInChannel;
    });
    // newIndex inverts order: for order [2, 0, 1], newIndex[2] = 0, newIndex[0] = 1 and
    // newIndex[1] = 2. Every channel gets its own ordinal, even across recursion, so ordinal and
    // position never tie.
    std::vector<int> newIndex(entries_.size());
    for (size_t i = 0; i < order.size(); ++i)
        newIndex[static_cast<size_t>(order[i])] = static_cast<int>(i);
    std::vector<TScheduleEntry> sorted;
    sorted.reserve(entries_.size());
    for (int old : order) {
        TScheduleEntry e = entries_[static_cast<size_t>(old)];
        if (e.parent >= 0) e.parent = newIndex[static_cast<size_t>(e.parent)];
        // mapChain is reset to the remapped parent, because the value Expand stored still holds
        // the old index.
        e.mapChain = e.parent;
        sorted.push_back(e);
    }
    entries_ = std::move(sorted);
    // These per-entry tables are derived again after every successful build, and entryAccess_ gets
    // one empty record per entry.
    hasSequenceRefs_ = false;
    calculating_.assign(entries_.size(), 0);
    for (size_t i = 0; i < entries_.size(); ++i) {
        hasSequenceRefs_ = hasSequenceRefs_ || entries_[i].isSequenceRef;
        calculating_[i] = entries_[i].action->EvalKind() == aekCalculating;
    }
    entryAccess_.assign(entries_.size(), {});
    dirty_ = false;
    return true;
}

// Each channel's qualifying actions are appended first. Only that channel's new range is then
// scanned for sequence references, each of which recurses and appends its own entries after the
// range. parent is the index of the enclosing reference entry, or -1 at the top level.
bool TAniSchedule::Expand(TSequence& sequence, int32_t base, int32_t limit, int parent,
                          std::vector<TSequence*>& stack, int& channelCounter) {
    TChannels& channels = sequence.Channels();
    for (int c = 0; c < channels.Count(); ++c) {
        const TAniActions& actions = channels.At(c)->Actions();
        const size_t first = entries_.size();
        int index = 0;
        for (int i = 0; i < actions.Count(); ++i) {
            TAniAction* a = actions.At(i);
            // An action starting exactly at the limit is kept; only one starting beyond it is
            // skipped.
            if (!a->IsActive() || a->Offset() > limit) continue;
            entries_.push_back({.parent = parent,
                                .action = a,
                                .duration = EntryDuration(*a, sequence),
                                .offset = a->Offset(),
                                .start = base + a->Offset(),
                                .indexInChannel = index++,
                                .channelOrdinal = channelCounter,
                                .isSequenceRef = a->EvalKind() == aekSequenceRef,
                                .mapChain = parent});
        }
        ++channelCounter;
        const size_t end = entries_.size();
        for (size_t k = first; k < end; ++k) {
            if (!entries_[k].isSequenceRef) continue;
            TAniSeqRefInfo info;
            entries_[k].action->GetSequenceReference(info);
            // A reference naming no sequence spans its own duration, or, for -1, the rest of the
            // limit.
            if (!info.sequence) {
                entries_[k].duration = info.duration == -1 ? limit - entries_[k].offset : info.duration;
                continue;
            }
            // The sequence is already open further up the stack of references, which makes a
            // cycle. onCircular is called only once, because neither Build nor Clear resets
            // circularReported_.
            if (std::find(stack.begin(), stack.end(), info.sequence) != stack.end()) {
                if (onCircular && !circularReported_) onCircular(info.sequence->GetName());
                circularReported_ = true;
                return false;
            }
            AddSeqRef(static_cast<int>(k), *info.sequence, info, limit);
            // A copy is taken because the recursive Expand appends to entries_, which may
            // reallocate it and would leave a reference dangling.
            const TScheduleEntry e = entries_[k];
            stack.push_back(info.sequence);
            bool ok = true;
            // A repeating reference is expanded once per repetition, each with its own base. For a
            // start of 10, a duration of 25 and a repeat length of 10, the bases are 10, 20 and
            // 30.
            if (e.repeatLength > 0) {
                for (int32_t b = e.start; ok && b < e.start + e.duration; b += e.repeatLength)
                    ok =
                        Expand(*info.sequence, b, e.repeatLength, static_cast<int>(k), stack, channelCounter);
            } else {
                ok = Expand(*info.sequence, e.start, e.duration, static_cast<int>(k), stack, channelCounter);
            }
            stack.pop_back();
            if (!ok) return false;
        }
    }
    return true;
}

// A non-stop sequence spans its given duration, or the parent's remaining span after the offset. A
// repeating one repeats every referenced length over the given duration, or the whole parent
// limit. Any other is capped at its own length: a 40-long sequence given 60 spans 40.
void TAniSchedule::AddSeqRef(int index, TSequence& referenced, const TAniSeqRefInfo& info,
                             int32_t parentLimit) {
    TScheduleEntry& e = entries_[static_cast<size_t>(index)];
    if (referenced.NonStop()) {
        e.duration = info.duration == -1 ? parentLimit - e.offset : info.duration;
    } else if (info.repeat) {
        e.repeatLength = referenced.Length();
        e.duration = info.duration == -1 ? parentLimit : info.duration;
    } else {
        e.duration = info.duration == -1 ? referenced.Length() : std::min(info.duration, referenced.Length());
    }
}

// ---- Evaluation -----------------------------------------------------------------------------------------

void TAniSchedule::SaveValues(std::vector<double>& ana, std::vector<char>& bin) const {
    // The outputs are resized to the element counts, and binary values are stored as chars.
    ana.resize(ana_.size());
    bin.resize(bin_.size());
    for (size_t i = 0; i < ana_.size(); ++i)
        ana[i] = ana_[i]->Value();
    for (size_t i = 0; i < bin_.size(); ++i)
        bin[i] = bin_[i]->Value();
}

// The elements' own storage is put back as it was: no range check, no driven flags.
void TAniSchedule::LoadValues(const std::vector<double>& ana, const std::vector<char>& bin) const {
    // Both vectors must be at least as long as the element lists, since nothing checks the sizes.
    for (size_t i = ana_.size(); i-- > 0;)
        ana_[i]->SetValue(ana[i]);
    for (size_t i = bin_.size(); i-- > 0;)
        bin_[i]->SetValue(bin[i] != 0);
}

// The old chain is unlinked from the innermost entry outwards, then the new one is linked from the
// outermost entry inwards. A chain of -1, for a top-level entry, only unlinks.
void TAniSchedule::ActivateChain(int entry) {
    const int chain = entries_[static_cast<size_t>(entry)].mapChain;
    if (chain == activeChain_) return;
    for (int p = activeChain_; p >= 0; p = entries_[static_cast<size_t>(p)].parent)
        entries_[static_cast<size_t>(p)].action->UnlinkMaps();
    std::vector<int> outerFirst;
    for (int p = chain; p >= 0; p = entries_[static_cast<size_t>(p)].parent)
        outerFirst.push_back(p);
    for (auto it = outerFirst.rbegin(); it != outerFirst.rend(); ++it)
        entries_[static_cast<size_t>(*it)].action->LinkMaps();
    activeChain_ = chain;
}

void TAniSchedule::Apply(size_t position, double t) {
    const int index = active_[position].entry;
    const TScheduleEntry& e = entries_[static_cast<size_t>(index)];
    TAniAction& a = *e.action;
    a.SetEvaluationHost(host_);
    // The time is made local to the sequence that holds the entry. For a start of 50 and an offset
    // of 20, that sequence began at 30, so t = 45 gives 15.
    const double local = t - (e.start - e.offset);
    if (a.EvalKind() == aekCalculating) {
        // A calculating action whose clipped time differs from the requested one has ended, so its
        // result is frozen at its end.
        if (const double clipped = a.ClipTime(local); clipped != local) {
            // Ended: its result is the one at its end, from the start values and the actions before it.
            if (!literal_ && memoised_[position]) {
                a.SetResult(memo_[position]);
            } else {
                const double end = (e.start - e.offset) + clipped;
                if (!literal_ && ReplayDependencies(position, end)) {
                    ActivateChain(index);
                    a.Compute(e.duration, clipped);
                    RestoreTouched();
                } else {
                    std::vector<double> ana;
                    std::vector<char> bin;
                    SaveValues(ana, bin);
                    LoadValues(startAna_, startBin_);
                    for (size_t k = 0; k < position; ++k)
                        Apply(k, end);
                    ActivateChain(index);
                    a.Compute(e.duration, clipped);
                    LoadValues(ana, bin);
                }
                memo_[position] = a.Result();
                memoised_[position] = 1;
            }
            a.WriteOutput();
            return;
        }
    }
    ActivateChain(index);
    a.Compute(e.duration, local);
    a.WriteOutput();
}

// A failed build returns without evaluating anything. The element lists are collected again and
// the start values snapshotted on every call, before any entry is applied.
void TAniSchedule::EvaluateAt(double t, TSequence* main, TElementRegistry& registry, bool literal,
                              IAniElmHost* host) {
    if (dirty_ && !Build(main)) return;
    host_ = host;
    CollectActive(t);
    accessReady_ = false;
    ana_.clear();
    bin_.clear();
    for (const TElementRegistry::TEntry& r : registry.Analogue())
        ana_.push_back(static_cast<TAniElmAna*>(r.element));
    for (const TElementRegistry::TEntry& r : registry.Binary())
        bin_.push_back(static_cast<TAniElmBin*>(r.element));
    SaveValues(startAna_, startBin_);
    literal_ = literal;
    memoised_.assign(active_.size(), 0);
    memo_.assign(active_.size(), {});
    activeChain_ = -1;
    for (size_t i = 0; i < active_.size(); ++i)
        Apply(i, t);
    // Whatever chain the last entry left linked is unlinked, so no maps stay linked between
    // evaluations.
    for (int p = activeChain_; p >= 0; p = entries_[static_cast<size_t>(p)].parent)
        entries_[static_cast<size_t>(p)].action->UnlinkMaps();
    activeChain_ = -1;
    startAna_.clear();
    startBin_.clear();
}

} // namespace qv
