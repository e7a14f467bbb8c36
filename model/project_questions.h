#pragma once
// The message-dialog forms the project manager asks with (captions Confirm and Message). Without an
// installed dialog a question answers yes, so headless runs lose nothing, and a notice is dropped.

#include "model/confirm_info.h"

#include <string>

namespace qv {

// One question of a series: Yes and No, plus All and Cancel as the state offers them. All answers yes
// and is remembered (later questions answer yes at once); Cancel answers no and marks the state.
bool AskSeries(TConfirmInfo* state, const std::string& text);
// Yes or No.
bool AskYesNo(const std::string& text);
void ShowMessage(const std::string& text);

} // namespace qv
