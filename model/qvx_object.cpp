/*
 * Implements the object tree the model is built from. Each object takes the next id in increasing
 * order and enters a process-wide live table, so ids and handles can still find it; handles share
 * one life record that the destructor blanks. Parents own their children through unique pointers.
 * Commands, per-workspace object states and window states sit in a block made on first write, so
 * most objects carry only a null pointer. Initialize must run once after construction: it copies
 * the class descriptor's settings, runs the creation hooks and matches object states to the window
 * manager's workspaces. Window states are registered with the project manager as windows attach
 * and stored when the last one detaches.
 */
#include "model/qvx_object.h"

#include "app/message_keys.h"
#include "app/platform.h"
#include "app/resource_catalogue.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "model/object_states.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace qv {

// ---- Handles ------------------------------------------------------------------------------------------

namespace {

// Living objects by id, for references that travel as ids (deferred messages). Ids only grow, so the
// table is a list in id order searched by halves: a third of a hash map's memory per object, which
// counts for a package of hundreds of thousands of items.
class TLiveObjects {
public:
    // Appends without sorting. The constructor adds each object with a fresh, larger id, so the
    // list stays in id order for the binary search in Find.
    void Add(TObjectId id, TQVXObject* object) { entries_.push_back({id, object}); }
    // An unknown id is ignored. The entry is only blanked rather than erased, so a free does not
    // shift the vector; Get then answers null for that id.
    void Remove(TObjectId id) {
        TEntry* e = Find(id);
        if (!e) return;
        e->object = nullptr;
        // Freed entries are dropped once they are the larger part.
        if (++freed_ > 1024 && freed_ * 2 > entries_.size()) {
            std::erase_if(entries_, [](const TEntry& x) { return x.object == nullptr; });
            // Every blanked entry was just erased, so the count starts again from zero.
            freed_ = 0;
        }
    }
    // Null both for ids never added and for ids whose object was freed.
    TQVXObject* Get(TObjectId id) {
        const TEntry* e = Find(id);
        return e ? e->object : nullptr;
    }

private:
    struct TEntry {
        TObjectId id;
        TQVXObject* object;
    };
    // lower_bound needs the entries sorted by id; the id check rejects the next larger entry when
    // the wanted id is absent.
    TEntry* Find(TObjectId id) {
        const auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                         [](const TEntry& e, TObjectId wanted) { return e.id < wanted; });
        return it != entries_.end() && it->id == id ? &*it : nullptr;
    }
    std::vector<TEntry> entries_;
    size_t freed_ = 0;
};

TLiveObjects& LiveObjects() {
    static auto* objects = new TLiveObjects(); // never destroyed: objects may be freed at exit
    return *objects;
}

// Pre-incremented in the constructor, so the first object gets id 1.
TObjectId nextObjectId = 0;

} // namespace

// A null object leaves the handle empty. The life record is made on the first handle and shared by
// every later one, so the destructor blanks it once for all; life_ is assigned here through a
// const pointer.
TObjectHandle::TObjectHandle(const TQVXObject* object) {
    if (!object) return;
    if (!object->life_)
        object->life_ =
            std::make_shared<TObjectLife>(TObjectLife{const_cast<TQVXObject*>(object), object->id_});
    life_ = object->life_;
    id_ = object->id_;
}

// Null for freed objects and for ids never given out.
TQVXObject* FindObjectById(TObjectId id) {
    return LiveObjects().Get(id);
}

// ---- Rarely used parts ---------------------------------------------------------------------------------

struct TQVXObject::TRareParts {
    std::vector<TQVXCommand> commands;
    std::vector<std::unique_ptr<TQVXObjectState>> objectStates;
    std::vector<std::unique_ptr<TQVXWindowState>> windowStates;
};

// Makes the block on first write; read paths use RareOrNone, so a query never allocates it.
TQVXObject::TRareParts& TQVXObject::Rare() {
    if (!rare_) rare_ = std::make_unique<TRareParts>();
    return *rare_;
}

