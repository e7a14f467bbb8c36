/*
 * Binds package items to the XML elements of their package's document and keeps the two trees in
 * step. BindChildren hands each child class's elements to new or reused child items (the element's
 * tag then points back at the item), recurses, and can reorder the children to match the document.
 * Duplicated elements of a reused child are folded into the first copy by FoldCopies, one level at
 * a time, and reported in the load report. Loading also validates names, repairing or dropping bad
 * ones. The destructor removes an item's element only while the owning package has auto-attach on.
 */
#include "model/package_item.h"

#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/package_manager.h"

#include <algorithm>

namespace qv {

namespace {

// The package whose document holds `element`: the document's tag.
TQVXPackage* PackageOfElement(const TKQXMLElement* element) {
    // Climbs owners up to the document node, whose tag holds the package; an element with no
    // document above it yields null, and the destructor then leaves it alone.
    const TKQXMLBase* node = element;
    while (node && !node->IsDocument())
        node = static_cast<const TKQXMLElement*>(node)->Owner();
    return node ? node->TagAs<TQVXPackage>() : nullptr;
}

// The elements of a subtree go with the subtree's top element, so the items below forget theirs.
void ForgetDescendantElements(TQVXObject& object) {
    // Clearing the descendants' bindings first keeps each descendant's destructor from removing an
    // element that already goes with the top one.
    for (int i = 0; i < object.ChildCount(); ++i) {
        TQVXObject* child = object.ChildAt(i);
        if (auto* item = dynamic_cast<TPackageItem*>(child)) item->SetElement(nullptr);
        ForgetDescendantElements(*child);
    }
}

// Name checks during loading report nowhere: the load's log lines say it all.
class TSilentReceiver : public IErrorReceiver {
public:
    // Swallows every message; ValidateLoaded writes its own warning to the load report instead.
    void ReportError(const std::string&) override {}
};

} // namespace

const TQVXClassInfo TPackageItem::kClass{.className = "TPackageItem", .base = &TQVXObject::kClass};
const TQVXClassInfo TPackageItems::kClass{.className = "TPackageItems", .base = &TPackageItem::kClass};

TPackageItem::TPackageItem() = default;

TPackageItem::~TPackageItem() {
    if (!element_) return;
    TQVXPackage* package = PackageOfElement(element_);
    // LoadPackage turns auto-attach off around DeleteAllChildren, so items destroyed there leave
    // the document as it is; it is cleared as a whole right after.
    if (!package || !package->AutoAttach()) return;
    ForgetDescendantElements(*this);
    TKQXMLElement* element = element_;
    element_ = nullptr;
    // An element with an owner is removed through it; one without an owner is deleted here.
    if (TKQXMLBase* owner = element->Owner())
        owner->Remove(element);
    else
        delete element;
}

// ---- Set-up -------------------------------------------------------------------------------------------

void TPackageItem::InitItemClass() {
    hasNote_ = true;
    deletable_ = true;
    deleteQuestionKey_ = mkAreYouSureYouWantToDeleteObject;
    duplicateNameKey_ = mkObjectNameMustBeUnique;
}

void TPackageItem::InitClass() {
    // The item's flags and keys are set before the base class's set-up runs.
    InitItemClass();
    TQVXObject::InitClass();
}

void TPackageItem::AfterCreate() {
    TQVXObject::AfterCreate();
    note_.clear();
    // Attaching comes after the base AfterCreate, which is why subclasses must call the base first
    // to find their element in place.
    AttachToPackage();
}

void TPackageItem::AfterCreate2() {
    TQVXObject::AfterCreate2();
    // Only deletable items defer command creation, so only they get the Delete command below.
    if (deletable_) DeferCommands();
}

void TPackageItem::CreateDeferredCommands() {
    TQVXObject::CreateDeferredCommands();
    // The handler keeps the id rather than the pointer and looks the item up each time it runs,
    // doing nothing when no package item has that id.
    const TObjectId self = Id();
    AddCommand({.captionKey = mkObjActDelete,
                .handler =
                    [self](IWorkspace*) {
                        if (auto* item = dynamic_cast<TPackageItem*>(FindObjectById(self)))
                            item->DeleteCommand();
                    },
                .image = "RC_24_GENDEL"});
}

void TPackageItem::AttachToPackage() {
    // Items below an item get their element from the package; so do the package's own containers.
    TQVXObject* parent = Parent();
    if (!parent) return;
    // Items under any other kind of tree object stay without an element.
    if (!dynamic_cast<TPackageItem*>(parent) && !dynamic_cast<TQVXPackage*>(parent)) return;
    if (TQVXPackage* package = OwningPackage()) package->AttachElement(*this);
}

void TPackageItem::SetElement(TKQXMLElement* element) {
    // The old element's tag is cleared only while it still points here, so an element already
    // bound to another item keeps that binding.
    if (element_ && element_->Tag() == this) element_->SetTag(nullptr);
    element_ = element;
    if (element_) element_->SetTag(this);
}

// ---- Names --------------------------------------------------------------------------------------------

TPackageItem* TPackageItem::ParentItem() const {
    return dynamic_cast<TPackageItem*>(Parent());
}

TQVXPackage* TPackageItem::OwningPackage() const {
    return FindAncestorOfClass<TQVXPackage>();
}

std::string TPackageItem::GetFullName() const {
    std::vector<std::string> names{GetName()};
    // Container names are skipped; the names are gathered from the item outward and reversed at
    // the end.
    for (const TPackageItem* p = ParentItem(); p; p = p->ParentItem())
        if (!dynamic_cast<const TPackageItems*>(p)) names.push_back(p->GetName());
    if (const TQVXPackage* package = OwningPackage()) names.push_back(package->GetName());
    std::reverse(names.begin(), names.end());
    return JoinText(names, ".");
}

bool TPackageItem::ValidateName(const std::string& text, IErrorReceiver* receiver) {
    if (!TQVXObject::ValidateName(text, receiver)) return false;
    const TPackageItem* parent = ParentItem();
    // An item with no parent item only has to pass the base check.
    if (!parent || parent->IsNameFree(this, text)) return true;
    const std::string error = KeyText(duplicateNameKey_);
    // With an object manager the error goes through it; otherwise straight to the receiver, and
    // with neither it is dropped.
    if (IObjectManager* objects = ModelServices().objects)
        objects->ReportError(receiver, error);
    else if (receiver)
        receiver->ReportError(error);
    return false;
}

bool TPackageItem::IsNameFree(const TQVXObject* excluded, const std::string& name) const {
    return FindChildByName(name, excluded, true) == nullptr;
}

bool TPackageItem::MakeUniqueName(const TQVXObject* item, const std::string* base, std::string& name,
                                  bool blank, bool plainFirst) const {
    const std::string stem = base ? *base : (item ? item->TypeText() : TypeText());
    if (plainFirst && IsNameFree(item, stem)) {
        name = stem;
        return true;
    }
    // With `blank` the number follows a space: stem "Joint" gives "Joint 1", "Joint 2", and
    // without it "Joint1", "Joint2".
    const std::string prefix = blank ? stem + " " : stem;
    // The children are finite, so a free number turns up within ChildCount() + 1 tries.
    for (int n = 1; n <= ChildCount() + 1; ++n) {
        const std::string candidate = prefix + IntToStr(n);
        if (IsNameFree(item, candidate)) {
            name = candidate;
            return true;
        }
    }
    return false;
}

bool TPackageItem::ValidateLoaded() {
    TSilentReceiver silent;
    const std::string name = GetName();
    // A nameless item would evaluate, yet could not be referred to, and saving would drop it when
    // nothing else is stored in its element.
    const bool nameless = NeedsName() && Trim(name).empty();
    if (!nameless && ValidateName(name, &silent)) return true;
    // The type id is empty when the item has no name record.
    const std::string typeId = NameRecord() ? NameRecord()->typeId : "";
    TQVXPackage* package = OwningPackage();
    // liOpen starts an indented log group; both outcomes below close it with liClose.
    AddLoadProblem(package, llWarning,
                   nameless ? FormatMsg("A \"%1\" item has no name.", {typeId})
                            : FormatMsg("\"%1\" is not a valid name for a \"%2\" item.", {name, typeId}),
                   liOpen);
    // A repaired name marks the package modified so the new name gets saved, and the report lists
    // "type: old -> new".
    if (RepairName()) {
        MarkPackageModified();
        const std::string repaired = GetName();
        Logger().AddFmt(llInfo, "\"%1\" item name changed from \"%2\" to \"%3\".", liClose,
                        {typeId, name, repaired});
        if (package) package->LoadReport().repairedNames.push_back(typeId + ": " + name + " -> " + repaired);
        return true;
    }
    // Returning false makes the loader remove the item.
    AddLoadProblem(package, llError,
                   FormatMsg("Could not determinate a valid name for \"%1\" item \"%2\", item will be removed.",
                             {typeId, name}),
                   liClose);
    if (package) package->LoadReport().removedItems.push_back(typeId + ": " + name);
    return false;
}

// ---- Content ------------------------------------------------------------------------------------------

void TPackageItem::ExchangeData(bool loading) {
    // Items without notes, or not yet bound, exchange nothing.
    if (!hasNote_ || !element_) return;
    if (loading) {
        const TKQXMLElement* e = element_->FindChild("Note");
        // A missing Note element reads as an empty note, so an earlier note does not survive the
        // load.
        note_ = e ? std::string(e->Text()) : std::string();
        return;
    }
    TKQXMLElement* e = element_->FindChild("Note");
    if (note_.empty()) {
        // No element for an empty note: the written file drops it anyway, and a large package would
        // otherwise carry one per item.
        if (!e) return;
        // An existing Note is blanked first and removed only when nothing else is left in it.
        e->ExchangeText(false, note_);
        if (e->IsEmpty()) element_->Remove(e);
        return;
    }
    (e ? e : element_->AddElement("Note"))->ExchangeText(false, note_);
}

void TPackageItem::BindAll() {
    // References are bound first, then each child item in turn; the children are listed into a
    // copy before recursing.
    BindReferences();
    std::vector<TQVXObject*> children;
    ListChildren(children);
    for (TQVXObject* c : children)
        if (auto* item = dynamic_cast<TPackageItem*>(c)) item->BindAll();
}

void TPackageItem::BindChildren() {
    if (!element_) return;
    TQVXPackage* package = OwningPackage();
    std::vector<TKQXMLElement*> order;
    // The document order is taken before binding, while merges have not yet moved any elements.
    if (KeepDocumentOrder())
        for (TKQXMLElement* e = element_->FirstChild(); e; e = e->Next())
            order.push_back(e);

    for (int i = 0; i < ChildClassCount(); ++i) {
        const TPackageItemClass* cls = ChildClass(i);
        if (!cls || !cls->add) continue;
        // Counts children of exactly this class; subclasses do not match the class info.
        auto ofClass = [&] {
            std::vector<TPackageItem*> list;
            for (int c = 0; c < ChildCount(); ++c)
                if (&ChildAt(c)->ClassInfo() == cls->info)
                    list.push_back(static_cast<TPackageItem*>(ChildAt(c)));
            return list;
        };
        std::vector<TKQXMLElement*> elements;
        element_->ChildrenNamed(cls->xmlElementName, elements);
        const std::vector<TPackageItem*> existing = ofClass();
        // Only a reused single child gets merging; for created children every element becomes its
        // own item.
        if (ReuseExisting(i) && existing.size() == 1 && elements.size() > 1) {
            // A second copy would become a second container that nothing looks at.
            MergeDuplicateElements(*existing[0], *elements[0], {elements.begin() + 1, elements.end()});
            elements.resize(1);
        }
        // Auto-attach is off while the file's elements are handed out; after the loop, only
        // children still without an element get one from the package.
        if (package) package->SetAutoAttach(false);
        for (size_t k = 0; k < elements.size(); ++k) {
            TPackageItem* child = nullptr;
            // The k-th element goes to the k-th existing child of the class; elements beyond the
            // existing children get newly added items.
            if (ReuseExisting(i) && k < existing.size()) {
                child = existing[k];
                // A reused child bound to another element is unbound with its whole subtree, and
                // that element is removed, so it is not saved next to the new one.
                if (TKQXMLElement* old = child->element_; old && old != elements[k]) {
                    child->SetElement(nullptr);
                    ForgetDescendantElements(*child);
                    if (old->Owner()) old->Owner()->Remove(old);
                }
            } else {
                child = &cls->add(*this);
            }
            child->SetElement(elements[k]);
        }
        if (package) package->SetAutoAttach(true);
        // Every child of the class recurses, including those that got a fresh element instead of
        // one from the file.
        for (TPackageItem* child : ofClass()) {
            if (!child->element_ && package) package->AttachElement(*child);
            child->BindChildren();
        }
    }

    if (!order.empty()) {
        // Children whose elements were listed follow the order of those elements.
        const TQVXObject* reference = nullptr;
        // Walks the elements backwards, moving each item before the one placed last: elements B,
        // A, C place C first, then A before C, then B before A, giving B, A, C.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            auto* item = (*it)->TagAs<TPackageItem>();
            // Skips elements with no item and items that belong to another parent.
            if (!item || item->Parent() != this) continue;
            MoveChildBefore(item, reference);
            reference = item;
        }
    }
}

