#include "anim/animation_items.h"

#include "anim/element_registry.h"
#include "app/language.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "model/model_services.h"
#include "model/package.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

namespace qv {

const TQVXClassInfo TAnimationItem::kClass{.className = "TAnimationItem", .base = &TPackageItem::kClass};
const TQVXClassInfo TAnimationItems::kClass{.className = "TAnimationItems", .base = &TPackageItems::kClass};
const TQVXClassInfo TAnimationElmAwareItem::kClass{.className = "TAnimationElmAwareItem",
                                                   .base = &TAnimationItem::kClass};

namespace {

// Hosts the elements of an item that lives in no animation: they work, but nobody looks them up.
class TDetachedHost : public IAniElmHost {
public:
    TElementRegistry& Elements() override { return registry_; }
    void RequestUpdate() override {}
    bool IsRunning() const override { return false; }
    void ElementEnabledChanged(TAniElm&) override {}

private:
    TElementRegistry registry_;
};

void ReportNameError(IErrorReceiver* receiver, const std::string& text) {
    if (IObjectManager* objects = ModelServices().objects)
        objects->ReportError(receiver, text);
    else if (receiver)
        receiver->ReportError(text);
}

// Whether objects of a dynamic type are of a kind, kept per type: the walks over an animation's objects
// (the one before every frame, the one up to the animation for every element made) ask it for each
// object, and a dynamic_cast each time was a good part of a frame and of loading characters. Keyed by
// the type itself, so a class that adds an interface without a descriptor of its own is still told apart.
template <class Kind> bool IsOfKind(const TQVXObject& object) {
    thread_local std::unordered_map<const std::type_info*, bool> known;
    const std::type_info* type = &typeid(object);
    if (const auto it = known.find(type); it != known.end()) return it->second;
    const bool is = dynamic_cast<const Kind*>(&object) != nullptr;
    known.emplace(type, is);
    return is;
}

} // namespace

IAniElmHost* AnimationOf(const TQVXObject& object) {
    for (TQVXObject* o = object.Parent(); o; o = o->Parent())
        if (IsOfKind<IAniElmHost>(*o)) return dynamic_cast<IAniElmHost*>(o);
    return nullptr;
}

void BroadcastBeforeEvaluate(TQVXObject& node) {
    if (IsOfKind<TAnimationItem>(node))
        static_cast<TAnimationItem&>(node).BeforeEvaluate();
    else if (IsOfKind<TAnimationItems>(node))
        static_cast<TAnimationItems&>(node).BeforeEvaluate();
    for (int i = 0; i < node.ChildCount(); ++i)
        BroadcastBeforeEvaluate(*node.ChildAt(i));
}

// ---- Element-aware items ------------------------------------------------------------------------------

TAnimationElmAwareItem::~TAnimationElmAwareItem() {
    if (!elements_.empty()) elements_.front()->Host().Elements().UnregisterItemElements(*this);
    elements_.clear();
}

IAniElmHost& TAnimationElmAwareItem::Host() const {
    if (IAniElmHost* host = GetAnimation()) return *host;
    if (!detachedHost_) detachedHost_ = std::make_unique<TDetachedHost>();
    return *detachedHost_;
}

TAniElm& TAnimationElmAwareItem::AddElement(bool analogue, const TAniElmSetup& setup) {
    IAniElmHost& host = Host();
    std::unique_ptr<TAniElm> e;
    if (analogue)
        e = std::make_unique<TAniElmAna>(host, *this, setup);
    else
        e = std::make_unique<TAniElmBin>(host, *this, setup);
    host.Elements().Register(*e);
    elements_.push_back(std::move(e));
    return *elements_.back();
}

void TAnimationElmAwareItem::BindNextElement(int& counter, TQVXObjectData& record) {
    if (counter >= 0 && counter < ElementCount()) ElementAt(counter).BindToData(record);
    ++counter;
}

void TAnimationElmAwareItem::CollectElements(std::vector<TAniElm*>& list, bool withSubItems) const {
    auto add = [&list](const TAnimationElmAwareItem& item) {
        for (const auto& e : item.elements_)
            if (std::find(list.begin(), list.end(), e.get()) == list.end()) list.push_back(e.get());
    };
    add(*this);
    if (!withSubItems || !includeSubItems_) return;
    std::vector<TAnimationElmAwareItem*> subItems;
    GetSubItems(subItems);
    for (const TAnimationElmAwareItem* sub : subItems)
        add(*sub);
}

void TAnimationElmAwareItem::StoreAllPrevious() {
    for (auto& e : elements_)
        e->StorePrevious();
}

void TAnimationElmAwareItem::ResetAllReferences() {
    for (auto& e : elements_)
        e->ResetReferences();
}

void TAnimationElmAwareItem::BeforeEvaluate() {
    if (!IsInitToRest()) return;
    for (auto& e : elements_)
        e->ApplyRest();
}

void TAnimationElmAwareItem::MarkNamesDirty() {
    Host().Elements().MarkNamesDirty();
}

void TAnimationElmAwareItem::ElementChanged(TAniElm&) {
    MarkPackageModified();
}

bool TAnimationElmAwareItem::IsLinkCompatible(const TAnimationElmAwareItem* other) const {
    return other && &other->ClassInfo() == &ClassInfo() && other->ElementCount() == ElementCount();
}

void TAnimationElmAwareItem::LinkTo(TAnimationElmAwareItem& other) {
    // Pairs by index: an item of another shape would pair unrelated values (or run past its end).
    if (!IsLinkCompatible(&other)) return;
    for (int i = 0; i < ElementCount(); ++i)
        ElementAt(i).PushLink(other.ElementAt(i));
}

void TAnimationElmAwareItem::Unlink() {
    for (auto& e : elements_)
        e->PopLink();
}

// ---- Names --------------------------------------------------------------------------------------------

bool TAnimationElmAwareItem::IsNameTakenInAnimation(const std::string& name) const {
    if (SameText(name, kAmbientGlobalLightName)) return true;
    // Called for every item while an animation loads: the registry gathers the names once.
    return Host().Elements().NameTaken(name, this);
}

std::string TAnimationElmAwareItem::MakeUniqueAnimationName(const std::string& base, bool keepIfFree) const {
    if (keepIfFree && !IsNameTakenInAnimation(base)) return base;
    for (int n = 1;; ++n)
        if (std::string candidate = base + " " + std::to_string(n); !IsNameTakenInAnimation(candidate))
            return candidate;
}

std::string TAnimationElmAwareItem::NewItemName() const {
    // An item made for a stored element while its package loads reads its name right after (a missing
    // one is repaired once all are loaded), so the search for a free one is left out.
    if (const TQVXPackage* package = OwningPackage(); package && !package->AutoAttach())
        return NameBase() + " 1";
    return MakeUniqueAnimationName(NameBase(), false);
}

bool TAnimationElmAwareItem::RepairName() {
    if (!Trim(GetName()).empty()) return false;
    SetItemName(MakeUniqueAnimationName(NameBase(), false));
    return true;
}

bool TAnimationElmAwareItem::ValidateName(const std::string& text, IErrorReceiver* receiver) {
    if (!TAnimationItem::ValidateName(text, receiver)) return false;
    if (text.find('.') != std::string::npos) {
        ReportNameError(receiver, KeyText(mkObjErrAniDotReserved));
        return false;
    }
    if (UpperCase(text) == UpperCase(kAmbientGlobalLightName)) {
        ReportNameError(receiver, FormatMsg(KeyText(mkObjectNameIsReserved), {text}));
        return false;
    }
    if (IsNameTakenInAnimation(text)) {
        ReportNameError(receiver, KeyText(mkObjectNameMustBeUniqueInAnimation));
        return false;
    }
    return true;
}

void BroadcastElementRemoved(TQVXObject& node, TAniElm& element) {
    if (auto* item = dynamic_cast<TAnimationItem*>(&node)) item->ElementRemovedNotice(element);
    for (int i = 0; i < node.ChildCount(); ++i)
        BroadcastElementRemoved(*node.ChildAt(i), element);
}

void BroadcastElementsRenamed(TQVXObject& node) {
    if (auto* item = dynamic_cast<TAnimationItem*>(&node)) item->ElementsRenamedNotice();
    for (int i = 0; i < node.ChildCount(); ++i)
        BroadcastElementsRenamed(*node.ChildAt(i));
}

} // namespace qv
