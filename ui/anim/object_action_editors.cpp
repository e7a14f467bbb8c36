/*
 * Provides the editor windows for three object actions: sequence-reference maps, object-init
 * values and object-follow maps. It also registers their window frames and the count panels of
 * their child containers. Each window keeps an object handle to its action and resolves it through
 * Action(), doing nothing when that gives null. RefreshContent rebuilds the whole grid from the
 * action's lists, and edits go to the model first and are then shown by another refresh. In the
 * two windows with checkable cells, a filling_ flag set during the rebuild keeps CellChanged from
 * writing the refreshed cells back into the model.
 */
#include "ui/anim/object_action_editors.h"

#include "anim/animation.h"
#include "anim/object_actions.h"
#include "anim/object_refs.h"
#include "anim/seqref_action.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "ui/common/qt_platform.h"
#include "ui/workspace/workspace_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

QString Text(int key) {
    return ToQt(KeyText(key));
}

// Starts with no rows and one column per header key, labelled by that key's text. Rows are
// selected whole and only one at a time, which is what the delete and cell handlers assume.
QTableWidget* NewGrid(QWidget* parent, const char* name, const std::vector<int>& headers) {
    auto* grid = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    grid->setObjectName(name);
    QStringList labels;
    for (int key : headers)
        labels << Text(key);
    grid->setHorizontalHeaderLabels(labels);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

// Cells are enabled and selectable but read-only unless editable is set.
QTableWidgetItem* Cell(const std::string& text, bool editable = false) {
    auto* item = new QTableWidgetItem(ToQt(text));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

// A text-less check cell: the user may toggle it, but it cannot be edited as text, so only its
// check state changes.
QTableWidgetItem* Check(bool on) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

QPushButton* Button(QWidget* parent, const char* name, int key) {
    auto* b = new QPushButton(Text(key), parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// The static initializer runs its lambda only on the first call, so the info panels are registered
// once; the window frame registrations below run on every call.
void RegisterObjectActionEditors() {
    // The information view of the child containers: how many maps or values.
    static const bool panels = [] {
        for (auto [cls, key] : {std::pair{&TSeqRefMaps::kClass, mkInfoMapCount},
                                std::pair{&TObjFollowMaps::kClass, mkInfoMapCount},
                                std::pair{&TObjInitValues::kClass, mkInfoValueCount}}) {
            // The lambda captures a plain copy, since a structured binding cannot be captured by a
            // lambda in C++17.
            const int countKey = key;
            RegisterInfoPanelFor(*cls, [countKey](TQVXObject& object, QWidget* parent) {
                // Each panel shows a single count: the object's number of children, under the
                // label key paired with its class.
                return CountsInfoPanel({{countKey, object.ChildCount()}}, parent);
            });
        }
        return true;
    }();
    (void)panels;
    // Each factory returns null when the object is not the action type its frame edits.
    RegisterWindowFrameClass(kSeqRefMapsFrame, [](TQVXObject& object, TWindow&) -> QWidget* {
        auto* action = dynamic_cast<TSeqRefAniAction*>(&object);
        return action ? new TfrmeSeqRefMapsWindow(*action) : nullptr;
    });
    RegisterWindowFrameClass(kObjInitValuesFrame, [](TQVXObject& object, TWindow&) -> QWidget* {
        auto* action = dynamic_cast<TObjInitAniAction*>(&object);
        return action ? new TfrmeObjInitValuesWindow(*action) : nullptr;
    });
    RegisterWindowFrameClass(kObjFollowMapsFrame, [](TQVXObject& object, TWindow&) -> QWidget* {
        auto* action = dynamic_cast<TObjFollowAniAction*>(&object);
        return action ? new TfrmeObjFollowMapsWindow(*action) : nullptr;
    });
}

// ---- Sequence-reference maps -----------------------------------------------------------------------------

TfrmeSeqRefMapsWindow::TfrmeSeqRefMapsWindow(TSeqRefAniAction& action, QWidget* parent)
    : QWidget(parent), action_(&action) {
    setObjectName("frmeSeqRefMapsWindow");
    auto* layout = new QVBoxLayout(this);
    sequence_ = new QLabel(this);
    sequence_->setObjectName("lblSequence");
    layout->addWidget(sequence_);
    grid_ = NewGrid(this, "grdMaps", {mkFrom, mkTo, mkStatus});
    // The grid is read-only; maps change only through the combo boxes and the Add and Delete
    // buttons.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grid_, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Text(mkFrom), this));
    from_ = new QComboBox(this);
    from_->setObjectName("cbFrom");
    row->addWidget(from_, 1);
    row->addWidget(new QLabel(Text(mkTo), this));
    to_ = new QComboBox(this);
    to_->setObjectName("cbTo");
    row->addWidget(to_, 1);
    add_ = Button(this, "btnAdd", mkAdd);
    delete_ = Button(this, "btnDelete", mkDelete);
    row->addWidget(add_);
    row->addWidget(delete_);
    layout->addLayout(row);
    message_ = new QLabel(this);
    message_->setObjectName("lblMessage");
    message_->setWordWrap(true);
    layout->addWidget(message_);
    connect(add_, &QPushButton::clicked, this, [this] { AddChosen(); });
    connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(grid_, &QTableWidget::itemSelectionChanged, this,
            [this] { delete_->setEnabled(!grid_->selectedItems().isEmpty()); });
    RefreshContent();
}

TSeqRefAniAction* TfrmeSeqRefMapsWindow::Action() const {
    return action_.As<TSeqRefAniAction>();
}

void TfrmeSeqRefMapsWindow::RefreshContent() {
    TSeqRefAniAction* action = Action();
    if (!action) return;
    const std::string name = action->SequenceName();
    // An empty sequence name shows the "none" text.
    sequence_->setText(Text(mkSequence) + ": " + (name.empty() ? Text(mkNone) : ToQt(name)));
    const TSeqRefMaps& maps = action->Maps();
    // setRowCount grows or trims the grid, and setItem replaces each row's old items, which the
    // table deletes.
    grid_->setRowCount(maps.Count());
    for (int i = 0; i < maps.Count(); ++i) {
        const TSeqRefMap& m = *maps.At(i);
        const TObjectStatus status = m.GetStatus();
        // A "?" marks a map end that is not set.
        grid_->setItem(i, 0, Cell(m.From() ? m.FromText() : "?"));
        grid_->setItem(i, 1, Cell(m.To() ? m.ToText() : "?"));
        // The status column stays empty for a valid map and holds the message text otherwise.
        grid_->setItem(i, 2, Cell(status.ok ? std::string() : KeyText(status.messageKey)));
    }
    // The items a map may name: those of the animation.
    const QString from = from_->currentText(), to = to_->currentText();
    from_->clear();
    to_->clear();
    if (auto* animation = dynamic_cast<TAnimation*>(action->GetAnimation()))
        for (TAnimationElmAwareItem* item : AnimationObjects(*animation)) {
            from_->addItem(ToQt(item->GetName()));
            to_->addItem(ToQt(item->GetName()));
        }
    from_->setCurrentIndex(std::max(0, from_->findText(from)));
    to_->setCurrentIndex(std::max(0, to_->findText(to)));
    // Both lists hold the same names, so testing one of them tells whether there is anything to
    // map.
    add_->setEnabled(from_->count() > 0);
    delete_->setEnabled(!grid_->selectedItems().isEmpty());
}

// Either lookup may give null when no object has the chosen name; AddMap decides whether the pair
// is allowed and reports the message key through error. The message is set after the refresh
// because RefreshContent does not touch it, and the result tells whether a map was added.
bool TfrmeSeqRefMapsWindow::AddChosen() {
    TSeqRefAniAction* action = Action();
    if (!action) return false;
    TAnimationElmAwareItem* from = FindObjectRef(*action, from_->currentText().toStdString());
    TAnimationElmAwareItem* to = FindObjectRef(*action, to_->currentText().toStdString());
    int error = -1;
    const bool added = action->AddMap(from, to, &error) != nullptr;
    RefreshContent();
    message_->setText(added ? QString() : Text(error));
    return added;
}

void TfrmeSeqRefMapsWindow::DeleteSelected() {
    TSeqRefAniAction* action = Action();
    const QList<QTableWidgetItem*> selected = grid_->selectedItems();
    if (!action || selected.isEmpty()) return;
    // With single selection, the first selected item's row is the selected map. The bound check
    // guards against a grid row the model no longer has.
    const int row = selected.first()->row();
    if (row < action->Maps().Count()) action->DeleteMap(*action->Maps().At(row));
    message_->clear();
    RefreshContent();
}

// ---- Object-init values ----------------------------------------------------------------------------------

TfrmeObjInitValuesWindow::TfrmeObjInitValuesWindow(TObjInitAniAction& action, QWidget* parent)
    : QWidget(parent), action_(&action) {
    setObjectName("frmeObjInitValuesWindow");
    auto* layout = new QVBoxLayout(this);
    target_ = new QLabel(this);
    target_->setObjectName("lblTarget");
    layout->addWidget(target_);
    grid_ = NewGrid(this, "grdValues", {mkAniElm, mkApply, mkValue});
    layout->addWidget(grid_, 1);
    auto* row = new QHBoxLayout;
    copyCurrent_ = Button(this, "btnCopyCurrent", mkCopyValuesFromCur);
    copyRest_ = Button(this, "btnCopyRest", mkCopyValuesFromRest);
    apply_ = Button(this, "btnApply", mkApplyValues);
    for (QPushButton* b : {copyCurrent_, copyRest_, apply_})
        row->addWidget(b);
    row->addStretch(1);
    layout->addLayout(row);
    // Both copy buttons change the stored values, so the grid is refreshed; Apply changes no
    // listed value, so it does not refresh.
    connect(copyCurrent_, &QPushButton::clicked, this, [this] {
        if (TObjInitAniAction* a = Action()) a->CopyValuesFromCurrent();
        RefreshContent();
    });
    connect(copyRest_, &QPushButton::clicked, this, [this] {
        if (TObjInitAniAction* a = Action()) a->CopyValuesFromRest();
        RefreshContent();
    });
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (TObjInitAniAction* a = Action()) a->ApplyValues();
    });
    // itemChanged fires for user edits and also when RefreshContent sets items; CellChanged tells
    // them apart by filling_.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { CellChanged(item); });
    RefreshContent();
}

TObjInitAniAction* TfrmeObjInitValuesWindow::Action() const {
    return action_.As<TObjInitAniAction>();
}

void TfrmeObjInitValuesWindow::RefreshContent() {
    TObjInitAniAction* action = Action();
    if (!action) return;
    // setItem can emit itemChanged, so filling_ stays set until every row is rebuilt.
    filling_ = true;
    const std::string name = action->TargetName();
    target_->setText(Text(mkTarget) + ": " + (action->Target() ? ToQt(name) : Text(mkNone)));
    const TObjInitValues& values = action->Values();
    grid_->setRowCount(values.Count());
    for (int i = 0; i < values.Count(); ++i) {
        const TObjInitValue& v = *values.At(i);
        grid_->setItem(i, 0, Cell(v.GetName()));
        grid_->setItem(i, 1, Check(v.Apply()));
        // Only the value column is text-editable; the name is read-only and the apply flag is a
        // check cell.
        grid_->setItem(i, 2, Cell(v.ValueText(), true));
    }
    // With no values, all three buttons are disabled.
    const bool any = values.Count() > 0;
    for (QPushButton* b : {copyCurrent_, copyRest_, apply_})
        b->setEnabled(any);
    filling_ = false;
}

// The model is written only when the cell differs from it: the check state in column 1, the text
// in column 2. The grid is then rebuilt so the cell shows the value as the model now gives it.
// That rebuild's own itemChanged calls return early because filling_ is set.
void TfrmeObjInitValuesWindow::CellChanged(QTableWidgetItem* item) {
    TObjInitAniAction* action = Action();
    // The row check guards against a grid row beyond the model's current count.
    if (filling_ || !action || item->row() >= action->Values().Count()) return;
    TObjInitValue& v = *action->Values().At(item->row());
    if (item->column() == 1 && v.Apply() != (item->checkState() == Qt::Checked))
        v.SetApply(item->checkState() == Qt::Checked);
    else if (item->column() == 2 && item->text().toStdString() != v.ValueText())
        v.SetValueText(item->text().toStdString());
    RefreshContent();
}

// ---- Object-follow maps ----------------------------------------------------------------------------------

TfrmeObjFollowMapsWindow::TfrmeObjFollowMapsWindow(TObjFollowAniAction& action, QWidget* parent)
    : QWidget(parent), action_(&action) {
    setObjectName("frmeObjFollowMapsWindow");
    auto* layout = new QVBoxLayout(this);
    items_ = new QLabel(this);
    items_->setObjectName("lblItems");
    items_->setWordWrap(true);
    layout->addWidget(items_);
    // This window has no buttons; only the apply column can be changed.
    grid_ = NewGrid(this, "grdMaps", {mkSource, mkTarget, mkApply});
    layout->addWidget(grid_, 1);
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { CellChanged(item); });
    RefreshContent();
}

TObjFollowAniAction* TfrmeObjFollowMapsWindow::Action() const {
    return action_.As<TObjFollowAniAction>();
}

void TfrmeObjFollowMapsWindow::RefreshContent() {
    TObjFollowAniAction* action = Action();
    if (!action) return;
    filling_ = true;
    const TObjectStatus status = action->GetStatus();
    QString text = Text(mkSource) + ": " + (action->Source() ? ToQt(action->SourceName()) : Text(mkNone)) +
                   "   " + Text(mkTarget) + ": " +
                   (action->Target() ? ToQt(action->TargetName()) : Text(mkNone));
    // When the action's status is not ok, its message goes on a second line below the source and
    // target.
    if (!status.ok) text += "\n" + Text(status.messageKey);
    items_->setText(text);
    const TObjFollowMaps& maps = action->Maps();
    grid_->setRowCount(maps.Count());
    for (int i = 0; i < maps.Count(); ++i) {
        const TObjFollowMap& m = *maps.At(i);
        // Each end is shown by its path, or "?" when it is not set.
        grid_->setItem(i, 0, Cell(m.Source() ? m.Source()->GetPath() : "?"));
        grid_->setItem(i, 1, Cell(m.Target() ? m.Target()->GetPath() : "?"));
        grid_->setItem(i, 2, Check(m.Apply()));
    }
    filling_ = false;
}

void TfrmeObjFollowMapsWindow::CellChanged(QTableWidgetItem* item) {
    TObjFollowAniAction* action = Action();
    // Only the apply column is written back, and nothing is refreshed, so the grid keeps the check
    // state the user set.
    if (filling_ || !action || item->column() != 2 || item->row() >= action->Maps().Count()) return;
    action->Maps().At(item->row())->SetApply(item->checkState() == Qt::Checked);
}

} // namespace qv
