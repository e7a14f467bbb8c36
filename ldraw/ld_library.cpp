/*
 * Owns every loaded content, indexes them by normalised path, and loads referenced files from a
 * work list instead of recursively. GetContent opens a load pass: it brackets the work in
 * BeginUpdate/EndUpdate and a cache batch and counts nesting in loadDepth_. When the outermost
 * call ends, EndLoadPass checks the contents created during the pass for reference loops.
 * ResolveFile picks a folder for each reference (current container's sub-files, then the
 * referrer's folder, then the search folders), and LoadReference registers the content and queues
 * it in pending_ for LoadPending. The rest handles settings, missing-file notices, material
 * listeners and the cache file.
 */
#include "ldraw/ld_library.h"

#include "app/language.h"
#include "app/platform.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ldraw/ld_log.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace qv {

namespace {

// The key of a content: its normalised path, so "./a.ldr" and "s/../a.ldr" meet "a.ldr". A sub-file's
// name is normalised on its own: it never climbs out of its container.
std::string ContentKey(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '?') return NormalizeLDrawName(folder) + NormalizeLDrawName(name);
    return NormalizeLDrawName(folder + name);
}

// `path` lies inside `folder` (both compared in their normal form).
bool PathInside(const std::string& path, const std::string& folder) {
    std::string f = NormalizeLDrawName(folder);
    // An empty folder contains nothing, so an empty base never admits a path.
    if (f.empty()) return false;
    if (f.back() != '/') f += '/';
    const std::string p = NormalizeLDrawName(path);
    // The added '/' stops "a/b" from containing "a/bc/x", and the strict size check means a folder
    // does not lie inside itself.
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0;
}

} // namespace

// ---- Settings ----

TLDLibrarySettings TLDLibrarySettings::FromConfig(const TConfig& config) {
    TLDLibrarySettings s;
    s.ldrawDir = WithSeparator(config.ldrawDir);
    s.ldrawValid = config.LDrawDirValid();
    s.searchFolders = config.LDrawSearchFolders();
    s.enableCaching = config.enableCaching;
    s.cacheFile = config.LDrawCacheFile();
    s.verbose = config.verboseLDraw;
    s.ldrawMonitorChanges = config.ldrawMonitorChanges;
    s.ldrawConfirmReload = config.ldrawConfirmReload;
    s.checkVersion = config.checkVersion;
    s.matMonitorChanges = config.matMonitorChanges;
    s.matConfirmReload = config.matConfirmReload;
    TLDMaterialSettings& m = s.materials;
    m.materialFolder = config.MaterialFolder();
    m.ldrawFolder = s.ldrawDir;
    // An empty list in the config leaves `m.files` as TLDMaterialSettings starts it.
    if (!config.materialFiles.empty()) m.files = config.materialFiles;
    m.calcTransparent = config.calcTransparent;
    m.calcDithered = config.calcDithered;
    m.calcTransparentDonor = config.calcTransparentDonor;
    m.calcDitheredDonor = config.calcDitheredDonor;
    m.nr16Color = config.nr16Color;
    m.nrUnknownColor = config.nrUnknownColor;
    return s;
}

TLDLibrarySettings TLDLibrarySettings::Headless() {
    // Caching and folder monitoring are off; the constructor uses these settings when no source is
    // given.
    TLDLibrarySettings s;
    s.enableCaching = false;
    s.ldrawMonitorChanges = s.matMonitorChanges = false;
    return s;
}

// ---- Life ----

