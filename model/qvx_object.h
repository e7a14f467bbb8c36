#pragma once
// The object tree: every entry the user sees in a workspace's object tree is a TQVXObject. A node owns
// its children, its data records, its commands and its per-workspace and per-window states.
//
// Objects are built in two steps, because their set-up calls overridable operations and C++ does not
// dispatch those to a subclass from a constructor: construct, then Initialize(). Create (a root) and
// AddChild (a child) do both. Class-level settings live in one static descriptor per class (kClass),
// which InitClass copies into the instance.

#include "foundation/xml_tag.h"
#include "model/model_services.h"
#include "model/object_data.h"
#include "model/object_handle.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TQVXObject;
class TQVXObjectState;
class TQVXWindowState;

// The type-level name of a class: its id in workspace files and the message key of its display name.
struct TNameRecord {
    const char* typeId;
    int nameKey;
};

using TWindowStateFactory = std::unique_ptr<TQVXWindowState> (*)(IObjectWindow* window);
using TObjectStateFactory = std::unique_ptr<TQVXObjectState> (*)(TQVXObject& object, IWorkspace* workspace);

// The window state of a window class whose states live in a higher layer than the object's class (the
// editing windows' states hold the views): registered by the user interface under the window class
// name, used for classes that name that window class and no factory of their own.
void RegisterWindowStateFactory(const char* windowFrameClass, TWindowStateFactory factory);

// What a class says about all its objects. Unset factories stand for the base state classes.
struct TQVXClassInfo {
    const char* className = "";
    const TQVXClassInfo* base = nullptr;
    const TNameRecord* nameRecord = nullptr;
    // The window frame (registered by the user interface under this name); none: no window.
    const char* windowFrameClass = nullptr;
    TWindowStateFactory windowState = nullptr;
    TObjectStateFactory objectState = nullptr;
    // The panel the workspace shows while the object is current; none by default.
    const char* infoPanelClass = nullptr;
    bool hasData = true;             // the data records are built at set-up
    bool sortChildren = true;        // the object tree lists the children sorted by their text
    bool severalWindows = false;     // more than one window may be open at once
    bool openAncestorWindow = false; // a double click opens the nearest ancestor's window
    bool liveValues = false;         // inspector values change by themselves and are re-read

    // This class or one derived from `other`.
    bool InheritsFrom(const TQVXClassInfo& other) const;
};

// Declares a class's descriptor; the class defines `kClass` in its source file.
#define QV_OBJECT_CLASS                                                                                      \
public:                                                                                                      \
    static const ::qv::TQVXClassInfo kClass;                                                                 \
    const ::qv::TQVXClassInfo& ClassInfo() const override {                                                  \
        return kClass;                                                                                       \
    }

// A context-menu and toolbar command of an object.
struct TQVXCommand {
    int captionKey = -1; // -1: a separator
    int hintKey = -1;    // -1: the caption
    TObjectHandle argument;
    std::function<bool(TQVXObject* argument)> enabled; // none: always enabled
    std::function<void(IWorkspace* workspace)> handler;
    int parentCommand = -1; // index of the command this one is a submenu item of
    std::string image;      // the name of its image (see app/resource_catalogue.h); empty: no toolbar button

    bool IsSeparator() const { return captionKey < 0; }
    int EffectiveHintKey() const { return hintKey < 0 ? captionKey : hintKey; }
    bool IsEnabled() const { return !enabled || enabled(argument.Get()); }
};

// Whether an object is in a sound state, and what to show when it is not.
struct TObjectStatus {
    bool ok = true;
    std::string stateImage; // the name of its state image (see app/resource_catalogue.h)
    int messageKey = -1; // explains the problem; -1 when ok
};

// Bits of the tree flags.
enum : uint8_t {
    tfHasRootData = 2,
    tfHasInfoPanel = 4,
    tfHasNote = 8,
};

class TQVXObject : public TKQXMLTagTarget {
public:
    static const TQVXClassInfo kClass;
    virtual const TQVXClassInfo& ClassInfo() const { return kClass; }

    TQVXObject();
    virtual ~TQVXObject();
    TQVXObject(const TQVXObject&) = delete;
    TQVXObject& operator=(const TQVXObject&) = delete;

    // A root object of class T, set up and owned by the caller.
    template <class T, class... Args> static std::unique_ptr<T> Create(Args&&... args) {
        auto object = std::make_unique<T>(std::forward<Args>(args)...);
        object->Initialize();
        return object;
    }
    // A new last child of class T, set up and owned by this object.
    template <class T, class... Args> T& AddChild(Args&&... args) {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *child;
        AppendChild(std::move(child));
        added.Initialize();
        return added;
    }
    // Second step of construction (once): InitClass, AfterCreate, AfterCreate2, CreateData when the class
    // has data, tree flags, object states. Create and AddChild call it.
    void Initialize();
    bool Initialized() const { return initialized_; }

