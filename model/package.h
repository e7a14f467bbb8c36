#pragma once
// A package: one .qpk file holding parts, actors and animations, kept as a live XML document to which
// every package item is bound, plus a digest of the document as last loaded or saved, so that "modified"
// is a comparison of the two (a copy of a large package's document would cost as much as the document).
// Packages live in one of two groups (TQVXPackages): the library or the current project.

#include "app/core_settings.h"
#include "app/log.h"
#include "foundation/xml_digest.h"
#include "foundation/xml_document.h"
#include "model/author_data.h"
#include "model/managers.h"
#include "model/package_item.h"

#include <array>
#include <string>
#include <vector>

namespace qv {

class TPackageManager;
class TQVXPackage;
class TQVXPackages;

// The structure version written to every package file.
inline constexpr const char* kPackageStrucVer = "1.2";
inline constexpr const char* kPackageRootName = "QuarvenithPackage";
inline constexpr const char* kPackageExtension = "qpk";

// The three top-level containers of a package, in file order.
enum class TStdContainer : int { Parts = 0, Actors = 1, Animations = 2 };
inline constexpr int kStdContainerCount = 3;
// The element name of a standard container (used while its item class is not registered).
const char* StdContainerElementName(TStdContainer which);
// Registers the item class of a standard container (none: not registered). Until a class is registered,
// packages keep that container's element untouched through load and save.
void SetStdContainerClass(TStdContainer which, const TPackageItemClass* itemClass);
const TPackageItemClass* StdContainerClass(TStdContainer which);

using TPackageProblem = TLoadProblem;

// What one load found worth telling (qvx and tests read it; the log has it all, too).
struct TPackageLoadReport {
    std::vector<TPackageProblem> problems;  // in the order they were logged
    std::vector<std::string> repairedNames; // "type: old -> new"
    std::vector<std::string> removedItems;  // "type: name"
    bool upgraded = false;
    bool newerVersion = false;

    // Records a problem; the log gets it from the record, with the given indent action.
    const TPackageProblem& AddProblem(int level, const std::string& text, int indent);
};

// The settings of the package the object belongs to; headless when it belongs to none.
TCoreSettings SettingsOf(const TQVXObject& object);

// Logs a problem found while loading the package's items and records it in the package's load report
// (no package: only logged).
void AddLoadProblem(TQVXPackage* package, int level, const std::string& text, int indent);

// The package's "Main" record: its name, read-only.
class TQVXPackageData : public TQVXObjectData {
public:
    TQVXPackageData(TQVXObject* owner, std::string* name, TQVXObjectData* parent);
    void CreateChildren() override;

private:
    std::string* name_;
};

class TQVXPackage : public TQVXObject {
    QV_OBJECT_CLASS
public:
    TQVXPackage();
    ~TQVXPackage() override;

    // ---- Life cycle ----
    // A new empty package (declaration, root, containers, author from the configuration).
    void NewPackage(bool quiet);
    // Loads a file; false (and a new empty package) when it cannot be read or is no package.
    bool LoadPackage(const std::string& fileName, bool bind);
    // Saves (through the file dialog when saving as or never saved); false on failure or cancel.
    bool SavePackage(bool saveAs);
    // Saves to `fileName` without any dialog (the file name of the package becomes `fileName`).
    bool SavePackageTo(const std::string& fileName);
    bool IsModified();
    void SetModified(bool on = true) { modified_ = on; }
    bool ModifiedFlag() const { return modified_; }

    // ---- Settings ----
    // The preferences the package and its items read: those of the manager that made it (headless
    // for a package made without one).
    const TCoreSettings& Settings() const { return settings_; }
    TCoreSettings& Settings() { return settings_; }
    void SetSettings(TCoreSettings settings) { settings_ = settings; }
    // The managers of the run the package belongs to, handed over by the manager that made it (none for
    // a package made without one); the record must outlive the package.
    const TManagers* Managers() const { return managers_; }
    void SetManagers(const TManagers* managers) { managers_ = managers; }

    // ---- Groups and files ----
    bool IsLibraryPackage() const;
    TQVXPackages* Group() const;
    // The library folder for library packages, the project folder otherwise (with "/").
    std::string PackageFolder() const;
    std::string RelativeFileName() const;
    const std::string& FileName() const { return fileName_; }
    const std::string& PackageName() const { return name_; }
    double StrucVer() const { return strucVer_; }

    // ---- Content ----
    TKQXMLDoc& Document() { return doc_; }
    TKQXMLElement* Root() const { return root_; }
    TAuthorData* Author() const { return author_; }
    // The standard container, or none while its class is not registered.
    TPackageItems* Container(TStdContainer which) const;
    // Reads or writes the author, the note and every item.
    void ExchangeAll(bool loading);
    void BindPackage();
    // Attaches an element to a new item (see the item's AttachToPackage).
    void AttachElement(TPackageItem& item);
    bool AutoAttach() const { return autoAttach_; }
    void SetAutoAttach(bool on) { autoAttach_ = on; }
    bool Closing() const { return closing_; }
    void SetClosing(bool on) { closing_ = on; }
    bool Loading() const { return loading_; }
    const TPackageLoadReport& LoadReport() const { return loadReport_; }
    TPackageLoadReport& LoadReport() { return loadReport_; }

    // Information panel counts (by message key of the count, e.g. mkInfoPartCount), summed over items
    // whose class registered a count; see RegisterInfoCount.
    std::vector<std::pair<int, int>> InfoCounts() const;

    // ---- Tree object ----
    std::string GetName() const override;
    std::string GetIdSuffix() const override;
    std::string* NoteField() override { return &note_; }
    void AfterCreate2() override;
    void CreateData() override;

private:
    void CreateContainers();
    void Upgrade();
    void ValidateItems();
    bool WriteFile(const std::string& fileName);
    bool ChooseSaveFile(bool saveAs, std::string& fileName);
    void SetFileName(const std::string& fileName);

    bool modified_ = false, closing_ = false, loading_ = false, autoAttach_ = true;
    std::string name_, fileName_, note_;
    double strucVer_ = 0;
    TKQXMLDoc doc_;
    TXmlDigest savedDigest_; // of doc_ as last loaded or saved
    TKQXMLElement* root_ = nullptr;
    TAuthorData* author_ = nullptr;
    TCoreSettings settings_;
    const TManagers* managers_ = nullptr;
    std::array<TObjectHandle, kStdContainerCount> containers_;
    TPackageLoadReport loadReport_;
};

// Registers a count of the information panel: items of class `info` count under the key.
void RegisterInfoCount(int countKey, const TQVXClassInfo* info);

// All packages of one group.
class TQVXPackages : public TQVXObject {
    QV_OBJECT_CLASS
public:
    explicit TQVXPackages(bool library);
    bool IsLibrary() const { return library_; }
    // The managers of the run, handed over by the package manager that uses the group.
    const TManagers* Managers() const { return managers_; }
    void SetManagers(const TManagers* managers) { managers_ = managers; }
    std::string GetIdSuffix() const override { return library_ ? "lib" : "prj"; }
    void AfterCreate2() override;
    std::vector<TQVXPackage*> Packages() const;
    // The package count (key InfoPackageCount) followed by the sums of the packages' counts.
    std::vector<std::pair<int, int>> InfoCounts() const;

    // Commands.
    void CmdAdd();
    void CmdNew();
    void CmdSaveAll();
    void CmdRemoveAll();

private:
    // The package manager of the run; none (reported as not doing `task`) when it has none.
    TPackageManager* Manager(const char* task) const;

    bool library_;
    const TManagers* managers_ = nullptr;
};

} // namespace qv
