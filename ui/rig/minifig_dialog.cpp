/*
 * Runs the minifigure generator: a part and a colour for each slot, a turning preview, named
 * templates, and on OK a chosen MPD file that the actor is generated into. The shared
 * TMiniFigGenMan holds part lists, templates and settings; it is read once from the configuration
 * and written back by WriteSettings. fig_ holds the current choices per slot. Slot, part and
 * colour changes go into fig_ and end in Reassemble, which rebuilds the preview and enables OK
 * only when fig_ is Ready. RunMiniFigGenerator reopens the dialog until generation succeeds or the
 * user cancels.
 */
#include "ui/rig/minifig_dialog.h"

#include "app/config.h"
#include "app/language.h"
#include "app/log.h"
#include "app/platform.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ldraw/ld_library.h"
#include "model/object_data.h"
#include "model/package.h"
#include "model/project_questions.h"
#include "ui/browser/file_browser.h"
#include "ui/common/studio_managers.h"
#include "ui/rig/minifig_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv {

namespace {

// This helper named Qt hides the Qt namespace inside qv, which is why the code below writes ::Qt::
// for Qt's own names.
QString Qt(const std::string& s) {
    return QString::fromStdString(s);
}

// A template's name asked in the message dialog; false when cancelled or left blank.
bool AskTemplateName(TMsgKey caption, TMsgKey label, std::string& name) {
    // Without a message dialog, asking counts as cancelled.
    IMessageDialog* dialog = Platform().dialog;
    if (!dialog) return false;
    // The input starts with the name passed in; the trimmed answer replaces it, so "  Knight "
    // becomes "Knight".
    TDialogRequest r{.caption = KeyText(caption),
                     .text = KeyText(label),
                     .buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel}),
                     .hasInput = true,
                     .input = name};
    // An answer made only of spaces trims to empty and counts as blank.
    if (dialog->Run(r) != TMsgButton::Ok || Trim(r.input).empty()) return false;
    name = Trim(r.input);
    return true;
}

} // namespace

std::string MiniFigPartsFolder() {
    // Empty when the library or the configuration is missing or the LDraw folder is not valid;
    // otherwise the "parts" folder inside it.
    if (!LDLibrary || !Config || !Config->LDrawDirValid()) return {};
    return LDLibrary->FolderIndex().FindFolder(WithSeparator(Config->ldrawDir), "parts");
}

// One manager for the whole program. It is read from the configuration on the first call that
// finds Config set; calls before that return it unread.
TMiniFigGenMan& MiniFigGenManager() {
    static TMiniFigGenMan man;
    static bool read = false;
    if (!read && Config) {
        man.Exchange(*Config->MiniFigGenElement(), true);
        read = true;
    }
    return man;
}

