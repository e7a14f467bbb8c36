/*
 * Implements the file browser dialog, which fills in a TBrowseRequest that it holds by reference.
 * The constructor builds a bookmark bar, a location field, a folder tree and, when HasGrid()
 * holds, a file grid with a filter. When the tree's current folder changes, FolderChanged refills
 * the grid, rewrites the location field and calls SyncBookmark, which ends in UpdateButtons. The
 * refreshing_ flag mutes FolderChanged while the tree's nodes are rebuilt. Bookmarks stay sorted
 * with FolderBefore, and done writes the bookmarks and the settings back to Config on both accept
 * and reject.
 */
#include "ui/browser/file_browser_window.h"

#include "app/log.h"
#include "app/message_keys.h"
#include "app/paths.h"
#include "app/platform.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"
#include "ui/browser/file_browser_grid.h"
#include "ui/browser/file_browser_tree.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"
#include "ui/common/universal_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

// Base minimum size; BuildLayout widens it, so a window with both the grid and descriptions needs
// 300 + 400 + 200 = 900 pixels.
constexpr int kBaseMinWidth = 300, kMinHeight = 300;

// The installed question service; a Qt dialog of our own when none is installed.
IMessageDialog& Dialog() {
    // A function-local static lives until program exit, so the reference returned from here stays
    // valid after the call.
    static TQtMessageDialog fallback;
    return Platform().dialog ? *Platform().dialog : fallback;
}

// Sorts case-insensitively first, so "apple/" comes before "Banana/". Names equal apart from case
// fall back to a case-sensitive compare, so "A/" and "a/" still get a strict order that sort and
// upper_bound can rely on.
bool FolderBefore(const std::string& a, const std::string& b) {
    const QString qa = ToQt(a), qb = ToQt(b);
    const int c = qa.compare(qb, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : qa < qb;
}

// The error_code overload returns false for missing or unreadable paths instead of throwing.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// "/a/b/" -> "/a/"; "/" stays "/".
std::string ParentFolder(const std::string& folder) {
    // Drops the trailing separator and cuts after the last slash: "/a/b/" becomes "/a/b", and
    // rfind finds index 2, giving "/a/". A path without any slash gives "", which ends the upward
    // walk in Refresh.
    const std::string bare = WithoutSeparator(folder);
    const size_t slash = bare.rfind('/');
    return slash == std::string::npos ? std::string() : bare.substr(0, slash + 1);
}

// Uses the resource icon when it exists and the style's standard pixmap otherwise.
QIcon CommandIconOr(const char* name, QStyle::StandardPixmap fallback, const QStyle* style) {
    const QIcon icon = CommandIcon(name);
    return icon.isNull() ? style->standardIcon(fallback) : icon;
}

} // namespace

// The order of steps matters: widgets must exist before roots, bookmarks and settings are applied,
// and system roots come before bookmarks so a bookmark that repeats a root gets no second node.
TFrmFileBrowser::TFrmFileBrowser(TBrowseRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    setObjectName("frmFileBrowser");
    setWindowTitle(ToQt(request.title));
    setSizeGripEnabled(true);
    if (Config) {
        // settings_ is a working copy; stored_ receives it only in StoreSettings.
        stored_ = &Config->FileBrowser(request.setting);
        settings_ = *stored_;
        // Bookmarks are normalised to end in a separator, and empty or repeated entries are
        // dropped.
        for (const std::string& b : Config->bookmarks)
            if (std::string f = WithSeparator(b);
                !f.empty() && std::find(bookmarks_.begin(), bookmarks_.end(), f) == bookmarks_.end())
                bookmarks_.push_back(f);
        // The sorted order is required by the upper_bound insert in AddBookmark and by the index
        // match between bookmarks_ and the combo box.
        std::sort(bookmarks_.begin(), bookmarks_.end(), FolderBefore);
    }
    BuildLayout();
    tree_->SetRoots(SystemFolderRoots());
    tree_->SetBookmarks(bookmarks_);
    FillBookmarks();
    ApplySettings();

    const std::string base = Config ? Config->DataRoot() : DataRoot();
    // A relative request folder is resolved against the data root; no folder means starting at the
    // data root itself.
    std::string start = request.folder.empty() ? base : MakeAbsolute(base, request.folder);
    // Where the user last chose in this kind of browser, when the request has no folder of its own or
    // prefers that one.
    if ((request.folder.empty() || request.lastFolderFirst) && IsFolder(settings_.lastDir))
        start = settings_.lastDir;
    // Also selects the requested file's row, but only when the whole folder path was found.
    GoToPath(start, request.fileName);
    // In save mode the requested name is shown even when no row matches it.
    if (request.mode == TBrowseMode::SaveFile) fileName_->setText(ToQt(request.fileName));
    UpdateButtons();
}

