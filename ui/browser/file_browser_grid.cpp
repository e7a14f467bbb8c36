/*
 * Fills, sorts and filters the browser's file grid. The constructor lays out the icon, name,
 * optional description, size and date columns, and Column and KindOf translate between a column
 * kind and its grid index when the description column is absent. Fill lists one folder into
 * TFileRow items and stores each row's folder flag, byte size and modification time in data roles
 * of column 0. TFileRow::operator< reads those roles, so sizes and dates sort by value, and it
 * breaks ties with CompareNames. ApplySearch only hides or shows rows, and SelectedFileNames,
 * FindRow and NameOf read back the names that Fill wrote.
 */
#include "ui/browser/file_browser_grid.h"

#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"
#include "ui/browser/file_browser.h"
#include "ui/common/qt_platform.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMimeDatabase>
#include <QStyle>

#include <algorithm>

namespace qv {

namespace {

// Data roles kept on column 0 of every row, whatever the column layout. They hold whether the row
// is a folder, its byte size, and its modification time in milliseconds since the epoch; Fill
// writes them and operator< and IsFolderRow read them.
constexpr int kFolderRole = Qt::UserRole;
constexpr int kSizeRole = Qt::UserRole + 1;
constexpr int kTimeRole = Qt::UserRole + 2;

// Folders before files, then by name with letter case ignored (and by case only when that ties).
int CompareNames(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int nameColumn) {
    const bool fa = TFileGrid::IsFolderRow(&a), fb = TFileGrid::IsFolderRow(&b);
    // Folders come first under this comparison. In descending order the view reverses it, so
    // folders then come last.
    if (fa != fb) return fa ? -1 : 1;
    const QString na = a.text(nameColumn), nb = b.text(nameColumn);
    const int c = na.compare(nb, Qt::CaseInsensitive);
    // A tie without letter case falls back to a case-sensitive compare. For example "ABC" and
    // "abc" tie at first, then "ABC" sorts first because 'A' (65) is below 'a' (97).
    return c != 0 ? c : na.compare(nb);
}

// A grid row sorts by what its column means, not by the text shown (sizes, dates).
class TFileRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        // A row outside a TFileGrid falls back to the base class comparison of the text in the
        // sort column.
        const auto* grid = qobject_cast<const TFileGrid*>(treeWidget());
        if (!grid) return QTreeWidgetItem::operator<(other);
        const int column = grid->sortColumn();
        const int nameColumn = grid->Column(TFileGrid::TColumn::Name);
        int c = 0;
        // The Icon and Name columns take the default branch and leave c at 0, so CompareNames
        // alone orders them.
        switch (grid->KindOf(column)) {
        case TFileGrid::TColumn::Description:
            c = text(column).compare(other.text(column), Qt::CaseInsensitive);
            break;
        case TFileGrid::TColumn::Size:
        case TFileGrid::TColumn::Date: {
            const int role = grid->KindOf(column) == TFileGrid::TColumn::Size ? kSizeRole : kTimeRole;
            // Folders store a size of -1, so an ascending size sort puts them before every file,
            // empty files included. Equal values leave c at 0 and the names decide.
            const qint64 a = data(0, role).toLongLong(), b = other.data(0, role).toLongLong();
            c = a < b ? -1 : (a > b ? 1 : 0);
            break;
        }
        default:
            break;
        }
        // Any tie in description, size or date is settled by CompareNames: folders first, then by
        // name.
        return (c != 0 ? c : CompareNames(*this, other, nameColumn)) < 0;
    }
};

} // namespace

// withDescription_ is set only here, and Column and KindOf depend on it, so the column layout is
// fixed for the grid's life.
TFileGrid::TFileGrid(bool withDescription, QWidget* parent)
    : QTreeWidget(parent), withDescription_(withDescription) {
    setObjectName("sgFiles");
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(16, 16));
    folderIcon_ = style()->standardIcon(QStyle::SP_DirIcon);
    fileIcon_ = style()->standardIcon(QStyle::SP_FileIcon);

    // The first caption is empty for the icon column. The description caption is inserted only
    // when it is wanted, which shifts Size and Date one column to the left, matching Column.
    QStringList captions{QString(), ToQt(KeyText(mkFileName))};
    if (withDescription) captions << ToQt(KeyText(mkDescription));
    captions << ToQt(KeyText(mkSize)) << ToQt(KeyText(mkDate));
    setColumnCount(static_cast<int>(captions.size()));
    setHeaderLabels(captions);
    QHeaderView* h = header();
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(24);
    h->setSectionResizeMode(QHeaderView::Interactive);
    // The icon column keeps a fixed 24 pixels while every other column can be resized by the user.
    h->setSectionResizeMode(Column(TColumn::Icon), QHeaderView::Fixed);
    setColumnWidth(Column(TColumn::Icon), 24);
    // The name takes the remaining width, unless the description is there to take it.
    const int rest = Column(withDescription ? TColumn::Description : TColumn::Name);
    h->setSectionResizeMode(rest, QHeaderView::Stretch);
    if (withDescription) setColumnWidth(Column(TColumn::Name), 200);
    // At least the classic widths, wider where this desktop's font needs it for the longest texts.
    const QFontMetrics metrics(font());
    // Padding is three focus-frame margins plus 8 pixels; with a 2-pixel margin that is 14. Each
    // width is the larger of the fixed minimum and the sample text's width plus this padding.
    const int padding = 3 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    setColumnWidth(Column(TColumn::Size),
                   std::max(60, metrics.horizontalAdvance(ToQt(ByteSizeText(1023 * 1024))) + padding));
    setColumnWidth(Column(TColumn::Date),
                   std::max(110, metrics.horizontalAdvance(QStringLiteral("2024-12-31 23:59")) + padding));
    headerItem()->setTextAlignment(Column(TColumn::Size), Qt::AlignRight | Qt::AlignVCenter);
    headerItem()->setTextAlignment(Column(TColumn::Date), Qt::AlignCenter);
    setSortingEnabled(true);
    // Sorting must be enabled before sortByColumn for the initial name order to take effect.
    sortByColumn(Column(TColumn::Name), Qt::AscendingOrder);
}

