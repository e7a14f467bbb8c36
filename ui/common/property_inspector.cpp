/*
 * Shows an object's data records as an editable two-column property tree. BuildInspectorItems
 * turns the root record into a flat list whose entries name their parent by index. Build mirrors
 * that list as tree items, each storing its list index under kInfoRole, and ShowValues fills the
 * value column from the records. The delegate picks an inline editor per item and draws a "..."
 * button on rows that have one. Every change (inline, check box, colour dialog, multi-line dialog
 * or button) ends in EditValue or RunEditButton, which mark the owner busy, re-read the tree and
 * emit ValueEdited. Every access goes through Alive, because the owning object can be freed while
 * the tree still shows it.
 */
#include "ui/common/property_inspector.h"

#include "app/message_keys.h"
#include "model/qvx_object.h"
#include "model/value_records.h"
#include "ui/common/qt_platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace qv {

namespace {

constexpr int kInfoRole = Qt::UserRole + 1; // index into the item list
constexpr int kButtonWidth = 22;            // the "..." button at the right of the value column
const QString kEllipsis = QStringLiteral("\u2026");

// "(a, b, c)" of a record that sums up its parts, three decimals each.
QString PartsText(const TQVXObjectData& record) {
    QStringList parts;
    // Multi-double records are read through their value pointers, skipping null ones, so values 1,
    // 2.5 and null give "(1.000, 2.500)"; other records use their children's texts.
    if (auto* multi = dynamic_cast<const TMultiDoubleValueObjData*>(&record)) {
        for (double* v : multi->ValueRefs())
            if (v) parts << QString::number(*v, 'f', 3);
    } else {
        for (int i = 0; i < record.ChildCount(); ++i)
            parts << ToQt(record.ChildAt(i)->ValueText());
    }
    return "(" + parts.join(", ") + ")";
}

// A multi-line text in one row: its first line, with an ellipsis when more follow.
QString FirstLine(const QString& text) {
    const qsizetype end = text.indexOf('\n');
    // Example: "a\nb" shows as "a …"; text without a newline is shown unchanged.
    return end < 0 ? text : text.left(end) + " " + kEllipsis;
}

// An inline editor with the "..." button beside it, so the button stays usable while the row is edited.
class TButtonEditor : public QWidget {
public:
    TButtonEditor(QWidget* inner, QWidget* parent) : QWidget(parent), inner_(inner) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The wrapper takes ownership of the inner editor and passes focus to it, so typing
        // reaches the real input.
        inner->setParent(this);
        layout->addWidget(inner, 1);
        button_ = new QToolButton(this);
        button_->setObjectName("editButton");
        button_->setText(kEllipsis);
        button_->setFixedWidth(kButtonWidth);
        layout->addWidget(button_);
        setFocusProxy(inner);
    }
    QWidget* Inner() const { return inner_; }
    QToolButton* Button() const { return button_; }

private:
    QWidget* inner_;
    QToolButton* button_ = nullptr;
};

// Unwraps a TButtonEditor so setEditorData and setModelData see the actual combo box, spin box or
// line edit.
QWidget* InnerEditor(QWidget* editor) {
    auto* wrapped = dynamic_cast<TButtonEditor*>(editor);
    return wrapped ? wrapped->Inner() : editor;
}

QColor ColourOf(const TRGBDoubleValueObjData& record) {
    const auto refs = record.ValueRefs();
    // Each value is scaled by 2.55 with rounding and clamped to 0..255, so 50 gives 128 and 100
    // gives 255; a null pointer gives 0.
    auto channel = [](double* v) { return v ? std::clamp(static_cast<int>(*v * 2.55 + 0.5), 0, 255) : 0; };
    return QColor(channel(refs[0]), channel(refs[1]), channel(refs[2]));
}

QIcon Swatch(const QColor& colour) {
    QPixmap pixmap(14, 14);
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setPen(QColor(0, 0, 0, 120));
    p.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

} // namespace

// ---- TInspectorDelegate -------------------------------------------------------------------------------

