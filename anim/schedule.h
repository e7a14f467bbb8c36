#pragma once
// The evaluation order of an animation and the evaluation of one point in time. The schedule lists every
// active action reachable from the main sequence (through sequence references, each referenced sequence
// expanded at its own base time), sorted by start. Evaluating time t applies, in order of sort time,
// channel ordinal and position in the channel, every action that started at or before t. A calculating
// action that has ended is computed at its end time from the values the evaluation started with, after
// the actions before it were applied again at that time.

#include "anim/ani_actions.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

class TAniElm;
class TElementRegistry;

struct TScheduleEntry {
    int parent = -1; // the sequence-reference entry it was reached through
    TAniAction* action = nullptr;
    int32_t duration = 0, offset = 0, start = 0;
    int indexInChannel = 0, channelOrdinal = 0;
    bool isSequenceRef = false;
    int mapChain = -1; // the parent entry; entries with the same parent share the chain
    int32_t repeatLength = 0;
    double sortTime = 0.0;
};

class TAniSchedule {
public:
    // Told the name of a sequence that refers to itself through others; once per change.
    std::function<void(const std::string& sequenceName)> onCircular;

    // A change to sequences, channels or actions; a circular reference is reported again.
    void MarkDirty() {
        dirty_ = true;
        circularReported_ = false;
    }
    bool Dirty() const { return dirty_; }
    // Builds when dirty; false (and an empty schedule) on a circular reference.
    bool Build(TSequence* main);
    const std::vector<TScheduleEntry>& Entries() const { return entries_; }

    // Applies every action due at `t` ms. `literal` replays ended calculating actions without reuse, as
    // the plain rule says; the default reuses each one's end result within the evaluation.
    // `host` is the animation that evaluates (the actions write through it).
    void EvaluateAt(double t, TSequence* main, TElementRegistry& registry, bool literal = false,
                    IAniElmHost* host = nullptr);
    // Forgets the actions (the animation is going).
    void Clear();

private:
    struct TActive {
        int entry;
        double sortTime;
    };
    bool Expand(TSequence& sequence, int32_t base, int32_t limit, int parent, std::vector<TSequence*>& stack,
                int& channelCounter);
    void AddSeqRef(int index, TSequence& referenced, const TAniSeqRefInfo& info, int32_t parentLimit);
    void Apply(size_t position, double t);
    void ActivateChain(int entry);
    void SaveValues(std::vector<double>& ana, std::vector<char>& bin) const;
    void LoadValues(const std::vector<double>& ana, const std::vector<char>& bin) const;
    // The active list of time `t` in evaluation order (schedule_replay.cpp).
    void CollectActive(double t);
    // Replays, for the ended calculating action at `position`, only the actions before it that its
    // inputs depend on, at `end`, from the start values; false when that cannot be told (an action that
    // may touch anything comes first), and nothing was changed (schedule_replay.cpp).
    bool ReplayDependencies(size_t position, double end);
    void RestoreTouched();
    void PrepareAccess();
    bool EndedAt(size_t position, double end) const;

    std::vector<TScheduleEntry> entries_;
    bool dirty_ = true, circularReported_ = false;
    // Evaluation state.
    std::vector<class TAniElmAna*> ana_;
    std::vector<class TAniElmBin*> bin_;
    std::vector<TActive> active_;
    std::vector<double> startAna_;
    std::vector<char> startBin_;
    // The replay of dependencies: per active position the element slots (analogue elements first, then
    // binary ones) it writes and reads, the positions writing each slot, and the scratch of one replay.
    struct TAccess {
        int written = -1;
        int read[3] = {-1, -1, -1};
        bool plain = false;
    };
    struct TCachedAccess {
        TAniElm* written = nullptr;
        TAniElm* read[3] = {};
        TAccess access;
        bool valid = false;
    };
    struct TNeed {
        int slot;
        size_t before;
    };
    bool accessReady_ = false, hasSequenceRefs_ = false;
    size_t firstOpaque_ = 0;
    std::vector<TAniElm*> slots_;
    std::unordered_map<const TAniElm*, int> slotOf_;
    std::vector<TCachedAccess> entryAccess_; // per entry, kept while the elements stay
    std::vector<TAccess> access_;            // per active position
    std::vector<int> writerStart_, writers_;
    std::vector<unsigned> positionMark_, slotMark_;
    unsigned mark_ = 0;
    std::vector<size_t> slice_;
    std::vector<int> touched_;
    std::vector<double> touchedAna_;
    std::vector<char> touchedBin_;
    std::vector<TNeed> work_;
    std::vector<int> work2_;
    std::vector<TActive> calcActive_;
    std::vector<int> calculating_; // per entry: 1 for calculating actions
    std::vector<char> memoised_;
    std::vector<TAniResult> memo_;
    bool literal_ = false;
    IAniElmHost* host_ = nullptr;
    int activeChain_ = -1;
};

} // namespace qv