TFrmFileBrowser::~TFrmFileBrowser() = default;

bool TFrmFileBrowser::HasDescription() const {
    return request_.mode == TBrowseMode::LDrawFile || request_.mode == TBrowseMode::LDrawFiles;
}

void TFrmFileBrowser::BuildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildBookmarkBar());
    layout->addWidget(BuildPathBar());

    // Stretch factors 0 and 1 keep the tree at its width while the files pane takes any extra
    // space.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    tree_ = new TFolderTree(splitter_);
    splitter_->addWidget(tree_);
    QWidget* files = BuildFilesPane();
    splitter_->addWidget(files);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    files->setVisible(HasGrid()); // choosing a folder: the tree fills the window
    layout->addWidget(splitter_, 1);

    auto* bottom = new QHBoxLayout();
    fileNameRow_ = new QWidget(this);
    auto* nameLayout = new QHBoxLayout(fileNameRow_);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    fileName_ = new QLineEdit(fileNameRow_);
    fileName_->setObjectName("edFileName");
    auto* nameLabel = new QLabel(ToQt(KeyText(mkFileName)), fileNameRow_);
    nameLabel->setBuddy(fileName_);
    nameLayout->addWidget(nameLabel);
    nameLayout->addWidget(fileName_, 1);
    fileNameRow_->setVisible(request_.mode == TBrowseMode::SaveFile);
    bottom->addWidget(fileNameRow_, 1);
    // Without the file name row, the stretch pushes the two buttons to the right edge.
    if (request_.mode != TBrowseMode::SaveFile) bottom->addStretch(1);
    select_ = new QPushButton(ToQt(KeyText(mkSelect)), this);
    select_->setObjectName("btnSelect");
    // Enter triggers Select through the default button, except in the location and filter fields,
    // which keyPressEvent handles first.
    select_->setDefault(true);
    cancel_ = new QPushButton(ToQt(KeyText(mkCancel)), this);
    cancel_->setObjectName("btnCancel");
    bottom->addWidget(select_);
    bottom->addWidget(cancel_);
    layout->addLayout(bottom);

    connect(select_, &QPushButton::clicked, this, &TFrmFileBrowser::SelectAsked);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(fileName_, &QLineEdit::textChanged, this, &TFrmFileBrowser::UpdateButtons);
    connect(fileName_, &QLineEdit::editingFinished, this, &TFrmFileBrowser::CompleteFileName);
    connect(tree_, &QTreeWidget::currentItemChanged, this, &TFrmFileBrowser::FolderChanged);
    if (!HasGrid()) {
        // When choosing a folder, a double click selects the folder and closes the dialog instead
        // of expanding the node.
        tree_->setExpandsOnDoubleClick(false);
        connect(tree_, &QTreeWidget::itemDoubleClicked, this, &TFrmFileBrowser::SelectAsked);
    }

    auto* newDir = new QAction(ToQt(KeyText(mkNewDir)), this);
    connect(newDir, &QAction::triggered, this, &TFrmFileBrowser::NewFolderAsked);
    auto* refresh = new QAction(ToQt(KeyText(mkRefresh)), this);
    // The shortcut is a window shortcut and the action is added to the dialog, so F5 works from
    // any child widget; the same action object is reused in the context menu.
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setShortcutContext(Qt::WindowShortcut);
    connect(refresh, &QAction::triggered, this, &TFrmFileBrowser::Refresh);
    addAction(refresh);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this, [this, newDir, refresh](const QPoint& pos) {
        // Right-clicking first makes the clicked node current, so New folder and Refresh act on
        // that node.
        if (QTreeWidgetItem* node = tree_->itemAt(pos)) tree_->setCurrentItem(node);
        QMenu menu(this);
        menu.addAction(newDir);
        menu.addAction(refresh);
        menu.exec(tree_->viewport()->mapToGlobal(pos));
    });

    const int minWidth = kBaseMinWidth + (HasGrid() ? 400 : 0) + (HasDescription() ? 200 : 0);
    setMinimumSize(minWidth, kMinHeight);
}

