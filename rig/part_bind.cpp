// Binding a loaded part: its LDraw file must exist (the user may locate a moved one, or the part leaves
// the package), its name must be unique, and its bones must find their points.

#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ldraw/ld_library.h"
#include "model/package.h"
#include "model/project_questions.h"
#include "rig/parts.h"
#include "rig/rig_dialogs.h"

#include <filesystem>

namespace qv {

namespace {

// Of two parts with one name the later one is renamed, so the first keeps what references use.
bool TakenBefore(const TPackageItem& parent, const TPackageItem& part, const std::string& name) {
    for (int i = 0; i < parent.ChildCount(); ++i) {
        const TQVXObject* other = parent.ChildAt(i);
        if (other == &part) return false;
        if (SameText(other->GetName(), name)) return true;
    }
    return false;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The configured library's file that a stored path names by its tail below a parts/ or p/ folder, so a
// package that refers to another machine's library ("../../../otherlib/parts/s/3001s01.dat") still finds
// the part; the innermost such folder first. Empty when there is none.
std::string LibraryFileOfTail(TLDLibrary& library, const std::string& path) {
    if (library.Settings().ldrawDir.empty()) return {};
    const std::string ldrawDir = WithSeparator(library.Settings().ldrawDir);
    std::vector<std::string> parts;
    SplitText(NormalizeSeparators(path), "/", parts);
    for (size_t i = parts.size() >= 2 ? parts.size() - 1 : 0; i-- > 0;) {
        if (!SameText(parts[i], "parts") && !SameText(parts[i], "p")) continue;
        const std::string folder = library.FolderIndex().FindFolder(ldrawDir, parts[i]);
        if (folder.empty()) continue;
        std::string tail;
        for (size_t k = i + 1; k < parts.size(); ++k)
            tail += (tail.empty() ? "" : "/") + parts[k];
        if (std::string found = library.FolderIndex().FindFile(WithSeparator(folder), tail); !found.empty())
            return found;
    }
    return {};
}

} // namespace

void TPart::BindAll() {
    removeRequested_ = !BindFile();
    if (removeRequested_) return;
    if (const TPackageItem* parent = ParentItem(); parent && TakenBefore(*parent, *this, name_)) {
        const std::string old = name_;
        if (RepairName()) {
            MarkPackageModified();
            AddLoadProblem(
                OwningPackage(), llWarning,
                FormatMsg("Part name \"%1\" is not unique, it was changed to \"%2\".", {old, name_}), liNone);
        }
    }
    TPackageItem::BindAll();
}

bool TPart::BindFile() {
    TQVXPackage* package = OwningPackage();
    for (;;) {
        const std::string disk = DiskFile(), sub = SubModel();
        if (FileExists(disk)) return true;
        // A run without an LDraw library (qvx, tests) has no other file to offer: the file not found is
        // reported below.
        TLDLibrary* ldraw = ManagersOf(*this).library;
        if (const std::string library = ldraw ? LibraryFileOfTail(*ldraw, disk) : std::string();
            FileExists(library)) {
            Logger().AddFmt(llDetail, "LDraw file \"%1\" not found, the library's file \"%2\" is used.",
                            liNone, {disk, library});
            file_ = sub.empty() ? library : library + "?" + sub;
            return true;
        }
        AddLoadProblem(package, llError, FormatMsg("LDraw file \"%1\" not found.", {disk}), liNone);
        // Without anybody to ask (qvx, batch runs) the part stays as it is, unbound: a resave must not
        // lose it because a file was missing on this machine.
        if (!Platform().dialog) {
            Logger().Add(llInfo, "The part keeps its file reference; it is drawn once the file is found.");
            return true;
        }
        std::string chosen;
        const std::string question = FormatMsg(KeyText(mkPartFileNotFoundLocate),
                                               {disk, package ? package->GetName() : std::string()});
        if (AskYesNo(question)) {
            TFileRequest request = LDrawOpenRequest(
                FormatMsg(KeyText(mkPartLocateFile), {std::filesystem::path(disk).filename().string()}),
                WithSeparator(FolderOfPath(disk)), false);
            if (IRigDialogs* dialogs = RigDialogs(); dialogs && dialogs->ChooseLDrawFiles(request))
                chosen = request.files.empty() ? std::string() : request.files.front();
        }
        if (chosen.empty()) {
            Logger().Add(llInfo, "LDraw file removed from package, by user request.");
            return false;
        }
        Locate(disk, sub, chosen);
    }
}

void TPart::Locate(const std::string& file, const std::string& sub, const std::string& chosen) {
    MarkPackageModified();
    if (sub.empty()) {
        file_ = chosen;
        Logger().AddFmt(llInfo, "User located it at \"%1\".", liNone, {chosen});
        return;
    }
    // Every part of this package taken from the same multi-part file moves with it.
    if (auto* parts = dynamic_cast<TParts*>(Parent()))
        for (int i = 0; i < parts->Count(); ++i) {
            TPart* other = parts->At(i);
            if (SameText(other->DiskFile(), file) && other->file_.find('?') != std::string::npos)
                other->file_ = chosen + "?" + other->SubModel();
        }
    file_ = chosen + "?" + sub;
    Logger().AddFmt(
        llInfo, "User located it at \"%1\", all part references to this MPD in this package will be changed.",
        liNone, {chosen});
}

} // namespace qv
