#pragma once
// The object manager's and the project manager's part in start-up and shut-down: creating them in
// their places (with the package containers and the package manager's hooks), the first project, the
// project file opener, ignoring deferred messages once the main window closes, and freeing them.

#include "model/managers.h"
#include "model/project_manager.h"

namespace qv {

class TApplicationSpine;
class TPackageManager;

// The project manager's view of the package manager.
class TPackageManagerLink : public IProjectPackages {
public:
    // Reaches the package manager through the run's `managers`, which must outlive the link.
    explicit TPackageManagerLink(TManagers& managers) : managers_(managers) {}
    bool SaveModified(TConfirmInfo* confirm) override;
    void CloseAll() override;
    std::vector<TQVXObject*> Packages() const override;
    bool CheckCanLoad(const std::string& fileName) override;
    TQVXObject* Load(const std::string& fileName) override;
    void Bind() override;
    std::string RelativeFileName(TQVXObject& package) const override;
    void NotifyProjectChanged() override;
    bool CreatePackageFile(const std::string& fileName) override;
    bool SavePackageAs(TQVXObject& package) override;

private:
    TManagers& managers_;
};

// Hands the package manager the object tree's package containers and the hooks into the object and
// project managers (the connect function of RegisterPackageSteps).
void ConnectPackageManager(TPackageManager& packages);

// Registers the object manager's and project manager's steps, the project handlers and the project
// file opener. The managers are made in the run's `managers`, which must outlive the spine. `host`
// gives the project manager its dialogs, `settings` its preferences.
void RegisterModelSteps(TApplicationSpine& spine, TManagers& managers, TProjectHost host = {},
                        TCoreSettingsSource settings = {});

} // namespace qv
