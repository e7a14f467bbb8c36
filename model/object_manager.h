#pragma once
// The object manager owns the root of the object tree and its fixed top-level nodes, and decouples
// changes of objects from their display: callers record what changed, and one deferred message
// applies every pending update once control is back in the main loop. The same deferred path carries
// deletions (an object cannot free itself from inside its own command handler), package closing, the
// LDraw reload and the display of errors collected by validation code.
//
// Deferred work never follows a pointer to a freed object. The manager keeps its own queue of
// (code, object handle) entries and posts one dispatcher call per entry; entries for an object that
// is forgotten, or lies in a subtree that is dropped (a package being closed), are removed at once,
// and at dispatch the handle is looked up again, so an object freed meanwhile is never touched.

#include "model/deferred_codes.h"
#include "model/managers.h"
#include "model/model_services.h"
#include "model/object_handle.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TQVXObject;
struct TQVXClassInfo;
class TRootObj;
class TToolsObj;
class TLogObject;
class TInputDevices;
class TLibraryObj;
class TProjectObj;

class TObjectManager : public IObjectManager {
public:
    // Carries out one deferred code for a living object (none for codes without one).
    using TDeferredHandler = std::function<void(TQVXObject* object)>;
    // Creates a package container (library or project group) as the last child of `parent`.
    using TContainerFactory = std::function<TQVXObject*(TQVXObject& parent, bool library)>;

    // Builds the fixed tree. `containers` (when given) adds the two package containers. The manager
    // enters itself in the run's `managers` (which must outlive it) and hands them to the tree's root;
    // made without them it keeps a record of its own, where it is the only manager.
    explicit TObjectManager(TContainerFactory containers = {});
    explicit TObjectManager(TManagers& managers, TContainerFactory containers = {});
    ~TObjectManager() override;
    TObjectManager(const TObjectManager&) = delete;
    TObjectManager& operator=(const TObjectManager&) = delete;

    TManagers& Managers() const { return managers_; }

    // ---- The tree ----
    TRootObj& Root() const { return *root_; }
    TToolsObj& Tools() const { return *tools_; }
    TLogObject& LogObject() const { return *log_; }
    TInputDevices& InputDevices() const { return *inputDevices_; }
    TLibraryObj& Library() const { return *library_; }
    TProjectObj& Project() const { return *project_; }
    // The library or project package container; none until the package containers exist.
    TQVXObject* PackageGroup(bool library) const;
    // The suggestion database's node, which its manager hangs below the library.
    TQVXObject* SuggestionDB() const { return suggestionDB_.Get(); }
    void SetSuggestionDB(TQVXObject* node) { suggestionDB_ = TObjectHandle(node); }

    // Depth first, children in order: the first object whose GetId equals `id` exactly.
    TQVXObject* FindObjectById(const std::string& id) const;
    // Every object of `info`'s class (or derived) in the library packages and, unless `context` lies
    // in a library package, in the project packages, each with its GetFullName (when `fullName` is
    // given; GetPath otherwise).
    void ListItemsOfClass(std::vector<std::pair<std::string, TQVXObject*>>& list, const TQVXClassInfo& info,
                          const TQVXObject* context,
                          const std::function<std::string(const TQVXObject&)>& fullName = {}) const;

    void SyncAllObjectStates();
    void ExchangeAllWindowStates(bool loading);
    // Registers every object state again (a new or loaded project) and asks for a tree rebuild.
    void RebuildTree();
    // Every workspace drops the object, the project manager its bookmarks, and this manager every
    // deferred entry and recorded update of the object and of everything below it.
    void ForgetObject(TQVXObject& object);
    // Drops deferred entries and recorded updates for `subtree` and everything below it (a package
    // about to be closed), without telling anyone else.
    void DropDeferredFor(const TQVXObject& subtree);
    // Tells every object of `scope` (the whole tree when none) that `object` is going away, through a
    // notice with `code`, so that references to it are cleared.
    void BroadcastRemoval(int code, TQVXObject* object, TQVXObject* scope = nullptr,
                          TQVXObject* further = nullptr);
    void LanguageChanged();
    // An item the user asked for has been added: every workspace's tree shows it, and the tree of
    // `workspace` (the one the command came from) selects it with its branch opened.
    void ItemAdded(TQVXObject& item, IWorkspace* workspace);

