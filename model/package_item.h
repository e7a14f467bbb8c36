#pragma once
// Everything stored in a package is a package item: a node of the object tree bound one-to-one to an
// XML element of its package's document (the element's tag points back at the item). An item and its
// element live and die together; elements the program does not read stay in the document untouched.
//
// Items are created like every tree object (AddChild<T>()). Set-up order: InitItemClass (from InitClass),
// the class descriptor, AfterCreate (which attaches the element, so subclasses call the base first),
// AfterCreate2, CreateData. Class-level facts (the element name and the child item classes) live in a
// TPackageItemClass descriptor per class, declared with QV_PACKAGE_ITEM_CLASS.

#include "model/qvx_object.h"

#include <string>
#include <vector>

namespace qv {

class TKQXMLElement;
class TPackageItem;
class TQVXPackage;

// What a package item class says about all its items, readable before any item exists.
struct TPackageItemClass {
    const TQVXClassInfo* info = nullptr;
    const char* xmlElementName = "";
    // Adds a new, set-up item of this class as the last child of `parent`.
    TPackageItem& (*add)(TQVXObject& parent) = nullptr;
};

template <class T> TPackageItem& AddPackageItemOf(TQVXObject& parent) {
    return parent.AddChild<T>();
}

// Declares kClass and kItemClass; the class defines both in its source file, for example
//   const TPackageItemClass TJoint::kItemClass{&TJoint::kClass, "Joint", &AddPackageItemOf<TJoint>};
#define QV_PACKAGE_ITEM_CLASS                                                                                \
    QV_OBJECT_CLASS                                                                                          \
    static const ::qv::TPackageItemClass kItemClass;                                                         \
    const ::qv::TPackageItemClass& ItemClass() const override {                                              \
        return kItemClass;                                                                                   \
    }

class TPackageItem : public TQVXObject {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }

    TPackageItem();
    // Frees the element too while the package attaches elements (not while the package itself goes).
    ~TPackageItem() override;

    // ---- Class level ----
    virtual const TPackageItemClass& ItemClass() const = 0;
    const char* XmlElementName() const { return ItemClass().xmlElementName; }
    // The item classes stored as children, in binding order; none by default.
    virtual int ChildClassCount() const { return 0; }
    virtual const TPackageItemClass* ChildClass(int /*index*/) const { return nullptr; }
    // True: the k-th element of child class `index` is bound to an existing child of that class.
    virtual bool ReuseExisting(int /*index*/) const { return false; }
    // True: after binding, the children follow the order of their elements.
    virtual bool KeepDocumentOrder() const { return false; }

    // ---- The item contract ----
    // First step of set-up: has-note, deletable and the two message keys.
    virtual void InitItemClass();
    // Lets the package attach an element (when the parent is an item container or the package).
    virtual void AttachToPackage();
    // Package name, then the names of the item ancestors below the package (containers skipped) and the
    // item's, joined by ".".
    virtual std::string GetFullName() const;
    virtual TPackageItem* ParentItem() const;
    // Reads (loading) or writes the item's own content; the base exchanges the Note child.
    virtual void ExchangeData(bool loading);
    virtual void AfterExchange(bool /*loading*/) {}
    // Load verdicts: a false ValidateLoaded or CheckLoaded removes the item. An item that needs a name and
    // was stored without one is named by RepairName, with a warning.
    virtual bool ValidateLoaded();
    // False for items whose name is not their own (containers, references to other items).
    virtual bool NeedsName() const { return true; }
    virtual bool AcceptLoaded(bool& /*modified*/) { return true; }
    virtual bool CheckLoaded(bool& /*modified*/) { return true; }
    virtual void AfterLoad() {}
    // Resolves references to other items (after all packages of a group are loaded).
    virtual void BindReferences() {}
    virtual void ProjectChanged() {}
    // BindReferences, then BindAll of every child item.
    virtual void BindAll();
    // No child other than `excluded` bears `name` (case-insensitive).
    virtual bool IsNameFree(const TQVXObject* excluded, const std::string& name) const;
    // base (or the item's type text) [blank] 1, 2, ... until free; with `plainFirst` the base itself when
    // it is free. Returns false when no name could be made.
    virtual bool MakeUniqueName(const TQVXObject* item, const std::string* base, std::string& name,
                                bool blank, bool plainFirst) const;

    // ---- Overrides of the tree object ----
    std::string* NoteField() override { return hasNote_ ? &note_ : nullptr; }
    void InitClass() override;
    void AfterCreate() override;
    void AfterCreate2() override;
    // The delete command of a deletable item.
    void CreateDeferredCommands() override;
    bool ValidateName(const std::string& text, IErrorReceiver* receiver) override;

    // ---- Element binding ----
    TKQXMLElement* Element() const { return element_; }
    // Binds the item to `element` (and the element's tag to the item); none unbinds.
    void SetElement(TKQXMLElement* element);
    // Binds every child class's elements to children (creating or reusing them), recursively. A child the
    // item makes itself (a reused one) that the file holds more than once is merged into one first.
    void BindChildren();

    // ---- Other operations ----
    TQVXPackage* OwningPackage() const;
    void MarkPackageModified();
    std::string DeleteQuestion() const;
    // Asks the delete question and, on yes, posts the deferred delete of this item.
    void DeleteCommand();
    // Moves `item` (a child of this item) and its element below `newParent`.
    static bool MoveItemTo(TPackageItem& item, TPackageItem& newParent);
    // Moves `item` and its element before `reference` (a sibling); both orders stay alike.
    static bool MoveItemBefore(TPackageItem& item, TPackageItem& reference);

    // Flags and keys set by InitItemClass.
    bool HasNote() const { return hasNote_; }
    bool Deletable() const { return deletable_; }
    int DeleteCode() const { return deleteCode_; }
    int DeleteQuestionKey() const { return deleteQuestionKey_; }
    int DuplicateNameKey() const { return duplicateNameKey_; }

protected:
    std::string note_;
    bool hasNote_ = true;
    bool deletable_ = true;
    int deleteCode_ = 0; // deferred-message code of the object manager's delete
    int deleteQuestionKey_ = -1;
    int duplicateNameKey_ = -1;

private:
    friend class TQVXPackage;
    TKQXMLElement* element_ = nullptr;
};

// Folds `extra` (later copies of `first`, the element of `item`) into `first`: elements of item classes
// `item` holds are moved over, other content only where `first` has none of that name; then the copies
// are removed. The load report tells it as a warning.
void MergeDuplicateElements(TPackageItem& item, TKQXMLElement& first,
                            const std::vector<TKQXMLElement*>& extra);

// A list of items of one kind; containers need no name and are not deleted by the user.
class TPackageItems : public TPackageItem {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }

    void InitItemClass() override;
    void AfterCreate2() override;
    bool ValidateLoaded() override { return true; }
    bool NeedsName() const override { return false; }
    std::string GetIdSuffix() const override;
    // Creates a new child item (the command "new"); none by default.
    virtual TPackageItem* NewItem(IWorkspace* /*workspace*/) { return nullptr; }
    bool CanCreateNew() const { return canCreateNew_; }

protected:
    bool canCreateNew_ = true;
    // The message key of why "New" cannot act here yet: the command is then shown disabled with that
    // hint rather than doing nothing when chosen.
    int newUnavailableKey_ = -1;
};

} // namespace qv
