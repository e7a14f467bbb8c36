/*
 * Exercises the object tree base class through small test subclasses. It covers naming and name
 * checks, ids and paths, notes, child order and moves, class lookups through descriptors, the
 * staged set-up hooks, handles that resolve to nothing once their object is freed, notices sent
 * down a subtree, and command lists. TNamedNode overrides the name, note and notice hooks so a
 * test can give a node a name and record what the base calls. TSubNode adds only its own
 * descriptor, so class lookups can be checked against a subclass. Each test builds a fresh root
 * with Create and adds children with AddChild, which hands back a reference to a child the parent
 * frees. The global calls vector is shared by the probe classes and is cleared before each check
 * that reads it.
 */
#include "app/message_keys.h"
#include "app/resource_catalogue.h"
#include "foundation/text_utils.h"
#include "model/object_states.h"
#include "model/qvx_object.h"
#include "model_fakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::test {
namespace {

// Name record used by both node descriptors: its key gives the "camera" prefix of GetId, and its
// text, through KeyText, starts GetCaption.
const TNameRecord kCameraName{"camera", mkCamera};

// A node with a name of its own, like the package items the tree will hold.
class TNamedNode : public TQVXObject {
    QV_OBJECT_CLASS
public:
    explicit TNamedNode(std::string name = {}) : name_(std::move(name)) {}
    // Falls back to the base name when none was given, so an unnamed node behaves like a plain
    // object.
    std::string GetName() const override { return name_.empty() ? TQVXObject::GetName() : name_; }
    // The suffix is the raw name, so a name holding a colon, "C:D", gives the id "camera:C:D".
    std::string GetIdSuffix() const override { return name_; }
    // Handing out a field here is what lets SetNote store text; the bare TQVXObject in the Notes
    // test keeps nothing.
    std::string* NoteField() override { return &note_; }
    // The Notes test expects 2 after a blank note and a real one, so a whitespace-only note still
    // counts as a change.
    void NoteChanged() override { ++noteChanges; }
    // Every code is recorded in arrival order before the hook runs, and the hook gets the object
    // the notice is about; a hook may free nodes, as the skip test does.
    void Notice(int code, TQVXObject* about, TQVXObject*) override {
        received.push_back(code);
        if (onNotice) onNotice(about);
    }