    // ---- Overridable behaviour ----
    // The display name; by default the text of the type's name key.
    virtual std::string GetName() const;
    // The type text, followed by ": " and the name when the name differs from it.
    virtual std::string GetCaption() const;
    // The editable note, or none when the class has no note.
    virtual std::string* NoteField() { return nullptr; }
    // The instance part of the id; empty by default.
    virtual std::string GetIdSuffix() const { return {}; }
    // Copies the class descriptor into the instance; overrides may adjust the result.
    virtual void InitClass();
    virtual void CreateData() {}
    // Adds the commands a class deferred (DeferCommands) at the place they would have had.
    virtual void CreateDeferredCommands() {}
    // Fills in what a new window state takes from its object, before InitState.
    virtual void PrepareWindowState(TQVXWindowState& /*state*/) {}
    virtual void AfterCreate() {}
    virtual void AfterCreate2() {}
    virtual void ResolveReference(const std::string& /*text*/, int /*sequence*/) {}
    // After the user-interface language changed, so that cached texts are rebuilt.
    virtual void LanguageChanged() {}
    virtual void NoteChanged() {}
    virtual TObjectStatus GetStatus() const;
    // Asks for the object's tree entry to be refreshed and refreshes its open windows.
    virtual void Changed();
    // Tries to give the object a valid, unique name; false when the class cannot.
    virtual bool RepairName() { return false; }
    // Whether `text` may be the object's name; a refusal is reported to `receiver`.
    virtual bool ValidateName(const std::string& text, IErrorReceiver* receiver);
    // A coded notice sent to a subtree this object belongs to (see SendNotice).
    virtual void Notice(int /*code*/, TQVXObject* /*about*/, TQVXObject* /*sender*/) {}

    // ---- Identity and names ----
    TObjectHandle Handle() const { return TObjectHandle(this); }
    TObjectId Id() const { return id_; }
    // The type id, followed by ":" and the id suffix when there is one.
    std::string GetId() const;
    // The names of the root, ..., this object joined by ":".
    std::string GetPath() const;
    // The name with every ":" replaced by a blank.
    std::string GetNameForFile() const;
    std::string TypeText() const;
    const TNameRecord* NameRecord() const { return nameRecord_; }

    std::string GetNote();
    void SetNote(const std::string& text);
    bool IsNoteEmpty();

    // The first of base, base1, base2, ... (numbered: base1, base2, ... or with a blank "base 1", ...)
    // that no child but `excluded` bears, compared case-insensitively.
    std::string UniqueChildName(const std::string& base, const TQVXObject* excluded = nullptr,
                                bool blank = false, bool numbered = false) const;
    TQVXObject* FindChildByName(const std::string& name, const TQVXObject* excluded = nullptr,
                                bool ignoreCase = true) const;

