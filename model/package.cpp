/*
 * Holds a package's live XML document and the tree of its items, and the group object that lists
 * the packages of the library or of the project. NewPackage rebuilds the document from scratch,
 * makes the standard containers whose classes are registered, writes the initial values into the
 * document and records its digest. ExchangeAll, ValidateItems and BindPackage each walk the
 * containers and recurse into item children. The registries of standard container classes and of
 * information-panel counts are process-wide statics filled by the Set and Register functions and
 * read by every package.
 */
#include "model/package.h"

#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "model/package_manager.h"

#include <algorithm>
#include <map>

namespace qv {

namespace {

const TNameRecord kPackageName{"package", mkPack};
const TNameRecord kPackagesName{"packages", mkPacks};

// A function-local static, so the registry exists before the first registration whatever the order
// of static initialization; it is indexed by the TStdContainer value and holds null where no class
// is registered.
std::array<const TPackageItemClass*, kStdContainerCount>& StdClasses() {
    static std::array<const TPackageItemClass*, kStdContainerCount> classes{};
    return classes;
}

// Pairs of count key and class in registration order; the InfoCounts of packages and groups report
// in this order.
std::vector<std::pair<int, const TQVXClassInfo*>>& InfoCountClasses() {
    static std::vector<std::pair<int, const TQVXClassInfo*>> counts;
    return counts;
}

// Counts matching descendants at every depth but not the object itself: a container with two
// matching children, one of which holds a matching grandchild, gives 3.
int CountOfClass(const TQVXObject& object, const TQVXClassInfo& info) {
    int n = 0;
    for (int i = 0; i < object.ChildCount(); ++i) {
        const TQVXObject* c = object.ChildAt(i);
        if (c->IsA(info)) ++n;
        n += CountOfClass(*c, info);
    }
    return n;
}

} // namespace

const char* StdContainerElementName(TStdContainer which) {
    // Indexed by the enum value, so this order must stay Parts, Actors, Animations; which must be
    // one of the three enum values.
    static constexpr const char* kNames[] = {"Parts", "Actors", "Animations"};
    return kNames[static_cast<int>(which)];
}

void SetStdContainerClass(TStdContainer which, const TPackageItemClass* itemClass) {
    StdClasses()[static_cast<size_t>(which)] = itemClass;
}

const TPackageItemClass* StdContainerClass(TStdContainer which) {
    return StdClasses()[static_cast<size_t>(which)];
}

void RegisterInfoCount(int countKey, const TQVXClassInfo* info) {
    InfoCountClasses().emplace_back(countKey, info);
}

// ---- The "Main" record --------------------------------------------------------------------------------

TQVXPackageData::TQVXPackageData(TQVXObject* owner, std::string* name, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, mkMain, parent), name_(name) {}

void TQVXPackageData::CreateChildren() {
    AddValue(mkName, name_).SetReadOnly(true);
}

// ---- Package ------------------------------------------------------------------------------------------

const TQVXClassInfo TQVXPackage::kClass{
    .className = "TQVXPackage", .base = &TQVXObject::kClass, .nameRecord = &kPackageName};

TQVXPackage::TQVXPackage() {
    doc_.SetTag(this);
}

TQVXPackage::~TQVXPackage() {
    // The items go before the document they point into; their elements go with the document.
    autoAttach_ = false;
    // With auto-attach off, AttachElement returns at once, so nothing is attached to the document
    // while the children are deleted.
    DeleteAllChildren();
}

void TQVXPackage::AfterCreate2() {
    TQVXObject::AfterCreate2();
    // The command handlers capture a handle instead of this and look the package up again when
    // run, so a command run after the package is freed does nothing.
    TObjectHandle self = Handle();
    AddCommand({.captionKey = mkObjActSave,
                .handler =
                    [self](IWorkspace*) {
                        if (auto* p = self.As<TQVXPackage>()) p->SavePackage(false);
                    },
                .image = "RC_24_GENSAVE"});
    AddCommand({.captionKey = mkObjActSaveAs,
                .handler =
                    [self](IWorkspace*) {
                        if (auto* p = self.As<TQVXPackage>()) p->SavePackage(true);
                    },
                .image = "RC_24_GENSAVEAS"});
    AddCommand({.captionKey = mkObjActRemove,
                .handler =
                    [self](IWorkspace*) {
                        auto* p = self.As<TQVXPackage>();
                        if (!p) return;
                        TPackageManager* packages = ManagersOf(*p).packages;
                        if (!packages) {
                            ReportMissingManager("package manager",
                                                 "Removing package \"" + p->GetName() + "\"");
                            return;
                        }
                        // The confirmation text differs for library and project packages; the
                        // package's name fills its placeholder.
                        const int key = p->IsLibraryPackage() ? mkRemoveConfirmPackageFromLib
                                                              : mkRemoveConfirmPackageFromPrj;
                        // Without a dialog service the removal goes ahead unasked; with one, any
                        // answer other than Yes cancels it.
                        if (IMessageDialog* dialog = Platform().dialog;
                            dialog &&
                            dialog->Show(KeyText(mkConfirm), FormatMsg(KeyText(key), {p->GetName()}),
                                         Buttons({TMsgButton::Yes, TMsgButton::No})) != TMsgButton::Yes)
                            return;
                        packages->ClosePackage(*p, true);
                    },
                .image = "RC_24_GENREMOVE"});
}

void TQVXPackage::CreateData() {
    // The Main record keeps a pointer to name_, so it shows the package name as it changes;
    // author_ keeps its record so NewPackage and ExchangeAll can fill and exchange it.
    RootData().AddTyped<TQVXPackageData>(this, &name_);
    author_ = &RootData().AddTyped<TAuthorData>(this, TCaption(mkAuthor));
}

std::string TQVXPackage::GetName() const {
    // Only a package with neither a file nor a name shows the angle-bracket placeholder; a package
    // that has a file but an empty name returns the empty name.
    if (fileName_.empty() && name_.empty()) return "<" + KeyText(mkPackTmpName) + ">";
    return name_;
}

std::string TQVXPackage::GetIdSuffix() const {
    const TQVXPackages* group = Group();
    // Outside any group, or in the library group, the prefix is lib; a project package named gears
    // gives prj:gears.
    return std::string(group && !group->IsLibrary() ? "prj" : "lib") + ":" + name_;
}

TQVXPackages* TQVXPackage::Group() const {
    return dynamic_cast<TQVXPackages*>(Parent());
}

TCoreSettings SettingsOf(const TQVXObject& object) {
    const auto* package = dynamic_cast<const TQVXPackage*>(&object);
    // The object itself if it is a package, otherwise its nearest package ancestor; with neither,
    // default-constructed settings are returned.
    if (!package) package = object.FindAncestorOfClass<TQVXPackage>();
    return package ? package->Settings() : TCoreSettings();
}

bool TQVXPackage::IsLibraryPackage() const {
    const TQVXPackages* group = Group();
    return group && group->IsLibrary();
}

std::string TQVXPackage::PackageFolder() const {
    if (IsLibraryPackage()) return WithSeparator(settings_.LibDefDir());
    // Without a package manager (or its project) the package has no project folder.
    if (TPackageManager* packages = ManagersOf(*this).packages; packages && packages->Host().projectFolder)
        return WithSeparator(packages->Host().projectFolder());
    return {};
}

std::string TQVXPackage::RelativeFileName() const {
    return MakeRelative(PackageFolder(), fileName_);
}

void TQVXPackage::SetFileName(const std::string& fileName) {
    fileName_ = NormalizeSeparators(fileName);
    // The name is the file name without its extension, whatever the extension's length.
    name_ = fileName_.empty() ? std::string() : FileNameNoExt(fileName_);
}

TPackageItems* TQVXPackage::Container(TStdContainer which) const {
    return containers_[static_cast<size_t>(which)].As<TPackageItems>();
}

void TQVXPackage::AttachElement(TPackageItem& item) {
    // Nothing is attached while auto-attach is off or before the document has a root.
    if (!autoAttach_ || !root_) return;
    const char* name = item.XmlElementName();
    if (item.Parent() == this) {
        // A top-level item reuses an existing element of its name, so a container finds the
        // element already in the document, while a nested item always gets a new element under its
        // parent's; an item whose parent has no element stays unattached.
        item.SetElement(root_->FindOrAddChild(name));
    } else if (TPackageItem* parent = item.ParentItem(); parent && parent->Element()) {
        item.SetElement(parent->Element()->AddElement(name));
    }
}

void TQVXPackage::CreateContainers() {
    for (int i = 0; i < kStdContainerCount; ++i) {
        // Each slot is cleared first, so a container whose class is unregistered, or whose class
        // has no add function, reads as none through Container.
        containers_[static_cast<size_t>(i)].Reset();
        const TPackageItemClass* cls = StdContainerClass(static_cast<TStdContainer>(i));
        if (!cls || !cls->add) continue;
        TPackageItem& container = cls->add(*this);
        // The add function may already have attached an element; only an item left without one is
        // attached here.
        if (!container.Element()) AttachElement(container);
        containers_[static_cast<size_t>(i)] = container.Handle();
    }
}

// ---- New, exchange, bind ------------------------------------------------------------------------------

void TQVXPackage::NewPackage(bool quiet) {
    if (!quiet) Logger().Add(llInfo, "Starting new package.", liOpen);
    modified_ = false;
    SetFileName({});
    // Children are deleted with auto-attach off, and it is turned back on before the containers
    // are made, so only the new containers attach to the new document.
    autoAttach_ = false;
    DeleteAllChildren();
    autoAttach_ = true;
    doc_.Clear();
    doc_.AddDeclaration();
    root_ = doc_.AddElement(kPackageRootName);
    // strucVer_ is parsed from the same constant that is written to the root, so a new package
    // reports the structure version it writes.
    strucVer_ = StrToFloatDef(kPackageStrucVer);
    root_->SetAttribute("strucVer", kPackageStrucVer);
    // The order of a new file, whether or not the containers' classes exist yet.
    for (const char* name : {"Author", "Note"})
        root_->AddElement(name);
    // Every standard container gets an element in file order, using the fallback name when its
    // class is unregistered; attaching a container later finds this element through FindOrAddChild
    // instead of adding a second one.
    for (int i = 0; i < kStdContainerCount; ++i) {
        const TPackageItemClass* cls = StdContainerClass(static_cast<TStdContainer>(i));
        root_->AddElement(cls ? cls->xmlElementName : StdContainerElementName(static_cast<TStdContainer>(i)));
    }
    note_.clear();
    if (author_) {
        const TDefaultAuthor author = settings_.DefaultAuthor();
        author_->name = author.name;
        author_->email = author.email;
        author_->website = author.website;
    }
    loadReport_ = {};
    CreateContainers();
    // The fresh fields are written into the document before the digest is taken, so the new
    // package reads as unmodified until something changes.
    ExchangeAll(false);
    savedDigest_ = XmlDigest(doc_);
    if (!quiet) Logger().Done();
}

namespace {

// Parent first, then children, then the parent's AfterExchange, so AfterExchange runs once every
// child has been read or written.
void ExchangeItem(TPackageItem& item, bool loading) {
    item.ExchangeData(loading);
    std::vector<TQVXObject*> children;
    item.ListChildren(children);
    for (TQVXObject* c : children)
        if (auto* child = dynamic_cast<TPackageItem*>(c)) ExchangeItem(*child, loading);
    item.AfterExchange(loading);
}

void AfterLoadItem(TPackageItem& item) {
    // Unlike ExchangeItem, AfterLoad runs on the parent before any of its children.
    item.AfterLoad();
    std::vector<TQVXObject*> children;
    item.ListChildren(children);
    for (TQVXObject* c : children)
        if (auto* child = dynamic_cast<TPackageItem*>(c)) AfterLoadItem(*child);
}

// The load verdict of an item; children are judged (and the failing ones freed) first.
bool ValidateItem(TPackageItem& item, TQVXPackage& package) {
    bool modified = false;
    bool verdict = false;
    // If either check fails, the item fails and its children are not visited; CheckLoaded may
    // still set modified, which marks the package modified even for a failing item.
    if (item.ValidateLoaded() && item.CheckLoaded(modified)) {
        // By id: a child freed by an earlier verdict is skipped (a handle each would cost every item an
        // allocation).
        std::vector<TObjectId> children;
        for (int i = 0; i < item.ChildCount(); ++i)
            children.push_back(item.ChildAt(i)->Id());
        for (const TObjectId id : children) {
            auto* child = dynamic_cast<TPackageItem*>(FindObjectById(id));
            // A failing child is deleted from its parent here, so the parent's AcceptLoaded sees
            // only children that passed.
            if (child && !ValidateItem(*child, package)) item.DeleteChild(child);
        }
        verdict = item.AcceptLoaded(modified);
    }
    if (modified) package.SetModified(true);
    return verdict;
}

} // namespace

void TQVXPackage::ExchangeAll(bool loading) {
    if (!root_) return;
    if (author_) author_->ExchangeAuthor(*root_->FindOrAddChild("Author"), loading);
    root_->FindOrAddChild("Note")->ExchangeText(loading, note_);
    for (int i = 0; i < kStdContainerCount; ++i)
        if (TPackageItems* c = Container(static_cast<TStdContainer>(i))) ExchangeItem(*c, loading);
}

void TQVXPackage::ValidateItems() {
    for (int i = 0; i < kStdContainerCount; ++i)
        if (TPackageItems* c = Container(static_cast<TStdContainer>(i)); c && !ValidateItem(*c, *this))
            DeleteChild(c);
}

void TQVXPackage::BindPackage() {
    Logger().AddFmt(llInfo, "Binding package \"%1\".", liOpen, {GetName()});
    for (int i = 0; i < kStdContainerCount; ++i)
        if (TPackageItems* c = Container(static_cast<TStdContainer>(i))) c->BindAll();
    Logger().Done();
}

std::vector<std::pair<int, int>> TQVXPackage::InfoCounts() const {
    // One entry per registered count, in registration order, each counting matching items at any
    // depth under this package.
    std::vector<std::pair<int, int>> counts;
    for (const auto& [key, info] : InfoCountClasses())
        counts.emplace_back(key, CountOfClass(*this, *info));
    return counts;
}

// ---- Packages -----------------------------------------------------------------------------------------

const TQVXClassInfo TQVXPackages::kClass{
    .className = "TQVXPackages", .base = &TQVXObject::kClass, .nameRecord = &kPackagesName};

TQVXPackages::TQVXPackages(bool library) : library_(library) {}

std::vector<TQVXPackage*> TQVXPackages::Packages() const {
    std::vector<TQVXPackage*> list;
    for (int i = 0; i < ChildCount(); ++i)
        if (auto* p = dynamic_cast<TQVXPackage*>(ChildAt(i))) list.push_back(p);
    return list;
}

std::vector<std::pair<int, int>> TQVXPackages::InfoCounts() const {
    const std::vector<TQVXPackage*> packages = Packages();
    // The package count comes first: two packages holding 5 and 3 parts under a registered part
    // count give the package count 2, then the part count 8.
    std::vector<std::pair<int, int>> counts{{mkInfoPackageCount, static_cast<int>(packages.size())}};
    std::map<int, int> sums;
    for (const TQVXPackage* p : packages)
        for (const auto& [key, n] : p->InfoCounts())
            sums[key] += n;
    // Sums are read back in registration order; a key that no package reported reads as 0 through
    // the map's default.
    for (const auto& [key, info] : InfoCountClasses())
        counts.emplace_back(key, sums[key]);
    return counts;
}

void TQVXPackages::AfterCreate2() {
    TQVXObject::AfterCreate2();
    TObjectHandle self = Handle();
    // Builds a handler that finds the group again through its handle and calls the given member
    // function on it, doing nothing once the group is gone.
    auto on = [self](void (TQVXPackages::*fn)()) {
        return [self, fn](IWorkspace*) {
            if (auto* g = self.As<TQVXPackages>()) (g->*fn)();
        };
    };
    TQVXObject::AddCommand(
        {.captionKey = mkObjActAdd, .handler = on(&TQVXPackages::CmdAdd), .image = "RC_24_GENADD"});
    TQVXObject::AddCommand(
        {.captionKey = mkObjActNew, .handler = on(&TQVXPackages::CmdNew), .image = "RC_24_GENNEW"});
    TQVXObject::AddCommand({.captionKey = mkObjActSaveAll,
                            .handler = on(&TQVXPackages::CmdSaveAll),
                            .image = "RC_24_GENSAVEALL"});
    TQVXObject::AddCommand({.captionKey = mkObjActRemoveAll,
                            .handler = on(&TQVXPackages::CmdRemoveAll),
                            .image = "RC_24_GENREMOVEALL"});
}

TPackageManager* TQVXPackages::Manager(const char* task) const {
    TPackageManager* packages = ManagersOf(*this).packages;
    // The missing manager is reported and null returned, so each command stops at once.
    if (!packages) ReportMissingManager("package manager", task);
    return packages;
}

void TQVXPackages::CmdAdd() {
    TPackageManager* packages = Manager("Adding packages");
    // Adding needs a file chooser from the host; without one the command does nothing.
    if (!packages || !packages->Host().chooseFiles) return;
    TFileRequest request;
    request.multiple = true;
    request.lastFolderFirst = true; // packages to add: where the user took the last ones
    request.title = KeyText(mkPackAdd);
    request.browserSetting = library_ ? "libPack" : "prjPack";
    request.extensions = {kPackageExtension};
    // Library packages start browsing in the library folder, project packages in the project
    // folder when the host provides one.
    if (library_)
        request.startFolder = WithSeparator(packages->Settings().LibDefDir());
    else if (!library_ && packages->Host().projectFolder)
        request.startFolder = packages->Host().projectFolder();
    if (!packages->Host().chooseFiles(request)) return;
    TQVXPackage* last = nullptr;
    // Each chosen file is added only after CheckCanLoad passes; the last package added is shown,
    // and nothing is shown if none was added.
    for (const std::string& file : request.files)
        if (packages->CheckCanLoad(file, library_))
            if (TQVXPackage* p = packages->AddPackageFile(file, library_, true)) last = p;
    if (last && packages->Host().showObject) packages->Host().showObject(*last);
}

void TQVXPackages::CmdNew() {
    TPackageManager* packages = Manager("Making a new package");
    if (!packages) return;
    TQVXPackage& p = packages->NewPackageIn(library_);
    if (packages->Host().showObject) packages->Host().showObject(p);
}

void TQVXPackages::CmdSaveAll() {
    if (TPackageManager* packages = Manager("Saving all packages"))
        packages->SaveAllModified(library_, !library_, nullptr);
}

void TQVXPackages::CmdRemoveAll() {
    TPackageManager* packages = Manager("Removing all packages");
    if (!packages) return;
    const int key = library_ ? mkRemoveConfirmAllLibPackages : mkRemoveConfirmAllPrjPackages;
    // As with a single package, without a dialog service everything is closed without asking.
    if (IMessageDialog* dialog = Platform().dialog;
        dialog && dialog->Show(KeyText(mkConfirm), KeyText(key),
                               Buttons({TMsgButton::Yes, TMsgButton::No})) != TMsgButton::Yes)
        return;
    TConfirmInfo confirm;
    packages->CloseAll(library_, !library_, true, &confirm);
}

} // namespace qv
