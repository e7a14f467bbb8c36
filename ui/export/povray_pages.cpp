/*
 * Builds the five pages of POV-Ray options: conversion, include files, quality, rendering and
 * launch. Each page derives from TPovOptionsPage, which keeps two lists of closures, one for
 * loading and one for saving. Helpers such as Check, Spin, Real, Edit and ChoiceOf create a
 * widget, add it to a form, and bind it by reference to one field of the shared options record.
 * Load runs every load closure and Save every save closure, so a page touches the record only when
 * its owner calls them. The include page, which edits a whole list, overrides Load and Save with
 * its own copy.
 */
#include "ui/export/povray_pages.h"

#include "anim/output_path.h"
#include "app/config.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"
#include "ui/browser/file_browser.h"
#include "ui/common/qt_platform.h"
#include "ui/config/config_pages.h"
#include "ui/export/picture_dims_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

using namespace exporter;

namespace {

QString Caption(int key) {
    return ToQt(KeyText(key));
}

// POV-Ray's own include files; a file chosen there is included by its bare name.
constexpr const char* kPovrayIncludeFolder = "/usr/share/povray-3.7/include/";

// The combo rows follow TPovIncludeKind: Edited casts a row to the enum, and Fill indexes this
// list by the enum.
const std::vector<int> kKindKeys = {mkFree, mkCopy, mkRelative, mkAbsolute};
// The same holds for TPovIncludeLocation: ten places in the scene, in row order.
const std::vector<int> kLocationKeys = {mkAfterHead,  mkAfterConsts, mkAfterEnv,   mkAfterMat,
                                        mkAfterLDraw, mkAfterData,   mkAfterChars, mkAfterLights,
                                        mkAfterCams,  mkAfterGlobal};

// Rows are added in the order of the keys, so a row index is the position of its key.
QComboBox* KeyCombo(QWidget* parent, const std::vector<int>& keys) {
    auto* box = new QComboBox(parent);
    for (int key : keys)
        box->addItem(Caption(key));
    return box;
}

} // namespace

// The configured program comes first; with none set, TConfig::FindPovray supplies a candidate. An
// empty result means no usable program: no path, or a path that is not an executable regular file.
std::string ValidPovrayProgram(const TConfig* config) {
    const std::string program =
        config && !config->povrayExe.empty() ? config->povrayExe : TConfig::FindPovray();
    const QFileInfo info(ToQt(program));
    return !program.empty() && info.isFile() && info.isExecutable() ? program : std::string();
}

// ---- Base -----------------------------------------------------------------------------------------------

TPovOptionsPage::TPovOptionsPage(TPovrayOptions& options, const TPovPageContext& context, QWidget* parent)
    : QWidget(parent), options_(options), context_(context), root_(new QVBoxLayout(this)) {}

// Runs the load closures in the order the widgets were bound, so later bindings, such as
// EnableWith's, see the values loaded before them.
void TPovOptionsPage::Load() {
    for (const auto& load : loads_)
        load();
}

void TPovOptionsPage::Save() {
    for (const auto& save : saves_)
        save();
}

// The two lists grow together, one pair per binding. EnableWith adds a real load with an empty
// save.
void TPovOptionsPage::Bind(std::function<void()> load, std::function<void()> save) {
    loads_.push_back(std::move(load));
    saves_.push_back(std::move(save));
}

// Each group box is added to the page's vertical layout, so the groups appear in the order they
// are created.
QFormLayout* TPovOptionsPage::Group(int key) {
    auto* box = new QGroupBox(Caption(key), this);
    root_->addWidget(box);
    return new QFormLayout(box);
}

// The closures hold a reference to the option field, so the options record has to outlive the
// page.
QCheckBox* TPovOptionsPage::Check(QFormLayout* form, const char* name, int key, bool& value) {
    auto* box = new QCheckBox(Caption(key), this);
    box->setObjectName(name);
    form->addRow(box);
    Bind([box, &value] { box->setChecked(value); }, [box, &value] { value = box->isChecked(); });
    return box;
}

// setValue clamps to the range on load, so a Save that follows a Load writes the clamped value
// back.
QSpinBox* TPovOptionsPage::Spin(QFormLayout* form, const char* name, int key, int32_t& value, int minimum,
                                int maximum) {
    auto* spin = new QSpinBox(this);
    spin->setObjectName(name);
    spin->setRange(minimum, maximum);
    spin->setMaximumWidth(120);
    form->addRow(Caption(key), spin);
    Bind([spin, &value] { spin->setValue(value); }, [spin, &value] { value = spin->value(); });
    return spin;
}

