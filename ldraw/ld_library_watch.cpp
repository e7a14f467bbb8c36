// The library's watching of loaded files and material files, the reload of changed ones, the library
// version check and the start-up steps.

#include "app/language.h"
#include "app/online_info.h"
#include "app/platform.h"
#include "app/startup.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ldraw/ld_library.h"
#include "ldraw/ld_log.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace qv {

namespace {

// Asks a Yes/No question and returns true when the user answers Yes; with no dialog installed the
// answer is always Yes, so confirmation settings never block a reload in a program without a
// dialog.
bool Ask(const std::string& text) {
    IMessageDialog* dialog = Platform().dialog;
    if (!dialog) return true;
    return dialog->Show("LDraw", text, Buttons({TMsgButton::Yes, TMsgButton::No})) == TMsgButton::Yes;
}

} // namespace

// One expanded path per configured material entry, in the same order; the entries are resolved
// with the LDraw folder and the material folder from the settings.
std::vector<std::string> TLDLibrary::ExpandedMaterialFiles() const {
    std::vector<std::string> out;
    const TLDMaterialSettings& m = settings_.materials;
    for (const std::string& entry : m.files)
        out.push_back(ExpandMaterialFile(entry, m.ldrawFolder, m.materialFolder));
    return out;
}

void TLDLibrary::StoreMaterialStamps() {
    // Stamps are only kept while a watcher exists and material watching is on, because only the
    // watcher's polls lead to them being compared.
    if (!watcher_ || !settings_.matMonitorChanges) return;
    for (const std::string& f : ExpandedMaterialFiles())
        materialStamps_[f] = FileTime(f);
}

// Drops the old watcher and all change state before anything else, so a restart with both watch
// settings off leaves nothing watched and no countdown running.
void TLDLibrary::RestartMonitoring() {
    watcher_.reset();
    watched_.clear();
    changedFolders_.clear();
    materialStamps_.clear();
    changePending_ = false;
    countdown_ = 0;
    if (!settings_.ldrawMonitorChanges && !settings_.matMonitorChanges) return;
    watcher_ = watcherFactory_();
    if (!watcher_) return;
    // Adding folders runs inside an update, so the watcher is inactive meanwhile and EndUpdate
    // discards whatever it reports for this setup.
    BeginUpdate();
    if (settings_.ldrawMonitorChanges)
        for (const auto& c : contents_)
            if (!c->placeholder_ || !c->diskPath_.empty()) WatchFolder(c->DiskFolder());
    if (settings_.matMonitorChanges)
        for (const std::string& f : ExpandedMaterialFiles()) {
            materialStamps_[f] = FileTime(f);
            WatchFolder(FolderOfPath(f));
        }
    EndUpdate();
}

// Folders are compared case-insensitively, so "C:/LDraw/" and "c:/ldraw/" count as one; a folder
// is recorded only when the watcher accepted it.
void TLDLibrary::WatchFolder(const std::string& folder) {
    if (!watcher_ || folder.empty()) return;
    for (const std::string& w : watched_)
        if (SameText(w, folder)) return;
    // The 64-folder limit is checked before adding, so the 65th distinct folder is logged and
    // skipped.
    if (watched_.size() >= static_cast<size_t>(kMaxWatchedFolders)) {
        LDLogFmt(llWarning, "Too many directories to monitor for changes, ignoring \"%1\".", liNone,
                 {folder});
        return;
    }
    if (watcher_->AddFolder(folder)) watched_.push_back(folder);
}

// Ids start at 1 and are never reused, so removing one listener never removes a later one.
int TLDLibrary::AddUpdateListener(TUpdateListener listener) {
    updateListeners_.emplace_back(++nextListenerId_, std::move(listener));
    return nextListenerId_;
}

void TLDLibrary::RemoveUpdateListener(int id) {
    std::erase_if(updateListeners_, [id](const auto& l) { return l.first == id; });
}

// Updates nest: only the outermost BeginUpdate deactivates the watcher, clears the reload flag and
// tells listeners.
void TLDLibrary::BeginUpdate() {
    if (++suspendCount_ != 1) return;
    if (watcher_) watcher_->SetActive(false);
    reloadedDuringUpdate_ = false;
    // A copy: a listener may remove itself.
    for (const auto& [id, listener] : std::vector(updateListeners_))
        listener(true, false);
}

void TLDLibrary::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes below zero.
    if (suspendCount_ <= 0 || --suspendCount_ > 0) return;
    // The flag is taken and reset in one step, so the next outermost update starts from false.
    const bool reloaded = std::exchange(reloadedDuringUpdate_, false);
    for (const auto& [id, listener] : std::vector(updateListeners_))
        listener(false, reloaded);
    if (watcher_) {
        // What happened while suspended was the program's own doing.
        std::vector<std::string> ownWrites;
        // Events gathered while suspended are polled into a throwaway list before reactivating, so
        // they never reach changedFolders_.
        watcher_->Poll(ownWrites);
        watcher_->SetActive(true);
    }
    if (cacheOpen_) cache_->Flush();
}