TLDLibrary::TLDLibrary(TSettingsSource settings, std::unique_ptr<ILDCacheStore> cache,
                       TWatcherFactory watcherFactory)
    : source_(settings ? std::move(settings) : TSettingsSource(&TLDLibrarySettings::Headless)),
      cache_(cache ? std::move(cache) : CreateDefaultCacheStore()),
      watcherFactory_(watcherFactory ? std::move(watcherFactory) : TWatcherFactory(&CreateFolderWatcher)) {
    settings_ = source_();
    RestartMonitoring();
    if (ITimerService* timers = Platform().timers) {
        // Timer callbacks hold a weak copy of alive_. The destructor resets alive_ before stopping
        // the timers, so a callback that still runs afterwards does nothing.
        std::weak_ptr<int> alive = alive_;
        tickTimer_ = timers->Start(kTickMs, [this, alive] {
            if (!alive.expired()) Tick();
        });
        pollTimer_ = timers->Start(kPollMs, [this, alive] {
            if (!alive.expired()) PollWatcher();
        });
    }
}

TLDLibrary::~TLDLibrary() {
    alive_.reset();
    if (ITimerService* timers = Platform().timers) {
        if (tickTimer_) timers->Stop(tickTimer_);
        if (pollTimer_) timers->Stop(pollTimer_);
    }
    watcher_.reset();
    // The cache is closed while cache_ still exists and is released only at the end; the indexes
    // are cleared before contents_ destroys the contents they point to.
    CloseCache();
    byKey_.clear();
    containers_.clear();
    contents_.clear();
    cache_.reset();
}

void TLDLibrary::RefreshSettings() {
    settings_ = source_();
}

void TLDLibrary::RebuildSearchFolders() {
    // Search folders come from the settings source, so reading the settings again is the whole
    // rebuild.
    RefreshSettings();
}

// ---- Contents ----

TLDContent* TLDLibrary::NewContent(TLDContent* parent) {
    contents_.push_back(std::make_unique<TLDContent>(*this, parent));
    // Every new content is also recorded for the current load pass, so EndLoadPass checks it for
    // loops.
    loadedThisPass_.push_back(contents_.back().get());
    return contents_.back().get();
}

void TLDLibrary::FreeContent(TLDContent* content) {
    auto key = byKey_.find(ContentKey(content->folder_, content->name_));
    // The key is dropped only when it maps to this very content, since another content may own the
    // same key.
    if (key != byKey_.end() && key->second == content) byKey_.erase(key);
    std::erase(loadedThisPass_, content);
    std::erase(containers_, content);
    // Blanked, not erased: the work list may be being read.
    std::replace(pending_.begin(), pending_.end(), content, static_cast<TLDContent*>(nullptr));
    for (auto it = contents_.rbegin(); it != contents_.rend(); ++it) {
        if (it->get() != content) continue;
        // Searched from the back; `std::next(it).base()` is the forward iterator to the same
        // element.
        contents_.erase(std::next(it).base());
        break;
    }
}

void TLDLibrary::Register(TLDContent* content) {
    // `emplace` keeps an existing entry, so a second content with the same key stays out of the
    // index.
    byKey_.emplace(ContentKey(content->folder_, content->name_), content);
}

TLDContent* TLDLibrary::FindContent(const std::string& folder, const std::string& name) const {
    auto it = byKey_.find(ContentKey(folder, name));
    return it == byKey_.end() ? nullptr : it->second;
}

TLDContent* TLDLibrary::CreatePlaceholder(const std::string& folder, const std::string& name) {
    TLDContent* c = NewContent(nullptr);
    c->folder_ = folder;
    c->name_ = name;
    c->placeholder_ = true;
    Register(c);
    // For a sub-file, the folder is the container path followed by '?', so the watched folder is
    // the one holding the container file. Otherwise it is the folder of the file itself.
    WatchFolder(c->IsSubFile() ? FolderOfPath(folder.substr(0, folder.size() - 1))
                               : FolderOfPath(folder + NormalizeSeparators(name)));
    return c;
}

