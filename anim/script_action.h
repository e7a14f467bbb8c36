#pragma once
// The script action: runs a user script at every evaluation of the animation. Mapped variables tie
// script variables (or single elements of script arrays) to animation elements: before each run the
// elements' current values are copied into the variables, and after it every element whose variable
// element the script wrote takes the new value. Six host constants (@fps, @frameNr, @absFrameTime,
// @relFrameTime, @actionOffset, @actionDuration) tell the script where it stands in time. The action is
// calculating: after its end it is evaluated at its end time.

#include "anim/gen_actions.h"
#include "anim/script_map_name.h"

#include <memory>
#include <string>
#include <vector>

namespace qv {

class TAnimation;
class TScript;
class TScriptVar;
class TScriptMemItem;
class TScriptAniAction;

// The notice a script action's window gets when a run or compile during the evaluation failed; the
// action's LastErrorText says why.
inline constexpr int kScriptActionErrorNotice = 0x5C01;
// The host constants' names (scripts write "@" before them), in the order they are added.
inline constexpr const char* kScriptHostConstants[] = {"fps",          "frameNr",      "absFrameTime",
                                                       "relFrameTime", "actionOffset", "actionDuration"};

// ---- Mapped variables -----------------------------------------------------------------------------------

class TScriptAAVar;

// Name (edited, checked against the mapped-name syntax) and AniElm (the element path, chosen with the
// element list dialog).
class TScriptAAVarData : public TQVXObjectData {
public:
    TScriptAAVarData(TScriptAAVar* owner, TQVXObjectData* parent);
    void CreateChildren() override;
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;
    bool IsChildReadOnly(int index) const override { return index == 1; }

    std::string name, aniElm;
};

class TScriptAAVar : public TAnimationItem {
    QV_PACKAGE_ITEM_CLASS
public:
    void CreateData() override;
    std::string GetName() const override { return data_->name; }
    std::string GetIdSuffix() const override { return data_->name; }
    void ExchangeData(bool loading) override;
    // The name rule of every item, then the mapped-name syntax; a base name no script could refer to (a
    // leading "_", a keyword) is refused as well. Refusals say InvalidScriptVarName.
    bool ValidateName(const std::string& text, IErrorReceiver* receiver) override;
    bool RepairName() override;
    void BindReferences() override;
    TObjectStatus GetStatus() const override;
    void ElementRemovedNotice(TAniElm& element) override;
    void ElementsRenamedNotice() override;

    TScriptAAVarData& Data() const { return *data_; }
    TScriptAniAction* Action() const;
    TAniElm* AniElement() const { return element_; }
    const std::string& ElementPath() const { return data_->aniElm; }
    // Binds the element (none unbinds) and tells the action.
    void SetAniElement(TAniElm* element);
    // Sets the mapped name without checks (repair and creation make it valid first).
    void SetMappedName(const std::string& name);
    // Picks another element with the element list dialog; true when it changed.
    bool ChooseElement();
    // Resolves the stored path and parses the name.
    void Resolve();
    const TScriptMapName& Parsed() const { return parsed_; }
    bool ParsedOk() const { return parsedOk_; }

    // Bound while the action's script is compiled: the variable and the element offset in it.
    TScriptVar* boundVar = nullptr;
    int32_t boundOffset = 0;

private:
    TScriptAAVarData* data_ = nullptr;
    TAniElm* element_ = nullptr;
    TScriptMapName parsed_;
    bool parsedOk_ = false;
};

class TScriptAAVars : public TAnimationItems {
    QV_PACKAGE_ITEM_CLASS
public:
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TScriptAAVar::kItemClass; }
    bool KeepDocumentOrder() const override { return true; }
    // Chooses one element and maps it under its identifier.
    TPackageItem* NewItem(IWorkspace* workspace) override;

    int Count() const { return ChildCount(); }
    TScriptAAVar* At(int i) const { return static_cast<TScriptAAVar*>(ChildAt(i)); }
    TScriptAniAction* Action() const;
    // base, base1, base2, ... until no mapped variable (except `except`) bears it, ignoring case.
    std::string UniqueName(const std::string& base, const TScriptAAVar* except = nullptr) const;
    // A new mapped variable; the name is repaired and made unique.
    TScriptAAVar& AddMapped(const std::string& name, TAniElm* element);
};

// ---- The action -----------------------------------------------------------------------------------------

class TScriptAniActionMainData : public TGenImpAniActionMainData {
public:
    using TGenImpAniActionMainData::TGenImpAniActionMainData;
    // The source lines as the child element "Source".
    void Exchange(TKQXMLElement& element, bool loading) override;
    std::vector<std::string> source{"begin", "end."};
};

