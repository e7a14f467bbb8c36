/*
 * Builds the animation transport panel from a transport row (playback buttons and time display), a
 * switch row (loop, simulate and interval switches with the interval buttons), a position box
 * holding the tracking bar, and a statistics box that can be shown or hidden. Every user action
 * takes the same path: a control's signal calls one of the playback's setters and then
 * RefreshDisplays, which reads the playback back and updates each widget. The playback stays the
 * only holder of the state. RefreshDisplays caches the frame, fps and interval it last showed, so
 * the time text and the interval labels are rewritten only when those change. The statistics flag
 * is mirrored into the attached window state so it can be saved and loaded.
 */
#include "ui/anim/animation_window.h"

#include "anim/playback.h"
#include "anim/playback_display.h"
#include "app/message_keys.h"
#include "app/resource_manager.h"
#include "foundation/xml_document.h"
#include "ui/anim/animation_window_bars.h"
#include "ui/common/resource_images.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qv {

namespace {

// Looks up the text of a message key and converts it for Qt.
QString Key(int key) {
    return QString::fromStdString(KeyText(key));
}

// Gives a null image when there is no resource manager or the chosen strip is empty;
// TButtonArrayBar then paints plain grey buttons of a fixed size.
QImage Strip(bool playback) {
    if (!ResourceManager) return {};
    const TRgbaImage& image =
        playback ? ResourceManager->PlaybackButtonStrip() : ResourceManager->IntervalButtonStrip();
    return image.Empty() ? QImage() : ToQImage(image);
}

// A lamp with its caption; clicking the caption toggles the flag.
QWidget* Switch(TLedLamp*& lamp, TClickLabel*& label, int captionKey, QWidget* parent) {
    // The new lamp and label are handed back through the references, so the caller can keep them
    // as members and connect to the label; the box is their parent.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    lamp = new TLedLamp(box);
    label = new TClickLabel(Key(captionKey), box);
    label->setCursor(Qt::PointingHandCursor);
    row->addWidget(lamp);
    row->addWidget(label);
    row->addStretch();
    return box;
}

} // namespace

// Loads or saves statsVisible under the base state's element, with false as the default; nothing
// happens when there is no element.
void TAnimationWindowState::Exchange(bool loading) {
    TQVXWindowState::Exchange(loading);
    if (Element()) Element()->ExchangeBool("statsVisible", false, false, loading, statsVisible);
}

TFrmeAnimationWindow::TFrmeAnimationWindow(TAnimationPlayback& playback, IAnimationWindowHost& host,
                                           QWidget* parent)
    : QWidget(parent), playback_(playback), host_(host) {
    setObjectName("AnimationWindow");
    // A transport panel: dark face, light captions.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(46, 48, 52));
    pal.setColor(QPalette::WindowText, QColor(225, 225, 220));
    setPalette(pal);
    // The window colours come from the palette, while the style sheet draws the group box frames
    // and styles every label named IntervalFrame in orange monospace.
    setStyleSheet("QGroupBox { border: 1px solid #5a5d63; border-radius: 4px; margin-top: 8px; padding: 6px "
                  "4px 4px 4px; }"
                  "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #c8cbd0; }"
                  "QLabel#IntervalFrame { color: #ffb347; font-family: monospace; }");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 8);
    column->setSpacing(6);
    column->addWidget(BuildTransportRow());
    column->addWidget(BuildSwitchRow());

    auto* position = new QGroupBox(Key(mkPlaybackPosition), this);
    auto* positionLayout = new QVBoxLayout(position);
    trackBar_ = new TPlayBackTrackingBar(position);
    positionLayout->addWidget(trackBar_);
    column->addWidget(position);
    // The bar's new value goes straight into the playback and is then read back by
    // RefreshDisplays, so the bar ends up showing whatever the playback holds after the call.
    connect(trackBar_, &TPlayBackTrackingBar::CursorDragged, this, [this](int f) {
        playback_.SetCurrentFrame(f);
        RefreshDisplays();
    });
    connect(trackBar_, &TPlayBackTrackingBar::IntervalChanged, this, [this](int start, int end) {
        playback_.SetInterval(start, end);
        RefreshDisplays();
    });

    statsToggle_ = new TClickLabel(this);
    statsToggle_->setCursor(Qt::PointingHandCursor);
    statsToggle_->setStyleSheet("color: #8fb8ff; text-decoration: underline;");
    connect(statsToggle_, &TClickLabel::Clicked, this, [this] { SetStatsVisible(!statsVisible_); });
    column->addWidget(statsToggle_, 0, Qt::AlignLeft);
    column->addWidget(BuildStatistics());
    column->addStretch();
    // Runs only after every widget exists, because it calls RefreshDisplays. It hides the box and
    // sets the toggle's caption, and StateAttached may later switch the box on from saved state.
    SetStatsVisible(false);
    RefreshDisplays();
}

