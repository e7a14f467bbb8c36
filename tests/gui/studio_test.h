#pragma once
// What the GUI tests that run the whole studio share: waiting on the event loop, a home folder whose
// configuration asks nothing at start-up, an LDraw folder, and the studio started and laid out.

#include "foundation/vector_math.h"
#include "tests/support/test_env.h"
#include "ui/rig/edit_panel.h"
#include "ui/workspace/studio.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {
class TAniElmAna;
class TAnimation;
class TFrmeSequenceWindow;
class TSequence;
} // namespace qv

namespace qvtest {

// Runs the event loop until `done` holds or the time is up; returns done().
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000);

// A left click in an edit panel: at a widget point, or where `world` shows in the current viewport.
void ClickAt(qv::TEditPanel* panel, const QPointF& pos);
void ClickAt(qv::TEditPanel* panel, const qv::TVec3D& world);
// A key press sent to `w`.
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
// Opens `sequence`'s window the way the object tree does and waits for it; none when it did not come.
qv::TFrmeSequenceWindow* OpenSequenceWindow(qv::TFrmWorkSpace* main, qv::TSequence& sequence);

// Starts `studio` as on a first start on a machine with no configuration (the online question answered
// No), lays its workspace out at 1280x1000 and waits for it: the demo project opens and plays. None when
// start-up failed or the workspace did not come.
qv::TFrmWorkSpace* StartFirstTime(qv::TStudio& studio);
// The first animation of the first project package (the demo's after StartFirstTime); none when none.
qv::TAnimation* DemoAnimation();
// The turn of the head of the demo's minifigure; none when the animation has no such element.
qv::TAniElmAna* HeadAngle(qv::TAnimation& demo);

class TStudioTest : public ::testing::Test {
protected:
    TStudioTest();
    // Starts the studio with `library` as the LDraw folder (an empty one of the test's own when none) and
    // waits for its workspace; none when start-up failed.
    qv::TFrmWorkSpace* Start(const std::filesystem::path& library = {},
                             const std::vector<std::string>& arguments = {});

    TTempDir home, files;
    TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    std::optional<TScopedEnv> ldrawEnv;
    qv::TStudio studio;
};

} // namespace qvtest
