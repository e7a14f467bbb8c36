/*
 * Gives each test a fresh, initialized animation with the test action kinds registered and the
 * English texts loaded. Its helpers add sequences with channels, named analogue variables, and
 * actions placed on a channel at an offset, optionally aimed at a variable.
 */
#pragma once
// An animation on its own (no package) with the test action kinds registered and the program's texts.

#include "anim/animation.h"
#include "app/language.h"
#include "test_actions.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

class AnimBench : public ::testing::Test {
protected:
    AnimBench() {
        RegisterTestActions();
        // The texts are loaded before the animation is created.
        CreateLanguageManager((qvtest::SourceDir() / "languages/").string(), "english.xml", {}, {});
        animation = std::make_unique<TAnimation>();
        animation->Initialize();
    }
    ~AnimBench() override {
        // Torn down in reverse order of setup: the animation goes before the language manager it
        // may use.
        animation.reset();
        FreeLanguageManager();
    }

    TSequence& NewSequence(int channels = 2, int32_t length = 4000) {
        TSequence& s = animation->Sequences().CreateSequence(nullptr, false, length, {}, false);
        s.Channels().CreateChannels(nullptr, channels, false, false);
        return s;
    }
    TAnaVariable& NewVariable(const std::string& name) {
        auto& v = static_cast<TAnaVariable&>(animation->Variables().Analogue().AddVariable());
        v.SetItemName(name);
        // Marks the element names dirty after renaming, so lookups by path see the new name.
        animation->Elements().MarkNamesDirty();
        return v;
    }
    template <class T> T& Add(TSequence& s, int channel, int32_t offset) {
        TAniActions& actions = s.Channels().At(channel)->Actions();
        // The static_cast relies on CreateAction having made an action of T's item class.
        return static_cast<T&>(actions.CreateAction(nullptr, T::kItemClass, 0, nullptr, offset));
    }
    // A generic action aimed at `target`, with `value` and `duration` where the kind has them.
    template <class T>
    T& AddOn(TSequence& s, int channel, int32_t offset, TAnaVariable& target, double value,
             int32_t duration = -1, TAnaVariable* source = nullptr) {
        T& a = Add<T>(s, channel, offset);
        // The target is stored as a path, so the action is found by the variable's current name.
        a.Gen().targetPath = target.ValueElement().GetPath();
        if (source) a.Gen().sourceAPath = source->ValueElement().GetPath();
        a.Gen().value = value;
        a.Gen().duration = duration;
        a.Changed(true, true);
        return a;
    }
    static double Value(TAnaVariable& v) { return v.AnaElement().Value(); }

    std::unique_ptr<TAnimation> animation;
};

} // namespace qv::test