// Without a description column, the kinds after it move down by one: Size (3) becomes column 2 and
// Date (4) becomes 3. Description gives -1, and Icon and Name keep their numbers.
int TFileGrid::Column(TColumn kind) const {
    const int k = static_cast<int>(kind);
    if (withDescription_ || kind < TColumn::Description) return k;
    return kind == TColumn::Description ? -1 : k - 1;
}

// This is the inverse of Column. Without a description column, grid column 2 maps to Size and 3
// maps to Date.
TFileGrid::TColumn TFileGrid::KindOf(int column) const {
    if (withDescription_ || column < static_cast<int>(TColumn::Description))
        return static_cast<TColumn>(column);
    return static_cast<TColumn>(column + 1);
}

// Icons are cached per suffix, which is the text after the last dot, so all files without an
// extension share one entry. When neither the specific nor the generic MIME theme icon exists, the
// style's plain file icon is used.
QIcon TFileGrid::FileIcon(const QString& name) {
    const QString ext = QFileInfo(name).suffix();
    auto it = iconOfExtension_.find(ext);
    if (it != iconOfExtension_.end()) return *it;
    // By the name only: guessing from the content would open every file of the folder.
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fileIcon_));
    return *iconOfExtension_.insert(ext, icon);
}

// Sorting is turned off while rows are added, so it runs once when re-enabled instead of once per
// inserted row.
void TFileGrid::Fill(const std::string& folder, const std::vector<std::string>* extensions) {
    setSortingEnabled(false);
    clear();
    // Without QDir::System, FIFOs, sockets and devices are not listed (nor opened).
    const QFileInfoList entries =
        QDir(ToQt(folder)).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(entries.size());
    for (const QFileInfo& info : entries) {
        const bool isFolder = info.isDir();
        const QString name = info.fileName();
        // Folders are listed whatever the filter. A null extensions pointer lists every file, and
        // an empty list lists none.
        if (!isFolder && extensions && !HasBrowseExtension(FromQt(name), *extensions)) continue;
        auto* row = new TFileRow();
        row->setData(0, kFolderRole, isFolder);
        row->setIcon(Column(TColumn::Icon), isFolder ? folderIcon_ : FileIcon(name));
        row->setText(Column(TColumn::Name), name);
        if (withDescription_ && !isFolder)
            row->setText(Column(TColumn::Description), ToQt(LDrawTitleOf(folder + FromQt(name))));
        if (!isFolder) {
            row->setData(0, kSizeRole, info.size());
            row->setText(Column(TColumn::Size), ToQt(ByteSizeText(info.size())));
        } else {
            // A folder's size cell stays empty, and its -1 sorts below every file's size.
            row->setData(0, kSizeRole, qint64(-1));
        }
        row->setTextAlignment(Column(TColumn::Size), Qt::AlignRight | Qt::AlignVCenter);
        const QDateTime modified = info.lastModified();
        row->setData(0, kTimeRole, modified.toMSecsSinceEpoch());
        row->setText(Column(TColumn::Date), modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        row->setTextAlignment(Column(TColumn::Date), Qt::AlignCenter);
        rows.append(row);
    }
    addTopLevelItems(rows);
    setSortingEnabled(true); // sorts by the header's column and direction
}

// Rows are only hidden, never removed, so clearing the search shows every listed row again. If
// text is set and both flags are false, every row is hidden.
void TFileGrid::ApplySearch(const QString& text, bool byName, bool byDescription) {
    const int nameColumn = Column(TColumn::Name), descColumn = Column(TColumn::Description);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        const bool shown =
            text.isEmpty() || (byName && row->text(nameColumn).contains(text, Qt::CaseInsensitive)) ||
            (descColumn >= 0 && byDescription && row->text(descColumn).contains(text, Qt::CaseInsensitive));
        row->setHidden(!shown);
    }
}

// A null row, or a row without the folder role, counts as a file.
bool TFileGrid::IsFolderRow(const QTreeWidgetItem* row) {
    return row && row->data(0, kFolderRole).toBool();
}

QString TFileGrid::NameOf(const QTreeWidgetItem* row) const {
    return row ? row->text(Column(TColumn::Name)) : QString();
}

// Returns the first row whose name matches exactly, letter case included. Hidden rows are searched
// too.
QTreeWidgetItem* TFileGrid::FindRow(const QString& name) const {
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (NameOf(topLevelItem(i)) == name) return topLevelItem(i);
    return nullptr;
}

// Selected folders and rows hidden by the search are left out. The order follows the grid's
// current sort.
QStringList TFileGrid::SelectedFileNames() const {
    QStringList names;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = topLevelItem(i);
        if (row->isSelected() && !row->isHidden() && !IsFolderRow(row)) names << NameOf(row);
    }
    return names;
}

} // namespace qv
