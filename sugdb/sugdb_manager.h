#pragma once
// The suggestion database's manager: it loads the configured packages at start-up, loads, creates,
// saves and closes packages, adds parts and points, and keeps the points attached to the LDraw
// contents (again after the library reloaded files). What it needs comes in through its services:
// the library, the configuration, the dialogs and choosers; without a dialog every question is
// answered with its default and every notice is only logged.

#include "app/file_request.h"
#include "app/platform.h"
#include "foundation/process.h"
#include "sugdb/sugdb_objects.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TConfig;
class TLDLibrary;
struct TConfirmInfo;
class TLog;

struct TSugDBServices {
    TLDLibrary* library = nullptr;
    TConfig* config = nullptr;
    TLog* log = nullptr; // the installed log when none
    IMessageDialog* dialog = nullptr;
    TFileChooser chooseFiles; // open and save choosers; none: cancelled
    // Starts a program with an argument list (never a shell); RunProgram when none.
    std::function<TRunResult(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& folder)>
        run;
    // Folders whose *.qsp files a first start loads besides the configured default folder (the
    // program's shipped packages).
    std::vector<std::string> shippedFolders;
};

// The outcome of loading one package file.
struct TSugDBLoadResult {
    TSuggestionDBPackage* package = nullptr; // none on failure
    std::string error;                       // why it failed
    std::vector<std::string> warnings;       // names that were changed
};

class TSuggestionDBManager {
public:
    // The database node hangs below `parent` when given (the studio's library node), else the manager
    // owns it. The manager must go before the library it attaches to.
    explicit TSuggestionDBManager(TSugDBServices services, TQVXObject* parent = nullptr);
    ~TSuggestionDBManager();
    TSuggestionDBManager(const TSuggestionDBManager&) = delete;
    TSuggestionDBManager& operator=(const TSuggestionDBManager&) = delete;

    TSuggestionDB& Database() const { return *db_; }
    const TSugDBServices& Services() const { return services_; }
    std::string LDrawDir() const;

    // ---- Packages ----
    // Every package of the configured list (and, after a first start, every *.qsp of the default
    // folder); false without a valid LDraw folder.
    bool LoadAllPackages();
    // Loads one file (absolute); on success it joins the configured list.
    TSugDBLoadResult LoadPackage(const std::string& file);
    TSuggestionDBPackage& NewPackage(bool silent = false);
    // Asks for a file when saving as or when the package has none; false when cancelled or failed.
    bool SavePackage(TSuggestionDBPackage& package, bool saveAs);
    // Writes to `file` without asking (a chosen or given file).
    bool SavePackageTo(TSuggestionDBPackage& package, const std::string& file);
    void ClosePackage(TSuggestionDBPackage& package, bool save, bool removeFromConfig, bool reattach);
    // Before the program closes: each modified package is saved after its question in the series
    // `confirm` (when the configuration asks); false when the series was cancelled or a save was broken
    // off or failed, so the program stays open.
    bool SaveModified(TConfirmInfo* confirm);
    bool IsModified(const TSuggestionDBPackage& package) const;
    // No loaded package but `excluded` has this file (compared without case).
    bool IsFileFree(const std::string& file, const TSuggestionDBPackage* excluded = nullptr) const;
    // The first package with a part for this LDraw file (compared without case).
    TSuggestionDBPackage* FindPackageWithFile(const std::string& ldrawFile) const;
    TSuggestionDBPackage* FindPackage(const std::string& file) const;

    // ---- Parts and points ----
    // Adds parts for the chosen LDraw files, asking about files already described; the last one added.
    TSuggestionDBPart* AddParts(TSuggestionDBPackage& package, const std::vector<std::string>& files);
    // Sets the part's file (a full path) and finds its LDraw content.
    void SetPartFile(TSuggestionDBPart& part, const std::string& fullPath);
    // Resolves the stored file name against the package's base folder.
    void LocatePart(TSuggestionDBPart& part);
    TSuggestionDBPoint& NewPoint(TSuggestionDBPart& part, const std::string& name = {});
    void DeletePoint(TSuggestionDBPoint& point, bool ask);
    void DeletePart(TSuggestionDBPart& part, bool ask);
    // Opens the part's file in the configured editor (never through a shell); false when not started.
    bool EditPartFile(const TSuggestionDBPart& part);
    // The part's LDraw file, or its file name relative to the base folder when it was not found.
    static std::string PartTitle(const std::string& ldrawFile);

    // ---- Attaching ----
    void AttachPoints(TSuggestionDBPackage& package);
    // Clears every point definition of the library and attaches all packages again.
    void ReattachAll();

    // ---- Commands of the tree ----
    void LoadPackagesCommand();
    void SaveAll();
    void RemoveAll();
    // Told after anything changed (the tree refreshes); none by default.
    std::function<void(TQVXObject* select)> onChanged;

private:
    TLog& Log() const;
    TMsgButton Ask(int key, const std::vector<std::string>& values, TMsgButtons buttons) const;
    void Notice(int key, const std::vector<std::string>& values = {}) const;
    bool AskInSeries(TConfirmInfo* confirm, int key, const std::vector<std::string>& values) const;
    void InstallCommands(TQVXObject& object);
    void Changed(TQVXObject* select);
    void AddToConfig(const std::string& file);
    void RemoveFromConfig(const std::string& file);
    bool ChooseSaveFile(TSuggestionDBPackage& package, std::string& file);

    TSugDBServices services_;
    std::unique_ptr<TSuggestionDB> owned_;
    TSuggestionDB* db_ = nullptr;
    TObjectHandle dbHandle_;
    int updateListener_ = -1;
};

// Where the library knows a file: a file in the s or 48 sub-folder of the library's parts folder is
// the parts folder's "s\name" or "48\name"; any other file is its own folder and name.
struct TLDrawLookup {
    std::string folder, name;
};
TLDrawLookup LDrawLookupOf(const std::string& fullPath, const std::string& ldrawDir);

// The title of an LDraw file: the first line when it starts with "0 ", the rest trimmed; empty otherwise.
std::string LDrawFileTitle(const std::string& path);

} // namespace qv
