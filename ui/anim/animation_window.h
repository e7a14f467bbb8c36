#pragma once
// The transport panel of an animation: playback buttons, the time display, the loop, simulate and
// interval switches, interval buttons, the tracking bar and optional statistics. It reads the playback
// state and calls the playback's operations; the animation refreshes it after every evaluation.

#include "model/object_states.h"
#include "ui/workspace/window_manager.h"

#include <QWidget>

class QGroupBox;
class QLabel;

namespace qv {

class TAnimationPlayback;
class TButtonArrayBar;
class TClickLabel;
class TLedLamp;
class TLedTimeDisplay;
class TPlayBackTrackingBar;

// What only the animation knows.
class IAnimationWindowHost {
public:
    virtual ~IAnimationWindowHost() = default;
    // Duration of the last evaluation, and the time between the last two, in ms.
    virtual double LastEvaluationMs() const = 0;
    virtual double TickIntervalMs() const = 0;
    // Selects the animation in the workspace's object tree.
    virtual void SelectAnimationInTree() = 0;
};

// The window state: whether the statistics are shown ("statsVisible", false by default).
class TAnimationWindowState : public TQVXWindowState {
public:
    using TQVXWindowState::TQVXWindowState;
    void Exchange(bool loading) override;
    bool statsVisible = false;
};

// Opens animations in this window from the workspace.
void RegisterAnimationWindow();

class TFrmeAnimationWindow : public QWidget, public IWindowFrame {
    Q_OBJECT
public:
    TFrmeAnimationWindow(TAnimationPlayback& playback, IAnimationWindowHost& host, QWidget* parent = nullptr);

    // Brings every display up to date with the playback (after each evaluation and playback change).
    void RefreshDisplays();
    void RefreshContent() override { RefreshDisplays(); }
    void StateAttached(TQVXWindowState& state) override;

    bool StatsVisible() const { return statsVisible_; }
    void SetStatsVisible(bool on);

    // The controls, for the workspace and tests.
    TButtonArrayBar& PlaybackButtons() const { return *playbackBar_; }
    TButtonArrayBar& IntervalButtons() const { return *intervalBar_; }
    TPlayBackTrackingBar& TrackingBar() const { return *trackBar_; }
    TLedTimeDisplay& TimeDisplay() const { return *time_; }
    QGroupBox& PlaybackGroup() const { return *playbackGroup_; }
    TClickLabel& LoopLabel() const { return *loopLabel_; }
    TClickLabel& SimulateLabel() const { return *simulateLabel_; }
    TClickLabel& IntervalEnabledLabel() const { return *intervalLabel_; }
    TClickLabel& StatsToggle() const { return *statsToggle_; }
    TLedLamp& LoopLamp() const { return *loopLamp_; }
    TLedLamp& SimulateLamp() const { return *simulateLamp_; }
    TLedLamp& IntervalLamp() const { return *intervalLamp_; }
    QLabel& IntervalStartText() const { return *startText_; }
    QLabel& IntervalEndText() const { return *endText_; }
    QLabel& CalculationText() const { return *calcText_; }
    QLabel& FrameIntervalText() const { return *tickText_; }
    QWidget& StatisticsPanel() const { return *stats_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* BuildTransportRow();
    QWidget* BuildSwitchRow();
    QWidget* BuildStatistics();
    void PlaybackClicked(int index, bool right);
    void IntervalClicked(int index);
    QString FrameText(int32_t frame) const;

    TAnimationPlayback& playback_;
    IAnimationWindowHost& host_;
    TAnimationWindowState* state_ = nullptr;
    bool statsVisible_ = false;
    int32_t shownFrame_ = -2, shownFps_ = 0, shownStart_ = -2, shownEnd_ = -2;

    TButtonArrayBar* playbackBar_ = nullptr;
    TButtonArrayBar* intervalBar_ = nullptr;
    TPlayBackTrackingBar* trackBar_ = nullptr;
    TLedTimeDisplay* time_ = nullptr;
    QGroupBox* playbackGroup_ = nullptr;
    TLedLamp *loopLamp_ = nullptr, *simulateLamp_ = nullptr, *intervalLamp_ = nullptr;
    TClickLabel *loopLabel_ = nullptr, *simulateLabel_ = nullptr, *intervalLabel_ = nullptr;
    TClickLabel* statsToggle_ = nullptr;
    QLabel *startText_ = nullptr, *endText_ = nullptr, *calcText_ = nullptr, *tickText_ = nullptr;
    QWidget* stats_ = nullptr;
};

} // namespace qv