    std::string name_, note_;
    int noteChanges = 0;
    std::vector<int> received;
    // Empty by default, in which case a notice is only recorded.
    std::function<void(TQVXObject*)> onNotice;
};
const TQVXClassInfo TNamedNode::kClass{
    .className = "TNamedNode", .base = &TQVXObject::kClass, .nameRecord = &kCameraName};

class TSubNode : public TNamedNode {
    QV_OBJECT_CLASS
public:
    using TNamedNode::TNamedNode;
};
// The descriptor names TNamedNode as its base, and that link is what lets IsA and FindChildOfClass
// accept a TSubNode as a TNamedNode. It repeats the name record because a descriptor states
// everything about its class.
const TQVXClassInfo TSubNode::kClass{
    .className = "TSubNode", .base = &TNamedNode::kClass, .nameRecord = &kCameraName};

using ObjectTree = ModelFixture;

// ---- Names, ids and paths -----------------------------------------------------------------------------

TEST_F(ObjectTree, UniqueChildNameTable) {
    // One row per case: the children already present, the two flags passed to UniqueChildName and
    // the name it must give. Example: with "Camera 1" and "Camera 2" present and both flags set,
    // the next free number gives "Camera 3".
    struct Case {
        std::vector<std::string> children;
        bool blank, numbered;
        std::string expected;
    } cases[] = {
        {{"Camera 1", "Camera 2"}, true, true, "Camera 3"},
        {{"Camera 1", "Camera 2"}, false, false, "Camera"},
        {{"Camera", "Camera1"}, false, false, "Camera2"},
        {{"CAMERA", "camera1"}, false, false, "Camera2"}, // case does not make a name different
        {{}, true, true, "Camera 1"},
        {{"Camera1"}, false, true, "Camera2"},
        {{"Camera 1"}, false, true, "Camera1"}, // without the blank flag "Camera 1" is no clash
        {{"Camera"}, true, false, "Camera1"},   // the blank flag only matters with numbering
    };
    // A fresh root for each case, so children from earlier rows cannot clash.
    for (const Case& c : cases) {
        auto root = TQVXObject::Create<TNamedNode>("Root");
        for (const std::string& n : c.children)
            root->AddChild<TNamedNode>(n);
        // Passing nullptr excludes no child; the streamed text tells which row failed.
        EXPECT_EQ(root->UniqueChildName("Camera", nullptr, c.blank, c.numbered), c.expected)
            << "children " << c.children.size() << " blank " << c.blank << " numbered " << c.numbered;
    }
}

TEST_F(ObjectTree, UniqueChildNameIgnoresTheExcludedChild) {
    auto root = TQVXObject::Create<TNamedNode>("Root");
    TNamedNode& self = root->AddChild<TNamedNode>("Camera");
    // Excluding the child that is being renamed lets it keep its own name; without the exclusion,
    // "Camera" is taken and the first numbered form, "Camera1", is returned.
    EXPECT_EQ(root->UniqueChildName("Camera", &self), "Camera");
    EXPECT_EQ(root->UniqueChildName("Camera"), "Camera1");
}

// Only a colon is refused. An empty name and non-ASCII letters pass, and each refusal gives
// exactly one error carrying the reserved-colon message.
TEST_F(ObjectTree, ValidateNameRefusesColonsWithTheReservedText) {
    auto node = TQVXObject::Create<TNamedNode>("Node");
    const struct {
        std::string name;
        bool ok;
    } cases[] = {{"Camera 1", true}, {"", true},      {"a:b", false},
                 {":", false},       {"end:", false}, {"ä ö", true}};
    for (const auto& c : cases) {
        // A fresh receiver per case, so errors from earlier rows do not pile up.
        CollectingReceiver receiver;
        EXPECT_EQ(node->ValidateName(c.name, &receiver), c.ok) << c.name;
        if (c.ok)
            EXPECT_TRUE(receiver.errors.empty()) << c.name;
        else
            EXPECT_EQ(receiver.errors, std::vector<std::string>{KeyText(mkObjErrDoubleDotReserved)})
                << c.name;
    }
}

TEST_F(ObjectTree, ValidateNameReportsDirectlyWithoutAnObjectManager) {
    // With the object manager taken out of the services, the error still reaches the given
    // receiver, and a null receiver is accepted and still gives false.
    ModelServices().objects = nullptr;
    auto node = TQVXObject::Create<TNamedNode>("Node");
    CollectingReceiver receiver;
    EXPECT_FALSE(node->ValidateName("x:y", &receiver));
    EXPECT_EQ(receiver.errors.size(), 1u);
    EXPECT_FALSE(node->ValidateName("x:y", nullptr));
}

// A class adds its own refusals on top of the base's.
class TReservingNode : public TNamedNode {
public:
    // The reserved word is checked first and without regard to case, through SameText, so
    // "default" is refused before the base sees it; any other text goes on to the base check.
    bool ValidateName(const std::string& text, IErrorReceiver* receiver) override {
        if (SameText(text, "Default")) {
            if (receiver) receiver->ReportError(KeyText(mkObjectNameIsReserved));
            return false;
        }
        return TNamedNode::ValidateName(text, receiver);
    }
};

TEST_F(ObjectTree, ValidateNameOverrideIsReachedThroughTheBase) {
    auto root = TQVXObject::Create<TNamedNode>("Root");
    // Held as a TQVXObject reference, so the calls below reach the override only through the
    // virtual ValidateName.
    TQVXObject& node = root->AddChild<TReservingNode>();
    CollectingReceiver receiver;
    EXPECT_FALSE(node.ValidateName("default", &receiver));
    EXPECT_FALSE(node.ValidateName("a:b", &receiver));
    EXPECT_TRUE(node.ValidateName("Other", &receiver));
    // One error per refused call, in call order; the accepted "Other" adds none.
    EXPECT_EQ(receiver.errors, (std::vector<std::string>{KeyText(mkObjectNameIsReserved),
                                                         KeyText(mkObjErrDoubleDotReserved)}));
}

// The path joins names from the root with colons and does not escape a colon inside a name, so
// "A:B:C:D" has four parts from three nodes.
TEST_F(ObjectTree, IdsPathsCaptionsAndFileNames) {
    auto root = TQVXObject::Create<TNamedNode>("A");
    TNamedNode& b = root->AddChild<TNamedNode>("B");
    TNamedNode& c = b.AddChild<TNamedNode>("C:D");
    TNamedNode& unnamed = b.AddChild<TNamedNode>();
    EXPECT_EQ(c.GetPath(), "A:B:C:D");
    EXPECT_EQ(b.GetPath(), "A:B");
    EXPECT_EQ(c.GetId(), "camera:C:D");
    // An empty suffix leaves the id as the record key alone, with no trailing colon.
    EXPECT_EQ(unnamed.GetId(), "camera");
    // The file name form turns the colon into a blank: "C:D" gives "C D".
    EXPECT_EQ(c.GetNameForFile(), "C D");
    EXPECT_EQ(b.GetCaption(), KeyText(mkCamera) + ": B");
    // The caption adds ": " and the name only when there is a name.
    EXPECT_EQ(unnamed.GetCaption(), KeyText(mkCamera));
    auto bare = TQVXObject::Create<TQVXObject>();
    // A plain object has no name record, so both its id and its name are empty.
    EXPECT_EQ(bare->GetId(), "");
    EXPECT_EQ(bare->GetName(), "");
}

TEST_F(ObjectTree, Notes) {
    auto node = TQVXObject::Create<TNamedNode>("N");
    auto bare = TQVXObject::Create<TQVXObject>();
    EXPECT_TRUE(node->IsNoteEmpty());
    node->SetNote("  \r\n ");
    // A note of only blanks and line breaks still counts as empty.
    EXPECT_TRUE(node->IsNoteEmpty());
    node->SetNote("check the hinge");
    EXPECT_FALSE(node->IsNoteEmpty());
    EXPECT_EQ(node->GetNote(), "check the hinge");
    EXPECT_EQ(node->noteChanges, 2);
    // The tree flag follows the note: it is set once the note holds text.
    EXPECT_EQ(node->TreeFlags() & tfHasNote, tfHasNote);
    // The base class has no note field, so this call stores nothing and the flag stays clear.
    bare->SetNote("ignored");
    EXPECT_EQ(bare->GetNote(), "");
    EXPECT_TRUE(bare->IsNoteEmpty());
    EXPECT_EQ(bare->TreeFlags() & tfHasNote, 0);
}

// ---- Tree operations ----------------------------------------------------------------------------------

std::string Names(const TQVXObject& parent) {
    // ListChildNames fills name and object pairs in child order; they are joined with commas,
    // giving for example "a,b,c".
    std::vector<std::pair<std::string, TQVXObject*>> list;
    parent.ListChildNames(list);
    std::string out;
    for (const auto& [name, object] : list)
        out += (out.empty() ? "" : ",") + name;
    return out;
}

TEST_F(ObjectTree, ChildrenKeepTheirOrderThroughMoves) {
    auto root = TQVXObject::Create<TNamedNode>("R");
    TNamedNode& a = root->AddChild<TNamedNode>("a");
    TNamedNode& b = root->AddChild<TNamedNode>("b");
    TNamedNode& c = root->AddChild<TNamedNode>("c");
    EXPECT_EQ(Names(*root), "a,b,c");
    EXPECT_EQ(b.IndexInParent(), 1);
    EXPECT_EQ(b.PreviousSibling(), &a);
    EXPECT_EQ(b.NextSibling(), &c);
    EXPECT_EQ(a.PreviousSibling(), nullptr);
    // A root has no parent, so its index is -1.
    EXPECT_EQ(root->IndexInParent(), -1);

    // MoveChildBefore places the child just before the reference, and a null reference moves it to
    // the end: c before a gives "c,a,b", then c to the end gives "a,b,c" again.
    EXPECT_TRUE(root->MoveChildBefore(&c, &a));
    EXPECT_EQ(Names(*root), "c,a,b");
    EXPECT_TRUE(root->MoveChildBefore(&c, nullptr));
    EXPECT_EQ(Names(*root), "a,b,c");

    // MoveChildTo reparents c under b, so root lists only a and b, while c stays a descendant of
    // root through b.
    EXPECT_TRUE(root->MoveChildTo(&c, b));
    EXPECT_EQ(Names(*root), "a,b");
    EXPECT_EQ(c.Parent(), &b);
    EXPECT_TRUE(c.IsDescendantOf(root.get()));
    EXPECT_FALSE(root->IsDescendantOf(&c));
    // A node cannot become its own descendant.
    EXPECT_FALSE(root->MoveChildTo(&b, c));
    EXPECT_FALSE(root->MoveChildTo(&c, a)); // not a child of root any more

    // The list already holds c, and ListChildren adds to it rather than clearing it. With a passed
    // as the third argument a is left out, so only b is added after c.
    std::vector<TQVXObject*> list{&c};
    root->ListChildren(list, false, &a);
    EXPECT_EQ(list, (std::vector<TQVXObject*>{&c, &b}));
    // "B" finds b by default, but with false as the third argument the same lookup finds nothing;
    // passing b as the second argument excludes it from the match.
    EXPECT_EQ(root->FindChildByName("B"), &b);
    EXPECT_EQ(root->FindChildByName("B", nullptr, false), nullptr);
    EXPECT_EQ(root->FindChildByName("b", &b), nullptr);
}

// A move to where the child already stands changes nothing; freeing many children goes first to last,
// each one out of the tree (no parent) when it goes.
TEST_F(ObjectTree, MovesInPlaceAndFreeingManyChildrenKeepTheOrder) {
    auto root = TQVXObject::Create<TNamedNode>("R");
    TNamedNode& a = root->AddChild<TNamedNode>("a");
    TNamedNode& b = root->AddChild<TNamedNode>("b");
    TNamedNode& c = root->AddChild<TNamedNode>("c");
    // Each row acts on the order left by the row before it. Trace: a before b, c to the end and b
    // before c leave "a,b,c"; c before b gives "a,c,b"; a to the end gives "c,b,a"; b before
    // itself changes nothing; b to the end gives "c,a,b"; b before a gives "c,b,a".
    const struct {
        TQVXObject* child;
        TQVXObject* reference;
        const char* order;
    } moves[] = {
        {&a, &b, "a,b,c"},      {&c, nullptr, "a,b,c"}, {&b, &c, "a,b,c"},      {&c, &b, "a,c,b"},
        {&a, nullptr, "c,b,a"}, {&b, &b, "c,b,a"},      {&b, nullptr, "c,a,b"}, {&b, &a, "c,b,a"},
    };
    for (const auto& m : moves) {
        root->MoveChildBefore(m.child, m.reference);
        EXPECT_EQ(Names(*root), m.order) << m.child->GetName();
    }

    // Each child's destructor tells its name, and whether it still had a parent.
    struct TWatched : TNamedNode {
        TWatched(std::string name, std::vector<std::string>& log) : TNamedNode(std::move(name)), log_(log) {}
        // A child that still had a parent while it was destroyed logs " in tree" after its name,
        // so the plain names expected below show that each child was out of the tree when it went.
        ~TWatched() override { log_.push_back(name_ + (Parent() ? " in tree" : "")); }
        std::vector<std::string>& log_;
    };
    std::vector<std::string> log;
    auto holder = TQVXObject::Create<TNamedNode>("H");
    // A thousand children check that the first-to-last order holds over a long list, not just a
    // few.
    const int count = 1000;
    for (int i = 0; i < count; ++i)
        holder->AddChild<TWatched>(std::to_string(i), log);
    holder->DeleteAllChildren();
    EXPECT_EQ(holder->ChildCount(), 0);
    ASSERT_EQ(log.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(log[static_cast<size_t>(i)], std::to_string(i));
}

// The root here is a plain TQVXObject. FindChildOfClass looks only at direct children, so it finds
// named but not the grandchild sub. From named it does find sub, because a subclass matches
// through its descriptor's base.
TEST_F(ObjectTree, ClassLookupsFollowTheDescriptors) {
    auto root = TQVXObject::Create<TQVXObject>();
    TNamedNode& named = root->AddChild<TNamedNode>("n");
    TSubNode& sub = named.AddChild<TSubNode>("s");
    EXPECT_EQ(root->FindChildOfClass<TNamedNode>(), &named);
    EXPECT_EQ(root->FindChildOfClass<TSubNode>(), nullptr);
    EXPECT_EQ(named.FindChildOfClass<TNamedNode>(), &sub); // a subclass counts
    EXPECT_EQ(sub.FindAncestorOfClass<TNamedNode>(), &named);
    // The nearest ancestor wins: named is returned although root also is a TQVXObject.
    EXPECT_EQ(sub.FindAncestorOfClass(TQVXObject::kClass), &named);
    EXPECT_EQ(named.FindAncestorOfClass<TSubNode>(), nullptr);
    EXPECT_TRUE(sub.IsA(TQVXObject::kClass));
    EXPECT_FALSE(named.IsA(TSubNode::kClass));
}

// ---- Two-step set-up ----------------------------------------------------------------------------------

std::vector<std::string> calls;

// A data record that counts its hooks in calls. Its two values are bound to the same field, and
// ChildFlag gives each child 10 plus its index, which the test reads back as VisibleFlag 10 and
// 11.
class TProbeRecord : public TQVXObjectData {
public:
    TProbeRecord(TQVXObject* owner, TQVXObjectData* parent)
        : TQVXObjectData(owner, dkCategory, {}, 0, "probe", parent) {}
    void CreateChildren() override {
        calls.push_back("record.CreateChildren");
        AddValue("v", &value);
        AddValue("w", &value);
    }
    void LoadValues() override { calls.push_back("record.LoadValues"); }
    int ChildFlag(int index) const override { return 10 + index; }
    int32_t value = 0;
};

class TProbe : public TQVXObject {
    QV_OBJECT_CLASS
public:
    // The base call comes first so the class defaults are in place, and the instance then
    // overrides one of them; SortChildren afterwards reports false.
    void InitClass() override {
        TQVXObject::InitClass();
        calls.push_back("InitClass");
        sortChildren_ = false; // an instance adjusts what its class says
    }
    void AfterCreate() override { calls.push_back("AfterCreate"); }
    void AfterCreate2() override { calls.push_back("AfterCreate2"); }
    // Adding the record under the root data is followed by the record's CreateChildren and
    // LoadValues, which the expected call order lists right after CreateData.
    void CreateData() override {
        calls.push_back("CreateData");
        RootData().AddTyped<TProbeRecord>(this);
    }
};
// The info panel class gives tfHasInfoPanel, and the default data gives tfHasRootData; the test
// expects exactly these two flags.
const TQVXClassInfo TProbe::kClass{.className = "TProbe",
                                   .base = &TQVXObject::kClass,
                                   .infoPanelClass = "TInfoLabels",
                                   .severalWindows = true,
                                   .liveValues = true};

// Its descriptor sets hasData to false, so CreateData is not reached: the calls stop at
// AfterCreate2 and the tree flags stay 0.
class TNoDataProbe : public TProbe {
    QV_OBJECT_CLASS
};
const TQVXClassInfo TNoDataProbe::kClass{
    .className = "TNoDataProbe", .base = &TProbe::kClass, .hasData = false};

TEST_F(ObjectTree, EveryOverriddenSetUpHookIsReachedInOrder) {
    calls.clear();
    auto root = TQVXObject::Create<TProbe>();
    // Create runs the set-up hooks in a fixed order: class setup, the two after-create steps, then
    // the data and the record's own two hooks.
    EXPECT_EQ(calls, (std::vector<std::string>{"InitClass", "AfterCreate", "AfterCreate2", "CreateData",
                                               "record.CreateChildren", "record.LoadValues"}));
    EXPECT_FALSE(root->SortChildren());
    EXPECT_TRUE(root->SeveralWindows());
    EXPECT_TRUE(root->LiveValues());
    EXPECT_STREQ(root->InfoPanelClass(), "TInfoLabels");
    EXPECT_EQ(root->TreeFlags(), tfHasRootData | tfHasInfoPanel);
    // The record added in CreateData is the root data's first child.
    auto& record = static_cast<TProbeRecord&>(*root->RootData().ChildAt(0));
    EXPECT_EQ(record.ChildAt(0)->VisibleFlag(), 10);
    EXPECT_EQ(record.ChildAt(1)->VisibleFlag(), 11);

    calls.clear();
    TQVXObject& child = root->AddChild<TNoDataProbe>();
    EXPECT_EQ(calls, (std::vector<std::string>{"InitClass", "AfterCreate", "AfterCreate2"}));
    EXPECT_EQ(child.TreeFlags(), 0); // a descriptor states everything about its class: nothing is inherited
    EXPECT_EQ(child.Parent(), root.get());
    child.Initialize(); // a second call does nothing
    // Still three entries: the second Initialize added no calls.
    EXPECT_EQ(calls.size(), 3u);
}

// ---- Handles and notices ------------------------------------------------------------------------------

TEST_F(ObjectTree, HandlesToFreedObjectsGiveNothing) {
    auto root = TQVXObject::Create<TNamedNode>("R");
    TNamedNode& a = root->AddChild<TNamedNode>("a");
    TNamedNode& b = a.AddChild<TNamedNode>("b");
    // The handles and the id are taken while the objects live, so they can be checked after
    // deletion.
    const TObjectHandle ha = a.Handle(), hb = b.Handle();
    const TObjectId idB = b.Id();
    EXPECT_EQ(ha.Get(), &a);
    EXPECT_EQ(hb.As<TNamedNode>(), &b);
    EXPECT_EQ(FindObjectById(idB), &b);

    // Deleting a frees its whole subtree, so the handle to b resolves to nothing too, while it
    // still reports the id it was made for.
    root->DeleteChild(&a);
    EXPECT_EQ(ha.Get(), nullptr);
    EXPECT_EQ(hb.Get(), nullptr); // freed with its parent
    // An empty handle converts to false.
    EXPECT_FALSE(hb);
    EXPECT_EQ(FindObjectById(idB), nullptr);
    EXPECT_EQ(hb.Id(), idB);

    // Ids are not reused, so an old id never finds a new object.
    TNamedNode& c = root->AddChild<TNamedNode>("c");
    // A later object gets a larger id.
    EXPECT_GT(c.Id(), idB);
    // A default-made handle refers to nothing.
    EXPECT_EQ(TObjectHandle().Get(), nullptr);
}

TEST_F(ObjectTree, UnlinkedChildLivesOnWithItsNewOwner) {
    auto root = TQVXObject::Create<TNamedNode>("R");
    TNamedNode& a = root->AddChild<TNamedNode>("a");
    const TObjectHandle h = a.Handle();
    // UnlinkChild passes ownership to the caller: the object lives on with no parent, and its
    // handle still resolves until the returned pointer is reset.
    std::unique_ptr<TQVXObject> taken = root->UnlinkChild(&a);
    EXPECT_EQ(root->ChildCount(), 0);
    EXPECT_EQ(h.Get(), &a);
    EXPECT_EQ(a.Parent(), nullptr);
    // a is no longer a child of root, so a second unlink gives null.
    EXPECT_EQ(root->UnlinkChild(&a), nullptr);
    taken.reset();
    EXPECT_EQ(h.Get(), nullptr);
}

// Leaving the scope destroys the root, which frees its children in the order they were added.
TEST_F(ObjectTree, ChildrenAreFreedFirstToLast) {
    std::vector<std::string> freed;
    struct TWatched : TNamedNode {
        TWatched(std::string n, std::vector<std::string>& log) : TNamedNode(std::move(n)), log_(log) {}
        ~TWatched() override { log_.push_back(name_); }
        std::vector<std::string>& log_;
    };
    {
        auto root = TQVXObject::Create<TNamedNode>("R");
        for (const char* n : {"1", "2", "3"})
            root->AddChild<TWatched>(n, freed);
    }
    EXPECT_EQ(freed, (std::vector<std::string>{"1", "2", "3"}));
}

// SendNotice reaches the sending object and then its subtree depth first, parents before children.
// Nodes outside that subtree are not told, so a notice from a skips root and b.
TEST_F(ObjectTree, NoticesReachTheWholeSubtreeParentsFirst) {
    auto root = TQVXObject::Create<TNamedNode>("R");
    TNamedNode& a = root->AddChild<TNamedNode>("a");
    TNamedNode& a1 = a.AddChild<TNamedNode>("a1");
    TNamedNode& b = root->AddChild<TNamedNode>("b");
    std::vector<std::string> order;
    for (TNamedNode* n : {root.get(), &a, &a1, &b})
        n->onNotice = [&order, n](TQVXObject*) { order.push_back(n->name_); };

    a.SendNotice(7, &a1, root.get());
    EXPECT_EQ(order, (std::vector<std::string>{"a", "a1"}));
    EXPECT_TRUE(b.received.empty());

    order.clear();
    root->SendNotice(9, nullptr, nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"R", "a", "a1", "b"}));
    // a1 heard both codes, in sending order.
    EXPECT_EQ(a1.received, (std::vector<int>{7, 9}));
}