QWidget* TFrmFileBrowser::BuildBookmarkBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    bookmarkCombo_ = new QComboBox(bar);
    bookmarkCombo_->setObjectName("cbBookmarks");
    bookmarkCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* label = new QLabel(ToQt(KeyText(mkBookmark)), bar);
    label->setBuddy(bookmarkCombo_);
    addBookmark_ = new QToolButton(bar);
    addBookmark_->setObjectName("btnAddBookmark");
    addBookmark_->setIcon(CommandIconOr("RC_24_GENADD", QStyle::SP_FileDialogNewFolder, style()));
    addBookmark_->setToolTip("Add current directory to bookmarks");
    deleteBookmark_ = new QToolButton(bar);
    deleteBookmark_->setObjectName("btnDeleteBookmark");
    deleteBookmark_->setIcon(CommandIconOr("RC_24_GENDEL", QStyle::SP_TrashIcon, style()));
    deleteBookmark_->setToolTip("Delete current bookmark");
    row->addWidget(label);
    row->addWidget(bookmarkCombo_, 1);
    row->addWidget(addBookmark_);
    row->addWidget(deleteBookmark_);
    // activated fires only for user choices, so the setCurrentIndex calls in SyncBookmark never
    // navigate.
    connect(bookmarkCombo_, &QComboBox::activated, this, &TFrmFileBrowser::ChooseBookmark);
    connect(addBookmark_, &QToolButton::clicked, this, &TFrmFileBrowser::AddBookmark);
    connect(deleteBookmark_, &QToolButton::clicked, this, &TFrmFileBrowser::DeleteBookmark);
    return bar;
}

QWidget* TFrmFileBrowser::BuildPathBar() {
    auto* bar = new QWidget(this);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout();
    path_ = new QLineEdit(bar);
    path_->setObjectName("edPath");
    path_->setPlaceholderText(ToQt(KeyText(mkBrowserPathHint)));
    path_->setToolTip(path_->placeholderText());
    path_->setClearButtonEnabled(true);
    auto* label = new QLabel(ToQt(KeyText(mkLocation)) + ":", bar);
    label->setBuddy(path_);
    row->addWidget(label);
    row->addWidget(path_, 1);
    column->addLayout(row);
    pathError_ = new QLabel(bar);
    pathError_->setObjectName("lblPathError");
    pathError_->setStyleSheet("QLabel { color: #b00020; }");
    pathError_->setWordWrap(true);
    pathError_->setVisible(false);
    column->addWidget(pathError_);
    // Typing again clears an old complaint.
    connect(path_, &QLineEdit::textEdited, this, [this] { pathError_->setVisible(false); });
    return bar;
}

void TFrmFileBrowser::ShowPathError(const std::string& text) {
    pathError_->setText(ToQt(text));
    // Empty text hides the label.
    pathError_->setVisible(!text.empty());
}

// Expands "~", resolves relative paths against the selected folder (or "/" when none), and then
// navigates. A folder must be reached in full. A file moves to its folder and must end up as the
// current grid row, unless the mode is save, where its name goes into the file name field. On
// success the field shows the resolved path.
bool TFrmFileBrowser::GoToTypedPath(const std::string& typed) {
    std::string path = NormalizeSeparators(Trim(typed));
    if (path.empty()) return false;
    if (path == "~" || path.starts_with("~/"))
        path = WithSeparator(FromQt(QDir::homePath())) + path.substr(std::min<size_t>(2, path.size()));
    const std::string folder = SelectedFolder();
    path = MakeAbsolute(folder.empty() ? std::string("/") : folder, path);
    std::error_code ec;
    if (IsFolder(path)) {
        ShowPathError({});
        // The folder exists but the tree reaches only part of it, for instance under a folder it
        // does not list.
        if (!GoToPath(WithSeparator(path))) {
            ShowPathError(FormatMsg(KeyText(mkBrowserPathMissing), {Trim(typed)}));
            return false;
        }
        path_->setText(ToQt(SelectedFolder()));
        return true;
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        ShowPathError(FormatMsg(KeyText(mkBrowserPathMissing), {Trim(typed)}));
        return false;
    }
    // name is whatever follows the folder part in the resolved path.
    const std::string fileFolder = FolderOfPath(path), name = path.substr(fileFolder.size());
    GoToPath(fileFolder, name);
    if (request_.mode == TBrowseMode::SaveFile) {
        fileName_->setText(ToQt(name));
    } else if (!HasGrid() || !grid_->currentItem() || FromQt(grid_->NameOf(grid_->currentItem())) != name) {
        ShowPathError(FormatMsg(KeyText(mkBrowserPathNotListed), {name}));
        return false;
    }
    ShowPathError({});
    path_->setText(ToQt(fileFolder + name));
    return true;
}

