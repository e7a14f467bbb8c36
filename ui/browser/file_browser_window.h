#pragma once
// The file browser window: the folder tree, the files grid with its search filter, the bookmarks and,
// when a file is to be written, the file name field. BrowseFiles shows it modally.

#include "app/config.h"
#include "ui/browser/file_browser.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidgetItem;

namespace qv {

class TFileGrid;
class TFolderTree;

class TFrmFileBrowser : public QDialog {
    Q_OBJECT
public:
    // Works on `request`, which must outlive the window: its outputs are written only on Select.
    explicit TFrmFileBrowser(TBrowseRequest& request, QWidget* parent = nullptr);
    ~TFrmFileBrowser() override;

    TFolderTree* Tree() const { return tree_; }
    TFileGrid* Grid() const { return grid_; }
    QLineEdit* FileNameEdit() const { return fileName_; }
    // The location field: shows the folder; a folder or file typed or pasted there is gone to on Enter.
    QLineEdit* PathEdit() const { return path_; }
    // Why the typed location could not be gone to; hidden when it could.
    QLabel* PathError() const { return pathError_; }
    QLineEdit* SearchEdit() const { return search_; }
    QCheckBox* SearchNameCheck() const { return searchName_; }
    QCheckBox* SearchDescriptionCheck() const { return searchDescription_; }
    QComboBox* BookmarkCombo() const { return bookmarkCombo_; }
    QToolButton* AddBookmarkButton() const { return addBookmark_; }
    QToolButton* DeleteBookmarkButton() const { return deleteBookmark_; }
    QPushButton* SelectButton() const { return select_; }
    QPushButton* CancelButton() const { return cancel_; }
    QSplitter* Splitter() const { return splitter_; }

    // The selected folder ("/"-terminated); empty when none.
    std::string SelectedFolder() const;
    // Selects the folder (as deep as it exists); when the whole path was found and `fileName` is
    // given, its row becomes current. True when the whole path was found.
    bool GoToPath(const std::string& folder, const std::string& fileName = {});
    // The location field's text: a folder is selected, a file's folder is selected with the file's row
    // current (and its name taken in a save browser). Relative paths start from the selected folder,
    // "~" is the home folder. False, with the reason shown under the field, when it cannot be gone to.
    bool GoToTypedPath(const std::string& typed);
    // Re-reads the expanded folders and the files, keeping the selected folder and row (F5).
    void Refresh();
    // Asks for a name and creates that folder in the selected one.
    void NewFolderAsked();
    // The Select button (and a double click): goes into a folder row, otherwise ends with the choice.
    void SelectAsked();
    // The bookmarks, sorted as shown.
    const std::vector<std::string>& Bookmarks() const { return bookmarks_; }
    void AddBookmark();
    void DeleteBookmark();
    // Goes to the bookmark's folder; asks to delete a bookmark whose folder is gone.
    void ChooseBookmark(int index);

protected:
    void showEvent(QShowEvent* event) override;
    // Enter in the search field goes to the grid instead of choosing the current row.
    void keyPressEvent(QKeyEvent* event) override;
    // Every way of closing keeps the window's settings and the bookmarks.
    void done(int result) override;

private:
    void BuildLayout();
    QWidget* BuildBookmarkBar();
    QWidget* BuildPathBar();
    void ShowPathError(const std::string& text);
    QWidget* BuildFilesPane();
    void ApplySettings();
    void StoreSettings();
    bool HasGrid() const { return request_.mode != TBrowseMode::Folder; }
    bool HasDescription() const;
    void FolderChanged();
    void RowChanged(QTreeWidgetItem* row);
    void ApplySearch();
    void UpdateButtons();
    void FillBookmarks();
    void SyncBookmark();
    void UpdateBookmarkNodes();
    void CompleteFileName();
    bool SelectTypedName(std::string& folder, std::string& name);

    TBrowseRequest& request_;
    TFileBrowserConfig settings_;
    TFileBrowserConfig* stored_ = nullptr; // the configuration's object; none without a configuration
    std::vector<std::string> bookmarks_;
    std::string shownFolder_; // the folder the grid lists
    bool settingsApplied_ = false, refreshing_ = false;

    TFolderTree* tree_ = nullptr;
    TFileGrid* grid_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QGroupBox* filterBox_ = nullptr;
    QLineEdit* search_ = nullptr;
    QCheckBox* searchName_ = nullptr;
    QCheckBox* searchDescription_ = nullptr;
    QLineEdit* path_ = nullptr;
    QLabel* pathError_ = nullptr;
    QComboBox* bookmarkCombo_ = nullptr;
    QToolButton* addBookmark_ = nullptr;
    QToolButton* deleteBookmark_ = nullptr;
    QWidget* fileNameRow_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QPushButton* select_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace qv
