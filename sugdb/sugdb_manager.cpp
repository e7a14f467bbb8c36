/*
 * Keeps the suggestion database's packages in step with the configuration, the files on disk and
 * the LDraw library. Loading reads a package file into a new package node under the database,
 * installs the tree commands on it and on each of its parts and points, resolves each part's file
 * and attaches its point definitions to the library content. Edits are tracked by comparing the
 * package's current text with the `savedText` snapshot taken at load, creation and save. Adding,
 * renaming and closing packages updates the configured package list through AddToConfig and
 * RemoveFromConfig. After the library reloads files, every package is attached again.
 */
#include "sugdb/sugdb_manager.h"

#include "app/config.h"
#include "app/key_text.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/file_read.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "ldraw/ld_library.h"
#include "model/confirm_info.h"
#include "sugdb/sugdb_file.h"

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

namespace fs = std::filesystem;

// Lists the files with the package extension directly inside `folder`, without sub-folders, sorted
// by full path so the load order does not depend on the directory order. An empty, missing or
// unreadable folder gives an empty list.
std::vector<std::string> QspFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code overloads report failures through `ec` instead of throwing, so a bad folder
    // only yields fewer files.
    if (folder.empty() || !fs::is_directory(folder, ec)) return files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && SameText(FileExtension(entry.path().string()), kSugDBExtension))
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Case-insensitive prefix test. A text shorter than the prefix is false before any comparison is
// made.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && SameText(std::string_view(text).substr(0, prefix.size()), prefix);
}

} // namespace

// `name` is whatever follows `folder` in the path. When the folder is the parts folder's s or 48
// sub-folder, the sub-folder moves into the name with a backslash, as LDraw references write it.
// For example, with ldrawDir "/ld", "/ld/parts/s/3001s01.dat" gives folder "/ld/parts/" and name
// "s\3001s01.dat".
TLDrawLookup LDrawLookupOf(const std::string& fullPath, const std::string& ldrawDir) {
    const std::string path = NormalizeSeparators(fullPath);
    const std::string folder = FolderOfPath(path), name = path.substr(folder.size());
    if (!ldrawDir.empty()) {
        const std::string parts = WithSeparator(ldrawDir) + "parts/";
        // Only these two sub-folders are folded into the name; any other folder, the parts folder
        // itself included, is returned unchanged.
        for (const char* sub : {"s", "48"})
            if (SameText(folder, parts + sub + "/"))
                return {folder.substr(0, parts.size()), std::string(sub) + "\\" + name};
    }
    return {folder, name};
}

std::string LDrawFileTitle(const std::string& path) {
    std::string bytes;
    if (!ReadRegularFile(path, bytes)) return {};
    // With no line break the result is npos, and substr then takes the whole text as the first
    // line.
    const size_t end = bytes.find_first_of("\r\n");
    const std::string first = bytes.substr(0, end);
    // A line of just "0", or one not starting with "0 ", has no title. "0 Brick  2 x  4" gives
    // "Brick  2 x  4" after trimming.
    if (first.size() < 2 || first.compare(0, 2, "0 ") != 0) return {};
    return Trim(first.substr(2));
}

// When a parent is given, the database node is the parent's child and the manager does not own it.
// `dbHandle_` lets the destructor find out whether that node still exists.
TSuggestionDBManager::TSuggestionDBManager(TSugDBServices services, TQVXObject* parent)
    : services_(std::move(services)) {
    if (parent) {
        db_ = &parent->AddChild<TSuggestionDB>();
    } else {
        owned_ = TQVXObject::Create<TSuggestionDB>();
        db_ = owned_.get();
    }
    dbHandle_ = TObjectHandle(db_);
    db_->SetManager(this);
    InstallCommands(*db_);
    // The library dropped its point definitions while it reloaded files: they come back here.
    if (services_.library)
        updateListener_ = services_.library->AddUpdateListener([this](bool updating, bool reloaded) {
            // Attaches again only once an update has finished and files were actually reloaded;
            // updates in progress and updates without a reload are ignored.
            if (!updating && reloaded) ReattachAll();
        });
}

