/*
 * Builds three modal dialogs, each a thin widget layer over a choice object that decides the
 * content. TfrmAspectRatioSelect lists the ratio entries of a TAspectRatioChoice and shows the
 * current entry's value, its description and a TAspectPreview. Only a custom entry accepts typed
 * text. TfrmSelectCameras lists the offered cameras and writes the selected ones back into the
 * TCameraChoice. TfrmEditMonitor shows the available and used lists of a TMonitorEditLists. After
 * every button, the lists are rebuilt from that object and the buttons' enabled states are
 * recomputed. On OK, the edit is applied to the monitor only if the monitor still exists.
 */
#include "ui/scene/monitor_dialogs.h"

#include "anim/cameras.h"
#include "anim/monitors.h"
#include "app/config.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "ui/common/qt_platform.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

QString Text(int key) {
    return ToQt(KeyText(key));
}

// Parents the buttons to `dialog`, takes their captions from the key texts, and wires OK to accept
// and Cancel to reject.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(Text(mkOk));
    buttons->button(QDialogButtonBox::Cancel)->setText(Text(mkCancel));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Scans every item, so the indices come out in ascending row order. The result is empty when
// nothing is selected.
std::vector<int> SelectedRows(const QListWidget* list) {
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

} // namespace

// ---- Aspect ratio ---------------------------------------------------------------------------------------

TAspectPreview::TAspectPreview(QWidget* parent) : QFrame(parent) {
    setObjectName("aspectPreview");
    setFixedSize(200, 120);
}

void TAspectPreview::SetRatio(double ratio) {
    ratio_ = ratio;
    // update only schedules a repaint; paintEvent draws the new ratio later.
    update();
}

void TAspectPreview::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const TPreviewRect r = AspectPreviewRect(ratio_, width(), height());
    // Paints nothing but the frame when AspectPreviewRect reports the rectangle as not visible.
    if (!r.visible) return;
    QPainter(this).fillRect(r.x, r.y, r.w, r.h, Qt::black);
}

