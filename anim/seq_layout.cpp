/*
 * Lays out a sequence as a vertical time chart: a column per channel, rows at action start times,
 * and grid steps of step_ milliseconds between them. Build resets all state, then runs its stages
 * in the order each needs: rows before extent_, both before the entries, and entries before label
 * hiding and bar ends. Entries are kept as runs: a step run stands for count entries spaced step_
 * apart in time and kStepHeight apart in y, and any other run is a single mark. The queries
 * binary-search runs_, which relies on runs being added in rising time and y.
 */
#include "anim/seq_layout.h"

#include "anim/sequences.h"
#include "foundation/numconv.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

int32_t ClampTimeStep(int32_t ms) {
    return std::clamp(ms, kSeqMinTimeStep, kSeqMaxTimeStep);
}

// Zooming in shrinks the step by kSeqZoomDelta and zooming out grows it by the same; both results
// are clamped.
int32_t ZoomedTimeStep(int32_t ms, bool in) {
    return ClampTimeStep(in ? ms - kSeqZoomDelta : ms + kSeqZoomDelta);
}

bool CanZoomTimeStep(int32_t ms, bool in) {
    return in ? ms > kSeqMinTimeStep : ms < kSeqMaxTimeStep;
}

namespace {

// Rounds up for positive b: CeilDiv(7, 3) is 3 and CeilDiv(-7, 3) is -2.
int64_t CeilDiv(int64_t a, int64_t b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

} // namespace

void TSeqLayout::Build(const TSequence* sequence, int32_t timeStep, bool thin) {
    step_ = ClampTimeStep(timeStep);
    columns_.clear();
    rows_.clear();
    runs_.clear();
    count_ = 0;
    endMarker_ = -1;
    extent_ = 0;
    totalWidth_ = 0;
    if (!sequence) return;
    const TChannels& channels = sequence->Channels();
    for (int c = 0; c < channels.Count(); ++c) {
        TChannel* channel = channels.At(c);
        const int width = thin ? kThinColumnWidth : kColumnWidth;
        columns_.push_back(
            {.channel = channel, .name = channel->GetName(), .x = totalWidth_, .width = width});
        totalWidth_ += width;
    }
    BuildRows(*sequence);
    // extent_ starts at the length and grows to the latest action end, so the steps reach every
    // bar.
    extent_ = sequence->Length();
    for (const TSeqRow& row : rows_)
        for (const TSeqCell& cell : row.cells)
            if (cell.action) extent_ = std::max(extent_, cell.end);
    BuildEntries(sequence->Length());
    HideCrowdedLabels();
    FindBarEnds();
}

// Actions in time order; each takes the first row of its start time whose cell in its column is free.
// Only rows of the same time qualify, and those are the last rows so far.
void TSeqLayout::BuildRows(const TSequence& sequence) {
    std::vector<TAniAction*> actions;
    sequence.ActionsInTimeOrder(actions);
    size_t sameTimeFrom = 0;
    for (TAniAction* action : actions) {
        const int column = ColumnOf(action->GetChannel());
        if (column < 0) continue;
        const int64_t start = action->Offset();
        if (rows_.empty() || rows_.back().start != start) sameTimeFrom = rows_.size();
        size_t r = sameTimeFrom;
        // Two actions at 100 on one channel take two rows of start 100; a third at 100 on another
        // channel fills the first row's free cell.
        while (r < rows_.size() && rows_[r].cells[static_cast<size_t>(column)].action)
            ++r;
        if (r == rows_.size())
            rows_.push_back({.start = start, .y = 0, .cells = std::vector<TSeqCell>(columns_.size())});
        rows_[r].cells[static_cast<size_t>(column)] = {.action = action,
                                                       .end = start + action->EffectiveDuration()};
    }
}

int64_t TSeqLayout::YOfTime(double time) const {
    if (count_ == 0) return 0;
    // The first entry at or after the rounded-up time is the anchor, or the last entry when past
    // the end; y moves back by the time difference scaled to step height. For an anchor at time
    // 200 with step 100, time 150 lies half a step height above it.
    const int64_t whole = static_cast<int64_t>(std::ceil(time));
    int64_t i = FirstEntryNotBefore(whole);
    if (i >= count_) i = count_ - 1;
    const TSeqTimeEntry e = Entry(i);
    return e.y - RoundHalfEven((static_cast<double>(e.time) - time) / step_ * kStepHeight);
}

int64_t TSeqLayout::Offset(int64_t dt) const {
    return RoundHalfEven(static_cast<double>(dt) / step_ * kStepHeight);
}

void TSeqLayout::AddRun(TRun run) {
    // Entry indexes continue from the previous run, so they are consecutive across runs.
    run.first = count_;
    count_ += run.count;
    runs_.push_back(run);
}

// Grid steps interleaved with the rows. Runs of plain steps are added whole; the steps that need a
// mark of their own (the first at or after the length, the one that repeats a row's time) split them.
void TSeqLayout::BuildEntries(int64_t length) {
    const int64_t S = step_, L = length, E = extent_;
    int64_t t = 0, y = 0;
    bool markerSet = false, hasPrevRow = false;
    int64_t prevRow = 0;
    auto mark = [&](int64_t time, int64_t at, int row, bool labelled, bool grid) {
        AddRun({.t0 = time, .y0 = at, .count = 1, .row = row, .labelled = labelled, .grid = grid});
    };
    auto stepsBefore = [&](int64_t limit) { // steps while t < limit and t <= E
        while (t < limit && t <= E) {
            // The first step at or past the length fixes the end marker, interpolated back to the
            // length's time. Unless that step is exactly at the length, the length gets a labelled
            // mark of its own without a grid line.
            if (!markerSet && t >= L) {
                markerSet = true;
                endMarker_ = y - Offset(t - L);
                if (t != L) mark(L, endMarker_, -1, true, false);
            }
            // A step at the time of the row just placed gets a run of one, without a grid line.
            const bool repeatsRow = hasPrevRow && t == prevRow;
            int64_t n = (E - t) / S + 1;
            // Limited to the steps before the limit: t = 0, limit 250 and step 100 give 3 steps
            // (0, 100, 200).
            if (limit != std::numeric_limits<int64_t>::max()) n = std::min(n, CeilDiv(limit - t, S));
            if (repeatsRow)
                n = 1;
            else if (!markerSet)
                n = std::min(n, CeilDiv(L - t, S));
            AddRun({.t0 = t, .y0 = y, .count = n, .step = true, .labelled = true, .grid = !repeatsRow});
            t += n * S;
            y += n * kStepHeight;
        }
    };
    for (size_t i = 0; i < rows_.size(); ++i) {
        TSeqRow& row = rows_[i];
        const int64_t r = row.start;
        stepsBefore(r);
        mark(r, y, static_cast<int>(i), false, false);
        // A row on the grid sits at the current y, and the step at its time then repeats it. An
        // off-grid row is placed back from the next step by the scaled time gap, with a labelled
        // grid mark for its time right below it.
        if (r % S == 0) {
            row.y = y;
        } else {
            row.y = y - Offset(t - r);
            mark(r, row.y + kRowHeight, -1, true, true);
            if (r == L && !markerSet) markerSet = true, endMarker_ = row.y + kRowHeight;
        }
        y += kRowHeight;
        hasPrevRow = true;
        prevRow = r;
    }
    stepsBefore(std::numeric_limits<int64_t>::max());
    // When no step fell at or past the length, the marker is placed back from the position the
    // next step would take.
    if (!markerSet) {
        endMarker_ = y - Offset(t - L);
        mark(L, endMarker_, -1, true, true);
    }
}

// Within a run of steps only the leading labels can be hidden: the steps themselves are 25 apart.
void TSeqLayout::HideCrowdedLabels() {
    bool any = false;
    int64_t last = 0;
    for (TRun& run : runs_) {
        if (!run.labelled) continue;
        const int64_t dy = run.step ? kStepHeight : 0;
        run.hidden = 0;
        if (any) {
            // Leading labels within kLabelGap below the last shown label are hidden; last then
            // becomes the y of this run's final entry.
            while (run.hidden < run.count && run.y0 + run.hidden * dy <= last + kLabelGap)
                ++run.hidden;
        }
        if (run.hidden < run.count) {
            any = true;
            last = run.y0 + (run.count - 1) * dy;
        }
    }
}

void TSeqLayout::FindBarEnds() {
    for (size_t i = 0; i < rows_.size(); ++i) {
        for (TSeqCell& cell : rows_[i].cells) {
            if (!cell.action) continue;
            // Rows are in start order and are searched from this row on. A bar that ends exactly
            // where a row starts ends at that row's y; otherwise its end is interpolated from the
            // first entry not before it, or extrapolated past the last entry.
            auto same = std::lower_bound(rows_.begin() + static_cast<ptrdiff_t>(i), rows_.end(), cell.end,
                                         [](const TSeqRow& row, int64_t t) { return row.start < t; });
            if (same != rows_.end() && same->start == cell.end) {
                cell.barEnd = same->y;
                continue;
            }
            const int64_t k = FirstEntryNotBefore(cell.end);
            if (k < count_) {
                const TSeqTimeEntry e = Entry(k);
                cell.barEnd = e.y - Offset(e.time - cell.end);
            } else if (count_ > 0) {
                const TSeqTimeEntry e = Entry(count_ - 1);
                cell.barEnd = e.y + Offset(cell.end - e.time);
            }
        }
    }
}

size_t TSeqLayout::RunOfIndex(int64_t index) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                               [](int64_t i, const TRun& run) { return i < run.first; });
    // The last run whose first index is at most index; Entry calls this only for indexes in range.
    return static_cast<size_t>(it - runs_.begin()) - 1;
}