TMiniFigDialog::TMiniFigDialog(TQVXPackage& package, TMiniFigGenMan& man, QWidget* parent)
    : QDialog(parent), package_(package), man_(man), fig_(man) {
    setObjectName("MiniFigGen");
    setWindowTitle(Qt(KeyText(mkGenMiniFigActor)));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 1);
    auto* templateRow = new QHBoxLayout;
    templates_ = new QComboBox;
    templates_->setObjectName("templates");
    templateRow->addWidget(new QLabel(Qt(KeyText(mkTemplate)) + ":"));
    templateRow->addWidget(templates_, 1);
    left->addLayout(templateRow);
    auto* templateButtons = new QHBoxLayout;
    // The buttons are wired later through findChild by these object names, so the names here and
    // there must match.
    const std::pair<const char*, TMsgKey> templateActions[] = {{"applyTemplate", mkApply},
                                                               {"addTemplate", mkAdd},
                                                               {"renameTemplate", mkRename},
                                                               {"deleteTemplate", mkDelete}};
    for (const auto& [name, key] : templateActions) {
        auto* button = new QPushButton(Qt(KeyText(key)));
        button->setObjectName(name);
        templateButtons->addWidget(button);
    }
    left->addLayout(templateButtons);
    slots_ = new QListWidget;
    slots_->setObjectName("slots");
    // One row per slot, so a row number is a slot number.
    for (int s = 0; s < mfsCount; ++s)
        slots_->addItem(Qt(KeyText(MiniFigSlot(s).caption)));
    left->addWidget(slots_);
    filter_ = new QLineEdit;
    filter_->setObjectName("filter");
    left->addWidget(filter_);
    parts_ = new QListWidget;
    parts_->setObjectName("parts");
    left->addWidget(parts_, 2);
    auto* form = new QFormLayout;
    left->addLayout(form);
    colour_ = new QSpinBox;
    colour_->setObjectName("color");
    // Colour numbers are limited to 0..511.
    colour_->setRange(0, 511);
    // The number alone says little: its swatch and name stand beside it.
    auto* colourRow = new QHBoxLayout;
    swatch_ = new QLabel;
    swatch_->setObjectName("colorSwatch");
    colourName_ = new QLabel;
    colourName_->setObjectName("colorName");
    colourRow->addWidget(colour_);
    colourRow->addWidget(swatch_);
    colourRow->addWidget(colourName_, 1);
    form->addRow(Qt(KeyText(mkColor)) + ":", colourRow);
    transparent_ = new QCheckBox(Qt(KeyText(mkTransparent)));
    transparent_->setObjectName("transparent");
    form->addRow(transparent_);
    auto* groupRow = new QHBoxLayout;
    group_ = new QComboBox;
    group_->setObjectName("colorGroup");
    for (int g = 0; g < static_cast<int>(TMiniFigColorGroup::Count); ++g)
        group_->addItem(Qt(KeyText(MiniFigColorGroupCaption(static_cast<TMiniFigColorGroup>(g)))));
    auto* applyGroup = new QPushButton(Qt(KeyText(mkApply)));
    applyGroup->setObjectName("applyGroup");
    groupRow->addWidget(group_, 1);
    groupRow->addWidget(applyGroup);
    form->addRow(groupRow);
    actorName_ = new QLineEdit(Qt(MiniFigActorName(man_.names)));
    actorName_->setObjectName("actorName");
    // Kept so that accept can ask when the actor name was left unchanged.
    initialName_ = actorName_->text().toStdString();
    form->addRow(Qt(KeyText(mkActor)) + ":", actorName_);

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 2);
    preview_ = new TMiniFigRenderPanel(fig_);
    preview_->setObjectName("preview");
    preview_->setMinimumSize(360, 420);
    preview_->SetAngle(man_.angle);
    right->addWidget(preview_, 1);
    auto* turnRow = new QHBoxLayout;
    rotate_ = new QCheckBox(Qt(KeyText(mkRotate)));
    rotate_->setObjectName("rotate");
    rotate_->setChecked(man_.rotate);
    auto* reset = new QPushButton(Qt(KeyText(mkReset)));
    reset->setObjectName("resetAngle");
    turnRow->addWidget(rotate_);
    turnRow->addWidget(reset);
    right->addLayout(turnRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName("buttons");
    right->addWidget(buttons);

    // Row -1 comes while the list is being emptied and is ignored.
    connect(slots_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) SelectSlot(row);
    });
    connect(filter_, &QLineEdit::textChanged, this, [this] { FillParts(); });
    connect(parts_, &QListWidget::currentRowChanged, this, [this] { PartChosen(); });
    connect(colour_, &QSpinBox::valueChanged, this, [this] { ColourChanged(); });
    // Switches transparency for every slot's colour, then shows the current slot's colour. This
    // setValue isn't blocked, so a changed value also runs ColourChanged.
    connect(transparent_, &QCheckBox::toggled, this, [this](bool on) {
        for (TMiniFigSlotState& st : fig_.states)
            st.color = MiniFigTransparentColor(st.color, on);
        colour_->setValue(fig_.states[static_cast<size_t>(slot_)].color);
        Reassemble();
    });
    connect(applyGroup, &QPushButton::clicked, this, [this] {
        // Applies the spin box's colour to the chosen group of slots.
        fig_.ApplyColorGroup(static_cast<TMiniFigColorGroup>(group_->currentIndex()), colour_->value());
        Reassemble();
    });
    connect(rotate_, &QCheckBox::toggled, preview_, &TMiniFigRenderPanel::SetRotating);
    connect(reset, &QPushButton::clicked, this, [this] { preview_->SetAngle(0); });
    connect(findChild<QPushButton*>("applyTemplate"), &QPushButton::clicked, this,
            [this] { ApplyTemplate(); });
    connect(findChild<QPushButton*>("addTemplate"), &QPushButton::clicked, this, [this] { AddTemplate(); });
    connect(findChild<QPushButton*>("renameTemplate"), &QPushButton::clicked, this,
            [this] { RenameTemplate(); });
    connect(findChild<QPushButton*>("deleteTemplate"), &QPushButton::clicked, this,
            [this] { DeleteTemplate(); });
    // Selects the first template, or none when there are none, which also enables or disables the
    // template buttons.
    FillTemplates(man_.templates.empty() ? -1 : 0);
    connect(buttons, &QDialogButtonBox::accepted, this, &TMiniFigDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TMiniFigDialog::reject);
    preview_->SetRotating(man_.rotate);
    Reassemble();
    // The figure is assembled first; selecting the torso row then emits currentRowChanged, which
    // runs SelectSlot and fills its parts.
    slots_->setCurrentRow(mfsTorso);
}

TMiniFigDialog::~TMiniFigDialog() {
    // Settings are written on every close, so a cancelled dialog also keeps the name, rotation and
    // angle.
    WriteSettings();
}

