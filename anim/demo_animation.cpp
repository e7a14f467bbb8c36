#include "anim/demo_animation.h"

#include "anim/animation.h"
#include "anim/cameras.h"
#include "anim/characters.h"
#include "anim/gen_kinds.h"
#include "anim/lights.h"
#include "anim/monitors.h"
#include "model/package.h"
#include "rig/actors.h"
#include "rig/minifig.h"
#include "rig/minifig_gen.h"

#include <filesystem>

namespace qv {

namespace {

constexpr int32_t kLength = 8000; // ms: two steps a second, the arm waving along

// An action of `cls` on a new channel named `name`, driving `target` from `offset` for `duration` ms.
template <class T>
T& AddAction(TSequence& sequence, const std::string& name, const std::string& target, int32_t offset,
             int32_t duration) {
    TChannel& channel = *sequence.Channels().CreateChannels(nullptr, 1, false, false, {name});
    auto& action =
        static_cast<T&>(channel.Actions().CreateAction(nullptr, T::kItemClass, 0, nullptr, offset));
    action.Gen().targetPath = target;
    action.Gen().duration = duration;
    return action;
}

// A sine wave of `amp` degrees at `freq` Hz, starting `phaseDeg` into its period.
TFreqGenAniAction& AddWave(TSequence& sequence, const std::string& name, const std::string& target,
                           double amp, double freq, double phaseDeg) {
    auto& wave = AddAction<TFreqGenAniAction>(sequence, name, target, 0, kLength);
    TWaveParams& w = wave.Data().Params().wave;
    w.kind = wkSin;
    w.amp = amp;
    w.freq = freq;
    w.ofsInDeg = true;
    w.ofs = phaseDeg;
    wave.Changed(true, true);
    return wave;
}

} // namespace

TDemoResult BuildDemoAnimation(TQVXPackage& package, const TMiniFigGenMan& generator,
                               const std::string& mpdPath, const std::string& partsFolder) {
    TDemoResult result;
    TMiniFig fig(generator);
    fig.Assemble([&](const std::string& file) { return std::filesystem::exists(partsFolder + file); });
    if (!fig.Ready()) {
        result.error = "the minifig parts are not in \"" + partsFolder + "\"";
        return result;
    }
    const TMiniFigResult made = GenerateMiniFigActor(fig, generator.names, package, mpdPath);
    if (!made.ok) {
        result.error = made.error;
        return result;
    }
    auto* animations = dynamic_cast<TAnimations*>(package.Container(TStdContainer::Animations));
    if (!animations) {
        result.error = "the package has no animations";
        return result;
    }
    // A new animation as the studio makes it: a sequence, a light, the output camera and its monitor.
    auto& animation = *static_cast<TAnimation*>(animations->NewItem(nullptr));
    animation.NameField() = "Demo";
    TSequence& sequence = *animation.MainSequence();
    sequence.SetLength(kLength);
    while (sequence.Channels().Count() > 0)
        sequence.Channels().DeleteChannel(*sequence.Channels().At(0));
    animation.Playback().SetLoop(true);

    TCharacter& walker = animation.Characters().NewCharacter(made.actor);
    walker.SetInitToRest(true);
    // A second light behind the figure, so it stays lit while the camera goes round.
    TLight& back = animation.Lights().NewLight(lkPoint);
    back.Position().SetValues(150, -200, 250);
    animation.Elements().MarkNamesDirty();

    const std::string who = walker.GetName() + ".joint.";
    auto joint = [&](const char* name, const char* axis) { return who + name + ".angle." + axis; };
    // Walking: the legs swing against each other, the arms against the legs.
    AddWave(sequence, "Left leg", joint("leftLeg", "x"), 30, 1, 0);
    AddWave(sequence, "Right leg", joint("rightLeg", "x"), 30, 1, 180);
    AddWave(sequence, "Left arm", joint("leftArm", "x"), 25, 1, 180);
    // Waving: the right arm up, then a fast wave of the hand's arm.
    auto& lift = AddAction<TMoveToAniAction>(sequence, "Right arm", joint("rightArm", "x"), 0, 1000);
    lift.Gen().value = -150;
    lift.Changed(true, true);
    AddWave(sequence, "Wave", joint("rightArm", "z"), 25, 2, 0);
    AddWave(sequence, "Head", joint("head", "y"), 30, 0.25, 0);
    // The camera goes half way round while the figure walks.
    if (auto* camera = dynamic_cast<TThirdPersonCamera*>(animation.OutputCamera())) {
        camera->Distance().SetValue(150);
        camera->Distance().SetRest(150);
        // The figure hangs below its torso's top: look at its middle.
        camera->LookAt().SetValues(0, -40, 0);
        if (TAniElmAna* yaw = camera->GetYawElement()) {
            auto& turn = AddAction<TIncAniAction>(sequence, "Camera", yaw->GetPath(), 0, kLength);
            turn.Gen().value = 180.0 / (kLength / 1000.0);
            turn.Gen().interval = 1000;
            turn.Gen().relative = true;
            turn.Changed(true, true);
        }
    }
    for (int i = 0; i < sequence.Channels().Count(); ++i)
        for (int k = 0; k < sequence.Channels().At(i)->Actions().Count(); ++k)
            if (sequence.Channels().At(i)->Actions().At(k)->GetStatus().ok == false) {
                result.error =
                    "the action on channel \"" + sequence.Channels().At(i)->GetName() + "\" finds no target";
                return result;
            }
    result.ok = true;
    result.animation = &animation;
    return result;
}

} // namespace qv