TfrmAspectRatioSelect::TfrmAspectRatioSelect(double ratio, QWidget* parent)
    : QDialog(parent), choice_(Config, ratio) {
    setObjectName("TfrmAspectRatioSelect");
    setWindowTitle(Text(mkSelectAspectRatio));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* ratios = new QGroupBox(Text(mkAspectRatio), this);
    auto* grid = new QGridLayout(ratios);
    list_ = new QListWidget(ratios);
    list_->setObjectName("Ratios");
    for (const TAspectChoiceEntry& e : choice_.Entries())
        list_->addItem(ToQt(e.caption));
    grid->addWidget(list_, 0, 0, 3, 1);
    grid->addWidget(new QLabel(Text(mkValue), ratios), 0, 1);
    value_ = new QLineEdit(ratios);
    value_->setObjectName("Value");
    grid->addWidget(value_, 0, 2);
    description_ = new QLabel(ratios);
    description_->setObjectName("Description");
    description_->setWordWrap(true);
    description_->setMinimumWidth(220);
    grid->addWidget(description_, 1, 1, 1, 2, Qt::AlignTop);
    row->addWidget(ratios, 1);
    auto* previewBox = new QGroupBox(Text(mkPreview), this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    preview_ = new TAspectPreview(previewBox);
    previewLayout->addWidget(preview_);
    row->addWidget(previewBox);
    layout->addLayout(row);
    auto* buttons = OkCancel(this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    // Set before the connection below exists, so the initial row does not call Select. Show at the
    // end fills the fields instead.
    list_->setCurrentRow(choice_.Selected());
    connect(list_, &QListWidget::currentRowChanged, this, [this](int i) {
        choice_.Select(i);
        Show();
    });
    connect(value_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The value field is read-only for other entries (see Show), so typed text only ever
        // reaches a custom entry.
        if (!choice_.Current().custom) return;
        choice_.SetCustomText(text.toStdString());
        preview_->SetRatio(choice_.Value());
        // OK stays disabled while the typed value gives no positive ratio.
        ok_->setEnabled(choice_.Value() > 0);
    });
    Show();
}

void TfrmAspectRatioSelect::Show() {
    const TAspectChoiceEntry& e = choice_.Current();
    value_->setText(ToQt(e.valueText));
    value_->setReadOnly(!e.custom);
    description_->setText(e.custom ? QString() : ToQt(e.description));
    preview_->SetRatio(e.value);
    // The same rule as for typing: for example, an entry whose value is 0 leaves OK disabled.
    ok_->setEnabled(e.value > 0);
}

bool SelectAspectRatio(double& ratio, QWidget* parent) {
    TfrmAspectRatioSelect dialog(ratio, parent);
    // The negated comparison also refuses a NaN value, since NaN > 0 is false. In that case
    // `ratio` keeps its old value.
    if (dialog.exec() != QDialog::Accepted || !(dialog.Value() > 0)) return false;
    ratio = dialog.Value();
    return true;
}

// ---- Cameras --------------------------------------------------------------------------------------------

TfrmSelectCameras::TfrmSelectCameras(TCameraChoice& choice, QWidget* parent)
    : QDialog(parent), choice_(choice) {
    setObjectName("TfrmSelectCameras");
    setWindowTitle(Text(choice.multiSelect ? mkSelectCameras : mkSelectCamera));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("Cameras");
    // Extended selection allows several cameras to be chosen; otherwise at most one.
    list_->setSelectionMode(choice.multiSelect ? QAbstractItemView::ExtendedSelection
                                               : QAbstractItemView::SingleSelection);
    for (const auto& [name, camera] : choice.offered)
        list_->addItem(ToQt(name));
    layout->addWidget(list_);
    auto* buttons = OkCancel(this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    // OK is enabled only while at least one camera is selected.
    const auto check = [this] { ok_->setEnabled(!SelectedRows(list_).empty()); };
    connect(list_, &QListWidget::itemSelectionChanged, this, check);
    // A double-click accepts directly. TakeChoice then takes whatever is selected at that moment.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // Selects the first camera so that OK starts enabled whenever the list is non-empty.
    if (list_->count() > 0) list_->setCurrentRow(0);
    check();
}

void TfrmSelectCameras::TakeChoice() {
    // The list was filled in `offered` order, so a row number indexes `offered` directly.
    choice_.chosen.clear();
    for (int row : SelectedRows(list_))
        choice_.chosen.push_back(choice_.offered[static_cast<size_t>(row)].second);
}

bool SelectCameras(TCameraChoice& choice, QWidget* parent) {
    TfrmSelectCameras dialog(choice, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.TakeChoice();
    // Also false when OK was pressed with nothing selected.
    return !choice.chosen.empty();
}

// ---- Monitor edit ---------------------------------------------------------------------------------------

TfrmEditMonitor::TfrmEditMonitor(TMonitor& monitor, QWidget* parent) : QDialog(parent), lists_(monitor) {
    setObjectName("TfrmEditMonitor");
    setWindowTitle(Text(mkEditMonitor));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    // Every button made here runs its action and then Check, so all enabled states follow each
    // click.
    const auto button = [this](const char* name, int key, QBoxLayout* into,
                               const std::function<void()>& run) {
        auto* b = new QPushButton(Text(key), this);
        b->setObjectName(name);
        into->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, run] {
            run();
            Check();
        });
    };
    const auto listBox = [&](int key, QListWidget*& list, const char* name, const char* all,
                             const char* none) {
        auto* group = new QGroupBox(Text(key), this);
        auto* box = new QVBoxLayout(group);
        list = new QListWidget(group);
        list->setObjectName(name);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        box->addWidget(list);
        auto* line = new QHBoxLayout;
        // The select-all and select-none buttons capture the widget pointer itself, not the
        // reference to the member.
        QListWidget* target = list;
        button(all, mkSelectAll, line, [target] { target->selectAll(); });
        button(none, mkSelectNone, line, [target] { target->clearSelection(); });
        box->addLayout(line);
        row->addWidget(group, 1);
        connect(list, &QListWidget::itemSelectionChanged, this, [this] { Check(); });
    };
    // Builds the layout left to right: available list, the command column, used list.
    listBox(mkAvail, avail_, "Avail", "AvailAll", "AvailNone");
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    button("Add", mkAdd, middle, [this] {
        // Add and Delete pass an empty selection to Fill, so after the rebuild no used row stays
        // selected.
        lists_.Add(SelectedRows(avail_));
        Fill();
    });
    button("AddOutput", mkAddOutput, middle, [this] {
        lists_.AddOutput();
        Fill();
    });
    button("Delete", mkDelete, middle, [this] {
        lists_.Delete(SelectedRows(used_));
        Fill();
    });
    // MoveUp and MoveDown return the new positions of the moved rows, and Fill selects those rows
    // again. For example, moving row 2 up selects row 1.
    button("Up", mkUp, middle, [this] { Fill(lists_.MoveUp(SelectedRows(used_))); });
    button("Down", mkDown, middle, [this] { Fill(lists_.MoveDown(SelectedRows(used_))); });
    middle->addStretch();
    row->addLayout(middle);
    listBox(mkUsed, used_, "Used", "UsedAll", "UsedNone");
    layout->addLayout(row);
    layout->addWidget(OkCancel(this));
    // Runs last because Check looks up all five command buttons by name, and they exist only from
    // here on.
    Fill();
}

QPushButton* TfrmEditMonitor::Button(const char* name) const {
    // Looks up the button by object name among the dialog's children.
    return findChild<QPushButton*>(name);
}

void TfrmEditMonitor::Fill(const std::vector<int>& usedSelection) {
    // Blocks the selection signals while clearing and refilling, so Check runs only once at the
    // end instead of once per change.
    const QSignalBlocker a(avail_), u(used_);
    avail_->clear();
    used_->clear();
    for (const TMonitorEditEntry& e : lists_.Avail())
        avail_->addItem(ToQt(e.text));
    for (const TMonitorEditEntry& e : lists_.Used())
        used_->addItem(ToQt(e.text));
    for (int i : usedSelection)
        if (i >= 0 && i < used_->count()) used_->item(i)->setSelected(true);
    Check();
}

void TfrmEditMonitor::Check() {
    const std::vector<int> avail = SelectedRows(avail_), used = SelectedRows(used_);
    Button("Add")->setEnabled(lists_.CanAdd(avail));
    Button("AddOutput")->setEnabled(lists_.CanAddOutput());
    Button("Delete")->setEnabled(lists_.CanDelete(used));
    Button("Up")->setEnabled(lists_.CanMoveUp(used));
    Button("Down")->setEnabled(lists_.CanMoveDown(used));
}

bool EditMonitorDialog(TMonitor& monitor, QWidget* parent) {
    TfrmEditMonitor dialog(monitor, parent);
    // Taken before exec. If the monitor is destroyed while the dialog is open, Alive() turns false
    // and nothing is applied.
    const TObjectHandle alive = monitor.Handle();
    if (dialog.exec() != QDialog::Accepted || !alive.Alive()) return false;
    dialog.Lists().Apply(monitor);
    return true;
}

} // namespace qv
