// The script action at work: declaring the mapped variables and compiling, running at each evaluation,
// writing back what the script wrote, and test runs from the editor.

#include "anim/animation.h"
#include "anim/script_action.h"
#include "anim/script_host.h"
#include "app/language.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "model/package.h"
#include "script/script.h"

#include <algorithm>

namespace qv {

namespace {

// ASCII-only lowering that leaves other bytes unchanged. It lets mapped base names match ignoring
// case, and lets a test input of "TRUE" or "True" count as true.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// One script variable the mapped names declare together.
struct TDeclaration {
    // base keeps the spelling of the first mapped name seen and is what gets declared; key is its
    // lowercase form, used for matching; ranges hold one low..high pair per index dimension.
    std::string base, key;
    bool isBool = false;
    std::vector<TScriptRange> ranges;
};

// Logs the English text with the name filled in, puts the translated message for `key` into
// errorText and always returns false, so callers can return it directly.
bool MapFails(const std::string& logText, int key, const std::string& name, std::string& errorText) {
    Logger().AddFmt(llError, logText, liNone, {name});
    errorText = FormatMsg(KeyText(key), {name});
    return false;
}

// Merges one mapped name into the declarations: a new base name is declared with the ranges its indexes
// need; a known one must agree in dimensions and kind, and its ranges widen.
bool Merge(std::vector<TDeclaration>& decls, const TScriptAAVar& var, std::string& errorText) {
    const TScriptMapName& p = var.Parsed();
    // A non-analogue element makes the variable Boolean. The element must be bound, which
    // PrepareScript checks before calling.
    const bool isBool = !var.AniElement()->IsAnalogue();
    const std::string key = Lower(p.base);
    auto it = std::find_if(decls.begin(), decls.end(), [&](const TDeclaration& d) { return d.key == key; });
    if (it == decls.end()) {
        TDeclaration d{p.base, key, isBool, {}};
        // Each range covers its declared range and the index itself: "wave[12 {0..9}]" declares
        // 0..12, and a plain "a[3]" declares 3..3.
        for (const TScriptMapIndex& x : p.indexes)
            d.ranges.push_back({std::min(x.low, x.index), std::max(x.high, x.index)});
        decls.push_back(std::move(d));
        return true;
    }
    // For example "a[1]" followed by "a[1, 2]" fails here, as does mixing a Boolean and an
    // analogue element under one base.
    if (it->ranges.size() != p.indexes.size())
        return MapFails("Mapped variable \"%1\" base name array dimensions are different from previous "
                        "declaration.",
                        mkScriptVarMapErrArrayDimMismatch, var.GetName(), errorText);
    if (it->isBool != isBool)
        return MapFails("Mapped variable \"%1\" base name type is different from previous declaration.",
                        mkScriptVarMapErrArrayTypeMismatch, var.GetName(), errorText);
    // Widening: "a[0 {0..9}]" followed by "a[15]" leaves the range 0..15.
    for (size_t i = 0; i < p.indexes.size(); ++i) {
        const TScriptMapIndex& x = p.indexes[i];
        it->ranges[i].low = std::min({it->ranges[i].low, x.low, x.index});
        it->ranges[i].high = std::max({it->ranges[i].high, x.high, x.index});
    }
    return true;
}

} // namespace

bool TScriptAniAction::PrepareScript(TScript* script, std::string& errorText, int& errorLine,
                                     int& errorColumn, const std::vector<std::string>* lines,
                                     std::vector<TScriptBinding>* bindings) {
    // With no script given, the action's own script is used; only then are the bindings stored on
    // the mapped variables, so a test script leaves them as they were.
    TScript& s = script ? *script : *script_;
    const bool own = &s == script_.get();
    errorLine = errorColumn = 0;
    errorText.clear();
    // Each preparation starts with no declared variables.
    s.RemoveVariables();
    const TScriptAAVars& vars = Vars();
    std::vector<TDeclaration> decls;
    for (int i = 0; i < vars.Count(); ++i) {
        TScriptAAVar& var = *vars.At(i);
        // Each variable visited loses its old binding before it is checked.
        if (own) var.boundVar = nullptr;
        if (!var.AniElement())
            return MapFails("Mapped variable \"%1\" declaration is incomplete.", mkScriptVarMapErrIncomplete,
                            var.GetName(), errorText);
        if (!var.ParsedOk())
            return MapFails("Mapped variable \"%1\" has no valid name.", mkInvalidScriptVarName,
                            var.GetName(), errorText);
        // Stored files may hold names the editor refuses; the script cannot use them, which is told.
        if (IsUnreachableScriptName(var.Parsed().base))
            Logger().AddFmt(llWarning,
                            "Mapped variable \"%1\" cannot be used in a script: its name starts "
                            "with \"_\" or is a keyword.",
                            liNone, {var.GetName()});
        if (!Merge(decls, var, errorText)) return false;
    }
    // Declaring waits until every name is merged, so each base is declared once with the union of
    // its ranges.
    for (const TDeclaration& d : decls) {
        std::string why;
        if (!s.AddVariable(d.base, d.isBool, d.ranges, &why)) {
            Logger().AddFmt(llError, "Mapped variable \"%1\" cannot be declared: %2", liNone, {d.base, why});
            errorText = why;
            return false;
        }
    }
    // One binding per mapped variable, in child order, even for a base FindVariable does not find:
    // then var stays null and offset stays 0.
    if (bindings) bindings->clear();
    for (int i = 0; i < vars.Count(); ++i) {
        TScriptAAVar& var = *vars.At(i);
        TScriptBinding b;
        b.var = s.FindVariable(var.Parsed().base);
        // For an array element, the variable selects it by its indexes, and the element number it
        // then reports becomes the offset; a plain variable keeps offset 0.
        if (b.var && var.Parsed().IsArray()) {
            std::vector<int32_t> indexes;
            for (const TScriptMapIndex& x : var.Parsed().indexes)
                indexes.push_back(x.index);
            b.var->SelectElement(indexes);
            b.offset = b.var->CurrentElement();
        }
        if (own) var.boundVar = b.var, var.boundOffset = b.offset;
        if (bindings) bindings->push_back(b);
    }
    // Binding happens before the compile, so bindings remain after a failed compile. The compile
    // time goes to lastCompileMs_ for test scripts as well, and the test methods read it back from
    // there.
    if (!s.Compile(lines ? *lines : Source(), &lastCompileMs_)) {
        errorText = s.ErrorText();
        errorLine = s.ErrorLine();
        errorColumn = s.ErrorColumn();
        return false;
    }
    return true;
}

bool TScriptAniAction::EnsureCompiled(std::string* errorText, bool forced, bool* attempted) {
    if (attempted) *attempted = false;
    if (compiled_) return true;
    const TAnimation* animation = Animation();
    const bool stopped = !animation || animation->Playback().Mode() == pmStop;
    // Without an animation the state counts as stopped. When not forced, a compile that already
    // failed is not tried again while stopped; its stored text is returned instead, so evaluations
    // of a stopped animation do not log the same failure again.
    if (!forced && compileFailed_ && stopped) {
        if (errorText) *errorText = compileError_;
        return false;
    }
    if (attempted) *attempted = true;
    TLog& log = Logger();
    log.AddFmt(llInfo, "Preparing data voor scriptAniAction \"%1\".", liOpen, {GetName()});
    script_->SetEnv({&log, SettingsOf(*this), {}});
    compiled_ = PrepareScript(nullptr, compileError_, compileErrorLine_, compileErrorColumn_);
    log.DoneOrUnindent(compiled_, true);
    // Only unforced attempts record a failure, so a forced compile neither sets nor clears the
    // suppression above.
    if (!forced) compileFailed_ = !compiled_;
    if (errorText) *errorText = compileError_;
    return compiled_;
}

void TScriptAniAction::SetHostConstants(TScript& script, const TScriptHostTimes& t) const {
    const double values[] = {t.fps,          t.frameNr,      t.absFrameTime,
                             t.relFrameTime, t.actionOffset, t.actionDuration};
    // The action's own script, with all six cached items, gets its values set in place; any other
    // script gets each constant added by name. The value order must match kScriptHostConstants.
    if (&script == script_.get() && hostConstants_.size() == std::size(values)) {
        for (size_t i = 0; i < std::size(values); ++i)
            hostConstants_[i]->SetDouble(values[i]);
        return;
    }
    for (size_t i = 0; i < std::size(values); ++i)
        script.AddConstant(kScriptHostConstants[i], values[i]);
}

void TScriptAniAction::RunFailed(const std::string& text) {
    lastError_ = text;
    // Stopping playback keeps a failing script from being run and reported at every frame; once
    // playback is stopped, EnsureCompiled also stops retrying a failed compile.
    if (TAnimation* animation = Animation(); animation && animation->Playback().Mode() != pmStop)
        animation->Playback().SetMode(pmStop);
    if (TQVXWindowState* window = CurrentWindowState()) window->Notify(kScriptActionErrorNotice);
}

void TScriptAniAction::Compute(int32_t duration, double t) {
    std::string error;
    bool attempted = false;
    if (!EnsureCompiled(&error, false, &attempted)) {
        lastRunOk_ = false;
        // Only a compile attempted in this call reports; a suppressed retry fails silently.
        if (attempted) RunFailed(error);
        return;
    }
    const TAnimation* animation = Animation();
    TScriptHostTimes times;
    // Without an animation, 25 fps and frame 0 are assumed.
    times.fps = animation ? animation->Playback().Fps() : 25;
    times.frameNr = animation ? animation->Playback().CurrentFrame() : 0;
    // Milliseconds since frame 0: frame 50 at 25 fps gives 2000.
    times.absFrameTime = times.frameNr * 1000.0 / times.fps;
    times.relFrameTime = t;
    times.actionOffset = Offset();
    const int32_t stored = Gen().duration;
    // A non-negative stored duration is used as is; otherwise the smaller of the passed duration
    // and t is used, so duration 3000 at t = 1200 gives 1200.
    times.actionDuration = stored >= 0 ? stored : std::min(static_cast<double>(duration), t);
    SetHostConstants(*script_, times);
    const TScriptAAVars& vars = Vars();
    for (int i = 0; i < vars.Count(); ++i) {
        const TScriptAAVar& var = *vars.At(i);
        TScriptVar* v = var.boundVar;
        if (!v || !var.AniElement()) continue;
        TAniElm& r = var.AniElement()->Resolved();
        // The offset is selected before setting, so an array mapping writes its own element.
        v->SelectElementNr(var.boundOffset);
        // Kinds are converted: an analogue value is true when non-zero, and a binary one becomes
        // 1.0 or 0.0.
        if (v->IsBool())
            v->SetBool(r.IsAnalogue() ? static_cast<TAniElmAna&>(r).Value() != 0.0
                                      : static_cast<TAniElmBin&>(r).Value());
        else
            v->SetDouble(r.IsAnalogue()                        ? static_cast<TAniElmAna&>(r).Value()
                         : static_cast<TAniElmBin&>(r).Value() ? 1.0
                                                               : 0.0);
    }
    lastRunOk_ = script_->Run(false, nullptr, &error);
    if (!lastRunOk_) RunFailed(error);
}

void TScriptAniAction::WriteOutput() {
    if (!compiled_ || !lastRunOk_) return;
    const TScriptAAVars& vars = Vars();
    for (int i = 0; i < vars.Count(); ++i) {
        const TScriptAAVar& var = *vars.At(i);
        const TScriptVar* v = var.boundVar;
        TAniElm* element = var.AniElement();
        // Only elements whose variable element WrittenAt reports as written take a value; the rest
        // are left alone.
        if (!v || !element || !v->WrittenAt(var.boundOffset)) continue;
        TAniElm& r = element->Resolved();
        // Converted back: a Boolean becomes 1.0 or 0.0 for an analogue element, and a number is
        // true for a binary one when non-zero.
        if (r.IsAnalogue())
            static_cast<TAniElmAna&>(r).SetValue(v->IsBool() ? (v->BoolAt(var.boundOffset) ? 1.0 : 0.0)
                                                             : v->DoubleAt(var.boundOffset));
        else
            static_cast<TAniElmBin&>(r).SetValue(v->IsBool() ? v->BoolAt(var.boundOffset)
                                                             : v->DoubleAt(var.boundOffset) != 0.0);
        element->SetByAnimation(EvaluationHost());
    }
}

TScriptTestResult TScriptAniAction::TestCompile(const std::vector<std::string>& lines) {
    TScriptTestResult result;
    // A script of its own, so the action's script and stored bindings stay as they are; the host
    // constants are added as 0 so that source using them compiles.
    TScript test(ScriptEngineForActions(), {&Logger(), SettingsOf(*this), {}});
    for (const char* name : kScriptHostConstants)
        test.AddConstant(name, 0.0);
    result.ok = PrepareScript(&test, result.errorText, result.errorLine, result.errorColumn, &lines);
    // PrepareScript overwrote lastCompileMs_, so the action's LastCompileMs now reports this test
    // compile too.
    result.compileMs = lastCompileMs_;
    return result;
}

TScriptTestResult TScriptAniAction::TestRun(const std::vector<std::string>& lines,
                                            const TScriptTestEnv& env) {
    TScriptTestResult result;
    TLog& log = Logger();
    log.AddFmt(llInfo, "Starting script test for action \"%1\".", liOpen, {GetName()});
    TScript test(ScriptEngineForActions(), {&log, SettingsOf(*this), {}});
    for (const char* name : kScriptHostConstants)
        test.AddConstant(name, 0.0);
    std::vector<TScriptBinding> bindings;
    if (!PrepareScript(&test, result.errorText, result.errorLine, result.errorColumn, &lines, &bindings)) {
        result.compileMs = lastCompileMs_;
        log.DoneOrUnindent(false, true);
        return result;
    }
    result.compileMs = lastCompileMs_;
    TScriptHostTimes times;
    // At least 1 fps, so the time division never divides by zero.
    times.fps = std::max(env.fps, int32_t{1});
    times.frameNr = env.frame;
    times.absFrameTime = env.frame * 1000.0 / times.fps;
    // Time since the action's start, not below 0: frame 50 at 25 fps with start offset 1500 gives
    // 500.
    times.relFrameTime = std::max(0.0, times.absFrameTime - env.startOffset);
    times.actionDuration = Gen().duration;
    times.actionOffset = Offset();
    SetHostConstants(test, times);
    for (size_t i = 0; i < bindings.size(); ++i) {
        TScriptVar* v = bindings[i].var;
        if (!v) continue;
        // Inputs pair with bindings by position, and a missing one counts as empty. A Boolean is
        // true only for "true" in any case; a number that does not parse becomes 0.
        const std::string text = i < env.inputs.size() ? Trim(env.inputs[i]) : std::string();
        v->SelectElementNr(bindings[i].offset);
        double value = 0.0;
        if (v->IsBool())
            v->SetBool(Lower(text) == "true");
        else
            v->SetDouble(TryStrToFloat(text, value) ? value : 0.0);
    }
    result.ok = test.Run(true, &result.runMs, &result.errorText);
    // One output per binding, empty for an unbound one; Booleans appear as the translated
    // true/false text, numbers go through FloatToStrF with 4.
    if (result.ok)
        for (const TScriptBinding& b : bindings) {
            if (!b.var) {
                result.outputs.emplace_back();
                continue;
            }
            result.outputs.push_back(b.var->IsBool() ? KeyText(b.var->BoolAt(b.offset) ? mkTrue : mkFalse)
                                                     : FloatToStrF(b.var->DoubleAt(b.offset), 4));
        }
    log.DoneOrUnindent(result.ok, true);
    return result;
}

} // namespace qv