TLDContent* TLDLibrary::GetContent(const std::string& pathIn) {
    BeginUpdate();
    // One hold of the cache for the whole load, not one per record.
    cache_->BeginBatch();
    // loadDepth_ counts nested GetContent calls; only the outermost one ends the load pass.
    ++loadDepth_;
    std::string file = pathIn, sub;
    // "file?sub" asks for the sub-file `sub` of the multi-part file `file`.
    if (const size_t q = pathIn.find('?'); q != std::string::npos) {
        file = pathIn.substr(0, q);
        sub = pathIn.substr(q + 1);
    }
    file = MakeAbsolute({}, NormalizeSeparators(file));
    const std::string folder = FolderOfPath(file), name = file.substr(folder.size());
    TLDContent* c = FindContent(folder, name);
    if (c) {
        // A known placeholder is loaded now; any known content then gets its dependants refreshed.
        if (c->placeholder_) c->EnsureLoaded();
        RefreshDependants();
    } else {
        c = NewContent(nullptr);
        // The on-disk path comes from the file index when the index has it, otherwise it is the
        // path as asked.
        c->diskPath_ = index_.FindFile(folder, name);
        if (c->diskPath_.empty()) c->diskPath_ = file;
        // A content that fails to load is freed at once and the call returns null.
        if (!c->Load(folder, name)) {
            FreeContent(c);
            c = nullptr;
        }
    }
    // Sub-files are looked up under the container's full path plus '?', the same way ContentKey
    // joins them.
    if (c && !sub.empty()) c = FindContent(c->FullPath() + "?", sub);
    --loadDepth_;
    if (loadDepth_ == 0) EndLoadPass();
    cache_->EndBatch();
    EndUpdate();
    return c;
}

void TLDLibrary::EndLoadPass() {
    std::vector<TLDContent*> roots;
    // Swapped out, so contents created while reporting start the next pass's list.
    roots.swap(loadedThisPass_);
    ReportCycles(roots, false);
}

void TLDLibrary::ReportCycles(const std::vector<TLDContent*>& roots, bool descendAll) {
    // The references stay as the files have them (and as the cache keeps them), whatever was loaded
    // first; every walk over the tree skips a reference to a content on its current path. Here each
    // such reference is reported when its file is loaded. 1 = on the path, 2 = finished; contents from
    // earlier passes count as finished unless `descendAll`.
    std::unordered_map<TLDContent*, char> state;
    for (TLDContent* r : roots)
        state[r] = 0;
    auto stateOf = [&](TLDContent* c) -> char* {
        auto it = state.find(c);
        if (it == state.end()) {
            // With `descendAll` false, a content that is not a root gets no state and is treated
            // as finished.
            if (!descendAll) return nullptr;
            it = state.emplace(c, 0).first;
        }
        return &it->second;
    };
    struct TFrame {
        TLDContent* c;
        size_t next;
    };
    for (TLDContent* root : roots) {
        // A root already reached from an earlier root is finished and is not walked again.
        if (state[root] != 0) continue;
        std::vector<TFrame> stack{{root, 0}};
        state[root] = 1;
        while (!stack.empty()) {
            TFrame& f = stack.back();
            if (f.next >= f.c->refs_.size()) {
                state[f.c] = 2;
                stack.pop_back();
                continue;
            }
            const LDRefRec& r = f.c->refs_[f.next++];
            char* child = r.content ? stateOf(r.content) : nullptr;
            if (!child || *child == 2) continue;
            // A child on the current path closes a loop: it is reported, and the reference stays
            // in refs_.
            if (*child == 1) {
                ReportDefect(llError, "Reference to \"%1\" makes a loop, ignored.", {r.name}, f.c->DiskPath(),
                             0);
                continue;
            }
            *child = 1;
            stack.push_back({r.content, 0}); // invalidates f
        }
    }
}

