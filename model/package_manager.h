#pragma once
// The package manager creates, loads, saves and closes the packages of the two groups (library and
// project), refuses duplicates, binds the references between packages after loading and resolves
// textual references ("package:animation:sequence") to items. It keeps no package state of its own:
// the two group containers belong to the object tree (SetGroups), the library list to the
// configuration. Without groups handed over it makes and owns its own pair (qvx, tests).

#include "app/core_settings.h"
#include "app/file_request.h"
#include "app/log.h"
#include "model/confirm_info.h"
#include "model/managers.h"
#include "model/object_handle.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TApplicationSpine;
class TPackageItem;
class TQVXObject;
class TQVXPackage;
class TQVXPackages;
struct TPackageLoadReport;

// What the package manager needs from the rest of the program. Every member may be empty, and then
// the step is skipped (or, for the file dialog, the operation cancelled).
struct TPackageHost {
    // Asks the object manager to rebuild the object trees.
    std::function<void()> postTreeRefresh;
    // The object manager drops every deferred notification and reference into the package.
    std::function<void(TQVXPackage& package)> forgetPackage;
    // The project manager drops the package's entry from the project's package list.
    std::function<void(TQVXPackage& package)> projectPackageClosed;
    // The project folder (with "/"); empty when there is none.
    std::function<std::string()> projectFolder;
    // The window manager commits pending edits.
    std::function<void()> commitEdits;
    // Posts the object manager's deferred delete of an item.
    std::function<void(int code, TObjectHandle item)> postDeferredDelete;
    // Shows a file dialog; false when cancelled.
    TFileChooser chooseFiles;
    // Shows an object (its window) after it was added or created.
    std::function<void(TQVXObject& object)> showObject;
};

// Hooks of the item classes that the reference finders rely on (registered by those classes; an
// empty hook makes its finder return none).
struct TReferenceHooks {
    // The sequences, control panels or control groups container of an animation or panel.
    std::function<TPackageItem*(TPackageItem& animation)> sequences;
    std::function<TPackageItem*(TPackageItem& animation)> controlPanels;
    std::function<TPackageItem*(TPackageItem& panel)> controlGroups;
    // The animation element of `animation` whose full element name is `fullName`.
    std::function<TPackageItem*(TPackageItem& animation, const std::string& fullName)> findElement;
    // The full element name of an animation-element-aware item; empty for other items.
    std::function<std::string(TPackageItem& item)> elementName;
};
TReferenceHooks& ReferenceHooks();

enum TDuplicateKind : int { dupNone = 0, dupSameFile = 1, dupSameName = 2 };

class TPackageManager {
public:
    // The manager reports to `log`, which must outlive it, and follows `settings` (headless unless
    // given), which every package it makes from then on shares. It enters itself in the run's
    // `managers` (which must outlive it) and hands them to its groups and packages; made without
    // them it keeps a record of its own, where it is the only manager.
    explicit TPackageManager(TLog& log = Logger(), TCoreSettings settings = {});
    explicit TPackageManager(TManagers& managers, TLog& log = Logger(), TCoreSettings settings = {});
    ~TPackageManager();
    TPackageManager(const TPackageManager&) = delete;
    TPackageManager& operator=(const TPackageManager&) = delete;

    // The group containers of the object tree. Until set, the manager uses its own.
    void SetGroups(TQVXPackages* library, TQVXPackages* project);
    TQVXPackages& Group(bool library) const;
    TPackageHost& Host() { return host_; }
    TManagers& Managers() const { return managers_; }
    TCoreSettings& Settings() { return settings_; }
    // Replaces the settings before the first package is made (tests that build a configuration late).
    void UseSettings(TCoreSettings settings) { settings_ = settings; }

