/*
 * Tests the object manager built by ManagerFixture: the fixed top-level tree, lookup by id, and
 * the deferred work it queues on the platform dispatcher. Update requests made between two pumps
 * are merged into one pass, whose effect is read from the fake window manager's call log. Deferred
 * codes go to the handlers set for them; a deletion code with no handler frees its object instead.
 * Queued errors become dialogs. Further tests check that entries for freed or forgotten subtrees
 * are dropped, that messages outliving the manager do nothing, and that SetClosing stops all
 * pending work.
 */
#include "app/message_keys.h"
#include "model/object_manager.h"
#include "model/tree_nodes.h"
#include "tests/model/workspace_fakes.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using namespace qv::test;

// Name record for TItem, referenced from its kClass below.
const TNameRecord kItemName{"item", mkName};

// A named leaf with an id of its own ("item:<name>").
class TItem : public TQVXObject {
    QV_OBJECT_CLASS
public:
    explicit TItem(std::string name) : name_(std::move(name)) {}
    std::string GetName() const override { return name_; }
    // The name doubles as the id suffix, which gives ids such as "item:x".
    std::string GetIdSuffix() const override { return name_; }

private:
    std::string name_;
};
const TQVXClassInfo TItem::kClass{
    .className = "TItem", .base = &TQVXObject::kClass, .nameRecord = &kItemName};

class ObjectManagerTest : public ManagerFixture {
protected:
    // Adds the item under the given parent, or under Tools by default.
    TItem& Item(const std::string& name, TQVXObject* parent = nullptr) {
        return (parent ? *parent : static_cast<TQVXObject&>(ObjectManager->Tools())).AddChild<TItem>(name);
    }
    // Runs the dispatcher's pending messages and returns the count the dispatcher reports.
    int Pump() { return platform.dispatcher.Pump(); }
};

TEST_F(ObjectManagerTest, BuildsTheFixedTreeInOrder) {
    TRootObj& root = ObjectManager->Root();
    ASSERT_EQ(root.ChildCount(), 4);
    const std::vector<std::pair<TQVXObject*, std::string>> top = {
        {&ObjectManager->Tools(), "tools"},
        {&ObjectManager->InputDevices(), "inputDevs"},
        {&ObjectManager->Library(), "lib"},
        {&ObjectManager->Project(), "prj"},
    };
    for (size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(root.ChildAt(static_cast<int>(i)), top[i].first);
        EXPECT_EQ(top[i].first->GetId(), top[i].second);
        EXPECT_EQ(ObjectManager->FindObjectById(top[i].second), top[i].first);
    }
    // The root's children keep the fixed order given above, so sorting changes nothing.
    EXPECT_FALSE(root.SortChildren());
    EXPECT_EQ(ObjectManager->Tools().ChildAt(0), &ObjectManager->LogObject());
    EXPECT_STREQ(ObjectManager->LogObject().WindowFrameClass(), "TFrmeLogWindow");
    EXPECT_EQ(ObjectManager->FindObjectById("log"), &ObjectManager->LogObject());
    EXPECT_EQ(ObjectManager->FindObjectById("nothing"), nullptr);
    EXPECT_EQ(ObjectManager->PackageGroup(true), nullptr); // no containers were asked for
    EXPECT_EQ(ModelServices().objects, ObjectManager);
    // The project's commands: new, load, save, save as, a separator, clean up.
    const TProjectObj& project = ObjectManager->Project();
    ASSERT_EQ(project.CommandCount(), 6);
    EXPECT_EQ(project.CommandAt(0)->captionKey, mkObjActNew);
    EXPECT_TRUE(project.CommandAt(4)->IsSeparator());
    EXPECT_EQ(project.CommandAt(5)->captionKey, mkObjActCleanUp);
}

TEST_F(ObjectManagerTest, FindsTheFirstMatchDepthFirstAndBuildsContainersWhenAsked) {
    TItem& a = Item("x");
    Item("x", &ObjectManager->Library());
    // Tools comes before Library in the depth-first search, so the "x" under Tools is the one
    // found.
    EXPECT_EQ(ObjectManager->FindObjectById("item:x"), &a);
    // Rebuilds the manager with a container factory; it is asked once for the library group and
    // once for the project group, and each lands under its own parent.
    CreateObjectManager(managers, [](TQVXObject& parent, bool library) -> TQVXObject* {
        return &parent.AddChild<TItem>(library ? "libGroup" : "prjGroup");
    });
    EXPECT_EQ(ObjectManager->PackageGroup(true)->Parent(), &ObjectManager->Library());
    EXPECT_EQ(ObjectManager->PackageGroup(false)->Parent(), &ObjectManager->Project());
    EXPECT_EQ(ObjectManager->FindObjectById("item:prjGroup"), ObjectManager->PackageGroup(false));
}