TSuggestionDBManager::~TSuggestionDBManager() {
    // The listener is removed first so the library cannot call ReattachAll on a manager being
    // destroyed.
    if (services_.library && updateListener_ >= 0) services_.library->RemoveUpdateListener(updateListener_);
    // A node hanging below a parent is deleted only if the handle still resolves and it still has
    // a parent; an owned node is freed by `owned_`.
    if (!owned_)
        if (TQVXObject* db = dbHandle_.Get(); db && db->Parent()) db->Parent()->DeleteChild(db);
}

TLog& TSuggestionDBManager::Log() const {
    return services_.log ? *services_.log : Logger();
}

// The library's setting is preferred, and the configuration's folder is used only when the library
// has none.
std::string TSuggestionDBManager::LDrawDir() const {
    // The library's settings follow the configuration and may name a folder given for one run.
    if (services_.library && !services_.library->Settings().ldrawDir.empty())
        return services_.library->Settings().ldrawDir;
    return services_.config ? services_.config->ldrawDir : std::string();
}

TMsgButton TSuggestionDBManager::Ask(int key, const std::vector<std::string>& values,
                                     TMsgButtons buttons) const {
    IMessageDialog* dialog = services_.dialog ? services_.dialog : Platform().dialog;
    // With neither an injected nor a platform dialog, the question is answered by the buttons'
    // default without showing anything.
    if (!dialog) return DefaultButton(buttons);
    return dialog->Show(KeyText(mkConfirm), FormatMsg(KeyText(key), values), buttons);
}

// A question of a confirm series (Yes, No, All and Cancel as the series offers them), asked through the
// manager's dialog like its other questions.
bool TSuggestionDBManager::AskInSeries(TConfirmInfo* confirm, int key, const std::vector<std::string>& values) const {
    // Once All was chosen, every later question of the series counts as Yes without being shown.
    if (confirm && confirm->yesToAll) return true;
    TMsgButtons buttons = Buttons({TMsgButton::Yes, TMsgButton::No});
    if (confirm && confirm->allowAll) buttons |= Buttons({TMsgButton::All});
    if (confirm && confirm->allowCancel) buttons |= Buttons({TMsgButton::Cancel});
    // No, and any other button the dialog returns, gives false and leaves `confirm` untouched;
    // only Cancel marks the series cancelled for the caller to check.
    switch (Ask(key, values, buttons)) {
    case TMsgButton::Yes:
        return true;
    case TMsgButton::All:
        if (confirm) confirm->yesToAll = true;
        return true;
    case TMsgButton::Cancel:
        if (confirm) confirm->cancelled = true;
        return false;
    default:
        return false;
    }
}

void TSuggestionDBManager::Notice(int key, const std::vector<std::string>& values) const {
    IMessageDialog* dialog = services_.dialog ? services_.dialog : Platform().dialog;
    const std::string text = FormatMsg(KeyText(key), values);
    // Without any dialog the notice is written to the log as a warning instead.
    if (dialog)
        dialog->Show(KeyText(mkMessage), text, Buttons({TMsgButton::Ok}));
    else
        Log().Add(llWarning, text);
}

void TSuggestionDBManager::Changed(TQVXObject* select) {
    if (onChanged) onChanged(select);
}

void TSuggestionDBManager::AddToConfig(const std::string& file) {
    TConfig* config = services_.config;
    if (!config) return;
    // Entries are compared with separators normalized and case ignored, so a file already listed
    // is not added a second time.
    for (const std::string& f : config->SuggestionPackages())
        if (SameText(NormalizeSeparators(f), NormalizeSeparators(file))) return;
    config->AddSuggestionPackage(file);
}

void TSuggestionDBManager::RemoveFromConfig(const std::string& file) {
    TConfig* config = services_.config;
    if (!config) return;
    const auto& list = config->SuggestionPackages();
    // Walks backwards so removing entry i does not shift the entries still to be checked; every
    // matching duplicate is removed.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i)
        if (SameText(NormalizeSeparators(list[static_cast<size_t>(i)]), NormalizeSeparators(file)))
            config->RemoveSuggestionPackage(i);
}

