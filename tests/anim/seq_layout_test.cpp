/*
 * Tests the sequence layout and its helpers. TSeqLayout::Build takes a sequence, a time step in ms
 * and a thin flag. It yields time entries carrying a time, a y and label, grid and shown flags,
 * plus rows with one cell per channel, an end marker, column widths and lookups by y or time. With
 * the 250 ms step used here each step is 25 px and a row of instant actions is 52 px high. Further
 * tests cover the zoom helpers, keyboard moves with StepSelection, channel drop targets, and
 * TSequenceWindowState, which stores the selection and time step as XML attributes and resolves
 * them against a sequence.
 */
#include "anim/seq_layout.h"
#include "anim/seq_navigation.h"
#include "anim/sequence_window_state.h"
#include "anim_bench.h"
#include "foundation/xml_document.h"

namespace qv::test {
namespace {

class SeqLayout : public AnimBench {
protected:
    // Builds a fresh layout with the given step and column style.
    TSeqLayout Laid(TSequence& s, int32_t step = 250, bool thin = false) {
        TSeqLayout layout;
        layout.Build(&s, step, thin);
        return layout;
    }
    // The entry of `time` at `y`, or a failure naming what is there instead.
    static ::testing::AssertionResult HasEntry(const TSeqLayout& l, int64_t time, int64_t y, bool labelled,
                                               bool grid) {
        // Searches every entry for one matching all four fields exactly.
        for (int64_t i = 0; i < l.EntryCount(); ++i) {
            const TSeqTimeEntry e = l.Entry(i);
            if (e.time == time && e.y == y && e.labelled == labelled && e.grid == grid)
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no entry " << time << "@" << y;
    }
};

// Traced for start 1000: steps 0..750 lie at 25 px each and the row's top is 1000 / 250 * 25 =
// 100. The start's label sits under the 52 px row at 152, and the 1250 step one step lower at 177.
// For 1100 the top is 110 and the label 162, and that label carries the grid line.
TEST_F(SeqLayout, StepsAndARowOnAStepOrBetweenSteps) {
    struct Case {
        int32_t start;
        int64_t top;
        int64_t labelY; // the start's label under the row
        bool labelGrid;
    };
    for (const Case& c : {Case{1000, 100, 152, false}, Case{1100, 110, 162, true}}) {
        TSequence& s = NewSequence(1, 4000);
        Add<TSetTestAction>(s, 0, c.start);
        const TSeqLayout l = Laid(s);
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(HasEntry(l, 250 * k, 25 * k, true, true)) << c.start;
        ASSERT_EQ(l.Rows().size(), 1u);
        EXPECT_EQ(l.Rows()[0].y, c.top);
        EXPECT_TRUE(HasEntry(l, c.start, c.labelY, true, c.labelGrid));
        EXPECT_TRUE(HasEntry(l, 1250, 177, true, true));
        EXPECT_TRUE(HasEntry(l, c.start, c.start == 1000 ? 100 : 125, false, false)); // the target place
        // 4000 ms is 11 steps after 1250.
        EXPECT_EQ(l.EndMarker(), 177 + 11 * 25);
    }
}

TEST_F(SeqLayout, EntriesAreInTimeAndPositionOrderWithCrowdedLabelsHidden) {
    // Actions at 1100 and 1110 on two channels, in a sequence 1130 long, crowd their labels
    // together.
    TSequence& s = NewSequence(2, 1130);
    Add<TSetTestAction>(s, 0, 1100);
    Add<TSetTestAction>(s, 1, 1110);
    const TSeqLayout l = Laid(s);
    int64_t lastShown = -1000;
    for (int64_t i = 1; i < l.EntryCount(); ++i) {
        const TSeqTimeEntry a = l.Entry(i - 1), b = l.Entry(i);
        EXPECT_LE(a.time, b.time) << i;
        EXPECT_LE(a.y, b.y) << i;
        // Each shown label lies more than 16 px below the last shown one; a label closer than that
        // is hidden.
        if (b.shown) {
            EXPECT_GT(b.y, lastShown + 16) << i;
            lastShown = b.y;
        }
    }
    // The steps stop at 1130 (nothing lasts longer), so the length closes the ruler with a grid line,
    // at 229 - round(120 / 250 * 25), two pixels under the 1110 label (215): its label is hidden.
    const int64_t k = l.FirstEntryNotBefore(1130);
    EXPECT_EQ(k, l.EntryCount() - 1);
    EXPECT_EQ(l.Entry(k).time, 1130);
    EXPECT_EQ(l.Entry(k).y, 217);
    EXPECT_EQ(l.EndMarker(), 217);
    EXPECT_TRUE(l.Entry(k).grid);
    EXPECT_FALSE(l.Entry(k).shown);
    EXPECT_TRUE(l.Entry(k - 1).shown);
}

TEST_F(SeqLayout, ALengthBetweenStepsIsMarkedAboveTheFirstStepAfterIt) {
    TSequence& s = NewSequence(1, 3900);
    TAnaVariable& v = NewVariable("V");
    AddOn<TRampTestAction>(s, 0, 0, v, 1, 4500); // the steps go on to 4500
    const TSeqLayout l = Laid(s);
    // Row 0 (0..52), the 0 step under it at 52, 250 at 77 ... 4000 at 52 + 16 * 25 = 452.
    EXPECT_EQ(l.EndMarker(), 452 - 10);
    // 3900 is 100 ms before 4000: round(100 / 250 * 25) = 10 px above it.
    EXPECT_TRUE(HasEntry(l, 3900, 442, true, false));
    EXPECT_TRUE(HasEntry(l, 4000, 452, true, true));
    EXPECT_TRUE(HasEntry(l, 0, 52, true, false)); // the step repeating the row's time
    EXPECT_EQ(l.Entry(l.EntryCount() - 1).time, 4500);
    // The ramp runs to 4500, two steps past 4000, so its bar ends at 502.
    EXPECT_EQ(l.Rows()[0].cells[0].barEnd, 452 + 2 * 25);
}

// Two instant actions at one time on one channel need two rows, the second under the first 52 px
// row. On two channels they share one row, one cell each.
TEST_F(SeqLayout, InstantActionsAtTheSameTimeShareRowsOnlyAcrossChannels) {
    TSequence& one = NewSequence(2);
    Add<TSetTestAction>(one, 0, 0);
    Add<TSetTestAction>(one, 0, 0);
    EXPECT_EQ(Laid(one).Rows().size(), 2u);
    EXPECT_EQ(Laid(one).Rows()[1].y, 52);
    TSequence& two = NewSequence(2);
    Add<TSetTestAction>(two, 0, 0);
    Add<TSetTestAction>(two, 1, 0);
    ASSERT_EQ(Laid(two).Rows().size(), 1u);
    EXPECT_NE(Laid(two).Rows()[0].cells[1].action, nullptr);
}

TEST_F(SeqLayout, BarsEndAtTheRowOfTheirEndOrBetweenMarks) {
    TSequence& s = NewSequence(2, 4000);
    TAnaVariable& v = NewVariable("V");
    AddOn<TRampTestAction>(s, 0, 0, v, 1, 1000);   // ends at the 1000 row of channel 1
    AddOn<TRampTestAction>(s, 0, 1500, v, 1, 620); // ends between steps
    Add<TSetTestAction>(s, 1, 1000);
    const TSeqLayout l = Laid(s);
    ASSERT_EQ(l.Rows().size(), 3u);
    // The first ramp's bar stops at the top of the row holding channel 1's action at 1000.
    EXPECT_EQ(l.Rows()[0].cells[0].barEnd, l.Rows()[1].y);
    const TSeqCell& late = l.Rows()[2].cells[0];
    // 1500 + 620 = 2120, between the 2000 and 2250 steps.
    EXPECT_EQ(late.end, 2120);
    const TSeqTimeEntry next = l.Entry(l.FirstEntryNotBefore(2120)); // the 2250 step
    EXPECT_EQ(next.time, 2250);
    EXPECT_EQ(late.barEnd, next.y - 13); // round(130 / 250 * 25) = 13
}

TEST_F(SeqLayout, ThinColumnsAndPlaceTargets) {
    TSequence& s = NewSequence(3);
    // Thin columns are 72 px wide, normal ones 175.
    EXPECT_EQ(Laid(s, 250, true).TotalWidth(), 3 * 72);
    const TSeqLayout l = Laid(s, 250, false);
    EXPECT_EQ(l.TotalWidth(), 3 * 175);
    // ColumnAt maps an x: 0..174 is column 0, 175 starts column 1, and 525, past three columns,
    // gives -1.
    EXPECT_EQ(l.ColumnAt(174), 0);
    EXPECT_EQ(l.ColumnAt(175), 1);
    EXPECT_EQ(l.ColumnAt(525), -1);
    // Nearest step by y: 12 is 12 px from 0 and 13 from 25, so it goes to 0, while 13 goes to 250.
    // 37 stays at 250 and 38 goes to 500.
    for (auto [y, time] : {std::pair<int64_t, int64_t>{0, 0}, {12, 0}, {13, 250}, {37, 250}, {38, 500}})
        EXPECT_EQ(l.Entry(l.NearestEntry(y)).time, time) << y;
    // Above the content or below its height there is no entry.
    EXPECT_EQ(l.NearestEntry(-1), -1);
    EXPECT_EQ(l.NearestEntry(l.ContentHeight() + 100), -1);
}

TEST_F(SeqLayout, ZoomStaysInRangeAndPresetsAreTheMenuValues) {
    // Steps stay within 50..10000: zooming in at 50 or out at 10000 keeps the step, and
    // CanZoomTimeStep refuses. From 250 the steps are 200 inward and 300 outward.
    EXPECT_EQ(ZoomedTimeStep(50, true), 50);
    EXPECT_EQ(ZoomedTimeStep(10000, false), 10000);
    EXPECT_EQ(ZoomedTimeStep(250, true), 200);
    EXPECT_EQ(ZoomedTimeStep(250, false), 300);
    EXPECT_FALSE(CanZoomTimeStep(50, true));
    EXPECT_FALSE(CanZoomTimeStep(10000, false));
    // ClampTimeStep pulls any value into the same 50..10000 range.
    EXPECT_EQ(ClampTimeStep(7), 50);
    EXPECT_EQ(ClampTimeStep(99999), 10000);
    const std::array<int32_t, 10> presets{50, 100, 200, 250, 500, 1000, 2000, 2500, 5000, 10000};
    EXPECT_EQ(kSeqZoomPresets, presets);
}

TEST_F(SeqLayout, AHugeSequenceIsLaidOutWithoutWalkingItsSteps) {
    // 2,000,000,000 ms in 50 ms steps is 40,000,000 steps, and about 1,000,000,000 px at 25 px a
    // step; the layout must report that many entries and that height.
    TSequence& s = NewSequence(1, 2'000'000'000);
    Add<TSetTestAction>(s, 0, 1'999'999'990);
    const TSeqLayout l = Laid(s, 50, false);
    EXPECT_GT(l.EntryCount(), 39'000'000);
    EXPECT_GT(l.ContentHeight(), int64_t{999'000'000});
    EXPECT_EQ(l.Entry(l.EntryCount() - 1).time, 2'000'000'000);
}

// Right from a0 at 1000 looks in channel 1, where b0 at 500 and b1 at 1500 are equally near, and
// the later one is taken. Up and Down move along a channel's actions and, past its first or last,
// into the neighbouring channels, skipping empty ones and wrapping around.
TEST_F(SeqLayout, KeyboardStepsAcrossAndAlongChannels) {
    TSequence& s = NewSequence(3);
    auto& a0 = Add<TSetTestAction>(s, 0, 1000);
    auto& b0 = Add<TSetTestAction>(s, 1, 500);
    auto& b1 = Add<TSetTestAction>(s, 1, 1500); // as near to 1000 as b0: the later one wins
    TChannel* c0 = s.Channels().At(0);
    TChannel* c1 = s.Channels().At(1);
    TChannel* c2 = s.Channels().At(2);
    using St = TSeqStep;
    EXPECT_EQ(StepSelection(s, {c0, &a0}, St::Right).action, &b1);
    EXPECT_EQ(StepSelection(s, {c1, &b1}, St::Right).channel, c2); // no actions there
    EXPECT_EQ(StepSelection(s, {c1, &b1}, St::Right).action, nullptr);
    EXPECT_EQ(StepSelection(s, {c0, nullptr}, St::Left).channel, c2); // wraps
    EXPECT_EQ(StepSelection(s, {c1, &b0}, St::Up).action, &a0);       // into the previous channel
    EXPECT_EQ(StepSelection(s, {c1, &b1}, St::Down).action, &a0);     // past the empty one, wrapping
    EXPECT_EQ(StepSelection(s, {c1, &b0}, St::Down).action, &b1);
    // Equal starts: the same position among them.
    auto& d0 = Add<TSetTestAction>(s, 2, 1000);
    auto& d1 = Add<TSetTestAction>(s, 2, 1000);
    auto& e1 = Add<TSetTestAction>(s, 0, 1000);
    (void)d0;
    EXPECT_EQ(StepSelection(s, {c0, &e1}, St::Left).action, &d1);
}

TEST_F(SeqLayout, ChannelDropsBeforeTheTargetOrAtTheEnd) {
    TSequence& s = NewSequence(3);
    TChannel* c0 = s.Channels().At(0);
    TChannel* c2 = s.Channels().At(2);
    // ChannelDropBefore gives the channel to drop before, nullptr for the end, or nullopt when the
    // channel would not move: c0 already sits before index 1, and c2 is already last.
    EXPECT_EQ(ChannelDropBefore(s, *c2, 0, false), std::optional<TChannel*>(c0));
    EXPECT_EQ(ChannelDropBefore(s, *c0, 1, false), std::nullopt); // already follows it
    EXPECT_EQ(ChannelDropBefore(s, *c0, 2, true), std::optional<TChannel*>(nullptr));
    EXPECT_EQ(ChannelDropBefore(s, *c2, 2, true), std::nullopt);
}

// The selection is stored by the action's name alone, with no channel attribute, and the time step
// as text; reading back looks the name up in the sequence.
TEST_F(SeqLayout, WindowStateKeepsOneSelectionNameAndForgetsMissingActions) {
    TSequence& s = NewSequence(2);
    auto& a = Add<TSetTestAction>(s, 1, 0);
    a.SetName("Jump");
    TKQXMLDoc doc;
    TKQXMLElement* e = doc.AddElement("window");
    TSequenceWindowState state;
    state.SetElement(e);
    state.InitState();
    state.StoreSelection({s.Channels().At(1), &a});
    state.timeStep = 500;
    state.Exchange(false);
    EXPECT_EQ(e->GetAttribute("curAction"), "Jump");
    EXPECT_FALSE(e->FindAttribute("curChannel"));
    EXPECT_EQ(e->GetAttribute("timeStep"), "500");
    TSequenceWindowState back;
    back.SetElement(e);
    back.Exchange(true);
    EXPECT_EQ(back.ResolveSelection(s).action, &a);
    // A name not found in the sequence resolves to no action and no channel.
    e->SetAttribute("curAction", "Gone");
    back.Exchange(true);
    EXPECT_EQ(back.ResolveSelection(s).action, nullptr);
    EXPECT_EQ(back.ResolveSelection(s).channel, nullptr);
    // A channel-only selection drops the action attribute, and the channel is restored on reading.
    state.StoreSelection({s.Channels().At(0), nullptr});
    state.Exchange(false);
    EXPECT_FALSE(e->FindAttribute("curAction"));
    back.Exchange(true);
    EXPECT_EQ(back.ResolveSelection(s).channel, s.Channels().At(0));
}

} // namespace
} // namespace qv::test
