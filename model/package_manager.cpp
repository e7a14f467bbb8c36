/*
 * Keeps packages in two groups, library and project, each reached through an object handle that
 * falls back to a container the manager owns when the group was never handed over or has been
 * freed. Every new package goes through CreatePackageObject, which adds it to its group and gives
 * it the shared settings and managers record. The load paths delete a package again when its load
 * fails. Library loads and closes keep the settings' library list in step. Closing and saving
 * series call the host callbacks in a fixed order, and each empty callback is skipped. Duplicate
 * checks compare canonical paths across both groups and base names within one group.
 */
#include "model/package_manager.h"

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "app/startup.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "model/package.h"

#include <filesystem>

namespace qv {

// Each step falls back instead of failing: if absolute() fails, the separator-normalized path is
// used as given, and if weakly_canonical fails, it is only normalized lexically. An empty name
// yields an empty string. Example: "a/../b.qvp" with working folder /work gives "/work/b.qvp".
std::string CanonicalPackagePath(const std::string& fileName) {
    namespace fs = std::filesystem;
    if (fileName.empty()) return {};
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(NormalizeSeparators(fileName)), ec);
    if (ec) p = fs::path(NormalizeSeparators(fileName));
    // Follows symbolic links as far as the path exists and resolves "." and ".." in the rest.
    fs::path canonical = fs::weakly_canonical(p, ec);
    if (ec) canonical = p.lexically_normal();
    return canonical.string();
}

namespace {

// An empty `a` never matches, not even an empty `b`, although both would canonicalize to the same
// empty string.
bool SameCanonical(const std::string& a, const std::string& b) {
    return !a.empty() && CanonicalPackagePath(a) == CanonicalPackagePath(b);
}

// Removes every entry naming the file, not just the first.
void RemoveFromLibraryList(TCoreSettings& settings, const std::string& fileName) {
    if (fileName.empty()) return;
    const std::vector<std::string>& list = settings.LibraryPackages();
    // Walks backwards so that removing index i does not shift entries still to be visited.
    // Example: with [x, y, x'] where x' names the same file as x, i=2 removes x', i=1 keeps y and
    // i=0 removes x.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i)
        if (SameCanonical(list[static_cast<size_t>(i)], fileName)) settings.RemoveLibraryPackage(i);
}

void AddToLibraryList(TCoreSettings& settings, const std::string& fileName) {
    // The match is by canonical path, but the name is stored as given, so reloading a file under
    // another spelling adds no second entry.
    for (const std::string& entry : settings.LibraryPackages())
        if (SameCanonical(entry, fileName)) return;
    settings.AddLibraryPackage(fileName);
}

void ShowError(const std::string& text) {
    if (IMessageDialog* dialog = Platform().dialog)
        dialog->Show(KeyText(mkError), text, Buttons({TMsgButton::Ok}));
}

// Recurses into every child, not only package items, so items nested below other objects are also
// told.
void NotifyItems(TQVXObject& object) {
    for (int i = 0; i < object.ChildCount(); ++i) {
        TQVXObject* c = object.ChildAt(i);
        if (auto* item = dynamic_cast<TPackageItem*>(c)) item->ProjectChanged();
        NotifyItems(*c);
    }
}

} // namespace

// Registers in its own record; own_ is declared before managers_, so the record exists before the
// reference is bound to it.
TPackageManager::TPackageManager(TLog& log, TCoreSettings settings) : TPackageManager(own_, log, settings) {}

TPackageManager::TPackageManager(TManagers& managers, TLog& log, TCoreSettings settings)
    : managers_(managers), log_(log), settings_(settings) {
    // Entering itself before the groups are made means the groups are handed a record that already
    // names this manager.
    managers_.packages = this;
    ownLibrary_ = TQVXObject::Create<TQVXPackages>(true);
    ownProject_ = TQVXObject::Create<TQVXPackages>(false);
    ownLibrary_->SetManagers(&managers_);
    ownProject_->SetManagers(&managers_);
    // Handles rather than pointers let Group notice when a container is freed.
    library_ = ownLibrary_->Handle();
    project_ = ownProject_->Handle();
}

TPackageManager::~TPackageManager() {
    // The packages go first, while the record they were handed still names this manager.
    ownProject_.reset();
    ownLibrary_.reset();
    // A newer manager that has since taken the slot keeps it.
    if (managers_.packages == this) managers_.packages = nullptr;
}

