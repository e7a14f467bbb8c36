/*
 * Checks object states, window states and the log window's state against the fake windows and
 * workspaces of ModelFixture. TLamp is a small object class whose id suffix is its own name
 * string, so its ids read "light:" and the name. TEditedLamp adds a frame class and a window-state
 * factory that makes TEditingState, which records how pending changes were handled. A state writes
 * through the XML element it holds with Exchange(false) and reads it with Exchange(true); the
 * tests compare the element's text.
 */
#include "app/message_keys.h"
#include "app/platform.h"
#include "app/platform_headless.h"
#include "foundation/xml_document.h"
#include "model/log_window_state.h"
#include "model/object_states.h"
#include "model/qvx_object.h"
#include "model_fakes.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Gives "light" as the class part of every TLamp id.
const TNameRecord kLightName{"light", mkLight};

class TLamp : public TQVXObject {
    QV_OBJECT_CLASS
public:
    explicit TLamp(std::string name = "Lamp") : name_(std::move(name)) {}
    std::string GetName() const override { return name_; }
    std::string GetIdSuffix() const override { return name_; }
    std::string name_;
};
const TQVXClassInfo TLamp::kClass{
    .className = "TLamp", .base = &TQVXObject::kClass, .nameRecord = &kLightName};

// The written text ends with "\r\n", which is why expected strings carry it.
std::string Xml(const TKQXMLElement& e) {
    std::string out;
    e.WriteTo(out);
    return out;
}

// Parses one element and hands it over in a document that lives as long as the test needs it.
TKQXMLElement& ParseOne(TKQXMLDoc& doc, std::string_view text) {
    EXPECT_EQ(doc.Parse(text), kXmlOk);
    // Only valid after a parse that left at least one element.
    return *doc.FirstChild();
}

using States = ModelFixture;

// ---- Object states ------------------------------------------------------------------------------------

TEST_F(States, OneObjectStatePerWorkspaceFollowsTheWindowManager) {
    // Two workspaces give the lamp two object states, each registered with the projects fake.
    windows.workspaces = {&ws1, &ws2};
    auto lamp = TQVXObject::Create<TLamp>();
    ASSERT_EQ(lamp->ObjectStateCount(), 2);
    EXPECT_EQ(&lamp->ObjectState(&ws2), lamp->ObjectStateAt(1));
    EXPECT_EQ(projects.objectRegistrations, 2);

    windows.workspaces = {&ws2};
    // The state for ws1 is dropped and unregistered; the state that is kept is registered again,
    // so three registrations in all.
    lamp->SyncObjectStates();
    ASSERT_EQ(lamp->ObjectStateCount(), 1);
    EXPECT_EQ(lamp->ObjectStateAt(0)->Workspace(), &ws2);
    EXPECT_EQ(projects.objectUnregistrations, 1);
    EXPECT_EQ(projects.objectRegistrations, 3); // the kept one is registered again
}

TEST_F(States, ObjectStateWritesIdAndExpandedAndReadsThemBack) {
    auto lamp = TQVXObject::Create<TLamp>("Desk");
    TQVXObjectState& state = lamp->ObjectState(&ws1);
    state.SetExpanded(true);
    state.Exchange(false);
    const std::string written = Xml(*state.Element());
    // The id is the class's name record "light", a colon and the suffix "Desk".
    EXPECT_EQ(written, "<Object id=\"light:Desk\" expanded=\"true\"/>\r\n");

    TKQXMLDoc doc;
    TKQXMLElement& stored = ParseOne(doc, written);
    auto other = TQVXObject::Create<TLamp>("Desk");
    TQVXObjectState& loaded = other->ObjectState(&ws1);
    // A second lamp with the same name reads the stored element back.
    loaded.SetElement(&stored);
    loaded.Exchange(true);
    EXPECT_TRUE(loaded.Expanded());
    loaded.Exchange(false);
    // Writing it again leaves the element exactly as it was read.
    EXPECT_EQ(Xml(stored), written);
}

