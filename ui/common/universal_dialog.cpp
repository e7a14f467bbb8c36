/*
 * Builds the program's one message dialog from a TDialogRequest: an icon and message, an optional
 * line edit, optional radio choices and the requested buttons. Clicking a button records it and
 * accepts. Escape or the close button records the request's Escape button instead.
 * TQtMessageDialog::Run shows the dialog modally over the active window, then writes the edited
 * text and the chosen index back into the request.
 */
#include "ui/common/universal_dialog.h"

#include "app/key_text.h"
#include "ui/common/qt_platform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qv {

namespace {

struct TButtonText {
    TMsgButton button;
    const char* key;
    const char* fallback;
};
// The table order sets the left-to-right order of the buttons; each key goes to TextOfKeyOr
// together with its fallback text.
const TButtonText kButtons[] = {{TMsgButton::Ok, "Ok", "OK"},
                                {TMsgButton::Yes, "Yes", "Yes"},
                                {TMsgButton::No, "No", "No"},
                                {TMsgButton::Cancel, "Cancel", "Cancel"},
                                {TMsgButton::All, "All", "All"}};

} // namespace

TfrmUniversalDialog::TfrmUniversalDialog(const TDialogRequest& request, QWidget* parent)
    : QDialog(parent), buttons_(request.buttons) {
    setWindowTitle(ToQt(request.caption));
    setObjectName("frmUniversalDialog");
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(16, 16, 16, 12);

    auto* row = new QHBoxLayout();
    // Any button set other than Ok alone counts as a question and gets the question icon; Ok alone
    // gets the information icon.
    const bool question = request.buttons != Buttons({TMsgButton::Ok});
    auto* icon = new QLabel(this);
    icon->setPixmap(
        style()
            ->standardIcon(question ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxInformation)
            .pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    auto* message = new QLabel(ToQt(request.text), this);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setMinimumWidth(280);
    row->addWidget(message, 1);
    layout->addLayout(row);

    if (request.hasInput) {
        input_ = new QLineEdit(ToQt(request.input), this);
        layout->addWidget(input_);
    }
    if (!request.choices.empty()) {
        choices_ = new QButtonGroup(this);
        auto* box = new QVBoxLayout();
        for (size_t i = 0; i < request.choices.size(); ++i) {
            auto* radio = new QRadioButton(ToQt(request.choices[i]), this);
            // A radio's id is its position in choices, so checkedId maps straight back to the
            // request's index; a request.choice outside the range leaves no radio checked.
            choices_->addButton(radio, static_cast<int>(i));
            box->addWidget(radio);
            if (static_cast<int>(i) == request.choice) radio->setChecked(true);
        }
        layout->addLayout(box);
    }

    auto* buttonRow = new QHBoxLayout();
    buttonRow->addStretch();
    // An explicit default button wins; otherwise DefaultButton picks one from the set. The default
    // button is the one Enter presses.
    const TMsgButton enter =
        request.defaultButton != TMsgButton::None ? request.defaultButton : DefaultButton(request.buttons);
    for (const TButtonText& b : kButtons) {
        if (!HasButton(request.buttons, b.button)) continue;
        auto* button = new QPushButton(ToQt(TextOfKeyOr(b.key, b.fallback)), this);
        button->setMinimumSize(75, 25);
        buttonOf_[b.button] = button;
        if (b.button == enter) button->setDefault(true);
        // The button is captured by value, so each lambda reports its own button and not the
        // loop's last one.
        connect(button, &QPushButton::clicked, this, [this, which = b.button] {
            pressed_ = which;
            accept();
        });
        buttonRow->addWidget(button);
    }
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    setMinimumWidth(348);
    // The input gets focus with its text selected, so typing replaces the offered text at once.
    if (input_) {
        input_->setFocus();
        input_->selectAll();
    }
}

void TfrmUniversalDialog::reject() {
    // A button click sets pressed_ and calls accept, never reject, so this only fills in the
    // Escape button for Escape or the window's close button.
    if (pressed_ == TMsgButton::None) pressed_ = EscapeButton(buttons_);
    QDialog::reject();
}

QString TfrmUniversalDialog::InputText() const {
    return input_ ? input_->text() : QString();
}
int TfrmUniversalDialog::Choice() const {
    // Returns -1 both when the dialog has no choices and when no radio is checked.
    return choices_ ? choices_->checkedId() : -1;
}

QPushButton* TfrmUniversalDialog::Button(TMsgButton b) const {
    auto it = buttonOf_.find(b);
    return it == buttonOf_.end() ? nullptr : it->second;
}

TMsgButton TQtMessageDialog::Run(TDialogRequest& request) {
    // The dialog lives on the stack and exec blocks until a button or a close ends it.
    TfrmUniversalDialog dialog(request, QApplication::activeWindow());
    dialog.exec();
    // Closed without a button (window close, Escape): the Escape button, never a silent "No" to "save?".
    const TMsgButton pressed =
        dialog.Pressed() != TMsgButton::None ? dialog.Pressed() : EscapeButton(request.buttons);
    // The text and choice are written back whatever button ended the dialog, so callers must check
    // the returned button before using them.
    if (request.hasInput) request.input = FromQt(dialog.InputText());
    if (!request.choices.empty()) request.choice = dialog.Choice();
    return pressed;
}

} // namespace qv
