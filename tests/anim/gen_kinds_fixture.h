#pragma once
// An animation with the generated kinds registered, variables that start every frame from rest, and a
// long main sequence evaluated frame by frame at 25 frames per second, as the studio plays it.

#include "anim/gen_kinds.h"
#include "anim_bench.h"

#include <string>

namespace qv::test {

class GenKindsBench : public AnimBench {
protected:
    GenKindsBench() {
        RegisterGenActionKinds();
        main = &NewSequence(4, 10000);
        animation->SetMainSequence(main);
    }

    TAnaVariable& Var(const std::string& name, double rest = 0.0, bool initToRest = true) {
        TAnaVariable& v = NewVariable(name);
        v.AnaElement().SetValue(rest);
        v.AnaElement().StoreRest();
        v.SetInitToRest(initToRest);
        return v;
    }
    TBinVariable& BinVar(const std::string& name, bool rest = false) {
        auto& v = static_cast<TBinVariable&>(animation->Variables().Binary().AddVariable());
        v.SetItemName(name);
        animation->Elements().MarkNamesDirty();
        v.BinElement().SetValue(rest);
        v.BinElement().StoreRest();
        v.SetInitToRest(true);
        return v;
    }
    // A kind on `channel` of the main sequence aimed at `target`; `set` fills in its fields before the
    // action resolves its references.
    template <class T, class Set>
    T& Put(int channel, int32_t offset, TVariable& target, Set set, TVariable* a = nullptr,
           TVariable* b = nullptr) {
        T& action = Add<T>(*main, channel, offset);
        action.Gen().targetPath = target.ValueElement().GetPath();
        if (a) action.Gen().sourceAPath = a->ValueElement().GetPath();
        if (b) action.Gen().sourceBPath = b->ValueElement().GetPath();
        set(action.Data());
        action.Changed(true, true);
        return action;
    }
    void Frame(int f) { animation->EvaluateFrameBody(f * 40.0); }
    static bool Bool(TBinVariable& v) { return v.BinElement().Value(); }
    struct TRow {
        int frame;
        double value;
    };
    void ExpectRows(TAnaVariable& v, std::initializer_list<TRow> rows) {
        for (const TRow& r : rows) {
            Frame(r.frame);
            EXPECT_NEAR(Value(v), r.value, 1e-4) << v.GetName() << " at frame " << r.frame;
        }
    }

    TSequence* main = nullptr;
};

} // namespace qv::test
