/*
 * Wraps AskConfirm and ShowNotice with the Confirm or Message caption; AskYesNo asks with no
 * series state, so it offers no All or Cancel.
 */
#include "model/project_questions.h"

#include "app/message_keys.h"
#include "app/platform.h"
#include "model/object_data.h"

namespace qv {

bool AskSeries(TConfirmInfo* state, const std::string& text) {
    return AskConfirm(state, KeyText(mkConfirm), text);
}

bool AskYesNo(const std::string& text) {
    return AskConfirm(nullptr, KeyText(mkConfirm), text);
}

void ShowMessage(const std::string& text) {
    ShowNotice(KeyText(mkMessage), text);
}

} // namespace qv