// ---- Packages ----

bool TSuggestionDBManager::LoadAllPackages() {
    TConfig* config = services_.config;
    // When the configuration uses its defaults, each package file of the default library folder
    // joins the list.
    if (config && config->DefaultsUsed()) {
        for (const std::string& f : QspFilesIn(config->sugDefLibDir))
            AddToConfig(f);
    }
    // The packages shipped with the program are offered whenever no package is configured, so
    // suggestion mode has points on a configuration that predates the database too.
    if (config && (config->DefaultsUsed() || config->SuggestionPackages().empty())) {
        // Shipped packages are added to the configured list before loading, so they are loaded and
        // kept like any other configured package.
        for (const std::string& folder : services_.shippedFolders)
            for (const std::string& f : QspFilesIn(folder))
                AddToConfig(f);
    }
    TLogBlock block(Log(), llInfo, "Loading connection info packages.");
    // The additions above stay in the configuration even when loading stops here for lack of a
    // valid LDraw folder.
    if (!config || !config->LDrawDirValid()) {
        Notice(mkCanNotLoadSugDBPacksWithoutValidLDrawDir);
        return false;
    }
    // Works on a copy because LoadPackage calls AddToConfig during the loop. `kept` then replaces
    // the configured list, dropping duplicates and the failures the user chose to remove.
    const std::vector<std::string> list = config->SuggestionPackages();
    std::vector<std::string> kept;
    int loaded = 0;
    for (const std::string& file : list) {
        // A file that an already loaded package uses (case ignored) is skipped and left out of
        // `kept`.
        if (!IsFileFree(file)) {
            Log().AddFmt(
                llError,
                "Connection info package \"%1\" can not be loaded, because one with the same absolute "
                "filename is already loaded.",
                liNone, {file});
            Log().Add(llDetail, "Connection info package removed from library.");
            continue;
        }
        // A failed load stays in the list unless the question is answered Yes; without a dialog
        // the default button decides.
        if (LoadPackage(file).package) {
            ++loaded;
        } else if (Ask(mkSugDBPackLoadFailRemove, {file}, Buttons({TMsgButton::Yes, TMsgButton::No})) ==
                   TMsgButton::Yes) {
            Log().Add(llDetail, "Connection info package removed from library.");
            continue;
        }
        kept.push_back(file);
    }
    config->SetSuggestionPackages(kept);
    Log().AddFmt(llDetail, "Loaded %1 of %2 connection info package(s).", liNone,
                 {std::to_string(loaded), std::to_string(list.size())});
    Changed(nullptr);
    return true;
}

TSugDBLoadResult TSuggestionDBManager::LoadPackage(const std::string& fileIn) {
    TSugDBLoadResult result;
    // Relative names are made absolute, so duplicate checks and the configured list see one form
    // of each file.
    const std::string file = MakeAbsolute({}, NormalizeSeparators(fileIn));
    TLogBlock block(Log(), llInfo, FormatMsg("Loading connection info package \"%1\".", {file}));
    TKQXMLDoc doc;
    std::string bytes, error;
    // -1 marks an unreadable file, with `error` filled in; otherwise the parser's code is used,
    // where 0 means success.
    int code = ReadRegularFile(file, bytes, &error) ? doc.Parse(bytes) : -1;
    // The node is created before the content is checked, because ReadSugDBPackage fills it in; it
    // is deleted again on every failure path.
    auto& package = db_->AddChild<TSuggestionDBPackage>();
    package.fileName = file;
    package.displayName = FileNameNoExt(file);
    if (code == 0 && !ReadSugDBPackage(doc, package, result.warnings)) {
        code = -1;
        error = FormatMsg("the root element \"%1\" is missing", {kSugDBRoot});
    }
    if (code != 0) {
        // The reason is the read or root-element message when there is one, then the parser's text
        // for a positive code, else the bare code, such as "error -1".
        result.error = !error.empty() ? error
                       : code > 0     ? XmlErrorText(code)
                                      : "error " + std::to_string(code);
        block.CloseWith(llError, FormatMsg("XML Error \"%1\".", {result.error}));
        db_->DeleteChild(&package);
        return result;
    }
    InstallCommands(package);
    // Each part is located before AttachPoints runs, since attaching needs the resolved LDraw
    // file.
    for (int i = 0; i < package.PartCount(); ++i) {
        TSuggestionDBPart& part = *package.Part(i);
        InstallCommands(part);
        LocatePart(part);
        for (int j = 0; j < part.PointCount(); ++j)
            InstallCommands(*part.Point(j));
    }
    AttachPoints(package);
    package.savedText = SugDBPackageText(package);
    AddToConfig(file);
    result.package = &package;
    Changed(nullptr);
    return result;
}

