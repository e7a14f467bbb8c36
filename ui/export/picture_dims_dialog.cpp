/*
 * Lets the user pick a picture size from an editable list of width and height pairs, and fill one
 * side from the monitor's aspect ratio. The dialog owns its own copy of the sizes. Add, Modify and
 * Delete change that copy, then Fill rebuilds the list widget and reselects a row. Selecting a row
 * runs Selected, which copies the row into the spin boxes, and Update, which recomputes the ratio
 * label and which buttons are enabled. The filling_ flag keeps Selected from reacting while the
 * list is cleared and refilled. After exec returns Accepted, the caller reads Sizes, Width and
 * Height.
 */
#include "ui/export/picture_dims_dialog.h"

#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "model/object_data.h"
#include "ui/common/qt_platform.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace {

QString Text(int key) {
    return ToQt(KeyText(key));
}

} // namespace

// A function-local static built on the first call. Callers get a const reference, so they copy it
// before editing.
const TPictureSizes& BuiltInPictureSizes() {
    static const TPictureSizes sizes = {{720, 576},   {800, 600},  {800, 450},  {1024, 800},
                                        {1280, 1024}, {1280, 720}, {1920, 1080}};
    return sizes;
}

std::string PictureSizeText(int32_t w, int32_t h) {
    // The ratio is width over height with two decimals, e.g. 1280 and 720 give "1280x720 (1.78)".
    // A zero height shows 0 instead of dividing.
    return std::to_string(w) + "x" + std::to_string(h) + " (" + FloatToStrF(h ? double(w) / h : 0.0, 2) + ")";
}

int64_t PictureSizeKey(int32_t w, int32_t h) {
    // Packs both sides into one number, e.g. 800x450 gives 800 * 65536 + 450 = 52429250. While the
    // height stays below 65536, as the spin boxes' 1..5000 keeps it, different sizes give
    // different keys.
    return int64_t(w) * 65536 + h;
}