namespace {

// Moves the copies' content into `first` (see MergeDuplicateElements); singleton children that both held
// are now doubled, so they are folded the same way, one level down.
void FoldCopies(TPackageItem& item, TKQXMLElement& first, const std::vector<TKQXMLElement*>& extra) {
    // True for element names that hold child items of `item`.
    const auto holdsItems = [&item](std::string_view name) {
        for (int i = 0; i < item.ChildClassCount(); ++i)
            if (const TPackageItemClass* cls = item.ChildClass(i); cls && name == cls->xmlElementName)
                return true;
        return false;
    };
    for (TKQXMLElement* copy : extra) {
        // Attributes already on the first copy win; a copy only adds the ones it lacks.
        for (const TKQXMLAttribute* a = copy->FirstAttribute(); a; a = a->Next())
            if (!first.FindAttribute(a->Name())) first.AddAttribute(a->Name(), a->Value());
        while (TKQXMLElement* child = copy->FirstChild()) {
            // Item elements always move over; other children move only when the first copy has
            // none of that name. For example, with Note "a" in the first copy and Note "b" plus
            // two Joints in a copy, Note "a" stays and both Joints join it.
            if (holdsItems(child->Name()) || !first.FindChild(child->Name()))
                first.AppendChild(child);
            else
                copy->Remove(child);
        }
        // The emptied copy is then removed from its owner.
        if (TKQXMLBase* owner = copy->Owner()) owner->Remove(copy);
    }
    // After the move, a reused single child may now find its class's element several times in
    // `first`, so those copies are folded one level down.
    for (int i = 0; i < item.ChildClassCount(); ++i) {
        const TPackageItemClass* cls = item.ChildClass(i);
        if (!cls || !item.ReuseExisting(i)) continue;
        TPackageItem* single = nullptr;
        int count = 0;
        for (int c = 0; c < item.ChildCount(); ++c)
            if (&item.ChildAt(c)->ClassInfo() == cls->info) {
                single = static_cast<TPackageItem*>(item.ChildAt(c));
                ++count;
            }
        std::vector<TKQXMLElement*> copies;
        first.ChildrenNamed(cls->xmlElementName, copies);
        if (count == 1 && copies.size() > 1)
            FoldCopies(*single, *copies[0], {copies.begin() + 1, copies.end()});
    }
}

} // namespace

