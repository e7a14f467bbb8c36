#pragma once
// The tablet window: shows the loaded sheet, the pen and the calibration state, and takes the window
// system's tablet events (XInput2 on X11, the tablet protocol on Wayland) as the tablet's packets.
// Shown full-screen on the tablet's screen while the sheet is in use, so positions cover the whole
// surface: tablet units are tenths of a window pixel, y upwards, pressure 0..1023.

#include "input/tablet.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPrinter;
class QPushButton;
class QTabletEvent;

namespace qv {

class TAnimation;
class TSheetPrintOptions;
class TTabletLinks;

// What the tablet's state (its status key) means for the user.
QString TabletStatusText(const TTablet& tablet);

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

    // Writes the sheet to a PDF file the user chooses; or prints it on a printer the user chooses
    // ("Print…" offers both).
    void PrintToPdf();
    void PrintToPrinter();
    // Prints the sheet on `printer` within the options' size limit and margin; a limit that needs a size
    // and has none prints nothing and says so. Tells the user the outcome.
    bool PrintWith(QPrinter& printer, const TSheetPrintOptions& options);
    void Refresh();
    // The linked animation's name shown beside the status while no links are set; empty: none linked.
    void SetLinkedName(const QString& name);
    // The links the window edits, and where the animations to offer come from; none: linking is off.
    void SetLinks(TTabletLinks* links, std::function<std::vector<TAnimation*>()> animations);
    // Fills the animation and group choices from the links and the loaded packages.
    void FillLinks();
    QComboBox* AnimationBox() const { return animationBox_; }
    // The choice of the control group for sheet group `slot`; none beyond the sheet's groups.
    QComboBox* GroupBox(int slot) const;
    // Full screen on the window's screen (the tablet's screen), so the pen reaches every point of it.
    void SetFullScreen(bool on);

protected:
    void tabletEvent(QTabletEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LinkGroup(int slot, int choice);
    // Asks before a link is removed; true when the user says yes.
    bool ConfirmUnlink(const std::string& question);

    TTablet& tablet_;
    QLabel* status_ = nullptr;
    QString linkedName_;
    TTabletLinks* links_ = nullptr;
    std::function<std::vector<TAnimation*>()> animations_;
    std::vector<TAnimation*> animationList_;
    QComboBox* animationBox_ = nullptr;
    QHBoxLayout* groupRow_ = nullptr;
    std::vector<QComboBox*> groupBoxes_;
    QPushButton* fullScreen_ = nullptr;
    QWidget* bars_ = nullptr;
};

} // namespace qv
