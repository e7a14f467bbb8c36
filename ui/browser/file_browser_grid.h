#pragma once
// The file browser's grid: the current folder's subfolders and files with their size and date, for
// LDraw files also their titles; sortable by every column, filtered by a search text.

#include <QHash>
#include <QIcon>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace qv {

class TFileGrid : public QTreeWidget {
    Q_OBJECT
public:
    enum class TColumn : int { Icon, Name, Description, Size, Date };

    explicit TFileGrid(bool withDescription, QWidget* parent = nullptr);

    bool WithDescription() const { return withDescription_; }
    // The grid column of a kind; -1 for the description in a grid without one.
    int Column(TColumn kind) const;
    TColumn KindOf(int column) const;

    // Lists a folder ("/"-terminated): every subfolder, and the files whose extension is one of
    // `extensions` (every file when null). Sorted by the header's sort column.
    void Fill(const std::string& folder, const std::vector<std::string>* extensions);
    // Shows every row when `text` is empty; otherwise the rows whose name (with `byName`) or description
    // (with `byDescription`, in a grid with descriptions) contains it, letter case ignored.
    void ApplySearch(const QString& text, bool byName, bool byDescription);

    static bool IsFolderRow(const QTreeWidgetItem* row);
    QString NameOf(const QTreeWidgetItem* row) const;
    QTreeWidgetItem* FindRow(const QString& name) const;
    // The names of the selected file rows still shown, in grid order.
    QStringList SelectedFileNames() const;

private:
    QIcon FileIcon(const QString& name);

    bool withDescription_;
    QIcon folderIcon_, fileIcon_;
    QHash<QString, QIcon> iconOfExtension_;
};

} // namespace qv
