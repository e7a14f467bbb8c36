// Joystick profiles: the dead-zone mapping of an axis, reversal, and the profile's stored settings.
#include "foundation/xml_document.h"
#include "input/joystick_profile.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The expected numbers fit a full 0 to 65535 axis: 13107 is 20 percent of 65535, the centre is
// 32767, and low and high lie 6553 (half the width, rounded down) on either side of it, at 26214
// and 39320.
TEST(JoystickAxis, DeadZoneBoundsOfAFullRangeAxis) {
    TJoystickAxis axis;
    axis.deadzonePerc = 20;
    axis.ComputeDeadZone();
    EXPECT_EQ(axis.width, 13107);
    EXPECT_EQ(axis.centre, 32767);
    EXPECT_EQ(axis.low, 26214);
    EXPECT_EQ(axis.high, 39320);
}

// Each case builds a fresh axis, so no dead zone or reversal carries over from one case to the
// next.
TEST(JoystickAxis, MapsPositionsThroughTheDeadZone) {
    struct Case {
        int deadZone;
        bool reversed;
        int32_t raw;
        double expected;
    };
    // Positions inside the zone, including both of its edges, map to 0.5. 26213 is one below low,
    // and it expects 26213 / 52428, where 52428 is 65535 less the width 13107. Reversed axes swap
    // the ends, so 0 gives 1.0. The 5 and 50 percent rows cover the limits that Read clamps to.
    const Case cases[] = {
        {20, false, 32767, 0.5}, {20, false, 0, 0.0},     {20, false, 65535, 1.0},
        {20, false, 26214, 0.5}, {20, false, 39320, 0.5}, {20, false, 26213, 26213.0 / 52428},
        {20, true, 0, 1.0},      {20, true, 65535, 0.0},  {20, true, 32767, 0.5},
        {5, false, 0, 0.0},      {50, false, 16383, 0.5}, {50, false, 0, 0.0},
        {50, false, 65535, 1.0},
    };
    for (const Case& c : cases) {
        TJoystickAxis axis;
        axis.deadzonePerc = c.deadZone;
        axis.reversed = c.reversed;
        axis.ComputeDeadZone();
        // The streamed text names the failing case, because the loop otherwise reports only the
        // line number.
        EXPECT_NEAR(axis.Map(c.raw), c.expected, 1e-9)
            << "dead zone " << c.deadZone << "%, reversed " << c.reversed << ", raw " << c.raw;
    }
}

// With min equal to max there is no extent to divide by. The scale is expected to be 0 and the
// mapped value to stay at the centre, 0.5.
TEST(JoystickAxis, AnAxisWithoutExtentStaysCentred) {
    TJoystickAxis axis;
    axis.min = axis.max = 100;
    axis.ComputeDeadZone();
    EXPECT_DOUBLE_EQ(axis.scale, 0.0);
    EXPECT_DOUBLE_EQ(axis.Map(100), 0.5);
}

// The stored names keep their spelling, "IntEnabeld" included, and the correctly spelled form does
// not match any command. Every command from 0 to jcCount - 1 must come back from its own name, and
// an unknown name gives jcNone.
TEST(JoystickCommands, NamesAreStoredAsTheyAlwaysWere) {
    EXPECT_STREQ(JoystickCommandName(jcIntEnabled), "aniPlay_IntEnabeld");
    EXPECT_STREQ(JoystickCommandName(jcPlay), "aniPlay_Play");
    for (int c = 0; c < jcCount; ++c)
        EXPECT_EQ(JoystickCommandFromName(JoystickCommandName(c)), c);
    EXPECT_EQ(JoystickCommandFromName("aniPlay_IntEnabled"), jcNone);
    EXPECT_EQ(JoystickCommandFromName("bogus"), jcNone);
}

