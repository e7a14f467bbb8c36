// The information tab of the object panel: the panel an object's class names (registered by that name),
// or one registered for the object's model class. The program's own panels list counts: the library and
// the project their packages (the library also its suggestion packages), a package group its packages
// and the sums of its packages' item counts, a package its item counts. Only counts of things the
// program has are listed; a kind of item nobody registered a count for is left out, not shown as 0.
#include "app/message_keys.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/qvx_object.h"
#include "ui/qt_platform.h"
#include "ui/workspace_window.h"

#include <QFormLayout>
#include <QLabel>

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

std::map<std::string, TInfoPanelFactory>& PanelsByName() {
    static std::map<std::string, TInfoPanelFactory> panels{
        {"TFrmeLibraryInfo",
         [](TQVXObject&, QWidget* parent) { return CountsPanel(LibraryCounts(), parent); }},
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