// The test environment of a test run and what it gave.
struct TScriptTestEnv {
    int32_t fps = 25, frame = 0, startOffset = 0;
    std::vector<std::string> inputs; // per mapped variable, in child order
};
struct TScriptTestResult {
    bool ok = false;
    std::string errorText;
    int errorLine = 0, errorColumn = 0;
    std::vector<std::string> outputs; // per mapped variable, filled on success
    double compileMs = 0.0, runMs = 0.0;
};

// Where a mapped variable landed in a prepared script: its variable and the element offset in it.
struct TScriptBinding {
    TScriptVar* var = nullptr;
    int32_t offset = 0;
};

// The host constants in the order scripts receive them.
struct TScriptHostTimes {
    double fps = 25, frameNr = 0, absFrameTime = 0, relFrameTime = 0, actionOffset = 0, actionDuration = 0;
};

class TScriptAniAction : public TGenImpAniAction {
    QV_PACKAGE_ITEM_CLASS
public:
    TScriptAniAction();
    ~TScriptAniAction() override;
    void CreateData() override;
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TScriptAAVars::kItemClass; }
    bool ReuseExisting(int) const override { return true; }
    void BindReferences() override;
    TObjectStatus GetStatus() const override;
    void Compute(int32_t duration, double t) override;
    void WriteOutput() override;
    void CollectElements(std::vector<TAniElm*>& list) const override;
    // The information lines Enabled and Offset (the source follows them in the picture).
    void GetInfoLines(std::vector<TInfoLine>& lines) const override;
    // The source as the information picture shows it: at most 20 lines, 19 and "......" beyond.
    std::vector<std::string> InfoSourceLines() const;

    TScriptAniActionMainData& Data() const { return static_cast<TScriptAniActionMainData&>(Main()); }
    TScriptAAVars& Vars() const { return *vars_; }
    const std::vector<std::string>& Source() const { return Data().source; }
    // The editor's Apply: trailing blanks go, the action changes (and compiles again when next used).
    void SetSource(const std::vector<std::string>& lines);
    TScript& Script() const { return *script_; }
    TAnimation* Animation() const;

    // Any change of the action or of a mapped variable clears the compiled state: the next use compiles.
    void Changed() override;
    using TAniAction::Changed;
    void ScriptChanged();
    // A mapped variable was added, renamed, bound or removed.
    void MappingChanged();
    bool Compiled() const { return compiled_; }
    bool CompileFailed() const { return compileFailed_; }
    bool LastRunOk() const { return lastRunOk_; }
    // The text of the last failed compile or run during the evaluation.
    const std::string& LastErrorText() const { return lastError_; }

    // Removes the variables of `script` (the action's own when none), declares the mapped variables and
    // compiles `lines` (the action's source when none). False with the error text and position.
    // `bindings` receives one entry per mapped variable, in child order.
    bool PrepareScript(TScript* script, std::string& errorText, int& errorLine, int& errorColumn,
                       const std::vector<std::string>* lines = nullptr,
                       std::vector<TScriptBinding>* bindings = nullptr);
    double LastCompileMs() const { return lastCompileMs_; }
    // Where the last compile of the action's own script failed (0: no position).
    int CompileErrorLine() const { return compileErrorLine_; }
    int CompileErrorColumn() const { return compileErrorColumn_; }
    // Compiles when not yet compiled. Not forced, a failed compile is not tried again while the
    // animation is stopped. `attempted` tells whether this call compiled.
    bool EnsureCompiled(std::string* errorText, bool forced, bool* attempted = nullptr);
    void SetHostConstants(TScript& script, const TScriptHostTimes& times) const;
    // Compiles the editor's lines in a script of its own, with the mapped variables declared.
    TScriptTestResult TestCompile(const std::vector<std::string>& lines);
    // Runs the editor's lines once in a script of its own with the test environment's values.
    TScriptTestResult TestRun(const std::vector<std::string>& lines, const TScriptTestEnv& env);

protected:
    void ConfigureFlags(TGenImpFields& fields) override;
    TAniActionMainData& CreateMainData() override;

private:
    void RunFailed(const std::string& text);

    std::unique_ptr<TScript> script_;
    TScriptAAVars* vars_ = nullptr;
    std::vector<TScriptMemItem*> hostConstants_; // the six, in their order
    // The animation of the last evaluation host seen, found once rather than every frame.
    mutable const IAniElmHost* hostSeen_ = nullptr;
    mutable TAnimation* animation_ = nullptr;
    double lastCompileMs_ = 0.0;
    int compileErrorLine_ = 0, compileErrorColumn_ = 0;
    std::string compileError_;
    bool compiled_ = false, compileFailed_ = false, lastRunOk_ = false;
    std::string lastError_;
};

// Registers the script action with the action classes at its menu rank.
void RegisterScriptAction();

} // namespace qv
