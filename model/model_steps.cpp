/*
 * Fits the object, package and project managers of one run into the start-up spine. It adds the
 * steps that create and free the object and project managers, the project handlers and file
 * openers, and a link through which the project manager reaches the package manager. Every hook
 * captures the run's TManagers by reference and checks the slot it needs each time it runs, so a
 * manager created or freed later is seen as it is at that moment. Package containers are handed to
 * the package manager only if the object manager already exists when ConnectPackageManager runs.
 */
#include "model/model_steps.h"

#include "app/startup.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/project_manager.h"
#include "model/tree_nodes.h"

namespace qv {

namespace {

TQVXPackage* AsPackage(TQVXObject& object) {
    return dynamic_cast<TQVXPackage*>(&object);
}

// This is the factory CreateObjectManager is given for adding a package group under `parent`; the
// `library` flag is passed on to the new group.
TQVXObject* AddPackageContainer(TQVXObject& parent, bool library) {
    return &parent.AddChild<TQVXPackages>(library);
}

} // namespace

// ---- TPackageManagerLink -------------------------------------------------------------------------------
// The package manager may go before the project manager at shut-down; from then on the project keeps
// its package entries as they are.

bool TPackageManagerLink::SaveModified(TConfirmInfo* confirm) {
    // Suggestion packages come first once their manager exists; then library and project packages.
    return !managers_.packages || managers_.packages->SaveAllModified(true, true, confirm);
}

// Without a package manager nothing is closed.
void TPackageManagerLink::CloseAll() {
    if (managers_.packages) managers_.packages->CloseAll(false, true, false, nullptr);
}

// Only the packages of Group(false) are listed, as plain objects; the list is empty without a
// package manager.
std::vector<TQVXObject*> TPackageManagerLink::Packages() const {
    std::vector<TQVXObject*> list;
    if (managers_.packages)
        for (TQVXPackage* p : managers_.packages->Group(false).Packages())
            list.push_back(p);
    return list;
}

// A missing package manager does not block loading, but Load then returns null.
bool TPackageManagerLink::CheckCanLoad(const std::string& fileName) {
    return !managers_.packages || managers_.packages->CheckCanLoad(fileName, false);
}

TQVXObject* TPackageManagerLink::Load(const std::string& fileName) {
    return managers_.packages ? managers_.packages->LoadPackageFile(fileName, false, false) : nullptr;
}

void TPackageManagerLink::Bind() {
    if (managers_.packages) managers_.packages->BindGroups(false, true);
}

std::string TPackageManagerLink::RelativeFileName(TQVXObject& package) const {
    TQVXPackage* p = AsPackage(package);
    return p ? p->RelativeFileName() : std::string();
}

void TPackageManagerLink::NotifyProjectChanged() {
    if (managers_.packages) managers_.packages->NotifyProjectChanged();
}

bool TPackageManagerLink::CreatePackageFile(const std::string& fileName) {
    if (!managers_.packages) return false;
    // Makes a new package in Group(false) and saves it straight to `fileName`; the result is false
    // without a package manager.
    return managers_.packages->NewPackageIn(false).SavePackageTo(fileName);
}

bool TPackageManagerLink::SavePackageAs(TQVXObject& package) {
    TQVXPackage* p = AsPackage(package);
    return p && p->SavePackage(true);
}

// ---- Spine ----------------------------------------------------------------------------------------------

void ConnectPackageManager(TPackageManager& packages) {
    TManagers& managers = packages.Managers();
    // Without an object manager SetGroups is not called, because there are no containers to hand
    // over.
    if (managers.objects) {
        packages.SetGroups(static_cast<TQVXPackages*>(managers.objects->PackageGroup(true)),
                           static_cast<TQVXPackages*>(managers.objects->PackageGroup(false)));
    }
    // The hooks follow the run's record: a manager made or freed later is seen as it is then.
    TPackageHost& host = packages.Host();
    host.postTreeRefresh = [&managers] { managers.RequestUpdate(ufRebuildTree); };
    host.forgetPackage = [&managers](TQVXPackage& package) { managers.ForgetObject(package); };
    host.projectPackageClosed = [&managers](TQVXPackage& package) {
        if (managers.projects) managers.projects->UnregisterPackage(package);
    };
    host.projectFolder = [&managers] {
        return managers.projects ? managers.projects->ProjectFolder() : std::string();
    };
    // The item travels as a handle and is resolved with Get only at posting time; without an
    // object manager the deferred delete is dropped.
    host.postDeferredDelete = [&managers](int code, TObjectHandle item) {
        if (managers.objects) managers.objects->PostCode(code, item.Get());
    };
}

void RegisterModelSteps(TApplicationSpine& spine, TManagers& managers, TProjectHost host,
                        TCoreSettingsSource settings) {
    spine.SetStep(TStartStep::CreateObjectManager, [&managers] {
        CreateObjectManager(managers, AddPackageContainer);
        // The close handler ignores null and non-package objects, and it logs instead of closing
        // when the package manager is missing at the time the message arrives.
        managers.objects->SetDeferredHandler(dcClosePackage, [&managers](TQVXObject* object) {
            TQVXPackage* package = object ? AsPackage(*object) : nullptr;
            if (!package) return;
            if (managers.packages)
                managers.packages->ClosePackage(*package, true);
            else
                ReportMissingManager("package manager", "Closing package \"" + package->GetName() + "\"");
        });
        return true;
    });
    // The project's view of the package manager lives as long as the spine that holds this step.
    auto link = std::make_shared<TPackageManagerLink>(managers);
    // The link is passed only if a package manager exists when this step runs, and default
    // settings are used when no source was given.
    spine.SetStep(TStartStep::CreateProjectManager, [&managers, link, host, settings] {
        // Without a package manager the project keeps its package entries as they are.
        CreateProjectManager(managers, managers.packages ? link.get() : nullptr,
                             settings ? settings() : TCoreSettings());
        // The host is assigned after the project manager has been created.
        managers.projects->Host() = host;
        return true;
    });
    spine.SetStep(TDeinitStep::ObjectManagerClosing, [&managers] {
        // From here on, deferred messages are no longer acted upon; a missing object manager is
        // skipped.
        if (managers.objects) managers.objects->SetClosing();
    });
    spine.SetStep(TFreeStep::Projects, [&managers] { FreeProjectManager(managers); });
    spine.SetStep(TFreeStep::Objects, [&managers] { FreeObjectManager(managers); });
    spine.SetProjectHandlers(
        [&managers](const std::string& fileName) {
            // Opening fails without a project manager, and here the project is opened without a
            // workspace.
            return managers.projects && managers.projects->OpenProject(nullptr, fileName, false, false);
        },
        [&managers] {
            if (managers.projects) managers.projects->NewProject(true, true, true, true);
        });
    // A package given on the command line or handed over joins the current project.
    spine.SetFileOpener(fkPackage, [&managers](const std::string& fileName) {
        TPackageManager* packages = managers.packages;
        if (!packages) {
            ReportMissingManager("package manager", "Opening package \"" + fileName + "\"");
            return;
        }
        // A file the package manager refuses is skipped with no further message here.
        if (!packages->CheckCanLoad(fileName, false)) return;
        // The added package is shown only when the host provides a showObject hook.
        if (TQVXPackage* p = packages->AddPackageFile(fileName, false, true))
            if (packages->Host().showObject) packages->Host().showObject(*p);
    });
    spine.SetFileOpener(fkProject, [&managers](const std::string& fileName) {
        if (!managers.projects) {
            ReportMissingManager("project manager", "Opening project \"" + fileName + "\"");
            return;
        }
        // The project opens into the current workspace, or into none when no window manager is
        // installed.
        IWindowManager* windows = ModelServices().windows;
        managers.projects->OpenProject(windows ? windows->CurrentWorkspace() : nullptr, fileName, true, true);
    });
}

} // namespace qv
