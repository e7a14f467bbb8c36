#include "anim/anim_deletions.h"

#include "anim/animation.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"

namespace qv {

namespace {

template <class T> T* As(TQVXObject* object) {
    return object ? dynamic_cast<T*>(object) : nullptr;
}

} // namespace

void RegisterAnimDeletions(TObjectManager& objects) {
    TObjectManager* manager = &objects;
    manager->SetDeferredHandler(dcDeleteAnimationAction, [manager](TQVXObject* object) {
        auto* action = As<TAniAction>(object);
        TAniActions* actions = action ? action->Container() : nullptr;
        if (!actions) return;
        manager->ForgetObject(*action);
        actions->DeleteAction(*action);
        manager->RequestUpdate(ufRebuildTree);
    });
    manager->SetDeferredHandler(dcDeleteChannel, [manager](TQVXObject* object) {
        auto* channel = As<TChannel>(object);
        auto* channels = channel ? As<TChannels>(channel->Parent()) : nullptr;
        if (!channels) return;
        manager->ForgetObject(*channel);
        channels->DeleteChannel(*channel);
        manager->RequestUpdate(ufRebuildTree);
    });
    manager->SetDeferredHandler(dcDeleteSequence, [manager](TQVXObject* object) {
        auto* sequence = As<TSequence>(object);
        auto* sequences = sequence ? As<TSequences>(sequence->Parent()) : nullptr;
        if (!sequences) return;
        // The animation stops playing a sequence that goes.
        auto* animation = As<TAnimation>(sequences->Parent());
        if (animation && animation->MainSequence() == sequence) animation->SetMainSequence(nullptr);
        manager->ForgetObject(*sequence);
        sequences->DeleteSequence(*sequence);
        manager->RequestUpdate(ufRebuildTree);
    });
    manager->SetDeferredHandler(dcDeleteVariable, [manager](TQVXObject* object) {
        auto* variable = As<TVariable>(object);
        TVariables* variables = variable ? variable->FindAncestorOfClass<TVariables>() : nullptr;
        if (!variables) return;
        manager->ForgetObject(*variable);
        variables->DeleteVariable(*variable);
        manager->RequestUpdate(ufRebuildTree);
    });
    manager->SetDeferredHandler(dcDeleteAnimation, [manager](TQVXObject* object) {
        auto* animation = As<TAnimation>(object);
        auto* animations = animation ? As<TAnimations>(animation->Parent()) : nullptr;
        if (!animations) return;
        animation->Playback().SetMode(pmStop);
        manager->ForgetObject(*animation);
        animations->DeleteChild(animation);
        animations->MarkPackageModified();
        manager->RequestUpdate(ufRebuildTree);
    });
}

} // namespace qv