TEST_F(States, AnObjectStateThatHoldsNothingIsPackedAway) {
    auto lamp = TQVXObject::Create<TLamp>("Desk");
    TQVXObjectState& state = lamp->ObjectState(&ws1);
    state.SetExpanded(true);
    state.Exchange(false);
    // Clearing expanded removes the attribute. With no attributes left, Pack removes the element
    // from the projects data.
    state.SetExpanded(false);
    state.Exchange(false);
    EXPECT_EQ(state.Element()->AttributeCount(), 0);
    projects.data.Pack();
    EXPECT_EQ(projects.data.ChildCount(), 0);
}

TEST_F(States, AnObjectStateWithChildElementsKeepsItsId) {
    auto lamp = TQVXObject::Create<TLamp>("Desk");
    TQVXObjectState& state = lamp->ObjectState(&ws1);
    // With a child element, the state keeps its id even though it carries no expanded attribute.
    state.Element()->AddElement("Extra")->SetAttribute("a", "1");
    state.Exchange(false);
    EXPECT_EQ(state.Element()->GetAttribute("id"), "light:Desk");
}

// ---- Window states ------------------------------------------------------------------------------------

TEST_F(States, WindowStateSavesThePlacementOfItsWindow) {
    auto lamp = TQVXObject::Create<TLamp>();
    FakeWindow window(lamp.get());
    window.current = true;
    // The fake window manager reports order and zOrder; -1 leaves them out of the element.
    windows.order = 2;
    windows.zOrder = 0;
    TQVXWindowState& state = lamp->AttachWindow(window);
    state.Exchange(false);
    EXPECT_EQ(Xml(*state.Element()), "<Window desktop=\"Desktop 1\" pos=\"10, 20, 300, 200\" order=\"2\" "
                                     "zOrder=\"0\" current=\"true\"/>\r\n");
    windows.order = windows.zOrder = -1;
    window.current = false;
    state.Exchange(false);
    EXPECT_EQ(Xml(*state.Element()),
              "<Window desktop=\"Desktop 1\" pos=\"10, 20, 300, 200\" current=\"false\"/>\r\n");
}

TEST_F(States, WindowStateLoadPlacesTheWindow) {
    const struct {
        const char* pos;
        int left, top, width, height;
    } cases[] = {
        {"5, 6, 700, 500", 5, 6, 700, 500},
        {"5, 6, 0, 500", 5, 6, 800, 500},           // no width: the class's default width
        {"5, 6, 700, -3", 5, 6, 700, 600},          // no height: the default height
        {"0, -1200, 700, 500", 0, -1200, 700, 500}, // 0 and negative positions are real places
        {"", 1, 1, 800, 600},                       // nothing stored: the default placement
        {"40, 50", 40, 50, 800, 600},
    };
    for (const auto& c : cases) {
        auto lamp = TQVXObject::Create<TLamp>();
        FakeWindow window(lamp.get());
        TQVXWindowState& state = lamp->AttachWindow(window);
        TKQXMLDoc doc;
        // current is written as "TRUE"; the read ignores case.
        TKQXMLElement& e = ParseOne(doc, std::string("<Window pos=\"") + c.pos + "\" current=\"TRUE\"/>");
        state.SetElement(&e);
        state.Exchange(true);
        EXPECT_EQ(window.left, c.left) << c.pos;
        EXPECT_EQ(window.top, c.top) << c.pos;
        EXPECT_EQ(window.width, c.width) << c.pos;
        EXPECT_EQ(window.height, c.height) << c.pos;
        EXPECT_TRUE(window.current) << c.pos; // "true" in any case
        // The document is destroyed before the lamp at the end of each round, so the state lets go
        // of its element first.
        state.SetElement(nullptr);
    }
}

TEST_F(States, WindowStateWithoutWindowRoundTrips) {
    TKQXMLDoc doc;
    const std::string text =
        "<Window pos=\"-1280, 0, 640, 480\" order=\"3\" zOrder=\"1\" current=\"true\"/>\r\n";
    // A state with no window still reads and writes order, zOrder and a negative position
    // unchanged.
    TQVXWindowState state;
    state.SetElement(&ParseOne(doc, text));
    state.Exchange(true);
    EXPECT_EQ(state.Order(), 3);
    EXPECT_EQ(state.ZOrder(), 1);
    TKQXMLDoc out;
    state.SetElement(out.AddElement("Window"));
    state.Exchange(false);
    EXPECT_EQ(out.ToString(), text);
}

