// The schedule's per-frame work outside the actions' own formulas: the active list in evaluation order,
// and the replay of an ended calculating action restricted to the actions its inputs depend on.
//
// An ended calculating action is computed at its end from the start values after every action before it
// was applied again at that end. When every one of those actions declares what it reads and writes
// (PlainAccess), only the last writer of each element read (and, transitively, the last writers of what
// those read) can change the result: actions that reuse their end result read nothing. Running just
// those, in order, from the start values gives the same inputs and so the same result, at a cost that no
// longer grows with every action before it.

#include "anim/schedule.h"

#include "anim/ani_elements.h"

#include <algorithm>

namespace qv {

void TAniSchedule::CollectActive(double t) {
    // The entries are sorted by start, channel ordinal and position, so the ordinary ones are already
    // in evaluation order; calculating ones sort by their end (or `t` while running) and are merged in.
    active_.clear();
    std::vector<TActive>& calculating = calcActive_;
    calculating.clear();
    for (size_t i = 0; i < entries_.size(); ++i) {
        const TScheduleEntry& e = entries_[i];
        if (e.start > t) break;
        if (e.isSequenceRef) continue;
        if (calculating_[i])
            calculating.push_back(
                {static_cast<int>(i), std::min(static_cast<double>(e.start) + e.duration, t)});
        else
            active_.push_back({static_cast<int>(i), static_cast<double>(e.start)});
    }
    if (calculating.empty()) return;
    auto before = [&](const TActive& a, const TActive& b) {
        if (a.sortTime != b.sortTime) return a.sortTime < b.sortTime;
        const TScheduleEntry &x = entries_[static_cast<size_t>(a.entry)],
                             &y = entries_[static_cast<size_t>(b.entry)];
        if (x.channelOrdinal != y.channelOrdinal) return x.channelOrdinal < y.channelOrdinal;
        return x.indexInChannel < y.indexInChannel;
    };
    // Ended ones keep their order from frame to frame, and actions of one length end in the order they
    // start: mostly there is nothing to sort.
    if (!std::is_sorted(calculating.begin(), calculating.end(), before))
        std::sort(calculating.begin(), calculating.end(), before);
    const size_t ordinary = active_.size();
    active_.insert(active_.end(), calculating.begin(), calculating.end());
    std::inplace_merge(active_.begin(), active_.begin() + static_cast<std::ptrdiff_t>(ordinary),
                       active_.end(), before);
}

bool TAniSchedule::EndedAt(size_t position, double end) const {
    const int index = active_[position].entry;
    if (!calculating_[static_cast<size_t>(index)]) return false;
    const TScheduleEntry& e = entries_[static_cast<size_t>(index)];
    const double local = end - (e.start - e.offset);
    return e.action->ClipTime(local) != local;
}

void TAniSchedule::PrepareAccess() {
    accessReady_ = true;
    // The element slots: the registry's analogue elements, then its binary ones.
    const size_t count = ana_.size() + bin_.size();
    bool same = slots_.size() == count;
    for (size_t i = 0; same && i < ana_.size(); ++i)
        same = slots_[i] == ana_[i];
    for (size_t i = 0; same && i < bin_.size(); ++i)
        same = slots_[ana_.size() + i] == bin_[i];
    if (!same) {
        slots_.assign(ana_.begin(), ana_.end());
        slots_.insert(slots_.end(), bin_.begin(), bin_.end());
        slotOf_.clear();
        for (size_t i = 0; i < slots_.size(); ++i)
            slotOf_[slots_[i]] = static_cast<int>(i);
        for (TCachedAccess& c : entryAccess_)
            c.valid = false;
        slotMark_.assign(slots_.size(), 0);
    }
    auto slotOf = [&](const TAniElm* element, bool& known) {
        if (!element) return -1;
        const auto it = slotOf_.find(element);
        if (it == slotOf_.end()) {
            known = false;
            return -1;
        }
        return it->second;
    };
    // Each active action's slots; an element outside the registry makes the action one that may touch
    // anything (its values are not put back by a replay).
    access_.resize(active_.size());
    firstOpaque_ = hasSequenceRefs_ ? 0 : active_.size();
    for (size_t p = 0; p < active_.size() && p < firstOpaque_; ++p) {
        TCachedAccess& cached = entryAccess_[static_cast<size_t>(active_[p].entry)];
        TAniElm* written = nullptr;
        TAniElm* read[3] = {};
        TAccess& access = access_[p];
        if (!entries_[static_cast<size_t>(active_[p].entry)].action->PlainAccess(written, read)) {
            access = {};
        } else if (cached.valid && cached.written == written && std::equal(read, read + 3, cached.read)) {
            access = cached.access;
        } else {
            bool known = true;
            access.written = slotOf(written, known);
            for (size_t i = 0; i < 3; ++i)
                access.read[i] = slotOf(read[i], known);
            access.plain = known;
            cached = {
                .written = written, .read = {read[0], read[1], read[2]}, .access = access, .valid = true};
        }
        if (!access.plain) firstOpaque_ = p;
    }
    // The writers of each slot, in active order.
    writerStart_.assign(slots_.size() + 1, 0);
    for (size_t p = 0; p < firstOpaque_; ++p)
        if (access_[p].written >= 0) ++writerStart_[static_cast<size_t>(access_[p].written) + 1];
    for (size_t s = 0; s < slots_.size(); ++s)
        writerStart_[s + 1] += writerStart_[s];
    writers_.resize(static_cast<size_t>(writerStart_.back()));
    std::vector<int>& fill = work2_;
    fill.assign(writerStart_.begin(), writerStart_.end() - 1);
    for (size_t p = 0; p < firstOpaque_; ++p)
        if (const int w = access_[p].written; w >= 0)
            writers_[static_cast<size_t>(fill[static_cast<size_t>(w)]++)] = static_cast<int>(p);
    if (positionMark_.size() < active_.size()) positionMark_.resize(active_.size(), 0);
}

bool TAniSchedule::ReplayDependencies(size_t position, double end) {
    if (!accessReady_) PrepareAccess();
    // Every action before this one, and this one, must tell what it touches.
    if (position >= firstOpaque_) return false;
    if (++mark_ == 0) {
        std::fill(positionMark_.begin(), positionMark_.end(), 0);
        std::fill(slotMark_.begin(), slotMark_.end(), 0);
        mark_ = 1;
    }
    slice_.clear();
    touched_.clear();
    work_.clear();
    for (const int r : access_[position].read)
        if (r >= 0) work_.push_back({r, position});
    while (!work_.empty()) {
        const TNeed need = work_.back();
        work_.pop_back();
        const auto slot = static_cast<size_t>(need.slot);
        if (slotMark_[slot] != mark_) {
            slotMark_[slot] = mark_;
            touched_.push_back(need.slot);
        }
        // The last writer of the slot before the reading action; none: the start value is read.
        const auto first = writers_.begin() + writerStart_[slot],
                   last = writers_.begin() + writerStart_[slot + 1];
        const auto it = std::lower_bound(first, last, static_cast<int>(need.before));
        if (it == first) continue;
        const auto k = static_cast<size_t>(*(it - 1));
        if (positionMark_[k] == mark_) continue;
        positionMark_[k] = mark_;
        slice_.push_back(k);
        if (EndedAt(k, end)) {
            // Its end result is reused and reads nothing; one not computed yet cannot be told here.
            if (!memoised_[k]) return false;
            continue;
        }
        for (const int r : access_[k].read)
            if (r >= 0) work_.push_back({r, k});
    }
    // The touched elements' values are put aside, they take the start values, and the actions run.
    const size_t analogue = ana_.size();
    touchedAna_.resize(touched_.size());
    touchedBin_.resize(touched_.size());
    for (size_t i = 0; i < touched_.size(); ++i) {
        const auto s = static_cast<size_t>(touched_[i]);
        if (s < analogue) {
            touchedAna_[i] = ana_[s]->Value();
            ana_[s]->SetValue(startAna_[s]);
        } else {
            touchedBin_[i] = bin_[s - analogue]->Value();
            bin_[s - analogue]->SetValue(startBin_[s - analogue] != 0);
        }
    }
    std::sort(slice_.begin(), slice_.end());
    for (const size_t k : slice_)
        Apply(k, end);
    return true;
}

void TAniSchedule::RestoreTouched() {
    const size_t analogue = ana_.size();
    for (size_t i = touched_.size(); i-- > 0;) {
        const auto s = static_cast<size_t>(touched_[i]);
        if (s < analogue)
            ana_[s]->SetValue(touchedAna_[i]);
        else
            bin_[s - analogue]->SetValue(touchedBin_[i] != 0);
    }
}

} // namespace qv
