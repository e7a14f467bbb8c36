/*
 * Shows a modal table with one row per light from LightOverviewRows: the name, the kind caption,
 * and check cells for the active, preview and POV-Ray flags. Below the table, an info line
 * compares the preview lights with the hardware light count. Ticking a flag writes it into the
 * matching entry of rows_. The row is found through an index stored on the name cell, because
 * sorting reorders the grid. OK hands the edited rows to ApplyLightOverview. Cancel leaves the
 * lights untouched.
 */
#include "ui/scene/light_overview_dialog.h"

#include "anim/lights.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "render/gl_context.h"
#include "ui/common/qt_platform.h"

#include <QDialogButtonBox>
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

constexpr int kRowRole = Qt::UserRole + 1;

} // namespace

TfrmLightOverview::TfrmLightOverview(const TLights& lights, int hardwareLights, QWidget* parent)
    : QDialog(parent), rows_(LightOverviewRows(lights)), hardwareLights_(hardwareLights) {
    setObjectName("TfrmLightOverview");
    setWindowTitle(Text(mkLightOverview));
    resize(640, 360);
    auto* layout = new QVBoxLayout(this);
    grid_ = new QTableWidget(static_cast<int>(rows_.size()), 5, this);
    grid_->setObjectName("Lights");
    grid_->setHorizontalHeaderLabels(
        {Text(mkName), Text(mkLightKind), Text(mkActive), Text(mkPreview), "POV-Ray"});
    grid_->verticalHeader()->hide();
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    QHeaderView* header = grid_->horizontalHeader();
    header->setSectionResizeMode(colName, QHeaderView::Stretch);
    for (const auto& [column, width] :
         {std::pair{colKind, 120}, {colActive, 80}, {colPreview, 80}, {colPovray, 80}}) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        grid_->setColumnWidth(column, width);
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TLightOverviewRow& r = rows_[i];
        const int row = static_cast<int>(i);
        auto* name = new QTableWidgetItem(ToQt(r.name));
        // Enabled but neither editable nor selectable, so the name and kind cells are read-only.
        name->setFlags(Qt::ItemIsEnabled);
        name->setData(kRowRole, row);
        grid_->setItem(row, colName, name);
        auto* kind = new QTableWidgetItem(Text(LightKindCaptionKey(r.kind)));
        kind->setFlags(Qt::ItemIsEnabled);
        kind->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(row, colKind, kind);
        for (const auto& [column, on] :
             {std::pair{colActive, r.active}, {colPreview, r.preview}, {colPovray, r.povray}}) {
            // Check cells also carry a true/false caption. CellChanged keeps that caption in step
            // with the tick.
            auto* check = new QTableWidgetItem(Text(on ? mkTrue : mkFalse));
            check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            check->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            grid_->setItem(row, column, check);
        }
    }
    // The sort runs only after every row is filled, so each name cell already holds its kind and
    // flags when it moves.
    grid_->sortItems(colName, Qt::AscendingOrder);
    // Connected only after the grid is built, so filling and sorting never reach CellChanged.
    connect(grid_, &QTableWidget::cellChanged, this, &TfrmLightOverview::CellChanged);
    layout->addWidget(grid_, 1);
    info_ = new QLabel(this);
    info_->setObjectName("InfoLine");
    layout->addWidget(info_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Text(mkOk));
    buttons->button(QDialogButtonBox::Cancel)->setText(Text(mkCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ShowInfo();
}

void TfrmLightOverview::CellChanged(int row, int column) {
    // The name and kind columns hold no flag.
    if (column < colActive) return;
    QTableWidgetItem* cell = grid_->item(row, column);
    QTableWidgetItem* name = grid_->item(row, colName);
    if (!cell || !name) return;
    const bool on = cell->checkState() == Qt::Checked;
    // Picks the flag by column: for example, a tick in colPovray of a row whose name cell holds 2
    // sets rows_[2].povray.
    TLightOverviewRow& r = rows_[static_cast<size_t>(name->data(kRowRole).toInt())];
    (column == colActive ? r.active : column == colPreview ? r.preview : r.povray) = on;
    {
        // Blocks signals while the caption changes, because setText would emit cellChanged again
        // and re-enter this method.
        const QSignalBlocker block(grid_);
        cell->setText(Text(on ? mkTrue : mkFalse));
    }
    // Only the preview flag changes the comparison with the hardware lights.
    if (column == colPreview) ShowInfo();
}

void TfrmLightOverview::ShowInfo() {
    const TLightInfoLine line = LightOverviewInfo(rows_, hardwareLights_);
    info_->setText(ToQt(line.text));
    QPalette palette = info_->palette();
    palette.setColor(QPalette::WindowText,
                     line.tooMany ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
    info_->setPalette(palette);
    info_->setProperty("tooMany", line.tooMany);
}

bool ShowLightOverviewDialog(TLights& lights, QWidget* parent) {
    TfrmLightOverview dialog(lights, ReportedMaxLights(), parent);
    // Cancel or closing the dialog returns false and nothing is applied.
    if (dialog.exec() != QDialog::Accepted) return false;
    ApplyLightOverview(dialog.Rows());
    return true;
}

} // namespace qv
