// The free-hand drawing panel as a widget, driven by mouse, wheel and key events: the pixel mappings,
// the zoom limits, a fast stroke that fills the samples it skipped, the selection's edge drags, the rest
// line, the wheel (high-resolution parts of a notch added up) and the keys.
#include "anim/freehand_samples.h"
#include "anim/freehand_view.h"
#include "tests/gui/studio_test.h"
#include "ui/anim/freehand_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include <cmath>

namespace {

using namespace qv;

// A plot of 600 by 350 pixels: 100 segments stand 6 pixels apart, 3600 value steps of 0.1 fill 350 pixels.
constexpr int kWidth = 600 + 130, kHeight = 350 + 75;

// Each test gets a fresh store and panel, and SetUp links them, sets a duration of 1000 ms and
// sizes the widget so that the plot comes out 600 pixels wide, which every pixel value below
// relies on.
class FreeHandPanel : public ::testing::Test {
protected:
    void SetUp() override {
        panel.SetStore(&store);
        panel.SetDuration(1000);
        panel.resize(kWidth, kHeight);
        panel.show();
        // Layout only settles after show(), so the test polls up to 5000 ms until the plot has its
        // width instead of reading it at once.
        ASSERT_TRUE(qvtest::WaitFor([&] { return panel.View().Plot().Width() == 600; }, 5000));
    }
    void Mouse(QEvent::Type type, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Only a press or release names the left button, while every event but the release reports
        // it held, so a move between them is seen as a drag.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        // sendEvent delivers the event synchronously, so the store can be checked on the very next
        // line.
        QMouseEvent e(type, QPointF(pos), panel.mapToGlobal(QPointF(pos)), button, buttons, mods);
        QApplication::sendEvent(&panel, &e);
    }
    // There is a single move between press and release, so the panel sees a jump straight to the
    // end point rather than a path.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, from, mods);
        Mouse(QEvent::MouseMove, to, mods);
        Mouse(QEvent::MouseButtonRelease, to, mods);
    }
    void Wheel(QPoint pos, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Only the vertical angle delta is set and the pixel delta stays empty, so 120 here is one
        // notch of an ordinary wheel.
        QWheelEvent e(QPointF(pos), panel.mapToGlobal(QPointF(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&panel, &e);
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { qvtest::Key(&panel, key, mods); }
    const TFreeHandView& View() const { return panel.View(); }
    // This turns a sample index and a value into widget pixels through the view, e.g. At(50, 0) is
    // (420, 185) at zoom 1.
    QPoint At(double index, double value) const { return {View().XOf(index), View().YOf(value)}; }

    TFreeHandSamples store;
    TFreehandSamplesPanel panel;
};

TEST_F(FreeHandPanel, MapsPixelsToSamplesValuesAndTimesBothWays) {
    // A 730 by 425 widget leaves 120 pixels left of the plot for the value axis and 65 below it
    // for the time axis.
    EXPECT_EQ(panel.Plot(), QRect(120, 10, 600, 350));
    const TFreeHandView& v = View();
    EXPECT_DOUBLE_EQ(1.0 / v.SamplesPerPixel(), 6.0);
    EXPECT_TRUE(v.PointsMarked()) << "6 pixels a sample";
    struct TRow {
        double zoomW, zoomH;
        int ofsX, ofsY;
        double index, value;
        int x, y;
    };
    // Worked rows: at zoom 2 with offset 100, index 50 lies at 120 + 50·12 − 100 = 620; with
    // offset 50, value 0 lies at 10 + 350 − 50 = 310; at zoom 1, value 108 lies at 10 + (180 −
    // 108)·350/360 = 80.
    for (const TRow& r : {TRow{1, 1, 0, 0, 0, 180, 120, 10}, TRow{1, 1, 0, 0, 50, 0, 420, 185},
                          TRow{1, 1, 0, 0, 100, -180, 720, 360}, TRow{2, 2, 100, 50, 50, 0, 620, 310},
                          TRow{2, 1, 600, 0, 100, 108, 720, 80}}) {
        // SetZoom takes the height zoom first and the width zoom second.
        panel.SetZoom(r.zoomH, r.zoomW);
        // The asserts below show the view offset comes out one less than the scroll position
        // passed.
        panel.SetScrollPos(r.ofsX + 1, r.ofsY + 1);
        ASSERT_EQ(v.OffsetX(), r.ofsX);
        ASSERT_EQ(v.OffsetY(), r.ofsY);
        EXPECT_EQ(v.XOf(r.index), r.x) << r.index;
        EXPECT_EQ(v.YOf(r.value), r.y) << r.value;
        EXPECT_NEAR(v.IndexAt(r.x), r.index, 1e-9);
        EXPECT_NEAR(v.ValueAt(r.y), r.value, 1e-9);
        EXPECT_EQ(panel.HorizontalBar()->value(), r.ofsX);
        // At width zoom 1 the whole range fits, so the bar is expected to be off.
        EXPECT_EQ(panel.HorizontalBar()->isEnabled(), r.zoomW > 1);
    }
    // Outside the plot the mappings hold at the ends.
    panel.SetZoom(1, 1);
    // Pixels left or right of the plot clamp to the first or last index, and pixels above or below
    // clamp to the top or bottom value.
    EXPECT_EQ(v.IndexAt(0), 0.0);
    EXPECT_EQ(v.IndexAt(kWidth), 100.0);
    EXPECT_EQ(v.ValueAt(0), 180.0);
    EXPECT_EQ(v.ValueAt(kHeight), -180.0);
    EXPECT_EQ(TFreeHandView::TimeOf(50, 100, 1000), 500);
    // 1 · 1000 / 3 is 333.3, which the assert expects to come back as 333.
    EXPECT_EQ(TFreeHandView::TimeOf(1, 3, 1000), 333);
    // The time grid: about 60 pixels, a multiple of 5 samples.
    EXPECT_EQ(v.MajorTimeStep(), 10);
    store.SetSegmentCount(1000);
    EXPECT_EQ(v.MajorTimeStep(), 100);
    EXPECT_FALSE(v.PointsMarked());
}

TEST_F(FreeHandPanel, ZoomsStayBetweenOneAndTwelvePixelsAStep) {
    // The spy shows that changing both zooms in one call emits ZoomChanged once.
    QSignalSpy zoomed(&panel, &TFreehandSamplesPanel::ZoomChanged);
    panel.SetZoom(500, 5);
    EXPECT_DOUBLE_EQ(panel.ZoomW(), 2.0) << "100 segments x 12 / 600 pixels";
    EXPECT_DOUBLE_EQ(panel.ZoomH(), 3600.0 * 12 / 350);
    EXPECT_EQ(zoomed.count(), 1);
    // Both zooms are expected to floor at 1.
    panel.SetZoom(0.2, 0.5);
    EXPECT_DOUBLE_EQ(panel.ZoomW(), 1.0);
    EXPECT_DOUBLE_EQ(panel.ZoomH(), 1.0);
    // A limit below 1 is raised to 1: 10 segments never zoom.
    store.SetSegmentCount(10);
    panel.SetZoom(1, 3);
    EXPECT_DOUBLE_EQ(panel.ZoomW(), 1.0);
    // Zoom to the selection: its first sample at the left edge.
    store.SetSegmentCount(100);
    // 50 segments at 12 pixels fill exactly 600 pixels, so width zoom 2 fits them and scrolls
    // sample 40 (offset 480) to the plot's left edge.
    store.Select(40, 90);
    ASSERT_TRUE(panel.ZoomToSelection());
    EXPECT_DOUBLE_EQ(panel.ZoomW(), 2.0);
    EXPECT_EQ(View().XOf(40), 120);
    // The visible range at that zoom is exactly 40..90, so selecting it leaves the selection as it
    // was.
    panel.SelectVisible();
    EXPECT_EQ(store.SelFirst(), 40);
    EXPECT_EQ(store.SelLast(), 90);
}

TEST_F(FreeHandPanel, AFastStrokeFillsTheSkippedSamplesOnTheStraightLine) {
    panel.SetMouseSampling(true);
    EXPECT_EQ(panel.ModeAt(At(10, 90), Qt::NoModifier), TFreeHandMode::Draw);
    EXPECT_NE(panel.ModeAt(At(10, 90), Qt::AltModifier), TFreeHandMode::Draw) << "Alt switches drawing off";
    QSignalSpy finished(&panel, &TFreehandSamplesPanel::EditFinished);
    Mouse(QEvent::MouseButtonPress, At(10, 20));
    const double from = store.Sample(10);
    // The tolerance of 1.1 allows about one pixel (360/350 ≈ 1.03 of value) plus rounding to 0.1.
    EXPECT_NEAR(from, 20, 1.1);
    Mouse(QEvent::MouseMove, At(20, 80));
    const double to = store.Sample(20);
    EXPECT_NEAR(to, 80, 1.1);
    // Samples 11..19 are expected on the straight line from sample 10 to sample 20, off only by
    // the rounding to 0.1.
    for (int i = 11; i < 20; ++i)
        EXPECT_NEAR(store.Sample(i), from + (to - from) * (i - 10) / 10.0, 0.05 + 1e-9) << i;
    // Backwards too.
    Mouse(QEvent::MouseMove, At(5, -40));
    const double back = store.Sample(5);
    for (int i = 6; i < 20; ++i)
        EXPECT_NEAR(store.Sample(i), to + (back - to) * (20 - i) / 15.0, 0.05 + 1e-9) << i;
    Mouse(QEvent::MouseButtonRelease, At(5, -40));
    EXPECT_EQ(finished.count(), 1);
    // Samples just outside the stroke keep their initial 0.
    EXPECT_EQ(store.Sample(4), 0.0);
    EXPECT_EQ(store.Sample(21), 0.0);
    for (double s : store.Samples())
        EXPECT_NEAR(s * 10, std::round(s * 10), 1e-6) << "rounded to 0.1";
}

TEST_F(FreeHandPanel, EdgeDragsMoveOneEndWithoutPassingTheOther) {
    // The row y sits at value 120, well away from the rest line at 0, so no press there picks a
    // point or the rest line.
    const double y = 120; // away from the points and the rest line
    struct TRow {
        double press, release;
        int first, last;
        TFreeHandMode mode;
    };
    // The selection is reset to 40..60 for every row: a first-edge drag to 70 stops at the last
    // sample (60..60), a last-edge drag to 30 stops at the first (40..40), a drag inside shifts
    // both ends by 5, and a drag outside selects anew with its ends put in order (20→10 gives
    // 10..20).
    for (const TRow& r :
         {TRow{40, 70, 60, 60, TFreeHandMode::MoveFirst}, TRow{40, 45, 45, 60, TFreeHandMode::MoveFirst},
          TRow{60, 30, 40, 40, TFreeHandMode::MoveLast}, TRow{60, 75, 40, 75, TFreeHandMode::MoveLast},
          TRow{50, 55, 45, 65, TFreeHandMode::MoveSelection}, TRow{70, 80, 70, 80, TFreeHandMode::Select},
          TRow{20, 10, 10, 20, TFreeHandMode::Select}}) {
        store.Select(40, 60);
        // The extra pixel lands the press just right of the sample's x.
        const QPoint press(View().XOf(r.press) + 1, View().YOf(y));
        EXPECT_EQ(panel.ModeAt(press, Qt::NoModifier), r.mode) << r.press;
        Drag(press, QPoint(View().XOf(r.release) + 1, View().YOf(y)));
        EXPECT_EQ(store.SelFirst(), r.first) << r.press << " -> " << r.release;
        EXPECT_EQ(store.SelLast(), r.last) << r.press << " -> " << r.release;
    }
    // Moving the block carries its samples along.
    store.Select(-1, -1);
    store.SetSample(50, 30);
    store.Select(45, 55);
    // Dragging from 48 to 58 shifts the block 45..55 by 10 to 55..65, so the sample at 50 moves to
    // 60 and the place it left reads 0.
    Drag(QPoint(View().XOf(48), View().YOf(y)), QPoint(View().XOf(58), View().YOf(y)));
    EXPECT_EQ(store.SelFirst(), 55);
    EXPECT_EQ(store.Sample(60), 30);
    EXPECT_EQ(store.Sample(50), 0);
}

TEST_F(FreeHandPanel, PointsAndTheRestLineAreDraggedAndControlPans) {
    // Between two points on the rest line: the rest line; on a point: the point.
    const QPoint between(View().XOf(10) + 3, View().YOf(0));
    EXPECT_EQ(panel.ModeAt(between, Qt::NoModifier), TFreeHandMode::MoveRest);
    Drag(between, QPoint(between.x(), View().YOf(30)));
    // The tolerance of 0.6 covers about half a pixel of value (0.51) plus rounding.
    EXPECT_NEAR(store.Rest(), 30, 0.6);
    store.SetRest(0);
    const QPoint point = At(10, 0);
    EXPECT_EQ(panel.ModeAt(point, Qt::NoModifier), TFreeHandMode::MovePoint);
    // Moving one pixel to the side still grabs sample 10, so only that sample changes and 11 stays
    // 0.
    Drag(point, QPoint(point.x() + 1, View().YOf(-45)));
    EXPECT_NEAR(store.Sample(10), -45, 0.6);
    EXPECT_EQ(store.Sample(11), 0.0);
    // Control drags the plot the other way round.
    panel.SetZoom(2, 2);
    panel.SetScrollPos(1, 1);
    EXPECT_EQ(panel.ModeAt(QPoint(400, 200), Qt::ControlModifier), TFreeHandMode::Pan);
    // Dragging the mouse 50 left and 30 up moves the offsets 50 right and 30 down.
    Drag(QPoint(400, 200), QPoint(350, 170), Qt::ControlModifier);
    EXPECT_EQ(View().OffsetX(), 50);
    EXPECT_EQ(View().OffsetY(), 30);
    EXPECT_EQ(panel.HorizontalBar()->value(), 50);
    // Outside the plot nothing happens.
    EXPECT_EQ(panel.ModeAt(QPoint(60, 200), Qt::NoModifier), TFreeHandMode::None);
}

TEST_F(FreeHandPanel, TheWheelZoomsByNotchesWhereItIsAndAddsUpPartsOfANotch) {
    const QPoint inPlot(400, 200), leftOf(60, 200), below(400, kHeight - 40), corner(60, kHeight - 40);
    struct TRow {
        QPoint at;
        int delta;
        Qt::KeyboardModifiers mods;
        double zoomW, zoomH;
    };
    // Each notch adds 0.1 in the plot to both zooms; over the value axis (leftOf) only the height
    // zoom changes; a Control wheel over the time axis (below) is expected to give width 1.5; a
    // wheel at the corner between the axes changes nothing.
    for (const TRow& r :
         {TRow{inPlot, 120, Qt::NoModifier, 1.1, 1.1}, TRow{inPlot, 240, Qt::NoModifier, 1.2, 1.2},
          TRow{leftOf, 120, Qt::NoModifier, 1.0, 1.1}, TRow{below, 120, Qt::ControlModifier, 1.5, 1.0},
          TRow{inPlot, -120, Qt::NoModifier, 1.0, 1.0}, TRow{corner, 120, Qt::NoModifier, 1.0, 1.0}}) {
        panel.SetZoom(1, 1);
        // Zoom 1 is the floor, so the row that zooms out starts from 1.1 to leave room.
        if (r.delta < 0) panel.SetZoom(1.1, 1.1);
        Wheel(r.at, r.delta, r.mods);
        EXPECT_NEAR(panel.ZoomW(), r.zoomW, 1e-9) << r.at.x() << "," << r.at.y();
        EXPECT_NEAR(panel.ZoomH(), r.zoomH, 1e-9) << r.at.x() << "," << r.at.y();
    }
    // A high-resolution wheel: four quarters make one notch, and the rest waits for the next parts.
    panel.SetZoom(1, 1);
    // Three steps of 30 make 90, less than a notch, so the zoom stays put and the 90 is kept.
    for (int i = 0; i < 3; ++i)
        Wheel(inPlot, 30);
    EXPECT_DOUBLE_EQ(panel.ZoomW(), 1.0);
    EXPECT_EQ(panel.WheelRemainder(), 90);
    Wheel(inPlot, 30);
    EXPECT_NEAR(panel.ZoomW(), 1.1, 1e-9);
    EXPECT_EQ(panel.WheelRemainder(), 0);
    // 30 + 50 + 50 = 130 gives one notch and leaves 10, and the next 50 makes 60; in total 150,
    // one notch with 30 left over.
    Wheel(inPlot, 50);
    Wheel(inPlot, 50);
    Wheel(inPlot, 50);
    EXPECT_NEAR(panel.ZoomW(), 1.2, 1e-9);
    EXPECT_EQ(panel.WheelRemainder(), 30);
    // 30 − 90 = −60, and −60 more makes −120, one notch out with nothing left over.
    Wheel(inPlot, -90);
    Wheel(inPlot, -60);
    EXPECT_NEAR(panel.ZoomW(), 1.1, 1e-9);
    EXPECT_EQ(panel.WheelRemainder(), 0);
}

TEST_F(FreeHandPanel, KeysScrollZoomDeleteAndAskForInsert) {
    panel.setFocus();
    // Each plus or minus changes a zoom by 0.5, and Shift aims it at the height; two further
    // presses reach the width limit of 2.
    Key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(panel.ZoomW(), 1.5);
    Key(Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(panel.ZoomH(), 1.5);
    Key(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(panel.ZoomW(), 1.0);
    Key(Qt::Key_Plus);
    Key(Qt::Key_Plus);
    ASSERT_DOUBLE_EQ(panel.ZoomW(), 2.0);
    panel.SetScrollPos(1, 1);
    struct TRow {
        int key;
        Qt::KeyboardModifiers mods;
        int ofsX, ofsY;
    };
    // With a width zoom of 2 and a height zoom of 1.5, the content is 1200 by 525 pixels, so
    // PageDown and End stop at x = 600, Shift+PageDown stops at y = 525 − 350 = 175, and the
    // arrows step 10 pixels.
    for (const TRow& r :
         {TRow{Qt::Key_Right, Qt::NoModifier, 10, 0}, TRow{Qt::Key_Down, Qt::NoModifier, 10, 10},
          TRow{Qt::Key_Left, Qt::NoModifier, 0, 10}, TRow{Qt::Key_PageDown, Qt::NoModifier, 600, 10},
          TRow{Qt::Key_Home, Qt::NoModifier, 0, 10}, TRow{Qt::Key_End, Qt::NoModifier, 600, 10},
          TRow{Qt::Key_PageDown, Qt::ShiftModifier, 600, 175}, TRow{Qt::Key_Home, Qt::ShiftModifier, 600, 0},
          TRow{Qt::Key_PageUp, Qt::NoModifier, 0, 0}}) {
        Key(r.key, r.mods);
        EXPECT_EQ(View().OffsetX(), r.ofsX) << r.key;
        EXPECT_EQ(View().OffsetY(), r.ofsY) << r.key;
    }
    // Each sample 0..10 holds its own index, so after a deletion the value shows where a sample
    // came from.
    for (int i = 0; i <= 10; ++i)
        store.SetSample(i, i);
    store.Select(2, 4);
    Key(Qt::Key_Delete);
    // Deleting 2..4 removes three samples, so the one that was at 5 moves to 2.
    EXPECT_EQ(store.Sample(2), 5.0);
    EXPECT_FALSE(store.HasSelection());
    QSignalSpy insert(&panel, &TFreehandSamplesPanel::InsertRequested);
    // Insert only emits InsertRequested, which the test counts with the spy.
    Key(Qt::Key_Insert);
    EXPECT_EQ(insert.count(), 1);
}

} // namespace