// A shared empty block answers when none exists, so readers need no null checks.
const TQVXObject::TRareParts& TQVXObject::RareOrNone() const {
    static const TRareParts none;
    return rare_ ? *rare_ : none;
}

// Deferred commands are made before counting, so the count includes them.
int TQVXObject::CommandCount() const {
    if (commandsDeferred_) MakeDeferredCommands();
    return static_cast<int>(RareOrNone().commands.size());
}

int TQVXObject::ObjectStateCount() const {
    return static_cast<int>(RareOrNone().objectStates.size());
}

int TQVXObject::WindowStateCount() const {
    return static_cast<int>(RareOrNone().windowStates.size());
}

// ---- Class descriptors --------------------------------------------------------------------------------

bool TQVXClassInfo::InheritsFrom(const TQVXClassInfo& other) const {
    // Walks this descriptor and its base chain, so a class counts as inheriting from itself.
    for (const TQVXClassInfo* c = this; c; c = c->base)
        if (c == &other) return true;
    return false;
}

const TQVXClassInfo TQVXObject::kClass{.className = "TQVXObject"};

namespace {

// Function-local static, so it is built on first use even when registration runs from another
// static initializer.
std::unordered_map<std::string, TWindowStateFactory>& WindowStateFactories() {
    static std::unordered_map<std::string, TWindowStateFactory> factories;
    return factories;
}

} // namespace

// A later registration for the same frame class replaces the earlier one.
void RegisterWindowStateFactory(const char* windowFrameClass, TWindowStateFactory factory) {
    WindowStateFactories()[windowFrameClass] = factory;
}

// ---- Construction -------------------------------------------------------------------------------------

TQVXObject::TQVXObject() : id_(++nextObjectId) {
    // Entered at once, so FindObjectById finds the object even before Initialize runs.
    LiveObjects().Add(id_, this);
}

TQVXObject::~TQVXObject() {
    // Handles see the object gone from here on, even while its children are being freed.
    if (life_) life_->object = nullptr;
    // Out of the live table before windows close and children are freed, so id lookups during that
    // teardown find it gone.
    LiveObjects().Remove(id_);
    // With forget set, the project manager is also told to drop what it holds for this object.
    CloseWindows(true);
    // Children are freed while this object still exists, after its windows are closed.
    DeleteAllChildren();
    // The rare parts are emptied in a fixed order, commands, then window states, then object
    // states, before the block itself goes with the object.
    if (rare_) {
        rare_->commands.clear();
        rare_->windowStates.clear();
        rare_->objectStates.clear();
    }
    rootData_.reset();
}

// A second call returns at once. InitClass comes first because hasData_, which decides CreateData,
// is copied there; ComputeTreeFlags runs last, reading hasData_ and the note field after the
// hooks.
void TQVXObject::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    InitClass();
    AfterCreate();
    AfterCreate2();
    if (hasData_) CreateData();
    ComputeTreeFlags();
    SyncObjectStates();
}

// A factory registered for the frame class is used only when the descriptor names no window-state
// factory of its own.
void TQVXObject::InitClass() {
    const TQVXClassInfo& c = ClassInfo();
    nameRecord_ = c.nameRecord;
    windowFrameClass_ = c.windowFrameClass;
    windowStateFactory_ = c.windowState;
    if (!windowStateFactory_ && c.windowFrameClass) {
        const auto& factories = WindowStateFactories();
        if (auto it = factories.find(c.windowFrameClass); it != factories.end())
            windowStateFactory_ = it->second;
    }
    objectStateFactory_ = c.objectState;
    infoPanelClass_ = c.infoPanelClass;
    hasData_ = c.hasData;
    sortChildren_ = c.sortChildren;
    severalWindows_ = c.severalWindows;
    openAncestorWindow_ = c.openAncestorWindow;
    liveValues_ = c.liveValues;
}

