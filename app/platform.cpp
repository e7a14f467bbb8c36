/*
 * Holds the process-wide platform registry and the dialog helpers built on the button bit set.
 */
#include "app/platform.h"

namespace qv {

TPlatform& Platform() {
    // One instance for the process, created on the first call; its members stay null until
    // services are installed.
    static TPlatform platform;
    return platform;
}

// Packs the arguments into a request with no input and no choices, and hands it to the
// implementation's Run.
TMsgButton IMessageDialog::Show(const std::string& caption, const std::string& text, TMsgButtons buttons,
                                TMsgButton defaultButton) {
    TDialogRequest request;
    request.caption = caption;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return Run(request);
}

TMsgButton DefaultButton(TMsgButtons buttons) {
    return HasButton(buttons, TMsgButton::Yes) ? TMsgButton::Yes : TMsgButton::Ok;
}

TMsgButton EscapeButton(TMsgButtons buttons) {
    if (HasButton(buttons, TMsgButton::Cancel)) return TMsgButton::Cancel;
    if (HasButton(buttons, TMsgButton::No)) return TMsgButton::No;
    return TMsgButton::Ok;
}

void ShowNotice(const std::string& caption, const std::string& text) {
    if (IMessageDialog* dialog = Platform().dialog)
        dialog->Show(caption, text, Buttons({TMsgButton::Ok}), TMsgButton::Ok);
}

} // namespace qv
