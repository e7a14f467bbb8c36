/*
 * Implements the record tree behind the property inspector. Each record either points at one typed
 * value or groups child records as a category, and it builds its children lazily. A record turns
 * its value into text and back, and it reports edits up to its parent, the owning package and the
 * inspector. Choices, change callbacks and edit actions live in an extras block that is allocated
 * only when needed.
 */
#include "model/object_data.h"

#include "app/key_text.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "model/model_services.h"
#include "model/package.h"

namespace qv {

std::string KeyText(int key) {
    // A key outside 0..mkCount-1 gives an empty text, and a key without a translation falls back
    // to its name.
    if (key < 0 || key >= mkCount) return {};
    const std::string name = kMessageKeyNames[key];
    return TextOfKeyOr(name, name);
}

// Text is kept only for a literal caption (a negative key) that is not empty; a keyed caption is
// looked up each time Caption is called.
TQVXObjectData::TQVXObjectData(TQVXObject* owner, TDataKind kind, TValueRef value, uint8_t flags,
                               TCaption caption, TQVXObjectData* parent)
    : owner_(owner), parent_(parent), kind_(kind), flags_(flags), captionKey_(caption.key),
      captionText_(caption.key < 0 && !caption.text.empty()
                       ? std::make_unique<std::string>(std::move(caption.text))
                       : nullptr),
      value_(value) {}

TQVXObjectData::~TQVXObjectData() = default;

void TQVXObjectData::Initialize() {
    // A record that has not built its children leaves them for BuildChildren to create later.
    if (!childrenBuilt_) return;
    CreateChildren();
    LoadValues();
}

void TQVXObjectData::BuildChildren() const {
    // Set first: CreateChildren adds through AddRecord, which counts the children.
    childrenBuilt_ = true;
    auto* self = const_cast<TQVXObjectData*>(this);
    self->CreateChildren();
    self->LoadValues();
}

TQVXObjectData::TExtras& TQVXObjectData::Extras() {
    // Records without choices, callbacks or actions carry only a null pointer.
    if (!extras_) extras_ = std::make_unique<TExtras>();
    return *extras_;
}

void TQVXObjectData::AddChoice(int key, int32_t value) {
    Extras().choices.push_back({key, value});
}

const std::vector<TQVXObjectData::TChoice>& TQVXObjectData::Choices() const {
    static const std::vector<TChoice> none;
    return extras_ ? extras_->choices : none;
}

void TQVXObjectData::SetOnChange(TChangeCallback callback) {
    Extras().onChange = std::move(callback);
}

void TQVXObjectData::SetEditAction(TEditAction action) {
    Extras().editAction = std::move(action);
}

bool TQVXObjectData::IsReadOnly() const {
    // A record with its own read-only flag decides alone. A record of a kind after dkCategory
    // otherwise inherits from its parent and from the parent's rule for that child. Any other
    // record is writable.
    if (OwnsReadOnly()) return readOnly_;
    if (kind_ > dkCategory && parent_)
        return parent_->IsReadOnly() || parent_->IsChildReadOnly(IndexInParent());
    return false;
}

TQVXObjectData& TQVXObjectData::AddCategory(TCaption caption, uint8_t flags) {
    return AddRecord(
        std::make_unique<TQVXObjectData>(owner_, dkCategory, TValueRef{}, flags, std::move(caption), this));
}

namespace {

TDataKind KindOf(const TValueRef& value) {
    // The variant holds an empty alternative first, then string, int32, bool, double and float
    // pointers; for example, a float pointer gives dkSingle.
    switch (value.index()) {
    case 1:
        return dkString;
    case 2:
        return dkInteger;
    case 3:
        return dkBoolean;
    case 4:
        return dkDouble;
    case 5:
        return dkSingle;
    default:
        return dkCategory;
    }
}

} // namespace

TQVXObjectData& TQVXObjectData::AddValue(TCaption caption, TValueRef value, uint8_t flags) {
    return AddRecord(
        std::make_unique<TQVXObjectData>(owner_, KindOf(value), value, flags, std::move(caption), this));
}

TQVXObjectData& TQVXObjectData::AddRecord(std::unique_ptr<TQVXObjectData> record) {
    // Without this, a later CreateChildren would put the built-in children after the added record
    // and shift every index.
    if (!childrenBuilt_) BuildChildren(); // the record's own children come first
    TQVXObjectData& added = *record;
    added.parent_ = this;
    children_.push_back(std::move(record));
    // The visibility flag is looked up by the final index; for example, the third child gets
    // ChildFlag(2).
    added.visibleFlag_ = ChildFlag(ChildCount() - 1);
    added.Initialize();
    return added;
}

TQVXObjectData* TQVXObjectData::ChildAt(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

int TQVXObjectData::IndexOfChild(const TQVXObjectData* child) const {
    if (!childrenBuilt_) return -1; // no child exists yet
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return static_cast<int>(i);
    return -1;
}

void TQVXObjectData::NotifyChanged(int index) {
    ChildChanged(index);
    // The record's own ChildChanged hook runs first, then the user callback, then an inspector
    // refresh request if a window manager is installed.
    if (extras_ && extras_->onChange) extras_->onChange(*this, index);
    if (IWindowManager* windows = ModelServices().windows) windows->RequestRefresh(rfInspector);
}

bool TQVXObjectData::RunEditAction() {
    if (!HasEditAction() || IsReadOnly()) return false;
    // The action may replace this record's callbacks while it runs.
    const TEditAction action = extras_->editAction;
    action(*this);
    return true;
}

std::string TQVXObjectData::Caption() const {
    if (captionKey_ >= 0) return KeyText(captionKey_);
    return captionText_ ? *captionText_ : std::string();
}

std::string TQVXObjectData::ValueText() const {
    switch (value_.index()) {
    case 1:
        return *std::get<std::string*>(value_);
    case 2: {
        const int32_t v = *std::get<int32_t*>(value_);
        for (const TChoice& c : Choices())
            if (c.value == v) return KeyText(c.key);
        return IntToStr(v);
    }
    case 3:
        return *std::get<bool*>(value_) ? "true" : "false";
    case 4:
        return FloatToStrF(*std::get<double*>(value_), 3);
    case 5:
        return FloatToStrF(*std::get<float*>(value_), 3);
    default:
        return {};
    }
}

bool TQVXObjectData::SetValueText(const std::string& text) {
    switch (value_.index()) {
    case 1:
        *std::get<std::string*>(value_) = text;
        return true;
    case 2: {
        // Choice texts are tried before number parsing, so a choice whose text looks like a number
        // wins.
        for (const TChoice& c : Choices())
            if (KeyText(c.key) == text) {
                *std::get<int32_t*>(value_) = c.value;
                return true;
            }
        int32_t v = 0;
        if (!TryStrToInt(text, v)) return false;
        *std::get<int32_t*>(value_) = v;
        return true;
    }
    case 3: {
        const std::string t = Trim(text);
        // After trimming, "true" or "false" (compared with SameText), "1" or "0" are accepted;
        // anything else, such as "yes", is refused and the value is left as it was.
        const bool on = SameText(t, "true") || t == "1";
        if (!on && !SameText(t, "false") && t != "0") return false;
        *std::get<bool*>(value_) = on;
        return true;
    }
    case 4:
    case 5: {
        double v = 0;
        if (!TryStrToFloat(text, v)) return false;
        if (value_.index() == 4)
            *std::get<double*>(value_) = v;
        else
            *std::get<float*>(value_) = static_cast<float>(v);
        return true;
    }
    default:
        return false;
    }
}

namespace {

// A value the user typed is a change of the package, even a current value that playback alone would not
// make one (current_state.h).
void MarkPackageModified(TQVXObject* owner) {
    // Walks up from the owner to the nearest package; an owner outside any package marks nothing.
    for (TQVXObject* o = owner; o; o = o->Parent())
        if (auto* package = dynamic_cast<TQVXPackage*>(o)) {
            package->SetModified();
            return;
        }
}

} // namespace

bool TQVXObjectData::Edit(std::string text) {
    if (IsReadOnly()) return false;
    const int index = IndexInParent();
    bool accept = true;
    // The parent can refuse the edit through `accept` before anything is set.
    if (parent_) parent_->ChildEdited(index, text, accept);
    // The text is captured before the value is set, so an edit that gives the same text, such as
    // "1.0" for a double shown as 1.000, does not mark the package modified.
    const std::string before = ValueText();
    if (!accept || !SetValueText(text)) return false;
    if (ValueText() != before) MarkPackageModified(owner_);
    if (parent_) {
        // The parent hears of the new value only after it has been written; a record with no
        // parent notifies nobody.
        parent_->ChildValueSet(index, true);
        parent_->NotifyChanged(index);
    }
    return true;
}

} // namespace qv