TSeqTimeEntry TSeqLayout::Entry(int64_t index) const {
    if (index < 0 || index >= count_) return {};
    const TRun& run = runs_[RunOfIndex(index)];
    const int64_t k = index - run.first;
    return {.time = run.t0 + (run.step ? k * step_ : 0),
            .y = run.y0 + (run.step ? k * kStepHeight : 0),
            .row = run.row,
            .labelled = run.labelled,
            .grid = run.grid,
            .shown = run.labelled && k >= run.hidden};
}

int64_t TSeqLayout::FirstEntryAtOrBelow(int64_t y) const {
    // Runs are in y order; the first run whose last entry reaches y holds the answer.
    auto it = std::partition_point(runs_.begin(), runs_.end(), [&](const TRun& run) {
        return run.y0 + (run.step ? (run.count - 1) * kStepHeight : 0) < y;
    });
    if (it == runs_.end()) return count_;
    // Rounding up gives the first step whose y reaches y; a y above the run's start gives its
    // first entry.
    const int64_t k = it->step ? std::max<int64_t>(0, CeilDiv(y - it->y0, kStepHeight)) : 0;
    return it->first + k;
}

int64_t TSeqLayout::FirstEntryNotBefore(int64_t time) const {
    auto it = std::partition_point(runs_.begin(), runs_.end(), [&](const TRun& run) {
        return run.t0 + (run.step ? (run.count - 1) * step_ : 0) < time;
    });
    if (it == runs_.end()) return count_;
    const int64_t k = it->step ? std::max<int64_t>(0, CeilDiv(time - it->t0, step_)) : 0;
    return it->first + k;
}