QWidget* TFrmeAnimationWindow::BuildTransportRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    playbackGroup_ = new QGroupBox(row);
    auto* buttons = new QHBoxLayout(playbackGroup_);
    // The sticky and right-click flags of each button come from the playback display helpers, so
    // the bar itself knows nothing about modes.
    playbackBar_ = new TButtonArrayBar(Strip(true), kPlaybackButtonCount, playbackGroup_);
    for (int b = 0; b < kPlaybackButtonCount; ++b)
        playbackBar_->SetButtonFlags(b, PlaybackButtonSticky(b), PlaybackButtonAllowsRight(b));
    buttons->addWidget(playbackBar_);
    connect(playbackBar_, &TButtonArrayBar::Clicked, this, &TFrmeAnimationWindow::PlaybackClicked);
    layout->addWidget(playbackGroup_);

    auto* timeGroup = new QGroupBox(Key(mkPlaybackTime), row);
    auto* timeLayout = new QHBoxLayout(timeGroup);
    time_ = new TLedTimeDisplay(timeGroup);
    timeLayout->addWidget(time_);
    layout->addWidget(timeGroup);
    layout->addStretch();
    return row;
}

QWidget* TFrmeAnimationWindow::BuildSwitchRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* flags = new QWidget(row);
    auto* flagColumn = new QVBoxLayout(flags);
    flagColumn->setContentsMargins(4, 8, 4, 0);
    // Switch fills the lamp and label members here, before the connects below dereference them.
    flagColumn->addWidget(Switch(loopLamp_, loopLabel_, mkLoop, flags));
    flagColumn->addWidget(Switch(simulateLamp_, simulateLabel_, mkSimulate, flags));
    connect(loopLabel_, &TClickLabel::Clicked, this, [this] {
        playback_.SetLoop(!playback_.Loop());
        RefreshDisplays();
    });
    connect(simulateLabel_, &TClickLabel::Clicked, this, [this] {
        playback_.SetSimulate(!playback_.Simulate());
        RefreshDisplays();
    });
    layout->addWidget(flags);

    auto* interval = new QGroupBox(Key(mkInterval), row);
    auto* grid = new QHBoxLayout(interval);
    grid->addWidget(Switch(intervalLamp_, intervalLabel_, mkEnabled, interval));
    connect(intervalLabel_, &TClickLabel::Clicked, this, [this] {
        playback_.SetIntervalEnabled(!playback_.IntervalEnabled());
        RefreshDisplays();
    });
    // Builds the Start and End caption and value pairs in one loop. Each value label is sized to
    // the sample "000:00.000", so the row keeps its width as the text changes.
    for (auto [key, text] : {std::pair{mkStart, &startText_}, std::pair{mkEnd, &endText_}}) {
        grid->addWidget(new QLabel(Key(key) + ":", interval));
        *text = new QLabel(interval);
        (*text)->setObjectName("IntervalFrame");
        (*text)->setMinimumWidth(QFontMetrics((*text)->font()).horizontalAdvance("000:00.000"));
        grid->addWidget(*text);
    }
    layout->addWidget(interval);

    auto* control = new QGroupBox(Key(mkIntervalControl), row);
    auto* controlLayout = new QHBoxLayout(control);
    intervalBar_ = new TButtonArrayBar(Strip(false), kIntervalButtonCount, control);
    controlLayout->addWidget(intervalBar_);
    // The right-button argument is dropped. No flags are set on this bar, so it accepts only left
    // presses anyway.
    connect(intervalBar_, &TButtonArrayBar::Clicked, this,
            [this](int index, bool) { IntervalClicked(index); });
    layout->addWidget(control);
    layout->addStretch();
    return row;
}

QWidget* TFrmeAnimationWindow::BuildStatistics() {
    stats_ = new QGroupBox(Key(mkStatistics), this);
    auto* layout = new QHBoxLayout(stats_);
    for (auto [key, text] : {std::pair{mkCalculations, &calcText_}, std::pair{mkFrameInterval, &tickText_}}) {
        layout->addWidget(new QLabel(Key(key) + ":", stats_));
        *text = new QLabel(stats_);
        (*text)->setObjectName("IntervalFrame");
        layout->addWidget(*text);
        layout->addSpacing(16);
    }
    layout->addStretch();
    return stats_;
}

