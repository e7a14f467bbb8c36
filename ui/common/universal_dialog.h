#pragma once
// The one dialog for questions and notices: a message, optionally a text to edit and a list of choices,
// and the program's buttons Ok, Yes, No, Cancel and All.

#include "app/platform.h"

#include <QDialog>
#include <map>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class TfrmUniversalDialog : public QDialog {
    Q_OBJECT
public:
    TfrmUniversalDialog(const TDialogRequest& request, QWidget* parent = nullptr);

    TMsgButton Pressed() const { return pressed_; }
    QString InputText() const;
    int Choice() const;
    QPushButton* Button(TMsgButton b) const;
    QLineEdit* Input() const { return input_; }

protected:
    void reject() override; // Escape and the window's close button press the Escape button

private:
    TMsgButtons buttons_;
    TMsgButton pressed_ = TMsgButton::None;
    QLineEdit* input_ = nullptr;
    QButtonGroup* choices_ = nullptr;
    std::map<TMsgButton, QPushButton*> buttonOf_;
};

// The Qt message dialog service.
class TQtMessageDialog : public IMessageDialog {
public:
    TMsgButton Run(TDialogRequest& request) override;
};

} // namespace qv