// Rebuilt from zero on each call, so flags of settings that went away are dropped.
void TQVXObject::ComputeTreeFlags() {
    treeFlags_ = 0;
    if (hasData_) treeFlags_ |= tfHasRootData;
    if (infoPanelClass_) treeFlags_ |= tfHasInfoPanel;
    if (NoteField()) treeFlags_ |= tfHasNote;
}

// ---- Names --------------------------------------------------------------------------------------------

std::string TQVXObject::TypeText() const {
    // Empty text when the class has no name record.
    return nameRecord_ ? KeyText(nameRecord_->nameKey) : std::string();
}

// By default the name is the type text, so GetCaption shows the type alone.
std::string TQVXObject::GetName() const {
    return TypeText();
}

// Example: type Package with name Main gives "Package: Main"; a name equal to the type text gives
// just "Package".
std::string TQVXObject::GetCaption() const {
    const std::string type = TypeText();
    const std::string name = GetName();
    return name != type ? type + ": " + name : type;
}

// Example: type id pkg with suffix 3 gives "pkg:3"; an empty suffix adds no colon.
std::string TQVXObject::GetId() const {
    std::string id = nameRecord_ ? nameRecord_->typeId : "";
    const std::string suffix = GetIdSuffix();
    if (!suffix.empty()) id += ":" + suffix;
    return id;
}

// Names from the root down, e.g. root A holding B gives "A:B".
std::string TQVXObject::GetPath() const {
    std::vector<std::string> names;
    for (const TQVXObject* o = this; o; o = o->parent_)
        names.push_back(o->GetName());
    std::reverse(names.begin(), names.end());
    return JoinText(names, ":");
}

// Example: a name "A:B" gives "A B".
std::string TQVXObject::GetNameForFile() const {
    std::string name = GetName();
    std::replace(name.begin(), name.end(), ':', ' ');
    return name;
}

// Empty when the class has no note field.
std::string TQVXObject::GetNote() {
    const std::string* note = NoteField();
    return note ? *note : std::string();
}

// Without a note field the text is dropped and NoteChanged is not called.
void TQVXObject::SetNote(const std::string& text) {
    std::string* note = NoteField();
    if (!note) return;
    *note = text;
    NoteChanged();
}

// No field, or a note of only whitespace, counts as empty.
bool TQVXObject::IsNoteEmpty() {
    const std::string* note = NoteField();
    return !note || Trim(*note).empty();
}

// Names are compared ignoring case. Example with base Item: not numbered tries Item, then Item1,
// Item2; numbered tries Item1 first, or Item 1 when blank is also set. The loop ends only on a
// free name.
std::string TQVXObject::UniqueChildName(const std::string& base, const TQVXObject* excluded, bool blank,
                                        bool numbered) const {
    const std::string stem = numbered && blank ? base + " " : base;
    for (int64_t n = numbered ? 1 : 0;; ++n) {
        const std::string candidate = !numbered && n == 0 ? base : stem + IntToStr(n);
        if (!FindChildByName(candidate, excluded, true)) return candidate;
    }
}

// excluded lets an object being renamed not collide with itself; the first match in child order
// wins.
TQVXObject* TQVXObject::FindChildByName(const std::string& name, const TQVXObject* excluded,
                                        bool ignoreCase) const {
    for (const auto& c : children_) {
        if (c.get() == excluded) continue;
        const std::string childName = c->GetName();
        if (ignoreCase ? SameText(childName, name) : childName == name) return c.get();
    }
    return nullptr;
}

// The error goes through the object manager when one is installed, else straight to the receiver,
// else nowhere; any name with ':' returns false.
bool TQVXObject::ValidateName(const std::string& text, IErrorReceiver* receiver) {
    // ":" joins the names of a path and an id's parts.
    if (text.find(':') == std::string::npos) return true;
    const std::string error = KeyText(mkObjErrDoubleDotReserved);
    if (IObjectManager* objects = ModelServices().objects)
        objects->ReportError(receiver, error);
    else if (receiver)
        receiver->ReportError(error);
    return false;
}

