/*
 * Passes object tree notices on to the run's object manager when there is one, and finds an
 * object's TManagers record by walking up from the object to the first package, package group or
 * root that carries a record.
 */
#include "model/managers.h"

#include "app/log.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/project_manager.h"
#include "model/tree_nodes.h"

namespace qv {

void TManagers::RequestUpdate(unsigned flags, TQVXObject* object, IWorkspace* workspace) const {
    if (objects) objects->RequestUpdate(flags, object, workspace);
}

void TManagers::ForgetObject(TQVXObject& object) const {
    if (objects) objects->ForgetObject(object);
}

void TManagers::ItemAdded(TQVXObject& item, IWorkspace* workspace) const {
    if (objects) objects->ItemAdded(item, workspace);
}

bool TManagers::Closing() const {
    return objects && objects->Closing();
}

int TManagers::ProjectGeneration() const {
    return projects ? projects->Generation() : 0;
}

const TManagers& ManagersOf(const TQVXObject& object) {
    static const TManagers kNone;
    // The nearest holder wins: a package, its group, the tree's root.
    for (const TQVXObject* o = &object; o; o = o->Parent()) {
        const TManagers* managers = nullptr;
        if (const auto* p = dynamic_cast<const TQVXPackage*>(o))
            managers = p->Managers();
        else if (const auto* g = dynamic_cast<const TQVXPackages*>(o))
            managers = g->Managers();
        else if (const auto* r = dynamic_cast<const TRootObj*>(o))
            managers = r->Managers();
        // A holder whose record pointer is null does not end the search; the walk goes on with its
        // parent.
        if (managers) return *managers;
    }
    // This shared record has every slot null, so its notices do nothing, Closing is false and
    // ProjectGeneration is 0.
    return kNone;
}

void ReportMissingManager(const char* manager, const std::string& task) {
    Logger().Add(llWarning, task + ": not done, this run has no " + manager + ".");
}

} // namespace qv
