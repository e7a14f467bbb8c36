/*
 * Builds the configuration dialog: a tree of page captions beside a stack of scrolling pages. Both
 * are filled from the kPages table, so a tree item, a stack entry and a pages_ entry share one
 * index. Pages load their values when the dialog is built and save them only on OK; the
 * configuration is then validated and its derived state refreshed. Any close stores the current
 * page index, and the next opening reselects that page if it is shown. Pages call back into the
 * dialog to browse for folders and programs and to share one POV-Ray options record that is built
 * on first use.
 */
#include "ui/config/config_dialog.h"

#include "app/config.h"
#include "app/log.h"
#include "foundation/path_utils.h"
#include "ldraw/ld_library.h"
#include "model/object_data.h"
#include "ui/common/studio_managers.h"
#include "ui/config/config_pages.h"
#include "ui/common/qt_platform.h"
#include "ui/export/povray_settings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

struct TPageDef {
    int key;             // caption key, or -1 for the literal
    const char* literal; // caption when there is no key
    // Depth in the tree: 0 is top level, and any other page becomes a child of the latest page one
    // level up.
    int level;
    // Builds the page widget, given this dialog so the page can call back into it.
    TPageFactory make;
    // Pages of features still to come stay in the table, so stored page positions keep their meaning,
    // but are not shown: a setting that nothing reads would only mislead.
    bool comingLater = false;
};

// The page tree in tree order; a page's position here is its index.
const TPageDef kPages[] = {
    {mkMain, nullptr, 0, NewMainPage},
    {mkWorkspaces, nullptr, 1, NewWorkspacesPage},
    {mkAdvanced, nullptr, 1, NewAdvancedPage},
    {mkFiles, nullptr, 0, NewFilesPage},
    {mkProjects, nullptr, 1, NewProjectsPage},
    {mkPacks, nullptr, 1, NewPacksPage},
    {mkSugDB, nullptr, 1, NewSugDBPage, true},
    {-1, "LDraw", 0, NewLDrawPage},
    {mkMaterials, nullptr, 1, NewMaterialsPage},
    {mkUserDirs, nullptr, 1, NewUserDirsPage},
    {mkGraphics, nullptr, 0, NewGraphicsPage},
    {mkGrid, nullptr, 1, NewGridPage},
    {-1, "OpenGL", 1, NewOpenGLPage},
    {mkEditors, nullptr, 0, NewEditorsPage},
    {mkPartSugDBEditor, nullptr, 1, NewSugDBEditorPage, true},
    {mkView, nullptr, 2, NewEmptyPage, true},
    {mkPartEditor, nullptr, 1, NewPartEditorPage},
    {mkView, nullptr, 2, NewEmptyPage},
    {mkActorEditor, nullptr, 1, NewActorEditorPage},
    {mkView, nullptr, 2, NewEmptyPage},
    {mkAnimation, nullptr, 0, NewAnimationPage},
    {mkCamerasLightsVarsAndChars, nullptr, 1, NewObjectsPage},
    {mkCtrlPanels, nullptr, 1, NewCtrlPanelsPage, true},
    {mkMonitors, nullptr, 1, NewMonitorsPage},
    {mkFrameBufferExport, nullptr, 2, NewFrameBufferExportPage},
    {mkLDRExport, nullptr, 2, NewLDRExportPage},
    {mkPOVExport, nullptr, 2, NewPOVExportPage},
    {mkConversion, nullptr, 3, NewPovConversionConfigPage},
    {mkIncludeFiles, nullptr, 3, NewPovIncludeConfigPage},
    {mkQualityOptions, nullptr, 3, NewPovQualityConfigPage},
    {mkRenderOptions, nullptr, 3, NewPovRenderConfigPage},
    {mkLaunchOptions, nullptr, 3, NewPovLaunchConfigPage},
    {mkSeqs, nullptr, 1, NewSeqsPage},
    {mkScripting, nullptr, 1, NewScriptingPage},
    {mkColors, nullptr, 2, NewScriptColorsPage},
};

// The literal is read only when key is negative; e.g. {-1, "LDraw", ...} shows "LDraw"
// untranslated.
QString PageText(const TPageDef& def) {
    return def.key >= 0 ? KeyQt(def.key) : QString::fromLatin1(def.literal);
}

} // namespace

