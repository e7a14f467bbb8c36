/*
 * Installs, on the object manager, the handlers that carry out deferred delete requests for scene
 * and animation items, keyed by delete code. Each handler casts the object it is given to the
 * expected class and finds the owning container through its parent or nearest ancestor. It returns
 * quietly when either is absent, deletes through the container, and then mostly asks for a tree
 * rebuild. Handlers for items the manager tracks call ForgetObject before the container deletes
 * the object. DeleteCharactersOf scans every loaded package for characters built on an actor, so
 * an actor's handler can remove them before the actor goes.
 */
#include "anim/anim_deletions.h"

#include "anim/animation.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "rig/actors.h"

#include <functional>
#include <vector>

namespace qv {

namespace {

// Null-tolerant cast: a null object or one of another class both give nullptr.
template <class T> T* As(TQVXObject* object) {
    return object ? dynamic_cast<T*>(object) : nullptr;
}

// Characters and monitors are found as direct children of their container. Cameras and lights are
// found by searching ancestors, so they may sit deeper in the tree.
void RegisterSceneDeletions(TObjectManager* manager) {
    // The scene items leave through their containers, which tell the animation about their elements.
    manager->SetDeferredHandler(dcDeleteCharacter, [manager](TQVXObject* object) {
        auto* character = As<TCharacter>(object);
        auto* characters = character ? As<TCharacters>(character->Parent()) : nullptr;
        if (!characters) return;
        characters->DeleteCharacter(*character);
        manager->RequestUpdate(ufRebuildTree);
    });
    manager->SetDeferredHandler(dcDeleteCamera, [manager](TQVXObject* object) {
        auto* camera = As<TCamera>(object);
        TCameras* cameras = camera ? camera->FindAncestorOfClass<TCameras>() : nullptr;
        if (!cameras) return;
        cameras->DeleteCamera(*camera);
        manager->RequestUpdate(ufRebuildTree);
    });
    manager->SetDeferredHandler(dcDeleteLight, [manager](TQVXObject* object) {
        auto* light = As<TLight>(object);
        TLights* lights = light ? light->FindAncestorOfClass<TLights>() : nullptr;
        if (!lights) return;
        lights->DeleteLight(*light);
        manager->RequestUpdate(ufRebuildTree);
    });
    manager->SetDeferredHandler(dcDeleteMonitor, [manager](TQVXObject* object) {
        auto* monitor = As<TMonitor>(object);
        auto* monitors = monitor ? As<TMonitors>(monitor->Parent()) : nullptr;
        if (!monitors) return;
        monitors->DeleteMonitor(*monitor);
        manager->RequestUpdate(ufRebuildTree);
    });
    manager->SetDeferredHandler(dcDeleteMonitorCamera, [](TQVXObject* object) {
        auto* slot = As<TMonitorCamera>(object);
        if (auto* slots = slot ? As<TMonitorCameras>(slot->Parent()) : nullptr)
            slots->DeleteMonitorCamera(*slot);
    });
    // An actor takes the characters built on it along (those of every loaded animation), before its
    // joints' records, which the character joints share, are freed.
    manager->SetDeferredHandler(dcDeleteActor, [manager](TQVXObject* object) {
        // An actor with no parent is left alone. Its characters go first, then the package is
        // marked modified while the actor still exists, then the manager forgets it, and only then
        // is it removed.
        auto* actor = As<TActor>(object);
        if (!actor || !actor->Parent()) return;
        DeleteCharactersOf(*actor);
        actor->MarkPackageModified();
        manager->ForgetObject(*actor);
        // Taken after the earlier steps and before DeleteChild, which frees the actor.
        TQVXObject* parent = actor->Parent();
        parent->DeleteChild(actor);
        manager->RequestUpdate(ufRebuildTree);
    });
}

} // namespace

// With no package manager the problem is reported and nothing is deleted, giving 0.
int DeleteCharactersOf(const TActor& actor) {
    std::vector<TCharacter*> characters;
    // The characters may live in any loaded package, which only the package manager knows.
    TPackageManager* packages = ManagersOf(actor).packages;
    if (!packages) {
        ReportMissingManager("package manager",
                             "Deleting the characters built on actor \"" + actor.Name() + "\"");
        return 0;
    }
    // Both package groups are scanned: library packages first, then the others.
    for (bool library : {true, false}) {
        for (TQVXPackage* package : packages->Group(library).Packages()) {
            // A package without an animations container gives null here, and the loop then runs no
            // iterations.
            auto* animations = dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations));
            for (int a = 0; animations && a < animations->Count(); ++a) {
                TCharacters& list = animations->At(a)->Characters();
                for (int c = 0; c < list.Count(); ++c)
                    if (list.At(c)->Actor() == &actor) characters.push_back(list.At(c));
            }
        }
    }
    // Deleting happens only after the scan, so no character list shrinks while it is being
    // indexed. The count returned is the number collected.
    for (TCharacter* character : characters)
        if (auto* owner = As<TCharacters>(character->Parent())) owner->DeleteCharacter(*character);
    return static_cast<int>(characters.size());
}

void RegisterAnimDeletions(TObjectManager& objects) {
    TObjectManager* manager = &objects;
    RegisterSceneDeletions(manager);
    manager->SetDeferredHandler(dcDeleteAnimationAction, [manager](TQVXObject* object) {
        auto* action = As<TAniAction>(object);
        TAniActions* actions = action ? action->Container() : nullptr;
        if (!actions) return;
        // The manager forgets the action while it still exists, and the container then deletes it.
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
        // Playback is stopped before the animation is forgotten and removed.
        animation->Playback().SetMode(pmStop);
        manager->ForgetObject(*animation);
        animations->DeleteChild(animation);
        // The container is marked, because the animation is gone by now.
        animations->MarkPackageModified();
        manager->RequestUpdate(ufRebuildTree);
    });
}

} // namespace qv