// On load, values are clamped to the range and shown with four decimals, and a following Save
// writes those back.
QDoubleSpinBox* TPovOptionsPage::Real(QFormLayout* form, const char* name, int key, double& value,
                                      double minimum, double maximum) {
    auto* spin = new QDoubleSpinBox(this);
    spin->setObjectName(name);
    // The options keep four decimals.
    spin->setDecimals(4);
    spin->setSingleStep(0.1);
    spin->setRange(minimum, maximum);
    spin->setMaximumWidth(120);
    form->addRow(Caption(key), spin);
    Bind([spin, &value] { spin->setValue(value); }, [spin, &value] { value = spin->value(); });
    return spin;
}

QLineEdit* TPovOptionsPage::Edit(QFormLayout* form, const char* name, int key, std::string& value) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    form->addRow(Caption(key), edit);
    Bind([edit, &value] { edit->setText(ToQt(value)); }, [edit, &value] { value = FromQt(edit->text()); });
    return edit;
}

// The value goes through get and set instead of a field reference. A combo with no current item
// (-1) saves as 0.
QComboBox* TPovOptionsPage::ChoiceOf(QFormLayout* form, const char* name, int key, std::function<int()> get,
                                     std::function<void(int)> set, std::vector<int> keys) {
    QComboBox* box = KeyCombo(this, keys);
    box->setObjectName(name);
    form->addRow(Caption(key), box);
    Bind([box, get] { box->setCurrentIndex(get()); }, [box, set] { set(std::max(box->currentIndex(), 0)); });
    return box;
}

// A dependent is enabled only while the switch is both checked and itself enabled. Nested switches
// chain this way: on the quality page, maxSample needs limit enabled, and limit needs radiosity
// checked.
void TPovOptionsPage::EnableWith(QCheckBox* on, std::vector<QWidget*> dependents) {
    const auto apply = [on, dependents] {
        for (QWidget* w : dependents)
            w->setEnabled(on->isChecked() && on->isEnabled());
    };
    // Only toggling the switch re-applies. A change in the switch's own enabled state does not,
    // which is why the quality page adds its own handler.
    connect(on, &QCheckBox::toggled, this, apply);
    // After a load the switch may not have changed: apply once more.
    Bind(apply, [] {});
    // Applied right away, so the dependents start in the right state before the first load.
    apply();
}

// ---- Conversion -----------------------------------------------------------------------------------------

