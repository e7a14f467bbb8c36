#pragma once
// The Input Devices panel of the workspace: whether joysticks are read, each joystick profile with its
// device, its axes and buttons shown live with what they drive, the profile's settings (axes reversed,
// dead zones, playback commands on buttons) and the link dialog.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class TInputManager;
struct TJoystick;
struct TManagers;

// The playback commands as the panel lists them, in command order.
QString JoystickCommandText(int command);

class TFrmeInputDevices : public QWidget {
    Q_OBJECT
public:
    TFrmeInputDevices(TInputManager& input, const TManagers& managers, QWidget* parent = nullptr);

    QLabel* Status() const { return status_; }
    QTreeWidget* List() const { return list_; }
    QPushButton* LinkButton() const { return link_; }
    // Arms a take on what the current joystick drives (see TInputManager::ArmTake).
    QPushButton* RecordButton() const { return record_; }
    TJoystick* CurrentJoystick() const;
    // Axis n is input n, button n input 100 + n; -1 for the profile's own line.
    int CurrentInput() const;
    // The settings of the current profile.
    QCheckBox* ReversedBox(int axis) const;
    QComboBox* CommandBox(int button) const;
    // Opens the link dialog on the current joystick and input.
    void OpenLinkDialog();
    // Reads the profiles and the live state again.
    void Rebuild();

private:
    void ShowStatus();
    void ShowLive();
    void ShowSettings();
    void ShowRecord();

    TInputManager& input_;
    const TManagers& managers_;
    QLabel *status_ = nullptr, *tablet_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton *link_ = nullptr, *record_ = nullptr;
    QWidget* settings_ = nullptr;
    QGridLayout* settingsGrid_ = nullptr;
    TJoystick* settingsOf_ = nullptr;
    QTimer* timer_ = nullptr;
    int shownCount_ = -1, shownActive_ = -1;
};

} // namespace qv
