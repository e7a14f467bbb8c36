/*
 * Provides the fixture shared by the workspace GUI tests. SetUp swaps in a test platform made of a
 * manual dispatcher, a scripted dialog and fake monitors. It then creates the language, resources,
 * window manager, object manager and project manager in that order, wiring the window manager to
 * callbacks over the fixture's own settings and monitor list. TearDown frees everything and puts
 * the saved platform back. Test object classes give the tree a collection holding three
 * animations, and helper methods let tests pump events and read the workspace, windows, log and
 * desktop names.
 */
#pragma once
// A studio as start-up builds it, in-process: log, English texts, the object and project managers, the
// window manager with a fake monitor list and workspace settings, and a few animations to show.

#include "app/language.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform_headless.h"
#include "app/resource_catalogue.h"
#include "app/resource_manager.h"
#include "model/object_manager.h"
#include "model/object_states.h"
#include "model/package.h"
#include "model/project_manager.h"
#include "model/qvx_object.h"
#include "model/tree_nodes.h"
#include "model/value_records.h"
#include "tests/support/test_env.h"
#include "ui/common/property_inspector.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

namespace qvtest {

using namespace qv;

// Tests edit list directly to simulate monitor layouts; Monitors() hands back a copy, and by
// default the list holds one primary monitor at x 0.
class TFakeMonitors : public IMonitorList {
public:
    std::vector<TMonitorInfo> Monitors() const override { return list; }
    static TMonitorInfo Monitor(int x, bool primary) {
        TMonitorInfo m;
        // Each monitor's work area spans it horizontally but is 40 pixels shorter (960 of 1000).
        // Monitor(1600, false) therefore sits just right of the first, covering x 1600 to 3199.
        m.x = m.workX = x;
        m.width = m.workWidth = 1600;
        m.height = 1000;
        m.workHeight = 960;
        m.primary = primary;
        return m;
    }
    std::vector<TMonitorInfo> list{Monitor(0, true)};
};

// The statistics of an animation are shown, never edited.
class TStatisticsData : public TQVXObjectData {
public:
    using TQVXObjectData::TQVXObjectData;
    // Every child reports read-only whatever its index, so all values placed under this record are
    // locked.
    bool IsChildReadOnly(int) const override { return true; }
};

// An animation: a name, a note, typed values, a window of its own.
class TTestAnimation : public TQVXObject {
    QV_OBJECT_CLASS
public:
    explicit TTestAnimation(std::string name) : name_(std::move(name)) {}
    std::string GetName() const override { return name_; }
    std::string GetIdSuffix() const override { return name_; }
    std::string* NoteField() override { return &note_; }
    void CreateData() override {
        TQVXObjectData& general = RootData().AddCategory("General");
        general.AddValue("Title", &title_);
        general.AddValue("Frames", &frames_);
        general.AddValue("Loop", &loop_);
        general.AddValue("Speed", &speed_);
        // The two choices store 0 or 1 in mode_, labelled with the desktop mode captions.
        TQVXObjectData& mode = general.AddValue("Playback", &mode_);
        mode.AddChoice(mkDskModeWinCap, 0);
        mode.AddChoice(mkDskModeTabCap, 1);
        general.AddTyped<TRGBDoubleValueObjData>(this, std::array<double, 3>{85.0, 25.0, 10.0}, true,
                                                 TDoubleValueSettings{}, TCaption("Background"));
        general.AddTyped<TXYZDoubleValueObjData>(this, true, std::array<TDoubleValueDefaults, 3>{},
                                                 TDoubleValueSettings{}, TCaption("Camera target"));
        // Building the category as TStatisticsData makes Actors and Render log, added below it,
        // read-only.
        TQVXObjectData& stats = general.AddTyped<TStatisticsData>(this, dkCategory, TValueRef{}, uint8_t(0),
                                                                  TCaption("Statistics"));
        stats.AddValue("Actors", &actors_);
        stats.AddValue("Render log", &renderLog_, dfMultiLine);

        TQVXObjectData& script = RootData().AddCategory("Script");
        script.AddValue("Source", &source_, dfMultiLine);
        TQVXObjectData& actor = script.AddValue("Actor", &actor_, dfEditButton);
        // Stands for a chooser dialog: picks the next actor and tells the record's parent.
        actor.SetEditAction([this](TQVXObjectData& record) {
            actor_ = "Robot " + std::to_string(++actorChoices_);
            record.Parent()->NotifyChanged(record.IndexInParent());
        });
        script.AddValue("Camera", &camera_, dfEditButton); // flagged, but nothing to run
    }
    // With the default 240 frames the status is the default one; setting frames_ to zero or below
    // gives the failing status instead.
    TObjectStatus GetStatus() const override {
        if (frames_ > 0) return {};
        return {false, kStateOkName, mkObjectNotFound};
    }