// setCurrentRow runs only when the row differs, so calls from currentRowChanged don't recurse.
// colour_ is blocked so showing the slot's colour doesn't run ColourChanged and Reassemble.
void TMiniFigDialog::SelectSlot(int slot) {
    slot_ = slot;
    if (slots_->currentRow() != slot) slots_->setCurrentRow(slot);
    FillParts();
    const QSignalBlocker block(colour_);
    colour_->setValue(fig_.states[static_cast<size_t>(slot)].color);
    UpdateSwatch();
}

void TMiniFigDialog::UpdateSwatch() {
    const int number = colour_->value();
    // Stays true without a library, so the name falls back to the unknown text.
    bool unknown = true;
    const TLDMaterial* m =
        LDLibrary ? LDLibrary->Materials().Lookup(static_cast<uint32_t>(number), true, &unknown) : nullptr;
    QPixmap swatch(28, 18);
    swatch.fill(::Qt::transparent);
    QPainter p(&swatch);
    const QColor fill = m ? QColor::fromRgbF(m->colRGB.r, m->colRGB.g, m->colRGB.b) : QColor(::Qt::gray);
    // Shrinking the rectangle by one pixel keeps the border inside the 28×18 pixmap.
    p.fillRect(swatch.rect().adjusted(0, 0, -1, -1), fill);
    p.setPen(QColor(60, 60, 60));
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    // Painting must end before the pixmap is handed to the label.
    p.end();
    swatch_->setPixmap(swatch);
    // Underscores become spaces, so "Dark_Blue" would show as "Dark Blue".
    QString name = m && !unknown ? Qt(m->descr).replace('_', ' ').trimmed() : QString();
    if (name.isEmpty()) name = Qt(KeyText(mkUnknown));
    colourName_->setText(name);
    swatch_->setToolTip(QString::number(number) + ": " + name);
}

void TMiniFigDialog::FillParts() {
    // Blocked so that clearing and reselecting rows don't run PartChosen.
    const QSignalBlocker block(parts_);
    parts_->clear();
    // Entries fills entryIndexes_ in parallel with the text, so row i stands for entry
    // entryIndexes_[i].
    for (const std::string& e : man_.Entries(slot_, filter_->text().toStdString(), entryIndexes_))
        parts_->addItem(Qt(e));
    // When the slot's chosen entry is filtered out, no row is selected.
    const int chosen = fig_.states[static_cast<size_t>(slot_)].index;
    for (size_t i = 0; i < entryIndexes_.size(); ++i)
        if (entryIndexes_[i] == chosen) parts_->setCurrentRow(static_cast<int>(i));
}

void TMiniFigDialog::PartChosen() {
    const int row = parts_->currentRow();
    // Guards against no selection and against rows with no entry index.
    if (row < 0 || row >= static_cast<int>(entryIndexes_.size())) return;
    fig_.Choose(slot_, entryIndexes_[static_cast<size_t>(row)]);
    const int c = fig_.states[static_cast<size_t>(slot_)].color;
    // Applies the transparency box's state to the slot's colour after the new part is chosen.
    fig_.SetColor(slot_, MiniFigTransparentColor(c, transparent_->isChecked()));
    // Blocked because Reassemble follows anyway and ColourChanged would assemble a second time.
    const QSignalBlocker block(colour_);
    colour_->setValue(fig_.states[static_cast<size_t>(slot_)].color);
    Reassemble();
}

void TMiniFigDialog::ColourChanged() {
    fig_.SetColor(slot_, colour_->value());
    Reassemble();
}

void TMiniFigDialog::Reassemble() {
    const std::string parts = MiniFigPartsFolder();
    QGuiApplication::setOverrideCursor(::Qt::WaitCursor);
    // A file counts as present only when the library exists, the parts folder was found and the
    // folder index finds the file there.
    fig_.Assemble([&](const std::string& file) {
        return LDLibrary && !parts.empty() && !LDLibrary->FolderIndex().FindFile(parts, file).empty();
    });
    QGuiApplication::restoreOverrideCursor();
    preview_->Rebuild();
    UpdateSwatch();
    // OK is enabled only for a figure that is Ready.
    if (auto* ok = findChild<QDialogButtonBox*>("buttons"))
        ok->button(QDialogButtonBox::Ok)->setEnabled(fig_.Ready());
}

void TMiniFigDialog::FillTemplates(int current) {
    templates_->clear();
    for (const TMiniFigTemplate& t : man_.templates)
        templates_->addItem(Qt(t.name));
    // Index -1 selects nothing and disables Apply, Rename and Delete.
    templates_->setCurrentIndex(current);
    for (const char* name : {"applyTemplate", "renameTemplate", "deleteTemplate"})
        findChild<QPushButton*>(name)->setEnabled(current >= 0);
}