TfrmConfig::TfrmConfig(TConfig& config, QWidget* parent) : QDialog(parent), config_(config) {
    setObjectName("frmConfig");
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    tree_ = new QTreeWidget(splitter);
    tree_->setObjectName("tvPages");
    tree_->setHeaderHidden(true);
    tree_->setMinimumWidth(200);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    caption_ = new QLabel(right);
    caption_->setObjectName("lblPageCaption");
    caption_->setAutoFillBackground(true);
    caption_->setBackgroundRole(QPalette::Mid);
    caption_->setForegroundRole(QPalette::BrightText);
    caption_->setMargin(6);
    QFont bold = caption_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    caption_->setFont(bold);
    rightLayout->addWidget(caption_);
    stack_ = new QStackedWidget(right);
    rightLayout->addWidget(stack_, 1);
    splitter->addWidget(tree_);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    auto* buttons = new QDialogButtonBox(this);
    // The buttons start without text; Recaption sets their translated captions after the tree
    // exists.
    ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    ok_->setObjectName("btnOk");
    ok_->setDefault(true);
    cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    cancel_->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // BuildTree must come before Recaption and the width measurement, because both walk items_.
    BuildTree();
    Recaption();
    // The tree as wide as its longest caption, the page the rest.
    int widest = 0;
    // The item rectangle's left edge includes the indentation, so deeper captions count as wider.
    for (const QTreeWidgetItem* item : items_)
        widest = std::max(widest, tree_->visualItemRect(item).left() +
                                      tree_->fontMetrics().horizontalAdvance(item->text(0)));
    // Adds 40 pixels of slack beyond the widest caption; 640 is the page side's starting width,
    // and its stretch factor gives it any extra room.
    splitter->setSizes({widest + 40, 640});
    const int last = config_.configFormLastPageIndex;
    // A stored index that is out of range or belongs to a hidden page falls back to page 0; the
    // selection then reaches PageSelected through currentItemChanged.
    SelectPage(IsPageShown(last) ? last : 0);
    resize(960, 640);
}

TfrmConfig::~TfrmConfig() = default;

void TfrmConfig::BuildTree() {
    std::vector<QTreeWidgetItem*> parents; // the last item of each level
    for (const TPageDef& def : kPages) {
        // A page whose level goes deeper than the known parents becomes top level instead of
        // reading past parents. Trace: Main (level 0) finds parents empty and goes at top; parents
        // becomes [Main]. Workspaces (level 1) has size 1, not less than 1, so it becomes a child
        // of parents[0].
        QTreeWidgetItem* item = def.level == 0 || parents.size() < static_cast<size_t>(def.level)
                                    ? new QTreeWidgetItem(tree_)
                                    : new QTreeWidgetItem(parents[static_cast<size_t>(def.level) - 1]);
        // Cutting parents down to this level drops deeper entries, so a later shallower page never
        // hangs under an older deep one; the item then becomes the last of its level.
        parents.resize(static_cast<size_t>(def.level));
        parents.push_back(item);
        // UserRole holds the table position, which PageIndex reads back; it equals the stack index
        // because every entry, hidden or not, adds one scroll area.
        item->setData(0, Qt::UserRole, static_cast<int>(items_.size()));
        // Hidden entries still get a page and a stack slot, so every index keeps lining up with
        // the table.
        item->setHidden(def.comingLater);
        items_.push_back(item);
        TConfigPage* page = def.make(*this);
        // Long pages scroll instead of stretching the dialog.
        auto* scroll = new QScrollArea(stack_);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(page);
        stack_->addWidget(scroll);
        pages_.push_back(page);
    }
    tree_->expandAll();
    // Connected only after every item exists; the first selection comes from SelectPage in the
    // constructor.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { PageSelected(); });
    // Each page reads its values once here; edits stay in the widgets until accept calls Save.
    for (TConfigPage* page : pages_)
        page->Load();
}

QTreeWidgetItem* TfrmConfig::ItemOf(int index) const {
    // An index out of range gives nullptr, which IsPageShown and PageCaption treat as no page.
    return index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(index)]
                                                                 : nullptr;
}

int TfrmConfig::PageIndex() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    // With no current item the result is 0, so the stack, the caption and the stored index fall
    // back to the first page.
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

bool TfrmConfig::IsPageShown(int index) const {
    const QTreeWidgetItem* item = ItemOf(index);
    return item && !item->isHidden();
}

void TfrmConfig::SelectPage(int index) {
    // Hidden or out-of-range indices are ignored and the current selection stays.
    if (IsPageShown(index)) tree_->setCurrentItem(ItemOf(index));
}

QString TfrmConfig::PageCaption(int index) const {
    const QTreeWidgetItem* item = ItemOf(index);
    return item ? item->text(0) : QString();
}

QWidget* TfrmConfig::Page(int index) const {
    return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

void TfrmConfig::PageSelected() {
    const int index = PageIndex();
    stack_->setCurrentIndex(index);
    caption_->setText(PageCaption(index));
}

void TfrmConfig::Recaption() {
    setWindowTitle(KeyQt(mkAppCfgCap));
    ok_->setText(KeyQt(mkOk));
    cancel_->setText(KeyQt(mkCancel));
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i]->setText(0, PageText(kPages[i]));
    for (TConfigPage* page : pages_)
        page->Recaption();
    // The caption label copies the tree text, so it is refreshed here too or it would keep the old
    // language.
    caption_->setText(PageCaption(PageIndex()));
}