TSuggestionDBPackage& TSuggestionDBManager::NewPackage(bool silent) {
    // The unique_ptr keeps the log block open until the function returns, so the creation is
    // logged inside it; a silent call creates no block.
    std::unique_ptr<TLogBlock> block;
    if (!silent) block = std::make_unique<TLogBlock>(Log(), llInfo, "Starting new connection info package.");
    auto& package = db_->AddChild<TSuggestionDBPackage>();
    if (const TConfig* config = services_.config) {
        package.authorName = config->authorName;
        package.authorEmail = config->authorEmail;
        package.authorWebsite = config->authorWebsite;
    }
    // The new package has no file name, so IsModified reports it as modified until it is first
    // saved.
    InstallCommands(package);
    package.savedText = SugDBPackageText(package);
    Changed(&package);
    return package;
}

bool TSuggestionDBManager::IsModified(const TSuggestionDBPackage& package) const {
    // A package without a file is always modified; otherwise edits that restore the saved text
    // count as unmodified.
    return package.fileName.empty() || SugDBPackageText(package) != package.savedText;
}

bool TSuggestionDBManager::IsFileFree(const std::string& file, const TSuggestionDBPackage* excluded) const {
    const std::string f = NormalizeSeparators(file);
    for (int i = 0; i < db_->PackageCount(); ++i) {
        const TSuggestionDBPackage* p = db_->Package(i);
        // Packages without a file never collide. `excluded` lets a package save over its own file.
        if (p != excluded && !p->fileName.empty() && SameText(NormalizeSeparators(p->fileName), f))
            return false;
    }
    return true;
}

TSuggestionDBPackage* TSuggestionDBManager::FindPackage(const std::string& file) const {
    for (int i = 0; i < db_->PackageCount(); ++i)
        if (SameText(NormalizeSeparators(db_->Package(i)->fileName), NormalizeSeparators(file)))
            return db_->Package(i);
    return nullptr;
}

// Matches against each part's resolved `ldrawFile`, not its stored name, so the same file is
// recognised however each package stored it.
TSuggestionDBPackage* TSuggestionDBManager::FindPackageWithFile(const std::string& ldrawFile) const {
    const std::string f = NormalizeSeparators(ldrawFile);
    for (int i = 0; i < db_->PackageCount(); ++i) {
        TSuggestionDBPackage* p = db_->Package(i);
        for (int j = 0; j < p->PartCount(); ++j)
            if (SameText(NormalizeSeparators(p->Part(j)->ldrawFile), f)) return p;
    }
    return nullptr;
}

bool TSuggestionDBManager::ChooseSaveFile(TSuggestionDBPackage& package, std::string& file) {
    const TConfig* config = services_.config;
    // Asks again until the user cancels or picks a file no other loaded package uses.
    for (;;) {
        TFileRequest request{
            .save = true,
            .askOverwrite = !config || config->sugAskOverwrite,
            .title = KeyText(mkSugDBBPackSave),
            .startFolder = package.fileName.empty() ? (config ? config->sugDefLibDir : std::string())
                                                    : FolderOfPath(package.fileName),
            .browserSetting = "sugDB",
            .extensions = {kSugDBExtension},
            .suggestedName = package.fileName.empty() ? std::string() : package.displayName + ".qsp"};
        // A missing chooser, a cancelled one or an empty choice all count as cancelled.
        if (!services_.chooseFiles || !services_.chooseFiles(request) || request.files.empty()) return false;
        // For example, a chosen "mine" becomes "mine.qsp".
        file = EnsureExtension(request.files.front(), ".qsp");
        if (IsFileFree(file, &package)) return true;
        Notice(mkSugDBPackCantSaveDup, {file});
    }
}