// Base objects report only the ok state image.
TObjectStatus TQVXObject::GetStatus() const {
    TObjectStatus status;
    status.stateImage = kStateOkName;
    return status;
}

// Asks for a tree-entry update and refreshes the content of every open window of the object.
void TQVXObject::Changed() {
    if (IObjectManager* objects = ModelServices().objects) objects->RequestUpdate(*this, ufTreeEntry);
    for (const auto& w : RareOrNone().windowStates)
        if (w->Window()) w->Window()->RefreshContent();
}

// ---- Tree ---------------------------------------------------------------------------------------------

size_t TQVXObject::IndexOfChild(const TQVXObject* child) const {
    // Linear search; a stranger or null gives children_.size(), which callers read as not found.
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return i;
    return children_.size();
}

TQVXObject* TQVXObject::ChildAt(int index) const {
    // Out of range gives null, which lets PreviousSibling and NextSibling run off either end.
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

int TQVXObject::IndexInParent() const {
    // -1 for an object without parent.
    return parent_ ? static_cast<int>(parent_->IndexOfChild(this)) : -1;
}

TQVXObject* TQVXObject::PreviousSibling() const {
    // For the first child this asks index -1, which ChildAt turns into null.
    return parent_ ? parent_->ChildAt(IndexInParent() - 1) : nullptr;
}

TQVXObject* TQVXObject::NextSibling() const {
    return parent_ ? parent_->ChildAt(IndexInParent() + 1) : nullptr;
}

TQVXObject* TQVXObject::FindChildOfClass(const TQVXClassInfo& info) const {
    for (const auto& c : children_)
        if (c->IsA(info)) return c.get();
    return nullptr;
}

TQVXObject* TQVXObject::FindAncestorOfClass(const TQVXClassInfo& info) const {
    for (TQVXObject* o = parent_; o; o = o->parent_)
        if (o->IsA(info)) return o;
    return nullptr;
}

bool TQVXObject::IsDescendantOf(const TQVXObject* object) const {
    // Starts at the parent, so an object is not its own descendant.
    for (const TQVXObject* o = parent_; o; o = o->parent_)
        if (o == object) return true;
    return false;
}

TQVXObject& TQVXObject::AppendChild(std::unique_ptr<TQVXObject> child) {
    return InsertChildBefore(std::move(child), nullptr);
}

// A reference that is not a child inserts at the end, since IndexOfChild then returns the size.
TQVXObject& TQVXObject::InsertChildBefore(std::unique_ptr<TQVXObject> child, const TQVXObject* reference) {
    TQVXObject& added = *child;
    added.parent_ = this;
    // Appending is the common case (every item of a file being loaded): no search for the place.
    if (!reference)
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(IndexOfChild(reference)),
                         std::move(child));
    return added;
}