TPovConversionPage::TPovConversionPage(TPovrayOptions& options, const TPovPageContext& context,
                                       QWidget* parent)
    : TPovOptionsPage(options, context, parent) {
    setObjectName("povConversionPage");
    QFormLayout* form = Group(mkConversion);
    Choice(form, "exportRange", mkExportRange, options_.exportRange,
           {mkExportWholeAnimation, mkExportCurrentInterval, mkExportCurrentEnvironment});
    dir_ = new QLineEdit(this);
    dir_->setObjectName("dir");
    auto* browse = new QPushButton("...", this);
    browse->setObjectName("btnBrowseDir");
    browse->setToolTip(Caption(mkSelectExportLocation));
    auto* row = new QHBoxLayout();
    row->addWidget(dir_, 1);
    row->addWidget(browse);
    form->addRow(Caption(mkDirectory), row);
    // The folder is trimmed on save, so stray blanks do not end up in the script's path.
    Bind([this] { dir_->setText(ToQt(options_.dir)); },
         [this] { options_.dir = FromQt(dir_->text().trimmed()); });
    fileName_ = Edit(form, "fileName", mkFileName, options_.fileName);
    preview_ = new QLabel(this);
    preview_->setObjectName("lblPathPreview");
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The preview needs the macro names. Without them it stays hidden, and Preview returns at
    // once.
    preview_->setVisible(context_.names != nullptr);
    form->addRow(QString(), preview_);
    // Typing in either field redraws the preview. So does Load, since setText fires textChanged.
    connect(dir_, &QLineEdit::textChanged, this, [this] { Preview(); });
    connect(fileName_, &QLineEdit::textChanged, this, [this] { Preview(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        TBrowseRequest request;
        request.owner = this;
        request.title = KeyText(mkSelectExportLocation);
        request.setting = "genDir";
        request.mode = TBrowseMode::Folder;
        // The browser starts in the expanded folder, because a folder that still holds macros does
        // not exist as written.
        if (context_.names) request.folder = ExpandOutputPathMacros(FromQt(dir_->text()), *context_.names);
        // The chosen folder gets a trailing separator, since the script's path is the folder and
        // the file name joined directly.
        if (BrowseFiles(request) && !request.folder.empty())
            dir_->setText(ToQt(WithSeparator(request.folder)));
    });
    Choice(form, "overwriteMode", mkOverwriteMode, options_.overwriteMode,
           {mkConfirmOverwrite, mkSilentOverwrite, mkClearTargetDirectory});
    Choice(form, "conversionType", mkLDrawPartConversion, options_.conversionType,
           {mkHighLevelParts, mkOneOnOne});
    Check(form, "forceRatio", mkForceRatio, options_.forceRatio);
    auto* colour = new TColourButton(this);
    colour->setObjectName("bgColor");
    form->addRow(Caption(mkBackgroundColor), colour);
    // The stored colour is 0x00BBGGRR, the button's red + 256 green + 65536 blue: the same number.
    Bind([this, colour] { colour->SetColour(options_.bgColor); },
         [this, colour] { options_.bgColor = colour->Colour(); });
    Real(form, "lightMul", mkLightMultiplier, options_.lightMul, 0, 5);
    Edit(form, "colorPrefix", mkColorPrefix, options_.colorPrefix);
    Spin(form, "springRes", mkSpringResolution, options_.springRes, 100, 5000);
    // The stretch keeps the groups at the top of the page.
    root_->addStretch();
}

int TPovConversionPage::CaptionKey() const {
    return mkConversion;
}

// Works on a copy of the record, so nothing changes before Save. For example, a folder "/out/" and
// a file "scene.pov" with no macros to fill show "/out/scene.pov".
void TPovConversionPage::Preview() {
    if (!context_.names) return;
    // Where the script goes once the macros are filled in.
    TPovrayOptions expanded = options_;
    expanded.dir = FromQt(dir_->text().trimmed());
    expanded.fileName = FromQt(fileName_->text());
    ExpandPaths(expanded, *context_.names);
    preview_->setText(ToQt(expanded.dir + expanded.fileName));
}

// ---- Include files --------------------------------------------------------------------------------------

TPovIncludePage::TPovIncludePage(TPovrayOptions& options, const TPovPageContext& context, QWidget* parent)
    : TPovOptionsPage(options, context, parent) {
    setObjectName("povIncludePage");
    auto* box = new QGroupBox(Caption(mkIncludeFiles), this);
    root_->addWidget(box, 1);
    auto* layout = new QVBoxLayout(box);
    // Three read-only columns. Editing happens in the fields below, and the buttons copy the
    // fields into list_.
    grid_ = new QTableWidget(0, 3, box);
    grid_->setObjectName("includes");
    grid_->setHorizontalHeaderLabels({Caption(mkName), Caption(mkKind), Caption(mkLocation)});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->verticalHeader()->hide();
    layout->addWidget(grid_, 1);
    auto* form = new QFormLayout();
    name_ = new QLineEdit(box);
    name_->setObjectName("includeName");
    auto* browse = new QPushButton("...", box);
    browse->setToolTip(Caption(mkSelectExportLocation));
    auto* nameRow = new QHBoxLayout();
    nameRow->addWidget(name_, 1);
    nameRow->addWidget(browse);
    form->addRow(Caption(mkName), nameRow);
    kind_ = KeyCombo(box, kKindKeys);
    kind_->setObjectName("includeKind");
    form->addRow(Caption(mkKind), kind_);
    location_ = KeyCombo(box, kLocationKeys);
    location_->setObjectName("includeLocation");
    form->addRow(Caption(mkLocation), location_);
    layout->addLayout(form);
    auto* row = new QHBoxLayout();
    // Each button is stored under its name in buttons_, which Button searches in order.
    for (const auto& [name, key] : std::vector<std::pair<std::string, int>>{
             {"Add", mkAdd}, {"Modify", mkModify}, {"Delete", mkDelete}, {"Up", mkUp}, {"Down", mkDown}}) {
        auto* b = new QPushButton(Caption(key), box);
        b->setObjectName(ToQt("btn" + name));
        row->addWidget(b);
        buttons_.emplace_back(name, b);
    }
    // The browse button is also listed, under "Browse", but it gets no object name.
    buttons_.emplace_back("Browse", browse);
    row->addStretch();
    layout->addLayout(row);

    // A change of the current cell copies that row into the fields, because sender() is then the
    // grid.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { Selected(); });
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    // Adds the fields as a new last row, without a duplicate check, and selects it.
    connect(Button("Add"), &QPushButton::clicked, this, [this] {
        list_.push_back(Edited());
        Fill(static_cast<int>(list_.size()) - 1);
    });
    connect(Button("Modify"), &QPushButton::clicked, this, [this] {
        const int row = grid_->currentRow();
        if (row < 0 || row >= static_cast<int>(list_.size())) return;
        list_[size_t(row)] = Edited();
        Fill(row);
    });
    connect(Button("Delete"), &QPushButton::clicked, this, [this] {
        const int row = grid_->currentRow();
        if (row < 0 || row >= static_cast<int>(list_.size())) return;
        list_.erase(list_.begin() + row);
        // Deleting the last of three rows (row 2) selects row 1. Deleting the only row gives -1,
        // so nothing is selected.
        Fill(std::min(row, static_cast<int>(list_.size()) - 1));
    });
    // Up and Down share one handler with a step of -1 or +1. A move past either end is ignored,
    // and the moved entry stays selected. step = step copies the binding into the lambda.
    for (const auto& [name, step] : {std::pair{"Up", -1}, std::pair{"Down", 1}})
        connect(Button(name), &QPushButton::clicked, this, [this, step = step] {
            const int row = grid_->currentRow(), to = row + step;
            if (row < 0 || to < 0 || to >= static_cast<int>(list_.size())) return;
            std::swap(list_[size_t(row)], list_[size_t(to)]);
            Fill(to);
        });
    // Typing a name only re-evaluates the buttons: sender() is then the line edit, so the fields
    // are not overwritten.
    connect(name_, &QLineEdit::textChanged, this, [this] { Selected(); });
    // Starts empty with nothing selected. Load fills in the list.
    Fill(-1);
}

int TPovIncludePage::CaptionKey() const {
    return mkIncludeFiles;
}

QPushButton* TPovIncludePage::Button(const std::string& name) const {
    for (const auto& [n, b] : buttons_)
        if (n == name) return b;
    return nullptr;
}

// Edits a copy of the includes, so the record changes only on Save. The first entry is selected
// when there is one.
void TPovIncludePage::Load() {
    list_ = options_.includes;
    Fill(list_.empty() ? -1 : 0);
}

void TPovIncludePage::Save() {
    options_.includes = list_;
}

// A combo with no current item (-1) gives the first enum value.
TPovIncludeFile TPovIncludePage::Edited() const {
    TPovIncludeFile f;
    f.name = FromQt(name_->text().trimmed());
    f.kind = static_cast<TPovIncludeKind>(std::max(kind_->currentIndex(), 0));
    f.location = static_cast<TPovIncludeLocation>(std::max(location_->currentIndex(), 0));
    return f;
}

void TPovIncludePage::Fill(int current) {
    // Blocking the grid keeps setRowCount and setCurrentCell from calling Selected partway
    // through. It runs once, at the end.
    const QSignalBlocker block(grid_);
    grid_->setRowCount(static_cast<int>(list_.size()));
    for (size_t i = 0; i < list_.size(); ++i) {
        const TPovIncludeFile& f = list_[i];
        const int row = static_cast<int>(i);
        grid_->setItem(row, 0, new QTableWidgetItem(ToQt(f.name)));
        // The modulo keeps a stored enum value within the key list, e.g. a location of 12 would
        // show the key at 12 % 10 = 2.
        grid_->setItem(row, 1, new QTableWidgetItem(Caption(kKindKeys[size_t(f.kind) % kKindKeys.size()])));
        grid_->setItem(
            row, 2, new QTableWidgetItem(Caption(kLocationKeys[size_t(f.location) % kLocationKeys.size()])));
    }
    grid_->setCurrentCell(current, 0);
    // The fields are filled here because Selected, called directly below, does not see the grid as
    // sender() and so does not copy the row itself.
    if (current >= 0) {
        const TPovIncludeFile& f = list_[size_t(current)];
        // Blocking the name field keeps setText from running Selected through textChanged.
        const QSignalBlocker n(name_);
        name_->setText(ToQt(f.name));
        kind_->setCurrentIndex(static_cast<int>(f.kind));
        location_->setCurrentIndex(static_cast<int>(f.location));
    }
    Selected();
}

void TPovIncludePage::Selected() {
    const int row = grid_->currentRow();
    // Only a row change from the grid overwrites the fields. Calls from Fill or from the name
    // field keep what was typed.
    if (sender() == grid_ && row >= 0 && row < static_cast<int>(list_.size())) {
        const TPovIncludeFile& f = list_[size_t(row)];
        const QSignalBlocker n(name_);
        name_->setText(ToQt(f.name));
        kind_->setCurrentIndex(static_cast<int>(f.kind));
        location_->setCurrentIndex(static_cast<int>(f.location));
    }
    // Add and Modify need a non-blank name. With three rows and row 2 selected, Up is on and Down
    // is off.
    const bool named = !name_->text().trimmed().isEmpty();
    const int count = static_cast<int>(list_.size());
    Button("Add")->setEnabled(named);
    Button("Modify")->setEnabled(named && row >= 0);
    Button("Delete")->setEnabled(row >= 0);
    Button("Up")->setEnabled(row > 0);
    Button("Down")->setEnabled(row >= 0 && row < count - 1);
}

// A file in POV-Ray's include folder is named by its bare name, with kind Free, e.g.
// ".../include/colors.inc" gives "colors.inc". Any other file keeps its full path.
void TPovIncludePage::TakeChosenFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    if (SameText(folder, kPovrayIncludeFolder)) {
        name_->setText(ToQt(path.substr(slash + 1)));
        kind_->setCurrentIndex(static_cast<int>(TPovIncludeKind::Free));
        return;
    }
    name_->setText(ToQt(path));
    // A Free kind turns to Rel for a file given by its path. A kind already chosen otherwise is
    // kept.
    if (kind_->currentIndex() == static_cast<int>(TPovIncludeKind::Free))
        kind_->setCurrentIndex(static_cast<int>(TPovIncludeKind::Rel));
}

