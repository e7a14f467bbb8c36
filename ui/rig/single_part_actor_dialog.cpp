/*
 * Builds the single-part actor generator dialog and keeps its Generate button in step with the
 * inputs. Each edit, toggle and check change calls UpdateState, which rebuilds the choice and asks
 * SinglePartActorReady whether it can run. SetFile, reached from Browse or called directly,
 * inspects the LDraw file through the library, and only a file that loads replaces file_, info_
 * and the sub-model list. accept runs the generation on the package and closes only on success,
 * keeping the new actors for Generated and storing the centre name in the config for the next run.
 */
#include "ui/rig/single_part_actor_dialog.h"

#include "app/config.h"
#include "app/language.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ldraw/ld_library.h"
#include "model/package.h"
#include "model/project_questions.h"
#include "ui/browser/file_browser.h"
#include "ui/common/studio_managers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QString Key(TMsgKey key) {
    return QString::fromStdString(KeyText(key));
}

// One coordinate of the centre point, limited to ±100000 with two decimals; it has no parent until
// a layout takes it.
QDoubleSpinBox* Coordinate(const char* name) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setRange(-100000, 100000);
    box->setDecimals(2);
    return box;
}

} // namespace

TFrmSinglePartActorGen::TFrmSinglePartActorGen(TQVXPackage& package, QWidget* parent)
    : QDialog(parent), package_(package) {
    setObjectName("SinglePartActorGen");
    setWindowTitle(Key(mkGenerateSinglePartActor));
    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileEdit_ = new QLineEdit;
    fileEdit_->setObjectName("file");
    fileEdit_->setReadOnly(true);
    auto* browse = new QPushButton(Key(mkBrowse));
    browse->setObjectName("browse");
    fileRow->addWidget(new QLabel(Key(mkFileName) + ":"));
    fileRow->addWidget(fileEdit_, 1);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);

    useSubModels_ = new QCheckBox(Key(mkUseSubModels));
    useSubModels_->setObjectName("useSubModels");
    layout->addWidget(useSubModels_);
    subModels_ = new QListWidget;
    subModels_->setObjectName("subModels");
    layout->addWidget(subModels_, 1);
    auto* pickRow = new QHBoxLayout;
    all_ = new QPushButton(Key(mkAll));
    all_->setObjectName("all");
    none_ = new QPushButton(Key(mkNone));
    none_->setObjectName("none");
    pickRow->addWidget(all_);
    pickRow->addWidget(none_);
    pickRow->addStretch(1);
    layout->addLayout(pickRow);

    auto* form = new QFormLayout;
    name_ = new QLineEdit;
    name_->setObjectName("name");
    nameLabel_ = new QLabel(Key(mkName) + ":");
    form->addRow(nameLabel_, name_);
    // Without a config the centre name starts as "center"; otherwise it is the name saved by the
    // last successful accept.
    centerName_ = new QLineEdit(QString::fromStdString(Config ? Config->singlePartCenterName : "center"));
    centerName_->setObjectName("centerName");
    form->addRow(Key(mkCenterPoint) + ":", centerName_);
    auto* posRow = new QHBoxLayout;
    x_ = Coordinate("x");
    y_ = Coordinate("y");
    z_ = Coordinate("z");
    for (QDoubleSpinBox* box : {x_, y_, z_})
        posRow->addWidget(box);
    form->addRow(Key(mkPosition) + ":", posRow);
    layout->addLayout(form);

    // Only Cancel is a standard button; Generate is added with AcceptRole, so clicking it emits
    // accepted and reaches the overridden accept.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    buttons->setObjectName("buttons");
    generate_ = buttons->addButton(Key(mkGenerate), QDialogButtonBox::AcceptRole);
    generate_->setObjectName("generate");
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    connect(useSubModels_, &QCheckBox::toggled, this, [this] { UpdateState(); });
    connect(subModels_, &QListWidget::itemChanged, this, [this] { UpdateState(); });
    // Setting each item's check state emits itemChanged, so All and None run UpdateState once per
    // row.
    auto checkAll = [this](bool on) {
        for (int i = 0; i < subModels_->count(); ++i)
            subModels_->item(i)->setCheckState(on ? ::Qt::Checked : ::Qt::Unchecked);
    };
    connect(all_, &QPushButton::clicked, this, [checkAll] { checkAll(true); });
    connect(none_, &QPushButton::clicked, this, [checkAll] { checkAll(false); });
    connect(name_, &QLineEdit::textChanged, this, [this] { UpdateState(); });
    connect(centerName_, &QLineEdit::textChanged, this, [this] { UpdateState(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &TFrmSinglePartActorGen::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFrmSinglePartActorGen::reject);
    // Runs once so the enabled states, the name label and Generate match the starting inputs.
    UpdateState();
}

void TFrmSinglePartActorGen::Browse() {
    // The browser opens in the folder of the file chosen last, or of the package's file before any
    // is chosen.
    std::string folder = FolderOfPath(file_.empty() ? package_.FileName() : file_);
    TBrowseRequest request{.owner = this,
                           .title = KeyText(mkSelectLDrawFile),
                           .setting = "LDraw",
                           .extensions = {"ldr", "mpd", "dat", "LDR", "MPD", "DAT"},
                           .folder = folder,
                           .mode = TBrowseMode::File};
    // Cancelling or choosing no file changes nothing; otherwise the full path is the folder with a
    // separator plus the file name.
    if (!BrowseFiles(request) || request.fileName.empty()) return;
    SetFile(WithSeparator(request.folder) + request.fileName);
}

bool TFrmSinglePartActorGen::SetFile(const std::string& file) {
    // Without a library the info is a default TSinglePartFile, which goes through the same loaded
    // check.
    const TSinglePartFile info = LDLibrary ? InspectSinglePartFile(*LDLibrary, file) : TSinglePartFile{};
    // On failure the earlier file, info, name and sub-model list all stay as they were.
    if (!info.loaded) {
        ShowMessage(KeyText(mkCouldNotLoadFile));
        return false;
    }
    file_ = file;
    info_ = info;
    fileEdit_->setText(QString::fromStdString(file));
    // A name the user already typed is kept; only an empty name is filled, e.g. "gears.dat" gives
    // "Gears".
    if (name_->text().isEmpty()) name_->setText(QString::fromStdString(UpperFirst(FileNameNoExt(file))));
    {
        // Blocking signals stops the clear and the refill from firing itemChanged and UpdateState
        // for each row; one UpdateState runs at the end.
        const QSignalBlocker block(subModels_);
        subModels_->clear();
        for (const std::string& sub : info_.subModels) {
            auto* item = new QListWidgetItem(QString::fromStdString(sub), subModels_);
            item->setFlags(item->flags() | ::Qt::ItemIsUserCheckable);
            item->setCheckState(::Qt::Checked);
        }
    }
    useSubModels_->setChecked(info_.multiPart);
    UpdateState();
    return true;
}

TSinglePartActorChoice TFrmSinglePartActorGen::Choice() const {
    // Sub-models count only for a multi-part file with the box checked, so a box left checked from
    // an earlier file has no effect.
    TSinglePartActorChoice c{.file = file_,
                             .useSubModels = info_.multiPart && useSubModels_->isChecked(),
                             .name = name_->text().toStdString(),
                             .centerName = centerName_->text().toStdString(),
                             .centerPos = {x_->value(), y_->value(), z_->value()}};
    if (c.useSubModels) {
        // The main model is the file's first sub-model, whether or not it is checked.
        c.mainModel = info_.subModels.empty() ? std::string() : info_.subModels.front();
        // Rows were filled in info_.subModels order, so row i maps to index i.
        for (int i = 0; i < subModels_->count(); ++i)
            if (subModels_->item(i)->checkState() == ::Qt::Checked)
                c.subModels.push_back(info_.subModels[static_cast<size_t>(i)]);
    }
    return c;
}

void TFrmSinglePartActorGen::UpdateState() {
    const bool multi = info_.multiPart;
    useSubModels_->setEnabled(multi);
    const bool subs = multi && useSubModels_->isChecked();
    // The list and the All and None buttons work only while sub-models are used; then the name
    // field is labelled as a prefix.
    for (QWidget* w : std::initializer_list<QWidget*>{subModels_, all_, none_})
        w->setEnabled(subs);
    nameLabel_->setText(Key(subs ? mkPrefix : mkName) + ":");
    generate_->setEnabled(SinglePartActorReady(Choice()));
}

void TFrmSinglePartActorGen::accept() {
    // On failure each problem goes on its own line, and the dialog stays open for another try.
    const TSinglePartActorResult r = GenerateSinglePartActors(Choice(), package_);
    if (!r.ok) {
        std::string text;
        for (const std::string& problem : r.problems)
            text += (text.empty() ? "" : "\n") + problem;
        ShowMessage(text);
        return;
    }
    generated_ = r.actors;
    // The centre name is saved trimmed and only after a successful generation.
    if (Config) Config->singlePartCenterName = Trim(centerName_->text().toStdString());
    QDialog::accept();
}

bool RunSinglePartActorGenerator(TQVXPackage& package, QWidget* parent) {
    TFrmSinglePartActorGen dialog(package, parent);
    // An accepted run that made no actors still returns false.
    return dialog.exec() == QDialog::Accepted && !dialog.Generated().empty();
}

} // namespace qv