std::unique_ptr<TQVXObject> TQVXObject::UnlinkChild(TQVXObject* child) {
    const size_t i = IndexOfChild(child);
    // A null or foreign child gives null and changes nothing.
    if (!child || i == children_.size()) return nullptr;
    std::unique_ptr<TQVXObject> taken = std::move(children_[i]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
    // Cleared so the taken object reads as a root while no parent holds it.
    taken->parent_ = nullptr;
    return taken;
}

void TQVXObject::DeleteChild(TQVXObject* child) {
    // A foreign child is ignored, since UnlinkChild returns null.
    UnlinkChild(child).reset();
}

void TQVXObject::DeleteAllChildren() {
    // First to last, taken out in runs: taking them out one by one from the front moved all the others
    // each time, which made freeing a container of many items quadratic.
    constexpr size_t kRun = 256;
    std::vector<std::unique_ptr<TQVXObject>> run;
    while (!children_.empty()) {
        const auto end = children_.begin() + static_cast<std::ptrdiff_t>(std::min(kRun, children_.size()));
        run.assign(std::make_move_iterator(children_.begin()), std::make_move_iterator(end));
        children_.erase(children_.begin(), end);
        // Every parent of the run is cleared before any is freed, so no child's destructor sees a
        // parent.
        for (auto& child : run)
            child->parent_ = nullptr;
        for (auto& child : run)
            child.reset();
    }
}

bool TQVXObject::MoveChildTo(TQVXObject* child, TQVXObject& newParent) {
    // Moving into itself or its own subtree would make a cycle, so it is refused. Moving to this
    // same parent is allowed and puts the child last.
    if (!child || child->parent_ != this || &newParent == child || newParent.IsDescendantOf(child))
        return false;
    newParent.AppendChild(UnlinkChild(child));
    return true;
}

bool TQVXObject::MoveChildBefore(TQVXObject* child, const TQVXObject* reference) {
    if (!child || child->parent_ != this || child == reference) return false;
    // Already in place (children put in order one by one mostly are): nothing moves.
    const size_t next = IndexOfChild(child) + 1;
    // Example with A, B, C: A before B, or C before none, is already in place. A reference that is
    // not a child counts as the end, so only a last child stays put.
    const bool inPlace = next < children_.size() ? children_[next].get() == reference
                                                 : !reference || IndexOfChild(reference) == children_.size();
    if (inPlace) return true;
    std::unique_ptr<TQVXObject> taken = UnlinkChild(child);
    InsertChildBefore(std::move(taken), reference);
    return true;
}

void TQVXObject::ListChildren(std::vector<TQVXObject*>& list, bool clear, const TQVXObject* excluded) const {
    // With clear false the children are added after what the list holds.
    if (clear) list.clear();
    for (const auto& c : children_)
        if (c.get() != excluded) list.push_back(c.get());
}

void TQVXObject::ListChildNames(std::vector<std::pair<std::string, TQVXObject*>>& list, bool clear,
                                const TQVXObject* excluded) const {
    if (clear) list.clear();
    for (const auto& c : children_)
        if (c.get() != excluded) list.emplace_back(c->GetName(), c.get());
}

void TQVXObject::SendNotice(int code, TQVXObject* about, TQVXObject* sender) {
    // Receivers may free objects of the subtree (their own children included), so the receivers are
    // fixed first and each is looked up again through its handle before it is told.
    std::vector<TObjectHandle> receivers;
    std::vector<const TQVXObject*> pending{this};
    // Preorder: children go on the stack reversed, so the first pops first. Example: A with B
    // (holding D) and C is told A, B, D, C.
    while (!pending.empty()) {
        const TQVXObject* o = pending.back();
        pending.pop_back();
        receivers.push_back(o->Handle());
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
            pending.push_back(it->get());
    }
    // A receiver freed by an earlier one comes back null and is skipped; objects added during the
    // pass are not told.
    for (const TObjectHandle& h : receivers)
        if (TQVXObject* o = h.Get()) o->Notice(code, about, sender);
}

// Parent first, then each child's subtree in child order.
void TQVXObject::NotifyLanguageChanged() {
    LanguageChanged();
    for (const auto& c : children_)
        c->NotifyLanguageChanged();
}

// ---- Data records and commands ------------------------------------------------------------------------

TQVXObjectRootData& TQVXObject::RootData() {
    // Made and initialized on first use; later calls return the same record.
    if (!rootData_) {
        rootData_ = std::make_unique<TQVXObjectRootData>(this);
        rootData_->Initialize();
    }
    return *rootData_;
}

void TQVXObject::MakeDeferredCommands() const {
    // Cleared first: the commands are added through AddCommand, which asks again.
    commandsDeferred_ = false;
    // const_cast because counting and listing are const yet must build the commands on the first
    // ask.
    const_cast<TQVXObject*>(this)->CreateDeferredCommands();
}

int TQVXObject::AddCommand(TQVXCommand command) {
    // Deferred commands are made first, so they come before the added one and the returned index
    // stays right.
    if (commandsDeferred_) MakeDeferredCommands();
    Rare().commands.push_back(std::move(command));
    return CommandCount() - 1;
}

const TQVXCommand* TQVXObject::CommandAt(int index) const {
    // In range implies at least one command, so rare_ exists here.
    if (index < 0 || index >= CommandCount()) return nullptr;
    return &rare_->commands[static_cast<size_t>(index)];
}

std::vector<const TQVXCommand*>
TQVXObject::ToolbarCommands(const std::function<bool(const std::string& image)>& shown) const {
    if (commandsDeferred_) MakeDeferredCommands();
    std::vector<const TQVXCommand*> bar;
    bool separator = false;
    const std::vector<TQVXCommand>& commands = RareOrNone().commands;
    // Walks last to first, so the bar is in reverse command order. Commands without image, or
    // refused by shown, are skipped. A separator becomes one null only between two shown commands.
    // Example: A, separator, B, separator gives B, null, A.
    for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
        if (it->IsSeparator()) {
            separator = true;
        } else if (!it->image.empty() && (!shown || shown(it->image))) {
            if (separator && !bar.empty()) bar.push_back(nullptr);
            bar.push_back(&*it);
            separator = false;
        }
    }
    return bar;
}

