#pragma once
// The tablet window: shows the loaded sheet, the pen and the calibration state, and takes the window
// system's tablet events (XInput2 on X11, the tablet protocol on Wayland) as the tablet's packets.
// Shown full-screen on the tablet's screen while the sheet is in use, so positions cover the whole
// surface: tablet units are tenths of a window pixel, y upwards, pressure 0..1023.

#include "input/tablet.h"

#include <QWidget>

class QLabel;
class QTabletEvent;

namespace qv {

// Pen → cursor 1, eraser → 2, puck (cursor) → 0.
int TabletCursorOf(const QTabletEvent& event);

class TTabletWindow : public QWidget, public ITabletSource {
public:
    static constexpr int kUnitsPerPixel = 10;
    static constexpr int kPressureMax = 1023;

    explicit TTabletWindow(TTablet& tablet, QWidget* parent = nullptr);
    ~TTabletWindow() override;

    // ITabletSource: the window's surface.
    TTabletExtents Extents() const override;
    // The packet of a tablet event on this window.
    TTabletPacket PacketOf(const QTabletEvent& event) const;
    // Tablet units of a window position, and back.
    QPoint ToTablet(QPointF windowPos) const;
    QPointF FromTablet(int32_t x, int32_t y) const;

    // Writes the sheet to a PDF file the user chooses ("Print…").
    void PrintToPdf();
    void Refresh();
    // The linked animation's name shown beside the status; empty: none linked.
    void SetLinkedName(const QString& name);

protected:
    void tabletEvent(QTabletEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    TTablet& tablet_;
    QLabel* status_ = nullptr;
    QString linkedName_;
};

} // namespace qv
