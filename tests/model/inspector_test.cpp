/*
 * Tests how an object's data records become inspector rows and how edits flow back into the
 * object. TSampleLamp builds a record tree in CreateData. BuildInspectorItems flattens that tree
 * into TInspectorItem rows that carry depth, kind, read-only and expanded flags. Edit on a child
 * record writes through to the owner's field, calls the category's change callback with the child
 * index and asks the window manager for an inspector refresh. Small record subclasses probe the
 * read-only and visibility rules and children built on demand. The matrix, rotation and vector
 * records are checked the same way, all under ModelFixture, so refreshes land in the fake window
 * manager.
 */
#include "app/message_keys.h"
#include "model/inspector_items.h"
#include "model/qvx_object.h"
#include "model/value_records.h"
#include "model/vector_records.h"
#include "model_fakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace qv::test {
namespace {

// Name record for the sample class, referenced from its kClass below.
const TNameRecord kLampName{"lamp", mkLight};

// A sample object with a typical inspector: a general category, a locked category and a value record.
class TSampleLamp : public TQVXObject {
    QV_OBJECT_CLASS
public:
    // The order of these calls fixes the row order in the first test and the ChildAt indices in
    // the second: Name is child 0, Kind 1, Visible 2, Size 3 and Scale 4 of General.
    void CreateData() override {
        TQVXObjectData& general = RootData().AddCategory("General");
        general.AddValue(mkName, &name);
        // The field starts at 1, which is the second choice, so the row shows the mkRangeModeMax
        // text.
        TQVXObjectData& mode = general.AddValue(mkKind, &kind);
        mode.AddChoice(mkRangeModeMin, 0);
        mode.AddChoice(mkRangeModeMax, 1);
        general.AddValue(mkVisible, &visible);
        general.AddValue(mkSize, &size);
        general.AddValue("Scale", &scale);
        // The index is the edited child's position within General; it is stored so the edit test
        // can compare the exact sequence.
        general.SetOnChange([this](TQVXObjectData&, int index) { changedIndexes.push_back(index); });

        TQVXObjectData& locked = RootData().AddCategory("Locked");
        // A collapsed category, which Describe marks as "closed".
        locked.SetExpanded(false);
        locked.AddValue("Serial", &serial);

        // The expected rows show this record with six children of its own; the defaults 0, 100 and
        // 50 come back as Min 0.000, Max 100.000 and Value 50.000.
        brightness = &RootData().AddTyped<TDoubleValueObjData>(
            this, uint8_t{TDoubleValueObjData::kValueOnly}, false,
            TDoubleValueDefaults{true, rmMinMax, 0, 100, 50}, mkValue);
        // A second record bound to serial, added at root level, so it appears at depth zero after
        // the value record.
        hidden = &RootData().AddValue("Hidden", &serial);
    }