// Requests made between two visits of the main loop, and what the one update pass does with them.
TEST_F(ObjectManagerTest, CoalescesUpdateRequestsIntoOnePassInTheFixedOrder) {
    TItem& a = Item("a");
    TItem& b = Item("b");
    // The flags are raw bits. The table shows their effect: one 8 refreshes a single entry in each
    // workspace, while two 8s, even on the same object, become a rebuild in each workspace.
    struct Request {
        unsigned flags;
        TQVXObject* object;
        bool otherWorkspace = false;
    };
    struct Case {
        const char* name;
        std::vector<Request> requests;
        std::vector<std::string> calls;
    } cases[] = {
        {"one entry refresh", {{8, &a}}, {"entry:Main:item:a", "entry:Second:item:a"}},
        {"two entry refreshes rebuild", {{8, &a}, {8, &b}}, {"rebuild:Main", "rebuild:Second"}},
        {"same entry twice rebuilds too", {{8, &a}, {8, &a}}, {"rebuild:Main", "rebuild:Second"}},
        {"objects changed needs an object", {{2, nullptr}}, {}},
        {"changed object not current", {{2, &b}}, {}},
        {"all flags in order",
         {{32, nullptr}, {2, &a}, {4, &a}, {8, &b}, {1, nullptr}, {16, nullptr}},
         {"end:Main", "rebuild:Main", "inspector+label:Main", "end:Second", "rebuild:Second"}},
        {"select in another workspace only", {{4, &b, true}}, {"select:Second:item:b"}},
        {"select the current object does nothing", {{4, &a}}, {}},
    };
    wm.workspaces = {&ws0, &ws1};
    for (const Case& c : cases) {
        // Each case starts with a as Main's current object and with an empty call log.
        wm.current = {{&ws0, TObjectHandle(&a)}};
        wm.calls.clear();
        for (const Request& r : c.requests)
            ObjectManager->RequestUpdate(r.flags, r.object, r.otherWorkspace ? &ws1 : &ws0);
        // A pass is posted when the case expects calls or when its first request carries an
        // object. For example, {2, &b} posts a pass that does nothing, while {2, nullptr} posts
        // none.
        const bool expectPass = !c.calls.empty() || c.requests.front().object;
        EXPECT_EQ(platform.dispatcher.Pending(), expectPass ? 1u : 0u) << c.name;
        Pump();
        EXPECT_EQ(wm.calls, c.calls) << c.name;
        // After the pump no flags remain and no pass is pending.
        EXPECT_EQ(ObjectManager->PendingFlags(), 0u) << c.name;
        EXPECT_FALSE(ObjectManager->UpdatePending()) << c.name;
    }
}

TEST_F(ObjectManagerTest, LiveValuesAndUpdateNow) {
    TItem& a = Item("a");
    wm.current = {{&ws0, TObjectHandle(&a)}};
    ObjectManager->RequestUpdate(32);
    Pump();
    // Flag 32 has nothing to act on while the current object has no live values.
    EXPECT_TRUE(wm.calls.empty()); // the current object has no live values
    // UpdateNow acts at once and posts nothing to the dispatcher.
    ObjectManager->UpdateNow(16);
    EXPECT_EQ(wm.calls, std::vector<std::string>{"end:Main"});
    EXPECT_EQ(platform.dispatcher.Pending(), 0u);
}

TEST_F(ObjectManagerTest, DispatchesEveryDeferredCode) {
    std::vector<std::pair<int, TQVXObject*>> handled;
    // Odd deletion codes keep no handler: those free the item through its parent.
    auto ownHandler = [](int code) { return !IsDeletionCode(code) || code % 2 == 0; };
    for (int code = dcClosePackage; code < dcShowErrors; ++code)
        if (ownHandler(code))
            ObjectManager->SetDeferredHandler(
                code, [&handled, code](TQVXObject* o) { handled.emplace_back(code, o); });
    for (int code = dcClosePackage; code < dcShowErrors; ++code) {
        handled.clear();
        TItem& victim = Item("victim");
        const TObjectHandle h(&victim);
        // dcReloadLDraw is posted without an object, and its handler must receive null.
        TQVXObject* argument = code == dcReloadLDraw ? nullptr : &victim;
        ObjectManager->PostCode(code, argument);
        Pump();
        if (ownHandler(code)) {
            EXPECT_EQ(handled, (std::vector<std::pair<int, TQVXObject*>>{{code, argument}})) << code;
            // Deleted by hand when a handler took the code, so the next iteration starts with a
            // single victim.
            ObjectManager->Tools().DeleteChild(&victim);
        } else {
            EXPECT_TRUE(handled.empty()) << code;
            // With no handler the deletion code freed the victim itself, so the handle reports it
            // gone.
            EXPECT_FALSE(h.Alive()) << code;
        }
    }
    // Code 0 closes a window that is still open; code 1 applies updates; code 28 shows errors.
    TQVXObject& log = ObjectManager->LogObject();
    FakeWindow window(&log);
    log.AttachWindow(window);
    ObjectManager->PostCloseWindow(log, window);
    ObjectManager->PostCode(dcProcessUpdates);
    ObjectManager->QueueError(nullptr, "boom");
    // One pump runs the close, the update pass and the error dialog.
    Pump();
    EXPECT_EQ(window.closed, 1);
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_EQ(platform.dialog.Shown()[0].text, "boom");
    // A window closed before the message arrives is not closed again.
    log.AttachWindow(window);
    ObjectManager->PostCloseWindow(log, window);
    window.CloseWindow();
    Pump();
    // Two and not three: the pending close found the window already detached.
    EXPECT_EQ(window.closed, 2);
}