// Delivery runs root, a, then b. When a's hook frees b, the walk must not go on into b or b1, and
// root, told before a, heard the notice once.
TEST_F(ObjectTree, ANoticeSkipsObjectsFreedByAnEarlierReceiver) {
    auto root = TQVXObject::Create<TNamedNode>("R");
    TNamedNode& a = root->AddChild<TNamedNode>("a");
    TNamedNode& b = root->AddChild<TNamedNode>("b");
    b.AddChild<TNamedNode>("b1");
    int heard = 0;
    // "a" hears that "b" goes away and frees it: neither b nor b1 may be told any more.
    a.onNotice = [&](TQVXObject* about) {
        ++heard;
        root->DeleteChild(about);
    };
    // The notice is about b, so a's hook deletes b.
    root->SendNotice(1, &b, root.get());
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(root->ChildCount(), 1);
    EXPECT_EQ(root->received, std::vector<int>{1});
}

// ---- Commands -----------------------------------------------------------------------------------------

TEST_F(ObjectTree, ToolbarListsImageCommandsLastFirstWithSeparatorsBetweenButtons) {
    // ToolbarCommands walks the commands last to first and keeps only those with an image. A
    // separator between two kept buttons becomes a nullptr, while leading and trailing separators
    // are dropped. Trace: 6 is dropped, 5 and 4 are kept, 3 becomes nullptr, 2 has no image, 1 is
    // kept and 0 is dropped, giving {5, 4, nullptr, 1}. A submenu item (5) still gets a button.
    auto node = TQVXObject::Create<TNamedNode>("N");
    node->AddSeparator();                                            // 0 leading separator
    node->AddCommand({.captionKey = mkObjActNew, .image = "RC_24_GENNEW"}); // 1
    node->AddCommand({.captionKey = mkObjActEdit});                  // 2 menu only
    node->AddSeparator();                                            // 3
    node->AddCommand({.captionKey = mkObjActSave, .image = "RC_24_GENSAVE"}); // 4
    node->AddCommand({.captionKey = mkObjActLoad,
                      .parentCommand = 4,
                      .image = "RC_24_GENLOAD"});                           // 5 submenu item with a button
    node->AddSeparator();                                                   // 6 trailing separator
    const std::vector<const TQVXCommand*> bar = node->ToolbarCommands();
    EXPECT_EQ(bar, (std::vector<const TQVXCommand*>{node->CommandAt(5), node->CommandAt(4), nullptr,
                                                    node->CommandAt(1)}));
    // The program shows only the images it has: a command whose image it lacks gets no button.
    const auto withoutSave = [](const std::string& image) { return image != "RC_24_GENSAVE"; };
    EXPECT_EQ(node->ToolbarCommands(withoutSave),
              (std::vector<const TQVXCommand*>{node->CommandAt(5), nullptr, node->CommandAt(1)}));
    // Given only a caption key, the hint key falls back to it.
    EXPECT_EQ(node->CommandAt(2)->EffectiveHintKey(), mkObjActEdit);
    // Indexes 0 to 6 exist, so 7 is past the end and gives null.
    EXPECT_EQ(node->CommandAt(7), nullptr);
}