void MergeDuplicateElements(TPackageItem& item, TKQXMLElement& first,
                            const std::vector<TKQXMLElement*>& extra) {
    if (extra.empty()) return;
    FoldCopies(item, first, extra);
    // Names are read after binding, so the place is told by the stored names around the element.
    TQVXPackage* package = item.OwningPackage();
    std::vector<std::string> names;
    // Names come from the `name` attributes of the enclosing elements, innermost first, and are
    // then reversed; the count is the copies plus one, so two extra copies read "holds 3".
    for (const TKQXMLElement* e = first.Parent(); e; e = e->Parent())
        if (const std::string_view name = e->GetAttribute("name"); !name.empty()) names.emplace_back(name);
    if (package) names.push_back(package->GetName());
    std::reverse(names.begin(), names.end());
    AddLoadProblem(package, llWarning,
                   FormatMsg("\"%1\" holds %2 \"%3\" elements; they were merged into one.",
                             {JoinText(names, "."), IntToStr(static_cast<int>(extra.size()) + 1),
                              item.XmlElementName()}),
                   liNone);
    // The merged form differs from the file, so the package counts as changed and the next save
    // writes one element.
    item.MarkPackageModified();
}

// ---- Other operations ---------------------------------------------------------------------------------

void TPackageItem::MarkPackageModified() {
    if (TQVXPackage* package = OwningPackage()) package->SetModified(true);
}

