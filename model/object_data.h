#pragma once
// Data records: the typed tree of values that the property inspector shows and edits for an object.
// A record refers to a variable of its owner (it never holds the value itself), so the inspector edits
// the object directly. Records that build children or load values through overridable operations are
// set up in two steps: construct, then Initialize() (AddTyped and RootData do both).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace qv {

class TQVXObject;

enum TDataKind : uint8_t {
    dkCategory = 1, // has children, no value
    dkString = 2,
    dkInteger = 3,
    dkBoolean = 4,
    dkDouble = 5,
    dkSingle = 6,
};

// How the inspector edits a value (bits).
enum : uint8_t {
    dfEditButton = 1, // an edit button next to the value
    dfMultiLine = 2,  // a text edited in a multi-line editor
};

// The variable a record edits; the alternative held decides the kind of a value record.
using TValueRef = std::variant<std::monostate, std::string*, int32_t*, bool*, double*, float*>;

// A caption: a message key, or a literal text when the key is -1.
struct TCaption {
    int key = -1;
    std::string text;
    TCaption(int messageKey) : key(messageKey) {}
    TCaption(const char* literal) : text(literal) {}
    TCaption(std::string literal) : text(std::move(literal)) {}
};

// The user text of a message key: the loaded language's text, else the key's name; empty for -1.
std::string KeyText(int key);

class TQVXObjectData {
public:
    // Told after a child changed: the record whose child changed and the child's index.
    using TChangeCallback = std::function<void(TQVXObjectData& record, int index)>;
    // What the inspector's edit button runs for the record (choosing a referenced object, a dialog of its
    // own); it applies its result through the owner.
    using TEditAction = std::function<void(TQVXObjectData& record)>;
    struct TChoice {
        int key;       // message key of the choice's text
        int32_t value; // the value it stands for
    };

    TQVXObjectData(TQVXObject* owner, TDataKind kind, TValueRef value, uint8_t flags, TCaption caption,
                   TQVXObjectData* parent);
    virtual ~TQVXObjectData();
    TQVXObjectData(const TQVXObjectData&) = delete;
    TQVXObjectData& operator=(const TQVXObjectData&) = delete;

    // Second step of construction: CreateChildren, then LoadValues (deferred for records that build their
    // children on demand).
    void Initialize();

    // ---- Overridable behaviour ----
    // When true, the record's own read-only flag decides IsReadOnly.
    virtual bool OwnsReadOnly() const { return false; }
    virtual bool IsReadOnly() const;
    // Stored as each child's visible flag when the child is added.
    virtual int ChildFlag(int /*index*/) const { return 0; }
    virtual bool IsChildReadOnly(int /*index*/) const { return false; }
    virtual bool IsChildVisible(int /*index*/) const { return true; }
    // Runs once the record's children exist.
    virtual void LoadValues() {}
    // Runs for the whole tree before an inspector shows it.
    virtual void PrepareValues() {}
    virtual void CreateChildren() {}
    // On the parent, before a child's value is set from edited text; may change the text, or refuse it
    // by clearing `accept`.
    virtual void ChildEdited(int /*index*/, std::string& /*text*/, bool& /*accept*/) {}
    // On the parent after a child's value changed (NotifyChanged).
    virtual void ChildChanged(int /*index*/) {}
    // On the parent when an inspector item set a child's value.
    virtual void ChildValueSet(int /*index*/, bool /*byUser*/) {}

    // ---- Building the tree ----
    TQVXObjectData& AddCategory(TCaption caption, uint8_t flags = 0);
    TQVXObjectData& AddValue(TCaption caption, TValueRef value, uint8_t flags = 0);
    // Adopts a record (its parent must be this record) and initialises it.
    TQVXObjectData& AddRecord(std::unique_ptr<TQVXObjectData> record);
    // Constructs a record class with this record as its last constructor argument (the parent).
    template <class T, class... Args> T& AddTyped(Args&&... args) {
        return static_cast<T&>(AddRecord(std::make_unique<T>(std::forward<Args>(args)..., this)));
    }

    // Records that build their children on demand build them here on first use.
    int ChildCount() const {
        if (!childrenBuilt_) BuildChildren();
        return static_cast<int>(children_.size());
    }
    TQVXObjectData* ChildAt(int index) const;
    int IndexOfChild(const TQVXObjectData* child) const;
    int IndexInParent() const { return parent_ ? parent_->IndexOfChild(this) : -1; }

    void SetReadOnly(bool on) { readOnly_ = on; }
    bool OwnReadOnlyFlag() const { return readOnly_; }
    void AddChoice(int key, int32_t value);
    const std::vector<TChoice>& Choices() const;
    // ChildChanged, then the change callback, then a refresh of the inspectors.
    void NotifyChanged(int index);
    void SetOnChange(TChangeCallback callback);
    void SetEditAction(TEditAction action);
    bool HasEditAction() const { return extras_ && extras_->editAction; }
    // Runs the edit action: false when there is none or the record is read-only.
    bool RunEditAction();

    TQVXObject* Owner() const { return owner_; }
    TQVXObjectData* Parent() const { return parent_; }
    TDataKind Kind() const { return kind_; }
    uint8_t Flags() const { return flags_; }
    int CaptionKey() const { return captionKey_; }
    std::string Caption() const;
    const TValueRef& Value() const { return value_; }
    // Points the record at another variable of the same type (records with shared storage).
    void SetValueRef(TValueRef value) { value_ = value; }
    bool Expanded() const { return expanded_; }
    void SetExpanded(bool on) {
        expanded_ = on;
        expansionSet_ = true;
    }
    // Whether anyone set the expansion; until then an inspector may choose how the record starts.
    bool ExpansionSet() const { return expansionSet_; }
    int VisibleFlag() const { return visibleFlag_; }

    // ---- Values as the inspector shows and edits them ----
    // Floats with three decimals; a value with choices shows the text of its choice.
    std::string ValueText() const;
    // Sets the variable from text: false (and nothing changed) when the text does not fit the kind.
    bool SetValueText(const std::string& text);
    // An edit from the inspector: the parent may adjust or refuse the text (ChildEdited); then the value
    // is set, the parent is told (ChildValueSet) and NotifyChanged runs on the parent.
    bool Edit(std::string text);

protected:
    // For records whose children only show values the record holds itself (no child keeps data of its
    // own): CreateChildren and LoadValues then wait until the children are first asked for, so objects
    // that no inspector ever shows (most items of a large package) never pay for them. Set in the
    // constructor.
    void SetChildrenOnDemand(bool on = true) { childrenBuilt_ = !on; }

private:
    // What few records have: choices, callbacks.
    struct TExtras {
        std::vector<TChoice> choices;
        TChangeCallback onChange;
        TEditAction editAction;
    };
    TExtras& Extras();
    void BuildChildren() const;

    TQVXObject* owner_;
    TQVXObjectData* parent_;
    TDataKind kind_;
    uint8_t flags_;
    bool readOnly_ = false;
    bool expanded_ = true;
    bool expansionSet_ = false;
    mutable bool childrenBuilt_ = true;
    int visibleFlag_ = 0;
    int captionKey_;
    std::unique_ptr<std::string> captionText_; // a literal caption; none for a key or an empty one
    TValueRef value_;
    std::vector<std::unique_ptr<TQVXObjectData>> children_;
    std::unique_ptr<TExtras> extras_;
};

// The root of an object's record tree.
class TQVXObjectRootData : public TQVXObjectData {
public:
    explicit TQVXObjectRootData(TQVXObject* owner) : TQVXObjectData(owner, dkCategory, {}, 0, -1, nullptr) {}
};

} // namespace qv