TInspectorDelegate::TInspectorDelegate(TPropertyInspector& inspector)
    : QStyledItemDelegate(&inspector), inspector_(inspector) {}

QWidget* TInspectorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    // No inline editor for the name column or for read-only, multi-line, category or boolean rows;
    // booleans change through their check box and multi-line texts through their dialog.
    const TInspectorItem* info = inspector_.ItemInfo(inspector_.itemFromIndex(index));
    if (!info || index.column() != 1 || info->readOnly || info->multiLine || info->kind == dkCategory ||
        info->kind == dkBoolean)
        return nullptr;
    QWidget* editor = nullptr;
    // Choices win over the kind: any item with choices gets a combo box holding each text with its
    // value.
    if (!info->choices.empty()) {
        auto* combo = new QComboBox(parent);
        for (const auto& [text, value] : info->choices)
            combo->addItem(ToQt(text), value);
        editor = combo;
    } else if (info->kind == dkInteger) {
        auto* spin = new QSpinBox(parent);
        spin->setRange(INT_MIN, INT_MAX);
        editor = spin;
    } else if (info->kind == dkDouble || info->kind == dkSingle) {
        auto* spin = new QDoubleSpinBox(parent);
        spin->setLocale(QLocale::c());
        spin->setDecimals(3);
        spin->setRange(-1e12, 1e12);
        spin->setSingleStep(0.1);
        editor = spin;
    } else {
        // Other kinds fall back to the default editor for the cell's data.
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    editor->setAutoFillBackground(true);
    if (info->editButton) {
        auto* wrapped = new TButtonEditor(editor, parent);
        wrapped->setAutoFillBackground(true);
        // The action sets the value itself: the inline text must not be applied over it afterwards.
        QTreeWidgetItem* item = inspector_.itemFromIndex(index);
        const TQVXObjectData* record = info->record;
        auto* self = const_cast<TInspectorDelegate*>(this); // createEditor is const, the editor's signals not
        // Clearing open_ before closing keeps CommitOpenEditor from applying this editor's text
        // later; the ItemOf check skips the action when the record no longer maps to this item.
        connect(wrapped->Button(), &QToolButton::clicked, self, [self, wrapped, record, item] {
            self->open_ = nullptr;
            emit self->closeEditor(wrapped, QAbstractItemDelegate::NoHint);
            if (self->inspector_.ItemOf(record) == item) self->inspector_.RunEditButton(item);
        });
        editor = wrapped;
    }
    // Remembered so that EndEdit can commit and close it; only the latest editor is kept.
    open_ = editor;
    return editor;
}

void TInspectorDelegate::setEditorData(QWidget* wrapped, const QModelIndex& index) const {
    QWidget* editor = InnerEditor(wrapped);
    const TInspectorItem* info = inspector_.ItemInfo(inspector_.itemFromIndex(index));
    if (!info) return;
    // Every editor starts from the record's current text; integer text that does not parse gives
    // 0.
    const QString text = ToQt(info->record->ValueText());
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentText(text);
    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
        spin->setValue(text.toInt());
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(editor))
        dspin->setValue(QLocale::c().toDouble(text));
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(text);
}

void TInspectorDelegate::setModelData(QWidget* wrapped, QAbstractItemModel*, const QModelIndex& index) const {
    QWidget* editor = InnerEditor(wrapped);
    const TInspectorItem* info = inspector_.ItemInfo(inspector_.itemFromIndex(index));
    if (!info) return;
    QString text;
    // Doubles go back with three decimals, the precision the spin box shows.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
        text = QString::number(spin->value());
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(editor))
        text = QString::number(dspin->value(), 'f', 3);
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    // Goes through EditValue like every other change, so the tree is re-read and ValueEdited
    // emitted.
    inspector_.EditValue(*info->record, text);
}

QSize TInspectorDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 24 pixels high, whatever the font gives.
    size.setHeight(std::max(size.height(), 24));
    return size;
}

void TInspectorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QTreeWidgetItem* item = inspector_.itemFromIndex(index);
    // Only value cells of button rows that are wide enough for the button get the split painting.
    const QRect button = index.column() == 1 ? inspector_.EditButtonRect(item) : QRect();
    if (button.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem text = option;
    // The text is painted in the part left of the button, so the two never overlap.
    text.rect.setRight(button.left() - 1);
    QStyledItemDelegate::paint(painter, text, index);
    QStyleOptionButton look;
    look.rect = button;
    look.text = kEllipsis;
    look.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &look, painter, widget);
}

bool TInspectorDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Double clicks count as presses, so a quick second click on the button is swallowed as well
    // instead of starting an edit.
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if ((press || event->type() == QEvent::MouseButtonRelease) && index.column() == 1) {
        QTreeWidgetItem* item = inspector_.itemFromIndex(index);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            inspector_.EditButtonRect(item).contains(mouse->position().toPoint())) {
            // The press only claims the click (no selection, no inline editor); the release runs it.
            if (!press) inspector_.RunEditButton(item);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// open_ is cleared before the signals, so anything they trigger cannot commit the same editor a
// second time.
void TInspectorDelegate::CommitOpenEditor() {
    if (!open_) return;
    QWidget* editor = open_;
    open_ = nullptr;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// ---- TPropertyInspector -------------------------------------------------------------------------------

TPropertyInspector::TPropertyInspector(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("inspector");
    setColumnCount(2);
    setHeaderLabels({tr("Property"), tr("Value")});
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->setStretchLastSection(true);
    header()->resizeSection(0, 150);
    setAlternatingRowColors(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    // Every trigger, including a change of current item, opens the inline editor of an editable
    // cell.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    delegate_ = new TInspectorDelegate(*this);
    setItemDelegate(delegate_);
    // itemChanged also fires when Build and ShowValues set texts and check states; filling_
    // filters those out, so only a user's click edits a boolean.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        const TInspectorItem* info = ItemInfo(item);
        if (filling_ || column != 1 || !info || info->kind != dkBoolean) return;
        EditValue(*info->record, item->checkState(1) == Qt::Checked ? "true" : "false");
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        // For rows that are not writable RGB records, ChooseColour returns at once.
        if (column == 1) ChooseColour(item);
    });
    auto remember = [this](QTreeWidgetItem* item, bool expanded) {
        // The expansion state is written back to the record so a rebuild restores it; expansions
        // made by Build itself are not recorded.
        if (const TInspectorItem* info = ItemInfo(item); info && !filling_ && Alive())
            info->record->SetExpanded(expanded);
    };
    connect(this, &QTreeWidget::itemExpanded, this, [remember](QTreeWidgetItem* i) { remember(i, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [remember](QTreeWidgetItem* i) { remember(i, false); });
}

bool TPropertyInspector::Alive() const {
    return root_ && owner_.Alive();
}

void TPropertyInspector::SetRoot(TQVXObjectData* root) {
    root_ = root;
    // The handle follows the owner's lifetime, letting Alive notice an object freed while the tree
    // still shows its records.
    owner_ = TObjectHandle(root ? root->Owner() : nullptr);
    Build();
}

TQVXObjectData* TPropertyInspector::Root() const {
    return Alive() ? root_ : nullptr;
}

void TPropertyInspector::Build() {
    filling_ = true;
    clear();
    items_.clear();
    treeItems_.clear();
    if (Alive()) {
        items_ = BuildInspectorItems(*root_);
        for (size_t i = 0; i < items_.size(); ++i) {
            const TInspectorItem& info = items_[i];
            // A child finds its parent's tree item by index into treeItems_, so each parent must
            // come earlier in the list.
            QTreeWidgetItem* item = info.parentItem < 0 ? new QTreeWidgetItem(this)
                                                        : new QTreeWidgetItem(treeItems_[info.parentItem]);
            item->setText(0, ToQt(info.caption));
            item->setData(0, kInfoRole, static_cast<int>(i));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Multi-line texts open their own editor (double click, F2 or the button), never an inline one.
            if (info.kind != dkCategory && !info.readOnly && !info.multiLine)
                flags |= info.kind == dkBoolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
            // Categories are only enabled and selectable; writable booleans get a check box and
            // other writable rows an inline editor.
            item->setFlags(flags);
            if (info.kind == dkCategory) {
                QFont font = item->font(0);
                font.setBold(true);
                item->setFont(0, font);
            }
            treeItems_.push_back(item);
        }
        for (size_t i = 0; i < items_.size(); ++i)
            treeItems_[i]->setExpanded(items_[i].expanded);
    }
    filling_ = false;
    ShowValues();
}

void TPropertyInspector::ShowValues() {
    filling_ = true;
    // Read-only rows take the palette's disabled text colour in both columns.
    const QColor readOnly = palette().color(QPalette::Disabled, QPalette::Text);
    for (size_t i = 0; i < items_.size(); ++i) {
        TInspectorItem& info = items_[i];
        QTreeWidgetItem* item = treeItems_[i];
        info.valueText = info.record->ValueText();
        if (info.kind == dkBoolean) {
            // Booleans show only the check box: "true" checks it, any other text clears it.
            item->setCheckState(1, info.valueText == "true" ? Qt::Checked : Qt::Unchecked);
            item->setText(1, {});
        } else if (auto* rgb = dynamic_cast<TRGBDoubleValueObjData*>(info.record)) {
            const QColor colour = ColourOf(*rgb);
            item->setIcon(1, Swatch(colour));
            // Example: values 100, 0 and 50 show as #FF0080 beside a swatch of that colour.
            item->setText(1, colour.name(QColor::HexRgb).toUpper());
            item->setToolTip(1, tr("Double-click to choose a colour"));
        } else if (SumsUpParts(*info.record)) {
            item->setText(1, PartsText(*info.record));
        } else if (info.multiLine) {
            item->setText(1, FirstLine(ToQt(info.valueText)));
            item->setToolTip(1, ToQt(info.valueText));
        } else {
            item->setText(1, ToQt(info.valueText));
        }
        if (info.readOnly) {
            item->setForeground(0, readOnly);
            item->setForeground(1, readOnly);
        }
    }
    filling_ = false;
}

void TPropertyInspector::ReRead() {
    if (!Alive()) {
        // A dead object clears the tree once; later calls find items_ empty and do nothing.
        if (!items_.empty()) SetRoot(nullptr);
        return;
    }
    // Values that show or hide records change the layout: rebuild then, otherwise only re-read.
    const std::vector<TInspectorItem> now = BuildInspectorItems(*root_);
    bool same = now.size() == items_.size();
    for (size_t i = 0; same && i < now.size(); ++i)
        same = now[i].record == items_[i].record && now[i].readOnly == items_[i].readOnly;
    if (!same)
        Build();
    else
        ShowValues();
}

void TPropertyInspector::EndEdit() {
    delegate_->CommitOpenEditor();
}

QTreeWidgetItem* TPropertyInspector::ItemOf(const TQVXObjectData* record) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].record == record) return treeItems_[i];
    return nullptr;
}