void TfrmConfig::LDrawFolderChanged(const QString& storedFolder) {
    // Every page is told, hidden ones included.
    for (TConfigPage* page : pages_)
        page->LDrawFolderChanged(storedFolder);
}

namespace {

// The start of a browser: the field's value expanded against the data root.
std::string StartOf(const TConfig& config, const QLineEdit* field, bool folder) {
    // The field's trimmed text is expanded with FromStoredPath, and the folder flag is passed
    // through.
    return config.FromStoredPath(FromQt(field->text().trimmed()), folder);
}

} // namespace

bool TfrmConfig::BrowseFolder(int titleKey, QLineEdit* field) {
    TBrowseRequest request;
    request.owner = this;
    request.title = KeyText(titleKey);
    request.setting = "genDir";
    request.mode = TBrowseMode::Folder;
    request.folder = StartOf(config_, field, true);
    // When there is no browse handler, the user cancels or an empty folder comes back, the field
    // keeps its text and false is returned.
    if (!browse || !browse(request) || request.folder.empty()) return false;
    // The chosen folder gets a trailing separator and goes back through ToStoredPath before it is
    // shown.
    field->setText(ToQt(config_.ToStoredPath(WithSeparator(request.folder))));
    return true;
}

bool TfrmConfig::BrowseProgram(int titleKey, QLineEdit* field) {
    TBrowseRequest request;
    request.owner = this;
    request.title = KeyText(titleKey);
    request.setting = "genFile";
    request.mode = TBrowseMode::File;
    // Programs on this platform carry no extension, so every file is offered.
    request.filterByExtension = false;
    const std::string current = StartOf(config_, field, false);
    if (!current.empty()) {
        // Splits at the last slash: "/usr/bin/povray" gives folder "/usr/bin/" and name "povray";
        // a path without a slash becomes the name, with no folder.
        const size_t slash = current.rfind('/');
        request.folder = slash == std::string::npos ? std::string() : current.substr(0, slash + 1);
        request.fileName = slash == std::string::npos ? current : current.substr(slash + 1);
    }
    if (!browse || !browse(request) || request.fileName.empty()) return false;
    std::string chosen = request.fileName;
    // front() is safe because an empty name returned already. A name that is not absolute is
    // joined to the returned folder, adding a slash when it is missing; e.g. folder "/opt/pov" and
    // name "povray" give "/opt/pov/povray".
    if (chosen.front() != '/') {
        std::string folder = request.folder;
        if (!folder.empty() && folder.back() != '/') folder += '/';
        chosen = folder + chosen;
    }
    field->setText(ToQt(config_.ToStoredPath(chosen)));
    return true;
}

exporter::TPovrayOptions& TfrmConfig::PovrayOptions() {
    // Built from the configuration on first request, so every POV-Ray page edits this one copy;
    // the configuration sees the changes only in accept.
    if (!povray_) povray_ = std::make_unique<exporter::TPovrayOptions>(ConfigPovrayOptions(config_));
    return *povray_;
}

void TfrmConfig::accept() {
    // Every page saves, hidden ones included.
    for (TConfigPage* page : pages_)
        page->Save();
    // The options are clamped and stored only if some page asked for them; otherwise the stored
    // POV-Ray settings stay as they were.
    if (povray_) {
        exporter::ClampOptions(*povray_);
        StoreConfigPovrayOptions(config_, *povray_);
    }
    // These calls run only after every page and the POV-Ray options have been written, so each one
    // sees the whole new configuration.
    config_.Validate();
    config_.ApplyTexts();
    config_.UpdateDerivedColours();
    // The cache follows its check box without waiting for the next start.
    if (LDLibrary && LDLibrary->CacheOpen() != config_.enableCaching) LDLibrary->ApplyCacheSetting();
    // File associations are the desktop environment's business here; the block keeps the log alike.
    Logger().Add(llInfo, "Re enforcing file association preferences.", liOpen);
    Logger().Done();
    QDialog::accept();
}

void TfrmConfig::done(int result) {
    // done runs for OK, Cancel and closing alike, so the last page is remembered even when the
    // changes are thrown away.
    config_.configFormLastPageIndex = PageIndex();
    QDialog::done(result);
}

bool EditConfiguration(QWidget* owner) {
    // Without a configuration there is nothing to edit, and the result is false, as for a
    // cancelled dialog.
    if (!Config) return false;
    TfrmConfig dialog(*Config, owner ? owner : QApplication::activeWindow());
    // True only for OK, which has already saved the pages through accept.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace qv
