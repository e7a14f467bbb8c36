// The script action's items: the action with its source, its container of mapped variables and the
// mapped variables themselves, as they are stored, named, bound and shown.

#include "anim/script_action.h"

#include "anim/animation.h"
#include "anim/element_chooser.h"
#include "anim/element_registry.h"
#include "anim/gen_kinds.h"
#include "anim/script_host.h"
#include "app/language.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/model_services.h"
#include "model/package.h"
#include "script/script.h"

#include <algorithm>

namespace qv {

namespace {

// Each record pairs an item's stored tag with its caption key; the same tags appear again in the
// item classes below.
const TNameRecord kScriptAniActionRecord{"aniActionScript", mkAAScriptCap};
const TNameRecord kScriptAAVarsRecord{"scriptVars", mkScriptVars};
const TNameRecord kScriptAAVarRecord{"scriptVar", mkScriptVar};

// The error goes through the object manager when the model services have one, with the receiver
// passed on; otherwise it goes straight to the receiver, and with neither it is dropped.
void ReportTo(IErrorReceiver* receiver, const std::string& text) {
    if (IObjectManager* objects = ModelServices().objects)
        objects->ReportError(receiver, text);
    else if (receiver)
        receiver->ReportError(text);
}

// The status is taken by value, so it keeps every field of the base status except ok and the
// message key.
TObjectStatus Failing(TObjectStatus status, int messageKey) {
    status.ok = false;
    status.messageKey = messageKey;
    return status;
}

// Only ASCII A–Z are folded; any other byte stays as it is, so "Speed[2]" becomes "speed[2]" but
// non-ASCII letters still compare by case in UniqueName.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

// Each class info points at its base class info; only the action names a window frame class.
const TQVXClassInfo TScriptAniAction::kClass{.className = "TScriptAniAction",
                                             .base = &TGenImpAniAction::kClass,
                                             .nameRecord = &kScriptAniActionRecord,
                                             .windowFrameClass = "TfrmeScriptAniActionWindow"};
const TPackageItemClass TScriptAniAction::kItemClass{&TScriptAniAction::kClass, "aniActionScript",
                                                     &AddPackageItemOf<TScriptAniAction>};
const TQVXClassInfo TScriptAAVars::kClass{
    .className = "TScriptAAVars", .base = &TAnimationItems::kClass, .nameRecord = &kScriptAAVarsRecord};
const TPackageItemClass TScriptAAVars::kItemClass{&TScriptAAVars::kClass, "scriptVars",
                                                  &AddPackageItemOf<TScriptAAVars>};
const TQVXClassInfo TScriptAAVar::kClass{
    .className = "TScriptAAVar", .base = &TAnimationItem::kClass, .nameRecord = &kScriptAAVarRecord};
const TPackageItemClass TScriptAAVar::kItemClass{&TScriptAAVar::kClass, "scriptVar",
                                                 &AddPackageItemOf<TScriptAAVar>};

// The action class is registered on every call, but the static's initialiser runs only on the
// first, so the info count is registered once.
void RegisterScriptAction() {
    AniActionClasses().Register(TScriptAniAction::kItemClass, arScript);
    static const bool once = [] {
        RegisterInfoCount(mkInfoScriptVarCount, &TScriptAAVar::kClass);
        return true;
    }();
    (void)once;
}

// ---- Mapped variable data -------------------------------------------------------------------------------

TScriptAAVarData::TScriptAAVarData(TScriptAAVar* owner, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, mkMain, parent) {}

// The order fixes the child indexes: the name is child 0 and the element child 1, which
// ChildEdited and ChildValueSet rely on. The element's edit button reaches the chooser only when
// the owner is a TScriptAAVar.
void TScriptAAVarData::CreateChildren() {
    AddValue(mkName, &name);
    AddValue(mkAniElm, &aniElm, dfEditButton).SetEditAction([](TQVXObjectData& record) {
        if (auto* var = dynamic_cast<TScriptAAVar*>(record.Owner())) var->ChooseElement();
    });
}

// Only the name takes typed text; the element field refuses it and changes through the chooser.
// The name is trimmed before it is validated, and an invalid one is rejected.
void TScriptAAVarData::ChildEdited(int index, std::string& text, bool& accept) {
    if (index != 0) {
        accept = false;
        return;
    }
    text = Trim(text);
    if (!Owner()->ValidateName(text, nullptr)) accept = false;
}

// Only a name change reaches the variable, which parses it again and tells its action.
void TScriptAAVarData::ChildValueSet(int index, bool) {
    auto* var = static_cast<TScriptAAVar*>(Owner());
    if (index == 0) var->SetMappedName(name);
}

// ---- Mapped variable ------------------------------------------------------------------------------------

void TScriptAAVar::CreateData() {
    // The record is created under the root data, and data_ points into it.
    data_ = &RootData().AddTyped<TScriptAAVarData>(this);
}

// Only the name and element path are stored, and nothing is exchanged without an element; after
// loading, the name is parsed again because it did not come through SetMappedName. The element
// pointer is resolved later, in Resolve.
void TScriptAAVar::ExchangeData(bool loading) {
    TAnimationItem::ExchangeData(loading);
    TKQXMLElement* e = TPackageItem::Element();
    if (!e) return;
    e->ExchangeStr("name", "", false, loading, data_->name);
    e->ExchangeStr("aniElm", "", false, loading, data_->aniElm);
    if (loading) parsedOk_ = ParseMapName(data_->name, parsed_);
}

// The base item's rules come first; a name they accept must also be usable as a mapped name.
bool TScriptAAVar::ValidateName(const std::string& text, IErrorReceiver* receiver) {
    if (!TAnimationItem::ValidateName(text, receiver)) return false;
    if (IsUsableMapName(text)) return true;
    ReportTo(receiver, KeyText(mkInvalidScriptVarName));
    return false;
}

// The name is trimmed, repaired, then made unique among its siblings, excluding itself; the result
// is always true.
bool TScriptAAVar::RepairName() {
    const std::string repaired = RepairedMapName(Trim(data_->name));
    const TScriptAAVars* vars = dynamic_cast<const TScriptAAVars*>(Parent());
    data_->name = vars ? vars->UniqueName(repaired, this) : repaired;
    parsedOk_ = ParseMapName(data_->name, parsed_);
    return true;
}

TScriptAniAction* TScriptAAVar::Action() const {
    return FindAncestorOfClass<TScriptAniAction>();
}

// The stored path becomes an element pointer only when an animation hosts this variable; the name
// is parsed again in either case.
void TScriptAAVar::Resolve() {
    if (IAniElmHost* host = GetAnimation()) host->Elements().ResolveElementRef(element_, data_->aniElm);
    parsedOk_ = ParseMapName(data_->name, parsed_);
}

void TScriptAAVar::BindReferences() {
    Resolve();
}

// A variable whose element did not resolve fails even when the base status is ok.
TObjectStatus TScriptAAVar::GetStatus() const {
    TObjectStatus status = TAnimationItem::GetStatus();
    return element_ ? status : Failing(status, mkObjErrAniElmNotFound);
}

// The path is stored so the mapping survives saving; a null element clears it. The action is told
// so that its script is compiled again.
void TScriptAAVar::SetAniElement(TAniElm* element) {
    element_ = element;
    data_->aniElm = element ? element->GetPath() : std::string();
    TQVXObject::Changed();
    MarkPackageModified();
    if (TScriptAniAction* action = Action()) action->MappingChanged();
}

void TScriptAAVar::SetMappedName(const std::string& name) {
    data_->name = name;
    parsedOk_ = ParseMapName(data_->name, parsed_);
    TQVXObject::Changed();
    MarkPackageModified();
    if (TScriptAniAction* action = Action()) action->MappingChanged();
}

// False when the chooser is missing or cancelled, or the same element is chosen again, so nothing
// is marked modified then.
bool TScriptAAVar::ChooseElement() {
    IAniElmChooser* chooser = AniElmChooser();
    IAniElmHost* host = GetAnimation();
    if (!chooser || !host) return false;
    TAniElm* element = element_;
    if (!chooser->ChooseElement(*host, element, false, TAniElmFilterUse::AllElms) || element == element_)
        return false;
    SetAniElement(element);
    return true;
}

// Only the variable mapped to the removed element lets go of it.
void TScriptAAVar::ElementRemovedNotice(TAniElm& element) {
    if (element_ != &element) return;
    SetAniElement(nullptr);
}

// The stored path follows the element's new name; unlike SetAniElement, the package is not marked
// modified.
void TScriptAAVar::ElementsRenamedNotice() {
    if (!element_) return;
    data_->aniElm = element_->GetPath();
    TQVXObject::Changed();
    if (TScriptAniAction* action = Action()) action->MappingChanged();
}

// ---- Mapped variables -----------------------------------------------------------------------------------

TScriptAniAction* TScriptAAVars::Action() const {
    return dynamic_cast<TScriptAniAction*>(Parent());
}

// Names compare case-insensitively, skipping `except`. A taken "x[2]" splits into stem "x" and
// tail "[2]" and tries "x1[2]", "x2[2]" and so on; a taken "speed" tries "speed1". The loop ends
// at the first free name.
std::string TScriptAAVars::UniqueName(const std::string& base, const TScriptAAVar* except) const {
    auto taken = [&](const std::string& name) {
        const std::string lower = Lower(name);
        for (int i = 0; i < Count(); ++i)
            if (At(i) != except && Lower(At(i)->GetName()) == lower) return true;
        return false;
    };
    if (!taken(base)) return base;
    // An array element keeps its indexes: the number goes after the base name.
    const size_t bracket = base.find('[');
    const std::string stem = Trim(base.substr(0, bracket));
    const std::string tail = bracket == std::string::npos ? std::string() : base.substr(bracket);
    for (int n = 1;; ++n)
        if (const std::string name = stem + IntToStr(n) + tail; !taken(name)) return name;
}

// The new variable is already a child, so it is passed as the exception to UniqueName and does not
// collide with itself.
TScriptAAVar& TScriptAAVars::AddMapped(const std::string& name, TAniElm* element) {
    auto& var = AddChild<TScriptAAVar>();
    var.Data().name = UniqueName(RepairedMapName(Trim(name)), &var);
    var.SetAniElement(element);
    var.Resolve();
    return var;
}

// Nothing is added when there is no chooser or animation, the choice is cancelled, or no element
// is chosen; the name starts from the element's identifier.
TPackageItem* TScriptAAVars::NewItem(IWorkspace*) {
    IAniElmChooser* chooser = AniElmChooser();
    IAniElmHost* host = GetAnimation();
    TAniElm* element = nullptr;
    if (!chooser || !host || !chooser->ChooseElement(*host, element, false, TAniElmFilterUse::AllElms) ||
        !element)
        return nullptr;
    return &AddMapped(element->GetIdentifier(), element);
}

// ---- The action's data ----------------------------------------------------------------------------------

void TScriptAniActionMainData::Exchange(TKQXMLElement& e, bool loading) {
    TGenImpAniActionMainData::Exchange(e, loading);
    // Loading clears the source first, so a missing Source child leaves it empty; saving always
    // writes one.
    if (loading) {
        source.clear();
        if (TKQXMLElement* s = e.FindChild("Source")) s->ExchangeLines(true, source);
    } else {
        e.FindOrAddChild("Source")->ExchangeLines(false, source);
    }
}

// ---- The action ------------------------------------------------------------------------------------------

TScriptAniAction::TScriptAniAction() {
    // As a calculating action, an ended one is computed by the schedule at its end time from the
    // values its evaluation started with.
    evalKind_ = aekCalculating;
}

TScriptAniAction::~TScriptAniAction() = default;

void TScriptAniAction::ConfigureFlags(TGenImpFields& f) {
    f.duration = true;
    f.defaultDuration = -1;
    offersValueCommands_ = false;
}

TAniActionMainData& TScriptAniAction::CreateMainData() {
    TGenImpFields fields;
    ConfigureFlags(fields);
    return RootData().AddTyped<TScriptAniActionMainData>(this, fields);
}

// The variables' container is added before the base data is created. The script gets one constant
// per host constant name, all starting at 0.0, and the handles are kept in that name order.
void TScriptAniAction::CreateData() {
    vars_ = &AddChild<TScriptAAVars>();
    TGenImpAniAction::CreateData();
    script_ =
        std::make_unique<TScript>(ScriptEngineForActions(), TScriptEnv{&Logger(), SettingsOf(*this), {}});
    script_->OnGetName = [this] { return GetId(); };
    for (const char* name : kScriptHostConstants)
        hostConstants_.push_back(script_->AddConstant(name, 0.0));
}

// The cast is redone only when the evaluation host changes; it is null when the host is not a
// TAnimation.
TAnimation* TScriptAniAction::Animation() const {
    const IAniElmHost* host = EvaluationHost();
    if (host != hostSeen_) {
        hostSeen_ = host;
        animation_ = dynamic_cast<TAnimation*>(const_cast<IAniElmHost*>(host));
    }
    return animation_;
}

void TScriptAniAction::Changed() {
    ScriptChanged();
    TGenImpAniAction::Changed();
}

void TScriptAniAction::MappingChanged() {
    ScriptChanged();
    Changed(true, false);
}

// Clearing both flags makes the next EnsureCompiled compile again, and a failed compile is retried
// instead of remembered.
void TScriptAniAction::ScriptChanged() {
    compiled_ = compileFailed_ = false;
    lastRunOk_ = false;
}

// Trailing spaces and tabs are cut from each line, so "a = 1 \t" becomes "a = 1" and a blank line
// becomes empty.
void TScriptAniAction::SetSource(const std::vector<std::string>& lines) {
    std::vector<std::string>& source = Data().source;
    source.clear();
    for (const std::string& line : lines) {
        const size_t end = line.find_last_not_of(" \t");
        source.push_back(end == std::string::npos ? std::string() : line.substr(0, end + 1));
    }
    ScriptChanged();
    Changed(false, false);
}

// After binding, the mapped elements may differ, so the script must be compiled again.
void TScriptAniAction::BindReferences() {
    TGenImpAniAction::BindReferences();
    ScriptChanged();
}

// The script is compiled only when the base status is ok; compiling updates cached state, hence
// the const_cast.
TObjectStatus TScriptAniAction::GetStatus() const {
    TObjectStatus status = TGenImpAniAction::GetStatus();
    if (!status.ok) return status;
    if (!const_cast<TScriptAniAction*>(this)->EnsureCompiled(nullptr, false))
        return Failing(status, mkObjErrScriptInvalid);
    return status;
}

// Unresolved variables are skipped, and elements are appended to the list without clearing it.
void TScriptAniAction::CollectElements(std::vector<TAniElm*>& list) const {
    const TScriptAAVars& vars = Vars();
    for (int i = 0; i < vars.Count(); ++i)
        if (TAniElm* e = vars.At(i)->AniElement()) list.push_back(e);
}

void TScriptAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    TCustomGenImpAniAction::GetInfoLines(lines);
}

// Up to 20 lines are shown whole; a 25-line source shows its first 19 and a "......" marker, still
// 20 lines.
std::vector<std::string> TScriptAniAction::InfoSourceLines() const {
    constexpr size_t kShown = 20;
    const std::vector<std::string>& source = Source();
    if (source.size() <= kShown) return source;
    std::vector<std::string> lines(source.begin(), source.begin() + (kShown - 1));
    lines.push_back("......");
    return lines;
}

} // namespace qv