TEST_F(ObjectTree, CommandEnabledTestGetsTheArgumentWhileItLives) {
    auto root = TQVXObject::Create<TNamedNode>("R");
    TNamedNode& target = root->AddChild<TNamedNode>("t");
    IWorkspace* chosenIn = nullptr;
    // AddCommand returns the new command's index. The argument is held as a handle, so the enabled
    // test gets the live object, or null once it is freed.
    const int i = root->AddCommand({.captionKey = mkObjActDelete,
                                    .argument = target.Handle(),
                                    .enabled = [](TQVXObject* arg) { return arg != nullptr; },
                                    .handler = [&](IWorkspace* w) { chosenIn = w; }});
    const TQVXCommand& cmd = *root->CommandAt(i);
    EXPECT_TRUE(cmd.IsEnabled());
    // The handler gets the workspace it is run in.
    cmd.handler(&ws1);
    EXPECT_EQ(chosenIn, &ws1);
    root->DeleteChild(&target);
    EXPECT_FALSE(cmd.IsEnabled());
}

TEST_F(ObjectTree, ChangedAsksForATreeUpdateAndRefreshesWindows) {
    auto node = TQVXObject::Create<TNamedNode>("N");
    FakeWindow window(node.get());
    node->AttachWindow(window);
    // Changed queues one update on the fixture's object manager, holding the node's id and the
    // tree-entry flag, and refreshes each attached window once.
    node->Changed();
    ASSERT_EQ(objects.updates.size(), 1u);
    EXPECT_EQ(objects.updates[0], std::make_pair(node->Id(), unsigned{ufTreeEntry}));
    EXPECT_EQ(window.refreshed, 1);
}

TEST_F(ObjectTree, StatusIsOkByDefault) {
    auto node = TQVXObject::Create<TNamedNode>("N");
    // A fresh node's status is ok, with message key -1 and the ok state image name.
    const TObjectStatus s = node->GetStatus();
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.messageKey, -1);
    // The image is named; the studio looks it up in its resources.
    EXPECT_EQ(s.stateImage, kStateOkName);
}

} // namespace
} // namespace qv::test