bool TSuggestionDBManager::SavePackage(TSuggestionDBPackage& package, bool saveAs) {
    std::string file = package.fileName;
    if ((saveAs || file.empty()) && !ChooseSaveFile(package, file)) return false;
    return SavePackageTo(package, file);
}

bool TSuggestionDBManager::SavePackageTo(TSuggestionDBPackage& package, const std::string& fileIn) {
    const std::string file = MakeAbsolute({}, NormalizeSeparators(fileIn));
    // The name is switched before writing and restored if the write fails, so a failed save leaves
    // the package's file and display name as they were.
    const std::string oldFile = package.fileName, oldName = package.displayName;
    package.fileName = file;
    package.displayName = FileNameNoExt(file);
    TLogBlock block(Log(), llInfo, FormatMsg("Saving connection info package \"%1\".", {file}));
    TKQXMLDoc doc;
    WriteSugDBPackage(package, doc);
    doc.Pack();
    std::error_code ec;
    // Backs up an existing file when the configuration asks for it, and always when there is no
    // configuration.
    if ((!services_.config || services_.config->sugAutoBackup) && fs::exists(file, ec)) {
        Log().Add(llInfo, "Backuping old version");
        BackupFile(file);
    }
    std::string error;
    if (!doc.SaveToFile(file, &error)) {
        Log().Add(llError, error);
        block.Fail();
        package.fileName = oldFile;
        package.displayName = oldName;
        return false;
    }
    package.savedText = SugDBPackageText(package);
    // Saving under a new name replaces the old entry in the configured list instead of listing
    // both files.
    if (!oldFile.empty() && !SameText(oldFile, file)) RemoveFromConfig(oldFile);
    AddToConfig(file);
    // A package-relative base now has a folder: its parts may be found.
    for (int i = 0; i < package.PartCount(); ++i)
        if (package.Part(i)->ldrawFile.empty()) LocatePart(*package.Part(i));
    AttachPoints(package);
    Changed(&package);
    return true;
}

void TSuggestionDBManager::ClosePackage(TSuggestionDBPackage& package, bool save, bool removeFromConfig,
                                        bool reattach) {
    // The user is asked only when the configuration says so; without a configuration the package
    // is saved without asking. The package is closed whatever the save's outcome.
    if (save && IsModified(package) &&
        (!services_.config || !services_.config->sugAskSave ||
         Ask(mkSaveConfirmSugDBPackage, {package.GetName()}, Buttons({TMsgButton::Yes, TMsgButton::No})) ==
             TMsgButton::Yes))
        SavePackage(package, false);
    // Copied before the node is deleted, because `package` no longer refers to anything
    // afterwards.
    const std::string file = package.fileName;
    {
        TLogBlock block(Log(), llInfo,
                        FormatMsg("Closing connection info package \"%1\".", {package.GetName()}));
        db_->DeleteChild(&package);
    }
    // Clears the library's point definitions and attaches the remaining packages again.
    if (reattach) ReattachAll();
    if (removeFromConfig && !file.empty()) RemoveFromConfig(file);
    Changed(db_);
}

bool TSuggestionDBManager::SaveModified(TConfirmInfo* confirm) {
    const bool ask = !services_.config || services_.config->sugAskSave;
    // The first failed or cancelled save ends the loop, so later packages are left unsaved and the
    // caller gets false.
    for (int i = 0; i < db_->PackageCount(); ++i) {
        TSuggestionDBPackage& package = *db_->Package(i);
        if (!IsModified(package)) continue;
        const bool save = !ask || AskInSeries(confirm, mkSaveConfirmSugDBPackage, {package.GetName()});
        // A Cancel inside AskInSeries stops the series at once, before this package is saved.
        if (confirm && confirm->cancelled) return false;
        if (save && !SavePackage(package, false)) return false;
    }
    return true;
}

