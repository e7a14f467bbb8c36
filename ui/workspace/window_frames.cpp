// The window classes the object tree names, as Qt widgets.
#include "model/log_window_state.h"
#include "model/qvx_object.h"
#include "ui/workspace/log_panel.h"
#include "ui/workspace/log_window.h"
#include "ui/workspace/window_manager.h"

#include <QAction>

namespace qv {

namespace {

// The log window as the content of the log entry's window; its font size lives in the window state.
class TLogFrame : public TFrmeLogWindow, public IWindowFrame {
public:
    TLogFrame(TQVXObject& object, TWindow& window) : object_(&object), window_(window) {
        auto store = [this] {
            if (TLowWindowState* s = State()) s->SetFontSize(Panel()->FontSize());
        };
        connect(actFontInc, &QAction::triggered, this, store);
        connect(actFontDec, &QAction::triggered, this, store);
    }
    void StateAttached(TQVXWindowState& state) override {
        if (auto* s = dynamic_cast<TLowWindowState*>(&state)) SetFontSize(s->FontSize());
    }

private:
    TLowWindowState* State() const {
        TQVXObject* o = object_.Get();
        for (int i = 0; o && i < o->WindowStateCount(); ++i)
            if (o->WindowStateAt(i)->Window() == &window_)
                return dynamic_cast<TLowWindowState*>(o->WindowStateAt(i));
        return nullptr;
    }

    TObjectHandle object_;
    TWindow& window_;
};

} // namespace

void RegisterStandardWindowFrames() {
    RegisterWindowFrameClass(
        "TFrmeLogWindow", [](TQVXObject& object, TWindow& window) { return new TLogFrame(object, window); });
}

} // namespace qv
