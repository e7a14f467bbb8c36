/*
 * Shows the render modes as a choice list in the platform's message dialog, starting on the
 * current mode, and writes the pick back only on Ok with a choice inside the mode range.
 */
#include "ui/config/render_mode_dialog.h"

#include "app/message_keys.h"
#include "app/platform.h"
#include "model/object_data.h"

namespace qv {

bool SelectRenderMode(TRenderMode& mode) {
    IMessageDialog* dialog = Platform().dialog;
    if (!dialog) return false;
    TDialogRequest request;
    request.caption = KeyText(mkSelectRenderMode);
    request.text = KeyText(mkRenderModeHint);
    request.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
    // In the order of the mode values.
    request.choices = {KeyText(mkRMFull), KeyText(mkRMBox), KeyText(mkRMBoxes), KeyText(mkRMSkel)};
    request.choice = static_cast<int>(mode);
    if (dialog->Run(request) != TMsgButton::Ok) return false;
    // A choice outside 0..Skeleton leaves `mode` unchanged.
    if (request.choice < 0 || request.choice > static_cast<int>(TRenderMode::Skeleton)) return false;
    mode = static_cast<TRenderMode>(request.choice);
    return true;
}

} // namespace qv
