/*
 * Keeps the studio's one suggestion database manager in a static slot that stays empty until
 * start-up runs the step inserted after the library packages. That step builds the manager from
 * the library, configuration, file chooser and shipped folder, hooks its database into the object
 * manager and loads the packages. The free step, placed before the objects are freed, unhooks the
 * database and destroys the manager. The public queries treat an empty slot as no database.
 */
#include "ui/workspace/suggestion_db.h"

#include "app/config.h"
#include "app/log.h"
#include "app/paths.h"
#include "app/startup.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"
#include "model/tree_nodes.h"
#include "sugdb/sugdb_manager.h"
#include "ui/common/file_request_qt.h"
#include "ui/common/studio_managers.h"
#include "ui/rig/sugdb_part_window.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <memory>

namespace qv {

namespace {

// A function-local static, so the slot exists on first use and every accessor shares the same
// pointer.
std::unique_ptr<TSuggestionDBManager>& Slot() {
    static std::unique_ptr<TSuggestionDBManager> manager;
    return manager;
}

void RegisterInfoPanels() {
    RegisterInfoPanelFor(TSuggestionDB::kClass, [](TQVXObject& o, QWidget* parent) {
        return CountsInfoPanel(static_cast<TSuggestionDB&>(o).InfoCounts(), parent);
    });
    RegisterInfoPanelFor(TSuggestionDBPackage::kClass, [](TQVXObject& o, QWidget* parent) {
        return CountsInfoPanel(static_cast<TSuggestionDBPackage&>(o).InfoCounts(), parent);
    });
    RegisterInfoPanelFor(TSuggestionDBPart::kClass, [](TQVXObject& o, QWidget* parent) {
        return CountsInfoPanel(static_cast<TSuggestionDBPart&>(o).InfoCounts(), parent);
    });
}

} // namespace

TSuggestionDBManager* StudioSuggestionDB() {
    return Slot().get();
}

bool StudioSuggestionsAvailable() {
    return Slot() && Slot()->Database().PackageCount() > 0;
}

bool SaveModifiedSuggestionPackages(TConfirmInfo* confirm) {
    // With no manager there is nothing to save, so closing may go on (true).
    return !Slot() || Slot()->SaveModified(confirm);
}

void RegisterSuggestionDBSteps(TApplicationSpine& spine) {
    RegisterInfoPanels();
    // The suggestion part's window draws from the configuration and library the start-up made.
    RegisterSuggestionDBPartWindow([] { return TEditStateServices{Config, LDLibrary, {}}; });
    spine.InsertStep(StepAfter(TWorkspaceStep::LibraryPackages), "SuggestionDBPackages", [] {
        if (!ObjectManager) return;
        TSugDBServices services{.library = LDLibrary,
                                .config = Config,
                                .chooseFiles = ChooseFiles,
                                .shippedFolders = {ProgramFolder() + "sugDB/"}};
        Slot() = std::make_unique<TSuggestionDBManager>(std::move(services), &ObjectManager->Library());
        ObjectManager->SetSuggestionDB(&Slot()->Database());
        // Each change rebuilds the tree; a selection request follows only when an object is given
        // and a current workspace exists.
        Slot()->onChanged = [](TQVXObject* select) {
            if (!ObjectManager) return;
            ObjectManager->RequestUpdate(ufRebuildTree);
            if (select && WindowManager && WindowManager->CurrentWorkspace())
                ObjectManager->RequestUpdate(ufSelectObject, select, WindowManager->CurrentWorkspace());
        };
        Slot()->LoadAllPackages();
    });
    spine.InsertStep(StepBefore(TFreeStep::Objects), "FreeSuggestionDB", [] {
        // Unhooked first so the object manager never keeps a pointer to the database once its
        // owning manager is destroyed.
        if (ObjectManager) ObjectManager->SetSuggestionDB(nullptr);
        Slot().reset();
    });
}

} // namespace qv
