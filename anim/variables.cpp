/*
 * Defines the class records of variables and their containers and implements how a variable makes,
 * binds, names and exchanges its single value element. A new variable runs CreateData, which makes
 * the value record and then calls SetUpVariable: elements first, then binding, stored previous
 * values and a generated name. Loading goes through ExchangeData, which reads the name and rest
 * flag, then the value, and stores the previous values again. TVariables creates one analogue and
 * one binary sub-container. Its name checks consult both of them, and its deletions tell the
 * animation host before the child is removed.
 */
#include "anim/variables.h"

#include "anim/element_kinds.h"
#include "anim/element_registry.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "foundation/xml_document.h"
#include "model/deferred_codes.h"
#include "model/package.h"

namespace qv {

namespace {

// The container names are misspelt in every file ever written; they must stay so.
const TNameRecord kVariablesName{"variables", mkVariables};
const TNameRecord kAnaVariablesName{"anaVarialbes", mkAnalog};
const TNameRecord kBinVariablesName{"binVarialbes", mkBinary};
const TNameRecord kVariableName{"variable", mkVariable};

} // namespace

// Each class record names its base, so class tests walk from TAnaVariable through TVariable to
// TAnimationElmAwareItem; both variable kinds share the "variable" name record, and their item
// classes differ only in class record and factory.
const TQVXClassInfo TVariable::kClass{
    .className = "TVariable", .base = &TAnimationElmAwareItem::kClass, .nameRecord = &kVariableName};
const TQVXClassInfo TAnaVariable::kClass{
    .className = "TAnaVariable", .base = &TVariable::kClass, .nameRecord = &kVariableName};
const TPackageItemClass TAnaVariable::kItemClass{&TAnaVariable::kClass, "variable",
                                                 &AddPackageItemOf<TAnaVariable>};
const TQVXClassInfo TBinVariable::kClass{
    .className = "TBinVariable", .base = &TVariable::kClass, .nameRecord = &kVariableName};
const TPackageItemClass TBinVariable::kItemClass{&TBinVariable::kClass, "variable",
                                                 &AddPackageItemOf<TBinVariable>};
// TSubVariables is abstract (IsBinary is pure), so it gets a class record but no item class; only
// its two subclasses can be added as items.
const TQVXClassInfo TSubVariables::kClass{.className = "TSubVariables", .base = &TAnimationItems::kClass};
const TQVXClassInfo TAnaVariables::kClass{
    .className = "TAnaVariables", .base = &TSubVariables::kClass, .nameRecord = &kAnaVariablesName};
const TPackageItemClass TAnaVariables::kItemClass{&TAnaVariables::kClass, "anaVarialbes",
                                                  &AddPackageItemOf<TAnaVariables>};
const TQVXClassInfo TBinVariables::kClass{
    .className = "TBinVariables", .base = &TSubVariables::kClass, .nameRecord = &kBinVariablesName};
const TPackageItemClass TBinVariables::kItemClass{&TBinVariables::kClass, "binVarialbes",
                                                  &AddPackageItemOf<TBinVariables>};
const TQVXClassInfo TVariables::kClass{
    .className = "TVariables", .base = &TAnimationItems::kClass, .nameRecord = &kVariablesName};
const TPackageItemClass TVariables::kItemClass{&TVariables::kClass, "variables",
                                               &AddPackageItemOf<TVariables>};

// ---- A variable ---------------------------------------------------------------------------------------

void TVariable::InitItemClass() {
    TAnimationElmAwareItem::InitItemClass();
    // Set after the base initialisation so the base's own delete code does not overwrite it.
    deleteCode_ = dcDeleteVariable;
}

void TVariable::SetItemName(const std::string& name) {
    // Only a change of a name that was already set counts as a rename: the first naming from
    // SetUpVariable ("" -> "Variable1") and setting the same name again send no notice, while
    // "Variable1" -> "Speed" does; names are marked dirty in every case.
    const bool renamed = !name_.empty() && name_ != name;
    name_ = name;
    MarkNamesDirty();
    // The host is looked up only for a rename; when GetAnimation yields none, the new name is kept
    // without notifying anything.
    if (IAniElmHost* host = renamed ? GetAnimation() : nullptr) host->ElementsRenamed();
}

// Elements must exist before BindElements can attach the value record to them, and the name is set
// last, once the element is in place.
void TVariable::SetUpVariable() {
    CreateElements();
    BindElements();
    // A new variable has never been read: its first write must not fall back to an unset previous value.
    StoreAllPrevious();
    SetItemName(NewItemName());
}

std::string TVariable::NameBase() const {
    return KeyText(mkVariable);
}

// The base exchange runs first; without an XML element nothing more is read or written. A missing
// "name" loads as empty and a missing "init2Rest" as false.
void TVariable::ExchangeData(bool loading) {
    TAnimationElmAwareItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    e->ExchangeStr("name", "", false, loading, name_);
    e->ExchangeBool("init2Rest", false, false, loading, initToRest_);
    // The loaded name bypasses SetItemName, so the names are only marked dirty here and no rename
    // notice is sent.
    if (loading) MarkNamesDirty();
}

void TAnaVariable::CreateData() {
    // The record is registered under the mkData caption with the analogue defaults the header
    // lists.
    value_ = &RootData().AddTyped<TDoubleValueObjData>(
        this, TDoubleValueObjData::kFull, false,
        TDoubleValueDefaults{.enabled = true, .rangeMode = rmMod, .min = -180, .max = 180, .value = 0},
        mkData);
    // Any change of the record marks the variable's value element as set by the user.
    value_->SetOnValueChange([this](TDoubleValueObjData&) { ValueElement().SetByUser(); });
    SetUpVariable();
}

void TAnaVariable::CreateElements() {
    // The analogue variable passes true and the binary one false; both add one ekVariableValue
    // element grouped under the sub-container holding the variable.
    AddElement(true, {.kind = ekVariableValue, .category = ecVariable, .groupObject = Parent()});
}

void TAnaVariable::BindElements() {
    // The counter starts at 0, so the only value record is bound to the first element, the one
    // ValueElement reads through ElementAt(0).
    int counter = 0;
    BindNextElement(counter, *value_);
}

void TAnaVariable::ExchangeData(bool loading) {
    TVariable::ExchangeData(loading);
    // The value shares the variable's XML element with the name and rest flag.
    if (TKQXMLElement* e = Element()) value_->ExchangeValue(*e, loading);
    // After loading, the loaded value becomes the stored previous value, as for a new variable.
    if (loading) StoreAllPrevious();
}

void TBinVariable::CreateData() {
    value_ = &RootData().AddTyped<TBoolValueObjData>(this, TBoolValueObjData::kFull, mkData);
    value_->SetOnValueChange([this](TBoolValueObjData&) { ValueElement().SetByUser(); });
    SetUpVariable();
}

void TBinVariable::CreateElements() {
    AddElement(false, {.kind = ekVariableValue, .category = ecVariable, .groupObject = Parent()});
}

void TBinVariable::BindElements() {
    int counter = 0;
    BindNextElement(counter, *value_);
}

void TBinVariable::ExchangeData(bool loading) {
    TVariable::ExchangeData(loading);
    // Binary variables exchange their value through ExchangeBools rather than ExchangeValue.
    if (TKQXMLElement* e = Element()) value_->ExchangeBools(*e, loading);
    if (loading) StoreAllPrevious();
}

// ---- Containers ---------------------------------------------------------------------------------------

TPackageItem* TSubVariables::NewItem(IWorkspace*) {
    // The workspace is not used; the variable's class comes from the container itself.
    return &AddVariable();
}

TVariable& TSubVariables::AddVariable() {
    // ChildClass(0) is the container's only child class, so the analogue container adds a
    // TAnaVariable and the binary one a TBinVariable; the cast holds because both derive from
    // TVariable.
    return static_cast<TVariable&>(ChildClass(0)->add(*this));
}

void TVariables::InitItemClass() {
    TAnimationItems::InitItemClass();
    // Turned off so the top container offers no "New" of its own.
    canCreateNew_ = false;
}

void TVariables::CreateData() {
    // Analogue first and binary second, the same order as ChildClass's indices 0 and 1.
    AddChild<TAnaVariables>();
    AddChild<TBinVariables>();
}

const TPackageItemClass* TVariables::ChildClass(int index) const {
    // Any index other than 0 yields the binary item class.
    return index == 0 ? &TAnaVariables::kItemClass : &TBinVariables::kItemClass;
}

bool TSubVariables::IsNameFree(const TQVXObject* excluded, const std::string& name) const {
    // Every variable's value element names it in the registry, whose names are gathered once; while the
    // package loads nothing renames behind its back.
    const TQVXPackage* package = OwningPackage();
    // The registry shortcut only runs while the owning package is loading and an animation host
    // exists; a name the registry does not hold (apart from `excluded`) is free at once. A name it
    // does hold, or any check outside loading, falls through to the full search of the base class.
    if (IAniElmHost* host = package && package->Loading() ? GetAnimation() : nullptr;
        host && !host->Elements().NameTaken(name, excluded))
        return true;
    return TAnimationItems::IsNameFree(excluded, name);
}

bool TVariables::IsNameFree(const TQVXObject* excluded, const std::string& name) const {
    // Both sub-containers must agree, and the binary one is only asked when the analogue one finds
    // the name free: a new binary variable cannot take the name of an existing analogue one.
    return Analogue().IsNameFree(excluded, name) && Binary().IsNameFree(excluded, name);
}

TVariableCounts TVariables::Counts() const {
    const int a = Analogue().Count(), b = Binary().Count();
    return {.analogue = a, .binary = b, .total = a + b};
}

void TVariables::DeleteVariable(TVariable& variable) {
    // Channels and actions drop their references while the element still exists.
    if (IAniElmHost* host = variable.GetAnimation()) host->ElementRemoved(variable.ValueElement());
    // A variable without a parent is only announced to the host; there is no holder to delete it
    // from.
    if (TQVXObject* holder = variable.Parent()) holder->DeleteChild(&variable);
}

void TVariables::DeleteAll() {
    // Each pass deletes the first child of a sub-container until it is empty, analogue variables
    // first, then binary ones, so each deletion notifies the host as DeleteVariable does.
    for (TSubVariables* sub :
         {static_cast<TSubVariables*>(&Analogue()), static_cast<TSubVariables*>(&Binary())})
        while (sub->Count() > 0)
            DeleteVariable(*sub->At(0));
}

} // namespace qv