TEST_F(ObjectManagerTest, DeferredWorkForAFreedSubtreeIsDroppedNeverFollowed) {
    TItem& package = Item("package", &ObjectManager->Project());
    TItem& part = Item("part", &package);
    TItem& point = Item("point", &part);
    int calls = 0;
    ObjectManager->SetDeferredHandler(dcDeletePart, [&](TQVXObject*) { ++calls; });
    ObjectManager->PostCode(dcDeletePart, &part);
    ObjectManager->PostCode(dcDeletePartPoint, &point);
    ObjectManager->RequestUpdate(2, &point);
    ObjectManager->RequestUpdate(8, &part);
    wm.current = {{&ws0, TObjectHandle(&point)}};

    // Freed outright: the entries stay queued but find nothing at dispatch.
    ObjectManager->Project().DeleteChild(&package);
    EXPECT_EQ(ObjectManager->QueuedCount(), 3u);
    Pump();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(wm.calls.empty());

    // Dropped first (a package about to be closed): the entries go at once.
    TItem& second = Item("second", &ObjectManager->Project());
    TItem& inner = Item("inner", &second);
    TItem& outside = Item("outside");
    ObjectManager->PostCode(dcDeletePart, &inner);
    ObjectManager->PostCode(dcDeletePart, &outside);
    // Removes only the entries for second's subtree (inner), which leaves outside's entry; that
    // entry alone reaches the handler, taking calls to 1.
    ObjectManager->DropDeferredFor(second);
    EXPECT_EQ(ObjectManager->QueuedCount(), 1u);
    ObjectManager->Project().DeleteChild(&second);
    Pump();
    EXPECT_EQ(calls, 1);

    // Forgetting an object tells every workspace and drops its entries.
    TItem& forgotten = Item("forgotten");
    ObjectManager->PostCode(dcDeleteActor, &forgotten);
    // Forgetting clears the queue of the object's entries and logs a forget call for Main.
    ObjectManager->ForgetObject(forgotten);
    EXPECT_EQ(ObjectManager->QueuedCount(), 0u);
    EXPECT_EQ(wm.calls.back(), "forget:Main:item:forgotten");
}

TEST_F(ObjectManagerTest, MessagesOutlivingTheManagerDoNothing) {
    TItem& a = Item("a");
    ObjectManager->PostCode(dcDeleteActor, &a);
    // The posted message stays on the dispatcher after the manager is freed; running it must do
    // nothing.
    FreeObjectManager(managers);
    EXPECT_EQ(platform.dispatcher.Pending(), 1u);
    EXPECT_EQ(platform.dispatcher.Pump(), 1);
    // Puts a manager back for the rest of the fixture.
    CreateObjectManager(managers);
}

TEST_F(ObjectManagerTest, QueuedErrorsAreShownOnceEachInOrder) {
    struct TSilentReceiver : IErrorReceiver {
        void ReportError(const std::string&) override {}
    } owner1, owner2;
    ObjectManager->QueueError(&owner1, "first");
    ObjectManager->QueueError(&owner1, "first");
    ObjectManager->QueueError(&owner2, "first");
    ObjectManager->QueueError(&owner1, "second");
    // The repeated (owner1, "first") pair is kept once, while the same text for owner2 is kept,
    // giving three entries.
    EXPECT_EQ(ObjectManager->QueuedErrorCount(), 3u);
    Pump();
    std::vector<std::string> texts;
    for (const auto& s : platform.dialog.Shown())
        texts.push_back(s.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "first", "second"}));
    EXPECT_EQ(ObjectManager->QueuedErrorCount(), 0u);
    // A refused name reaches the queue through the tree's service.
    CollectingReceiver receiver;
    // The refused name "a:b" goes to the error queue rather than to the receiver, taking the
    // dialog count from 3 to 4.
    EXPECT_FALSE(Item("ok").ValidateName("a:b", &receiver));
    Pump();
    EXPECT_EQ(platform.dialog.Shown().size(), 4u);
    EXPECT_TRUE(receiver.errors.empty());
}

TEST_F(ObjectManagerTest, NothingIsActedUponAfterSetClosing) {
    TItem& a = Item("a");
    const TObjectHandle h(&a);
    ObjectManager->PostCode(dcDeleteActor, &a);
    ObjectManager->RequestUpdate(1);
    ObjectManager->QueueError(nullptr, "late");
    // Work queued before this call and the code posted after it are both ignored by the pump, so a
    // stays alive and nothing is shown.
    ObjectManager->SetClosing();
    ObjectManager->PostCode(dcDeleteActor, &a);
    Pump();
    EXPECT_TRUE(h.Alive());
    EXPECT_TRUE(wm.calls.empty());
    EXPECT_TRUE(platform.dialog.Shown().empty());
}

} // namespace
