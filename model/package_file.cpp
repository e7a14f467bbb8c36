// The package file: loading (parse, upgrade, bind, exchange, validate, normalise) and saving (dialog,
// duplicate check, pack, backup, safe write).

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/xml_packed_write.h"
#include "model/current_state.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/project_questions.h"

#include <cmath>
#include <filesystem>

namespace qv {

namespace {

// Structure versions compare in hundredths.
int Hundredths(double version) {
    return static_cast<int>(std::lround(version * 100));
}

// The first element that is not the declaration.
TKQXMLElement* FirstRootElement(const TKQXMLDoc& doc) {
    for (TKQXMLElement* e = doc.FirstChild(); e; e = e->Next())
        if (!e->IsDeclaration()) return e;
    return nullptr;
}

} // namespace

const TPackageProblem& TPackageLoadReport::AddProblem(int level, const std::string& text, int indent) {
    const TPackageProblem& problem = problems.emplace_back(TPackageProblem{level, text});
    Logger().Add(problem.level, problem.text, indent);
    return problem;
}

void AddLoadProblem(TQVXPackage* package, int level, const std::string& text, int indent) {
    if (package)
        package->LoadReport().AddProblem(level, text, indent);
    else
        Logger().Add(level, text, indent);
}

void TQVXPackage::Upgrade() {
    // Some writers spelt the animations container in lower case; it is read under the usual name.
    if (TKQXMLElement* lower = root_->FindChild("animations"); lower && !root_->FindChild("Animations"))
        lower->SetName("Animations");
    if (Hundredths(strucVer_) >= 120) return;
    // Before 1.2 an actor's joints stood directly in the actor; they now live in its Joints element.
    bool moved = false;
    if (TKQXMLElement* actors = root_->FindChild("Actors"))
        for (TKQXMLElement* actor = actors->FirstChild(); actor; actor = actor->Next()) {
            if (actor->Name() != "Actor") continue;
            std::vector<TKQXMLElement*> joints;
            actor->ChildrenNamed("Joint", joints);
            if (joints.empty()) continue;
            TKQXMLElement* list = actor->FindOrAddChild("Joints");
            for (TKQXMLElement* j : joints)
                list->AppendChild(j);
            moved = true;
        }
    if (!moved) return;
    Logger().Add(llDetail, "Upgraded actor joints to XML structure version 1.2.");
    modified_ = true;
    loadReport_.upgraded = true;
}

bool TQVXPackage::LoadPackage(const std::string& fileName, bool bind) {
    loading_ = true;
    modified_ = false;
    loadReport_ = {};
    autoAttach_ = false;
    DeleteAllChildren();
    autoAttach_ = true;
    doc_.Clear();
    root_ = nullptr;
    SetFileName(fileName);
    TLogBlock block(llInfo, "Loading package \"%1\".", {fileName_});

    const int error = doc_.LoadFromFile(fileName_);
    std::string refusal;
    if (error != kXmlOk) {
        refusal = FormatMsg("XML Error \"%1\".", {XmlErrorText(error)});
    } else if (TKQXMLElement* first = FirstRootElement(doc_); !first || first->Name() != kPackageRootName) {
        // A project or any other XML file chosen by mistake would otherwise load as an empty package,
        // and saving it would write package XML over the user's file.
        refusal =
            FormatMsg("\"%1\" is not a package file: its root element is \"%2\" instead of \"%3\".",
                      {fileName_, first ? std::string(first->Name()) : std::string(), kPackageRootName});
    }
    if (!refusal.empty()) {
        // The refusal closes the block in place of "Failed.".
        loadReport_.problems.push_back({llError, refusal});
        block.CloseWith(llError, loadReport_.problems.back().text);
        // The empty package left in place starts its own report; this one tells why the load failed.
        TPackageLoadReport report = std::move(loadReport_);
        NewPackage(true);
        loadReport_ = std::move(report);
        loading_ = false;
        return false;
    }

    root_ = doc_.FindChild(kPackageRootName);
    const std::string_view version = root_->GetAttribute("strucVer");
    strucVer_ = StrToFloatDef(version, 0.0);
    if (Hundredths(strucVer_) > Hundredths(StrToFloatDef(kPackageStrucVer))) {
        loadReport_.newerVersion = true;
        loadReport_.AddProblem(llWarning,
                               FormatMsg("Package structure version %1 is newer than this program's (%2); "
                                         "content it does not know is kept as it is.",
                                         {std::string(version), kPackageStrucVer}),
                               liNone);
    }
    Upgrade();

    CreateContainers();
    for (int i = 0; i < kStdContainerCount; ++i)
        if (TPackageItems* c = Container(static_cast<TStdContainer>(i)); c && c->Element()) {
            // A container stored twice is read as one.
            std::vector<TKQXMLElement*> copies;
            root_->ChildrenNamed(c->XmlElementName(), copies);
            if (copies.size() > 1 && copies[0] == c->Element())
                MergeDuplicateElements(*c, *copies[0], {copies.begin() + 1, copies.end()});
            c->BindChildren();
        }
    ExchangeAll(true);
    ValidateItems();
    for (int i = 0; i < kStdContainerCount; ++i)
        if (TPackageItems* c = Container(static_cast<TStdContainer>(i))) {
            std::vector<TPackageItem*> pending{c};
            while (!pending.empty()) {
                TPackageItem* item = pending.back();
                pending.pop_back();
                item->AfterLoad();
                for (int k = item->ChildCount() - 1; k >= 0; --k)
                    if (auto* child = dynamic_cast<TPackageItem*>(item->ChildAt(k))) pending.push_back(child);
            }
        }

    // The document now holds the normalised form, which is what "unchanged" is measured against.
    root_->SetAttribute("strucVer", kPackageStrucVer);
    ExchangeAll(false);
    if (bind) {
        const bool library = IsLibraryPackage();
        if (TPackageManager* packages = ManagersOf(*this).packages)
            packages->BindGroups(library, !library);
        else
            // Alone: what refers to other packages stays unresolved, and each such reference says so.
            BindPackage();
    }
    savedDigest_ = XmlDigest(doc_);
    block.Close();
    loading_ = false;
    return true;
}

bool TQVXPackage::IsModified() {
    ApplyLocalChanges();
    // The studio's windows commit what they edit; a run without them has nothing pending.
    if (TPackageManager* packages = ManagersOf(*this).packages; packages && packages->Host().commitEdits)
        packages->Host().commitEdits();
    if (modified_ || fileName_.empty()) return true;
    // Playback moves the current frame and values; that alone is no change (current_state.h).
    const TKeepCurrentState keep;
    ExchangeAll(false);
    return XmlDigest(doc_) != savedDigest_;
}

bool TQVXPackage::ChooseSaveFile(bool saveAs, std::string& fileName) {
    TPackageManager* packages = ManagersOf(*this).packages;
    if (!packages)
        ReportMissingManager("package manager", "Choosing a file to save package \"" + GetName() + "\" to");
    if (!packages || !packages->Host().chooseFiles) return false;
    const bool library = IsLibraryPackage();
    for (;;) {
        TFileRequest request;
        request.save = true;
        request.browserSetting = library ? "libPack" : "prjPack";
        request.extensions = {kPackageExtension};
        request.startFolder = !fileName_.empty()
                                  ? WithSeparator(std::filesystem::path(fileName_).parent_path().string())
                                  : PackageFolder();
        request.title = saveAs && !fileName_.empty()
                            ? FormatMsg(KeyText(mkSavePackageAs), {FileNameNoExt(fileName_)})
                            : KeyText(mkPackSave);
        request.askOverwrite = settings_.PkgAskOverwrite();
        request.suggestedName =
            fileName_.empty() ? std::string() : FileNameNoExt(fileName_) + "." + kPackageExtension;
        if (!packages->Host().chooseFiles(request) || request.files.empty()) return false;
        const std::string chosen = EnsureExtension(request.files.front(), kPackageExtension);
        if (packages->CheckCanSave(chosen, library, this)) {
            fileName = chosen;
            return true;
        }
    }
}

bool TQVXPackage::SavePackage(bool saveAs) {
    if (TPackageManager* packages = ManagersOf(*this).packages; packages && packages->Host().commitEdits)
        packages->Host().commitEdits();
    const std::string oldFileName = fileName_;
    const bool viaDialog = saveAs || fileName_.empty();
    if (viaDialog) {
        std::string chosen;
        if (!ChooseSaveFile(saveAs, chosen)) return false;
        SetFileName(chosen);
    }
    const bool ok = WriteFile(fileName_);
    if (ok && viaDialog && IsLibraryPackage() && !settings_.Headless()) {
        std::vector<std::string> list = settings_.LibraryPackages();
        const std::string oldCanonical =
            oldFileName.empty() ? std::string() : CanonicalPackagePath(oldFileName);
        const std::string newCanonical = CanonicalPackagePath(fileName_);
        bool listed = false;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string entry = CanonicalPackagePath(list[i]);
            if (saveAs && !oldCanonical.empty() && entry == oldCanonical && entry != newCanonical) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i--));
                continue;
            }
            listed = listed || entry == newCanonical;
        }
        settings_.SetLibraryPackages(list);
        if (!listed) settings_.AddLibraryPackage(fileName_);
    }
    if (!ok) SetFileName(oldFileName);
    return ok;
}