// ---- Object states ------------------------------------------------------------------------------------

TQVXObjectState& TQVXObject::NewObjectState(IWorkspace* workspace) {
    // The class factory makes the state when there is one. It is stored before Initialize runs, so
    // it is already in the object's list by then.
    std::unique_ptr<TQVXObjectState> state = objectStateFactory_
                                                 ? objectStateFactory_(*this, workspace)
                                                 : std::make_unique<TQVXObjectState>(*this, workspace);
    TQVXObjectState& added = *state;
    Rare().objectStates.push_back(std::move(state));
    added.Initialize();
    return added;
}

TQVXObjectState& TQVXObject::ObjectState(IWorkspace* workspace) {
    // Makes a state when the workspace has none; a null workspace is matched like any other value.
    for (const auto& s : RareOrNone().objectStates)
        if (s->Workspace() == workspace) return *s;
    return NewObjectState(workspace);
}

TQVXObjectState* TQVXObject::ObjectStateAt(int index) const {
    // In range implies the list is not empty, so rare_ exists here.
    if (index < 0 || index >= ObjectStateCount()) return nullptr;
    return rare_->objectStates[static_cast<size_t>(index)].get();
}

void TQVXObject::SyncObjectStates() {
    IWindowManager* windows = ModelServices().windows;
    // Without a window manager the states stay as they are.
    if (!windows) return;
    const std::vector<IWorkspace*> workspaces = windows->Workspaces();
    // Example: states for W1 and W3 with workspaces W1 and W2: W3's is freed, W1's is registered
    // with the project manager, and W2 gets a new state, which this pass does not register.
    if (rare_)
        std::erase_if(rare_->objectStates, [&](const std::unique_ptr<TQVXObjectState>& s) {
            return std::find(workspaces.begin(), workspaces.end(), s->Workspace()) == workspaces.end();
        });
    IProjectManager* projects = ModelServices().projects;
    const size_t kept = RareOrNone().objectStates.size();
    // kept is zero when rare_ is null, so rare_ is only read when it exists.
    for (size_t i = 0; i < kept; ++i)
        if (projects) projects->RegisterObjectState(*rare_->objectStates[i]);
    for (IWorkspace* w : workspaces) {
        const auto& states = RareOrNone().objectStates;
        const bool present =
            std::any_of(states.begin(), states.end(),
                        [w](const std::unique_ptr<TQVXObjectState>& s) { return s->Workspace() == w; });
        if (!present) NewObjectState(w);
    }
}

// ---- Windows ------------------------------------------------------------------------------------------

TQVXWindowState* TQVXObject::CurrentWindowState() const {
    const auto& states = RareOrNone().windowStates;
    // AttachWindow appends, so the current state belongs to the most recently attached window.
    return states.empty() ? nullptr : states.back().get();
}

TQVXWindowState* TQVXObject::WindowStateAt(int index) const {
    if (index < 0 || index >= WindowStateCount()) return nullptr;
    return rare_->windowStates[static_cast<size_t>(index)].get();
}