QWidget* TFrmFileBrowser::BuildFilesPane() {
    auto* pane = new QWidget(this);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    grid_ = new TFileGrid(HasDescription(), pane);
    const bool several = request_.mode == TBrowseMode::Files || request_.mode == TBrowseMode::LDrawFiles;
    // Several rows can be picked only in the two multi-file modes.
    grid_->setSelectionMode(several ? QAbstractItemView::ExtendedSelection
                                    : QAbstractItemView::SingleSelection);
    column->addWidget(grid_, 1);

    filterBox_ = new QGroupBox(ToQt(KeyText(mkFilter)), pane);
    auto* filterRow = new QHBoxLayout(filterBox_);
    search_ = new QLineEdit(filterBox_);
    search_->setObjectName("edFilter");
    search_->setClearButtonEnabled(true);
    searchName_ = new QCheckBox(ToQt(KeyText(mkFileName)), filterBox_);
    searchDescription_ = new QCheckBox(ToQt(KeyText(mkDescription)), filterBox_);
    for (QCheckBox* box : {searchName_, searchDescription_}) {
        // Both boxes start checked; ApplySearch treats the name as searched whenever the boxes are
        // hidden.
        box->setChecked(true);
        box->setVisible(HasDescription()); // elsewhere only the name is searched
        connect(box, &QCheckBox::toggled, this, &TFrmFileBrowser::ApplySearch);
    }
    filterRow->addWidget(search_, 1);
    filterRow->addWidget(searchName_);
    filterRow->addWidget(searchDescription_);
    // Save mode has no filter, and ApplySearch returns early there as well.
    filterBox_->setVisible(request_.mode != TBrowseMode::SaveFile);
    column->addWidget(filterBox_);

    connect(search_, &QLineEdit::textChanged, this, &TFrmFileBrowser::ApplySearch);
    connect(grid_, &QTreeWidget::currentItemChanged, this, &TFrmFileBrowser::RowChanged);
    connect(grid_, &QTreeWidget::itemDoubleClicked, this, &TFrmFileBrowser::SelectAsked);
    return pane;
}

// ---- Settings ----

void TFrmFileBrowser::ApplySettings() {
    const int index = settings_.sortIndex;
    // A stored sort column outside the grid's columns, such as -1 saved when nothing was sorted,
    // falls back to the name column in ascending order; sortMode 1 means descending.
    if (index >= 0 && index < grid_->columnCount())
        grid_->sortByColumn(index, settings_.sortMode == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        grid_->sortByColumn(grid_->Column(TFileGrid::TColumn::Name), Qt::AscendingOrder);
    // A stored size smaller than the minimum is raised to the minimum.
    resize(std::max(settings_.dlgWidth, minimumWidth()), std::max(settings_.dlgHeight, minimumHeight()));
}

void TFrmFileBrowser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The splitter's real width is only known once the window is shown, so the stored widths are
    // applied on the first show only.
    if (settingsApplied_) return;
    settingsApplied_ = true;
    if (HasGrid()) {
        const int total = splitter_->width() - splitter_->handleWidth();
        // Keeps at least 50 pixels for the tree and about 200 for the files. For example, a total
        // of 900 with a stored 800 gives clamp(800, 50, 700) = 700 and 200; a stored 0 gives 50.
        const int dirWidth = std::clamp(settings_.dirWidth, 50, std::max(50, total - 200));
        splitter_->setSizes({dirWidth, std::max(1, total - dirWidth)});
    }
    // Scrolling waits until now because the views have no geometry before the window is shown.
    if (QTreeWidgetItem* node = tree_->currentItem()) tree_->scrollToItem(node);
    if (QTreeWidgetItem* row = grid_->currentItem()) grid_->scrollToItem(row);
    // Save mode focuses the name field, otherwise the grid when present, else the tree.
    QWidget* first = request_.mode == TBrowseMode::SaveFile ? static_cast<QWidget*>(fileName_)
                     : HasGrid()                            ? static_cast<QWidget*>(grid_)
                                                            : static_cast<QWidget*>(tree_);
    first->setFocus();
}