TLDContent* TLDLibrary::LoadReference(const std::string& folder, const std::string& name) {
    // Referenced files are read from a work list after the referring file, never from inside its
    // reading: a chain of thousands of files then needs no deeper call stack than one file.
    if (TLDContent* c = FindContent(folder, name)) {
        // A known placeholder is queued to be read later instead of being read here.
        if (c->placeholder_) Enqueue(c);
        return c;
    }
    TLDContent* parent = nullptr;
    // For a sub-file reference, the parent is the most recently opened container whose path
    // matches.
    if (!folder.empty() && folder.back() == '?') {
        for (auto it = containers_.rbegin(); it != containers_.rend() && !parent; ++it)
            if (SameText((*it)->FullPath() + "?", folder)) parent = *it;
    }
    TLDContent* c = NewContent(parent);
    c->folder_ = folder;
    c->name_ = name;
    Register(c);
    // New contents are read by LoadPending after the referring file is done.
    pending_.push_back(c);
    return c;
}

void TLDLibrary::Enqueue(TLDContent* placeholder) {
    // Only entries not yet read are searched, so a content already drained can be queued again.
    if (std::find(pending_.begin() + static_cast<long>(pendingDone_), pending_.end(), placeholder) ==
        pending_.end())
        pending_.push_back(placeholder);
}

void TLDLibrary::LoadPending() {
    // A nested call returns at once. The running loop still reads what the nested call queued,
    // because it checks the size on every turn.
    if (draining_) return;
    draining_ = true;
    std::vector<TLDContent*> failed;
    // The list grows while its files are read.
    for (pendingDone_ = 0; pendingDone_ < pending_.size();) {
        TLDContent* c = pending_[pendingDone_++];
        if (!c) continue; // freed meanwhile
        if (c->placeholder_) {
            c->EnsureLoaded(); // a placeholder that cannot be read stays one, as it was
        } else if (!c->loaded_ && !c->Load(c->folder_, c->name_)) {
            failed.push_back(c);
        }
    }
    // The list and its cursor are reset only after every entry, including blanked ones, has been
    // passed.
    pending_.clear();
    pendingDone_ = 0;
    draining_ = false;
    // Failed contents are dropped in one sweep over all contents, once the work list is empty.
    if (!failed.empty()) DropFailedReferences(failed);
}

void TLDLibrary::DropFailedReferences(const std::vector<TLDContent*>& failed) {
    // References to files that could not be read become unresolved, as if they had failed at once.
    const std::unordered_set<TLDContent*> gone(failed.begin(), failed.end());
    for (const auto& c : contents_) {
        if (gone.count(c.get())) continue;
        bool changed = false;
        for (auto it = c->refs_.begin(); it != c->refs_.end();) {
            if (!gone.count(it->content)) {
                ++it;
                continue;
            }
            it->content = nullptr;
            c->unresolved_.push_back(std::move(*it));
            it = c->refs_.erase(it);
            changed = true;
        }
        if (!changed) continue;
        // Its references changed, so its cached form is marked stale and its section is finished
        // again.
        c->inCache_ = false;
        c->FinishSection(InLibraryParts(c->folder_) && !c->IsSubFile());
    }
    // Freed only after no referrer points at them any more.
    for (TLDContent* c : failed)
        FreeContent(c);
}

void TLDLibrary::ResolveReference(TLDContent& referrer, LDRefRec ref, int line) {
    const std::string folder = ResolveFile(referrer.folder_, ref.name, referrer.FullPath());
    if (folder.empty()) {
        ReportDefect(llError, "Could not locate referenced part \"%1\".", {ref.name}, referrer.DiskPath(),
                     line);
        // An unresolved reference keeps its name but has no content.
        referrer.unresolved_.push_back(std::move(ref));
        return;
    }
    ref.content = LoadReference(folder, ref.name);
    (ref.content ? referrer.refs_ : referrer.unresolved_).push_back(std::move(ref));
}