TEST_F(States, DefaultsAppliedGivesASizeToAWindowWithoutOne) {
    TQVXWindowState state;
    TKQXMLDoc out;
    state.SetElement(out.AddElement("Window"));
    // Until DefaultsApplied is set, a zero size is written as it is; then the default 800 by 600
    // takes its place. InitState clears the flag again.
    state.SetPlacement(3, 4, 0, 0);
    state.Exchange(false);
    EXPECT_EQ(state.Element()->GetAttribute("pos"), "3, 4, 0, 0");
    state.SetDefaultsApplied(true);
    state.Exchange(false);
    EXPECT_EQ(state.Element()->GetAttribute("pos"), "3, 4, 800, 600");
    state.InitState();
    EXPECT_FALSE(state.DefaultsApplied());
}

TEST_F(States, ClosingTheLastWindowStoresItsState) {
    auto lamp = TQVXObject::Create<TLamp>();
    FakeWindow first(lamp.get()), second(lamp.get());
    lamp->AttachWindow(first);
    lamp->AttachWindow(second);
    // The window attached last is the current one.
    EXPECT_EQ(lamp->CurrentWindowState()->Window(), &second);
    first.CloseWindow(); // one of several: its state is dropped
    EXPECT_TRUE(projects.stored.empty());
    EXPECT_EQ(lamp->WindowStateCount(), 1);
    second.left = 77;
    // Closing the last window stores one "Window" element with the placement at that moment, so
    // left 77.
    second.CloseWindow();
    EXPECT_EQ(projects.stored, std::vector<std::string>{"Window"});
    EXPECT_EQ(lamp->WindowStateCount(), 0);
    EXPECT_EQ(projects.data.FindChild("Window", 1)->GetAttribute("pos"), "77, 20, 300, 200");
}

TEST_F(States, ShowWindowBringsTheCurrentWindowForwardOrOpensOne) {
    auto lamp = TQVXObject::Create<TLamp>();
    // With no window, ShowWindow opens one on the workspace given, or on ws1 when none is given.
    lamp->ShowWindow(&ws2);
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_EQ(windows.opened[0],
              std::make_pair(static_cast<TQVXObject*>(lamp.get()), static_cast<IWorkspace*>(&ws2)));
    lamp->ShowWindow();
    EXPECT_EQ(windows.opened[1].second, &ws1);
    FakeWindow window(lamp.get());
    lamp->AttachWindow(window);
    // Once a window is attached, it is brought forward and nothing new opens.
    lamp->ShowWindow();
    EXPECT_EQ(windows.opened.size(), 2u);
    EXPECT_EQ(window.broughtForward, 1);
}

TEST_F(States, CloseWindowsClosesAllAndForgets) {
    auto lamp = TQVXObject::Create<TLamp>();
    FakeWindow a(lamp.get()), b(lamp.get());
    lamp->AttachWindow(a);
    lamp->AttachWindow(b);
    // Closes every window, drops their states and forgets the object's windows once.
    lamp->CloseWindows(true);
    EXPECT_EQ(a.closed + b.closed, 2);
    EXPECT_EQ(lamp->WindowStateCount(), 0);
    EXPECT_EQ(projects.forgotten, 1);
}

// Records which of apply or discard ran and every notice code, then passes codes on to the base
// state.
class TEditingState : public TQVXWindowState {
public:
    using TQVXWindowState::TQVXWindowState;
    bool HasPendingChanges() const override { return pending; }
    void ApplyChanges() override { result = "applied"; }
    void DiscardChanges() override { result = "discarded"; }
    void Notify(int code) override {
        codes.push_back(code);
        TQVXWindowState::Notify(code);
    }
    bool pending = true;
    std::string result;
    std::vector<int> codes;
};