const TInspectorItem* TPropertyInspector::ItemInfo(const QTreeWidgetItem* item) const {
    if (!item || !Alive()) return nullptr;
    const QVariant v = item->data(0, kInfoRole);
    if (!v.isValid()) return nullptr;
    const int i = v.toInt();
    // An index from an older build that falls outside items_ gives null.
    return i >= 0 && i < static_cast<int>(items_.size()) ? &items_[i] : nullptr;
}

QRect TPropertyInspector::EditButtonRect(const QTreeWidgetItem* item) const {
    const TInspectorItem* info = ItemInfo(item);
    if (!info || !info->editButton) return {};
    const QRect cell = visualRect(indexFromItem(item, 1));
    // A cell narrower than two buttons shows no button, so the value keeps at least as much room
    // as the button takes.
    if (cell.width() < 2 * kButtonWidth) return {};
    // The button covers the cell's rightmost 22 pixels: a cell spanning x 150 to 299 puts it at
    // 278 to 299.
    return QRect(cell.right() - kButtonWidth + 1, cell.top(), kButtonWidth, cell.height());
}

void TPropertyInspector::RunEditButton(QTreeWidgetItem* item) {
    const TInspectorItem* info = ItemInfo(item);
    if (!info || !info->editButton) return;
    TQVXObjectData* record = info->record;
    // A button row without its own action opens the multi-line dialog instead; EditMultiLine
    // refuses rows that are not multi-line.
    if (!record->HasEditAction()) {
        EditMultiLine(item);
        return;
    }
    TQVXObject* owner = record->Owner();
    // Busy is cleared afterwards only if the owner still exists, since the action may free it.
    if (owner) owner->SetBusy(true);
    record->RunEditAction();
    if (owner && owner_.Alive()) owner->SetBusy(false);
    ReRead();
    emit ValueEdited();
}