void TFrmFileBrowser::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter in the location field goes there instead of choosing the current row.
    if (enter && focusWidget() == path_) {
        GoToTypedPath(FromQt(path_->text()));
        event->accept();
        return;
    }
    // Enter in the filter moves focus to the grid instead of pressing Select.
    if (enter && focusWidget() == search_) {
        grid_->setFocus();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Captures size, tree width and sort state into settings_ and copies them to stored_ when one was
// bound.
void TFrmFileBrowser::StoreSettings() {
    settings_.dlgWidth = width();
    settings_.dlgHeight = height();
    if (!HasGrid())
        settings_.dirWidth = 0;
    else if (settingsApplied_) // a window never shown has no tree width of its own
        settings_.dirWidth = splitter_->sizes().value(0);
    settings_.sortIndex = grid_->header()->sortIndicatorSection();
    settings_.sortMode = grid_->header()->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 0;
    // Without a sort column the sort order is stored as ascending.
    if (settings_.sortIndex < 0) settings_.sortMode = 0;
    if (stored_) *stored_ = settings_;
}

void TFrmFileBrowser::done(int result) {
    // done runs for both accept and reject, so sizes, bookmarks and the lastDir set by SelectAsked
    // are saved either way.
    StoreSettings();
    if (Config) Config->bookmarks = bookmarks_;
    QDialog::done(result);
}

// ---- Folder, rows and filter ----

std::string TFrmFileBrowser::SelectedFolder() const {
    return tree_->SelectedPath();
}

bool TFrmFileBrowser::GoToPath(const std::string& folder, const std::string& fileName) {
    const bool whole = tree_->GoToPath(folder);
    // Called explicitly because the tree emits no change signal when the node stays the same, as
    // after Refresh; when the signal did fire, the shownFolder_ check makes this second call skip
    // the refill.
    FolderChanged();
    if (whole && !fileName.empty() && HasGrid())
        if (QTreeWidgetItem* row = grid_->FindRow(ToQt(fileName))) {
            grid_->setCurrentItem(row);
            grid_->scrollToItem(row);
        }
    return whole;
}

void TFrmFileBrowser::FolderChanged() {
    // Muted while nodes are rebuilt, since the current item can change to an unrelated node during
    // that time.
    if (refreshing_) return;
    const std::string folder = SelectedFolder();
    if (HasGrid() && folder != shownFolder_) {
        shownFolder_ = folder;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Files are filtered by extension only when the request asks for it and names at least one
        // extension.
        const bool filter = request_.filterByExtension && !request_.extensions.empty();
        if (folder.empty())
            grid_->clear();
        else
            grid_->Fill(folder, filter ? &request_.extensions : nullptr);
        QApplication::restoreOverrideCursor();
        ApplySearch();
    }
    // The location field is left alone while the user is typing in it.
    if (!path_->hasFocus()) path_->setText(ToQt(folder));
    SyncBookmark();
}

void TFrmFileBrowser::RowChanged(QTreeWidgetItem* row) {
    // Picking a file row in save mode copies its name into the file name field; folder rows leave
    // it unchanged.
    if (request_.mode == TBrowseMode::SaveFile && row && !TFileGrid::IsFolderRow(row))
        fileName_->setText(grid_->NameOf(row));
    UpdateButtons();
}

void TFrmFileBrowser::ApplySearch() {
    if (request_.mode == TBrowseMode::SaveFile) return;
    // With the checkboxes hidden, the name is always searched.
    grid_->ApplySearch(search_->text(), !HasDescription() || searchName_->isChecked(),
                       searchDescription_->isChecked());
}

void TFrmFileBrowser::UpdateButtons() {
    const bool hasFolder = !SelectedFolder().empty();
    bool enabled = hasFolder;
    // Select needs a folder plus, in save mode, a non-blank name, or, with a grid, a current row
    // that is a file; folder-only browsing needs just the folder.
    if (request_.mode == TBrowseMode::SaveFile) {
        enabled = hasFolder && !fileName_->text().trimmed().isEmpty();
    } else if (HasGrid()) {
        const QTreeWidgetItem* row = grid_->currentItem();
        enabled = hasFolder && row && !TFileGrid::IsFolderRow(row);
    }
    select_->setEnabled(enabled);
    addBookmark_->setEnabled(hasFolder);
    deleteBookmark_->setEnabled(bookmarkCombo_->currentIndex() >= 0);
}

void TFrmFileBrowser::Refresh() {
    std::string folder = SelectedFolder();
    const QTreeWidgetItem* row = HasGrid() ? grid_->currentItem() : nullptr;
    const std::string rowName = row ? FromQt(grid_->NameOf(row)) : std::string();
    // Climbs up from a deleted folder, so a vanished "/a/b/c/" becomes "/a/b/". When nothing is
    // left, the first top node is used.
    while (!folder.empty() && !IsFolder(folder))
        folder = ParentFolder(folder);
    if (folder.empty() && tree_->topLevelItemCount() > 0)
        folder = TFolderTree::PathOf(tree_->topLevelItem(0));
    // The tree is rebuilt with FolderChanged muted; clearing shownFolder_ then makes GoToPath fill
    // the grid again.
    refreshing_ = true;
    tree_->RefreshNodes();
    refreshing_ = false;
    shownFolder_.clear(); // list the files again even when the folder stays selected
    GoToPath(folder, rowName);
}

// Asks for a name, creates that folder inside the selected one, and refreshes so it appears;
// nothing happens on Cancel or a blank name.
void TFrmFileBrowser::NewFolderAsked() {
    const std::string folder = SelectedFolder();
    if (folder.empty()) return;
    TDialogRequest ask;
    ask.caption = KeyText(mkNewDir);
    ask.text = KeyText(mkName);
    ask.hasInput = true;
    ask.buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel});
    if (Dialog().Run(ask) != TMsgButton::Ok) return;
    const std::string name = Trim(ask.input);
    if (name.empty()) return;
    if (IsFolder(folder + name)) {
        Dialog().Show(KeyText(mkNewDir), FormatMsg(KeyText(mkNewDirExists), {name}),
                      Buttons({TMsgButton::Ok}));
        return;
    }
    // A "/" would make a folder somewhere else, "." and ".." are not new folders.
    std::error_code ec;
    const bool valid = name != "." && name != ".." && name.find('/') == std::string::npos;
    // create_directory returns false when nothing was created, and ec is set on a system error;
    // either case shows the failure message.
    if (!valid || !std::filesystem::create_directory(folder + name, ec) || ec) {
        Dialog().Show(KeyText(mkNewDir), FormatMsg(KeyText(mkNewDirFail), {name}), Buttons({TMsgButton::Ok}));
        return;
    }
    Refresh();
}

