#pragma once
// The window of a sequence: its timeline panel with the commands around it (zoom and presets, adding
// channels, adding actions by kind, deleting, the panel's switches) and an information line. The
// panel's requests become the sequence's own operations here, and the selection follows the object
// tree both ways.

#include "anim/animation.h"
#include "model/object_handle.h"
#include "ui/rig/edit_window_frame.h"

#include <QWidget>

#include <map>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace qv {

class TSeqEditPanel;
class TSequence;
class TSequenceWindowState;
class TPackageItemClass;

// The window class of sequences.
void RegisterSequenceWindow();

class TFrmeSequenceWindow : public TEditWindowFrame, public IAnimationView {
    Q_OBJECT
public:
    explicit TFrmeSequenceWindow(TSequence& sequence, QWidget* parent = nullptr);
    ~TFrmeSequenceWindow() override;

    TSeqEditPanel* Panel() const { return panel_; }
    TSequenceWindowState* State() const { return state_; }
    // A command by its object name ("actZoomIn", "actChAdd4", "actAANone", "actAA" + an XML name...).
    QAction* Command(const std::string& name) const;
    QMenu* AddMenu() const { return addMenu_; }
    QString InfoLine() const;

    // IWindowFrame
    void RefreshContent() override;
    void Notify(int code) override;
    void StateAttached(TQVXWindowState& state) override;
    // IAnimationView: the playback cursor follows the animation while it plays this sequence.
    void AnimationEvaluated(TAnimation& animation) override;

private:
    void BuildCommands();
    void BuildAddMenu();
    void WireCallbacks();
    QAction* NewCommand(const char* name, int caption, int hint, const char* icon, bool checkable = false);
    void UpdateActions();
    void StoreState();
    void TreeSelected(TQVXObject* object) override;
    bool HandleKey(QKeyEvent*) override { return false; }
    void FollowInTree();
    void AddChannels(int n);
    void DeleteSelected(bool channel);
    void OpenSelected();

    TObjectHandle sequence_, animation_;
    TSeqEditPanel* panel_ = nullptr;
    TSequenceWindowState* state_ = nullptr;
    QLabel* info_ = nullptr;
    QMenu *addMenu_ = nullptr, *zoomMenu_ = nullptr, *channelMenu_ = nullptr;
    std::map<std::string, QAction*> commands_;
    std::map<QAction*, const TPackageItemClass*> addCommands_;
};

} // namespace qv
