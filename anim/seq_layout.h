#pragma once
// The timeline layout of a sequence: one column per channel, one row per distinct placement of actions,
// and the marks of the time ruler between and under the rows. Time runs downwards; a grid step is 25
// pixels and a row 52. The ruler marks are kept as runs (a single mark, or an arithmetic run of grid
// steps), so a long sequence at a fine step costs as much as a short one: marks are computed only where
// they are asked for, and every position is in 64 bits.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TAniAction;
class TChannel;
class TSequence;

// The time step's range and the zoom menu's presets, in this order.
constexpr int32_t kSeqMinTimeStep = 50;
constexpr int32_t kSeqMaxTimeStep = 10000;
constexpr int32_t kSeqZoomDelta = 50;
constexpr std::array<int32_t, 10> kSeqZoomPresets{50, 100, 200, 250, 500, 1000, 2000, 2500, 5000, 10000};
int32_t ClampTimeStep(int32_t ms);
// In lowers the step by 50, out raises it; both stay in the range.
int32_t ZoomedTimeStep(int32_t ms, bool in);
bool CanZoomTimeStep(int32_t ms, bool in);

struct TSeqColumn {
    TChannel* channel = nullptr;
    std::string name;
    int x = 0, width = 0;
};

struct TSeqCell {
    TAniAction* action = nullptr;
    int64_t end = 0;     // start plus the effective duration
    int64_t barEnd = -1; // y where the action's bar ends
};

struct TSeqRow {
    int64_t start = 0;
    int64_t y = 0; // top, from the top of the timeline
    std::vector<TSeqCell> cells;
};

struct TSeqTimeEntry {
    int64_t time = 0, y = 0;
    int row = -1; // the row whose target position this is
    bool labelled = false, grid = false;
    bool shown = false; // labelled and not too close to the previous shown label
};

class TSeqLayout {
public:
    static constexpr int kColumnWidth = 175;
    static constexpr int kThinColumnWidth = 72;
    static constexpr int kRowHeight = 52;
    static constexpr int kStepHeight = 25;
    static constexpr int kLabelGap = 16; // a label shows when it lies more than this below the last one

    // Rebuilds everything; no sequence gives an empty layout.
    void Build(const TSequence* sequence, int32_t timeStep, bool thin);

    int32_t TimeStep() const { return step_; }
    const std::vector<TSeqColumn>& Columns() const { return columns_; }
    int TotalWidth() const { return totalWidth_; }
    // The column at x (from the start of the column area); -1 outside all.
    int ColumnAt(int x) const;
    const std::vector<TSeqRow>& Rows() const { return rows_; }
    int64_t EndMarker() const { return endMarker_; }
    int64_t Extent() const { return extent_; }

    int64_t EntryCount() const { return count_; }
    TSeqTimeEntry Entry(int64_t index) const;
    // The first entry whose y is at least `y`; EntryCount() when none.
    int64_t FirstEntryAtOrBelow(int64_t y) const;
    // The first entry whose time is at least `time`; EntryCount() when none.
    int64_t FirstEntryNotBefore(int64_t time) const;
    // The place-mode target: the first entry at or below y, or the one before it when strictly closer;
    // -1 above or below all entries.
    int64_t NearestEntry(int64_t y) const;
    // Where a point in time stands on the timeline (the playback cursor): at the first entry not before
    // it, moved up by the time between them, as the bars end.
    int64_t YOfTime(double time) const;
    // The last entry's y, plus 24 when it has a grid line: what the vertical scroll range covers.
    int64_t ContentHeight() const;

    // The row and column of an action; false when it is not laid out.
    bool Find(const TAniAction* action, int& row, int& column) const;
    int ColumnOf(const TChannel* channel) const;

private:
    // One mark, or `count` grid steps from (t0, y0) onwards.
    struct TRun {
        int64_t t0 = 0, y0 = 0, count = 1, first = 0; // first: index of the run's first entry
        int row = -1;
        bool step = false, labelled = false, grid = false;
        int64_t hidden = 0; // leading labels hidden as too close to the previous shown one
    };
    void BuildRows(const TSequence& sequence);
    void BuildEntries(int64_t length);
    void AddRun(TRun run);
    void HideCrowdedLabels();
    void FindBarEnds();
    int64_t Offset(int64_t dt) const; // pixels of a time difference
    size_t RunOfIndex(int64_t index) const;

    int32_t step_ = 250;
    std::vector<TSeqColumn> columns_;
    int totalWidth_ = 0;
    std::vector<TSeqRow> rows_;
    std::vector<TRun> runs_;
    int64_t count_ = 0, endMarker_ = -1, extent_ = 0;
};

} // namespace qv
