// The tablet: sheet loading rules, two-point calibration, tablet-to-sheet coordinates, the pressure
// threshold, and what pen strokes on each kind of sheet object do, fed through packets as a back-end
// delivers them.

#include "input/tablet.h"

#include "app/log.h"
#include "foundation/xml_document.h"
#include "input/joystick_profile.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace qv {
namespace {

bool HasLine(const TLog& log, const std::string& text) {
    for (const TLogLine& line : log.Lines())
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

// Pressure runs from 100 to 1123, so readings are taken relative to a non-zero minimum over a
// range of 1023.
struct TFakeSource : ITabletSource {
    TTabletExtents extents{20000, 15000, 100, 1123, "Test Tablet", "7"};
    TTabletExtents Extents() const override { return extents; }
};

struct TFakePlayback : ITabletPlayback {
    // frame -1 and speed 99 are not among the expected results, so an unchanged field shows that
    // no call arrived.
    int32_t frames = 250, frame = -1, speed = 99;
    bool slow = false;
    std::vector<int> commands;
    int32_t FrameCount() const override { return frames; }
    void SetCurrentFrame(int32_t f) override { frame = f; }
    void SetSpeed(int32_t s, bool sl) override {
        speed = s;
        slow = sl;
    }
    void RunCommand(int command) override { commands.push_back(command); }
};

struct TFakeControl : ITabletControl {
    bool analogue = true;
    double value = 0, min = -90, max = 90, rest = 5;
    double lastSnap = 0;
    bool Analogue() const override { return analogue; }
    double Value() const override { return value; }
    double Min() const override { return min; }
    double Max() const override { return max; }
    void SetValue(double v) override { value = v; }
    // Analogue controls map the fraction linearly. Binary ones switch only above 0.75 or below
    // 0.25 and keep their value in between.
    void SetFraction(double f) override {
        if (analogue)
            value = min + f * (max - min);
        else if (f > 0.75 || f < 0.25)
            value = f > 0.75 ? 1 : 0;
    }
    // Records the step, so tests can see which snap size the tablet chose, then rounds to a
    // multiple of it.
    void Snap(double step) override {
        lastSnap = step;
        value = std::round(value / step) * step;
    }
    void Rest() override { value = rest; }
};

// Controls are keyed by group and index. Any pair not in the map reads as no control.
struct TFakeGroups : ITabletGroups {
    std::map<std::pair<int, int>, TFakeControl> controls;
    ITabletControl* Control(int group, int index) override {
        auto it = controls.find({group, index});
        return it == controls.end() ? nullptr : &it->second;
    }
};

std::filesystem::path DefaultSheet() {
    return qvtest::SourceDir() / "data/tabletSheets" / TTabletSheet::kDefaultName;
}

// The default sheet: 210 x 148 mm with a 10 mm margin. Taps at (1000, 14000) and (11000, 7100) give
// 50 tablet units per millimetre both ways.
constexpr TTabletPoint kTopLeft{1000, 14000}, kBottomRight{11000, 7100};

class TabletTest : public ::testing::Test {
protected:
    TabletTest() : tablet(TTabletServices{.log = &log, .playback = &playback, .groups = &groups}) {
        tablet.enabled = true;
        tablet.sheetName = DefaultSheet().string();
    }

    // An empty argument keeps the default sheet. The sheet must load, or the test stops.
    void Start(const std::string& sheet = {}) {
        if (!sheet.empty()) tablet.sheetName = sheet;
        tablet.Initialise(true, &source);
        ASSERT_TRUE(tablet.LoadSheet());
    }
    // The device minimum is added, so callers give pressure relative to it.
    void Packet(int32_t x, int32_t y, int32_t pressure, int cursor = 1) {
        tablet.Packet({x, y, source.extents.pressureMin + pressure, cursor, true});
    }
    void Tap(TTabletPoint p) {
        Packet(p.x, p.y, 800);
        Packet(p.x, p.y, 0);
    }
    // Two taps at the default marks give a scale of 50 units per millimetre. Any other calibration
    // fails the test.
    void Calibrate() {
        tablet.StartCalibration();
        Tap(kTopLeft);
        Tap(kBottomRight);
        ASSERT_EQ(tablet.State(), tsCalibrated);
    }
    // Tablet units of a sheet position (millimetres from the inner corner).
    int32_t TX(double sx) const { return static_cast<int32_t>(std::lround(750 + (sx + 10) * 50)); }
    // TY(-5) = 14250 - 5 * 50 = 14000, the top-left mark's y.
    int32_t TY(double sy) const { return static_cast<int32_t>(std::lround(14250 - (sy + 10) * 50)); }
    void Down(double sx, double sy, int cursor = 1) { Packet(TX(sx), TY(sy), 800, cursor); }
    // Move sends the same packet as Down. It counts as a move only because the pen is already
    // pressed.
    void Move(double sx, double sy, int cursor = 1) { Packet(TX(sx), TY(sy), 800, cursor); }
    void Up(double sx, double sy, int cursor = 1) { Packet(TX(sx), TY(sy), 0, cursor); }
    // Writes a sheet file with the given objects and groups. By default it is 210 by 148 mm with a
    // 10 mm margin.
    std::string
    WriteSheet(const std::string& objects, const std::string& groups = {},
               const std::string& info = R"(<Info author="t" width="210" height="148" margin="10"/>)") {
        const auto path = dir / "sheet.xml";
        qvtest::WriteFile(path, "<QuarvenithTabletSheet>" + info + "<Objects>" + objects +
                                    "</Objects><Groups>" + groups + "</Groups></QuarvenithTabletSheet>");
        return path.string();
    }

    TLog log;
    TFakeSource source;
    TFakePlayback playback;
    TFakeGroups groups;
    TTablet tablet;
    qvtest::TTempDir dir;
};

// Whichever mark is tapped first, the stored first and second points come out as top-left and
// bottom-right. The calibration rectangle reaches half a margin (250 units) beyond each mark: 1000
// - 250 = 750 and 14000 + 250 = 14250.
TEST_F(TabletTest, CalibrationInEitherOrderGivesTheSameRectangleAndScales) {
    Start();
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        tablet.StartCalibration();
        EXPECT_EQ(tablet.State(), tsFirstPoint);
        EXPECT_STREQ(tablet.StatusKey(), "TabCalibrationCircles");
        Tap(reversed ? kBottomRight : kTopLeft);
        EXPECT_EQ(tablet.State(), tsSecondPoint);
        Tap(reversed ? kTopLeft : kBottomRight);
        ASSERT_EQ(tablet.State(), tsCalibrated);
        // (11000 - 1000) / (210 - 10) = 50. In y, (14000 - 7100) / (148 - 10) = 6900 / 138 = 50.
        EXPECT_DOUBLE_EQ(tablet.ScaleX(), 50.0); // (x2 - x1) / (W - M)
        EXPECT_DOUBLE_EQ(tablet.ScaleY(), 50.0); // (y1 - y2) / (H - M)
        EXPECT_EQ(tablet.CalibrationRect(), (TTablet::TRect{750, 14250, 11250, 6850}));
        EXPECT_EQ(tablet.FirstPoint(), kTopLeft);
        EXPECT_EQ(tablet.SecondPoint(), kBottomRight);
        double sx = 0, sy = 0;
        tablet.ToSheet(kTopLeft.x, kTopLeft.y, sx, sy);
        EXPECT_DOUBLE_EQ(sx, -5.0); // the mark's centre lies half a margin outside the inner corner
        EXPECT_DOUBLE_EQ(sy, -5.0);
        tablet.ToSheet(TX(100), TY(60), sx, sy);
        EXPECT_DOUBLE_EQ(sx, 100.0);
        EXPECT_DOUBLE_EQ(sy, 60.0);
        EXPECT_STREQ(tablet.StatusKey(), "TabletEnabled");
    }
    // The reversed run logs the bottom-right tap as its first point, which is why (11000, 7100)
    // appears as both first and second.
    for (const char* line :
         {"Tablet calibration started.", "First calibration point detected at (1000, 14000)",
          "Second calibration point detected at (11000, 7100)",
          "First calibration point detected at (11000, 7100)", "Tablet calibration completed."})
        EXPECT_TRUE(HasLine(log, line)) << line;
}

// Each pair gives a zero or negative scale in x or y. Calibration then falls back to not
// calibrated, with both points zeroed.
TEST_F(TabletTest, CalibrationRefusesPointsThatWouldGiveNoScale) {
    Start();
    struct TCase {
        const char* what;
        TTabletPoint a, b;
    } cases[] = {
        {"equal heights", {1000, 9000}, {11000, 9000}},
        {"second above the first", {1000, 7000}, {11000, 9000}},
        {"equal x", {5000, 14000}, {5000, 7000}},
        {"the same point", {5000, 9000}, {5000, 9000}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        tablet.StartCalibration();
        Tap(c.a);
        Tap(c.b);
        EXPECT_EQ(tablet.State(), tsNotCalibrated);
        EXPECT_EQ(tablet.FirstPoint(), TTabletPoint{});
        EXPECT_EQ(tablet.SecondPoint(), TTabletPoint{});
        EXPECT_STREQ(tablet.StatusKey(), "TabletNeedsCalibration");
    }
    tablet.StartCalibration();
    tablet.CancelCalibration();
    EXPECT_EQ(tablet.State(), tsNotCalibrated);
    EXPECT_TRUE(HasLine(log, "Tablet calibration canceled."));
}

// The threshold is the percent of 1023, rounded: 1 gives 10.23, so 10, and 25 gives 255.75, so
// 256. The percent is clamped to 1..100. A pressure equal to the threshold counts as pressed and
// one below does not. Pen().pressure is also taken above the minimum.
TEST_F(TabletTest, PressureThresholdSharesThePressureOrigin) {
    Start();
    // Percent 0 becomes 1; the range is 1023 units above a device minimum of 100.
    struct TCase {
        int percent, expectedPercent, threshold;
    } cases[] = {{0, 1, 10}, {-5, 1, 10}, {25, 25, 256}, {100, 100, 1023}, {250, 100, 1023}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.percent);
        tablet.SetThresholdPercent(c.percent);
        EXPECT_EQ(tablet.ThresholdPercent(), c.expectedPercent);
        EXPECT_EQ(tablet.Pen().threshold, c.threshold);
        tablet.Packet({5000, 5000, source.extents.pressureMin + c.threshold - 1, 1, true});
        EXPECT_FALSE(tablet.Pen().pressed);
        tablet.Packet({5000, 5000, source.extents.pressureMin + c.threshold, 1, true});
        EXPECT_TRUE(tablet.Pen().pressed);
        EXPECT_EQ(tablet.Pen().pressure, c.threshold);
        // Releasing at the minimum lifts the pen before the next case.
        tablet.Packet({5000, 5000, source.extents.pressureMin, 1, true});
    }
}

// The band is inset 6 mm from each end of the 2..122 mm control. Past either end the speed holds
// at 16 or -16, and the middle, 62 mm, gives 0. Cursor 2 sets the slow flag, and 89 mm with it
// gives (89 - 62) / 54 * 16 = 8.
TEST_F(TabletTest, SpeedControlEndsAndMiddle) {
    Start();
    Calibrate();
    // The default sheet's speed control: (2, 35), 120 x 10; its band runs from 8 to 116 mm.
    struct TCase {
        double x;
        int cursor, speed;
        bool slow;
    } cases[] = {{121, 1, 16, false}, {116, 1, 16, false}, {3, 1, -16, false},
                 {62, 1, 0, false},   {62, 2, 0, true},    {89, 2, 8, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.x);
        Down(c.x, 40, c.cursor);
        EXPECT_EQ(playback.speed, c.speed);
        EXPECT_EQ(playback.slow, c.slow);
        Up(c.x, 40, c.cursor);
    }
    // Slow motion (126, 35), 60 x 10: the pen sets the slow flag.
    Down(185, 40, 1);
    EXPECT_EQ(playback.speed, 16);
    EXPECT_TRUE(playback.slow);
    Up(185, 40, 1);
}

TEST_F(TabletTest, PlayButtonAndPlaybackBar) {
    Start();
    Calibrate();
    // Play is the sixth button: (92, 2), 16 x 14; it runs on release.
    Down(100, 9);
    EXPECT_TRUE(playback.commands.empty());
    Up(100, 9);
    EXPECT_EQ(playback.commands, std::vector<int>{jcPlay});
    // The playback bar (2, 21), 184 x 10: band from 11.2 to 176.8 mm.
    Down(3, 26);
    EXPECT_EQ(playback.frame, 0);
    Move(94, 26);
    EXPECT_EQ(playback.frame, 125);
    Move(185, 26);
    EXPECT_EQ(playback.frame, 250);
    Up(185, 26);
    // Off every object: nothing.
    Down(150, 45);
    Up(150, 45);
    EXPECT_EQ(playback.commands.size(), 1u);
}

TEST_F(TabletTest, SliderZoneRunsFromMaximumToMinimum) {
    // A horizontal control (slider zone from 55 to 100 mm) and the default sheet's vertical ones.
    Start(WriteSheet(R"(<AnaElmCtrl pos="0,0" size="100,10" group="0" index="2"/>)"));
    Calibrate();
    TFakeControl& c = groups.controls[{0, 2}];
    // The value is checked only after the pen has moved away and back, so the reading at 55 mm
    // comes from a move.
    Down(55, 5);
    Move(56, 5);
    Move(55, 5);
    EXPECT_DOUBLE_EQ(c.value, 90);
    Move(77.5, 5);
    EXPECT_NEAR(c.value, 0, 1e-9);
    Move(100, 5);
    EXPECT_DOUBLE_EQ(c.value, -90);
    Up(100, 5);

    // The default sheet is reloaded and then calibrated again before its vertical control is used.
    tablet.sheetName = DefaultSheet().string();
    tablet.LoadSheet();
    Calibrate();
    TFakeControl& v = groups.controls[{1, 3}];
    // Group 1, control 3: (143, 52), 12 x 70; the slider zone starts at 90.5 mm.
    Down(149, 90.5);
    Move(149, 91);
    Move(149, 90.5);
    EXPECT_DOUBLE_EQ(v.value, 90);
    Move(149, 122);
    EXPECT_DOUBLE_EQ(v.value, -90);
    Up(149, 122);
}

TEST_F(TabletTest, JogStepAndRestZones) {
    Start(WriteSheet(R"(<AnaElmCtrl pos="0,0" size="100,10" group="1" index="0"/>)"));
    Calibrate();
    TFakeControl& c = groups.controls[{1, 0}];
    c.value = 10;
    // Jog: 4.5 mm of the 45 mm zone with the pen moves a tenth of the range (18), the eraser a hundredth.
    Down(20, 5);
    Move(24.5, 5);
    EXPECT_NEAR(c.value, 28, 1e-9);
    Up(24.5, 5);
    Down(20, 5, 2);
    Move(24.5, 5, 2);
    EXPECT_NEAR(c.value, 29.8, 1e-9);
    Up(24.5, 5, 2);
    // Step (upper half of the middle strip) snaps on release: 1 with the pen, 0.1 otherwise.
    c.value = 12.34;
    // Step and rest act on release. The pen snaps to 1, so 12.34 becomes 12, and cursor 0 snaps to
    // 0.1.
    Down(50, 2);
    Up(50, 2);
    EXPECT_DOUBLE_EQ(c.lastSnap, 1.0);
    EXPECT_DOUBLE_EQ(c.value, 12);
    Down(50, 2, 0);
    Up(50, 2, 0);
    EXPECT_DOUBLE_EQ(c.lastSnap, 0.1);
    // Rest (lower half).
    Down(50, 8);
    Up(50, 8);
    EXPECT_DOUBLE_EQ(c.value, 5);
}

// A press above the diagonal reads as off and one below it as on. The fake control switches only
// on fractions outside 0.25..0.75, so both ends must be sent clearly beyond those limits.
TEST_F(TabletTest, BinaryControlIsSplitByItsDiagonal) {
    Start(WriteSheet(R"(<BinElmCtrl pos="0,0" size="20,20" group="0" index="0"/>)"));
    Calibrate();
    TFakeControl& c = groups.controls[{0, 0}];
    c.analogue = false;
    Down(2, 2); // above the diagonal from top-right to bottom-left
    EXPECT_EQ(c.value, 0);
    Move(18, 18);
    EXPECT_EQ(c.value, 1);
    Up(18, 18);
}

TEST_F(TabletTest, LoadingRules) {
    TTabletSheet sheet;
    // Of these, only the typed button, the rectangle at (-5, 5) and the six-coordinate Lines are
    // kept. An unknown kind, a zero size, a negative pos sum, two or three coordinates and a
    // non-numeric pos are each skipped.
    const std::string path = WriteSheet(
        R"(<Button pos="1,1" size="10,10" type="aniPlay_Play"/><Unknown pos="1,1" size="1,1"/>)"
        R"(<Button pos="1,1" size="0,10"/><Rectangle pos="-5,4" size="1,1"/><Rectangle pos="-5,5" size="1,1"/>)"
        R"(<Lines coords="1,2,3"/><Lines coords="1,2"/><Lines coords="1,2,3,4,5,6"/><SpeedCtrl pos="a,1" size="1,1"/>)",
        R"(<Group index="0" name="Arms"/><Group index="3" name="Legs"/><Group index="-1" name="No"/>)");
    ASSERT_TRUE(sheet.Load(path));
    ASSERT_EQ(sheet.objects.size(), 3u);
    EXPECT_EQ(sheet.objects[0].command, jcPlay);
    EXPECT_EQ(sheet.objects[1].kind, TSheetObjectKind::Rectangle); // pos x + pos y = 0 passes
    EXPECT_EQ(sheet.objects[2].coords.size(), 6u);
    EXPECT_EQ(sheet.groupNames, (std::vector<std::string>{"Arms", "??", "??", "Legs"}));

    // Not a valid sheet; the groups are read all the same.
    for (const char* info : {R"(<Info width="0" height="10"/>)", R"(<Info width="10" height="-1"/>)", ""}) {
        SCOPED_TRACE(info);
        EXPECT_FALSE(sheet.Load(WriteSheet("", R"(<Group index="1" name="B"/>)", info)));
        EXPECT_FALSE(sheet.loaded);
        EXPECT_EQ(sheet.groupNames, (std::vector<std::string>{"??", "B"}));
    }
    EXPECT_FALSE(sheet.Load((dir / "missing.xml").string()));
}

TEST_F(TabletTest, GroupIndexAboveTheCapIsSkippedWithAWarning) {
    TTabletSheet sheet;
    ASSERT_TRUE(sheet.Load(
        WriteSheet("", R"(<Group index="2000000000" name="Huge"/><Group index="99999999999" name="X"/>)"
                       R"(<Group index="1001" name="Over"/><Group index="1000" name="Last"/>)"),
        &log));
    EXPECT_EQ(sheet.GroupCount(), 1001);
    EXPECT_EQ(sheet.groupNames.back(), "Last");
    EXPECT_TRUE(HasLine(log, "Tablet sheet group index 2000000000 is above 1000, the group is skipped."));
    EXPECT_TRUE(HasLine(log, "Tablet sheet group index 1001 is above 1000, the group is skipped."));
    EXPECT_TRUE(HasLine(log, "Tablet sheet group index 99999999999 is above 1000"));
}

// The default sheet holds 10 buttons, a playback bar, a speed control and six analogue controls in
// each of its two groups. Saving and reloading it must give the same written form and the same
// object count.
TEST_F(TabletTest, DefaultSheetRoundTrip) {
    TTabletSheet sheet;
    ASSERT_TRUE(sheet.Load(DefaultSheet().string()));
    EXPECT_EQ(sheet.width, 210);
    EXPECT_EQ(sheet.height, 148);
    EXPECT_EQ(sheet.margin, 10);
    EXPECT_EQ(sheet.groupNames, (std::vector<std::string>{"Group A", "Group B"}));
    int buttons = 0, analogue[2] = {0, 0}, bars = 0, speeds = 0;
    for (const TTabletSheetObject& o : sheet.objects) {
        buttons += o.kind == TSheetObjectKind::Button;
        bars += o.kind == TSheetObjectKind::PlaybackBar;
        speeds += o.kind == TSheetObjectKind::SpeedCtrl;
        if (o.kind == TSheetObjectKind::AnaElm) ++analogue[o.group];
        // Everything lies where the pen can reach it.
        if (o.kind != TSheetObjectKind::Lines) {
            // The checks keep each object 2 mm clear of the right margin and clear of twice the
            // margin at the bottom.
            EXPECT_LT(o.x + o.w, sheet.width - sheet.margin - 2);
            EXPECT_LT(o.y + o.h, sheet.height - 2 * sheet.margin);
        }
    }
    EXPECT_EQ(buttons, 10);
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(speeds, 1);
    EXPECT_EQ(analogue[0], 6);
    EXPECT_EQ(analogue[1], 6);

    const auto copy = dir / "copy.xml";
    ASSERT_TRUE(sheet.Save(copy.string()));
    TTabletSheet again;
    ASSERT_TRUE(again.Load(copy.string()));
    EXPECT_EQ(again.description, sheet.description);
    TKQXMLDoc a, b;
    sheet.Write(*a.AddElement("S"));
    again.Write(*b.AddElement("S"));
    EXPECT_EQ(a.ToString(), b.ToString());
    EXPECT_EQ(again.objects.size(), sheet.objects.size());
}

TEST_F(TabletTest, StatusKeysAndInitialisationLines) {
    // The status key moves from TabletNotFound (before start, disabled or no source) to
    // TabletNotReady (empty extents) to InvalidSheet (no sheet yet) to TabletNeedsCalibration.
    // IsReady becomes true only after calibration.
    EXPECT_STREQ(tablet.StatusKey(), "TabletNotFound");
    tablet.Initialise(false, &source);
    EXPECT_TRUE(HasLine(log, "Initializing tablet management."));
    EXPECT_TRUE(HasLine(log, "Tablet support is currently disabled."));
    EXPECT_STREQ(tablet.StatusKey(), "TabletNotFound");
    tablet.Initialise(true, nullptr);
    EXPECT_TRUE(HasLine(log, "No tablet found or not supported."));
    TFakeSource none;
    none.extents = {};
    tablet.Initialise(true, &none);
    EXPECT_STREQ(tablet.StatusKey(), "TabletNotReady");
    tablet.Initialise(true, &source);
    EXPECT_TRUE(HasLine(log, "Tablet device name: \"Test Tablet\", winTabID: \"7\"."));
    EXPECT_STREQ(tablet.StatusKey(), "InvalidSheet");
    ASSERT_TRUE(tablet.LoadSheet());
    EXPECT_TRUE(HasLine(log, "Loading tablet sheet \""));
    EXPECT_STREQ(tablet.StatusKey(), "TabletNeedsCalibration");
    EXPECT_FALSE(tablet.IsReady());
    Calibrate();
    EXPECT_TRUE(tablet.IsReady());
    // Clearing enabled takes precedence over every other state, and packets are then dropped, so a
    // play tap queues nothing.
    tablet.enabled = false;
    EXPECT_STREQ(tablet.StatusKey(), "TabletDisabled");
    // Disabled: packets are ignored.
    Down(100, 9);
    Up(100, 9);
    EXPECT_TRUE(playback.commands.empty());
    tablet.Finalise();
    EXPECT_TRUE(HasLine(log, "Deinitializing tablet."));
}

TEST_F(TabletTest, ConfigurationKeepsSheetThresholdAndCalibration) {
    tablet.Initialise(true, &source);
    // Sheet names are resolved through TabletSheetPath. The first directory does not exist, and
    // the second is the source tree's data folder.
    tablet.Services().sheetPath = [](const std::string& name) {
        return TabletSheetPath("/nonexistent/", (qvtest::SourceDir() / "data").string() + "/", name);
    };
    TKQXMLDoc doc;
    TKQXMLElement& e = *doc.AddElement("Tablet");
    e.SetAttribute("enabled", "true");
    e.SetAttribute("tabPressureThreshold", "0");
    // Reading a config with no sheet attribute falls back to the default sheet and loads it. The
    // threshold of 0 is raised to 1.
    tablet.ExchangeConfig(e, true);
    EXPECT_TRUE(HasLine(log, "There is no sheet assigned, will use the default."));
    EXPECT_TRUE(HasLine(log, "Tablet needs calibration."));
    EXPECT_EQ(tablet.sheetName, TTabletSheet::kDefaultName);
    EXPECT_TRUE(tablet.Sheet().loaded);
    EXPECT_EQ(tablet.ThresholdPercent(), 1);
    Calibrate();
    // Writing stores each calibration point as "x, y".
    tablet.ExchangeConfig(e, false);
    EXPECT_EQ(e.GetAttribute("calLeftTop"), "1000, 14000");
    EXPECT_EQ(e.GetAttribute("calBottomRight"), "11000, 7100");

    TLog log2;
    TTablet other(TTabletServices{.log = &log2, .sheetPath = tablet.Services().sheetPath});
    other.Initialise(true, &source);
    // A second tablet that reads the written element is calibrated straight away, with the same
    // rectangle and enabled, and it never logs a need to calibrate.
    other.ExchangeConfig(e, true);
    EXPECT_EQ(other.State(), tsCalibrated);
    EXPECT_EQ(other.CalibrationRect(), tablet.CalibrationRect());
    EXPECT_TRUE(other.enabled);
    EXPECT_FALSE(HasLine(log2, "Tablet needs calibration."));
}

} // namespace
} // namespace qv