void TPovIncludePage::Browse() {
    TBrowseRequest request;
    request.owner = this;
    request.title = KeyText(mkSelectExportLocation);
    request.mode = TBrowseMode::File;
    request.filterByExtension = false;
    // The folder of the current name, else POV-Ray's include folder, else the program folder.
    const std::string current = FromQt(name_->text().trimmed());
    // Only an absolute current name supplies its folder. current[0] is read only after rfind found
    // a slash, so the name is not empty there.
    if (const size_t slash = current.rfind('/'); slash != std::string::npos && current[0] == '/')
        request.folder = current.substr(0, slash + 1);
    else if (QFileInfo::exists(kPovrayIncludeFolder))
        request.folder = kPovrayIncludeFolder;
    else if (context_.config)
        request.folder = context_.config->ProgramFolder();
    if (!BrowseFiles(request) || request.fileName.empty()) return;
    std::string chosen = request.fileName;
    // A relative file name is joined to the chosen folder, so TakeChosenFile gets a path it can
    // split at the last slash.
    if (chosen.front() != '/') chosen = WithSeparator(request.folder) + chosen;
    TakeChosenFile(chosen);
}

// ---- Quality --------------------------------------------------------------------------------------------

TPovQualityPage::TPovQualityPage(TPovrayOptions& options, const TPovPageContext& context, QWidget* parent)
    : TPovOptionsPage(options, context, parent) {
    setObjectName("povQualityPage");
    QFormLayout* form = Group(mkQualityOptions);
    Spin(form, "maxTrace", mkMaxTraceLevel, options_.maxTrace, 1, 256);
    Spin(form, "maxInter", mkMaxIntersections, options_.maxInter, 1, 512);
    Real(form, "assumedGamma", mkAssumedGamma, options_.assumedGamma, 1, 10);
    Check(form, "disAreaLights", mkDisableAreaLights, options_.disAreaLights);
    QFormLayout* rad = Group(mkRadiosity);
    QCheckBox* on = Check(rad, "radiosity", mkRadiosity, options_.radiosity);
    QDoubleSpinBox* brightness = Real(rad, "radBrightness", mkBrightness, options_.radBrightness, 0, 10);
    QCheckBox* media = Check(rad, "radMedia", mkMedia, options_.radMedia);
    QCheckBox* sample = Check(rad, "radAlwaysSample", mkAlwaysSample, options_.radAlwaysSample);
    QCheckBox* limit = Check(rad, "radLimitSample", mkLimitSample, options_.radLimitSample);
    // This field reuses the limit checkbox's caption key. Its label is blanked next, so the text
    // appears only once, on the checkbox.
    QDoubleSpinBox* maxSample = Real(rad, "radMaxSample", mkLimitSample, options_.radMaxSample, 0, 10);
    if (auto* label = qobject_cast<QLabel*>(rad->labelForField(maxSample))) label->setText(QString());
    QSpinBox* recursion = Spin(rad, "radRecLimit", mkRecursionLimit, options_.radRecLimit, 0, 256);
    recursion->setToolTip(ToQt(TextOfKeyOr(
        "PovRecursionLimitHint", "POV-Ray accepts 1 to 20; the scene is written within that range.")));
    // Radiosity gates its own options. The limit box gates the maximum sample, so that field
    // depends on both switches.
    EnableWith(on, {brightness, media, sample, limit, recursion});
    EnableWith(limit, {maxSample});
    // EnableWith on limit reacts only to limit's toggles. This keeps maxSample in step when
    // radiosity is switched: it needs both boxes checked.
    connect(on, &QCheckBox::toggled, this,
            [limit, maxSample, on] { maxSample->setEnabled(on->isChecked() && limit->isChecked()); });
    root_->addStretch();
}

