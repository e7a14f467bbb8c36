#pragma once
// The single owner of everything read from LDraw files: every loaded content, the search folders that
// references are resolved against, the cache of parsed files, the colour table, the list of missing
// files, and the watching of loaded files for changes on disk.

#include "app/config.h"
#include "ldraw/ld_cache_store.h"
#include "ldraw/ld_content.h"
#include "ldraw/ld_material_files.h"
#include "ldraw/ld_materials.h"
#include "ldraw/ld_names.h"
#include "ldraw/ld_watcher.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

class IUrlOpener;
class IProgress;
class TApplicationSpine;

// What the library takes from the configuration; folders end with "/".
struct TLDLibrarySettings {
    std::string ldrawDir;
    bool ldrawValid = false;
    std::vector<TLDrawSearchFolder> searchFolders;
    bool enableCaching = true;
    std::string cacheFile;
    bool verbose = false; // log every fetched file, not only its problems
    bool ldrawMonitorChanges = true, ldrawConfirmReload = true, checkVersion = true;
    bool matMonitorChanges = true, matConfirmReload = true;
    TLDMaterialSettings materials;

    static TLDLibrarySettings FromConfig(const TConfig& config);
    // What a library made without a settings source uses: no library folder, no cache and no watching.
    static TLDLibrarySettings Headless();
};

// A problem found in a library file, counted by kind for reports.
struct TLDDefect {
    std::string kind;    // the message's format text, to count defects by kind
    std::string message; // the message as logged, with its values filled in
    std::string file;
    int line = 0;
    int level = 0;
};

struct TLDMissingFile {
    std::string name, referrer;
};

class TLDLibrary {
public:
    static constexpr const char* kCacheVersion = "1.6";
    static constexpr int kCacheBlockSize = 512;
    static constexpr int kMaxWatchedFolders = 64;
    static constexpr int kTickMs = 1000, kPollMs = 500, kCountdownTicks = 4;
    static constexpr const char* kDownloadPage = "https://library.ldraw.org/updates?latest";

    using TSettingsSource = std::function<TLDLibrarySettings()>;
    using TWatcherFactory = std::function<std::unique_ptr<IFolderWatcher>()>;
    using TMissingFilesView = std::function<void(const std::vector<TLDMissingFile>&)>;

    // Starts watching and the timers (through Platform().timers when installed). The source is asked
    // again whenever the settings may have changed; without one the library is headless.
    explicit TLDLibrary(TSettingsSource settings = {}, std::unique_ptr<ILDCacheStore> cache = {},
                        TWatcherFactory watcherFactory = {});
    ~TLDLibrary();
    TLDLibrary(const TLDLibrary&) = delete;
    TLDLibrary& operator=(const TLDLibrary&) = delete;

    const TLDLibrarySettings& Settings() const { return settings_; }
    // Re-reads the settings from the source (every operation that reads configuration does this).
    void RefreshSettings();

    void RebuildSearchFolders();
    const std::vector<TLDrawSearchFolder>& SearchFolders() const { return settings_.searchFolders; }

    // A full path, possibly "container?sub-file"; loads it when needed.
    TLDContent* GetContent(const std::string& path);
    TLDContent* FindContent(const std::string& folder, const std::string& name) const;
    TLDContent* CreatePlaceholder(const std::string& folder, const std::string& name);
    // The folder where `name` is found, or empty (and the missing file recorded).
    std::string ResolveFile(const std::string& referrerFolder, const std::string& name,
                            const std::string& referrerPath);
    void ListSubModels(const TLDContent* container,
                       std::vector<std::pair<std::string, TLDContent*>>& out) const;
    bool IsOutsideLibrary(const TLDContent* content, int mode,
                          std::vector<TLDrawSearchFolder>* folders = nullptr);

    TLDMaterials& Materials() { return materials_; }
    // Both tell the materials listeners afterwards.
    void ReloadMaterials();
    void ResetSpecialMaterials();
    // Told after the colour table changed: views that copied colours from it take them again.
    using TMaterialsListener = std::function<void()>;
    int AddMaterialsListener(TMaterialsListener listener);
    void RemoveMaterialsListener(int id);
    void ApplyMaterialsToAll();
    void ClearAllPointDefs();

    // Cache.
    void ApplyCacheSetting();
    bool CacheOpen() const { return cacheOpen_; }
    ILDCacheStore& CacheStore() { return *cache_; }
    void ClearCache(bool silent);
    void DeleteCacheFile();
    // Rebuilds every record; returns false when cancelled.
    bool RebuildCache(IProgress* progress);