// ---- Parts and points ----

std::string TSuggestionDBManager::PartTitle(const std::string& ldrawFile) {
    const std::string title = LDrawFileTitle(ldrawFile);
    // A file without a title line falls back to its bare name; for example "/x/foo.dat" gives
    // "foo".
    return title.empty() ? FileNameNoExt(ldrawFile) : title;
}

void TSuggestionDBManager::SetPartFile(TSuggestionDBPart& part, const std::string& fullPath) {
    // The points are detached before the file changes and attached again at the end, so the
    // library content of the new file receives them.
    if (services_.library) part.DetachPoints(*services_.library);
    const std::string path = NormalizeSeparators(fullPath);
    const TSuggestionDBPackage* package = part.Package();
    const std::string base = package ? package->BaseFolder(LDrawDir()) : std::string();
    // Stored relative to the package's base folder when the path lies under it (case ignored),
    // else in full. For example, base "/ld/parts/" and "/ld/parts/3001.dat" give "3001.dat".
    part.fileName = !base.empty() && StartsWithNoCase(path, base) ? path.substr(base.size()) : path;
    part.ldrawFile = path;
    const TLDrawLookup lookup = LDrawLookupOf(path, LDrawDir());
    part.lookupFolder = lookup.folder;
    part.lookupName = lookup.name;
    if (services_.library) part.AttachPoints(*services_.library);
}

void TSuggestionDBManager::LocatePart(TSuggestionDBPart& part) {
    const TSuggestionDBPackage* package = part.Package();
    const std::string name = NormalizeSeparators(part.fileName);
    // Only a name starting with '/' after normalizing counts as absolute and is checked as it
    // stands; any other name needs the package's base folder.
    const bool absolute = !name.empty() && name.front() == '/';
    const std::string base = absolute || !package ? std::string() : package->BaseFolder(LDrawDir());
    std::string found;
    if (absolute) {
        std::error_code ec;
        if (fs::is_regular_file(name, ec)) found = name;
    } else if (!base.empty() && services_.library) {
        // With a library, the folder index resolves the name below the base; without one, only
        // base plus name is tried on disk.
        found = services_.library->FolderIndex().FindFile(base, name);
    } else if (!base.empty()) {
        std::error_code ec;
        if (fs::is_regular_file(base + name, ec)) found = base + name;
    }
    // A part that is not found gets an empty `ldrawFile` and empty lookup fields.
    part.ldrawFile = found;
    const TLDrawLookup lookup = LDrawLookupOf(found, LDrawDir());
    part.lookupFolder = found.empty() ? std::string() : lookup.folder;
    part.lookupName = found.empty() ? std::string() : lookup.name;
}

TSuggestionDBPart* TSuggestionDBManager::AddParts(TSuggestionDBPackage& package,
                                                  const std::vector<std::string>& files) {
    TSuggestionDBPart* last = nullptr;
    for (const std::string& file : files) {
        // A file that some package already describes is added only after a Yes; the question names
        // the other package when it is not this one.
        if (TSuggestionDBPackage* holder = FindPackageWithFile(file)) {
            const TMsgButtons yesNo = Buttons({TMsgButton::Yes, TMsgButton::No});
            const TMsgButton answer = holder == &package
                                          ? Ask(mkSugDBPackAddDupPart, {file}, yesNo)
                                          : Ask(mkSugDBPackAddDupPart2, {file, holder->GetName()}, yesNo);
            if (answer != TMsgButton::Yes) continue;
        }
        auto& part = package.AddChild<TSuggestionDBPart>();
        InstallCommands(part);
        SetPartFile(part, file);
        // The title becomes the part's name, made unique among the package's children.
        part.name = package.UniqueChildName(PartTitle(file), &part, true);
        last = &part;
    }
    // One change notice for the whole batch, selecting the last part added; nothing is sent when
    // every file was skipped.
    if (last) Changed(last);
    return last;
}