TfrmPictureDims::TfrmPictureDims(TPictureSizes sizes, int32_t w, int32_t h, double monitorRatio,
                                 QWidget* parent)
    : QDialog(parent), sizes_(std::move(sizes)), monitorRatio_(monitorRatio) {
    setObjectName("frmPictureDims");
    setWindowTitle(Text(mkPictureDimensions));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("lbSizes");
    layout->addWidget(list_, 1);
    auto* form = new QFormLayout();
    width_ = new QSpinBox(this);
    width_->setObjectName("dimW");
    height_ = new QSpinBox(this);
    height_->setObjectName("dimH");
    // Both sides are held to 1..5000, so the division by the height in Update never sees zero.
    for (QSpinBox* s : {width_, height_})
        s->setRange(1, 5000);
    auto* fields = new QHBoxLayout();
    fields->addWidget(width_);
    fields->addWidget(new QLabel("x", this));
    fields->addWidget(height_);
    ratio_ = new QLabel(this);
    ratio_->setObjectName("lblRatio");
    fields->addWidget(ratio_);
    fields->addStretch();
    form->addRow(Text(mkDimensions), fields);
    layout->addLayout(form);
    auto* row = new QHBoxLayout();
    // Each button is named "btn" plus its name. Auto-default is turned off on each, so Enter goes
    // to OK, the only default button.
    const auto button = [this, row](QPushButton*& b, const char* name, int key) {
        b = new QPushButton(Text(key), this);
        b->setObjectName(QString("btn") + name);
        b->setAutoDefault(false);
        row->addWidget(b);
    };
    button(add_, "Add", mkAdd);
    button(modify_, "Modify", mkModify);
    button(delete_, "Delete", mkDelete);
    row->addStretch();
    button(ok_, "Ok", mkOk);
    button(cancel_, "Cancel", mkCancel);
    ok_->setDefault(true);
    layout->addLayout(row);

    if (monitorRatio_ > 0) {
        // Sizes of the monitor's shape, from one side.
        setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* fromW = new QAction(Text(mkCalculateHeightFromMonitorAspect), this);
        fromW->setObjectName("actHeightFromMonitor");
        connect(fromW, &QAction::triggered, this, [this] { HeightFromMonitor(); });
        auto* fromH = new QAction(Text(mkCalculateWidthFromMonitorAspect), this);
        fromH->setObjectName("actWidthFromMonitor");
        connect(fromH, &QAction::triggered, this, [this] { WidthFromMonitor(); });
        addAction(fromH);
        addAction(fromW);
        // The list and the spin boxes would otherwise show their own context menus, so each gets
        // the same two actions as well.
        for (QWidget* w : std::initializer_list<QWidget*>{list_, width_, height_}) {
            w->setContextMenuPolicy(Qt::ActionsContextMenu);
            w->addAction(fromH);
            w->addAction(fromW);
        }
    }

    // Picking a row copies it into the fields. Editing a field only re-evaluates the buttons, so a
    // list entry changes only through Modify.
    connect(list_, &QListWidget::currentRowChanged, this, [this] { Selected(); });
    connect(width_, &QSpinBox::valueChanged, this, [this] { Update(); });
    connect(height_, &QSpinBox::valueChanged, this, [this] { Update(); });
    connect(add_, &QPushButton::clicked, this, [this] {
        // Add is enabled only while the fields' size is absent from the list (see Update), so the
        // new last row is unique, and Fill selects it.
        sizes_.emplace_back(Width(), Height());
        Fill(static_cast<int>(sizes_.size()) - 1);
    });
    connect(modify_, &QPushButton::clicked, this, [this] {
        const int row = list_->currentRow();
        if (row < 0) return;
        // Replaces the selected entry in place. Update enables Modify only when the new size is
        // absent or is this same row, so no duplicate can arise.
        sizes_[size_t(row)] = {Width(), Height()};
        Fill(row);
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        const int row = list_->currentRow();
        if (row < 0) return;
        // Deleting the only entry gives min(0, -1) = -1. No row is then selected, the fields drop
        // to 1 x 1, and OK is disabled.
        sizes_.erase(sizes_.begin() + row);
        // The selection moves to the next entry, or the last.
        Fill(std::min(row, static_cast<int>(sizes_.size()) - 1));
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // When the given size is in the list, its row is selected. Otherwise IndexOf gives -1, Fill
    // leaves no selection and 1 x 1 in the fields, and the lines below put the given size back.
    Fill(IndexOf(w, h));
    if (list_->currentRow() < 0) {
        // A size not in the list stays in the fields.
        width_->setValue(w);
        height_->setValue(h);
    }
    Update();
}

// Looks up the buttons by the names used in their object names. An unknown name gives nullptr.
QPushButton* TfrmPictureDims::Button(const std::string& name) const {
    if (name == "Add") return add_;
    if (name == "Modify") return modify_;
    if (name == "Delete") return delete_;
    if (name == "Ok") return ok_;
    if (name == "Cancel") return cancel_;
    return nullptr;
}

int32_t TfrmPictureDims::Width() const {
    return width_->value();
}

int32_t TfrmPictureDims::Height() const {
    return height_->value();
}

// A linear search on packed keys. The first match wins, and -1 means the size is absent.
int TfrmPictureDims::IndexOf(int32_t w, int32_t h) const {
    for (size_t i = 0; i < sizes_.size(); ++i)
        if (PictureSizeKey(sizes_[i].first, sizes_[i].second) == PictureSizeKey(w, h))
            return static_cast<int>(i);
    return -1;
}

// Rebuilds the whole list from sizes_ and stores each size's key under Qt::UserRole. A current of
// -1 leaves no row selected. The one Selected call at the end loads whatever row ended up current.
void TfrmPictureDims::Fill(int current) {
    filling_ = true;
    list_->clear();
    for (const auto& [w, h] : sizes_) {
        auto* item = new QListWidgetItem(ToQt(PictureSizeText(w, h)), list_);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(PictureSizeKey(w, h)));
    }
    filling_ = false;
    list_->setCurrentRow(current);
    Selected();
}

void TfrmPictureDims::Selected() {
    if (filling_) return;
    const int row = list_->currentRow();
    // With no selection the fields show 1 x 1.
    const auto [w, h] = row >= 0 ? sizes_[size_t(row)] : std::pair<int32_t, int32_t>{1, 1};
    // Signals are blocked so that the two setValue calls do not each run Update with a
    // half-updated pair. Update runs once after both are set.
    const QSignalBlocker bw(width_), bh(height_);
    width_->setValue(w);
    height_->setValue(h);
    Update();
}

// Keeps the buttons in step with the list. For example, with 800x600 selected at row 1 and the
// fields changed to 800x450, which is row 2, at is 2, so Add and Modify are off while Delete stays
// on. OK needs a selected row, so a size that was typed but never added cannot be accepted.
void TfrmPictureDims::Update() {
    ratio_->setText("(" + ToQt(FloatToStrF(double(Width()) / Height(), 2)) + ")");
    const int row = list_->currentRow(), at = IndexOf(Width(), Height());
    add_->setEnabled(at < 0);
    modify_->setEnabled(row >= 0 && (at < 0 || at == row));
    delete_->setEnabled(row >= 0);
    ok_->setEnabled(row >= 0);
}

void TfrmPictureDims::WidthFromMonitor() {
    // lround rounds to the nearest integer, e.g. height 720 with ratio 1.78 gives 1281.6, then
    // 1282. setValue clamps to 1..5000 and fires Update through valueChanged.
    if (monitorRatio_ > 0) width_->setValue(static_cast<int>(std::lround(Height() * monitorRatio_)));
}

void TfrmPictureDims::HeightFromMonitor() {
    // The height is the width over the ratio, e.g. 1920 / 1.78 = 1078.65, rounded to 1079.
    if (monitorRatio_ > 0) height_->setValue(static_cast<int>(std::lround(Width() / monitorRatio_)));
}

} // namespace qv
