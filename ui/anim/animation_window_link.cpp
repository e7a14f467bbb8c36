// The animation window of the workspace: the transport panel bound to a real animation, refreshed after
// each of its evaluations, with the measured times and the tree selection the animation provides.

#include "anim/animation.h"
#include "ui/anim/animation_window.h"
#include "ui/workspace/window_manager.h"

#include <QObject>

namespace qv {

namespace {

constexpr const char* kFrameClass = "TFrmeAnimationWindow";

// Lives as a child of the window: registered with the animation while both exist.
class TAnimationWindowLink : public QObject, public IAnimationWindowHost, public IAnimationView {
public:
    explicit TAnimationWindowLink(TAnimation& animation) : animation_(animation.Handle()) {
        animation.AddView(*this);
    }
    ~TAnimationWindowLink() override {
        if (TAnimation* a = Animation()) a->RemoveView(*this);
    }
    void Attach(TFrmeAnimationWindow& window) {
        window_ = &window;
        setParent(&window);
    }

    double LastEvaluationMs() const override {
        const TAnimation* a = Animation();
        return a ? a->LastEvaluationMs() : 0.0;
    }
    double TickIntervalMs() const override {
        const TAnimation* a = Animation();
        return a ? a->TimeBetweenEvaluationsMs() : 0.0;
    }
    void SelectAnimationInTree() override {
        TAnimation* a = Animation();
        IWorkspace* ws = WindowManager ? WindowManager->CurrentWorkspace() : nullptr;
        if (a && ws) WindowManager->SelectObject(*ws, *a);
    }
    void AnimationEvaluated(TAnimation&) override {
        if (window_) window_->RefreshDisplays();
    }

private:
    TAnimation* Animation() const { return animation_.As<TAnimation>(); }

    TObjectHandle animation_;
    TFrmeAnimationWindow* window_ = nullptr;
};

std::unique_ptr<TQVXWindowState> MakeAnimationWindowState(IObjectWindow* window) {
    return std::make_unique<TAnimationWindowState>(window);
}

} // namespace

void RegisterAnimationWindow() {
    RegisterWindowFrameClass(kFrameClass, [](TQVXObject& object, TWindow&) -> QWidget* {
        auto* animation = dynamic_cast<TAnimation*>(&object);
        if (!animation) return nullptr;
        auto* link = new TAnimationWindowLink(*animation);
        auto* window = new TFrmeAnimationWindow(animation->Playback(), *link);
        link->Attach(*window);
        window->RefreshDisplays();
        return window;
    });
    RegisterWindowStateFactory(kFrameClass, &MakeAnimationWindowState);
}

} // namespace qv