    // Change watching.
    void RestartMonitoring();
    void BeginUpdate();
    void EndUpdate();
    void RefreshDependants();
    // Told when the outermost update begins (updating) and ends (with whether contents were reloaded
    // meanwhile): views that draw contents stop while they change and rebuild what was dropped.
    using TUpdateListener = std::function<void(bool updating, bool reloaded)>;
    int AddUpdateListener(TUpdateListener listener);
    void RemoveUpdateListener(int id);
    // The 1000 ms tick and the 500 ms watcher poll (public so a test can drive them).
    void Tick();
    void PollWatcher();
    void ProcessChanges();
    int Countdown() const { return countdown_; }
    size_t WatchedFolderCount() const { return watched_.size(); }

    void CheckLibraryVersion(IUrlOpener* opener = nullptr);
    void ShowMissingFiles();
    void SetMissingFilesView(TMissingFilesView view) { missingView_ = std::move(view); }
    const std::vector<TLDMissingFile>& MissingFiles() const { return missing_; }

    const std::vector<std::unique_ptr<TLDContent>>& Contents() const { return contents_; }
    TLDFolderIndex& FolderIndex() { return index_; }
    const std::vector<TLDDefect>& Defects() const { return defects_; }
    void ClearDefects() { defects_.clear(); }

    // Used by the contents while they load.
    TLDContent* NewContent(TLDContent* parent);
    void FreeContent(TLDContent* content);
    void Register(TLDContent* content); // after its folder and name are known
    // The content of a resolved reference: found, or registered and queued to be read by LoadPending.
    TLDContent* LoadReference(const std::string& folder, const std::string& name);
    // Reads every queued content (and what those refer to) from a work list; called when the outermost
    // load ends. References to files that cannot be read become unresolved.
    void LoadPending();
    // Resolves a reference of `referrer` read from line `line` and files it as resolved or unresolved.
    void ResolveReference(TLDContent& referrer, LDRefRec ref, int line);
    void ReportDefect(int level, const std::string& format, const std::vector<std::string>& values,
                      const std::string& file, int line);
    void WatchFolder(const std::string& folder);
    std::vector<TLDContent*>& ContainerStack() { return containers_; }
    bool InLibraryParts(const std::string& folder) const;
    uint32_t NextVisitMark() { return ++visitMark_; }

private:
    void OpenCache();
    void CloseCache();
    void SwitchCachedFlags(bool opening);
    void AddMissing(const std::string& name, const std::string& referrer);
    // Reports references that close a loop (a file including itself, directly or through others); the
    // references stay, and the walks over the tree skip them.
    void ReportCycles(const std::vector<TLDContent*>& roots, bool descendAll);
    void Enqueue(TLDContent* placeholder);
    void DropFailedReferences(const std::vector<TLDContent*>& failed);
    void EndLoadPass();
    bool ProcessLDrawFolder(const std::string& folder, bool& froze);
    bool ProcessMaterialFolder(const std::string& folder, bool& accepted);
    std::vector<std::string> ExpandedMaterialFiles() const;
    void StoreMaterialStamps();

    TSettingsSource source_;
    TLDLibrarySettings settings_;
    std::vector<std::unique_ptr<TLDContent>> contents_;
    std::unordered_map<std::string, TLDContent*> byKey_; // normalised folder + name
    std::vector<TLDContent*> containers_;                // innermost last
    TLDMaterials materials_;
    std::unique_ptr<ILDCacheStore> cache_;
    bool cacheOpen_ = false;
    TLDFolderIndex index_;
    std::vector<TLDMissingFile> missing_;
    bool missingNoticePosted_ = false;
    TMissingFilesView missingView_;
    std::vector<TLDDefect> defects_;

    TWatcherFactory watcherFactory_;
    std::unique_ptr<IFolderWatcher> watcher_;
    std::vector<std::string> watched_;        // folded folder paths
    std::vector<std::string> changedFolders_; // real folder paths, each once
    std::map<std::string, int64_t> materialStamps_;
    int suspendCount_ = 0, countdown_ = 0, loadDepth_ = 0;
    std::vector<std::pair<int, TUpdateListener>> updateListeners_;
    std::vector<std::pair<int, TMaterialsListener>> materialsListeners_;
    void NotifyMaterialsListeners();
    int nextListenerId_ = 0;
    bool reloadedDuringUpdate_ = false;
    bool changePending_ = false, processing_ = false;
    int tickTimer_ = 0, pollTimer_ = 0;
    uint32_t visitMark_ = 0;
    std::vector<TLDContent*> loadedThisPass_;
    std::vector<TLDContent*> pending_; // registered contents waiting to be read
    size_t pendingDone_ = 0;
    bool draining_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // guards work posted to the main loop
};

// Start-up creates the library (and applies the caching mode) in the program's `slot` (which must
// outlive the spine), the workspace start sets its search folders, materials and version check, and
// shut-down frees it. `settings` is the library's settings source (see TLDLibrary); empty: headless.
void RegisterLDrawSteps(TApplicationSpine& spine, TLDLibrary*& slot, IUrlOpener* opener = nullptr,
                        TLDLibrary::TSettingsSource settings = {});

} // namespace qv
