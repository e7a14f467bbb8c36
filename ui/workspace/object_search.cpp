/*
 * Dialog for finding objects in a workspace's object tree. Search starts at the first node when
 * "from root" is chosen or nothing has been found yet; otherwise it starts after the object found
 * last, remembered by id in `lastFound_`. Next always continues from there. Editing the text or
 * switching the radio buttons drops the current match, which moves the enabled, default button
 * back from Next to Search. The text and the origin are written back to the workspace when the
 * dialog ends.
 */
#include "ui/workspace/object_search.h"

#include "app/message_keys.h"
#include "app/platform.h"
#include "model/object_data.h"
#include "model/qvx_object.h"
#include "ui/common/qt_platform.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv {

TfrmObjectSearch::TfrmObjectSearch(TFrmWorkSpace& workspace) : QDialog(&workspace), workspace_(workspace) {
    setWindowTitle(ToQt(KeyText(mkSearchObject)));
    setObjectName("objectSearch");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    text_ = new QLineEdit(this);
    text_->setMinimumWidth(260);
    form->addRow(ToQt(KeyText(mkText)) + ":", text_);
    layout->addLayout(form);
    fromRoot_ = new QRadioButton(ToQt(KeyText(mkSearchFromRoot)), this);
    fromCurrent_ = new QRadioButton(ToQt(KeyText(mkSearchFromCurrent)), this);
    layout->addWidget(fromRoot_);
    layout->addWidget(fromCurrent_);
    auto* buttons = new QDialogButtonBox(this);
    search_ = buttons->addButton(ToQt(KeyText(mkSearch)), QDialogButtonBox::ActionRole);
    next_ = buttons->addButton(ToQt(KeyText(mkNext)), QDialogButtonBox::ActionRole);
    close_ = buttons->addButton(ToQt(KeyText(mkClose)), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    // The workspace remembers the settings between searches.
    if (TWorkSpace* ws = workspace_.Workspace()) {
        text_->setText(ToQt(ws->searchText));
        (ws->searchFromRoot ? fromRoot_ : fromCurrent_)->setChecked(true);
    } else {
        // Without a workspace record, searches start from the root.
        fromRoot_->setChecked(true);
    }
    connect(text_, &QLineEdit::textChanged, this, &TfrmObjectSearch::ClearMatch);
    // Only `fromRoot_` is watched, because switching to the other radio button also toggles this
    // one.
    connect(fromRoot_, &QRadioButton::toggled, this, &TfrmObjectSearch::ClearMatch);
    connect(search_, &QPushButton::clicked, this, [this] { Search(); });
    connect(next_, &QPushButton::clicked, this, [this] { Next(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
}

// `accept`, `reject` and the Close button all end in `done`, so the settings are stored however
// the dialog closes.
void TfrmObjectSearch::done(int result) {
    if (TWorkSpace* ws = workspace_.Workspace()) {
        ws->searchText = FromQt(text_->text());
        ws->searchFromRoot = fromRoot_->isChecked();
    }
    QDialog::done(result);
}

void TfrmObjectSearch::ClearMatch() {
    hasMatch_ = false;
    UpdateButtons();
}

void TfrmObjectSearch::UpdateButtons() {
    const bool text = !text_->text().isEmpty();
    // While there is text, exactly one of Search and Next is enabled, and that one is made the
    // default so Enter runs it. With empty text, both are off.
    search_->setEnabled(text && !hasMatch_);
    next_->setEnabled(text && hasMatch_);
    search_->setDefault(search_->isEnabled());
    next_->setDefault(next_->isEnabled());
}

bool TfrmObjectSearch::Search(bool quiet) {
    // `lastFound_` of 0 means nothing has been found yet, so "from current" still starts at the
    // first node.
    return Find(fromRoot_->isChecked() || lastFound_ == 0, quiet);
}

bool TfrmObjectSearch::Next(bool quiet) {
    return Find(false, quiet);
}

bool TfrmObjectSearch::Find(bool fromStart, bool quiet) {
    // The object found last is looked up again by its id each time, and `FindNode` searches on
    // from its node.
    QTreeWidgetItem* start = fromStart ? nullptr : workspace_.NodeOf(FindObjectById(lastFound_));
    QTreeWidgetItem* found = workspace_.FindNode(text_->text(), start);
    hasMatch_ = found != nullptr;
    if (found) {
        TQVXObject* object = workspace_.ObjectOfNode(found);
        // A found node with no object resets `lastFound_` to 0, so the next Search begins at the
        // first node again.
        lastFound_ = object ? object->Id() : 0;
        workspace_.SelectObject(object);
    } else if (!quiet) {
        ShowNotice(KeyText(mkSearchObject), KeyText(mkObjectNotFound));
    }
    UpdateButtons();
    return hasMatch_;
}

} // namespace qv