// ---- Select ----

void TFrmFileBrowser::CompleteFileName() {
    // The field is rewritten only when the result differs, which keeps textChanged from firing
    // with nothing changed.
    const std::string typed = Trim(FromQt(fileName_->text()));
    const std::string completed = WithDefaultExtension(typed, request_.extensions);
    if (completed != FromQt(fileName_->text())) fileName_->setText(ToQt(completed));
}

// The typed name of a file to write: a folder part (relative ones from the selected folder) becomes
// the folder, the default extension is added, and an existing file is only taken when the user agrees.
bool TFrmFileBrowser::SelectTypedName(std::string& folder, std::string& name) {
    // With the folder "/data/" and the text "sub/part", the folder becomes "/data/sub/" and the
    // name becomes "part" plus the default extension. A text ending in "/" leaves an empty name
    // and returns false.
    std::string typed = Trim(FromQt(fileName_->text()));
    if (const size_t slash = typed.rfind('/'); slash != std::string::npos) {
        folder = WithSeparator(MakeAbsolute(folder, typed.substr(0, slash + 1)));
        typed.erase(0, slash + 1);
    }
    name = WithDefaultExtension(typed, request_.extensions);
    if (name.empty()) return false;
    if (request_.askOverwrite && QFileInfo::exists(ToQt(folder + name))) {
        const std::string text = FormatMsg(KeyText(mkOverwriteFile), {folder + name});
        if (Dialog().Show(FromQt(windowTitle()), text, Buttons({TMsgButton::Yes, TMsgButton::No})) !=
            TMsgButton::Yes)
            return false;
    }
    return true;
}