TSuggestionDBPoint& TSuggestionDBManager::NewPoint(TSuggestionDBPart& part, const std::string& name) {
    auto& point = part.AddChild<TSuggestionDBPoint>();
    InstallCommands(point);
    point.name = part.UniqueChildName(name.empty() ? KeyText(mkPoint) : name, &point, true, true);
    // An attached part only needs the new point's definition added to its content; an unattached
    // part is attached whole, which brings this point along.
    if (services_.library && part.attachedTo) {
        if (TLDContent* content = part.Content(*services_.library)) content->AddPointDef(&point.Def());
    } else if (services_.library) {
        part.AttachPoints(*services_.library);
    }
    Changed(&point);
    return point;
}

void TSuggestionDBManager::DeletePoint(TSuggestionDBPoint& point, bool ask) {
    if (ask && Ask(mkDelConfirmSugDBPoint, {point.name}, Buttons({TMsgButton::Yes, TMsgButton::No})) !=
                   TMsgButton::Yes)
        return;
    TSuggestionDBPart* part = point.Part();
    // The definition is removed from the content before the point is deleted, because the content
    // holds a pointer to it.
    if (part && services_.library)
        if (TLDContent* content = part->Content(*services_.library)) content->RemovePointDef(&point.Def());
    if (part) part->DeleteChild(&point);
    Changed(part);
}

void TSuggestionDBManager::DeletePart(TSuggestionDBPart& part, bool ask) {
    if (ask && Ask(mkDelConfirmSugDBPart, {part.name}, Buttons({TMsgButton::Yes, TMsgButton::No})) !=
                   TMsgButton::Yes)
        return;
    TSuggestionDBPackage* package = part.Package();
    // Detached before deletion for the same reason: the content must not keep definitions of the
    // deleted points.
    if (services_.library) part.DetachPoints(*services_.library);
    if (package) package->DeleteChild(&part);
    Changed(package);
}

bool TSuggestionDBManager::EditPartFile(const TSuggestionDBPart& part) {
    const TConfig* config = services_.config;
    if (!config || config->sugDBEditor.program.empty()) {
        Notice(mkNoLDrawSugDBEditorDefined);
        return false;
    }
    // The template is split into arguments first and "%1" filled in inside each: a file name from a
    // shared package stays one argument and never reaches a shell.
    const std::string file = part.ldrawFile.empty() ? part.fileName : part.ldrawFile;
    const std::vector<std::string> arguments = TConfig::EditorArguments(config->sugDBEditor, file);
    const std::string folder = FolderOfPath(file);
    // The injected runner is used when given, else RunProgram, with the file's folder as the
    // working folder.
    const TRunResult run = services_.run ? services_.run(config->sugDBEditor.program, arguments, folder)
                                         : RunProgram(config->sugDBEditor.program, arguments, folder);
    if (!run.started)
        Log().AddFmt(llError, "Could not start \"%1\": %2", liNone, {config->sugDBEditor.program, run.error});
    return run.started;
}

// ---- Attaching ----

void TSuggestionDBManager::AttachPoints(TSuggestionDBPackage& package) {
    if (!services_.library) return;
    for (int i = 0; i < package.PartCount(); ++i)
        package.Part(i)->AttachPoints(*services_.library);
}

void TSuggestionDBManager::ReattachAll() {
    if (!services_.library) return;
    // Every definition is dropped library-wide, and then each part's `attachedTo` is reset so that
    // its AttachPoints call attaches it again.
    services_.library->ClearAllPointDefs();
    for (int i = 0; i < db_->PackageCount(); ++i) {
        TSuggestionDBPackage& package = *db_->Package(i);
        for (int j = 0; j < package.PartCount(); ++j)
            package.Part(j)->attachedTo = nullptr;
        AttachPoints(package);
    }
}

} // namespace qv