int TPovQualityPage::CaptionKey() const {
    return mkQualityOptions;
}

// ---- Rendering ------------------------------------------------------------------------------------------

TPovRenderPage::TPovRenderPage(TPovrayOptions& options, const TPovPageContext& context, QWidget* parent)
    : TPovOptionsPage(options, context, parent) {
    setObjectName("povRenderPage");
    QFormLayout* form = Group(mkRenderOptions);
    // Bound through closures. The twelve rows map to qLevel 0 to 11.
    ChoiceOf(
        form, "qLevel", mkQualityLevel, [this] { return options_.qLevel; },
        [this](int i) { options_.qLevel = i; },
        {mkPovQLev00, mkPovQLev01, mkPovQLev02, mkPovQLev03, mkPovQLev04, mkPovQLev05, mkPovQLev06,
         mkPovQLev07, mkPovQLev08, mkPovQLev09, mkPovQLev10, mkPovQLev11});
    QComboBox* format = Choice(form, "picFormat", mkPictureFormat, options_.picFormat,
                               {mkPlatformDefault, mkPNG, mkTGA, mkCompressedTGA});
    // The first row's caption gains " (PNG)".
    format->setItemText(0, Caption(mkPlatformDefault) + " (PNG)");
    Choice(form, "colDepth", mkColorDepth, options_.colDepth,
           {mkColDepth8Bit, mkColDepth16Bit, mkColDepth24Bit});
    QCheckBox* force = Check(form, "forceDims", mkDimensions, options_.forceDims);
    width_ = new QSpinBox(this);
    width_->setObjectName("dimW");
    height_ = new QSpinBox(this);
    height_->setObjectName("dimH");
    // A change to either side recomputes the ratio hint.
    for (QSpinBox* s : {width_, height_}) {
        s->setRange(1, 5000);
        connect(s, &QSpinBox::valueChanged, this, [this] { ShowRatio(); });
    }
    auto* pick = new QPushButton("...", this);
    pick->setObjectName("btnPictureDims");
    pick->setToolTip(Caption(mkPictureDimensions));
    auto* row = new QHBoxLayout();
    row->addWidget(width_);
    row->addWidget(new QLabel("x", this));
    row->addWidget(height_);
    row->addWidget(pick);
    row->addStretch();
    form->addRow(QString(), row);
    // Width and height are one binding, loaded and saved together.
    Bind(
        [this] {
            width_->setValue(options_.dimW);
            height_->setValue(options_.dimH);
        },
        [this] {
            options_.dimW = width_->value();
            options_.dimH = height_->value();
        });
    connect(pick, &QPushButton::clicked, this, [this] { PickDimensions(); });
    // The picker is disabled together with the fields while the dimensions are not forced.
    EnableWith(force, {width_, height_, pick});
    QFormLayout* aa = Group(mkAntialias);
    QCheckBox* antialias = Check(aa, "antialias", mkAntialias, options_.antialias);
    QDoubleSpinBox* threshold = Real(aa, "aaThreshold", mkThreshold, options_.aaThreshold, 0, 3);
    QSpinBox* depth = Spin(aa, "aaDepth", mkDepth, options_.aaDepth, 1, 9);
    QCheckBox* recursive = Check(aa, "recSamp", mkRecursiveSampling, options_.recSamp);
    EnableWith(antialias, {threshold, depth, recursive});
    root_->addStretch();
}