// axisCount 9 is read as 6. Dead zones of 80 and 1 are clamped to 50 and 5. Axis -1 and button 16
// lie outside the profile and are ignored, while button 3 fits within buttonCount 4.
TEST(JoystickProfileXml, ReadLimitsAndIgnoresWhatDoesNotFit) {
    TKQXMLDoc doc;
    ASSERT_EQ(doc.Parse(R"(<Joystick name="Pad" id="Acme Pad" axisCount="9" buttonCount="4">
 <Axes>
  <Axis nr="0" reversed="true" deadzonePerc="80"/>
  <Axis nr="1" deadzonePerc="1"/>
  <Axis nr="6" reversed="true"/>
  <Axis nr="-1" reversed="true"/>
 </Axes>
 <Buttons>
  <Button nr="0" command="aniPlay_Play"/>
  <Button nr="3" command="aniPlay_IntEnabeld"/>
  <Button nr="16" command="aniPlay_Stop"/>
 </Buttons>
</Joystick>)"),
              kXmlOk);
    TJoystickProfile p;
    p.Read(*doc.FirstChild());
    EXPECT_EQ(p.name, "Pad");
    EXPECT_EQ(p.deviceName, "Acme Pad");
    EXPECT_EQ(p.axisCount, 6);
    EXPECT_EQ(p.buttonCount, 4);
    EXPECT_TRUE(p.axes[0].reversed);
    EXPECT_EQ(p.axes[0].deadzonePerc, 50) << "80 is read as 50";
    EXPECT_EQ(p.axes[1].deadzonePerc, 5);
    EXPECT_FALSE(p.axes[1].reversed);
    EXPECT_EQ(p.buttons[0].command, jcPlay);
    EXPECT_EQ(p.buttons[3].command, jcIntEnabled);
    // Reading a profile does not mark it active.
    EXPECT_FALSE(p.active);
}

// Write emits an Axis only when reversal or dead zone differs from the defaults, and then writes
// both attributes. Axis 1 shows that the default dead zone is 20. A Button is written only when
// its command is not jcNone. Elements are indented by one space per level, and lines end in CRLF.
TEST(JoystickProfileXml, RoundTripWritesOnlyWhatDiffersFromTheDefaults) {
    TJoystickProfile p;
    p.name = "Stick";
    p.deviceName = "Virtual Stick";
    p.axisCount = 2;
    p.buttonCount = 2;
    p.SetReversed(1, true);
    p.SetDeadZone(0, 35);
    p.buttons[1].command = jcStop;
    TKQXMLDoc doc;
    TKQXMLElement* e = doc.AddElement("Joystick");
    p.Write(*e);
    EXPECT_EQ(doc.ToString(),
              "<Joystick name=\"Stick\" id=\"Virtual Stick\" axisCount=\"2\" buttonCount=\"2\">\r\n"
              " <Axes>\r\n"
              "  <Axis nr=\"0\" reversed=\"false\" deadzonePerc=\"35\"/>\r\n"
              "  <Axis nr=\"1\" reversed=\"true\" deadzonePerc=\"20\"/>\r\n"
              " </Axes>\r\n"
              " <Buttons>\r\n"
              "  <Button nr=\"1\" command=\"aniPlay_Stop\"/>\r\n"
              " </Buttons>\r\n"
              "</Joystick>\r\n");
    TJoystickProfile back;
    back.Read(*e);
    EXPECT_EQ(back.name, p.name);
    EXPECT_EQ(back.deviceName, p.deviceName);
    EXPECT_EQ(back.axes[0].deadzonePerc, 35);
    EXPECT_TRUE(back.axes[1].reversed);
    EXPECT_EQ(back.buttons[1].command, jcStop);

    // Back to the defaults: the entries go.
    p.SetReversed(1, false);
    p.SetDeadZone(0, 20);
    p.buttons[1].command = jcNone;
    // Writing into the same element a second time replaces the Axes and Buttons children instead
    // of adding to them, so defaults leave both lists empty.
    p.Write(*e);
    EXPECT_EQ(e->FindChild("Axes")->ChildCount(), 0);
    EXPECT_EQ(e->FindChild("Buttons")->ChildCount(), 0);
}

} // namespace
} // namespace qv