void TMiniFigDialog::AddTemplate() {
    // Proposes the current template's name; AddTemplate returns the index that is then selected.
    std::string name = templates_->currentText().toStdString();
    if (!AskTemplateName(mkNewTemplate, mkName, name)) return;
    FillTemplates(man_.AddTemplate(fig_.MakeTemplate(name)));
}

void TMiniFigDialog::ApplyTemplate() {
    const int i = templates_->currentIndex();
    if (i < 0 || i >= static_cast<int>(man_.templates.size())) return;
    fig_.ApplyTemplate(man_.templates[static_cast<size_t>(i)]);
    Reassemble();
    // Shows the current slot again so its part list and colour reflect the template.
    SelectSlot(slot_);
}

void TMiniFigDialog::RenameTemplate() {
    const int i = templates_->currentIndex();
    if (i < 0 || i >= static_cast<int>(man_.templates.size())) return;
    std::string name = man_.templates[static_cast<size_t>(i)].name;
    if (!AskTemplateName(mkRenameTemplate, mkNewName, name)) return;
    // Rejected only when another template has the name; keeping the template's own name passes.
    if (const int other = man_.FindTemplate(name); other >= 0 && other != i) {
        ShowMessage(KeyText(mkNameMustBeUnique));
        return;
    }
    man_.templates[static_cast<size_t>(i)].name = name;
    FillTemplates(i);
}

void TMiniFigDialog::DeleteTemplate() {
    const int i = templates_->currentIndex();
    if (i < 0 || i >= static_cast<int>(man_.templates.size())) return;
    if (!AskYesNo(FormatMsg(KeyText(mkDeleteTemplate), {man_.templates[static_cast<size_t>(i)].name})))
        return;
    man_.templates.erase(man_.templates.begin() + i);
    // Selects the entry that moved into the deleted place, or the last one. For example, deleting
    // index 2 of 3 leaves two entries and selects index 1.
    FillTemplates(man_.templates.empty() ? -1 : std::min(i, static_cast<int>(man_.templates.size()) - 1));
}

void TMiniFigDialog::WriteSettings() {
    const std::string name = actorName_->text().toStdString();
    // A name equal to the default name is stored as empty, so the default is worked out again next
    // time.
    man_.names.actorName = name == MiniFigActorName({}) ? std::string() : name;
    man_.rotate = rotate_->isChecked();
    man_.angle = preview_->Angle();
    if (Config) man_.Exchange(*Config->MiniFigGenElement(), false);
}

void TMiniFigDialog::accept() {
    const std::string name = actorName_->text().toStdString();
    // An unchanged name needs a Yes; otherwise focus goes back to the name and the dialog stays
    // open.
    if (name == initialName_ &&
        !AskYesNo(FormatMsg(KeyText(mkMiniFigActorNameNotChangedAreYouSure), {name}))) {
        actorName_->setFocus();
        return;
    }
    // Written before browsing, so the settings persist even if the file choice is cancelled.
    WriteSettings();
    TBrowseRequest request{.owner = this,
                           .title = KeyText(mkSaveMinifigMPD),
                           .extensions = {"mpd"},
                           .fileName = name + ".mpd",
                           .folder = FolderOfPath(package_.FileName()),
                           .askOverwrite = true,
                           .mode = TBrowseMode::SaveFile};
    if (!BrowseFiles(request)) return;
    std::string path = request.fileName;
    // A bare file name is joined to the chosen folder; a name that contains '/' is used as given.
    if (path.find('/') == std::string::npos) path = WithSeparator(request.folder) + path;
    mpdPath_ = path;
    QDialog::accept();
}

TActor* TMiniFigDialog::Generate() {
    TMiniFigNames names = man_.names;
    names.actorName = actorName_->text().toStdString();
    const TMiniFigResult r = GenerateMiniFigActor(fig_, names, package_, mpdPath_);
    // On failure the error is logged and r.actor is returned, which the loop in
    // RunMiniFigGenerator treats as a failure when null.
    if (!r.ok) Logger().AddFmt(llError, "Could not generate the minifig: %1", liNone, {r.error});
    return generated_ = r.actor;
}

bool RunMiniFigGenerator(TQVXPackage& package, QWidget* parent) {
    TMiniFigGenMan& man = MiniFigGenManager();
    // Part lists are rebuilt on every run when both the library and the configuration exist.
    if (LDLibrary && Config)
        man.BuildPartLists(TMiniFigGenMan::GeneratorFile(*Config), MiniFigPartsFolder(),
                           LDLibrary->FolderIndex(), Logger());
    TMiniFigDialog dialog(package, man, parent);
    // The file is written and the actor built once the dialog is closed; a failure shows it again.
    while (dialog.exec() == QDialog::Accepted)
        if (dialog.Generate()) return true;
    return false;
}

} // namespace qv