std::string TLDLibrary::ResolveFile(const std::string& referrerFolder, const std::string& name,
                                    const std::string& referrerPath) {
    // Sub-files of the multi-part file being read come first, for the container and its sub-files.
    if (!containers_.empty()) {
        // Only the innermost container being read is considered.
        const TLDContent* c = containers_.back();
        const std::string path = c->FullPath(), subFolder = path + "?";
        if (SameText(referrerFolder, subFolder) || SameText(referrerPath, path)) {
            const std::string wanted = NormalizeLDrawName(name);
            for (const std::string& n : c->subFileNames_)
                if (NormalizeLDrawName(n) == wanted) return subFolder;
        }
    }
    std::string base = referrerFolder;
    // A referrer inside a container searches from the folder that holds the container file.
    if (!base.empty() && base.back() == '?') base = FolderOfPath(base.substr(0, base.size() - 1));
    // A reference may use "..", but it must end inside the referrer's folder or a search folder.
    auto allowed = [&](const std::string& path) {
        if (path.empty()) return false;
        if (!base.empty() && PathInside(path, base)) return true;
        for (const TLDrawSearchFolder& f : settings_.searchFolders)
            if (PathInside(path, f.folder)) return true;
        return false;
    };
    // The referrer's folder is tried before the search folders, which are tried in order; the
    // first allowed hit wins.
    if (!base.empty() && allowed(index_.FindFile(base, name))) return base;
    for (const TLDrawSearchFolder& f : settings_.searchFolders)
        if (allowed(index_.FindFile(f.folder, name))) return f.folder;
    // When nothing is found, the name is recorded as missing and the empty result tells the
    // caller.
    AddMissing(Trim(name), referrerPath);
    return {};
}

void TLDLibrary::AddMissing(const std::string& name, const std::string& referrer) {
    // The same name from the same referrer is listed only once, compared with SameText.
    for (const TLDMissingFile& m : missing_)
        if (SameText(m.name, name) && SameText(m.referrer, referrer)) return;
    missing_.push_back({name, referrer});
    // One notice is posted for a run of missing names. ShowMissingFiles clears both the list and
    // the flag, so later misses post a new notice.
    if (missingNoticePosted_) return;
    if (IDispatcher* d = Platform().dispatcher) {
        missingNoticePosted_ = true;
        std::weak_ptr<int> alive = alive_;
        d->Post([this, alive] {
            if (!alive.expired()) ShowMissingFiles();
        });
    }
}

void TLDLibrary::ShowMissingFiles() {
    if (!missing_.empty()) {
        // A view set by the owner takes precedence over the platform dialog.
        if (missingView_) {
            missingView_(missing_);
        } else if (IMessageDialog* dialog = Platform().dialog) {
            std::string text = TextOfKey(mkMissingLDRawFilesDlgInfo);
            for (const TLDMissingFile& m : missing_)
                text += "\n" + m.name + "\t" + m.referrer;
            dialog->Show(TextOfKey(mkMissingLDrawFiles), text, Buttons({TMsgButton::Ok}));
        }
    }
    missing_.clear();
    missingNoticePosted_ = false;
}

void TLDLibrary::ReportDefect(int level, const std::string& format, const std::vector<std::string>& values,
                              const std::string& file, int line) {
    // Each defect is kept with both its format and its formatted text, and is also logged.
    defects_.push_back({format, FormatMsg(format, values), file, line, level});
    LDLogFmt(level, format, liNone, values);
}

bool TLDLibrary::InLibraryParts(const std::string& folder) const {
    for (const TLDrawSearchFolder& f : settings_.searchFolders) {
        // Only search folders with tag 0 can count, and the first matching one decides. Its normal
        // form must end in "/parts/" (7 characters), so "x/parts/" qualifies while "x/p/" does
        // not.
        if (f.tag != 0 || !SameText(f.folder, folder)) continue;
        const std::string n = NormalizeLDrawName(f.folder);
        return n.size() >= 7 && n.compare(n.size() - 7, 7, "/parts/") == 0;
    }
    return false;
}