    // ---- Packages ----
    TQVXPackage& CreatePackageObject(bool library);
    // Loads a file into a new package of the group; none (and no package left) on failure. The load's
    // report (its problems too) goes to `report` when given, whether the load succeeded or not.
    TQVXPackage* LoadPackageFile(const std::string& fileName, bool library, bool bind,
                                 TPackageLoadReport* report = nullptr);
    TQVXPackage* AddPackageFile(const std::string& fileName, bool library, bool refresh);
    TQVXPackage& NewPackageIn(bool library);
    // Closes and frees a package; with `ask` saves it first when wanted (a failed save keeps it open).
    void ClosePackage(TQVXPackage& package, bool ask);
    // Start-up: the packages of the configuration's library list.
    void LoadLibraryPackages();
    void BindGroups(bool library, bool project);
    // Saves every modified package of the groups; false when the user cancelled.
    bool SaveAllModified(bool library, bool project, TConfirmInfo* confirm);
    // Closes every package of the groups (saving modified ones first with `save`); false when cancelled.
    bool CloseAll(bool library, bool project, bool save, TConfirmInfo* confirm);
    void NotifyProjectChanged();
    // Asks whether to save one package (with the key for its group).
    bool AskSavePackage(TQVXPackage& package, TConfirmInfo* confirm);

    // ---- Duplicates (compared on canonical paths, see CanonicalPackagePath) ----
    TDuplicateKind FindDuplicate(const std::string& fileName, bool library,
                                 const TQVXPackage* excluded) const;
    void ReportDuplicate(TDuplicateKind kind, bool library, const std::string& fileName, bool loading);
    bool CheckCanLoad(const std::string& fileName, bool library);
    // For saving: false (reported) when `fileName` would duplicate another loaded package.
    bool CheckCanSave(const std::string& fileName, bool library, const TQVXPackage* package);

    // ---- Reference resolution (":" separated texts; see each form) ----
    TQVXPackage* FindPackage(const std::string& name, bool library) const;
    // actor | package:actor
    TPackageItem* FindActor(const std::string& text, const TPackageItem& from) const;
    // sequence | animation:sequence | package:animation:sequence
    TPackageItem* FindSequence(const std::string& text, const TPackageItem& from) const;
    // element | animation:element | package:animation:element
    TPackageItem* FindAnimationElement(const std::string& text, const TPackageItem& from) const;
    std::string AnimationElementReferenceText(TPackageItem& element, const TQVXPackage* currentPackage,
                                              const TPackageItem* currentAnimation) const;
    // package:animation
    TPackageItem* FindAnimation(const std::string& text) const;
    // package:animation:panel:group
    TPackageItem* FindControlGroup(const std::string& text) const;
    // The animation an item belongs to (the item itself when it is one), or none.
    static TPackageItem* AnimationOf(const TPackageItem& item);

private:
    TQVXPackage* FindPackageForAnimation(const std::string& name, const TQVXPackage* current) const;
    TPackageItem* ResolveAnimation(const std::vector<std::string>& parts, size_t count,
                                   const TPackageItem& from) const;

    TManagers own_;
    TManagers& managers_;
    TLog& log_;
    TCoreSettings settings_;
    TPackageHost host_;
    std::unique_ptr<TQVXPackages> ownLibrary_, ownProject_;
    TObjectHandle library_, project_;
};

// The path used to tell whether two names mean the same file: absolute, "." and ".." resolved,
// symbolic links followed as far as the path exists, "\" read as "/".
std::string CanonicalPackagePath(const std::string& fileName);

// Start-up: creates the manager (CreatePackageManager) in the run's `managers` (which must outlive the
// spine), loads the library (LibraryPackages) and frees the manager at shut-down (the free step of the
// package manager). `connect` runs right after the manager is created, so the object manager can hand
// over its group containers (SetGroups) and fill in the host.
void RegisterPackageSteps(TApplicationSpine& spine, TManagers& managers,
                          std::function<void(TPackageManager&)> connect = {},
                          TCoreSettingsSource settings = {});
// Opens a package dropped on the program or named on the command line: asks whether it goes to the
// project or the library, then adds it.
void OpenPackageFile(TPackageManager& packages, const std::string& fileName);

} // namespace qv