// A null argument puts that group back on the manager's own container.
void TPackageManager::SetGroups(TQVXPackages* library, TQVXPackages* project) {
    if (library) library->SetManagers(&managers_);
    if (project) project->SetManagers(&managers_);
    library_ = library ? library->Handle() : ownLibrary_->Handle();
    project_ = project ? project->Handle() : ownProject_->Handle();
}

TQVXPackages& TPackageManager::Group(bool library) const {
    // A group handed over and freed since falls back to the manager's own, so nothing dangles.
    if (auto* g = (library ? library_ : project_).As<TQVXPackages>()) return *g;
    return library ? *ownLibrary_ : *ownProject_;
}

// ---- Packages -----------------------------------------------------------------------------------------

TQVXPackage& TPackageManager::CreatePackageObject(bool library) {
    // The package is added to the group before anything is loaded into it, so the group owns it
    // from the start and failure paths delete it through the group.
    TQVXPackage& package = Group(library).AddChild<TQVXPackage>();
    package.SetSettings(settings_);
    package.SetManagers(&managers_);
    return package;
}

// The report is copied before a failed package is deleted, so its problems survive. The library
// list takes package.FileName() after the load, not the argument.
TQVXPackage* TPackageManager::LoadPackageFile(const std::string& fileName, bool library, bool bind,
                                              TPackageLoadReport* report) {
    TQVXPackage& package = CreatePackageObject(library);
    const bool loaded = package.LoadPackage(fileName, bind);
    if (report) *report = package.LoadReport();
    if (!loaded) {
        Group(library).DeleteChild(&package);
        return nullptr;
    }
    if (library) AddToLibraryList(settings_, package.FileName());
    return &package;
}

// Always binds after loading; the refresh is posted even when the load failed.
TQVXPackage* TPackageManager::AddPackageFile(const std::string& fileName, bool library, bool refresh) {
    TQVXPackage* package = LoadPackageFile(fileName, library, true);
    if (refresh && host_.postTreeRefresh) host_.postTreeRefresh();
    return package;
}

TQVXPackage& TPackageManager::NewPackageIn(bool library) {
    TQVXPackage& package = CreatePackageObject(library);
    package.NewPackage(false);
    if (host_.postTreeRefresh) host_.postTreeRefresh();
    return package;
}

bool TPackageManager::AskSavePackage(TQVXPackage& package, TConfirmInfo* confirm) {
    // Library and project packages get different confirmation texts.
    const int key = package.IsLibraryPackage() ? mkSaveConfirmLibPackage : mkSaveConfirmPrjPackage;
    return AskConfirm(confirm, KeyText(mkConfirm), FormatMsg(KeyText(key), {package.GetName()}));
}

void TPackageManager::ClosePackage(TQVXPackage& package, bool ask) {
    if (ask && package.IsModified()) {
        // With asking turned off, a modified package is saved without a question. An answer of No
        // leaves save false, and the close then goes on and drops the changes.
        const bool save = !settings_.PkgAskSave() || AskSavePackage(package, nullptr);
        // A save broken off or failed keeps the package open: closing it would lose the changes.
        if (save && !package.SavePackage(false)) return;
    }
    package.SetClosing(true);
    // Forgotten before deletion, so no deferred notification can reach the freed package.
    if (host_.forgetPackage) host_.forgetPackage(package);
    log_.AddFmt(llInfo, "Closing package \"%1\".", liOpen, {package.GetName()});
    // Both are read now because the package is freed a few steps later, and the library list is
    // updated only after that, using the saved name.
    const bool library = package.IsLibraryPackage();
    const std::string fileName = package.FileName();
    // The project manager still needs the package to find its entry.
    if (!library && host_.projectPackageClosed) host_.projectPackageClosed(package);
    if (TQVXObject* parent = package.Parent()) parent->DeleteChild(&package);
    log_.Done();
    if (host_.postTreeRefresh) host_.postTreeRefresh();
    if (library) RemoveFromLibraryList(settings_, fileName);
}

