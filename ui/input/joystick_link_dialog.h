#pragma once
// The joystick link dialog: which animation a joystick drives, and one of its axes or buttons linked to
// an element of that animation (picked in the element list dialog). Axes drive analogue elements over
// their range and switch binary ones; buttons switch binary elements and push analogue ones to their
// maximum while held. The live position of the chosen input shows while the dialog is open.

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qv {

class TAnimation;
class TInputManager;
struct TJoystick;
struct TManagers;

// Every animation of the loaded packages, project first.
std::vector<TAnimation*> AllAnimations(const TManagers& managers);

class TfrmJoystickLink : public QDialog {
    Q_OBJECT
public:
    // `joystick` (may be none: the first active one) and `input` (axes first, then buttons) start chosen.
    TfrmJoystickLink(TInputManager& input, const TManagers& managers, TJoystick* joystick = nullptr,
                     int inputIndex = 0, QWidget* parent = nullptr);

    QComboBox* Joysticks() const { return joysticks_; }
    QComboBox* Animations() const { return animations_; }
    QComboBox* Inputs() const { return inputs_; }
    QLineEdit* Element() const { return element_; }
    QPushButton* ChooseButton() const { return choose_; }
    QPushButton* OkButton() const { return ok_; }
    TJoystick* CurrentJoystick() const;
    TAnimation* CurrentAnimation() const;
    // Chooses `animation` in the list (the animation's own "Link to Joystick..." command).
    void SetAnimation(TAnimation* animation);
    // Applies the choices (what OK does).
    void Apply();

private:
    void FillInputs();
    void ShowLink();
    void ShowLive();
    void Choose();

    TInputManager& input_;
    std::vector<TAnimation*> animationList_;
    QComboBox *joysticks_ = nullptr, *animations_ = nullptr, *inputs_ = nullptr;
    QLineEdit* element_ = nullptr;
    QPushButton *choose_ = nullptr, *clear_ = nullptr, *ok_ = nullptr;
    QProgressBar* live_ = nullptr;
    QLabel* hint_ = nullptr;
    QTimer* timer_ = nullptr;
};

// Links control group "panel:group" of `animation` to a joystick the user picks (all axes, in order); the
// joystick then drives that animation. Says so when no joystick is known yet.
void LinkGroupToJoystick(TInputManager& input, TAnimation& animation, const std::string& group,
                         QWidget* parent);

} // namespace qv
