// The part and actor windows' states without a display: what they take from their services, how they
// let their view go and tell their window, picking, nudges as the window's commands, the actor's
// selection and test values, and what they store with the window.

#include "rig/actor_window_state.h"
#include "rig/actors.h"
#include "rig/part_window_state.h"
#include "tests/rig/rig_fixture.h"

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace qv::test {

namespace {

// The view a state is shown in, without a display: it counts what the state asks of it.
class TFakeView : public IEditView {
public:
    void StateGone(TEditWindowState& state) override {
        gone.push_back(&state);
        state.SetView(nullptr);
    }
    void RequestRedraw() override { ++redraws; }

    std::vector<TEditWindowState*> gone;
    int redraws = 0;
};

// The two kinds of editing window state, made alike for the cases both share.
struct TStateKind {
    const char* name;
    std::function<std::unique_ptr<TEditWindowState>(TEditStateServices)> make;
    bool allowsSkeleton;
    TViewArrangement TConfig::*defaults;
};

const TStateKind kKinds[] = {
    {"part", [](TEditStateServices s) { return std::make_unique<TPackagePartWindowState>(nullptr, s); },
     false, &TConfig::partViewDefaults},
    {"actor", [](TEditStateServices s) { return std::make_unique<TActorWindowState>(nullptr, s); }, true,
     &TConfig::actorViewDefaults},
};

} // namespace

class EditWindowStateTest : public RigBench {
protected:
    EditWindowStateTest() : services{.config = Config, .library = library.get()} {}

    // The actor fixture (Bob: main part Body, joints Neck and Hat, one spring) over the mini library.
    TQVXPackage& LoadActors() {
        std::ifstream in((qvtest::DataDir() / "packages/actor.qpk").string(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string xml = text.str();
        const std::string rel = "../ldraw/mini/parts/brick.dat";
        for (size_t at; (at = xml.find(rel)) != std::string::npos;)
            xml.replace(at, rel.size(), Mini("parts/brick.dat"));
        const std::string copy = (tmp / "prj" / "actor.qpk").string();
        std::ofstream(copy, std::ios::binary) << xml;
        package = manager.LoadPackageFile(copy, false, true);
        EXPECT_NE(package, nullptr);
        return *package;
    }
    TActor& Bob() { return *ActorsOf(LoadActors())->FindActor("Bob"); }
    // Bob's main part.
    TPart& Body() { return *PartsOf(*package).FindByName("Body", false, false); }

    TEditStateServices services;
    TQVXPackage* package = nullptr;
};

TEST_F(EditWindowStateTest, AStateThatGoesFirstLetsItsViewGoAndTellsItsWindow) {
    for (const TStateKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TFakeView view;
        std::unique_ptr<TEditWindowState> state = kind.make(services);
        TEditWindowState* shown = state.get();
        state->SetView(&view);
        bool told = false;
        state->onGone = [&] { told = true; };
        state.reset();
        EXPECT_EQ(view.gone, std::vector<TEditWindowState*>{shown});
        EXPECT_TRUE(told);
    }
    // A state whose view let it go first does not turn to it again.
    TFakeView view;
    auto state = kKinds[0].make(services);
    state->SetView(&view);
    state->SetView(nullptr);
    state.reset();
    EXPECT_TRUE(view.gone.empty());
}

TEST_F(EditWindowStateTest, TheConfigurationOfTheServicesHoldsTheKindsDefaultsAndTheRenderModes) {
    for (const TStateKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<TEditWindowState> state = kind.make(services);
        state->InitState();
        EXPECT_EQ(&state->ViewDefaults(), &(Config->*kind.defaults));
        state->Views().SetLayout(TViewLayout::TripleLeft);
        state->SetRenderMode(TRenderMode::Skeleton);
        EXPECT_EQ(state->RenderMode(), kind.allowsSkeleton ? TRenderMode::Skeleton : TRenderMode::Full);
        state->ApplyViewDefaults(false);
        EXPECT_EQ((Config->*kind.defaults).layout, TViewLayout::TripleLeft);
        // A new window of the kind starts with them.
        std::unique_ptr<TEditWindowState> next = kind.make(services);
        next->InitState();
        EXPECT_EQ(next->Views().Layout(), TViewLayout::TripleLeft);
        EXPECT_EQ(next->RenderMode(), state->RenderMode());

        // Without a configuration the state keeps defaults of its own and leaves the configuration be.
        const TViewArrangement before = Config->*kind.defaults;
        std::unique_ptr<TEditWindowState> bare = kind.make({.library = library.get()});
        bare->InitState();
        EXPECT_NE(&bare->ViewDefaults(), &(Config->*kind.defaults));
        bare->Views().SetLayout(TViewLayout::Quad);
        bare->ApplyViewDefaults(false);
        EXPECT_EQ(bare->ViewDefaults().layout, TViewLayout::Quad);
        EXPECT_EQ((Config->*kind.defaults).layout, before.layout);
    }
}

TEST_F(EditWindowStateTest, WhatAStateStoresWithTheWindowComesBackAndEndsItsFreshStart) {
    TActor& bob = Bob();
    TPart& body = Body();
    TKQXMLElement partWindow("Window"), actorWindow("Window");
    {
        TPackagePartWindowState part(nullptr, services);
        part.SetElement(&partWindow);
        part.InitState();
        part.SetPart(&body);
        part.Edit().SetMode(TPartEditMode::Point);
        part.Edit().SetMoveStep(4);
        part.Views().SetLayout(TViewLayout::Quad);
        part.Exchange(false);
        part.SetElement(nullptr);

        TActorWindowState actor(nullptr, services);
        actor.SetElement(&actorWindow);
        actor.InitState();
        actor.SetActor(&bob);
        actor.Helper()->FindInfo("Neck")->values.angles = {10, 20, 30};
        actor.Helper()->FindInfo("Hat")->values.visible = false;
        actor.Helper()->showJointOrientation = true;
        actor.Exchange(false);
        actor.SetElement(nullptr);
    }
    TPackagePartWindowState part(nullptr, services);
    part.SetElement(&partWindow);
    part.InitState();
    EXPECT_TRUE(part.Fresh());
    part.Exchange(true);
    EXPECT_FALSE(part.Fresh()) << "a stored window keeps its view";
    part.SetPart(&body);
    EXPECT_EQ(part.Edit().Mode(), TPartEditMode::Point);
    EXPECT_EQ(part.Edit().MoveStep(), 4);
    EXPECT_EQ(part.Views().Layout(), TViewLayout::Quad);
    part.SetElement(nullptr);

    // The test values are stored by joint name and apply to the actor set afterwards.
    TActorWindowState actor(nullptr, services);
    actor.SetElement(&actorWindow);
    actor.InitState();
    actor.Exchange(true);
    EXPECT_FALSE(actor.Fresh());
    actor.SetActor(&bob);
    const std::array<double, 3> neck{10, 20, 30};
    EXPECT_EQ(actor.Helper()->FindInfo("Neck")->values.angles, neck);
    EXPECT_FALSE(actor.Helper()->FindInfo("Hat")->values.visible);
    EXPECT_TRUE(actor.Helper()->showJointOrientation);
    actor.SetElement(nullptr);
}

TEST_F(EditWindowStateTest, APartStateShowsWhatItsLibraryGivesAndPicksByRays) {
    LoadActors();
    TPart& body = Body();
    TPackagePartWindowState bare(nullptr, {.config = Config});
    bare.SetPart(&body);
    EXPECT_FALSE(bare.EnsurePrepared()) << "no library, nothing to show";
    EXPECT_TRUE(bare.Instances().empty());
    EXPECT_FALSE(bare.PickRay(Vec3(0, -1000, 0), Vec3(0, 1000, 0)));

    TPackagePartWindowState state(nullptr, services);
    state.InitState();
    state.SetPart(&body);
    ASSERT_TRUE(state.EnsurePrepared());
    ASSERT_FALSE(state.Instances().empty());
    EXPECT_EQ(state.AttentionCentre(), state.PartCentre());
    int selections = 0;
    state.onSelectionChanged = [&] { ++selections; };
    // Straight down through the brick: an instance is selected and the window hears it.
    EXPECT_TRUE(state.PickRay(Vec3(0, -1000, 0), Vec3(0, 1000, 0)));
    EXPECT_GE(state.Edit().SelectedInstance(), 0);
    EXPECT_EQ(selections, 1);
    // Past it: the selection goes.
    EXPECT_TRUE(state.PickRay(Vec3(500, -1000, 0), Vec3(500, 1000, 0)));
    EXPECT_LT(state.Edit().SelectedInstance(), 0);
    EXPECT_EQ(selections, 2);
    // The views centre on the selected point.
    state.Edit().SetMode(TPartEditMode::Point);
    TPartPoint* neck = body.Points().FindPoint("Neck");
    state.Edit().SelectPoint(TObjectHandle(neck));
    EXPECT_EQ(state.ContentCentre(), (TVec3D{0, -4, 0}));
}

TEST_F(EditWindowStateTest, APartStateNudgesThroughTheWindowsMoveCommands) {
    LoadActors();
    TPart& body = Body();
    TPackagePartWindowState state(nullptr, services);
    state.InitState();
    state.SetPart(&body);
    std::vector<std::pair<int, double>> runs;
    state.onRunCommand = [&](int command, double factor) {
        runs.emplace_back(command, factor);
        return true;
    };
    // Only a selected point in point or bone mode moves; otherwise the views pan.
    EXPECT_FALSE(state.NudgeSelection(0, 1, {}));
    state.Edit().SetMode(TPartEditMode::Point);
    EXPECT_FALSE(state.NudgeSelection(0, 1, {}));
    state.Edit().SelectPoint(TObjectHandle(body.Points().FindPoint("Neck")));
    struct TCase {
        int axis, sign;
        TKeyMods mods;
        TPartEditCommand command;
        double factor;
    };
    const TCase cases[] = {
        {0, 1, {}, TPartEditCommand::MoveXPos, 1},
        {0, -1, {.ctrl = true}, TPartEditCommand::MoveXNeg, 10},
        {1, -1, {.alt = true}, TPartEditCommand::MoveYNeg, 100},
        {2, 1, {.ctrl = true, .alt = true}, TPartEditCommand::MoveZPos, 0.1},
    };
    for (const TCase& c : cases) {
        runs.clear();
        EXPECT_TRUE(state.NudgeSelection(c.axis, c.sign, c.mods));
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].first, static_cast<int>(c.command)) << c.axis << " " << c.sign;
        EXPECT_DOUBLE_EQ(runs[0].second, c.factor);
    }
    state.Edit().SetMode(TPartEditMode::Dig);
    EXPECT_FALSE(state.NudgeSelection(0, 1, {}));
}

TEST_F(EditWindowStateTest, AnActorStateSelectsStepsAndNudgesWithinTheJointsRanges) {
    TActor& bob = Bob();
    TFakeView view;
    TActorWindowState state(nullptr, services);
    state.InitState();
    state.SetActor(&bob);
    state.SetView(&view);
    int selections = 0;
    state.onSelectionChanged = [&] { ++selections; };
    TJoint& neck = *bob.FindJoint("Neck");
    TJoint& hat = *bob.FindJoint("Hat");

    EXPECT_EQ(state.SelectionKind(), 0);
    state.SelectJoint(&hat);
    EXPECT_EQ(state.SelectedJoint(), &hat);
    EXPECT_EQ(view.redraws, 1) << "the new highlight is drawn";
    EXPECT_EQ(selections, 0) << "the window chose it";
    // Depth first, wrapping around, and the window hears every step.
    state.StepJoint(true);
    EXPECT_EQ(state.SelectedJoint(), &neck);
    state.StepJoint(false);
    EXPECT_EQ(state.SelectedJoint(), &hat);
    EXPECT_EQ(selections, 2);
    state.SelectSpring(bob.Springs().At(0));
    EXPECT_EQ(state.SelectionKind(), 3);
    EXPECT_EQ(state.SelectedInfo(), nullptr);
    state.SelectActor();
    EXPECT_EQ(state.SelectionKind(), 1);
    EXPECT_EQ(state.SelectedInfo()->Joint(), nullptr);

    // Nudges stay in the joint's ranges; the screen's second axis goes to Z, the depth to Y.
    state.SelectJoint(&neck);
    for (int i = 0; i < 3; ++i) {
        neck.Angles().Part(i)->SetRangeMode(rmMinMax);
        neck.Angles().Part(i)->SetMin(-30);
        neck.Angles().Part(i)->SetMax(30);
    }
    const int before = view.redraws;
    EXPECT_TRUE(state.Nudge(false, 20, 5, 40));
    const std::array<double, 3> turned{20, 30, 5};
    EXPECT_EQ(state.SelectedInfo()->values.angles, turned);
    EXPECT_GT(view.redraws, before);
    EXPECT_FALSE(state.Nudge(false, 0, 0, 10)) << "Y is at its end";
    // With one free axis of a kind, every nudge of that kind goes to it.
    neck.SetFreedom({false, false, false, false, true, false});
    EXPECT_TRUE(state.Nudge(true, 0, 7, 0));
    const std::array<double, 3> moved{0, 7, 0};
    EXPECT_EQ(state.SelectedInfo()->values.moves, moved);
    // The keys' nudges belong to the joint even when they change nothing.
    EXPECT_TRUE(state.NudgeSelection(1, 1, {}));
    state.ClearSelection();
    EXPECT_FALSE(state.NudgeSelection(1, 1, {}));
    state.SetView(nullptr);
}

TEST_F(EditWindowStateTest, AnActorStatesShowOptionsGoWithTheConfiguredDefaults) {
    TActor& bob = Bob();
    Config->defShowSelected = false;
    Config->defShowJointOri = true;
    TActorWindowState state(nullptr, services);
    state.InitState();
    state.SetActor(&bob);
    EXPECT_FALSE(state.Helper()->showSelected);
    EXPECT_TRUE(state.Helper()->showJointOrientation);
    state.Helper()->showSelected = true;
    state.ApplyViewDefaults(false);
    EXPECT_TRUE(Config->defShowSelected);
    // Without a configuration: shown selected, no orientation.
    TActorWindowState bare(nullptr, {.library = library.get()});
    bare.SetActor(&bob);
    EXPECT_TRUE(bare.Helper()->showSelected);
    EXPECT_FALSE(bare.Helper()->showJointOrientation);
}

} // namespace qv::test