int64_t TSeqLayout::NearestEntry(int64_t y) const {
    if (count_ == 0 || y < Entry(0).y) return -1;
    const int64_t k = FirstEntryAtOrBelow(y);
    if (k >= count_) return -1;
    // Ties go to the later entry.
    if (k > 0 && y - Entry(k - 1).y < Entry(k).y - y) return k - 1;
    return k;
}

int64_t TSeqLayout::ContentHeight() const {
    if (count_ == 0) return 0;
    const TSeqTimeEntry last = Entry(count_ - 1);
    return last.y + (last.grid ? 24 : 0);
}

int TSeqLayout::ColumnAt(int x) const {
    for (size_t c = 0; c < columns_.size(); ++c)
        if (x >= columns_[c].x && x < columns_[c].x + columns_[c].width) return static_cast<int>(c);
    return -1;
}

int TSeqLayout::ColumnOf(const TChannel* channel) const {
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].channel == channel) return static_cast<int>(c);
    return -1;
}

bool TSeqLayout::Find(const TAniAction* action, int& row, int& column) const {
    if (!action) return false;
    column = ColumnOf(action->GetChannel());
    // column may be set even when false is returned; row is set only on success.
    if (column < 0) return false;
    for (size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r].cells[static_cast<size_t>(column)].action == action) {
            row = static_cast<int>(r);
            return true;
        }
    return false;
}

} // namespace qv