    // ---- Tree ----
    TQVXObject* Parent() const { return parent_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    TQVXObject* ChildAt(int index) const;
    int IndexInParent() const;
    TQVXObject* PreviousSibling() const;
    TQVXObject* NextSibling() const;
    TQVXObject* FindChildOfClass(const TQVXClassInfo& info) const;
    TQVXObject* FindAncestorOfClass(const TQVXClassInfo& info) const;
    template <class T> T* FindChildOfClass() const { return static_cast<T*>(FindChildOfClass(T::kClass)); }
    template <class T> T* FindAncestorOfClass() const {
        return static_cast<T*>(FindAncestorOfClass(T::kClass));
    }
    bool IsDescendantOf(const TQVXObject* object) const;
    bool IsA(const TQVXClassInfo& info) const { return ClassInfo().InheritsFrom(info); }

    TQVXObject& AppendChild(std::unique_ptr<TQVXObject> child);
    // Before `reference` (a child of this object); at the end when it is none or not a child.
    TQVXObject& InsertChildBefore(std::unique_ptr<TQVXObject> child, const TQVXObject* reference);
    // Takes a child out of the tree and hands it to the caller; none when it is not a child.
    std::unique_ptr<TQVXObject> UnlinkChild(TQVXObject* child);
    void DeleteChild(TQVXObject* child);
    // Frees the children first to last.
    void DeleteAllChildren();
    // Refused (false) when `child` is not a child, or `newParent` is `child` or lies below it.
    bool MoveChildTo(TQVXObject* child, TQVXObject& newParent);
    bool MoveChildBefore(TQVXObject* child, const TQVXObject* reference);
    void ListChildren(std::vector<TQVXObject*>& list, bool clear = true,
                      const TQVXObject* excluded = nullptr) const;
    void ListChildNames(std::vector<std::pair<std::string, TQVXObject*>>& list, bool clear = true,
                        const TQVXObject* excluded = nullptr) const;

    // Delivers a coded notice to this object and every object below it, parents before children. An
    // object freed by an earlier receiver is skipped; objects added meanwhile do not receive it.
    void SendNotice(int code, TQVXObject* about, TQVXObject* sender);
    // Calls LanguageChanged for this object and every object below it.
    void NotifyLanguageChanged();

    // ---- Data records and commands ----
    TQVXObjectRootData& RootData();
    bool HasRootData() const { return rootData_ != nullptr; }
    // Adds a command named by its fields: AddCommand({.captionKey = mkObjActNew, .handler = ...}).
    int AddCommand(TQVXCommand command);
    int AddSeparator() { return AddCommand({}); }
    int CommandCount() const;
    const TQVXCommand* CommandAt(int index) const;
    // The toolbar: commands with an image, last first, with a null entry where a separator command lies
    // between two buttons. `shown` (when given) tells which image names the program can show.
    std::vector<const TQVXCommand*>
    ToolbarCommands(const std::function<bool(const std::string& image)>& shown = {}) const;

    // ---- Class settings (from the descriptor) ----
    const char* WindowFrameClass() const { return windowFrameClass_; }
    const char* InfoPanelClass() const { return infoPanelClass_; }
    bool HasData() const { return hasData_; }
    bool SortChildren() const { return sortChildren_; }
    bool SeveralWindows() const { return severalWindows_; }
    bool OpenAncestorWindow() const { return openAncestorWindow_; }
    bool LiveValues() const { return liveValues_; }
    uint8_t TreeFlags() const { return treeFlags_; }
    bool IsBusy() const { return busy_; }
    void SetBusy(bool on) { busy_ = on; }

    // ---- Per-workspace states ----
    // The state of that workspace, created when missing.
    TQVXObjectState& ObjectState(IWorkspace* workspace);
    int ObjectStateCount() const;
    TQVXObjectState* ObjectStateAt(int index) const;
    // One state per workspace of the window manager: missing ones created, stale ones freed, the others
    // registered again with the project manager.
    void SyncObjectStates();

    // ---- Windows ----
    TQVXWindowState* CurrentWindowState() const;
    int WindowStateCount() const;
    TQVXWindowState* WindowStateAt(int index) const;
    // Brings the current window forward, or asks the window manager to open one in `workspace` (or in
    // the current workspace).
    void ShowWindow(IWorkspace* workspace = nullptr);
    // Closes every window; with `forget` the project manager also drops the saved states.
    void CloseWindows(bool forget);
    // For each window with pending changes: ask, then apply or discard; then the same for all children.
    void ApplyLocalChanges();
    // A window opened for this object: reuses a state without a window or creates one, makes it current
    // and registers it with the project manager.
    TQVXWindowState& AttachWindow(IObjectWindow& window);
    // A window of this object closed: the last one writes its state back for the project manager.
    void DetachWindow(IObjectWindow& window);

protected:
    // Commands every object of a class has, made only when first asked for (most objects of a large
    // package never show a menu): CreateDeferredCommands adds them before anything reads the commands
    // or adds one, so they keep their place and the indexes AddCommand returns stay the same.
    void DeferCommands() { commandsDeferred_ = true; }

    // Set by InitClass from the descriptor; subclasses may adjust them in their InitClass.
    const TNameRecord* nameRecord_ = nullptr;
    const char* windowFrameClass_ = nullptr;
    TWindowStateFactory windowStateFactory_ = nullptr;
    TObjectStateFactory objectStateFactory_ = nullptr;
    const char* infoPanelClass_ = nullptr;
    bool hasData_ = true;
    bool sortChildren_ = true;
    bool severalWindows_ = false;
    bool openAncestorWindow_ = false;
    bool liveValues_ = false;

private:
    friend class TObjectHandle;
    void ComputeTreeFlags();
    TQVXObjectState& NewObjectState(IWorkspace* workspace);
    size_t IndexOfChild(const TQVXObject* child) const;

    void MakeDeferredCommands() const;

    // Made with the first handle: most objects never get one.
    mutable std::shared_ptr<TObjectLife> life_;
    TObjectId id_;
    TQVXObject* parent_ = nullptr;
    std::vector<std::unique_ptr<TQVXObject>> children_;
    std::unique_ptr<TQVXObjectRootData> rootData_;
    // Commands and states: made when the first is added (most items of a large package never get one).
    struct TRareParts;
    TRareParts& Rare();
    const TRareParts& RareOrNone() const;
    std::unique_ptr<TRareParts> rare_;
    uint8_t treeFlags_ = 0;
    bool busy_ = false;
    bool initialized_ = false;
    mutable bool commandsDeferred_ = false;
};

} // namespace qv