void TLDLibrary::PollWatcher() {
    // Nothing is polled during an update; EndUpdate discards that period's events instead.
    if (!watcher_ || suspendCount_ > 0) return;
    std::vector<std::string> changed;
    watcher_->Poll(changed);
    for (const std::string& f : changed) {
        if (std::none_of(changedFolders_.begin(), changedFolders_.end(),
                         [&](const std::string& c) { return SameText(c, f); }))
            changedFolders_.push_back(f);
        changePending_ = true;
    }
}

// Debounce: the first tick that finds a change pending starts a four-tick countdown, and changes
// arriving meanwhile do not restart it. Example: a change polled just before a tick, with 1000 ms
// ticks, is processed about 4 seconds later.
void TLDLibrary::Tick() {
    if (countdown_ > 0) {
        if (--countdown_ == 0) ProcessChanges();
    } else if (changePending_) {
        countdown_ = kCountdownTicks;
    }
}

// Walks from every reloaded content to all contents that refer to it, directly or through others,
// and drops their optimised render data.
void TLDLibrary::RefreshDependants() {
    // Done whatever the cache state: a part drawn from stale optimised data would show the old geometry.
    std::vector<TLDContent*> reloaded;
    for (const auto& c : contents_)
        if (c->reloaded_) reloaded.push_back(c.get());
    if (reloaded.empty()) return;
    reloadedDuringUpdate_ = true;
    // Reverse reference map: for each referenced content, the contents whose refs_ point to it.
    std::unordered_map<TLDContent*, std::vector<TLDContent*>> users;
    for (const auto& c : contents_)
        for (const LDRefRec& r : c->refs_)
            if (r.content) users[r.content].push_back(c.get());
    // Contents in seen are queued at most once, so reference loops cannot make the walk run
    // forever.
    std::unordered_set<TLDContent*> seen(reloaded.begin(), reloaded.end());
    std::vector<TLDContent*> todo = reloaded;
    while (!todo.empty()) {
        TLDContent* c = todo.back();
        todo.pop_back();
        // Reloaded contents themselves are skipped here; only their users carry stale derived
        // data.
        if (!c->reloaded_ && (c->optimised_ || c->cacheHasRenderData_ || c->savedRenderData_)) {
            c->DropOptimised();
            // The stored mesh is as stale as the one in memory: the record is written again without it.
            // With the cache closed the store cannot be touched; the record then no longer counts as
            // current, and the next mesh built for the part rewrites it.
            c->savedInCache_ = c->savedRenderData_ = false;
            if (c->cacheHasRenderData_) {
                c->inCache_ = c->cacheHasRenderData_ = false;
                // If the record cannot be written again it is removed, so the store keeps no stale
                // mesh for the part.
                if (!c->WriteCache()) cache_->Remove(c->CacheKey());
            }
        }
        for (TLDContent* u : users[c])
            if (seen.insert(u).second) todo.push_back(u);
    }
    // Clearing the flags makes a second call with nothing newly reloaded return early.
    for (TLDContent* c : reloaded)
        c->reloaded_ = false;
}

bool TLDLibrary::ProcessLDrawFolder(const std::string& folder, bool& reloadedAny) {
    bool counted = false;
    std::vector<TLDContent*> candidates;
    // Candidates are gathered first, so the reloads below do not run inside the iteration over
    // contents_.
    for (const auto& c : contents_)
        if (!c->IsSubFile() && !c->placeholder_ && c->loaded_ && SameText(c->DiskFolder(), folder))
            candidates.push_back(c.get());
    for (TLDContent* c : candidates) {
        const int64_t now = FileTime(c->diskPath_);
        std::error_code ec;
        const auto size = std::filesystem::file_size(c->diskPath_, ec);
        // The size too: a file replaced with its time kept (cp -p, tar -x) is still another file.
        if (now < 0 || (now == c->fileDate_ && !ec && static_cast<int64_t>(size) == c->fileSize_)) continue;
        counted = true;
        LDLogFmt(llInfo, "File \"%1\" has been changed.", liNone, {c->diskPath_});
        const bool accept = !settings_.ldrawConfirmReload ||
                            Ask(FormatMsg(TextOfKey(mkLDrawFileChangedReload), {c->diskPath_}));
        if (!accept) {
            LDLog(llInfo, "No action has been taken by user demand.");
            continue;
        }
        LDLog(llInfo, "Reloading.", liOpen);
        reloadedAny = true;
        // Each reload has its own update, so listeners rebuild after each accepted file and the
        // cache is flushed each time.
        BeginUpdate();
        c->Reload();
        // The pass list is cleared before cycle reporting, which then starts from the reloaded
        // content and descends everywhere.
        loadedThisPass_.clear();
        ReportCycles({c}, true);
        RefreshDependants();
        EndUpdate();
        LDLogDoneOrFailed(true);
    }
    return counted;
}