std::string TPackageItem::DeleteQuestion() const {
    return FormatMsg(KeyText(deleteQuestionKey_), {GetName()});
}

void TPackageItem::DeleteCommand() {
    // Without a dialog the answer stays Yes, and the delete goes ahead without asking.
    TMsgButton answer = TMsgButton::Yes;
    if (IMessageDialog* dialog = Platform().dialog)
        answer =
            dialog->Show(KeyText(mkConfirm), DeleteQuestion(), Buttons({TMsgButton::Yes, TMsgButton::No}));
    if (answer != TMsgButton::Yes) return;
    TPackageManager* packages = ManagersOf(*this).packages;
    if (!packages) {
        ReportMissingManager("package manager", "Deleting \"" + GetName() + "\"");
        return;
    }
    // The delete is posted to the host with this item's delete code rather than done here; a host
    // with no such handler does nothing.
    if (packages->Host().postDeferredDelete) packages->Host().postDeferredDelete(deleteCode_, Handle());
}

bool TPackageItem::MoveItemTo(TPackageItem& item, TPackageItem& newParent) {
    TQVXObject* parent = item.Parent();
    if (!parent || !parent->MoveChildTo(&item, newParent)) return false;
    // The tree moves first; the element follows only when both items are bound.
    if (item.element_ && newParent.element_) newParent.element_->AppendChild(item.element_);
    return true;
}

