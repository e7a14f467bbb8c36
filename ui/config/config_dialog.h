#pragma once
// The configuration dialog: a tree of pages on the left, the selected page under its caption strip on the
// right, OK and Cancel below. The pages edit a copy of the settings in their controls; OK writes every
// page back. The language, the cache commands and nothing else act at once.

#include "ui/browser/file_browser.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

namespace exporter {
struct TPovrayOptions;
}
class TConfig;
class TConfigPage;

class TfrmConfig : public QDialog {
    Q_OBJECT
public:
    using TBrowse = std::function<bool(TBrowseRequest&)>;

    explicit TfrmConfig(TConfig& config, QWidget* parent = nullptr);
    ~TfrmConfig() override;

    // Every browse button goes through this; tests answer it themselves.
    TBrowse browse = BrowseFiles;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    // The position of the selected page in tree order.
    int PageIndex() const;
    // False for a position beyond the table and for the pages of features still to come.
    bool IsPageShown(int index) const;
    // Selects a shown page; anything else leaves the selection as it is.
    void SelectPage(int index);
    QString PageCaption(int index) const;
    QWidget* Page(int index) const;
    QTreeWidget* Tree() const { return tree_; }
    QLabel* CaptionStrip() const { return caption_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    // ---- Services of the pages ----
    TConfig& Configuration() { return config_; }
    // Browses for a folder (setting "genDir") or a program ("genFile") starting at the field's value and
    // puts the choice back in its stored form; false when the user cancelled.
    bool BrowseFolder(int titleKey, QLineEdit* field);
    bool BrowseProgram(int titleKey, QLineEdit* field);
    // The LDraw folder field changed: the search folder list follows.
    void LDrawFolderChanged(const QString& storedFolder);
    // Re-reads every caption (after the language changed).
    void Recaption();
    // The POV-Ray options the POV-Ray pages edit: read from the settings on first use, written back by OK.
    exporter::TPovrayOptions& PovrayOptions();

protected:
    void accept() override;
    void done(int result) override;

private:
    void BuildTree();
    void PageSelected();
    // The item of a page, in tree order.
    QTreeWidgetItem* ItemOf(int index) const;

    TConfig& config_;
    QTreeWidget* tree_ = nullptr;
    QLabel* caption_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::vector<TConfigPage*> pages_;
    std::vector<QTreeWidgetItem*> items_;
    std::unique_ptr<exporter::TPovrayOptions> povray_;
};

// Shows the configuration dialog over `owner`; true when the user pressed OK.
bool EditConfiguration(QWidget* owner);

} // namespace qv