class TEditedLamp : public TLamp {
    QV_OBJECT_CLASS
};
const TQVXClassInfo TEditedLamp::kClass{
    .className = "TEditedLamp",
    .base = &TLamp::kClass,
    .nameRecord = &kLightName,
    .windowFrameClass = "TFrmeLamp",
    .windowState = [](IObjectWindow* w) -> std::unique_ptr<TQVXWindowState> {
        return std::make_unique<TEditingState>(w);
    }};

TEST_F(States, PendingChangesAreAppliedOrDiscardedAsAnswered) {
    TScriptedMessageDialog dialog;
    Platform().dialog = &dialog;
    auto root = TQVXObject::Create<TEditedLamp>();
    TEditedLamp& child = root->AddChild<TEditedLamp>();
    FakeWindow rootWindow(root.get()), childWindow(&child);
    auto& rootState = static_cast<TEditingState&>(root->AttachWindow(rootWindow));
    auto& childState = static_cast<TEditingState&>(child.AttachWindow(childWindow));
    EXPECT_STREQ(child.WindowFrameClass(), "TFrmeLamp");
    // Answers are used in asking order: the root first, where Yes applies, then the child, where
    // No discards. The root's window is brought forward for its question.
    dialog.Answer(TMsgButton::Yes);
    dialog.Answer(TMsgButton::No);
    root->ApplyLocalChanges();
    // Unset before the local dialog goes out of scope.
    Platform().dialog = nullptr;
    EXPECT_EQ(rootState.result, "applied");
    EXPECT_EQ(childState.result, "discarded");
    EXPECT_EQ(rootWindow.broughtForward, 1);
    ASSERT_EQ(dialog.Shown().size(), 2u);
    EXPECT_EQ(dialog.Shown()[0].text, KeyText(mkObjApplyLocalChanges));

    childState.Notify(42);
    // A notice reaches the state's window through the base Notify.
    EXPECT_EQ(childWindow.notices, std::vector<int>{42});
}

// ---- The log window's state ---------------------------------------------------------------------------

TEST_F(States, LogWindowStateKeepsItsFontSize) {
    const struct {
        const char* stored;
        int size;
        const char* rewritten;
    } cases[] = {
        {"", 8, ""},
        {" fontSize=\"12\"", 12, " fontSize=\"12\""},
        {" fontSize=\"40\"", 24, " fontSize=\"24\""},
        {" fontSize=\"2\"", 6, " fontSize=\"6\""},
        {" fontSize=\"8\"", 8, ""},
    };
    for (const auto& c : cases) {
        TKQXMLDoc doc;
        TLowWindowState state;
        state.SetElement(
            &ParseOne(doc, std::string("<Window pos=\"1, 2, 3, 4\" current=\"false\"") + c.stored + "/>"));
        state.Exchange(true);
        EXPECT_EQ(state.FontSize(), c.size) << c.stored;
        TKQXMLDoc out;
        state.SetElement(out.AddElement("Window"));
        state.Exchange(false);
        EXPECT_EQ(out.ToString(),
                  std::string("<Window pos=\"1, 2, 3, 4\" current=\"false\"") + c.rewritten + "/>\r\n");
    }
}

TEST_F(States, LogWindowDefaultPlacementIsCentredAtTheTopOfThePrimaryWorkArea) {
    TLowWindowState state;
    int l = 0, t = 0, w = 0, h = 0;
    state.DefaultPlacement(l, t, w, h);
    // With no monitor list, the default placement is 1, 1, 800, 600.
    EXPECT_EQ(std::vector<int>({l, t, w, h}), std::vector<int>({1, 1, 800, 600}));
    // The second monitor is primary, with a work area of 0, 30, 1920, 1050.
    TFixedMonitorList monitors(
        {{-1280, 0, 1280, 1024, -1280, 0, 1280, 1024, false}, {0, 0, 1920, 1080, 0, 30, 1920, 1050, true}});
    Platform().monitors = &monitors;
    state.DefaultPlacement(l, t, w, h);
    Platform().monitors = nullptr;
    // Width 1728 is 90% of 1920; left 96 is (1920 - 1728) / 2; top 30 is the work area's top;
    // height 525 is half of 1050.
    EXPECT_EQ(std::vector<int>({l, t, w, h}), std::vector<int>({96, 30, 1728, 525}));
}

} // namespace
} // namespace qv::test
