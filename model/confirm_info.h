#pragma once
// A series of save questions ("Yes", "No", "All", "Cancel") asked one after another, for example for
// every modified package when the program closes. The state remembers a "yes to all" and a cancel.

#include <string>

namespace qv {

struct TConfirmInfo {
    bool allowAll = true;    // the dialog offers "All"
    bool allowCancel = true; // the dialog offers "Cancel"
    bool yesToAll = false;   // "All" was chosen: later questions answer yes without asking
    bool cancelled = false;  // "Cancel" was chosen: the series stops
};

// Asks `text` under `caption`. Without a state only Yes and No are offered. Yes and All answer yes (All
// also sets yesToAll), No answers no, Cancel answers no and marks the state cancelled. Without an
// installed dialog the answer is yes, so nothing is lost in headless runs.
bool AskConfirm(TConfirmInfo* state, const std::string& caption, const std::string& text);

} // namespace qv
