/*
 * Builds the export dialogs and the Qt answers to the exporter's questions. Each dialog edits
 * settings it holds by reference: Store copies the widgets back, and accept stores and then runs
 * the export callback, closing only if it returns true. done stores again, so the entered values
 * survive Cancel. TQtExportQuestions turns overwrite and clear-folder questions into message boxes
 * and passes progress to an optional progress monitor. Combo indices are cast straight to and from
 * the settings' enums.
 */
#include "ui/export/frame_export_dialogs.h"

#include "app/key_text.h"
#include "app/platform.h"
#include "export/export_policy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace ex = exporter;

namespace {

// Text of the language key, or the English given when the key has none.
QString T(const char* key, const char* english) {
    return QString::fromStdString(TextOfKeyOr(key, english));
}

// Items are added in list order, so item index i stands for enum value i at the call sites, and
// `current` is taken as that index.
QComboBox* Combo(QWidget* parent, std::initializer_list<std::pair<const char*, const char*>> items,
                 int current) {
    auto* c = new QComboBox(parent);
    for (const auto& [key, english] : items)
        c->addItem(T(key, english));
    c->setCurrentIndex(current);
    return c;
}

// The order must follow TExportRange, since Store casts the index back.
QComboBox* RangeCombo(QWidget* parent, TExportRange r) {
    QComboBox* c = Combo(parent, {{"All", "All"}, {"Interval", "Interval"}, {"Environment", "Environment"}},
                         static_cast<int>(r));
    c->setObjectName("ExportRange");
    return c;
}

// The order must follow TOverwriteMode, since Store casts the index back.
QComboBox* OverwriteCombo(QWidget* parent, TOverwriteMode m) {
    QComboBox* c =
        Combo(parent, {{"Ask", "Ask"}, {"Overwrite", "Overwrite"}, {"Clear", "Clear"}}, static_cast<int>(m));
    c->setObjectName("OverwriteMode");
    return c;
}

// A line edit with a browse button: a folder chooser, or a save-file chooser for `extension`.
QWidget* PathField(QWidget* parent, QLineEdit*& edit, const std::string& text, const char* name, bool folder,
                   const QString& extension = {}) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    edit = new QLineEdit(QString::fromStdString(text), row);
    edit->setObjectName(name);
    auto* browse = new QToolButton(row);
    browse->setText("...");
    h->addWidget(edit, 1);
    h->addWidget(browse);
    // A copy of the pointer for the lambda, since `edit` is a reference parameter that is gone
    // when the button is clicked.
    QLineEdit* e = edit;
    QObject::connect(browse, &QToolButton::clicked, row, [e, folder, extension, row] {
        const QString title =
            folder ? T("SelectExportLocation", "Select export location") : T("SaveGIFFile", "Save file");
        const QString chosen = folder ? QFileDialog::getExistingDirectory(row, title, e->text())
                                      : QFileDialog::getSaveFileName(row, title, e->text(), "*." + extension);
        // A cancelled chooser returns empty and leaves the text alone; a chosen folder gets a
        // trailing slash, e.g. /tmp/out becomes /tmp/out/.
        if (!chosen.isEmpty()) e->setText(folder ? chosen + "/" : chosen);
    });
    return row;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(T("Ok", "OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("Ok");
    // Made the default button so Enter triggers it; accepted calls the virtual accept, which both
    // dialogs below override to run the export.
    ok->setDefault(true);
    buttons->addButton(T("Cancel", "Cancel"), QDialogButtonBox::RejectRole)->setObjectName("Cancel");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

// ---- Questions
// ----------------------------------------------------------------------------------------------

ex::TPovAnswer TQtExportQuestions::AskClearFolder(const std::string& folder) {
    // Without a message dialog the question is answered with Cancel.
    if (!dialog_) return ex::TPovAnswer::Cancel;
    const std::string text =
        ex::KeyTextFilled("SureYouWantToClearDir",
                          "Are you sure you want to delete everything in the folder \"%1\"?", {folder});
    switch (dialog_->Show(TextOfKeyOr("Confirm", "Confirm"), text,
                          Buttons({TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel}))) {
    case TMsgButton::Yes:
        return ex::TPovAnswer::Yes;
    case TMsgButton::No:
        return ex::TPovAnswer::No;
    // Any other result, such as closing the box, becomes Cancel.
    default:
        return ex::TPovAnswer::Cancel;
    }
}

ex::TPovAnswer TQtExportQuestions::AskOverwrite(const std::string& path) {
    if (!dialog_) return ex::TPovAnswer::Cancel;
    const std::string text =
        ex::KeyTextFilled("FileExistsOverwrite", "The file \"%1\" exists already. Overwrite it?", {path});
    switch (dialog_->Show(TextOfKeyOr("Confirm", "Confirm"), text,
                          Buttons({TMsgButton::Yes, TMsgButton::No, TMsgButton::All, TMsgButton::Cancel}))) {
    case TMsgButton::Yes:
        return ex::TPovAnswer::Yes;
    case TMsgButton::All:
        return ex::TPovAnswer::All;
    case TMsgButton::No:
        return ex::TPovAnswer::No;
    default:
        return ex::TPovAnswer::Cancel;
    }
}

void TQtExportQuestions::Progress(const std::string& text, int position, int maximum) {
    if (!progress_) return;
    // A maximum of 0 or less keeps the one set before and only moves the position.
    if (maximum > 0) progress_->SetMax(maximum);
    progress_->SetProgress(text, position);
}

bool TQtExportQuestions::ShouldContinue() {
    // With no progress monitor the export always continues.
    return !progress_ || progress_->ShouldContinue();
}

// ---- LDraw
// --------------------------------------------------------------------------------------------------

TfrmExportLDR::TfrmExportLDR(ex::TLdrExportSettings& settings, TRun run, QWidget* parent)
    : QDialog(parent), settings_(settings), run_(std::move(run)) {
    setObjectName("frmExportLDR");
    setWindowTitle(T("LDRExport", "LDraw export"));
    auto* form = new QFormLayout;
    createMpd = new QCheckBox(T("CreateMPD", "Create MPD"), this);
    createMpd->setObjectName("CreateMPD");
    createMpd->setChecked(settings.doMPD);
    onlyFrames = new QCheckBox(T("OnlyPutFramesInMPD", "Only put the frames in the MPD"), this);
    onlyFrames->setObjectName("OnlyPutFramesInMPD");
    onlyFrames->setChecked(settings.onlyFramesInMPD);
    rotate = new QCheckBox(T("RotateToCameraView", "Rotate to the camera view"), this);
    rotate->setObjectName("RotateToCameraView");
    rotate->setChecked(settings.rotateToCam);
    range = RangeCombo(this, settings.exportRange);
    // The order must follow TLDrawLocationFilter, since Store casts the index back.
    filter = Combo(this,
                   {{"All", "All"},
                    {"NonOfficialLibraryOnly", "Not in the official library"},
                    {"NonLibraryOnly", "Not in a library"},
                    {"NonSourceOnly", "Outside every search folder"}},
                   static_cast<int>(settings.filter));
    filter->setObjectName("LDrawFileCopy");
    overwrite = OverwriteCombo(this, settings.overwriteMode);
    form->addRow(createMpd);
    form->addRow(onlyFrames);
    form->addRow(rotate);
    form->addRow(T("ExportRange", "Export range"), range);
    form->addRow(T("Directory", "Folder"), PathField(this, dir, settings.dir, "Directory", true));
    prefix = new QLineEdit(QString::fromStdString(settings.prefix), this);
    prefix->setObjectName("FramePrefix");
    form->addRow(T("FramePrefix", "Frame prefix"), prefix);
    mpdName = new QLineEdit(QString::fromStdString(settings.mpdName), this);
    mpdName->setObjectName("MPDFileName");
    form->addRow(T("MPDFileName", "MPD file name"), mpdName);
    form->addRow(T("LDrawFileCopy", "LDraw files to copy"), filter);
    form->addRow(T("OverwriteMode", "Overwrite mode"), overwrite);
    // The frames-only option and the MPD name apply only to an MPD, so they follow the Create MPD
    // box; the call right after the connect sets the initial state.
    auto enable = [this] {
        onlyFrames->setEnabled(createMpd->isChecked());
        mpdName->setEnabled(createMpd->isChecked());
    };
    connect(createMpd, &QCheckBox::toggled, this, enable);
    enable();
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(OkCancel(this));
}

void TfrmExportLDR::Store() {
    settings_.doMPD = createMpd->isChecked();
    settings_.onlyFramesInMPD = onlyFrames->isChecked();
    settings_.rotateToCam = rotate->isChecked();
    settings_.exportRange = static_cast<TExportRange>(range->currentIndex());
    settings_.dir = dir->text().toStdString();
    settings_.prefix = prefix->text().toStdString();
    settings_.mpdName = mpdName->text().toStdString();
    settings_.filter = static_cast<TLDrawLocationFilter>(filter->currentIndex());
    settings_.overwriteMode = static_cast<TOverwriteMode>(overwrite->currentIndex());
}

void TfrmExportLDR::accept() {
    Store();
    // Stores first so run_ gets the entered values; if run_ is empty or returns false the dialog
    // stays open. QDialog::accept then goes through done, which stores once more.
    if (run_ && run_(settings_)) QDialog::accept();
}

void TfrmExportLDR::done(int result) {
    Store(); // the monitor keeps what was entered, also after Cancel
    QDialog::done(result);
}

// ---- GIF, BMP, video
// ----------------------------------------------------------------------------------------

TfrmFrameBufferExport::TfrmFrameBufferExport(TKind kind, ex::TGifExportSettings& gif,
                                             ex::TBmpExportSettings& bmp, std::string& videoFile, TRun run,
                                             QWidget* parent)
    : QDialog(parent), kind_(kind), gif_(gif), bmp_(bmp), videoFile_(videoFile), run_(std::move(run)) {
    setObjectName("frmFrameBufferExport");
    auto* form = new QFormLayout;
    // BMP uses its own settings; GIF and video share the GIF settings' range and overwrite
    // question, and differ only in which file name they edit.
    if (kind == TKind::Bmp) {
        setWindowTitle(T("FrameBufferBMPExport", "BMP export"));
        range = RangeCombo(this, bmp.exportRange);
        form->addRow(T("ExportRange", "Export range"), range);
        form->addRow(T("Directory", "Folder"), PathField(this, dir, bmp.dir, "Directory", true));
        prefix = new QLineEdit(QString::fromStdString(bmp.prefix), this);
        prefix->setObjectName("FramePrefix");
        form->addRow(T("FramePrefix", "Frame prefix"), prefix);
        overwrite = OverwriteCombo(this, bmp.overwriteMode);
        form->addRow(T("OverwriteMode", "Overwrite mode"), overwrite);
    } else {
        setWindowTitle(kind == TKind::Gif ? T("FrameBufferGIFExport", "GIF export")
                                          : QString("Video export"));
        range = RangeCombo(this, gif.exportRange);
        form->addRow(T("ExportRange", "Export range"), range);
        form->addRow(T("FileName", "File name"),
                     PathField(this, file, kind == TKind::Gif ? gif.fileName : videoFile, "FileName", false,
                               kind == TKind::Gif ? "gif" : "mp4"));
        // Only GIF gets the Loop box; video has none.
        if (kind == TKind::Gif) {
            loop = new QCheckBox(T("Loop", "Loop"), this);
            loop->setObjectName("Loop");
            loop->setChecked(gif.loop);
            form->addRow(loop);
        }
        askOverwrite = new QCheckBox(T("AskBeforeOverwrite", "Ask before overwriting"), this);
        askOverwrite->setObjectName("AskBeforeOverwrite");
        askOverwrite->setChecked(gif.askOverwrite);
        form->addRow(askOverwrite);
    }
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(OkCancel(this));
}

void TfrmFrameBufferExport::Store() {
    // Only the BMP widgets exist for that kind, so it returns before touching file or
    // askOverwrite.
    if (kind_ == TKind::Bmp) {
        bmp_.exportRange = static_cast<TExportRange>(range->currentIndex());
        bmp_.dir = dir->text().toStdString();
        bmp_.prefix = prefix->text().toStdString();
        bmp_.overwriteMode = static_cast<TOverwriteMode>(overwrite->currentIndex());
        return;
    }
    gif_.exportRange = static_cast<TExportRange>(range->currentIndex());
    (kind_ == TKind::Gif ? gif_.fileName : videoFile_) = file->text().toStdString();
    // The loop setting is written only when a Loop box exists.
    if (loop) gif_.loop = loop->isChecked();
    gif_.askOverwrite = askOverwrite->isChecked();
}

void TfrmFrameBufferExport::accept() {
    Store();
    // The callback takes no arguments: the settings it needs are the ones Store has just written
    // through the references.
    if (run_ && run_()) QDialog::accept();
}

void TfrmFrameBufferExport::done(int result) {
    // Runs for Cancel too, so the entered values are kept either way.
    Store();
    QDialog::done(result);
}

} // namespace qv