void TLDLibrary::ListSubModels(const TLDContent* container,
                               std::vector<std::pair<std::string, TLDContent*>>& out) const {
    if (!container || !container->multiPart_) return;
    // Lists only the direct children of `container`.
    for (const auto& c : contents_)
        if (c->parent_ == container) out.emplace_back(c->name_, c.get());
}

bool TLDLibrary::IsOutsideLibrary(const TLDContent* content, int mode,
                                  std::vector<TLDrawSearchFolder>* folders) {
    // A null content and a sub-file both count as outside.
    if (!content || content->IsSubFile()) return true;
    const std::vector<TLDrawSearchFolder>* list = &settings_.searchFolders;
    if (folders) {
        // An empty list from the caller is filled from a fresh read of the settings source and
        // then used.
        if (folders->empty()) *folders = source_().searchFolders;
        list = folders;
    }
    for (const TLDrawSearchFolder& f : *list) {
        if (!SameText(f.folder, content->folder_)) continue;
        // The first folder matching the content's folder decides. In mode 1 any non-zero tag means
        // outside; in other modes only tag 2 does. A content in no listed folder is outside.
        return mode == 1 ? f.tag != 0 : f.tag == 2;
    }
    return true;
}

// ---- Materials ----

void TLDLibrary::ReloadMaterials() {
    // Order matters: settings first, then the files, then applying to contents, then stamps, then
    // listeners.
    RefreshSettings();
    LoadMaterialFiles(materials_, settings_.materials);
    LDLog(llInfo, "(re)Applying materials to LDraw content.");
    ApplyMaterialsToAll();
    StoreMaterialStamps();
    NotifyMaterialsListeners();
}

void TLDLibrary::ResetSpecialMaterials() {
    RefreshSettings();
    materials_.ResetSpecials(settings_.materials.nr16Color, settings_.materials.nrUnknownColor);
    NotifyMaterialsListeners();
}

int TLDLibrary::AddMaterialsListener(TMaterialsListener listener) {
    // Ids start at 1 and grow with each listener, so no two live listeners share one.
    materialsListeners_.emplace_back(++nextListenerId_, std::move(listener));
    return nextListenerId_;
}

void TLDLibrary::RemoveMaterialsListener(int id) {
    std::erase_if(materialsListeners_, [id](const auto& l) { return l.first == id; });
}

void TLDLibrary::NotifyMaterialsListeners() {
    // A copy: a listener may remove itself.
    for (const auto& [id, listener] : std::vector(materialsListeners_))
        listener();
}

void TLDLibrary::ApplyMaterialsToAll() {
    for (const auto& c : contents_)
        c->ApplyMaterials();
}

void TLDLibrary::ClearAllPointDefs() {
    for (const auto& c : contents_)
        c->ClearPointDefs();
}

// ---- Cache ----

void TLDLibrary::OpenCache() {
    const std::string& path = settings_.cacheFile;
    LDLogFmt(llInfo, "Initializing LDraw cache file \"%1\".", liOpen, {path});
    // FileTime below zero is taken to mean no file yet.
    LDLog(llInfo, FileTime(path) >= 0 ? "Opening existing cache file." : "Creating new cache file.");
    const ILDCacheStore::TOpenResult r = cache_->Open(path, kCacheVersion, kCacheBlockSize);
    if (r == ILDCacheStore::TOpenResult::ReplacedOldFormat)
        LDLog(llWarning, "This cache file is of an unsupported (older?) format, it will be replaced.");
    if (r == ILDCacheStore::TOpenResult::ReplacedDirty)
        LDLog(llWarning, "This cache file might be corrupted (it's marked 'dirty'), it will be replaced.");
    // The cache counts as open only if Open did not fail and the store reports it open.
    cacheOpen_ = r != ILDCacheStore::TOpenResult::Failed && cache_->IsOpen();
    LDLogDoneOrFailed(cacheOpen_);
}

