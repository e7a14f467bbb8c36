#pragma once
// The controls of the animation window: a bar of bitmap buttons, the playback tracking bar, the LED
// time display and the LED lamps.

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace qv {

// A row of buttons whose faces come from one strip bitmap: one column per button, four rows (normal,
// pressed, hovered, active). A sticky button stays shown active after its click.
class TButtonArrayBar : public QWidget {
    Q_OBJECT
public:
    TButtonArrayBar(const QImage& strip, int count, QWidget* parent = nullptr);
    void SetButtonFlags(int index, bool sticky, bool allowRight);
    // The button shown active (−1: none).
    void SetActive(int index);
    int Active() const { return active_; }
    int Count() const { return count_; }
    QRect ButtonRect(int index) const;
    QSize sizeHint() const override;

signals:
    void Clicked(int index, bool right);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct TFlags {
        bool sticky = false, allowRight = false;
    };
    int ButtonAt(const QPoint& pos) const;

    QImage strip_;
    int count_;
    int buttonWidth_, buttonHeight_;
    std::vector<TFlags> flags_;
    int hovered_ = -1, pressed_ = -1, active_ = -1;
    bool pressedRight_ = false;
};

// The current frame and the interval over the whole animation: a navy track with second ticks, the
// interval as a silver block and the cursor as a red line. The cursor and the interval's edges and body
// can be dragged; Left and Right move the frame by one.
class TPlayBackTrackingBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 24, kBand = 12;

    explicit TPlayBackTrackingBar(QWidget* parent = nullptr);
    void SetScale(int32_t fps, int32_t frames);
    void SetFrame(int32_t frame);
    void SetInterval(int32_t start, int32_t end);
    int32_t Frame() const { return frame_; }
    int32_t IntervalStart() const { return start_; }
    int32_t IntervalEnd() const { return end_; }
    int32_t Frames() const { return frames_; }
    double PixelsPerFrame() const;
    // The x of a frame, as the bar draws it.
    int FrameX(int32_t frame) const;
    QSize sizeHint() const override { return {400, kHeight}; }

signals:
    void CursorDragged(int frame);
    void IntervalChanged(int start, int end);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Drag(int x);

    int32_t fps_ = 25, frames_ = 0, frame_ = 0, start_ = -1, end_ = -1;
    int drag_ = 0; // a TTrackHit while the left button is down
    int pressX_ = 0;
    int32_t pressStart_ = -1, pressEnd_ = -1;
};

// Seven-segment digits ("001:01.05") in the style of a LED display: lit segments bright, the rest dim.
class TLedTimeDisplay : public QWidget {
public:
    explicit TLedTimeDisplay(QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString Text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// A round lamp, lit or dark.
class TLedLamp : public QWidget {
public:
    explicit TLedLamp(QWidget* parent = nullptr);
    void SetOn(bool on);
    bool On() const { return on_; }
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
};

// A label that reports clicks (the LEDs' captions toggle their flags).
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace qv