int TPovRenderPage::CaptionKey() const {
    return mkRenderOptions;
}

void TPovRenderPage::Load() {
    TPovOptionsPage::Load();
    // setValue already runs ShowRatio when a value changes. This call covers a load that leaves
    // both values unchanged.
    ShowRatio();
}

void TPovRenderPage::ShowRatio() {
    const double monitor = context_.monitorAspect;
    // A zero monitor aspect means none is known. The spin boxes then keep their last hint and
    // style.
    if (monitor == 0) return;
    // The height is floored at 1 for the division.
    const double ratio = double(width_->value()) / std::max(height_->value(), 1);
    QString hint;
    QString style;
    // Within 0.01 counts as equal. For example, 1280x720 gives 1.7778 against a monitor of 1.78, a
    // difference of 0.0022, so the plain ratio shows. 1024x800 gives 1.28 and turns the fields
    // red.
    if (std::fabs(ratio - monitor) <= 0.01) {
        hint = Caption(mkAspectRatio) + ": " + ToQt(FloatToStrF(ratio, 2));
    } else {
        hint = Caption(mkAspectRatioIsNotEqualToCurrentMonitorSetting)
                   .replace("%1", ToQt(FloatToStrF(ratio, 2)))
                   .replace("%2", ToQt(FloatToStrF(monitor, 2)));
        // The style is empty in the equal case, so a red style from an earlier mismatch is
        // cleared.
        style = "color: red";
    }
    for (QSpinBox* s : {width_, height_}) {
        s->setToolTip(hint);
        s->setStyleSheet(style);
    }
}