    std::string name = "Desk";
    int32_t kind = 1;
    bool visible = true;
    // Shown to three decimals, as 0.667.
    double size = 2.0 / 3.0;
    float scale = 1.5f;
    int32_t serial = 42;
    TDoubleValueObjData* brightness = nullptr;
    TQVXObjectData* hidden = nullptr;
    std::vector<int> changedIndexes;
};
const TQVXClassInfo TSampleLamp::kClass{
    .className = "TSampleLamp", .base = &TQVXObject::kClass, .nameRecord = &kLampName};

using Inspector = ModelFixture;

// Renders a row as depth spaces, the caption, the numeric kind, " ro" if read-only, " closed" if
// collapsed, and then the value text; for example " Serial [3] 42" is a depth-1 row of kind 3.
std::string Describe(const TInspectorItem& item) {
    std::string kind = std::to_string(int(item.kind));
    return std::string(item.depth, ' ') + item.caption + " [" + kind + (item.readOnly ? " ro" : "") +
           (item.expanded ? "" : " closed") + "] " + item.valueText;
}

TEST_F(Inspector, SampleObjectShowsItsRecordTree) {
    auto lamp = TQVXObject::Create<TSampleLamp>();
    const std::vector<TInspectorItem> items = BuildInspectorItems(lamp->RootData());
    std::vector<std::string> lines;
    for (const TInspectorItem& item : items)
        lines.push_back(Describe(item));
    const std::vector<std::string> expected = {
        "General [1] ",
        " " + KeyText(mkName) + " [2] Desk",
        " " + KeyText(mkKind) + " [3] " + KeyText(mkRangeModeMax),
        " " + KeyText(mkVisible) + " [4] true",
        " " + KeyText(mkSize) + " [5] 0.667",
        " Scale [6] 1.500",
        "Locked [1 closed] ",
        " Serial [3] 42",
        KeyText(mkValue) + " [1] ",
        " " + KeyText(mkEnabled) + " [4 ro] true",
        " " + KeyText(mkRangeMode) + " [2 ro] " + KeyText(mkRangeModeMinMax),
        " " + KeyText(mkMin) + " [5 ro] 0.000",
        " " + KeyText(mkMax) + " [5 ro] 100.000",
        " " + KeyText(mkValue) + " [5] 50.000",
        " " + KeyText(mkRestValue) + " [5] 0.000",
        "Hidden [3] 42",
    };
    EXPECT_EQ(lines, expected);
    // parentItem holds a row index: Name (row 1) hangs under General (row 0), and Serial (row 7)
    // under Locked (row 6).
    EXPECT_EQ(items[1].parentItem, 0);
    EXPECT_EQ(items[7].parentItem, 6);
    EXPECT_EQ(items[2].choices, (std::vector<std::pair<std::string, int32_t>>{{KeyText(mkRangeModeMin), 0},
                                                                              {KeyText(mkRangeModeMax), 1}}));
    // Row 10 is the range-mode row of the value record, which offers five choices.
    EXPECT_EQ(items[10].choices.size(), 5u);
}

TEST_F(Inspector, EditsCallBackTheCategoryWithTheChildIndex) {
    auto lamp = TQVXObject::Create<TSampleLamp>();
    TQVXObjectData& general = *lamp->RootData().ChildAt(0);
    EXPECT_TRUE(general.ChildAt(0)->Edit("Ceiling"));
    EXPECT_TRUE(general.ChildAt(1)->Edit(KeyText(mkRangeModeMin)));
    EXPECT_TRUE(general.ChildAt(4)->Edit("0.25"));
    EXPECT_FALSE(general.ChildAt(4)->Edit("1,5")); // not a number: nothing changes, nobody is told
    EXPECT_EQ(lamp->name, "Ceiling");
    EXPECT_EQ(lamp->kind, 0);
    EXPECT_EQ(lamp->scale, 0.25f);
    // Name, Kind and Scale are children 0, 1 and 4; the rejected "1,5" adds nothing.
    EXPECT_EQ(lamp->changedIndexes, (std::vector<int>{0, 1, 4}));
    // One rfInspector refresh for each successful edit, and none for the failed one.
    EXPECT_EQ(windows.refreshes, (std::vector<unsigned>(3, rfInspector)));
}

// Read-only rules: a category can lock a child; a record that owns its state decides alone.
class TLockingCategory : public TQVXObjectData {
public:
    TLockingCategory(TQVXObject* owner, TQVXObjectData* parent)
        : TQVXObjectData(owner, dkCategory, {}, 0, "Locking", parent) {}
    // The category locks child 1 and hides child 2, whatever flags those children hold.
    bool IsChildReadOnly(int index) const override { return index == 1; }
    bool IsChildVisible(int index) const override { return index != 2; }
    void CreateChildren() override {
        AddValue("free", &a);
        AddValue("locked", &b);
        AddValue("invisible", &c);
    }
    int32_t a = 0, b = 0, c = 0;
};

class TOwnState : public TQVXObjectData {
public:
    TOwnState(TQVXObject* owner, TQVXObjectData* parent)
        : TQVXObjectData(owner, dkCategory, {}, 0, "Own", parent) {}
    // Returning true lets this record's own flag decide; the test shows that its child follows it
    // once it is set.
    bool OwnsReadOnly() const override { return true; }
    void CreateChildren() override { AddValue("v", &v); }
    int32_t v = 0;
};

TEST_F(Inspector, ReadOnlyAndVisibilityRules) {
    auto holder = TQVXObject::Create<TQVXObject>();
    auto& locking = holder->RootData().AddTyped<TLockingCategory>(holder.get());
    auto& own = holder->RootData().AddTyped<TOwnState>(holder.get());
    EXPECT_FALSE(locking.ChildAt(0)->IsReadOnly());
    EXPECT_TRUE(locking.ChildAt(1)->IsReadOnly());
    EXPECT_FALSE(locking.ChildAt(1)->Edit("5"));
    // The refused edit leaves the bound field at its starting value.
    EXPECT_EQ(locking.b, 0);

    EXPECT_FALSE(own.ChildAt(0)->IsReadOnly());
    own.SetReadOnly(true);
    EXPECT_TRUE(own.IsReadOnly());
    EXPECT_TRUE(own.ChildAt(0)->IsReadOnly());
    // A record that does not own its state ignores its own flag.
    locking.ChildAt(0)->SetReadOnly(true);
    EXPECT_FALSE(locking.ChildAt(0)->IsReadOnly());

    const std::vector<TInspectorItem> items = BuildInspectorItems(holder->RootData());
    // The five rows are Locking, free, locked, Own and v.
    ASSERT_EQ(items.size(), 5u); // "invisible" is not shown
    EXPECT_EQ(items[2].caption, "locked");
    EXPECT_TRUE(items[2].readOnly);
    // Row 4 is v under Own, which is read-only because Own was set read-only.
    EXPECT_TRUE(items[4].readOnly);
}

// A record whose rows wait for the inspector: it counts how often it built them.
class TOnDemand : public TQVXObjectData {
public:
    TOnDemand(TQVXObject* owner, TQVXObjectData* parent)
        : TQVXObjectData(owner, dkCategory, {}, 0, "Lazy", parent) {
        // Defers CreateChildren until the children are first needed.
        SetChildrenOnDemand();
    }
    void CreateChildren() override {
        ++built;
        AddValue("a", &a);
        AddValue("b", &b);
    }
    // Records the child count at the moment of the call; the tests expect 2, which shows
    // LoadValues runs after the build.
    void LoadValues() override { loadedWith = ChildCount(); }
    int32_t a = 1, b = 2;
    int built = 0, loadedWith = -1;
};

TEST_F(Inspector, OnDemandChildrenAreBuiltOnceWhenFirstAskedFor) {
    // Each way of reaching the children builds them first, once, and LoadValues sees them built.
    const std::vector<std::pair<const char*, std::function<void(TOnDemand&)>>> ways = {
        {"count", [](TOnDemand& r) { EXPECT_EQ(r.ChildCount(), 2); }},
        {"child", [](TOnDemand& r) { EXPECT_EQ(r.ChildAt(1)->ValueText(), "2"); }},
        {"inspector", [](TOnDemand& r) { EXPECT_EQ(BuildInspectorItems(*r.Parent()).size(), 3u); }},
        // A row added from outside comes after the record's own rows.
        {"added", [](TOnDemand& r) { EXPECT_EQ(r.AddValue("c", &r.a).IndexInParent(), 2); }},
    };
    // Each way gets a fresh holder, so built starts at zero for every pass.
    for (const auto& [name, reach] : ways) {
        SCOPED_TRACE(name);
        auto holder = TQVXObject::Create<TQVXObject>();
        auto& lazy = holder->RootData().AddTyped<TOnDemand>(holder.get());
        EXPECT_EQ(lazy.built, 0);
        EXPECT_EQ(lazy.loadedWith, -1);
        // Asking for the index of null answers -1 without building the children.
        EXPECT_EQ(lazy.IndexOfChild(nullptr), -1);
        EXPECT_EQ(lazy.built, 0) << "asking whether a record is a child builds nothing";
        reach(lazy);
        EXPECT_EQ(lazy.built, 1);
        EXPECT_EQ(lazy.loadedWith, 2);
        // Editing after the build writes through to a and does not build again.
        EXPECT_TRUE(lazy.ChildAt(0)->Edit("7"));
        EXPECT_EQ(lazy.a, 7);
        EXPECT_EQ(lazy.built, 1);
    }
}

// ---- Vectors, matrices and rotations ------------------------------------------------------------------

TEST_F(Inspector, MatrixCaptionsFollowRowsAndColumns) {
    auto holder = TQVXObject::Create<TQVXObject>();
    double m[16] = {};
    // Without the rotation flag the record exposes all 16 elements; with it, only the 3x3 part,
    // giving 9.
    auto& full = holder->RootData().AddTyped<TMatrixData>(holder.get(), m, false, mkMatrix);
    auto& rot = holder->RootData().AddTyped<TMatrixData>(holder.get(), m, true, mkMatrix);
    EXPECT_EQ(full.ChildCount(), 16);
    EXPECT_EQ(rot.ChildCount(), 9);
    // Child 7 of the full matrix is row 1, column 3 (7 = 1*4 + 3). Child 5 of the rotation is row
    // 1, column 2 (5 = 1*3 + 2), which lives at m[6] (1*4 + 2) in the 16-element array.
    EXPECT_EQ(full.ChildAt(7)->Caption(), "[1, 3]");
    EXPECT_EQ(rot.ChildAt(5)->Caption(), "[1, 2]");
    EXPECT_EQ(std::get<double*>(rot.ChildAt(5)->Value()), &m[6]);
}

class RotationFixture : public ModelFixture {
protected:
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix stored as 16 doubles.
    static double Identity(int i) { return i % 5 == 0 ? 1.0 : 0.0; }
};

TEST_F(RotationFixture, EulerAnglesSurviveAMatrix) {
    const struct {
        float x, y, z;
    } cases[] = {{30, 20, 10}, {0, 0, 0}, {-45, 10, 170}, {30, 90, 0}, {30, -90, 0}, {0, 89, -60}};
    for (const auto& c : cases) {
        double m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = Identity(i);
        const float in[3] = {c.x, c.y, c.z};
        float out[3];
        RotationFromEuler(m, in);
        EulerFromMatrix(m, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], in[i], 1e-3) << c.x << " " << c.y << " " << c.z << " component " << i;
    }
}