// The index advances only for kept entries, and the size is reread on each pass, because dropping
// an entry shrinks the list. Example: [A, B, A] where B fails and the user keeps it: A loads, B
// stays, the second A is a same-file duplicate and is dropped, giving "Loaded 1 of 3" and [A, B].
void TPackageManager::LoadLibraryPackages() {
    log_.Add(llInfo, "Loading library packages.", liOpen);
    const size_t total = settings_.LibraryPackages().size();
    size_t loaded = 0;
    for (size_t i = 0; i < settings_.LibraryPackages().size();) {
        // Copied, because removing the entry would invalidate a reference into the list.
        const std::string entry = settings_.LibraryPackages()[i];
        bool drop = false;
        if (const TDuplicateKind kind = FindDuplicate(entry, true, nullptr); kind != dupNone) {
            ReportDuplicate(kind, true, entry, true);
            drop = true;
        } else if (TQVXPackage& package = CreatePackageObject(true); package.LoadPackage(entry, false)) {
            ++loaded;
        } else {
            // The failed package is removed before the user is asked, whatever the answer.
            Group(true).DeleteChild(&package);
            TMsgButton answer = TMsgButton::No;
            if (IMessageDialog* dialog = Platform().dialog)
                answer =
                    dialog->Show(KeyText(mkConfirm), FormatMsg(KeyText(mkPackLibLoadFailRemove), {entry}),
                                 Buttons({TMsgButton::Yes, TMsgButton::No}));
            drop = answer == TMsgButton::Yes;
        }
        if (drop) {
            log_.AddFmt(llDetail, "Package \"%1\" removed from library.", liNone, {entry});
            settings_.RemoveLibraryPackage(static_cast<int>(i));
        } else {
            ++i;
        }
    }
    // Binds the whole library group, including packages present before this call.
    if (total > 0) {
        BindGroups(true, false);
        if (host_.postTreeRefresh) host_.postTreeRefresh();
    }
    log_.AddFmt(llDetail, "Loaded %1 of %2 package(s).", liNone,
                {std::to_string(loaded), std::to_string(total)});
    log_.Done();
}

// The project group is bound before the library group.
void TPackageManager::BindGroups(bool library, bool project) {
    auto bind = [&](bool lib, const char* text) {
        log_.Add(llInfo, text, liOpen);
        for (TQVXPackage* p : Group(lib).Packages())
            p->BindPackage();
        log_.Done();
    };
    if (project) bind(false, "Binding inter package dependencies for project packages.");
    if (library) bind(true, "Binding inter package dependencies for library packages.");
}

namespace {

// Saves a modified package, asking first when a confirm series runs and the settings say so. False
// when the series was cancelled or the save failed (nothing more may be closed then).
bool SaveIfModified(TPackageManager& manager, TQVXPackage& package, TConfirmInfo* confirm) {
    if (!package.IsModified()) return true;
    // An answer of No skips this save but lets the series go on; only a cancel stops it.
    if (confirm && manager.Settings().PkgAskSave() && !manager.AskSavePackage(package, confirm))
        return !confirm->cancelled;
    return package.SavePackage(false);
}

} // namespace

// Library packages are handled before project packages.
bool TPackageManager::SaveAllModified(bool library, bool project, TConfirmInfo* confirm) {
    for (bool lib : {true, false}) {
        if (lib ? !library : !project) continue;
        for (TQVXPackage* p : Group(lib).Packages()) {
            // A save broken off in its file browser, or one that failed, ends the series as Cancel does:
            // whatever the caller was about to do (quit, close, open) must not go on without it.
            if (!SaveIfModified(*this, *p, confirm)) {
                // Marks the series cancelled so that later steps sharing `confirm` also stop.
                if (confirm) confirm->cancelled = true;
                return false;
            }
        }
    }
    return true;
}

// Packages closed before a failure stay closed. Once `completed` is false, the remaining group is
// skipped, and the tree refresh is still posted.
bool TPackageManager::CloseAll(bool library, bool project, bool save, TConfirmInfo* confirm) {
    bool completed = true;
    for (bool lib : {true, false}) {
        if (!completed || (lib ? !library : !project)) continue;
        for (TQVXPackage* p : Group(lib).Packages()) {
            // A package whose save failed (or was cancelled in its file dialog) stays open, so that
            // closing never throws away work the user meant to keep.
            if (save && !SaveIfModified(*this, *p, confirm)) {
                if (confirm) confirm->cancelled = true;
                completed = false;
                break;
            }
            ClosePackage(*p, false);
        }
    }
    if (host_.postTreeRefresh) host_.postTreeRefresh();
    return completed;
}

void TPackageManager::NotifyProjectChanged() {
    for (bool lib : {true, false})
        for (TQVXPackage* p : Group(lib).Packages())
            NotifyItems(*p);
}

// ---- Duplicates ---------------------------------------------------------------------------------------

