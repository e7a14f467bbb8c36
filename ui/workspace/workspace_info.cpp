// The information tab of the object panel: the panel an object's class names (registered by that name),
// or one registered for the object's model class. The program's own panels list counts: the library and
// the project their packages (the library also its suggestion packages), a package group its packages
// and the sums of its packages' item counts, a package its item counts. Only counts of things the
// program has are listed; a kind of item nobody registered a count for is left out, not shown as 0.
#include "app/config.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/path_utils.h"
#include "ldraw/ld_library.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/qvx_object.h"
#include "ui/common/qt_platform.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/workspace_window.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <map>
#include <utility>
#include <vector>

namespace qv {

namespace {

using TCounts = std::vector<std::pair<int, int>>; // message key of the count, the count

// A summary for classes that name a panel nobody registered.
QWidget* SummaryPanel(TQVXObject& object, QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* form = new QFormLayout(panel);
    form->addRow(ToQt(KeyText(mkName)) + ":", new QLabel(ToQt(object.GetName())));
    form->addRow(QObject::tr("Type:"), new QLabel(ToQt(object.TypeText())));
    auto* path = new QLabel(ToQt(object.GetPath()));
    path->setWordWrap(true);
    form->addRow(QObject::tr("Path:"), path);
    form->addRow(QObject::tr("Entries:"), new QLabel(QString::number(object.ChildCount())));
    return panel;
}

// One row per count: the key's text and the number (named after the key, so that it can be found).
QWidget* CountsPanel(const TCounts& counts, QWidget* parent) {
    if (counts.empty()) return nullptr;
    auto* panel = new QWidget(parent);
    panel->setObjectName("infoCounts");
    auto* form = new QFormLayout(panel);
    for (const auto& [key, n] : counts) {
        auto* value = new QLabel(QString::number(n));
        value->setObjectName(kMessageKeyNames[key]);
        form->addRow(ToQt(KeyText(key)) + ":", value);
    }
    return panel;
}

int PackageCount(bool library) {
    auto* group = ObjectManager ? dynamic_cast<TQVXPackages*>(ObjectManager->PackageGroup(library)) : nullptr;
    return group ? static_cast<int>(group->Packages().size()) : 0;
}

TCounts LibraryCounts() {
    TCounts counts;
    // The suggestion database has a node only once its manager hung it below the library.
    if (TQVXObject* suggestions = ObjectManager ? ObjectManager->SuggestionDB() : nullptr)
        counts.emplace_back(mkInfoSugDBPackCount, suggestions->ChildCount());
    counts.emplace_back(mkInfoPackageCount, PackageCount(true));
    return counts;
}

int LDrawPartCount(TLDLibrary& library, const std::string& ldrawDir) {
    const std::string parts = library.FolderIndex().FindFolder(ldrawDir, "parts");
    if (parts.empty()) return 0;
    int n = 0;
    for (const auto& [folded, real] : library.FolderIndex().FilesOf(parts))
        n += folded.size() > 4 && folded.compare(folded.size() - 4, 4, ".dat") == 0;
    return n;
}

// The LDraw library: where it is, how many parts it has and where else parts are searched; or, while
// none is set, how to set one.
QWidget* LDrawLibraryPanel(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("ldrawLibrary");
    auto* form = new QFormLayout(box);
    const bool valid = Config && Config->LDrawDirValid();
    if (!valid || !LDLibrary) {
        auto* text = new QLabel(ToQt(KeyText(mkNoLDrawLibrarySet)));
        text->setObjectName("noLibrary");
        text->setWordWrap(true);
        form->addRow(text);
        return box;
    }
    if (Config->UsingStarterLDraw()) {
        auto* text = new QLabel(ToQt(KeyText(mkStarterLDrawLibraryInUse)));
        text->setObjectName("starterLibrary");
        text->setWordWrap(true);
        form->addRow(text);
    }
    const std::string dir = WithSeparator(Config->ldrawDir);
    auto* folder = new QLabel(ToQt(dir));
    folder->setObjectName("libraryFolder");
    folder->setWordWrap(true);
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(ToQt(KeyText(mkLDrawLocation)) + ":", folder);
    auto* parts = new QLabel(QString::number(LDrawPartCount(*LDLibrary, dir)));
    parts->setObjectName("libraryParts");
    form->addRow(ToQt(KeyText(mkLDrawParts)) + ":", parts);
    QStringList folders;
    for (const TLDrawSearchFolder& f : LDLibrary->SearchFolders())
        folders << ToQt(f.folder);
    auto* search = new QLabel(folders.join('\n'));
    search->setObjectName("searchFolders");
    search->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(ToQt(KeyText(mkUserDirs)) + ":", search);
    return box;
}

QWidget* LibraryInfoPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LDrawLibraryPanel(panel));
    if (QWidget* counts = CountsPanel(LibraryCounts(), panel)) layout->addWidget(counts);
    layout->addStretch();
    return panel;
}