TEST_F(RotationFixture, AnglesEditedInTheInspectorRebuildTheMatrix) {
    auto holder = TQVXObject::Create<TQVXObject>();
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = Identity(i);
    m[12] = 5; // the translation stays
    auto& rotation = holder->RootData().AddTyped<TRotationData>(holder.get(), m, mkRotation);
    int passedOn = 0;
    // Counts the changes that reach the root from the rotation record.
    holder->RootData().SetOnChange([&](TQVXObjectData&, int) { ++passedOn; });
    TQVXObjectData& angles = *rotation.ChildAt(TRotationData::ciAngles);
    // Angle index 2 is the Z rotation; 90 degrees gives m[0] near 0 and m[1] near 1.
    ASSERT_TRUE(angles.ChildAt(2)->Edit("90"));
    EXPECT_NEAR(m[0], 0.0, 1e-12);
    EXPECT_NEAR(m[1], 1.0, 1e-12); // a quarter turn about Z takes X to Y
    EXPECT_EQ(m[12], 5);
    EXPECT_EQ(passedOn, 1);

    // Elements edited directly pass the change on unchanged; the angles follow on the next showing.
    TQVXObjectData& matrix = *rotation.ChildAt(TRotationData::ciMatrix);
    for (int i = 0; i < 9; ++i)
        *std::get<double*>(matrix.ChildAt(i)->Value()) = Identity(4 * (i / 3) + i % 3);
    ASSERT_TRUE(matrix.ChildAt(0)->Edit("1"));
    EXPECT_EQ(passedOn, 2);
    // Building the rows reloads the angles from the matrix, so the Z angle returns to 0.
    BuildInspectorItems(holder->RootData());
    EXPECT_NEAR(rotation.Angles()[2], 0.0f, 1e-4);

    rotation.SetReadOnly(true);
    // Setting the rotation record read-only reaches both the angles and the matrix elements below
    // it.
    EXPECT_TRUE(angles.IsReadOnly());
    EXPECT_TRUE(matrix.ChildAt(3)->IsReadOnly());
    EXPECT_FALSE(angles.ChildAt(0)->Edit("10"));
}

TEST_F(Inspector, VectorRecordEditsTheOwnersFloats) {
    auto holder = TQVXObject::Create<TQVXObject>();
    float v[3] = {1, 2, 3};
    auto& vec = holder->RootData().AddTyped<TVectorData>(holder.get(), v, mkPosition);
    ASSERT_TRUE(vec.ChildAt(1)->Edit("-4.5"));
    EXPECT_EQ(v[1], -4.5f);
    // Float values are formatted with three decimals.
    EXPECT_EQ(vec.ChildAt(2)->ValueText(), "3.000");
    EXPECT_EQ(vec.ChildAt(0)->Caption(), "X");
    EXPECT_FALSE(vec.ChildAt(0)->IsReadOnly());
}

} // namespace
} // namespace qv::test
