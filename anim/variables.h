#pragma once
// Variables: user-named analogue numbers and switches that belong to no model. Actions write and read
// them, scripts and controls drive them, and they feed several targets at once. Every animation has one
// variables container with an analogue and a binary sub-container; each variable publishes one "value"
// element whose path is the variable's name followed by ".value".

#include "anim/animation_items.h"
#include "model/value_records.h"

#include <string>

namespace qv {

class TVariable : public TAnimationElmAwareItem {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }

    void InitItemClass() override;
    std::string GetName() const override { return name_; }
    std::string GetElementPrefix() const override { return name_; }
    std::string NameBase() const override;
    void SetItemName(const std::string& name) override;
    bool IsInitToRest() const override { return initToRest_; }
    void SetInitToRest(bool on) { initToRest_ = on; }
    void ExchangeData(bool loading) override;
    TAniElm& ValueElement() const { return ElementAt(0); }

protected:
    // Once the value record exists: the element, bound to it, then a name free in the animation.
    void SetUpVariable();

private:
    std::string name_;
    bool initToRest_ = false;
};

// Defaults: enabled, "mod" from -180 to 180, value and rest 0.
class TAnaVariable : public TVariable {
    QV_PACKAGE_ITEM_CLASS
public:
    void CreateData() override;
    void CreateElements() override;
    void BindElements() override;
    void ExchangeData(bool loading) override;
    TDoubleValueObjData& Value() const { return *value_; }
    TAniElmAna& AnaElement() const { return static_cast<TAniElmAna&>(ValueElement()); }

private:
    TDoubleValueObjData* value_ = nullptr;
};

// Defaults: enabled, value and rest true.
class TBinVariable : public TVariable {
    QV_PACKAGE_ITEM_CLASS
public:
    void CreateData() override;
    void CreateElements() override;
    void BindElements() override;
    void ExchangeData(bool loading) override;
    TBoolValueObjData& Value() const { return *value_; }
    TAniElmBin& BinElement() const { return static_cast<TAniElmBin&>(ValueElement()); }

private:
    TBoolValueObjData* value_ = nullptr;
};

class TSubVariables : public TAnimationItems {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }
    int ChildClassCount() const override { return 1; }
    virtual bool IsBinary() const = 0;
    TPackageItem* NewItem(IWorkspace* workspace) override;
    // A new variable of the container's class, named from the "Variable" caption.
    TVariable& AddVariable();
    // While the package loads, a name no named object of the animation bears is free at once.
    bool IsNameFree(const TQVXObject* excluded, const std::string& name) const override;
    int Count() const { return ChildCount(); }
    TVariable* At(int i) const { return static_cast<TVariable*>(ChildAt(i)); }
};

class TAnaVariables : public TSubVariables {
    QV_PACKAGE_ITEM_CLASS
public:
    const TPackageItemClass* ChildClass(int) const override { return &TAnaVariable::kItemClass; }
    bool IsBinary() const override { return false; }
};

class TBinVariables : public TSubVariables {
    QV_PACKAGE_ITEM_CLASS
public:
    const TPackageItemClass* ChildClass(int) const override { return &TBinVariable::kItemClass; }
    bool IsBinary() const override { return true; }
};

struct TVariableCounts {
    int analogue = 0, binary = 0, total = 0;
};

class TVariables : public TAnimationItems {
    QV_PACKAGE_ITEM_CLASS
public:
    // The two kinds have a "New" of their own.
    void InitItemClass() override;
    void CreateData() override;
    int ChildClassCount() const override { return 2; }
    const TPackageItemClass* ChildClass(int index) const override;
    bool ReuseExisting(int) const override { return true; }
    // Free when neither sub-container holds another variable of that name.
    bool IsNameFree(const TQVXObject* excluded, const std::string& name) const override;

    TAnaVariables& Analogue() const { return *FindChildOfClass<TAnaVariables>(); }
    TBinVariables& Binary() const { return *FindChildOfClass<TBinVariables>(); }
    TVariableCounts Counts() const;
    void DeleteVariable(TVariable& variable);
    void DeleteAll();
};

} // namespace qv
