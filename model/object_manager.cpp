/*
 * Builds the fixed object tree and keeps two deferred paths for it. Update requests are merged by
 * Accumulate into flags_, changed_ and the select and refresh handles, and a single
 * dcProcessUpdates message applies them to every workspace in ProcessUpdates. Other deferred work
 * goes into queue_ under a rising serial number, and each dispatcher call carries only that serial
 * and a weak pointer to self_. Dispatch takes the entry out of the queue, and Execute resolves its
 * handle again before running a built-in code, an installed handler or the default deletion.
 * ForgetObject and DropDeferredFor remove queued entries and recorded requests for a subtree.
 */
#include "model/object_manager.h"

#include "app/message_keys.h"
#include "app/platform.h"
#include "model/object_data.h"
#include "model/object_states.h"
#include "model/project_manager.h"
#include "model/tree_nodes.h"
#include "model/workspace_link.h"

#include <algorithm>

namespace qv {

// A function-local static, so the run has one set of links, built on the first call.
TManagerLinks& ManagerLinks() {
    static TManagerLinks links;
    return links;
}

namespace {

// Pre-order: f sees a parent before its children. The recursion is as deep as the tree.
template <class F> void ForEachObject(TQVXObject& object, const F& f) {
    f(object);
    for (int i = 0; i < object.ChildCount(); ++i)
        ForEachObject(*object.ChildAt(i), f);
}

// The object itself or anything below it; a freed object counts as inside (it is gone either way).
bool InSubtree(const TObjectHandle& handle, const TQVXObject& subtree) {
    const TQVXObject* o = handle.Get();
    // A handle with id 0 never named an object, so it lies in no subtree. A nonzero id with no
    // living object means the object was freed, so it counts as inside and its entry gets dropped.
    if (!o) return handle.Id() != 0;
    return o == &subtree || o->IsDescendantOf(&subtree);
}

} // namespace

// ---- Construction ---------------------------------------------------------------------------------------

TObjectManager::TObjectManager(TContainerFactory containers) : TObjectManager(own_, std::move(containers)) {}

// managers_ binds either to the caller's record or, through the delegating constructor, to own_.
TObjectManager::TObjectManager(TManagers& managers, TContainerFactory containers)
    : managers_(managers), self_(std::make_shared<TObjectManager*>(this)) {
    // The manager enters itself before the tree is built, and the root gets the managers before
    // any child is added.
    managers_.objects = this;
    root_ = TQVXObject::Create<TRootObj>();
    root_->SetManagers(&managers_);
    tools_ = &root_->AddChild<TToolsObj>();
    log_ = &tools_->AddChild<TLogObject>();
    inputDevices_ = &root_->AddChild<TInputDevices>();
    library_ = &root_->AddChild<TLibraryObj>();
    project_ = &root_->AddChild<TProjectObj>();
    // Without a factory both package handles stay empty, and PackageGroup gives null for either
    // side.
    if (containers) {
        libraryPackages_ = TObjectHandle(containers(*library_, true));
        projectPackages_ = TObjectHandle(containers(*project_, false));
    }
}

TObjectManager::~TObjectManager() {
    // The tree goes first, while the lists are still there for anything it tells on the way out.
    closing_ = true;
    // Dropping self_ makes every dispatcher call still in flight find nothing to lock, so it does
    // nothing.
    self_.reset();
    queue_.clear();
    root_.reset();
    // Each slot is cleared only while it still points at this manager, so a newer manager stays
    // registered.
    if (ModelServices().objects == this) ModelServices().objects = nullptr;
    if (managers_.objects == this) managers_.objects = nullptr;
}

void CreateObjectManager(TManagers& managers, TObjectManager::TContainerFactory containers) {
    // The old manager is destroyed first, which clears its slots. The new one's constructor then
    // fills managers.objects.
    FreeObjectManager(managers);
    ModelServices().objects = new TObjectManager(managers, std::move(containers));
}

void FreeObjectManager(TManagers& managers) {
    delete managers.objects; // clears its slot and the service slot itself
}

// ---- The tree -------------------------------------------------------------------------------------------

TQVXObject* TObjectManager::PackageGroup(bool library) const {
    return library ? libraryPackages_.Get() : projectPackages_.Get();
}

TQVXObject* TObjectManager::FindObjectById(const std::string& id) const {
    // An explicit stack. Children are pushed last to first, so the first child is popped next and
    // the order matches a recursive depth-first walk. For example, with root children A and B, B
    // is pushed first and A is visited first.
    std::vector<TQVXObject*> pending{root_.get()};
    while (!pending.empty()) {
        TQVXObject* o = pending.back();
        pending.pop_back();
        if (o->GetId() == id) return o;
        for (int i = o->ChildCount() - 1; i >= 0; --i)
            pending.push_back(o->ChildAt(i));
    }
    return nullptr;
}

void TObjectManager::ListItemsOfClass(std::vector<std::pair<std::string, TQVXObject*>>& list,
                                      const TQVXClassInfo& info, const TQVXObject* context,
                                      const std::function<std::string(const TQVXObject&)>& fullName) const {
    TQVXObject* lib = libraryPackages_.Get();
    TQVXObject* prj = projectPackages_.Get();
    const bool inLibrary = context && lib && context->IsDescendantOf(lib);
    // When the context lies in a library package, the project group is replaced by null and
    // skipped.
    for (TQVXObject* group : {lib, inLibrary ? nullptr : prj}) {
        if (!group) continue;
        for (int i = 0; i < group->ChildCount(); ++i)
            ForEachObject(*group->ChildAt(i), [&](TQVXObject& o) {
                // The package itself is left out; only objects below each package are listed.
                if (&o != group->ChildAt(i) && o.IsA(info))
                    list.emplace_back(fullName ? fullName(o) : o.GetPath(), &o);
            });
    }
}

void TObjectManager::SyncAllObjectStates() {
    ForEachObject(*root_, [](TQVXObject& o) { o.SyncObjectStates(); });
}

void TObjectManager::ExchangeAllWindowStates(bool loading) {
    ForEachObject(*root_, [loading](TQVXObject& o) {
        for (int i = 0; i < o.WindowStateCount(); ++i)
            o.WindowStateAt(i)->Exchange(loading);
    });
}

void TObjectManager::RebuildTree() {
    SyncAllObjectStates();
    RequestUpdate(ufRebuildTree);
}

void TObjectManager::ForgetObject(TQVXObject& object) {
    if (IWorkspaceManager* wm = ManagerLinks().workspaces)
        if (IWindowManager* windows = ModelServices().windows)
            for (IWorkspace* w : windows->Workspaces())
                if (w) wm->ForgetObject(*w, object);
    // Without a project there are no bookmarks to clear.
    if (managers_.projects) managers_.projects->ClearBookmarksOf(object);
    DropDeferredFor(object);
}

void TObjectManager::DropDeferredFor(const TQVXObject& subtree) {
    // queue_ maps a serial to its entry, so entry.second is the queued TEntry.
    std::erase_if(queue_, [&](const auto& entry) { return InSubtree(entry.second.object, subtree); });
    std::erase_if(changed_, [&](const TObjectHandle& h) { return InSubtree(h, subtree); });
    // selectWorkspace_ is left as it is; without a select handle it has no effect.
    if (InSubtree(selectObject_, subtree)) selectObject_.Reset();
    if (InSubtree(refreshObject_, subtree)) refreshObject_.Reset();
}

void TObjectManager::BroadcastRemoval(int code, TQVXObject* object, TQVXObject* scope, TQVXObject* further) {
    (scope ? scope : root_.get())->SendNotice(code, object, further);
}

void TObjectManager::ItemAdded(TQVXObject& item, IWorkspace* workspace) {
    RequestUpdate(ufRebuildTree);
    RequestUpdate(ufSelectObject, &item, workspace);
}

void TObjectManager::LanguageChanged() {
    root_->NotifyLanguageChanged();
}

// ---- Updates --------------------------------------------------------------------------------------------

void TObjectManager::RequestUpdate(TQVXObject& object, unsigned flags) {
    RequestUpdate(flags, &object, nullptr);
}

void TObjectManager::ReportError(IErrorReceiver* receiver, const std::string& text) {
    QueueError(receiver, text);
}

void TObjectManager::Accumulate(unsigned flags, TQVXObject* object, IWorkspace* workspace) {
    // Flags that need an object are removed when none is given, so a null object records nothing
    // for them.
    if (!object) flags &= ~(ufObjectsChanged | ufSelectObject | ufTreeEntry);
    if (flags & ufObjectsChanged) {
        const TObjectHandle h(object);
        // Handles compare by id, so an object is recorded only once.
        if (std::find(changed_.begin(), changed_.end(), h) == changed_.end()) changed_.push_back(h);
    }
    if (flags & ufSelectObject) {
        selectObject_ = TObjectHandle(object);
        selectWorkspace_ = workspace;
    }
    if (flags & ufTreeEntry) {
        // Two entry refreshes before the message is handled cost more than one rebuild.
        if (flags_ & ufTreeEntry)
            flags |= ufRebuildTree;
        else
            refreshObject_ = TObjectHandle(object);
    }
    flags_ |= flags;
}

void TObjectManager::RequestUpdate(unsigned flags, TQVXObject* object, IWorkspace* workspace) {
    Accumulate(flags, object, workspace);
    // pending_ keeps this to one message. If nothing was recorded (for example only object flags
    // with a null object), nothing is posted.
    if (flags_ == 0 || pending_) return;
    pending_ = true;
    PostCode(dcProcessUpdates);
}

void TObjectManager::UpdateNow(unsigned flags, TQVXObject* object) {
    Accumulate(flags, object, nullptr);
    // A message posted earlier then finds flags_ at 0 and only clears pending_.
    ProcessUpdates();
}

void TObjectManager::ClearRecorded() {
    flags_ = 0;
    pending_ = false;
    changed_.clear();
    selectObject_.Reset();
    refreshObject_.Reset();
    selectWorkspace_ = nullptr;
}

void TObjectManager::ProcessUpdates() {
    if (flags_ == 0) {
        pending_ = false;
        return;
    }
    // A rebuild already shows every entry, so the single-entry refresh is dropped.
    if (flags_ & ufRebuildTree) flags_ &= ~ufTreeEntry;
    // The requests are taken first: applying them may record new ones, which then get a message of
    // their own instead of being cleared unseen.
    const unsigned flags = flags_;
    const std::vector<TObjectHandle> changed = changed_;
    const TObjectHandle select = selectObject_, refresh = refreshObject_;
    IWorkspace* selectWorkspace = selectWorkspace_;
    // Cleared before the workspaces are touched, so requests made during the calls below start a
    // fresh message.
    ClearRecorded();

    IWorkspaceManager* wm = ManagerLinks().workspaces;
    IWindowManager* windows = ModelServices().windows;
    // Without a workspace manager or windows, the requests taken above are discarded.
    if (!wm || !windows) return;
    for (IWorkspace* w : windows->Workspaces()) {
        if (!w) continue;
        if (flags & ufEndInspectorEdit) wm->EndInspectorEdit(*w);
        if (flags & ufRebuildTree) wm->RebuildTree(*w);
        if (flags & ufTreeEntry)
            if (TQVXObject* o = refresh.Get()) wm->RefreshTreeEntry(*w, *o);
        // Only the workspace that asked selects, and only when the object is not already current.
        if ((flags & ufSelectObject) && w == selectWorkspace)
            if (TQVXObject* o = select.Get(); o && wm->CurrentObject(*w) != o) wm->SelectObject(*w, *o);
        // A workspace whose inspector was fully re-read for a changed object is not re-read again
        // for live values.
        bool reRead = false;
        if (flags & ufObjectsChanged) {
            TQVXObject* current = wm->CurrentObject(*w);
            if (current &&
                std::find(changed.begin(), changed.end(), TObjectHandle(current)) != changed.end()) {
                wm->ReReadInspector(*w, true);
                reRead = true;
            }
        }
        if ((flags & ufLiveValues) && !reRead)
            if (TQVXObject* current = wm->CurrentObject(*w); current && current->LiveValues())
                wm->ReReadInspector(*w, false);
    }
}

// ---- Deferred messages ----------------------------------------------------------------------------------

void TObjectManager::PostCode(int code, TQVXObject* object) {
    Post({code, TObjectHandle(object), nullptr});
}

void TObjectManager::PostCloseWindow(TQVXObject& object, IObjectWindow& window) {
    Post({dcCloseWindow, TObjectHandle(&object), &window});
}

void TObjectManager::SetDeferredHandler(int code, TDeferredHandler handler) {
    // An empty handler removes the code's entry, and that code falls back to the default path.
    if (handler)
        handlers_[code] = std::move(handler);
    else
        handlers_.erase(code);
}

void TObjectManager::Post(TEntry entry) {
    if (closing_) return;
    // Serials start at 1 and only grow, so a dispatcher call finds only its own entry and never a
    // later one.
    const uint64_t serial = nextSerial_++;
    queue_.emplace(serial, std::move(entry));
    // Without a main loop (nothing installed) the entry waits in the queue.
    if (IDispatcher* d = Platform().dispatcher)
        d->Post([weak = std::weak_ptr<TObjectManager*>(self_), serial] {
            if (const std::shared_ptr<TObjectManager*> self = weak.lock()) (*self)->Dispatch(serial);
        });
}

void TObjectManager::Dispatch(uint64_t serial) {
    const auto it = queue_.find(serial);
    if (it == queue_.end()) return; // dropped meanwhile
    // The entry is moved out and erased before Execute, so a handler that posts or drops entries
    // cannot disturb it.
    const TEntry entry = std::move(it->second);
    queue_.erase(it);
    // Checked after the erase, so while closing the entry still leaves the queue.
    if (closing_) return;
    Execute(entry);
}

void TObjectManager::Execute(const TEntry& entry) {
    TQVXObject* object = entry.object.Get();
    // An entry that named an object whose object is gone is dropped, never followed.
    if (entry.object.Id() != 0 && !object) return;
    switch (entry.code) {
    case dcProcessUpdates:
        ProcessUpdates();
        return;
    case dcShowErrors:
        ShowErrors();
        return;
    case dcCloseWindow: {
        IWorkspaceManager* wm = ManagerLinks().workspaces;
        if (!object || !entry.window || !wm) return;
        // The stored window pointer is used only if it is still one of the object's window states.
        for (int i = 0; i < object->WindowStateCount(); ++i)
            if (object->WindowStateAt(i)->Window() == entry.window) {
                wm->CloseObjectWindow(*entry.window);
                return;
            }
        return;
    }
    default:
        break;
    }
    // Built-in codes return above, so an installed handler never sees them.
    if (const auto h = handlers_.find(entry.code); h != handlers_.end()) {
        h->second(object);
        return;
    }
    // A deletion nobody took over: the item leaves its container, which frees it.
    if (IsDeletionCode(entry.code) && object && object->Parent()) {
        // ForgetObject runs while the object is still alive, so the subtree test can walk its
        // parents and drop its entries and those of its descendants before DeleteChild.
        ForgetObject(*object);
        TQVXObject* parent = object->Parent();
        parent->DeleteChild(object);
        RequestUpdate(ufRebuildTree);
    }
}

void TObjectManager::QueueError(const IErrorReceiver* owner, const std::string& text) {
    // Duplicates are matched by owner pointer and text together.
    const bool queued = std::any_of(errors_.begin(), errors_.end(),
                                    [&](const TError& e) { return e.owner == owner && e.text == text; });
    if (!queued) errors_.push_back({owner, text});
    // Each call posts a message, even for a duplicate; later messages find the list empty and show
    // nothing.
    PostCode(dcShowErrors);
}

void TObjectManager::ShowErrors() {
    // ShowNotice may run the main loop and dispatch another dcShowErrors. That nested call returns
    // here, and the outer loop shows what was queued meanwhile.
    if (showingErrors_) return;
    showingErrors_ = true;
    // Errors queued while one is shown (the dialog runs the main loop) are shown in the same pass.
    while (!errors_.empty()) {
        // The text is copied and the entry erased before the notice, so errors queued during it
        // are appended behind it.
        const std::string text = errors_.front().text;
        errors_.erase(errors_.begin());
        ShowNotice(KeyText(mkMessage), text);
    }
    showingErrors_ = false;
}

} // namespace qv