void TPovRenderPage::PickDimensions() {
    // The configuration's list is used when it has entries, otherwise the built-in list. The
    // dialog edits a copy, so a Cancel leaves both lists untouched.
    TPictureSizes sizes = context_.config && !context_.config->povPicDims.empty()
                              ? context_.config->povPicDims
                              : BuiltInPictureSizes();
    TfrmPictureDims dialog(sizes, width_->value(), height_->value(), context_.monitorAspect, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The list is the settings' list from now on.
    if (context_.config) context_.config->povPicDims = dialog.Sizes();
    // setValue clamps to 1..5000 and fires ShowRatio.
    width_->setValue(dialog.Width());
    height_->setValue(dialog.Height());
}

// ---- Launch ---------------------------------------------------------------------------------------------

TPovLaunchPage::TPovLaunchPage(TPovrayOptions& options, const TPovPageContext& context, QWidget* parent)
    : TPovOptionsPage(options, context, parent) {
    setObjectName("povLaunchPage");
    QFormLayout* form = Group(mkLaunchOptions);
    QCheckBox* ini = Check(form, "genINI", mkGenerateINIFile, options_.genINI);
    QLineEdit* iniName = Edit(form, "iniName", mkFileName, options_.iniName);
    auto* custom = new QPlainTextEdit(this);
    custom->setObjectName("iniUsrTxt");
    custom->setMaximumHeight(90);
    form->addRow(Caption(mkCustomContent), custom);
    Bind([this, custom] { custom->setPlainText(ToQt(options_.iniUsrTxt)); },
         [this, custom] { options_.iniUsrTxt = FromQt(custom->toPlainText()); });
    EnableWith(ini, {iniName, custom});
    QCheckBox* bat = Check(form, "genBAT", mkGenerateBATFile, options_.genBAT);
    bat->setToolTip(ToQt(TextOfKeyOr(
        "PovBatchFileHint", "A shell script that runs POV-Ray on the exported scene, to start it by hand.")));
    QLineEdit* batName = Edit(form, "batName", mkFileName, options_.batName);
    EnableWith(bat, {batName});
    launch_ = Check(form, "launch", mkLaunch, options_.launch);
    slurm_ = new QCheckBox(ToQt(TextOfKeyOr("PovRenderOnSlurm", "Render on the Slurm cluster")), this);
    slurm_->setObjectName("renderOnSlurm");
    auto* row = new QHBoxLayout();
    // The Slurm choice sits beside Launch: it changes where the frames are rendered.
    form->takeRow(launch_);
    row->addWidget(launch_);
    row->addWidget(slurm_);
    row->addStretch();
    form->addRow(row);
    // Still bound, so the stored value is loaded and saved unchanged while the box is disabled.
    QCheckBox* exit = Check(form, "launchExit", mkExitAfterwards, options_.launchExit);
    // POV-Ray's command-line program always ends after rendering.
    exit->setEnabled(false);
    exit->setToolTip(
        ToQt(TextOfKeyOr("PovExitAlwaysHint", "POV-Ray always exits after rendering on this system.")));
    QLineEdit* params = Edit(form, "cmdParams", mkExtraCommandLineParameters, options_.cmdParams);
    params->setToolTip(
        ToQt(TextOfKeyOr("PovExtraParamsHint", "Passed to POV-Ray as further arguments, for example +WT2.")));
    // In the settings the program may still be chosen on the page above; only an export run needs it now.
    if (context_.exportRun && ValidPovrayProgram(context_.config).empty())
        povrayMissing_ = KeyText(mkPovrayMainExeMissingOrInvalid);
    // The cluster is a choice of one export run; the settings do not keep it.
    if (context_.offerSlurm)
        slurmMissing_ = TextOfKeyOr("PovSlurmLooking", "Looking for a Slurm cluster...");
    else
        slurm_->hide();
    connect(launch_, &QCheckBox::toggled, this, [this] { UpdateLaunch(); });
    // Run once, so the enabled states and tooltips are right before the first load.
    UpdateLaunch();
    root_->addStretch();
}

int TPovLaunchPage::CaptionKey() const {
    return mkLaunchOptions;
}

void TPovLaunchPage::Load() {
    TPovOptionsPage::Load();
    // Covers a load that leaves launch_ unchanged, since toggled fires only on a change.
    UpdateLaunch();
}

// An empty reason means Slurm can be used. Any other text disables the box and becomes its
// tooltip.
void TPovLaunchPage::SetSlurmState(const std::string& unavailableReason) {
    slurmMissing_ = unavailableReason;
    UpdateLaunch();
}

bool TPovLaunchPage::RenderOnSlurm() const {
    // Reads the widget, not the options, because the cluster choice is not stored in them.
    return slurm_->isEnabled() && slurm_->isChecked();
}

void TPovLaunchPage::UpdateLaunch() {
    // Without POV-Ray the scene is still written; starting it is what cannot be done.
    launch_->setEnabled(povrayMissing_.empty());
    launch_->setToolTip(ToQt(povrayMissing_));
    // Slurm needs Launch checked, a usable POV-Ray and a cluster that answered. The tooltip shows
    // the first reason that applies, Slurm's before POV-Ray's.
    slurm_->setEnabled(launch_->isChecked() && povrayMissing_.empty() && slurmMissing_.empty());
    slurm_->setToolTip(
        ToQt(!slurmMissing_.empty() ? slurmMissing_
             : !povrayMissing_.empty()
                 ? povrayMissing_
                 : TextOfKeyOr("PovRenderOnSlurmHint", "Submit the frames to the Slurm cluster as an "
                                                       "array job instead of rendering them here.")));
}

// The index fixes the tab order. An index outside 0..4 gives nullptr.
TPovOptionsPage* NewPovrayPage(int index, TPovrayOptions& options, const TPovPageContext& context,
                               QWidget* parent) {
    switch (index) {
    case 0:
        return new TPovConversionPage(options, context, parent);
    case 1:
        return new TPovIncludePage(options, context, parent);
    case 2:
        return new TPovQualityPage(options, context, parent);
    case 3:
        return new TPovRenderPage(options, context, parent);
    case 4:
        return new TPovLaunchPage(options, context, parent);
    default:
        return nullptr;
    }
}

std::vector<TPovOptionsPage*> NewPovrayPages(TPovrayOptions& options, const TPovPageContext& context,
                                             QWidget* parent) {
    std::vector<TPovOptionsPage*> pages;
    // One page per index below kPovrayPageCount, created in tab order.
    for (int i = 0; i < kPovrayPageCount; ++i)
        pages.push_back(NewPovrayPage(i, options, context, parent));
    return pages;
}

} // namespace qv
