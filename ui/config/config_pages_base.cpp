/*
 * Supplies the shared helpers of the configuration pages and the TConfigPage base that builds form
 * rows and binds them to settings. Each row helper creates a control and a captioned label. It
 * then registers a load lambda (setting to control) and a save lambda (control to setting), which
 * hold the setting by reference, so the TConfig must outlive the page. Caption lambdas run at once
 * and again on Recaption, so a language change re-reads every key. Load, Save and Recaption each
 * run their lists in registration order.
 */
#include "app/config.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"
#include "ui/config/config_dialog.h"
#include "ui/config/config_pages.h"
#include "ui/common/qt_platform.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

QString KeyQt(int key) {
    return ToQt(KeyText(key));
}

// The packed value is red + 256 green + 65536 blue. For example, 33023 is 255 + 256·128, giving
// red 255, green 128 and blue 0.
QColor QColorOf(uint32_t rgb) {
    uint8_t r, g, b;
    BytesFromColor(rgb, r, g, b);
    return QColor(r, g, b);
}

// Alpha is dropped; only the three 8-bit channels are packed.
uint32_t RGBOf(const QColor& colour) {
    return RGBFromBytes(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                        static_cast<uint8_t>(colour.blue()));
}

void MoveCurrentRow(QListWidget* list, int step) {
    const int row = list->currentRow();
    const int to = row + step;
    // Does nothing with no current row (-1) or when the move would leave the list. For example,
    // row 0 with step -1 gives -1 and returns here.
    if (row < 0 || to < 0 || to >= list->count()) return;
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(to, item);
    // takeItem cleared the selection, so the moved item is made current again at its new row.
    list->setCurrentRow(to);
}

// ---- Colour button ----

TColourButton::TColourButton(QWidget* parent) : QPushButton(parent) {
    setMinimumWidth(90);
    connect(this, &QPushButton::clicked, this, [this] { Pick(); });
}

void TColourButton::SetColour(uint32_t rgb) {
    // The first call always counts as a change, even for colour 0. Loading black therefore still
    // reaches the listeners, despite colour_ starting at 0.
    const bool changed = !initialised_ || rgb != colour_;
    colour_ = rgb;
    initialised_ = true;
    QPixmap swatch(40, 14);
    swatch.fill(QColorOf(rgb));
    QPainter frame(&swatch);
    frame.setPen(palette().color(QPalette::WindowText));
    // The rectangle is shrunk by one pixel so its right and bottom edges fall inside the 40×14
    // swatch. It is drawn in the palette's text colour.
    frame.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    // The painter must finish before the pixmap is turned into an icon.
    frame.end();
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
    // The button text is the upper-case hex code, for example "#FF8000".
    setText(QColorOf(rgb).name(QColor::HexRgb).toUpper());
    if (changed) emit colourChanged(rgb);
}

void TColourButton::Pick() {
    const QColor chosen = QColorDialog::getColor(QColorOf(colour_), this, KeyQt(mkColorPick));
    // getColor returns an invalid colour when the user cancels, and then nothing changes.
    if (chosen.isValid()) SetColour(RGBOf(chosen));
}

// ---- Page base ----

TConfigPage::TConfigPage(TfrmConfig& dialog)
    : QWidget(nullptr), dialog_(dialog), config_(dialog.Configuration()), root_(new QVBoxLayout(this)) {
    // Aligns groups to the top, so they stack there instead of spreading over the page's height.
    root_->setAlignment(Qt::AlignTop);
}

void TConfigPage::Load() {
    for (const auto& f : loads_)
        f();
}

void TConfigPage::Save() {
    for (const auto& f : saves_)
        f();
}

void TConfigPage::Recaption() {
    for (const auto& f : captions_)
        f();
}

void TConfigPage::Captioned(std::function<void()> apply) {
    // Runs at once so a control has its text before it is first shown, then is kept for Recaption.
    apply();
    captions_.push_back(std::move(apply));
}

void TConfigPage::Bind(std::function<void()> load, std::function<void()> save) {
    loads_.push_back(std::move(load));
    saves_.push_back(std::move(save));
}

QFormLayout* TConfigPage::Group(int key) {
    auto* box = new QGroupBox(this);
    Captioned([box, key] { box->setTitle(KeyQt(key)); });
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    root_->addWidget(box);
    return form;
}

QFormLayout* TConfigPage::Form() {
    auto* form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    root_->addLayout(form);
    return form;
}

QLabel* TConfigPage::Label(int key) {
    auto* label = new QLabel(this);
    Caption(label, key);
    return label;
}

void TConfigPage::Caption(QAbstractButton* button, int key) {
    Captioned([button, key] { button->setText(KeyQt(key)); });
}

