#pragma once
// The rows the workspace window makes its commands from (private to the window's sources).

#include "ui/workspace/workspace_window.h"

#include <QAction>
#include <QKeySequence>

namespace qv {

// The texts a row gives its action: a caption from the language with tool and status tips (the hint, or
// the caption again), the caption alone, an untranslated caption, or none (set elsewhere).
struct TFrmWorkSpace::TCommandRow {
    QAction* TActions::*action;
    const char* name;
    const char* icon = nullptr;
    void (*run)(TFrmWorkSpace&) = nullptr;
    QKeySequence key = {};
    int caption = -1;
    int hint = -1;
    bool tips = true;
    const char* fixedText = nullptr;
};

} // namespace qv