void TFrmFileBrowser::SelectAsked() {
    const std::string folder = SelectedFolder();
    QTreeWidgetItem* row = HasGrid() ? grid_->currentItem() : nullptr;
    // With a folder row current, a double click or Select opens that folder instead of choosing
    // it.
    if (row && TFileGrid::IsFolderRow(row) && !folder.empty()) {
        GoToPath(folder + FromQt(grid_->NameOf(row)) + "/");
        return;
    }
    // The same checks as UpdateButtons apply, so a double click cannot choose what the button
    // would refuse.
    if (!select_->isEnabled()) return;
    std::string chosenFolder = folder, name;
    switch (request_.mode) {
    case TBrowseMode::Folder:
        break;
    case TBrowseMode::Files:
    case TBrowseMode::LDrawFiles: {
        QStringList names = grid_->SelectedFileNames();
        if (names.isEmpty()) names << grid_->NameOf(row);
        // Several names are joined with ';' into the single fileName field; with no selection, the
        // current row's name is used.
        name = FromQt(names.join(';'));
        break;
    }
    case TBrowseMode::SaveFile:
        if (!SelectTypedName(chosenFolder, name)) return;
        break;
    default:
        // Modes that take a single file use the current row, which the enabled button guarantees
        // to be a file.
        name = FromQt(grid_->NameOf(row));
    }
    request_.folder = chosenFolder;
    if (request_.mode != TBrowseMode::Folder) request_.fileName = name;
    // The chosen folder is remembered with a separator and saved by done, which accept leads to.
    settings_.lastDir = WithSeparator(chosenFolder);
    accept();
}

// ---- Bookmarks ----

void TFrmFileBrowser::FillBookmarks() {
    // Signals are blocked so that clearing and refilling the combo triggers no handlers.
    const QSignalBlocker block(bookmarkCombo_);
    bookmarkCombo_->clear();
    for (const std::string& b : bookmarks_)
        bookmarkCombo_->addItem(ToQt(b));
    SyncBookmark();
}

void TFrmFileBrowser::SyncBookmark() {
    // Matches the selected folder exactly against the normalised bookmarks; no match sets index
    // -1, leaving the combo blank and disabling Delete through UpdateButtons.
    const auto it = std::find(bookmarks_.begin(), bookmarks_.end(), SelectedFolder());
    const QSignalBlocker block(bookmarkCombo_);
    bookmarkCombo_->setCurrentIndex(it == bookmarks_.end() ? -1 : static_cast<int>(it - bookmarks_.begin()));
    UpdateButtons();
}

void TFrmFileBrowser::UpdateBookmarkNodes() {
    const std::string folder = SelectedFolder();
    // Replacing the bookmark nodes can remove the current node, so FolderChanged is muted during
    // the swap.
    refreshing_ = true;
    tree_->SetBookmarks(bookmarks_);
    refreshing_ = false;
    if (SelectedFolder() != folder) GoToPath(folder); // the selected node was under a removed bookmark
    FillBookmarks();
}

void TFrmFileBrowser::AddBookmark() {
    const std::string folder = SelectedFolder();
    if (folder.empty()) return;
    if (std::find(bookmarks_.begin(), bookmarks_.end(), folder) == bookmarks_.end()) {
        // upper_bound with the same comparator keeps bookmarks_ sorted; a folder already present
        // is not added again.
        bookmarks_.insert(std::upper_bound(bookmarks_.begin(), bookmarks_.end(), folder, FolderBefore),
                          folder);
        UpdateBookmarkNodes();
    }
    SyncBookmark();
}

void TFrmFileBrowser::DeleteBookmark() {
    const int index = bookmarkCombo_->currentIndex();
    // The combo index equals the bookmarks_ index because FillBookmarks adds the items in the same
    // order.
    if (index < 0 || index >= static_cast<int>(bookmarks_.size())) return;
    bookmarks_.erase(bookmarks_.begin() + index);
    UpdateBookmarkNodes();
}

void TFrmFileBrowser::ChooseBookmark(int index) {
    if (index < 0 || index >= static_cast<int>(bookmarks_.size())) return;
    const std::string folder = bookmarks_[static_cast<size_t>(index)];
    // An existing folder is opened; a missing one is offered for deletion, and answering No resets
    // the combo to the current folder through SyncBookmark.
    if (IsFolder(folder)) {
        GoToPath(folder);
        return;
    }
    const std::string text = FormatMsg(KeyText(mkBookmarkDirDontExistDel), {folder});
    if (Dialog().Show(KeyText(mkBookmark), text, Buttons({TMsgButton::Yes, TMsgButton::No})) ==
        TMsgButton::Yes) {
        bookmarks_.erase(bookmarks_.begin() + index);
        UpdateBookmarkNodes();
        return;
    }
    SyncBookmark();
}

} // namespace qv