void TLDLibrary::CloseCache() {
    if (!cacheOpen_) return;
    LDLogFmt(llInfo, "Closing cache file \"%1\".", liOpen, {settings_.cacheFile});
    cache_->Close();
    cacheOpen_ = false;
    LDLogDoneOrFailed(true);
}

// Closing saves each content's cache flags and clears them; opening restores the saved values.
void TLDLibrary::SwitchCachedFlags(bool opening) {
    for (const auto& c : contents_) {
        if (opening) {
            c->inCache_ = c->savedInCache_;
            c->cacheHasRenderData_ = c->savedRenderData_;
        } else {
            c->savedInCache_ = c->inCache_;
            c->savedRenderData_ = c->cacheHasRenderData_;
            c->inCache_ = c->cacheHasRenderData_ = false;
        }
    }
}

void TLDLibrary::ApplyCacheSetting() {
    RefreshSettings();
    const bool wasOpen = cacheOpen_;
    if (cacheOpen_ && !settings_.enableCaching)
        CloseCache();
    else if (!cacheOpen_ && settings_.enableCaching)
        OpenCache();
    // Flags switch only when the open state really changed, so a failed open leaves them cleared.
    if (wasOpen != cacheOpen_) SwitchCachedFlags(cacheOpen_);
}

void TLDLibrary::ClearCache(bool silent) {
    if (!cacheOpen_) return;
    if (!silent) LDLog(llInfo, "Clearing LDraw cache.", liOpen);
    cache_->Clear();
    for (const auto& c : contents_)
        c->inCache_ = c->cacheHasRenderData_ = false;
    if (!silent) LDLogDoneOrFailed(true);
}

void TLDLibrary::DeleteCacheFile() {
    const std::string& path = settings_.cacheFile;
    // Only a closed, existing cache file with a path is deleted.
    if (cacheOpen_ || path.empty() || FileTime(path) < 0) return;
    LDLogFmt(llInfo, "Deleting LDraw cache file \"%1\".", liOpen, {path});
    std::error_code ec;
    const bool ok = std::filesystem::remove(path, ec) && !ec;
    LDLogDoneOrFailed(ok);
}

bool TLDLibrary::RebuildCache(IProgress* progress) {
    if (!cacheOpen_) return false;
    LDLog(llInfo, "Rebuilding LDraw cache.", liOpen);
    // One cache batch covers the clear and all the writes.
    cache_->BeginBatch();
    ClearCache(true);
    bool cancelled = false;
    auto task = [&](IProgressWindow* window) {
        // The total is fixed at the start, and contents are visited by position in contents_.
        const int64_t total = static_cast<int64_t>(contents_.size());
        if (window) window->SetMax(total);
        for (int64_t i = 0; i < total; ++i) {
            if (window && !window->ShouldContinue()) {
                cancelled = true;
                return;
            }
            TLDContent& c = *contents_[static_cast<size_t>(i)];
            if (window)
                window->SetProgress(FormatMsg(TextOfKey(mkRebuildingCacheProgres),
                                              {IntToStr(i + 1), IntToStr(total), c.name_}),
                                    i + 1);
            // Optimised data of parts is built by the mesh optimiser when it is prepared for drawing.
            if (window && !window->ShouldContinue()) {
                cancelled = true;
                return;
            }
            c.WriteCache();
        }
        if (window) window->SetText(TextOfKey(mkDone));
    };
    // A true result from RunWithProgress also marks the rebuild cancelled, as does the task's own
    // flag.
    if (progress)
        cancelled =
            progress->RunWithProgress(TextOfKey(mkRebuildingCache), [&](IProgressWindow& w) { task(&w); }) ||
            cancelled;
    else
        task(nullptr);
    // The batch is ended whether or not the rebuild was cancelled.
    cache_->EndBatch();
    if (cancelled)
        LDLog(llInfo, "Operation canceled by user.", liClose);
    else
        LDLogDoneOrFailed(true);
    return !cancelled;
}

} // namespace qv