void TConfigPage::Caption(QLabel* label, int key) {
    // Labels get a colon after the caption; buttons and check boxes do not.
    Captioned([label, key] { label->setText(KeyQt(key) + ":"); });
}

QCheckBox* TConfigPage::Check(QFormLayout* form, int key, bool& value) {
    auto* box = new QCheckBox(this);
    Caption(box, key);
    // A check box carries its own caption and fills the whole row without a label.
    form->addRow(box);
    Bind([box, &value] { box->setChecked(value); }, [box, &value] { value = box->isChecked(); });
    return box;
}

QSpinBox* TConfigPage::Spin(QFormLayout* form, int key, int32_t& value, int minimum, int maximum) {
    auto* spin = new QSpinBox(this);
    spin->setRange(minimum, maximum);
    spin->setMaximumWidth(120);
    form->addRow(Label(key), spin);
    // QSpinBox clamps setValue to its range. A stored value outside the range is shown clamped and
    // written back clamped on OK: a stored 0 with range 1 to 1000 saves as 1.
    Bind([spin, &value] { spin->setValue(value); }, [spin, &value] { value = spin->value(); });
    return spin;
}

QDoubleSpinBox* TConfigPage::Real(QFormLayout* form, int key, double& value, double minimum, double maximum,
                                  int decimals) {
    auto* spin = new QDoubleSpinBox(this);
    // The decimals are set before the range, and QDoubleSpinBox rounds values to that many
    // decimals.
    spin->setDecimals(decimals);
    spin->setRange(minimum, maximum);
    spin->setMaximumWidth(120);
    form->addRow(Label(key), spin);
    Bind([spin, &value] { spin->setValue(value); }, [spin, &value] { value = spin->value(); });
    return spin;
}

QLineEdit* TConfigPage::Text(QFormLayout* form, int key, std::string& value) {
    auto* edit = new QLineEdit(this);
    form->addRow(Label(key), edit);
    Bind([edit, &value] { edit->setText(ToQt(value)); }, [edit, &value] { value = FromQt(edit->text()); });
    return edit;
}

QString TConfigPage::Stored(const std::string& path) const {
    return ToQt(config_.ToStoredPath(path));
}

std::string TConfigPage::Expanded(const QString& stored, bool folder) const {
    // Spaces around a typed path are dropped before it is turned back into an absolute path.
    return config_.FromStoredPath(FromQt(stored.trimmed()), folder);
}

QLineEdit* TConfigPage::Path(QFormLayout* form, int key, std::string& value, bool folder, int titleKey) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(row);
    auto* browse = new QToolButton(row);
    browse->setText("...");
    Captioned([browse] { browse->setToolTip(KeyQt(mkBrowse)); });
    layout->addWidget(edit, 1);
    layout->addWidget(browse);
    form->addRow(Label(key), row);
    // Browsing writes only into the field; the setting is expanded from the field when Save runs.
    connect(browse, &QToolButton::clicked, this, [this, edit, folder, titleKey] {
        if (folder)
            dialog_.BrowseFolder(titleKey, edit);
        else
            dialog_.BrowseProgram(titleKey, edit);
    });
    Bind([this, edit, &value] { edit->setText(Stored(value)); },
         [this, edit, &value, folder] { value = Expanded(edit->text(), folder); });
    return edit;
}

TColourButton* TConfigPage::Colour(QFormLayout* form, int key, uint32_t& value) {
    auto* button = new TColourButton(this);
    form->addRow(Label(key), button);
    Bind([button, &value] { button->SetColour(value); }, [button, &value] { value = button->Colour(); });
    return button;
}

QComboBox* TConfigPage::Choice(QFormLayout* form, int key, std::function<int()> get,
                               std::function<void(int)> set, std::initializer_list<int> keys) {
    auto* box = new QComboBox(this);
    for (size_t i = 0; i < keys.size(); ++i)
        box->addItem(QString());
    // Copied because the initializer_list's array ends with the call, while the lambda is kept for
    // every recaption.
    std::vector<int> captions(keys);
    Captioned([box, captions] {
        for (size_t i = 0; i < captions.size(); ++i)
            box->setItemText(static_cast<int>(i), KeyQt(captions[i]));
    });
    form->addRow(Label(key), box);
    // A combo with no selection (-1) saves row 0, so the setting always receives a valid index.
    Bind([box, get] { box->setCurrentIndex(get()); }, [box, set] { set(std::max(0, box->currentIndex())); });
    return box;
}

// ---- A page without settings ----

TConfigPage* NewEmptyPage(TfrmConfig& dialog) {
    // A bare base page: it registers no bindings, so its Load, Save and Recaption do nothing.
    return new TConfigPage(dialog);
}

} // namespace qv