    std::string name_, title_ = "Walk cycle", note_, renderLog_ = "Frame 1 done\nFrame 2 done";
    std::string source_ = "wave()\nwait(2)", actor_ = "Robot 0", camera_ = "Main";
    // Counts the presses of the Actor edit button; it is only changed in the edit action.
    int actorChoices_ = 0;
    int32_t frames_ = 240, mode_ = 0, actors_ = 3;
    bool loop_ = true;
    double speed_ = 1.0;
};

// A tool window laid out for one size: its window state keeps the size.
class TFixedSizeState : public TQVXWindowState {
public:
    using TQVXWindowState::TQVXWindowState;
};

// The palette's class record marks it as having no data and gives its windows a fixed-size state.
class TTestPalette : public TQVXObject {
    QV_OBJECT_CLASS
public:
    std::string GetName() const override { return "Palette"; }
};

// The collection's class record has no window frame class, and the manager test expects OpenWindow
// to return null for it.
class TTestAnimations : public TQVXObject {
    QV_OBJECT_CLASS
public:
    std::string GetName() const override { return "Animations"; }
};

class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The current platform is kept before being overwritten, because TearDown restores it.
        saved_ = Platform();
        // Installs the fixture's dispatcher, message dialog and fake monitors into the platform,
        // leaving the two other slots null.
        Platform() = TPlatform{&dispatcher, nullptr, &dialog, nullptr, &monitors};
        Log = new TLog();
        // The path handed over ends in a slash.
        CreateLanguageManager((BinDir() / "languages").string() + "/", {}, {}, {});
        resources_ = std::make_unique<TResourceManager>((BinDir() / "resources.qrp").string());
        // The global ResourceManager is pointed at the loaded resources only when loading
        // succeeds; TearDown clears it either way.
        if (resources_->LoadResources()) ResourceManager = resources_.get();
        // Two settings entries: only the first is told to create a workspace, and neither keeps
        // its window in place.
        configs.resize(2);
        configs[0].create = true;
        configs[0].keepInPlace = false;
        configs[1].keepInPlace = false;
        // Windows whose class names "TestView" get a centred label showing the object's caption,
        // at least 120 by 80 pixels.
        RegisterWindowFrameClass("TestView", [](TQVXObject& o, TWindow&) -> QWidget* {
            auto* view = new QLabel(QString::fromStdString(o.GetCaption()));
            view->setAlignment(Qt::AlignCenter);
            view->setMinimumSize(120, 80);
            view->setStyleSheet(
                "QLabel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3b4a5c, "
                "stop:1 #1c232c); color: #dfe6ee; font-size: 15px; }");
            return view;
        });
        CreateWindowManager();
        WindowManager->SetMonitorList(&monitors);
        // Both callbacks read configs when called, so a test that edits configs changes what the
        // next CreateWorkspaces sees. An index outside the vector yields null.
        WindowManager->SetWorkspaceConfig([this] { return static_cast<int>(configs.size()); },
                                          [this](int i) -> TWorkspaceConfig* {
                                              return i >= 0 && i < static_cast<int>(configs.size())
                                                         ? &configs[i]
                                                         : nullptr;
                                          });
        WindowManager->SetDefaultRoot(
            []() -> TQVXObject* { return ObjectManager ? &ObjectManager->Root() : nullptr; });
        RegisterFixedSizeWindowState(typeid(TFixedSizeState));
        CreateObjectManager(StudioManagers(), [](TQVXObject& parent, bool library) -> TQVXObject* {
            return &parent.AddChild<TQVXPackages>(library);
        });
        // Children are added in this order, so Animation(0) is "Robot walk" and Animation(2) is
        // "Minifig wave".
        animations = &ObjectManager->Root().AddChild<TTestAnimations>();
        for (const char* name : {"Robot walk", "Crane lift", "Minifig wave"})
            animations->AddChild<TTestAnimation>(name);
        CreateProjectManager(StudioManagers());
        WindowManager->CreateWorkspaces(false);
        ProjectManager->NewProject(true, false, true, true);
        // Runs the dispatcher's queued work first, then Qt's pending events, so the set-up work
        // settles before a test starts.
        Pump();
    }
    void TearDown() override {
        FreeWindowManager();
        FreeProjectManager(StudioManagers());
        FreeObjectManager(StudioManagers());
        // Qt processes events posted while the managers were freed before the language manager
        // goes.
        QApplication::processEvents();
        FreeLanguageManager();
        ResourceManager = nullptr;
        resources_.reset();
        delete Log;
        Log = nullptr;
        Platform() = saved_;
    }
    void Pump() {
        dispatcher.Pump();
        QApplication::processEvents();
    }
    TWorkSpace& Main() { return *WindowManager->MainWorkspace(); }
    TFrmWorkSpace& Window() { return *Main().window; }
    // The cast holds for indexes 0 to 2, the three TTestAnimation children added in SetUp.
    TTestAnimation& Animation(int i) { return *static_cast<TTestAnimation*>(animations->ChildAt(i)); }
    std::vector<std::string> LogBodies() const {
        std::vector<std::string> out;
        for (const TLogLine& l : Log->Lines())
            out.push_back(l.text.substr(TLog::kTimeWidth));
        return out;
    }
    std::vector<std::string> DesktopNames() const {
        std::vector<std::string> names;
        for (const auto& d : WindowManager->DesktopList())
            names.push_back(d->name);
        return names;
    }

    TManualDispatcher dispatcher;
    TScriptedMessageDialog dialog;
    TFakeMonitors monitors;
    std::vector<TWorkspaceConfig> configs;
    TQVXObject* animations = nullptr;

private:
    TPlatform saved_;
    std::unique_ptr<TResourceManager> resources_;
};

} // namespace qvtest