// PlaybackButtonMode turns the button index into a playback mode; right is true when the right
// mouse button made the click.
void TFrmeAnimationWindow::PlaybackClicked(int index, bool right) {
    playback_.SetMode(PlaybackButtonMode(index), right);
    RefreshDisplays();
}

// Index 0 sets the interval start and index 1 sets the end, both at the tracking bar's frame. Any
// other index clears the interval with (-1, -1).
void TFrmeAnimationWindow::IntervalClicked(int index) {
    const int32_t frame = trackBar_->Frame();
    if (index == 0)
        playback_.SetIntervalStart(frame);
    else if (index == 1)
        playback_.SetIntervalEnd(frame);
    else
        playback_.SetInterval(-1, -1);
    RefreshDisplays();
}

// Negative frames show the "none" text, and that is how a cleared interval (-1) appears.
QString TFrmeAnimationWindow::FrameText(int32_t frame) const {
    return frame < 0 ? Key(mkNone) : QString::fromStdString(FrameTimeText(frame, playback_.Fps()));
}

void TFrmeAnimationWindow::RefreshDisplays() {
    const int32_t frame = playback_.CurrentFrame(), fps = playback_.Fps();
    // The cache starts at frame -2 and fps 0. A changed fps also rewrites the text: the same frame
    // 50 reads as a different time at 25 fps than at 50 fps.
    if (frame != shownFrame_ || fps != shownFps_) {
        time_->SetText(QString::fromStdString(FrameTimeText(frame, fps)));
        trackBar_->SetFrame(frame);
        shownFrame_ = frame;
    }
    loopLamp_->SetOn(playback_.Loop());
    simulateLamp_->SetOn(playback_.Simulate());
    intervalLamp_->SetOn(playback_.IntervalEnabled());
    const int32_t start = playback_.IntervalStart(), end = playback_.IntervalEnd();
    // fps is compared here too, because FrameText formats the interval frames by fps.
    if (start != shownStart_ || end != shownEnd_ || fps != shownFps_) {
        startText_->setText(FrameText(start));
        endText_->setText(FrameText(end));
        shownStart_ = start;
        shownEnd_ = end;
    }
    // Updated only after both comparisons, so both blocks compare against the old fps.
    shownFps_ = fps;
    // These bar setters return early on unchanged values, so calling them on every refresh
    // repaints only on change.
    trackBar_->SetScale(fps, playback_.FrameCount());
    trackBar_->SetInterval(start, end);
    playbackGroup_->setTitle(Key(mkPlackbackControl) + " (" + QString::fromStdString(playback_.SpeedText()) +
                             "x)");
    // Restores the active button from the playback mode, which undoes the bar clearing its active
    // index after a non-sticky click.
    playbackBar_->SetActive(ActivePlaybackButton(playback_.Mode()));
    // The statistics labels are written only while the box is visible; SetStatsVisible(true)
    // refreshes at once, so they fill as soon as the box is shown. The tick interval reads "none"
    // while playback is stopped.
    if (statsVisible_) {
        calcText_->setText(QString::number(host_.LastEvaluationMs(), 'f', 2) + " ms");
        tickText_->setText(playback_.Running() ? QString::number(host_.TickIntervalMs(), 'f', 2) + " ms"
                                               : Key(mkNone));
    }
}

void TFrmeAnimationWindow::SetStatsVisible(bool on) {
    statsVisible_ = on;
    // state_ stays null until StateAttached, so the flag is only mirrored once a state exists.
    if (state_) state_->statsVisible = on;
    stats_->setVisible(on);
    statsToggle_->setText(Key(on ? mkHideStatistics : mkShowStatistics));
    RefreshDisplays();
}

void TFrmeAnimationWindow::StateAttached(TQVXWindowState& state) {
    // A state of any other type casts to null, and the current flag is then left as it is.
    state_ = dynamic_cast<TAnimationWindowState*>(&state);
    if (state_) SetStatsVisible(state_->statsVisible);
}

// Presses that reach the panel select the animation in the tree; TClickLabel accepts its own
// presses, so clicking a caption does not select.
void TFrmeAnimationWindow::mousePressEvent(QMouseEvent* event) {
    host_.SelectAnimationInTree();
    QWidget::mousePressEvent(event);
}

} // namespace qv
