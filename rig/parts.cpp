/*
 * Implements the part package item and the part list. A part keeps a name and a file string
 * ("path" or "path?sub-model"), owns a points child and a bones child, and fetches its LDraw
 * content from the library in Prepare only when first needed. File names are written to the
 * package element relative to the package's folder and read back as absolute paths, both through
 * PartBaseFolder. The destructor and the edit command reach the package and the part through
 * object handles rather than pointers. TParts binds every part first and only then deletes those
 * that asked to be removed.
 */
#include "rig/parts.h"

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/path_utils.h"
#include "foundation/process.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "ldraw/ld_library.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/project_questions.h"
#include "rig/part_records.h"

#include <algorithm>
#include <unordered_set>

namespace qv {

namespace {

// Element names the containers are read and written under, each paired with a message key.
const TNameRecord kPartsName{"parts", mkParts};
const TNameRecord kPartName{"part", mkPart};

// The folder that relative file names of a package's parts start from, always absolute: a package
// named relative to the working folder ("../other/OUT.qpk") then reads its parts' names into absolute
// paths and writes them relative to wherever it is saved, so they still name the same files.
std::string PartBaseFolder(const TQVXPackage* package) {
    // An empty result means no base: stored names are then kept as they stand, neither made
    // absolute nor relative.
    if (!package) return {};
    // A saved package uses the folder of its file; an unsaved one uses its package folder.
    const std::string folder =
        !package->FileName().empty() ? FolderOfPath(package->FileName()) : package->PackageFolder();
    if (folder.empty() && package->FileName().empty()) return {};
    return WithSeparator(MakeAbsolute({}, folder));
}

} // namespace

// The window (its frame and state) is registered by the user interface under this class name.
const TQVXClassInfo TPart::kClass{.className = "TPart",
                                  .base = &TPackageItem::kClass,
                                  .nameRecord = &kPartName,
                                  .windowFrameClass = "TfrmePartWindow"};
const TPackageItemClass TPart::kItemClass{&TPart::kClass, "Part", &AddPackageItemOf<TPart>};
const TQVXClassInfo TParts::kClass{
    .className = "TParts", .base = &TPackageItems::kClass, .nameRecord = &kPartsName};
const TPackageItemClass TParts::kItemClass{&TParts::kClass, "Parts", &AddPackageItemOf<TParts>};

// ---- A part -------------------------------------------------------------------------------------------

void TPart::ItemRemoved() {
    const TQVXPackage* package = OwningPackage();
    // Does nothing while the part is being destroyed, while the package closes, or when the
    // package does not auto-attach.
    if (dying_ || !package || !package->AutoAttach() || package->Closing()) return;
    Changed();
}

TPart::~TPart() {
    // Set before any child goes, so the ItemRemoved calls caused by deleting points and bones
    // return at once.
    dying_ = true;
    // Uses the stored package handle rather than OwningPackage, because here the part may already
    // have no parent.
    NoticeRigRemoval(package_.As<TQVXPackage>(), kNoticePartDeleted, this);
    // Bones first: they refer to the points.
    if (auto* bones = FindChildOfClass<TPartBones>()) bones->DeleteAllChildren();
    DeleteAllChildren();
}

void TPart::InitItemClass() {
    TPackageItem::InitItemClass();
    deleteCode_ = dcDeletePart;
}

void TPart::AfterCreate2() {
    TPackageItem::AfterCreate2();
    package_ = TObjectHandle(OwningPackage());
    // The command captures a handle rather than the pointer: the part is looked up when the
    // command runs, and nothing happens once it is gone.
    TObjectHandle self = Handle();
    AddCommand({.captionKey = mkEditPartFile,
                .handler =
                    [self](IWorkspace*) {
                        if (auto* part = self.As<TPart>()) part->EditFile();
                    },
                .image = "RC_24_GENEDIT"});
}

void TPart::CreateData() {
    // The order matters: ChildClass maps index 0 to points and any other index to bones.
    AddChild<TPartPoints>();
    AddChild<TPartBones>();
    RootData().AddTyped<TPartData>(this, &name_);
}

const TPackageItemClass* TPart::ChildClass(int index) const {
    return index == 0 ? &TPartPoints::kItemClass : &TPartBones::kItemClass;
}

bool TPart::RepairName() {
    const TPackageItem* parent = ParentItem();
    std::string base = Trim(name_);
    // A blank name falls back to the base name without extension, the sub-model's when there is
    // one; e.g. "car.mpd?wheel.ldr" gives "wheel".
    if (base.empty()) base = FileNameNoExt(SubModel().empty() ? DiskFile() : SubModel());
    // Returns false without a parent; when the base is still empty, MakeUniqueName gets no
    // suggestion.
    return parent && parent->MakeUniqueName(this, base.empty() ? nullptr : &base, name_, true, true);
}

void TPart::ExchangeData(bool loading) {
    TPackageItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    e->ExchangeStr("name", "", false, loading, name_);
    const std::string base = PartBaseFolder(OwningPackage());
    if (loading) {
        std::string disk, sub;
        const std::string stored = std::string(e->GetAttribute("fileName"));
        // Without "?" the whole attribute is the disk path.
        if (!SplitOnce(stored, "?", disk, sub, false)) disk = stored;
        disk = NormalizeSeparators(disk);
        // E.g. base "/home/p/" and stored "parts/a.mpd?leg.ldr" give an absolute path under
        // /home/p/ followed by "?leg.ldr"; the sub-model is appended only when the stored text had
        // "?".
        if (!disk.empty() && !base.empty()) disk = MakeAbsolute(base, disk);
        file_ = stored.find('?') != std::string::npos ? disk + "?" + sub : disk;
        return;
    }
    std::string stored = DiskFile();
    // Written relative only for a saved package; an unsaved one keeps the absolute path, since its
    // base folder is not the folder the package will be saved to.
    if (!stored.empty() && !base.empty() && !OwningPackage()->FileName().empty())
        stored = MakeRelative(base, stored);
    // A "?" in file_ is written even when the sub-model name is empty, so loading restores the
    // same string.
    if (file_.find('?') != std::string::npos) stored += "?" + SubModel();
    e->SetAttribute("fileName", stored);
}

std::string TPart::DiskFile() const {
    // With no "?", find gives npos and substr returns the whole string.
    return file_.substr(0, file_.find('?'));
}

std::string TPart::SubModel() const {
    const size_t q = file_.find('?');
    return q == std::string::npos ? std::string() : file_.substr(q + 1);
}

void TPart::SetFile(const std::string& path) {
    // Without a parent, the base name is taken as is, with no uniqueness check.
    file_ = path;
    const std::string sub = SubModel();
    const std::string base = FileNameNoExt(sub.empty() ? DiskFile() : sub);
    if (const TPackageItem* parent = ParentItem())
        parent->MakeUniqueName(this, &base, name_, true, true);
    else
        name_ = base;
}

TPartPoints& TPart::Points() const {
    // Dereferenced unchecked: valid only once CreateData has added the children.
    return *FindChildOfClass<TPartPoints>();
}

TPartBones& TPart::Bones() const {
    return *FindChildOfClass<TPartBones>();
}

bool TPart::Prepare(TLDLibrary& library, std::vector<TLDInstance>& list) {
    // The content was already fetched: only the instance list is rebuilt, with no logging and no
    // new statistics.
    if (contentReady_) {
        PrepareForRendering(*content_, list);
        return true;
    }
    const TQVXPackage* package = OwningPackage();
    const bool inLibrary = package && package->IsLibraryPackage();
    TLogBlock block(llInfo,
                    inLibrary ? "Initializing LDraw data for part \"%1\" in library package \"%2\"."
                              : "Initializing LDraw data for part \"%1\" in project package \"%2\".",
                    {name_, package ? package->GetName() : std::string()});
    content_ = library.GetContent(file_);
    // A failed fetch leaves contentReady_ false, so the next call asks the library again.
    contentReady_ = content_ != nullptr;
    if (!content_) return false;
    PrepareForRendering(*content_, list);
    instanceCount_ = static_cast<int32_t>(list.size());
    std::unordered_set<const TLDContent*> distinct;
    int64_t memory = 0;
    for (const TLDInstance& i : list) {
        // Each content counts once, however many instances share it.
        if (!distinct.insert(i.content).second) continue;
        const TLDOptimisedData& d = i.content->OptimisedData();
        // Estimated bytes: 24 per vertex and 4 per triangle or quad index; e.g. 100 vertices and
        // 100 indices give 2800. The sum is kept in 64 bits and clamped to INT32_MAX when stored.
        memory += 24 * static_cast<int64_t>(d.vertices.size()) +
                  4 * static_cast<int64_t>(d.triIndices.size() + d.quadIndices.size());
    }
    distinctContents_ = static_cast<int32_t>(distinct.size());
    memory_ = static_cast<int32_t>(std::min<int64_t>(memory, INT32_MAX));
    return true;
}

void TPart::EditFile() {
    const TEditorConfig editor = SettingsOf(*this).LDrawEditor();
    if (editor.program.empty()) {
        ShowMessage(KeyText(mkNoLDrawEditorDefined));
        return;
    }
    // Never through a shell: the template is split first, then "%1" is filled in per argument.
    const std::string disk = DiskFile();
    const TRunResult run =
        RunProgram(editor.program, TConfig::EditorArguments(editor, disk), FolderOfPath(disk));
    // A failure to start is only logged, with the program and the error text.
    if (!run.started && Log)
        Logger().AddFmt(llError, "Could not start \"%1\": %2", liNone, {editor.program, run.error});
}

// ---- The part list ------------------------------------------------------------------------------------

void TParts::BindAll() {
    BindReferences();
    // Handles are gathered first, so the loops do not rely on positions that deleting parts would
    // shift; a handle whose part is gone resolves to nothing and is skipped.
    std::vector<TObjectHandle> parts;
    for (int i = 0; i < Count(); ++i)
        parts.push_back(At(i)->Handle());
    for (const TObjectHandle& h : parts)
        if (auto* part = h.As<TPart>()) part->BindAll();
    // Deletion waits until every part is bound; each removed part is first forgotten by the
    // managers, then deleted.
    for (const TObjectHandle& h : parts)
        if (auto* part = h.As<TPart>(); part && part->RemovalRequested()) {
            ManagersOf(*this).ForgetObject(*part);
            DeleteChild(part);
        }
}

TPackageItem* TParts::NewItem(IWorkspace* workspace) {
    return AddParts(workspace);
}

TPart& TParts::AddPart(const std::string& file, const std::string* name) {
    // SetFile names the part after its file; a given name then replaces that, made unique among
    // the parts.
    TPart& part = AddChild<TPart>();
    part.SetFile(file);
    if (name) {
        std::string unique;
        MakeUniqueName(&part, name, unique, true, true);
        part.SetName(unique);
    }
    MarkPackageModified();
    return part;
}

} // namespace qv
