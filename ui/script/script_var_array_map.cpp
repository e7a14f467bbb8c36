/*
 * Lets the user map several chosen elements as one array variable. The list keeps each element's
 * original position in its item data, so Order() still reports input positions after Move reorders
 * the rows. StartChanged ties the minimum and maximum spin boxes to the start index and the
 * element count until the user edits them. accept() checks the base name before the dialog may
 * close, and Names() builds the names from the current fields.
 */
#include "ui/script/script_var_array_map.h"

#include "anim/script_map_name.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "model/object_data.h"
#include "ui/common/qt_platform.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace qv {

namespace {

QString Text(int key) {
    return ToQt(KeyText(key));
}

} // namespace

TFrmScriptVarArrayMap::TFrmScriptVarArrayMap(const std::vector<std::string>& paths,
                                             const std::string& baseName, QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmScriptVarArrayMap");
    setWindowTitle(Text(mkElmsAsArrayVar));
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName("lstArrayElements");
    for (size_t i = 0; i < paths.size(); ++i) {
        auto* item = new QListWidgetItem(ToQt(paths[i]), list_);
        // The original position rides with the item, and Order() reads it back after any
        // reordering.
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    list_->setCurrentRow(0);
    row->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    auto* up = new QPushButton(Text(mkUp), this);
    up->setObjectName("btnArrayUp");
    auto* down = new QPushButton(Text(mkDown), this);
    down->setObjectName("btnArrayDown");
    connect(up, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { Move(1); });
    buttons->addWidget(up);
    buttons->addWidget(down);
    buttons->addStretch();
    row->addLayout(buttons);
    root->addLayout(row, 1);

    auto* form = new QFormLayout;
    base_ = new QLineEdit(ToQt(baseName), this);
    base_->setObjectName("edArrayBaseName");
    auto spin = [this](const char* name) {
        auto* s = new QSpinBox(this);
        s->setObjectName(name);
        // Every index field accepts values from -1000000 to 1000000.
        s->setRange(-1000000, 1000000);
        return s;
    };
    start_ = spin("spArrayIndexStart");
    min_ = spin("spArrayMinIndex");
    max_ = spin("spArrayMaxIndex");
    form->addRow(Text(mkBaseName), base_);
    form->addRow(Text(mkIndexStart), start_);
    form->addRow(Text(mkMinIndex), min_);
    form->addRow(Text(mkMaxIndex), max_);
    root->addLayout(form);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName("btnArrayOk");
    connect(box, &QDialogButtonBox::accepted, this, &TFrmScriptVarArrayMap::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(box);

    // This runs before the min and max handlers are connected, so the first values do not count as
    // user edits.
    StartChanged();
    connect(start_, &QSpinBox::valueChanged, this, [this] { StartChanged(); });
    connect(min_, &QSpinBox::valueChanged, this, [this] {
        // Only changes the user makes count as edits; a change pushed by StartChanged runs while
        // following_ is set.
        if (!following_) minEdited_ = true;
    });
    connect(max_, &QSpinBox::valueChanged, this, [this] {
        if (!following_) maxEdited_ = true;
    });
}

void TFrmScriptVarArrayMap::StartChanged() {
    following_ = true;
    // With 4 elements and start 1, last is 4: the minimum may be at most 1 and defaults to 1, and
    // the maximum may be at least 4 and defaults to 4. An empty list gives last equal to start.
    const int start = start_->value(), last = start + std::max(0, list_->count() - 1);
    // Lowering the start below an edited minimum clamps that minimum down. This happens while
    // following_ is true, so it does not count as an edit.
    min_->setMaximum(start);
    max_->setMinimum(last);
    if (!minEdited_) min_->setValue(start);
    if (!maxEdited_) max_->setValue(last);
    following_ = false;
}

void TFrmScriptVarArrayMap::Move(int delta) {
    const int row = list_->currentRow(), to = row + delta;
    // Nothing happens with no current row, or when the move would leave the list.
    if (row < 0 || to < 0 || to >= list_->count()) return;
    QListWidgetItem* item = list_->takeItem(row);
    list_->insertItem(to, item);
    // The selection follows the moved item, so repeated Up or Down clicks keep moving the same
    // element.
    list_->setCurrentRow(to);
}

std::vector<int> TFrmScriptVarArrayMap::Order() const {
    std::vector<int> order;
    for (int i = 0; i < list_->count(); ++i)
        order.push_back(list_->item(i)->data(Qt::UserRole).toInt());
    return order;
}

std::vector<std::string> TFrmScriptVarArrayMap::Names() const {
    // The base is trimmed here just as accept() trims it before checking.
    return ArrayMapNames(base_->text().trimmed().toStdString(), start_->value(), min_->value(), max_->value(),
                         list_->count());
}

void TFrmScriptVarArrayMap::accept() {
    const std::string base = base_->text().trimmed().toStdString();
    // A base containing '[' is refused, as is any name that IsUsableMapName rejects.
    if (base.find('[') != std::string::npos || !IsUsableMapName(base)) {
        // The message appears only when the platform provides a dialog service; in every case the
        // dialog stays open with focus on the name field.
        if (IMessageDialog* dialog = Platform().dialog)
            dialog->Show(KeyText(mkError), KeyText(mkInvalidScriptVarName), Buttons({TMsgButton::Ok}));
        base_->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace qv
