// The commands the object tree offers on the database, its packages, parts and points, and the root
// commands that load, save and remove packages.
#include "app/config.h"
#include "app/key_text.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "sugdb/sugdb_file.h"
#include "sugdb/sugdb_manager.h"

namespace qv {

namespace {

// A handler on the object of type T the command belongs to, dropped when the object is gone.
template <class T, class F> std::function<void(IWorkspace*)> On(TQVXObject& object, F f) {
    // The lambda captures the object's handle rather than the object. When the command runs after
    // the object is gone, As<T>() yields null and nothing happens; the workspace argument is
    // ignored.
    return [h = object.Handle(), f](IWorkspace*) {
        if (auto* o = h.As<T>()) f(*o);
    };
}

} // namespace

// The command set is chosen by the object's dynamic type, and only the first matching branch runs.
// An object of none of the four types gets no commands.
void TSuggestionDBManager::InstallCommands(TQVXObject& object) {
    if (auto* db = dynamic_cast<TSuggestionDB*>(&object)) {
        db->AddCommand({.captionKey = mkObjActAdd,
                        .handler = [this](IWorkspace*) { LoadPackagesCommand(); },
                        .image = "RC_24_GENADD"});
        db->AddCommand({.captionKey = mkObjActNew,
                        .handler = [this](IWorkspace*) { NewPackage(); },
                        .image = "RC_24_GENNEW"});
        // The enabled test reads db_'s package count each time it is asked, so Save all and Remove
        // all are off while the database is empty.
        db->AddCommand({.captionKey = mkObjActSaveAll,
                        .enabled = [this](TQVXObject*) { return db_->PackageCount() > 0; },
                        .handler = [this](IWorkspace*) { SaveAll(); },
                        .image = "RC_24_GENSAVEALL"});
        db->AddCommand({.captionKey = mkObjActRemoveAll,
                        .enabled = [this](TQVXObject*) { return db_->PackageCount() > 0; },
                        .handler = [this](IWorkspace*) { RemoveAll(); },
                        .image = "RC_24_GENREMOVEALL"});
    } else if (auto* package = dynamic_cast<TSuggestionDBPackage*>(&object)) {
        package->AddCommand(
            {.captionKey = mkObjActSave,
             .handler = On<TSuggestionDBPackage>(*package, [this](auto& p) { SavePackage(p, false); }),
             .image = "RC_24_GENSAVE"});
        package->AddCommand(
            {.captionKey = mkObjActSaveAs,
             .handler = On<TSuggestionDBPackage>(*package, [this](auto& p) { SavePackage(p, true); }),
             .image = "RC_24_GENSAVEAS"});
        package->AddCommand({.captionKey = mkObjActRemove,
                             .handler = On<TSuggestionDBPackage>(
                                 *package,
                                 [this](auto& p) {
                                     // The package is closed only on a Yes answer; any other
                                     // button leaves it in place.
                                     if (Ask(mkRemoveConfirmSubDBFromLib, {p.GetName()},
                                             Buttons({TMsgButton::Yes, TMsgButton::No})) == TMsgButton::Yes)
                                         ClosePackage(p, true, true, true);
                                 }),
                             .image = "RC_24_GENREMOVE"});
        package->AddCommand({.captionKey = mkObjActNew,
                             .handler = On<TSuggestionDBPackage>(
                                 *package,
                                 [this](auto& p) {
                                     // The dialog opens in the package's base folder resolved
                                     // against the LDraw directory and accepts several .dat, .ldr
                                     // or .mpd files at once.
                                     TFileRequest request{.multiple = true,
                                                          .title = KeyText(mkSelectOneOrMoreLDraw),
                                                          .startFolder = p.BaseFolder(LDrawDir()),
                                                          .browserSetting = "LDraw",
                                                          .extensions = {"dat", "ldr", "mpd"}};
                                     // A missing chooseFiles service is treated like a cancelled
                                     // dialog, so no parts are added.
                                     if (services_.chooseFiles && services_.chooseFiles(request))
                                         AddParts(p, request.files);
                                 }),
                             .image = "RC_24_GENNEW"});
    } else if (auto* part = dynamic_cast<TSuggestionDBPart*>(&object)) {
        // The part's points in its editing window.
        part->AddCommand({.captionKey = mkObjActEdit,
                          .handler =
                              [h = part->Handle()](IWorkspace* workspace) {
                                  // This handler needs the workspace, which On discards, so it
                                  // captures the handle itself.
                                  if (auto* p = h.As<TSuggestionDBPart>()) p->ShowWindow(workspace);
                              },
                          .image = "RC_24_PARTEDITMODEPOINTS"});
        part->AddCommand({.captionKey = mkObjActDelete,
                          .handler = On<TSuggestionDBPart>(*part, [this](auto& p) { DeletePart(p, true); }),
                          .image = "RC_24_GENDEL"});
        part->AddCommand({.captionKey = mkObjActNew,
                          .handler = On<TSuggestionDBPart>(*part, [this](auto& p) { NewPoint(p); }),
                          .image = "RC_24_GENNEW"});
        part->AddCommand({.captionKey = mkEditPartFile,
                          .handler = On<TSuggestionDBPart>(*part, [this](auto& p) { EditPartFile(p); }),
                          .image = "RC_24_GENEDIT"});
    } else if (auto* point = dynamic_cast<TSuggestionDBPoint*>(&object)) {
        point->AddCommand(
            {.captionKey = mkObjActDelete,
             .handler = On<TSuggestionDBPoint>(*point, [this](auto& p) { DeletePoint(p, true); }),
             .image = "RC_24_GENDEL"});
    }
}

// Loads each chosen file, skipping files that IsFileFree rejects with a notice. Changed is
// signalled once, for the last package that loaded.
void TSuggestionDBManager::LoadPackagesCommand() {
    const TConfig* config = services_.config;
    TFileRequest request{.multiple = true,
                         .title = KeyText(mkSugDBPackLoad),
                         .startFolder = config ? config->sugDefLibDir : std::string(),
                         .browserSetting = "sugDB",
                         .extensions = {kSugDBExtension}};
    if (!services_.chooseFiles || !services_.chooseFiles(request)) return;
    TSuggestionDBPackage* last = nullptr;
    for (const std::string& file : request.files) {
        if (!IsFileFree(file)) {
            Notice(mkSugDBPackCantAddDupPack, {file});
            continue;
        }
        // A failed load leaves last unchanged, so a later success still counts. When nothing
        // loads, Changed is not called.
        if (TSuggestionDBPackage* p = LoadPackage(file).package) last = p;
    }
    if (last) Changed(last);
}

// Only modified packages are saved, each to its own file.
void TSuggestionDBManager::SaveAll() {
    for (int i = 0; i < db_->PackageCount(); ++i)
        if (IsModified(*db_->Package(i))) SavePackage(*db_->Package(i), false);
}

// After one confirmation, closes every package and offers to save each modified one. Yes saves; No
// closes without saving; All saves this package and every later modified one without asking;
// Cancel stops the loop and leaves the remaining packages open. ReattachAll runs in every case,
// including after Cancel.
void TSuggestionDBManager::RemoveAll() {
    if (Ask(mkRemoveConfirmAllSugDBPackages, {}, Buttons({TMsgButton::Yes, TMsgButton::No})) !=
        TMsgButton::Yes)
        return;
    // Without a config, askSave is true and the user is asked.
    const bool askSave = !services_.config || services_.config->sugAskSave;
    const TMsgButtons buttons =
        Buttons({TMsgButton::Yes, TMsgButton::No, TMsgButton::All, TMsgButton::Cancel});
    bool all = false;
    // The loop takes index 0 each time, so it ends only as ClosePackage removes packages from db_.
    while (db_->PackageCount() > 0) {
        TSuggestionDBPackage& p = *db_->Package(0);
        if (IsModified(p)) {
            TMsgButton answer =
                all || !askSave ? TMsgButton::Yes : Ask(mkSaveConfirmSugDBPackage, {p.GetName()}, buttons);
            if (answer == TMsgButton::Cancel) break;
            if (answer == TMsgButton::All) all = true, answer = TMsgButton::Yes;
            if (answer == TMsgButton::Yes) SavePackage(p, false);
        }
        ClosePackage(p, false, true, false);
    }
    ReattachAll();
}

} // namespace qv
