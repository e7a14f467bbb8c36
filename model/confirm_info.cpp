/*
 * Asks one yes/no question through the platform's message dialog. The button set grows from a
 * shared TConfirmInfo, and All and Cancel are recorded in it for the later questions of the same
 * series.
 */
#include "model/confirm_info.h"

#include "app/platform.h"

namespace qv {

bool AskConfirm(TConfirmInfo* state, const std::string& caption, const std::string& text) {
    if (state && state->yesToAll) return true;
    IMessageDialog* dialog = Platform().dialog;
    if (!dialog) return true;
    TMsgButtons buttons = Buttons({TMsgButton::Yes, TMsgButton::No});
    if (state && state->allowAll) buttons |= Buttons({TMsgButton::All});
    if (state && state->allowCancel) buttons |= Buttons({TMsgButton::Cancel});
    switch (dialog->Show(caption, text, buttons)) {
    case TMsgButton::Yes:
        return true;
    case TMsgButton::All:
        if (state) state->yesToAll = true;
        return true;
    case TMsgButton::Cancel:
        if (state) state->cancelled = true;
        return false;
    // No, and any other button the dialog returns, counts as no.
    default:
        return false;
    }
}

} // namespace qv
