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

TQVXObject* AddPackageContainer(TQVXObject& parent, bool library) {
    return &parent.AddChild<TQVXPackages>(library);
}

TPackageManagerLink& PackageLink() {
    static TPackageManagerLink link;
    return link;
}

} // namespace

// ---- TPackageManagerLink -------------------------------------------------------------------------------

bool TPackageManagerLink::SaveModified(TConfirmInfo* confirm) {
    // Suggestion packages come first once their manager exists; then library and project packages.
    return !PackageManager || PackageManager->SaveAllModified(true, true, confirm);
}

void TPackageManagerLink::CloseAll() {
    if (PackageManager) PackageManager->CloseAll(false, true, false, nullptr);
}

std::vector<TQVXObject*> TPackageManagerLink::Packages() const {
    std::vector<TQVXObject*> list;
    if (PackageManager)
        for (TQVXPackage* p : PackageManager->Group(false).Packages())
            list.push_back(p);
    return list;
}

bool TPackageManagerLink::CheckCanLoad(const std::string& fileName) {
    return !PackageManager || PackageManager->CheckCanLoad(fileName, false);
}

TQVXObject* TPackageManagerLink::Load(const std::string& fileName) {
    return PackageManager ? PackageManager->LoadPackageFile(fileName, false, false) : nullptr;
}

void TPackageManagerLink::Bind() {
    if (PackageManager) PackageManager->BindGroups(false, true);
}

std::string TPackageManagerLink::RelativeFileName(TQVXObject& package) const {
    TQVXPackage* p = AsPackage(package);
    return p ? p->RelativeFileName() : std::string();
}

void TPackageManagerLink::NotifyProjectChanged() {
    if (PackageManager) PackageManager->NotifyProjectChanged();
}

bool TPackageManagerLink::CreatePackageFile(const std::string& fileName) {
    if (!PackageManager) return false;
    return PackageManager->NewPackageIn(false).SavePackageTo(fileName);
}

bool TPackageManagerLink::SavePackageAs(TQVXObject& package) {
    TQVXPackage* p = AsPackage(package);
    return p && p->SavePackage(true);
}

// ---- Spine ----------------------------------------------------------------------------------------------

void ConnectPackageManager(TPackageManager& packages) {
    if (ObjectManager) {
        packages.SetGroups(static_cast<TQVXPackages*>(ObjectManager->PackageGroup(true)),
                           static_cast<TQVXPackages*>(ObjectManager->PackageGroup(false)));
    }
    TPackageHost& host = packages.Host();
    host.postTreeRefresh = [] {
        if (ObjectManager) ObjectManager->RequestUpdate(ufRebuildTree);
    };
    host.forgetPackage = [](TQVXPackage& package) {
        if (ObjectManager) ObjectManager->ForgetObject(package);
    };
    host.projectPackageClosed = [](TQVXPackage& package) {
        if (ProjectManager) ProjectManager->UnregisterPackage(package);
    };
    host.projectFolder = [] { return ProjectManager ? ProjectManager->ProjectFolder() : std::string(); };
    host.postDeferredDelete = [](int code, TObjectHandle item) {
        if (ObjectManager) ObjectManager->PostCode(code, item.Get());
    };
}

void RegisterModelSteps(TApplicationSpine& spine, TProjectHost host, TCoreSettingsSource settings) {
    spine.SetStep(TStartStep::CreateObjectManager, [] {
        CreateObjectManager(AddPackageContainer);
        ObjectManager->SetDeferredHandler(dcClosePackage, [](TQVXObject* object) {
            if (TQVXPackage* package = object ? AsPackage(*object) : nullptr)
                if (PackageManager) PackageManager->ClosePackage(*package, true);
        });
        return true;
    });
    spine.SetStep(TStartStep::CreateProjectManager, [host, settings] {
        // Without a package manager the project keeps its package entries as they are.
        CreateProjectManager(PackageManager ? &PackageLink() : nullptr,
                             settings ? settings() : TCoreSettings());
        ProjectManager->Host() = host;
        return true;
    });
    spine.SetStep(TDeinitStep::ObjectManagerClosing, [] {
        if (ObjectManager) ObjectManager->SetClosing();
    });
    spine.SetStep(TFreeStep::ProjectManager, [] { FreeProjectManager(); });
    spine.SetStep(TFreeStep::ObjectManager, [] { FreeObjectManager(); });
    spine.SetProjectHandlers(
        [](const std::string& fileName) {
            return ProjectManager && ProjectManager->OpenProject(nullptr, fileName, false, false);
        },
        [] {
            if (ProjectManager) ProjectManager->NewProject(true, true, true, true);
        });
    // A package given on the command line or handed over joins the current project.
    spine.SetFileOpener(fkPackage, [](const std::string& fileName) {
        if (!PackageManager || !PackageManager->CheckCanLoad(fileName, false)) return;
        if (TQVXPackage* p = PackageManager->AddPackageFile(fileName, false, true))
            if (PackageManager->Host().showObject) PackageManager->Host().showObject(*p);
    });
    spine.SetFileOpener(fkProject, [](const std::string& fileName) {
        if (!ProjectManager) return;
        IWindowManager* windows = ModelServices().windows;
        ProjectManager->OpenProject(windows ? windows->CurrentWorkspace() : nullptr, fileName, true, true);
    });
}

} // namespace qv