bool TPropertyInspector::EditMultiLine(QTreeWidgetItem* item) {
    const TInspectorItem* info = ItemInfo(item);
    if (!info || !info->multiLine || info->readOnly) return false;
    const TQVXObjectData* record = info->record;
    const QString before = ToQt(record->ValueText());
    // Runs modally on the stack; the dialog owns the widgets made below.
    QDialog dialog(this);
    dialog.setObjectName("multiLineEditor");
    dialog.setWindowTitle(ToQt(info->caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(before, &dialog);
    text->setObjectName("text");
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(ToQt(KeyText(mkOk)));
    buttons->button(QDialogButtonBox::Cancel)->setText(ToQt(KeyText(mkCancel)));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(420, 260);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The tree may have been rebuilt (or its object freed) while the dialog was open.
    TQVXObjectData* still = nullptr;
    for (const TInspectorItem& i : items_)
        if (i.record == record) still = i.record;
    // Unchanged text is not written, so OK without changes causes no edit and no ValueEdited.
    if (!still || !Alive() || text->toPlainText() == before) return false;
    return EditValue(*still, text->toPlainText());
}

bool TPropertyInspector::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Double click and F2 on a writable multi-line row open the dialog; every other trigger and
    // row keeps the default handling.
    if (trigger == DoubleClicked || trigger == EditKeyPressed) {
        QTreeWidgetItem* item = itemFromIndex(index);
        if (const TInspectorItem* info = ItemInfo(item); info && info->multiLine && !info->readOnly) {
            EditMultiLine(item);
            return true;
        }
    }
    return QTreeWidget::edit(index, trigger, event);
}

bool TPropertyInspector::EditValue(TQVXObjectData& record, const QString& text) {
    if (!Alive()) return false;
    TQVXObject* owner = record.Owner();
    if (owner) owner->SetBusy(true);
    const bool ok = record.Edit(FromQt(text));
    // The tree is re-read and ValueEdited emitted even when Edit fails; only the return value
    // tells the two apart.
    if (owner && owner_.Alive()) owner->SetBusy(false);
    ReRead();
    emit ValueEdited();
    return ok;
}

void TPropertyInspector::ChooseColour(QTreeWidgetItem* item) {
    const TInspectorItem* info = ItemInfo(item);
    auto* rgb = info ? dynamic_cast<TRGBDoubleValueObjData*>(info->record) : nullptr;
    if (!rgb || info->readOnly) return;
    // The item's caption is the title; a cancelled dialog gives an invalid colour and changes
    // nothing.
    const QColor chosen = QColorDialog::getColor(ColourOf(*rgb), this, info->caption.c_str());
    if (!chosen.isValid()) return;
    // Each part gets its channel divided by 2.55 with three decimals (128 becomes 50.196), one
    // EditValue per part, so the tree is re-read after every channel.
    const int channels[3] = {chosen.red(), chosen.green(), chosen.blue()};
    for (int i = 0; i < rgb->PartCount(); ++i)
        if (TDoubleValueObjData* part = rgb->Part(i); part && part->ValueIndex() >= 0)
            if (TQVXObjectData* value = part->ChildAt(part->ValueIndex()))
                EditValue(*value, QString::number(channels[i] / 2.55, 'f', 3));
}

} // namespace qv