TDuplicateKind TPackageManager::FindDuplicate(const std::string& fileName, bool library,
                                              const TQVXPackage* excluded) const {
    // Packages without a file name, such as new unsaved ones, are never compared. `excluded` lets
    // a package be saved over its own file.
    const std::string candidate = CanonicalPackagePath(fileName);
    const std::string candidateName = FileNameNoExt(candidate);
    for (bool lib : {true, false})
        for (const TQVXPackage* p : Group(lib).Packages()) {
            if (p == excluded || p->FileName().empty()) continue;
            // The same file, however it is named (relative, "..", symbolic links).
            if (CanonicalPackagePath(p->FileName()) == candidate) return dupSameFile;
            // Packages are referred to by name, case-insensitively, so one name per group.
            if (lib == library && SameText(FileNameNoExt(p->FileName()), candidateName)) return dupSameName;
        }
    return dupNone;
}

void TPackageManager::ReportDuplicate(TDuplicateKind kind, bool library, const std::string& fileName,
                                      bool loading) {
    if (kind == dupNone) return;
    // The message receives %1 as the full name and %2 as the name without folders.
    const std::string shortName = std::filesystem::path(NormalizeSeparators(fileName)).filename().string();
    std::string text;
    int key;
    if (kind == dupSameFile) {
        text = loading
                   ? "Package \"%1\" can not be loaded, because a package with the same absolute filename is "
                     "already loaded."
                   : "Package can not be saved as \"%1\", because a package with the same absolute filename "
                     "is already loaded.";
        // The same-file texts do not depend on the group; only the same-name texts do.
        key = loading ? mkPackLoadABSDupErr : mkPackSaveABSDupErr;
    } else {
        text =
            std::string(loading ? "Package \"%1\" can not be loaded" : "Package can not be saved as \"%1\"") +
            ", because a package with the same base name (\"%2\") is already present in the " +
            (library ? "library." : "project.");
        key = loading ? (library ? mkPackLoadRelDupErrLib : mkPackLoadRelDupErrPrj)
                      : (library ? mkPackSaveRelDupErrLib : mkPackSaveRelDupErrPrj);
    }
    log_.AddFmt(llError, text, liNone, {fileName, shortName});
    ShowError(FormatMsg(KeyText(key), {fileName, shortName}));
}

bool TPackageManager::CheckCanLoad(const std::string& fileName, bool library) {
    const TDuplicateKind kind = FindDuplicate(fileName, library, nullptr);
    if (kind == dupNone) return true;
    ReportDuplicate(kind, library, fileName, true);
    return false;
}

bool TPackageManager::CheckCanSave(const std::string& fileName, bool library, const TQVXPackage* package) {
    // The package being saved is excluded, so saving over its own file is not a duplicate.
    const TDuplicateKind kind = FindDuplicate(fileName, library, package);
    if (kind == dupNone) return true;
    ReportDuplicate(kind, library, fileName, false);
    return false;
}

// ---- Start-up -----------------------------------------------------------------------------------------

void RegisterPackageSteps(TApplicationSpine& spine, TManagers& managers,
                          std::function<void(TPackageManager&)> connect, TCoreSettingsSource settings) {
    // Any earlier manager is freed first. The new one enters itself in `managers.packages`. The
    // settings source is called once here, and default settings are used when it is empty.
    spine.SetStep(TStartStep::CreatePackageManager, [&managers, connect, settings] {
        delete managers.packages;
        auto* packages = new TPackageManager(managers, Logger(), settings ? settings() : TCoreSettings());
        if (connect) connect(*packages);
        return true;
    });
    // Start-up creates the manager before the workspaces start.
    spine.SetStep(TWorkspaceStep::LibraryPackages, [&managers] { managers.packages->LoadLibraryPackages(); });
    spine.SetStep(TFreeStep::Packages, [&managers] {
        delete managers.packages; // clears its slot itself
    });
}

void OpenPackageFile(TPackageManager& packages, const std::string& fileName) {
    bool library = false;
    // Without a dialog, the package goes to the project.
    if (IMessageDialog* dialog = Platform().dialog) {
        TDialogRequest request;
        request.caption = KeyText(mkPackAdd);
        request.text = FormatMsg(KeyText(mkPackLoadAddTarget), {fileName});
        request.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
        request.choices = {KeyText(mkProject), KeyText(mkLibrary)};
        request.choice = 0;
        if (dialog->Run(request) != TMsgButton::Ok) return;
        // Choice 0 is the project and choice 1 is the library, in the order of `choices`.
        library = request.choice == 1;
    }
    // The duplicate check runs before anything is created, so a refused file leaves no package
    // behind.
    if (!packages.CheckCanLoad(fileName, library)) return;
    TQVXPackage* package = packages.AddPackageFile(fileName, library, true);
    if (package && packages.Host().showObject) packages.Host().showObject(*package);
}

} // namespace qv