bool TLDLibrary::ProcessMaterialFolder(const std::string& folder, bool& accepted) {
    bool counted = false;
    for (auto& [file, stamp] : materialStamps_) {
        // After one acceptance the remaining files are not checked: one material reload covers
        // them all.
        if (accepted) break;
        if (!SameText(FolderOfPath(file), folder)) continue;
        const int64_t now = FileTime(file);
        if (now == stamp) continue;
        counted = true;
        LDLogFmt(llInfo, "Material file \"%1\" has been changed.", liNone, {file});
        accepted =
            !settings_.matConfirmReload || Ask(FormatMsg(TextOfKey(mkMaterialFileChangedReload), {file}));
        LDLog(llInfo, accepted ? "All material will be reloaded in a moment."
                               : "No action has been taken by user demand.");
    }
    return counted;
}

void TLDLibrary::ProcessChanges() {
    // Returns at once if a pass is already running, so nested calls do not process the same
    // folders twice.
    if (processing_) return;
    processing_ = true;
    std::vector<std::string> folders;
    // Swapping takes the current folders; folders polled during this pass wait for the next
    // countdown.
    folders.swap(changedFolders_);
    changePending_ = false;
    bool reloadedAny = false, materialAccepted = false;
    for (const std::string& folder : folders) {
        LDLogFmt(llInfo, "Change in directory \"%1\" detected, checking dependencies.", liOpen,
                 {UpperCase(folder)});
        index_.Invalidate(folder); // files may have come or gone
        bool counted = false;
        if (settings_.ldrawMonitorChanges) counted |= ProcessLDrawFolder(folder, reloadedAny);
        if (settings_.matMonitorChanges) counted |= ProcessMaterialFolder(folder, materialAccepted);
        LDLog(llInfo, counted ? "Done." : "No dependencies are affected.", liClose);
    }
    // Materials reload once, after every folder was checked, however many material files changed.
    if (materialAccepted) ReloadMaterials();
    processing_ = false;
}

void TLDLibrary::CheckLibraryVersion(IUrlOpener* opener) {
    if (!settings_.checkVersion || settings_.ldrawDir.empty()) return;
    const std::string models = index_.FindFolder(settings_.ldrawDir, "models");
    if (models.empty()) return;
    int best = 0;
    for (const auto& [folded, real] : index_.FilesOf(models)) {
        // Only names at least 10 characters long that start with "note" and end with "ca.txt"
        // (case-folded) are considered; characters 4 to 7 of the real name, trimmed, must be four
        // digits.
        if (folded.size() < 10 || folded.compare(0, 4, "note") != 0 ||
            folded.compare(folded.size() - 6, 6, "ca.txt") != 0)
            continue;
        const std::string digits = Trim(real.substr(4, 4));
        if (digits.size() != 4 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Example: digits "0512" give 0*120 + 5*12 + 1*10 + 2 = 72, and the message then shows
        // "06-00".
        const int v =
            (digits[0] - '0') * 120 + (digits[1] - '0') * 12 + (digits[2] - '0') * 10 + (digits[3] - '0');
        best = std::max(best, v);
    }
    // No question is asked when no file qualified or the largest value is 123 or more.
    if (best <= 0 || best >= 123) return;
    const std::string age = ZeroPadInt(best / 12, 2) + "-" + ZeroPadInt(best % 12, 2);
    if (Ask(FormatMsg(TextOfKey(mkYourLDrawLibIsOldDownloadNew), {age})) && opener)
        opener->Open(kDownloadPage);
}

void RegisterLDrawSteps(TApplicationSpine& spine, TLDLibrary*& slot, IUrlOpener* opener,
                        TLDLibrary::TSettingsSource settings) {
    // The slot is captured by reference; any library already in it is deleted before the new one
    // is made.
    spine.SetStep(TStartStep::CreateLDLibrary, [&slot, settings] {
        delete slot;
        slot = new TLDLibrary(settings);
        slot->ApplyCacheSetting();
        return true;
    });
    spine.SetStep(TFreeStep::Library, [&slot] {
        delete slot;
        slot = nullptr;
    });
    // Start-up creates the library before the workspaces start.
    spine.SetStep(TWorkspaceStep::LDrawLibrary, [&slot, opener] {
        // Assumes the create step already filled the slot.
        TLDLibrary& library = *slot;
        library.RebuildSearchFolders();
        library.ReloadMaterials();
        library.CheckLibraryVersion(opener);
    });
}

} // namespace qv