bool TQVXPackage::SavePackageTo(const std::string& fileName) {
    const std::string oldFileName = fileName_;
    SetFileName(fileName);
    const bool ok = WriteFile(fileName_);
    if (!ok) SetFileName(oldFileName);
    return ok;
}

bool TQVXPackage::WriteFile(const std::string& fileName) {
    root_->SetAttribute("strucVer", kPackageStrucVer);
    ExchangeAll(false);

    TLogBlock block(llInfo, "Saving package \"%1\".", {fileName});
    std::error_code ec;
    if (settings_.PkgAutoBackup() && std::filesystem::exists(fileName, ec)) {
        Logger().Add(llInfo, "Backuping old version");
        if (!BackupFile(fileName)) Logger().Add(llError, "Failed.", liOnce);
    }
    std::string error;
    // Written packed straight from the document, piece by piece: a copy to pack and the whole text
    // would each cost as much memory again as the document.
    const bool ok = SavePackedToFile(doc_, doc_.FindChild(kPackageRootName), fileName, &error);
    if (ok) savedDigest_ = XmlDigest(doc_);
    if (!ok) Logger().AddFmt(llError, "Could not write the file: %1.", liNone, {error});
    block.SetOk(ok);
    block.Close();
    // A failed save keeps the package modified and open; the user must learn why.
    if (!ok) ShowMessage(FormatMsg(KeyText(mkCouldNotWriteFile), {fileName}) + "\n" + error);
    Changed();
    if (ok) modified_ = false;
    return ok;
}

} // namespace qv