bool TPackageItem::MoveItemBefore(TPackageItem& item, TPackageItem& reference) {
    TQVXObject* parent = item.Parent();
    if (!parent || reference.Parent() != parent || !parent->MoveChildBefore(&item, &reference)) return false;
    // The element goes before the reference's element in the same owner, keeping the document
    // order like the tree order.
    if (item.element_ && reference.element_ && reference.element_->Owner())
        reference.element_->Owner()->InsertBefore(item.element_, reference.element_);
    return true;
}

// ---- Containers ---------------------------------------------------------------------------------------

void TPackageItems::InitItemClass() {
    TPackageItem::InitItemClass();
    // Containers cannot be deleted by the user but offer New unless a subclass turns it off.
    deletable_ = false;
    canCreateNew_ = true;
}

void TPackageItems::AfterCreate2() {
    TPackageItem::AfterCreate2();
    if (!canCreateNew_) return;
    TObjectHandle self = Handle();
    std::function<bool(TQVXObject*)> enabled;
    // With an unavailable key the command always reports itself disabled, showing that key as its
    // hint.
    if (newUnavailableKey_ >= 0) enabled = [](TQVXObject*) { return false; };
    AddCommand({.captionKey = mkObjActNew,
                .hintKey = newUnavailableKey_,
                .enabled = std::move(enabled),
                .handler =
                    [self](IWorkspace* workspace) {
                        // The handle is resolved when the command runs; a container that is gone
                        // creates nothing.
                        auto* items = self.As<TPackageItems>();
                        TPackageItem* item = items ? items->NewItem(workspace) : nullptr;
                        // Managers are told only about an item that was actually created.
                        if (item) ManagersOf(*item).ItemAdded(*item, workspace);
                    },
                .image = "RC_24_GENNEW"});
}

std::string TPackageItems::GetIdSuffix() const {
    // A container takes its parent's suffix, or none when it has no parent.
    return Parent() ? Parent()->GetIdSuffix() : std::string();
}

} // namespace qv
