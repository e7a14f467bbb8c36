// The frame-buffer export rectangle of a monitor window: turning the mode on, the largest size, following
// the ratio and the panel, and grabbing and dragging its edges.

#include "anim/monitors.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// A panel of 806 x 606 pixels at 1.78 holds at most 800 x 448.
constexpr int kW = 806, kH = 606;
constexpr double kR = 1.78;

TExportFrame On(int storedWidth) {
    TExportFrame f;
    f.SetStoredWidth(storedWidth);
    f.SetActive(true, kW, kH, kR);
    return f;
}

TEST(ExportFrame, TurningOnSizingAndFollowingThePanelAndTheRatio) {
    struct TCase {
        const char* what;
        TExportSize got, expected;
    };
    const auto after = [](TExportFrame f, auto&& change) {
        change(f);
        return f.Size();
    };
    const TCase cases[] = {
        {"on without a width: 90 % of the largest", On(0).Size(), {720, 404}},
        {"on with a width below 10", On(9).Size(), {720, 404}},
        {"on with a kept width", On(500).Size(), {500, 280}},
        {"on with a kept width too wide for the panel", On(2000).Size(), {800, 448}},
        {"the largest", after(On(0), [](TExportFrame& f) { f.Maximise(kW, kH, kR); }), {800, 448}},
        {"another ratio: the height follows the width",
         after(On(0), [](TExportFrame& f) { f.Fit(kW, kH, 1.33); }),
         {720, 540}},
        {"another ratio and a width beyond the new largest",
         after(On(800), [](TExportFrame& f) { f.Fit(kW, kH, 1.0); }),
         {600, 600}},
        {"a panel that still holds it",
         after(On(0), [](TExportFrame& f) { f.Fit(1000, 700, kR); }),
         {720, 404}},
        {"a panel too small for it: 0 x 0",
         after(On(0), [](TExportFrame& f) { f.Fit(706, 506, kR); }),
         {0, 0}},
        {"a height", after(On(0), [](TExportFrame& f) { f.SetHeight(101, kW, kH, kR); }), {180, 100}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what << ": " << c.got.w << "x" << c.got.h;
    // Off, the rectangle keeps its width for next time and does not follow the panel.
    TExportFrame f = On(0);
    f.SetActive(false, kW, kH, kR);
    f.Fit(100, 100, kR);
    EXPECT_EQ(f.StoredWidth(), 720);
}

TEST(ExportFrame, EdgesAreGrabbedWithinThreePixelsAndDraggedSymmetrically) {
    const TExportFrame f = On(0); // 720 x 404 at (43, 101)
    ASSERT_EQ(f.Rect(kW, kH), (TPixelRect{43, 101, 720, 404}));
    struct TPoint {
        int x, y;
        TExportEdge edge;
    } const points[] = {
        {43, 300, TExportEdge::Left},   {40, 300, TExportEdge::Left},  {39, 300, TExportEdge::None},
        {766, 300, TExportEdge::Right}, {767, 300, TExportEdge::None}, {400, 98, TExportEdge::Bottom},
        {400, 508, TExportEdge::Top},   {400, 300, TExportEdge::None}, {43, 97, TExportEdge::None},
        {45, 103, TExportEdge::Left},   {400, 512, TExportEdge::None},
    };
    for (const TPoint& p : points)
        EXPECT_EQ(f.EdgeAt(p.x, p.y, kW, kH), p.edge) << p.x << ", " << p.y;
    EXPECT_EQ(TExportFrame().EdgeAt(43, 300, kW, kH), TExportEdge::None) << "the mode is off";

    struct TDrag {
        TExportEdge edge;
        int x, y;
        TExportSize expected;
    } const drags[] = {
        {TExportEdge::Right, 703, 0, {600, 336}},   // |806 - 1406|
        {TExportEdge::Left, 103, 0, {600, 336}},    // the same from the other side
        {TExportEdge::Left, 403, 0, {10, 6}},       // at the centre: at least 10
        {TExportEdge::Top, 0, 453, {534, 300}},     // |606 - 906| = 300
        {TExportEdge::Bottom, 0, -200, {796, 448}}, // beyond the panel: the largest height
    };
    for (const TDrag& d : drags) {
        TExportFrame g = f;
        g.DragEdge(d.edge, d.x, d.y, kW, kH, kR);
        EXPECT_EQ(g.Size(), d.expected) << int(d.edge) << " to " << d.x << ", " << d.y;
    }
}

// A rectangle shrunk to nothing lies at the centre, where its edges can be grabbed to pull it open again.
TEST(ExportFrame, AnEmptyRectangleCanBePulledOpenFromTheCentre) {
    TExportFrame f = On(0);
    f.Fit(706, 506, kR);
    ASSERT_EQ(f.Size(), (TExportSize{0, 0}));
    ASSERT_EQ(f.EdgeAt(353, 253, 706, 506), TExportEdge::Left);
    f.DragEdge(TExportEdge::Left, 153, 253, 706, 506, kR);
    EXPECT_EQ(f.Size(), (TExportSize{400, 224}));
}

} // namespace
} // namespace qv::test
