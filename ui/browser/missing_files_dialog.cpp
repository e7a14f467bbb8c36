/*
 * Builds a modal dialog that lists the missing files in a two-column tree, one row per file with
 * the file that refers to it, and keeps the dialog's geometry in Config. The constructor restores
 * the saved size and first column width when they are positive, and otherwise uses 560 x 320 and
 * 100 pixels. done writes all three back however the dialog closes. ShowMissingLDrawFiles builds
 * the dialog on the stack over the active window and blocks in exec until it is closed.
 */
#include "ui/browser/missing_files_dialog.h"

#include "app/config.h"
#include "app/language.h"
#include "ui/common/qt_platform.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv {

TFrmMissingLDrawFiles::TFrmMissingLDrawFiles(const std::vector<TLDMissingFile>& missing, QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmMissingLDrawFiles");
    setWindowTitle(ToQt(TextOfKey(mkMissingLDrawFiles)));
    auto* layout = new QVBoxLayout(this);
    auto* info = new QLabel(ToQt(TextOfKey(mkMissingLDRawFilesDlgInfo)), this);
    info->setWordWrap(true);
    layout->addWidget(info);
    grid_ = new QTreeWidget(this);
    grid_->setRootIsDecorated(false);
    grid_->setHeaderLabels({ToQt(TextOfKey(mkMissingFile)), ToQt(TextOfKey(mkReferredToFrom))});
    grid_->header()->setStretchLastSection(true);
    // One row per missing file, in the vector's order; an empty vector leaves only the headers.
    for (const TLDMissingFile& m : missing)
        new QTreeWidgetItem(grid_, {ToQt(m.name), ToQt(m.referrer)});
    // Stretch factor 1: the grid takes whatever height the label and buttons leave free.
    layout->addWidget(grid_, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(ToQt(TextOfKey(mkClose)), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    // The close button has the accept role, so a click on it, or Enter since it is the default,
    // ends the dialog through done.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // The size the user last gave it, when there is one.
    resize(560, 320);
    grid_->setColumnWidth(0, 100);
    if (Config) {
        // Width and height are restored only as a pair; if either is zero or less, 560 x 320
        // stays.
        if (Config->missingDlgW > 0 && Config->missingDlgH > 0)
            resize(Config->missingDlgW, Config->missingDlgH);
        if (Config->missingDlgFnColW > 0) grid_->setColumnWidth(0, Config->missingDlgFnColW);
    }
}

// Saving here rather than in accept also covers Escape and the title bar's close, which reach done
// through reject.
void TFrmMissingLDrawFiles::done(int result) {
    if (Config) {
        Config->missingDlgW = width();
        Config->missingDlgH = height();
        Config->missingDlgFnColW = grid_->columnWidth(0);
    }
    QDialog::done(result);
}

void ShowMissingLDrawFiles(const std::vector<TLDMissingFile>& missing) {
    TFrmMissingLDrawFiles dialog(missing, QApplication::activeWindow());
    dialog.exec();
}

} // namespace qv