void TQVXObject::ShowWindow(IWorkspace* workspace) {
    // An open current window comes to the front instead of a second one opening.
    if (TQVXWindowState* current = CurrentWindowState(); current && current->Window()) {
        current->Window()->BringToFront();
        return;
    }
    // The given workspace, else the current one; without a window manager nothing opens.
    if (IWindowManager* windows = ModelServices().windows)
        windows->OpenObjectWindow(*this, workspace ? workspace : windows->CurrentWorkspace());
}

void TQVXObject::CloseWindows(bool forget) {
    std::vector<IObjectWindow*> open;
    // Collected before any window closes, so the loop does not walk windowStates while closing
    // runs.
    for (const auto& s : RareOrNone().windowStates)
        if (s->Window()) open.push_back(s->Window());
    for (IObjectWindow* w : open)
        w->CloseWindow();
    if (forget)
        if (IProjectManager* projects = ModelServices().projects) projects->ForgetObject(*this);
}

void TQVXObject::ApplyLocalChanges() {
    // This object's states come first, then each child's subtree; each state with pending changes
    // is asked about once.
    for (const auto& s : RareOrNone().windowStates) {
        if (!s->HasPendingChanges()) continue;
        if (s->Window()) s->Window()->BringToFront();
        // Without a dialog (headless runs) the changes are kept: nothing the user typed is lost.
        TMsgButton answer = TMsgButton::Yes;
        if (IMessageDialog* dialog = Platform().dialog)
            answer = dialog->Show(GetCaption(), KeyText(mkObjApplyLocalChanges),
                                  Buttons({TMsgButton::Yes, TMsgButton::No}));
        if (answer == TMsgButton::Yes)
            s->ApplyChanges();
        else
            s->DiscardChanges();
    }
    for (const auto& c : children_)
        c->ApplyLocalChanges();
}

TQVXWindowState& TQVXObject::AttachWindow(IObjectWindow& window) {
    std::vector<std::unique_ptr<TQVXWindowState>>& windowStates = Rare().windowStates;
    // A state without a window is reused before a new one is made; only a new state goes through
    // PrepareWindowState and InitState.
    auto it = std::find_if(windowStates.begin(), windowStates.end(),
                           [](const std::unique_ptr<TQVXWindowState>& s) { return !s->Window(); });
    std::unique_ptr<TQVXWindowState> state;
    if (it != windowStates.end()) {
        state = std::move(*it);
        windowStates.erase(it);
    } else {
        state =
            windowStateFactory_ ? windowStateFactory_(&window) : std::make_unique<TQVXWindowState>(&window);
        PrepareWindowState(*state);
        state->InitState();
    }
    state->SetWindow(&window);
    TQVXWindowState& attached = *state;
    // Moved to the end even when reused, so the window just attached becomes current.
    windowStates.push_back(std::move(state)); // the last state is the current one
    if (IProjectManager* projects = ModelServices().projects) projects->RegisterWindowState(*this, attached);
    return attached;
}

void TQVXObject::DetachWindow(IObjectWindow& window) {
    // An object that never had rare parts has no window to detach.
    if (!rare_) return;
    std::vector<std::unique_ptr<TQVXWindowState>>& windowStates = rare_->windowStates;
    auto it = std::find_if(windowStates.begin(), windowStates.end(),
                           [&](const std::unique_ptr<TQVXWindowState>& s) { return s->Window() == &window; });
    if (it == windowStates.end()) return;
    const auto open =
        std::count_if(windowStates.begin(), windowStates.end(),
                      [](const std::unique_ptr<TQVXWindowState>& s) { return s->Window() != nullptr; });
    // Only the last open window exchanges its state and hands it to the project manager to store;
    // the state is erased in every case.
    if (open == 1) {
        (*it)->Exchange(false);
        if (IProjectManager* projects = ModelServices().projects) projects->StoreWindowState(*this, **it);
    }
    windowStates.erase(it);
}

} // namespace qv