// The log: its file and what it holds so far.
QWidget* LogInfoPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName("logInfo");
    auto* form = new QFormLayout(panel);
    const TLog& log = Logger();
    auto* file = new QLabel(log.FileOpen() ? ToQt(log.FileName()) : QString("-"));
    file->setObjectName("logFile");
    file->setWordWrap(true);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(ToQt(KeyText(mkFileName)) + ":", file);
    const std::pair<int, int> counts[] = {{mkMsgCntTotal, static_cast<int>(log.Lines().size())},
                                          {mkMsgCntError, log.ErrorCount()},
                                          {mkMsgCntWarning, log.WarningCount()}};
    for (const auto& [key, n] : counts) {
        auto* value = new QLabel(QString::number(n));
        value->setObjectName(kMessageKeyNames[key]);
        form->addRow(ToQt(KeyText(key)) + ":", value);
    }
    return panel;
}

// Live input: joysticks and tablets are not read by this version; say so rather than show nothing.
QWidget* InputDevicesInfoPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName("inputDevicesInfo");
    auto* form = new QFormLayout(panel);
    for (int key : {mkThereAreNoActiveJoysticks, mkThereIsNoTabletActive}) {
        auto* text = new QLabel(ToQt(KeyText(key)));
        text->setWordWrap(true);
        form->addRow(text);
    }
    return panel;
}

std::map<std::string, TInfoPanelFactory>& PanelsByName() {
    static std::map<std::string, TInfoPanelFactory> panels{
        {"TFrmeLibraryInfo", [](TQVXObject&, QWidget* parent) { return LibraryInfoPanel(parent); }},
        {"TFrmeLogInfo", [](TQVXObject&, QWidget* parent) { return LogInfoPanel(parent); }},
        {"TFrmeInputDevicesInfo", [](TQVXObject&, QWidget* parent) { return InputDevicesInfoPanel(parent); }},
        {"TFrmeProjectInfo",
         [](TQVXObject&, QWidget* parent) {
             return CountsPanel({{mkInfoPackageCount, PackageCount(false)}}, parent);
         }},
    };
    return panels;
}

std::vector<std::pair<const TQVXClassInfo*, TInfoPanelFactory>>& PanelsByClass() {
    static std::vector<std::pair<const TQVXClassInfo*, TInfoPanelFactory>> panels{
        {&TQVXPackages::kClass,
         [](TQVXObject& o, QWidget* parent) {
             return CountsPanel(static_cast<TQVXPackages&>(o).InfoCounts(), parent);
         }},
        {&TQVXPackage::kClass,
         [](TQVXObject& o, QWidget* parent) {
             return CountsPanel(static_cast<TQVXPackage&>(o).InfoCounts(), parent);
         }},
    };
    return panels;
}

} // namespace

void RegisterInfoPanelClass(const std::string& className, TInfoPanelFactory factory) {
    PanelsByName()[className] = std::move(factory);
}

QWidget* CountsInfoPanel(const std::vector<std::pair<int, int>>& counts, QWidget* parent) {
    return CountsPanel(counts, parent);
}

void RegisterInfoPanelFor(const TQVXClassInfo& modelClass, TInfoPanelFactory factory) {
    PanelsByClass().emplace_back(&modelClass, std::move(factory));
}

QWidget* CreateInfoPanel(TQVXObject& object, QWidget* parent) {
    if (const char* name = object.InfoPanelClass()) {
        const auto it = PanelsByName().find(name);
        return it != PanelsByName().end() ? it->second(object, parent) : SummaryPanel(object, parent);
    }
    // The most derived of the registered classes the object belongs to.
    const std::pair<const TQVXClassInfo*, TInfoPanelFactory>* best = nullptr;
    for (const auto& entry : PanelsByClass())
        if (object.IsA(*entry.first) && (!best || entry.first->InheritsFrom(*best->first))) best = &entry;
    return best ? best->second(object, parent) : nullptr;
}

} // namespace qv
