/*
 * These tests cover the value records of the model. They check how a double is held to a range
 * under each range mode and how mode names are matched. They check that double, XYZ, RGB, on/off
 * and author records write only the XML attributes that differ from their defaults and read them
 * back, and how edits, shared storage, fields built on demand and kept current values behave. Most
 * cases follow one path: add a fresh record to a holder's root data with AddTyped, set it, save it
 * through Write, then load the text into a second fresh record through Read. Saving that second
 * record must give the same text again.
 */
#include "app/message_keys.h"
#include "foundation/xml_document.h"
#include "model/author_data.h"
#include "model/current_state.h"
#include "model/inspector_items.h"
#include "model/qvx_object.h"
#include "model/value_records.h"
#include "model_fakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace qv::test {
namespace {

using TElementFn = std::function<void(TKQXMLElement&)>;

// Wraps a single element named "Value" in a new document, lets the callback fill it and returns
// the saved text; the expected strings show that each line ends in \r\n and that child elements
// are indented by one space.
std::string Write(const TElementFn& save) {
    TKQXMLDoc doc;
    save(*doc.AddElement("Value"));
    return doc.ToString();
}

// Parses the text and hands its first element to the callback. A parse failure stops the helper
// before the load and prints the text that failed.
void Read(const std::string& text, const TElementFn& load) {
    TKQXMLDoc doc;
    ASSERT_EQ(doc.Parse(text), kXmlOk) << text;
    load(*doc.FirstChild());
}

using ValueRecords = ModelFixture;

// ---- Range modes --------------------------------------------------------------------------------------

TEST(RangeModes, RestrictTable) {
    // Used to show that a range with no width yields min even for a NaN input.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row is mode, min, max, input, expected. For rmMod the span is max minus min and the
    // range is half-open: in -180..180, 190 becomes 190 - 360 = -170, and 180 itself becomes -180.
    // In 0..360, -1 becomes 359. With the bounds swapped (10, 0), 12 wraps into 0..10 as 2.
    const struct {
        uint8_t mode;
        double min, max, value, expected;
    } cases[] = {
        {rmUnrestricted, 0, 10, -5, -5},
        {rmUnrestricted, 0, 10, 15, 15},
        {rmMinMax, 0, 10, -5, 0},
        {rmMinMax, 0, 10, 15, 10},
        {rmMinMax, 0, 10, 5, 5},
        {rmMinMax, 10, 0, 15, 10}, // min and max the wrong way round: the range between them
        {rmMinMax, 5, 5, 7, 5},
        {rmMin, 0, 10, -5, 0},
        {rmMin, 0, 10, 15, 15},
        {rmMax, 0, 10, 15, 10},
        {rmMax, 0, 10, -5, -5},
        {rmMod, -180, 180, 190, -170},
        {rmMod, -180, 180, -190, 170},
        {rmMod, -180, 180, 180, -180}, // max itself wraps to min
        {rmMod, -180, 180, -180, -180},
        {rmMod, 0, 360, 720, 0},
        {rmMod, 0, 360, -1, 359},
        {rmMod, 0, 360, 1e-20, 1e-20},
        {rmMod, 10, 0, 12, 2},
        {rmMod, 5, 5, 17, 5}, // no width: the single value, no division by zero
        {rmMod, 5, 5, -3, 5},
        {rmMod, 5, 5, nan, 5},
        {9, 0, 10, 15, 15}, // an unknown mode restricts nothing
    };
    for (const auto& c : cases) {
        // EXPECT_DOUBLE_EQ allows a few units in the last place, which wrapping arithmetic can
        // introduce. The mode is streamed as int because a uint8_t would print as a character.
        const double got = RestrictToRange(c.mode, c.min, c.max, c.value);
        EXPECT_DOUBLE_EQ(got, c.expected) << int(c.mode) << " " << c.min << ".." << c.max << " " << c.value;
    }
}

// Only the exact spellings are known; "MOD" and "minmax" are rejected like the empty name.
TEST(RangeModes, NamesAreMatchedCaseSensitively) {
    const struct {
        const char* name;
        bool known;
        uint8_t mode;
    } cases[] = {{"unRes", true, rmUnrestricted},
                 {"minMax", true, rmMinMax},
                 {"min", true, rmMin},
                 {"max", true, rmMax},
                 {"mod", true, rmMod},
                 {"MOD", false, 7},
                 {"minmax", false, 7},
                 {"", false, 7}};
    for (const auto& c : cases) {
        // Starts from 7, a value no row expects for a known name, so a failed lookup can be seen
        // to leave the out parameter untouched.
        uint8_t mode = 7;
        EXPECT_EQ(RangeModeFromName(c.name, mode), c.known) << c.name;
        EXPECT_EQ(mode, c.mode) << c.name;
        if (c.known) {
            // A known mode must map back to the same spelling, so writing a mode and reading it
            // again keeps it.
            EXPECT_EQ(RangeModeName(c.mode), c.name);
        }
    }
    // The caption key is what the inspector shows for a mode, as the caption-editing test below
    // relies on.
    EXPECT_EQ(RangeModeCaptionKey(rmMod), mkRangeModeMod);
}

// ---- Double value -------------------------------------------------------------------------------------

const TDoubleValueDefaults kAngle{true, rmMinMax, -90, 90, 120};

// Rows are kind, setter and expected text. Setting 90 writes nothing, because the default value
// 120 is clamped to max 90. A rest of -0.00004 does not appear in the expected text. With min 10
// and max 20 a rest of 12 is written, since a missing rest in that range reads as 10. kNoValue
// leaves the value out, and kValueOnly writes only the value, with four decimals (1.23456 becomes
// 1.2346).
TEST_F(ValueRecords, DoubleValueWritesOnlyWhatDiffersAndReadsItBack) {
    const struct {
        uint8_t kind;
        std::function<void(TDoubleValueObjData&)> set;
        const char* xml;
    } cases[] = {
        {TDoubleValueObjData::kFull, [](TDoubleValueObjData&) {}, "<Value/>\r\n"},
        {TDoubleValueObjData::kFull, [](TDoubleValueObjData& d) { d.SetValue(90); }, "<Value/>\r\n"},
        {TDoubleValueObjData::kFull,
         [](TDoubleValueObjData& d) {
             d.SetEnabled(false);
             d.SetRangeMode(rmMod);
             d.SetMin(-180);
             d.SetMax(180.25);
             d.SetValue(45.5);
             d.SetRest(-0.00004);
         },
         "<Value enabled=\"false\" rangeMode=\"mod\" min=\"-180.0000\" max=\"180.2500\" "
         "value=\"45.5000\"/>\r\n"},
        {TDoubleValueObjData::kFull,
         [](TDoubleValueObjData& d) {
             d.SetMin(10);
             d.SetMax(20);
             d.SetRest(12);
         },
         "<Value min=\"10.0000\" max=\"20.0000\" rest=\"12.0000\"/>\r\n"},
        {TDoubleValueObjData::kNoValue,
         [](TDoubleValueObjData& d) {
             d.SetValue(5);
             d.SetRest(3);
         },
         "<Value rest=\"3.0000\"/>\r\n"},
        {TDoubleValueObjData::kValueOnly,
         [](TDoubleValueObjData& d) {
             d.SetEnabled(false);
             d.SetMin(-1);
             d.SetValue(1.23456);
         },
         "<Value value=\"1.2346\"/>\r\n"},
    };
    auto holder = TQVXObject::Create<TQVXObject>();
    for (const auto& c : cases) {
        // Every case adds a new record to the same root, so nothing carries over from an earlier
        // case. The false argument is the rest-follows-value flag that the test below varies.
        auto& written =
            holder->RootData().AddTyped<TDoubleValueObjData>(holder.get(), c.kind, false, kAngle, mkValue);
        c.set(written);
        const std::string xml = Write([&](TKQXMLElement& e) { written.ExchangeValue(e, false); });
        EXPECT_EQ(xml, c.xml);
        auto& read =
            holder->RootData().AddTyped<TDoubleValueObjData>(holder.get(), c.kind, false, kAngle, mkValue);
        Read(xml, [&](TKQXMLElement& e) { read.ExchangeValue(e, true); });
        // Loading must restore every field the text names, and the defaults for the rest, so the
        // reloaded record saves to the same text.
        EXPECT_EQ(Write([&](TKQXMLElement& e) { read.ExchangeValue(e, false); }), xml);
    }
}

// Kind 0 is used here, and the value is set to 7 first, so the load must replace a field whose
// attribute is absent rather than leave it. The default 120 lies outside -90..90 and arrives as
// 90.
TEST_F(ValueRecords, MissingValueReadsAsTheClampedDefault) {
    auto holder = TQVXObject::Create<TQVXObject>();
    auto& d =
        holder->RootData().AddTyped<TDoubleValueObjData>(holder.get(), uint8_t{0}, false, kAngle, mkValue);
    d.SetValue(7);
    Read("<Value/>", [&](TKQXMLElement& e) { d.ExchangeValue(e, true); });
    EXPECT_EQ(d.Value(), 90);
    EXPECT_EQ(d.RangeMode(), rmMinMax);
    EXPECT_TRUE(d.Enabled());
}

// Without rest-follows-value, a missing rest reads as 0 when the loaded range holds 0 and as min
// otherwise (10..20 gives 10, -20..-10 gives -20). With the flag set it reads as the clamped
// default value 90, whatever range was loaded.
TEST_F(ValueRecords, MissingRestDependsOnTheLoadedRange) {
    const struct {
        const char* xml;
        bool restFollowsValue;
        double rest;
    } cases[] = {
        {"<Value min=\"10\" max=\"20\"/>", false, 10},
        {"<Value min=\"-5\" max=\"5\"/>", false, 0},
        {"<Value min=\"-20\" max=\"-10\"/>", false, -20},
        {"<Value min=\"0\" max=\"10\"/>", false, 0},
        {"<Value min=\"10\" max=\"20\"/>", true, 90}, // follows the clamped default value
        {"<Value/>", false, 0},
    };
    auto holder = TQVXObject::Create<TQVXObject>();
    for (const auto& c : cases) {
        auto& d = holder->RootData().AddTyped<TDoubleValueObjData>(holder.get(), uint8_t{0},
                                                                   c.restFollowsValue, kAngle, mkValue);
        // A rest of 55 matches no expected result, so each row shows the load overwriting it.
        d.SetRest(55);
        Read(c.xml, [&](TKQXMLElement& e) { d.ExchangeValue(e, true); });
        EXPECT_EQ(d.Rest(), c.rest) << c.xml;
    }
}

// A stored name that is unknown, empty or differently cased falls back to kAngle's default mode,
// rmMinMax.
TEST_F(ValueRecords, RangeModeNamesAreCaseSensitiveOnLoad) {
    const struct {
        const char* stored;
        uint8_t mode;
    } cases[] = {
        {"mod", rmMod}, {"MOD", rmMinMax}, {"unRes", rmUnrestricted}, {"bogus", rmMinMax}, {"", rmMinMax}};
    auto holder = TQVXObject::Create<TQVXObject>();
    for (const auto& c : cases) {
        auto& d = holder->RootData().AddTyped<TDoubleValueObjData>(holder.get(), uint8_t{0}, false, kAngle,
                                                                   mkValue);
        Read(std::string("<Value rangeMode=\"") + c.stored + "\"/>",
             [&](TKQXMLElement& e) { d.ExchangeValue(e, true); });
        EXPECT_EQ(d.RangeMode(), c.mode) << c.stored;
    }
}

// Children 2 to 5 are edited by index here. With clamping on, each result is held to kAngle's
// range -90..90: "120" on child 4 gives 90, "-100" on child 2 gives -90 and "95" on child 5 gives
// 90. With clamping off the typed number is kept.
TEST_F(ValueRecords, EditsAreClampedToTheDefaultRangeWhenAsked) {
    const struct {
        bool clamp;
        int child;
        const char* text;
        double expected;
    } cases[] = {
        {true, 4, "120", 90}, {true, 4, "-91", -90}, {true, 4, "12.5", 12.5}, {true, 2, "-100", -90},
        {true, 3, "100", 90}, {true, 5, "95", 90},   {false, 4, "120", 120},  {false, 2, "-100", -100},
    };
    auto holder = TQVXObject::Create<TQVXObject>();
    for (const auto& c : cases) {
        auto& d = holder->RootData().AddTyped<TDoubleValueObjData>(holder.get(), uint8_t{0}, false, kAngle,
                                                                   mkValue);
        d.SetClampEdits(c.clamp);
        int told = 0;
        d.SetOnValueChange([&](TDoubleValueObjData&) { ++told; });
        ASSERT_TRUE(d.ChildAt(c.child)->Edit(c.text));
        // Value() holds a pointer to the edited double; element 0 is the field itself.
        const double got = std::get<double*>(d.ChildAt(c.child)->Value())[0];
        EXPECT_EQ(got, c.expected) << c.child << " " << c.text;
        // Each successful edit calls the change callback exactly once, even when the typed number
        // was clamped.
        EXPECT_EQ(told, 1);
    }
}

// The range-mode field is shown and edited by its caption text and offers one choice per mode,
// five in all.
TEST_F(ValueRecords, RangeModeIsEditedByItsCaption) {
    auto holder = TQVXObject::Create<TQVXObject>();
    auto& d =
        holder->RootData().AddTyped<TDoubleValueObjData>(holder.get(), uint8_t{0}, false, kAngle, mkValue);
    TQVXObjectData& mode = *d.ChildAt(TDoubleValueObjData::ciRangeMode);
    // The field's shown text is read only after the values are prepared, the same order the
    // inspector uses.
    d.PrepareValues();
    EXPECT_EQ(mode.ValueText(), KeyText(mkRangeModeMinMax));
    ASSERT_EQ(mode.Choices().size(), 5u);
    ASSERT_TRUE(mode.Edit(KeyText(mkRangeModeMod)));
    EXPECT_EQ(d.RangeMode(), rmMod);
    // Text that matches no caption is still accepted as an edit, but the mode stays at rmMod and
    // the shown text is unchanged.
    ASSERT_TRUE(mode.Edit("no such mode"));
    EXPECT_EQ(d.RangeMode(), rmMod);
    EXPECT_EQ(mode.ValueText(), KeyText(mkRangeModeMod));
}

// Kind 2 makes every field up to ciMax read-only and leaves the later fields editable.
TEST_F(ValueRecords, ValueOnlyShowsTheRangeReadOnly) {
    auto holder = TQVXObject::Create<TQVXObject>();
    auto& d =
        holder->RootData().AddTyped<TDoubleValueObjData>(holder.get(), uint8_t{2}, false, kAngle, mkValue);
    for (int i = 0; i < d.ChildCount(); ++i)
        EXPECT_EQ(d.ChildAt(i)->IsReadOnly(), i <= TDoubleValueObjData::ciMax) << i;
    // An edit of a read-only field is refused and min keeps kAngle's -90.
    EXPECT_FALSE(d.ChildAt(TDoubleValueObjData::ciMin)->Edit("3"));
    EXPECT_EQ(d.Min(), -90);
}

// b and c use a's fields, so b's min, value and mode show up in a. c, a value-only record, takes
// a's range but keeps its own value: c's -7 leaves a's value at 30.
TEST_F(ValueRecords, ShareStorageUsesTheOtherRecordsFields) {
    auto holder = TQVXObject::Create<TQVXObject>();
    TQVXObjectData& root = holder->RootData();
    auto& a = root.AddTyped<TDoubleValueObjData>(holder.get(), uint8_t{0}, false, kAngle, mkValue);
    auto& b = root.AddTyped<TDoubleValueObjData>(holder.get(), uint8_t{0}, false, kAngle, mkValue);
    auto& c = root.AddTyped<TDoubleValueObjData>(holder.get(), uint8_t{2}, false, kAngle, mkValue);
    b.ShareStorage(&a);
    c.ShareStorage(&a);
    b.SetMin(-45);
    b.SetValue(30);
    b.SetRangeMode(rmMod);
    c.SetValue(-7);
    EXPECT_EQ(a.Min(), -45);
    EXPECT_EQ(a.Value(), 30);
    EXPECT_EQ(a.RangeMode(), rmMod);
    EXPECT_EQ(c.Min(), -45);
    EXPECT_EQ(c.Value(), -7); // a value-only record keeps its own value
    EXPECT_EQ(a.Value(), 30);

    // The inspector edits the fields in use once the values are prepared.
    b.PrepareValues();
    // After PrepareValues the max field edits a's storage, so a sees 60.
    ASSERT_TRUE(b.ChildAt(TDoubleValueObjData::ciMax)->Edit("60"));
    EXPECT_EQ(a.Max(), 60);

    // Saving a shared record writes the shared fields.
    EXPECT_EQ(Write([&](TKQXMLElement& e) { b.ExchangeValue(e, false); }),
              "<Value rangeMode=\"mod\" min=\"-45.0000\" max=\"60.0000\" value=\"30.0000\"/>\r\n");

    // Detaching returns b to its own fields, which still hold the defaults: min -90, and the value
    // 120 clamped to 90.
    b.ShareStorage(nullptr);
    EXPECT_EQ(b.Min(), -90);
    EXPECT_EQ(b.Value(), 90);
}

// ---- Axes and channels --------------------------------------------------------------------------------

const std::array<TDoubleValueDefaults, 3> kAxes{TDoubleValueDefaults{true, rmUnrestricted, 0, 0, 0},
                                                TDoubleValueDefaults{true, rmMinMax, -10, 10, 0},
                                                TDoubleValueDefaults{false, rmMod, 0, 360, 0}};

// kAxes gives X no range, Y the range -10..10, and Z disabled with a 0..360 wrap. Only the axes
// whose value differs from the default get a child element. A two-axis record has no Z, so a Z
// value of 9 is neither written nor read.
TEST_F(ValueRecords, XYZWritesOneElementPerAxisThatDiffers) {
    auto holder = TQVXObject::Create<TQVXObject>();
    const struct {
        bool threeD;
        std::array<double, 3> values;
        const char* xml;
    } cases[] = {
        {true, {0, 0, 0}, "<Value/>\r\n"},
        {true, {1.5, 0, -2}, "<Value>\r\n <X value=\"1.5000\"/>\r\n <Z value=\"-2.0000\"/>\r\n</Value>\r\n"},
        {false, {0, 3, 9}, "<Value>\r\n <Y value=\"3.0000\"/>\r\n</Value>\r\n"},
    };
    for (const auto& c : cases) {
        auto& w = holder->RootData().AddTyped<TXYZDoubleValueObjData>(holder.get(), c.threeD, kAxes,
                                                                      TDoubleValueSettings{}, mkPosition);
        w.SetValues(c.values[0], c.values[1], c.values[2]);
        const std::string xml = Write([&](TKQXMLElement& e) { w.ExchangeXYZ(e, false); });
        EXPECT_EQ(xml, c.xml);
        auto& r = holder->RootData().AddTyped<TXYZDoubleValueObjData>(holder.get(), c.threeD, kAxes,
                                                                      TDoubleValueSettings{}, mkPosition);
        // The values are set to 8 first, so the load must reset any axis whose element is absent.
        r.SetValues(8, 8, 8);
        Read(xml, [&](TKQXMLElement& e) { r.ExchangeXYZ(e, true); });
        EXPECT_EQ(Write([&](TKQXMLElement& e) { r.ExchangeXYZ(e, false); }), xml);
        EXPECT_EQ(r.PartCount(), c.threeD ? 3 : 2);
        // A two-axis record has no third part, and its third value reference is null.
        EXPECT_EQ(r.ValueRefs()[2] == nullptr, !c.threeD);
    }
}

TEST_F(ValueRecords, XYZTellsWhichAxisChanged) {
    auto holder = TQVXObject::Create<TQVXObject>();
    auto& xyz = holder->RootData().AddTyped<TXYZDoubleValueObjData>(
        holder.get(), true, kAxes, TDoubleValueSettings{TDoubleValueObjData::kFull, false, true}, mkPosition);
    std::vector<int> axes;
    // The callback is given the index of the axis whose field was edited, whether it was the value
    // or the enabled flag.
    xyz.SetOnPartChange([&](TMultiDoubleValueObjData&, int axis) { axes.push_back(axis); });
    ASSERT_TRUE(xyz.Part(1)->ChildAt(xyz.Part(1)->ValueIndex())->Edit("25"));
    ASSERT_TRUE(xyz.Part(2)->ChildAt(TDoubleValueObjData::ciEnabled)->Edit("true"));
    EXPECT_EQ(axes, (std::vector<int>{1, 2}));
    // "25" on Y is clamped to Y's max of 10.
    EXPECT_EQ(xyz.Part(1)->Value(), 10); // clamp edits is shared by the axes
    EXPECT_EQ(xyz.Part(0)->Caption(), KeyText(mkXAxis));
    EXPECT_EQ(*xyz.ValueRefs()[1], 10);
}

TEST_F(ValueRecords, XYZShareStorageAxisByAxis) {
    auto holder = TQVXObject::Create<TQVXObject>();
    auto& a = holder->RootData().AddTyped<TXYZDoubleValueObjData>(holder.get(), true, kAxes,
                                                                  TDoubleValueSettings{}, mkPosition);
    auto& b = holder->RootData().AddTyped<TXYZDoubleValueObjData>(holder.get(), true, kAxes,
                                                                  TDoubleValueSettings{}, mkPosition);
    b.ShareStorage(&a);
    b.SetValues(1, 2, 3);
    EXPECT_EQ(a.Part(2)->Value(), 3);
    // Equal reference lists show that b's three values point into a's storage.
    EXPECT_EQ(a.ValueRefs(), b.ValueRefs());
}

// What an inspector shows of a tree, row by row.
std::vector<std::string> Rows(TQVXObjectData& root) {
    std::vector<std::string> rows;
    for (const TInspectorItem& item : BuildInspectorItems(root)) {
        // Each row reads "depth caption = value", then " ro" when read-only, then the parent item
        // index in brackets, then the texts of any choices.
        std::string row = std::to_string(item.depth) + " " + item.caption + " = " + item.valueText +
                          (item.readOnly ? " ro" : "") + " [" + std::to_string(item.parentItem) + "]";
        for (const auto& [text, value] : item.choices)
            row += " " + text;
        rows.push_back(row);
    }
    return rows;
}

// On-demand fields must produce the same inspector rows as fields built at once; the range they
// share stays read-only, and edits still reach the values and callbacks.
TEST_F(ValueRecords, FieldsOnDemandAreBuiltWhenShownAndShowAsFieldsBuiltAtOnce) {
    // An axis record sharing another's range (as a character joint shares its actor joint's), and an on/off
    // record, each built at once and on demand.
    auto shared = TQVXObject::Create<TQVXObject>();
    auto& range = shared->RootData().AddTyped<TXYZDoubleValueObjData>(shared.get(), true, kAxes,
                                                                      TDoubleValueSettings{}, mkAngles);
    // A Y min of -30 on the shared range is checked later through a value-only axis.
    range.Part(1)->SetMin(-30);
    const auto build = [&](TQVXObject& holder, bool onDemand) {
        // The XYZ record is value-only, so it shows the shared range read-only and keeps its own
        // values.
        const TDoubleValueSettings settings{.kind = TDoubleValueObjData::kValueOnly,
                                            .fieldsOnDemand = onDemand};
        auto& xyz =
            holder.RootData().AddTyped<TXYZDoubleValueObjData>(&holder, true, kAxes, settings, mkAngles);
        xyz.ShareStorage(&range);
        xyz.SetValues(1, 2, 3);
        auto bools = std::make_unique<TBoolValueObjData>(&holder, TBoolValueObjData::kFull, mkVisible,
                                                         &holder.RootData());
        bools->SetFieldsOnDemand(onDemand);
        // AddRecord takes ownership of the record and returns it as the base type, so it is cast
        // back to reach the on/off members.
        auto& b = static_cast<TBoolValueObjData&>(holder.RootData().AddRecord(std::move(bools)));
        b.SetValue(false);
        return std::pair<TXYZDoubleValueObjData*, TBoolValueObjData*>{&xyz, &b};
    };
    auto atOnce = TQVXObject::Create<TQVXObject>();
    auto onDemand = TQVXObject::Create<TQVXObject>();
    build(*atOnce, false);
    const auto [xyz, bools] = build(*onDemand, true);
    // Before anything is shown, an on-demand record has no child fields.
    EXPECT_EQ(xyz->Part(0)->ChildCount(), 0);
    EXPECT_EQ(bools->ChildCount(), 0);

    // Building the rows builds the fields. The expected count is 26: one row for the XYZ record,
    // three axes of 1 + 6 rows each, and the on/off record with its 3 fields.
    const std::vector<std::string> rows = Rows(onDemand->RootData());
    EXPECT_EQ(rows, Rows(atOnce->RootData()));
    // The axes, each axis with its six fields, the on/off record with its three.
    EXPECT_EQ(rows.size(), 1u + 3u * 7u + 4u);
    EXPECT_EQ(xyz->Part(0)->ChildCount(), 6);
    EXPECT_EQ(bools->ChildCount(), 3);
    // Shown again, the fields are not built twice.
    EXPECT_EQ(Rows(onDemand->RootData()), rows);

    // Edits through the fields reach the values (and the owner's callbacks) as with fields built at once.
    std::vector<int> axes;
    xyz->SetOnPartChange([&](TMultiDoubleValueObjData&, int axis) { axes.push_back(axis); });
    ASSERT_TRUE(xyz->Part(2)->ChildAt(xyz->Part(2)->ValueIndex())->Edit("7.5"));
    // The read-only min field refuses the edit.
    EXPECT_FALSE(xyz->Part(1)->ChildAt(TDoubleValueObjData::ciMin)->Edit("0")); // the range is read-only
    // Child 1 of the on/off record is its value, as in the copy test below.
    ASSERT_TRUE(bools->ChildAt(1)->Edit("true"));
    // Only the XYZ edit reports to the part-change callback, so the list holds just axis 2.
    EXPECT_EQ(axes, (std::vector<int>{2}));
    EXPECT_EQ(xyz->Part(2)->Value(), 7.5);
    // The shared range's own Z value stays at its default 0, because the value-only record keeps
    // its value apart.
    EXPECT_EQ(range.Part(2)->Value(), 0); // a value-only record keeps its own value
    EXPECT_EQ(xyz->Part(1)->Min(), -30);
    EXPECT_TRUE(bools->Value());
}

// Channels are always rmMinMax over 0..100, so the default 150 for blue becomes 100. Green is set
// to its default of 50, so only R and B are written.
TEST_F(ValueRecords, RGBChannelsAreHeldTo0To100) {
    auto holder = TQVXObject::Create<TQVXObject>();
    auto& w = holder->RootData().AddTyped<TRGBDoubleValueObjData>(
        holder.get(), std::array<double, 3>{100, 50, 150}, true, TDoubleValueSettings{}, mkColor);
    EXPECT_EQ(w.Part(2)->Value(), 100); // the default value is clamped to the channel's range
    EXPECT_EQ(w.Part(0)->RangeMode(), rmMinMax);
    EXPECT_EQ(w.Part(1)->Caption(), KeyText(mkGreen));
    w.SetValues(25, 50, 75.125);
    const std::string xml = Write([&](TKQXMLElement& e) { w.ExchangeRGB(e, false); });
    EXPECT_EQ(xml, "<Value>\r\n <R value=\"25.0000\"/>\r\n <B value=\"75.1250\"/>\r\n</Value>\r\n");
    auto& r = holder->RootData().AddTyped<TRGBDoubleValueObjData>(
        holder.get(), std::array<double, 3>{100, 50, 150}, true, TDoubleValueSettings{}, mkColor);
    Read(xml, [&](TKQXMLElement& e) { r.ExchangeRGB(e, true); });
    EXPECT_EQ(r.Part(0)->Value(), 25);
    // With no G element, the load resets green to its default of 50.
    EXPECT_EQ(r.Part(1)->Value(), 50); // missing element: the default
    EXPECT_EQ(Write([&](TKQXMLElement& e) { r.ExchangeRGB(e, false); }), xml);
}

// ---- Booleans and author ------------------------------------------------------------------------------

TEST_F(ValueRecords, BoolValuesRoundTrip) {
    // Enabled, value and rest all default to true, so only false values are written. kNoValue has
    // no value field: value false is not written and the record has two fields, not three.
    const struct {
        uint8_t mode;
        bool enabled, value, rest;
        const char* xml;
    } cases[] = {
        {TBoolValueObjData::kFull, true, true, true, "<Value/>\r\n"},
        {TBoolValueObjData::kFull, false, false, false,
         "<Value enabled=\"false\" value=\"false\" rest=\"false\"/>\r\n"},
        {TBoolValueObjData::kFull, true, false, true, "<Value value=\"false\"/>\r\n"},
        {TBoolValueObjData::kNoValue, true, false, false, "<Value rest=\"false\"/>\r\n"},
    };
    auto holder = TQVXObject::Create<TQVXObject>();
    for (const auto& c : cases) {
        auto& w = holder->RootData().AddTyped<TBoolValueObjData>(holder.get(), c.mode, mkVisible);
        w.SetEnabled(c.enabled);
        w.SetValue(c.value);
        w.SetRest(c.rest);
        const std::string xml = Write([&](TKQXMLElement& e) { w.ExchangeBools(e, false); });
        EXPECT_EQ(xml, c.xml);
        auto& r = holder->RootData().AddTyped<TBoolValueObjData>(holder.get(), c.mode, mkVisible);
        Read(xml, [&](TKQXMLElement& e) { r.ExchangeBools(e, true); });
        EXPECT_EQ(Write([&](TKQXMLElement& e) { r.ExchangeBools(e, false); }), xml);
        EXPECT_EQ(r.ChildCount(), c.mode == TBoolValueObjData::kNoValue ? 2 : 3);
    }
}

// A package comparing itself with its file keeps the current values the document holds (playback moves
// them; that is no change); everything else is written as always, and so is the value outside that.
TEST_F(ValueRecords, CurrentValuesAreLeftAsTheDocumentHasThemWhileAPackageCompares) {
    auto holder = TQVXObject::Create<TQVXObject>();
    auto& d = holder->RootData().AddTyped<TDoubleValueObjData>(holder.get(), TDoubleValueObjData::kFull,
                                                               false, kAngle, mkValue);
    auto& b =
        holder->RootData().AddTyped<TBoolValueObjData>(holder.get(), TBoolValueObjData::kFull, mkVisible);
    // Both records write into elements of one document, so the second save updates the attributes
    // the first save left.
    TKQXMLDoc doc;
    TKQXMLElement& de = *doc.AddElement("Angle");
    TKQXMLElement& be = *doc.AddElement("Visible");
    d.SetValue(30);
    b.SetValue(false);
    d.ExchangeValue(de, false);
    b.ExchangeBools(be, false);
    d.SetValue(45.5);
    d.SetRest(10);
    b.SetValue(true);
    b.SetRest(false);
    {
        // While the keeper exists, a save leaves the value attribute as the document already had
        // it ("30.0000" and "false") but still writes the rest as usual.
        const TKeepCurrentState keep;
        d.ExchangeValue(de, false);
        b.ExchangeBools(be, false);
    }
    EXPECT_EQ(de.GetAttribute("value"), "30.0000");
    EXPECT_EQ(de.GetAttribute("rest"), "10.0000");
    EXPECT_EQ(be.GetAttribute("value"), "false");
    EXPECT_EQ(be.GetAttribute("rest"), "false");
    // The keep state ends with the keeper's scope.
    EXPECT_FALSE(KeepingCurrentState());
    d.ExchangeValue(de, false);
    b.ExchangeBools(be, false);
    EXPECT_EQ(de.GetAttribute("value"), "45.5000");
    // Saving a value equal to its default removes the attribute that is already on the element,
    // not just leaves it unwritten.
    EXPECT_FALSE(be.FindAttribute("value")) << "true is the default and left out";
}

// An edit of the value field calls the callback once. Text that is not a boolean is refused and
// calls nothing. CopyBools then carries the value and enabled flag over to b.
TEST_F(ValueRecords, BoolValuesCopyAndTellChanges) {
    auto holder = TQVXObject::Create<TQVXObject>();
    auto& a = holder->RootData().AddTyped<TBoolValueObjData>(holder.get(), uint8_t{0}, mkVisible);
    auto& b = holder->RootData().AddTyped<TBoolValueObjData>(holder.get(), uint8_t{0}, mkVisible);
    int told = 0;
    a.SetOnValueChange([&](TBoolValueObjData&) { ++told; });
    ASSERT_TRUE(a.ChildAt(1)->Edit("false"));
    EXPECT_FALSE(a.ChildAt(1)->Edit("maybe"));
    EXPECT_EQ(told, 1);
    b.CopyBools(a);
    EXPECT_FALSE(b.Value());
    EXPECT_TRUE(b.Enabled());
}

// An empty author writes no attributes. Quotes, angle brackets and ampersands must survive
// escaping on the round trip.
TEST_F(ValueRecords, AuthorRoundTripsAndReadsEmptyWhenMissing) {
    auto holder = TQVXObject::Create<TQVXObject>();
    auto& w = holder->RootData().AddTyped<TAuthorData>(holder.get(), mkAuthor);
    EXPECT_EQ(Write([&](TKQXMLElement& e) { w.ExchangeAuthor(e, false); }), "<Value/>\r\n");
    w.name = "Ann \"Bricks\" <Lee>";
    w.website = "https://example.org/?a=1&b=2";
    const std::string xml = Write([&](TKQXMLElement& e) { w.ExchangeAuthor(e, false); });
    auto& r = holder->RootData().AddTyped<TAuthorData>(holder.get(), mkAuthor);
    // An email not present in the text must be cleared by the load, not left as it was.
    r.email = "left@over";
    Read(xml, [&](TKQXMLElement& e) { r.ExchangeAuthor(e, true); });
    EXPECT_EQ(r.name, w.name);
    EXPECT_EQ(r.email, "");
    EXPECT_EQ(r.website, w.website);
    EXPECT_EQ(Write([&](TKQXMLElement& e) { r.ExchangeAuthor(e, false); }), xml);

    // The element name plays no part in the load; a bare element clears every field.
    Read("<Author/>", [&](TKQXMLElement& e) { r.ExchangeAuthor(e, true); });
    EXPECT_EQ(r.name + r.email + r.website, "");
    EXPECT_EQ(r.ChildAt(1)->Caption(), KeyText(mkEMail));
}

} // namespace
} // namespace qv::test