    // ---- Updates ----
    // IObjectManager
    void RequestUpdate(TQVXObject& object, unsigned flags) override;
    void ReportError(IErrorReceiver* receiver, const std::string& text) override;

    // Accumulates the flags and posts one update message unless one is pending. Flag 2 needs an
    // object; flag 4 also records the workspace; a second flag 8 while one is pending becomes flag 1.
    void RequestUpdate(unsigned flags, TQVXObject* object = nullptr, IWorkspace* workspace = nullptr);
    // Accumulates as RequestUpdate and applies at once.
    void UpdateNow(unsigned flags, TQVXObject* object = nullptr);
    void ProcessUpdates();
    unsigned PendingFlags() const { return flags_; }
    bool UpdatePending() const { return pending_; }

    // ---- Deferred messages ----
    void PostCode(int code, TQVXObject* object = nullptr);
    // Code 0: closes the window later, unless it has closed (or its object is gone) by then.
    void PostCloseWindow(TQVXObject& object, IObjectWindow& window);
    // Installs the handler of a code (package closing, LDraw reload, deletions by their container).
    // Deletion codes without a handler free the object through its parent.
    void SetDeferredHandler(int code, TDeferredHandler handler);
    // Entries posted and not yet dispatched or dropped.
    size_t QueuedCount() const { return queue_.size(); }

    // Adds the text unless the same text is already queued for the same owner, and posts code 28.
    // The receiver only tells the queued errors apart; it is never called.
    void QueueError(const IErrorReceiver* owner, const std::string& text);
    size_t QueuedErrorCount() const { return errors_.size(); }

    // After this no deferred message is acted upon (the main window is closing).
    void SetClosing() { closing_ = true; }
    bool Closing() const { return closing_; }

private:
    struct TEntry {
        int code;
        TObjectHandle object;
        IObjectWindow* window; // code 0 only; checked against the object's windows before use
    };
    struct TError {
        const IErrorReceiver* owner;
        std::string text;
    };

    void Accumulate(unsigned flags, TQVXObject* object, IWorkspace* workspace);
    void ApplyTo(IWorkspace& workspace);
    void Post(TEntry entry);
    void Dispatch(uint64_t serial);
    void Execute(const TEntry& entry);
    void ShowErrors();
    void ClearRecorded();

    TManagers own_;
    TManagers& managers_;
    std::unique_ptr<TRootObj> root_;
    TToolsObj* tools_ = nullptr;
    TLogObject* log_ = nullptr;
    TInputDevices* inputDevices_ = nullptr;
    TLibraryObj* library_ = nullptr;
    TProjectObj* project_ = nullptr;
    TObjectHandle libraryPackages_, projectPackages_, suggestionDB_;

    bool closing_ = false;
    bool pending_ = false;
    bool showingErrors_ = false;
    unsigned flags_ = 0;
    std::vector<TObjectHandle> changed_;
    TObjectHandle selectObject_, refreshObject_;
    IWorkspace* selectWorkspace_ = nullptr;

    std::map<uint64_t, TEntry> queue_;
    uint64_t nextSerial_ = 1;
    std::map<int, TDeferredHandler> handlers_;
    std::vector<TError> errors_;
    // Dispatcher calls hold this weakly, so a call that outlives the manager does nothing.
    std::shared_ptr<TObjectManager*> self_;
};

// Creates the run's manager in `managers` and installs it into the model services; frees and removes it.
void CreateObjectManager(TManagers& managers, TObjectManager::TContainerFactory containers = {});
void FreeObjectManager(TManagers& managers);

} // namespace qv
