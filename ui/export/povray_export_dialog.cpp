/*
 * Shows the monitor's POV-Ray options on tabbed pages, all bound to one options record owned by
 * the caller. Show loads every page from that record, and Save writes the widgets back into it.
 * accept saves, clamps, reloads, expands the path macros into a separate copy, checks the copy,
 * and only then hands it to the run, closing when the run reports success. done saves once more,
 * so the record holds what the pages show however the dialog closes.
 */
#include "ui/export/povray_export_dialog.h"

#include "anim/output_path.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "model/object_data.h"
#include "ui/common/qt_platform.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv {

using namespace exporter;

TfrmPOVRayExport::TfrmPOVRayExport(TPovrayOptions& options, const TPovrayOptions& defaults,
                                   const TPovPageContext& context, TRun run, QWidget* parent)
    : QDialog(parent), options_(options), defaults_(defaults), context_(context), run_(std::move(run)) {
    setObjectName("frmPOVRayExport");
    setWindowTitle(ToQt(KeyText(mkPOVRayExport)));
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("tabPages");
    // Set before the pages are built, because the launch page's constructor reads it to decide
    // whether a missing POV-Ray disables Launch.
    context_.exportRun = true;
    // The pages get options_, which refers to the caller's record, so their save closures write
    // straight into it.
    pages_ = NewPovrayPages(options_, context_, tabs_);
    for (TPovOptionsPage* page : pages_)
        tabs_->addTab(page, ToQt(KeyText(page->CaptionKey())));
    tabs_->setCurrentIndex(0);
    layout->addWidget(tabs_, 1);
    auto* row = new QHBoxLayout();
    default_ = new QPushButton(ToQt(KeyText(mkDefault)), this);
    default_->setObjectName("btnDefault");
    default_->setAutoDefault(false);
    row->addWidget(default_);
    row->addStretch();
    ok_ = new QPushButton(ToQt(KeyText(mkOk)), this);
    ok_->setObjectName("btnOk");
    ok_->setDefault(true);
    cancel_ = new QPushButton(ToQt(KeyText(mkCancel)), this);
    cancel_->setObjectName("btnCancel");
    cancel_->setAutoDefault(false);
    row->addWidget(ok_);
    row->addWidget(cancel_);
    layout->addLayout(row);
    connect(ok_, &QPushButton::clicked, this, &TfrmPOVRayExport::accept);
    connect(cancel_, &QPushButton::clicked, this, &TfrmPOVRayExport::reject);
    connect(default_, &QPushButton::clicked, this, [this] {
        // The settings' options, shown; the run's choice of cluster is not an option and stays.
        options_ = defaults_;
        Show();
    });
    // Loads every page once, so the widgets show the record before the dialog appears.
    Show();
    resize(620, 560);
}

QPushButton* TfrmPOVRayExport::Button(const char* name) const {
    const std::string n = name;
    return n == "Ok" ? ok_ : n == "Cancel" ? cancel_ : n == "Default" ? default_ : nullptr;
}

void TfrmPOVRayExport::Show() {
    for (TPovOptionsPage* page : pages_)
        page->Load();
}

void TfrmPOVRayExport::accept() {
    for (TPovOptionsPage* page : pages_)
        page->Save();
    // Clamped values show before anything else happens.
    ClampOptions(options_);
    Show();
    // The check and the run work on this copy, so options_ keeps its macros unexpanded, as the
    // pages show and store them.
    expanded_ = options_;
    if (context_.names) ExpandPaths(expanded_, *context_.names);
    if (const std::string problem = CheckOptions(expanded_); !problem.empty()) {
        ShowNotice(KeyText(mkMessage), problem);
        // Returning without QDialog::accept keeps the dialog open, so the user can correct the
        // options.
        return;
    }
    auto* launch = PageOf<TPovLaunchPage>();
    // RenderOnSlurm is true only when the Slurm box is both enabled and checked.
    const bool onSlurm = launch && launch->RenderOnSlurm();
    // With no run set, OK just closes. A run that fails or is cancelled returns false and leaves
    // the dialog open.
    if (!run_ || run_(expanded_, onSlurm)) QDialog::accept();
}

// QDialog::accept ends in done, so after OK the pages save twice. The second save writes back the
// same clamped values that accept reloaded.
void TfrmPOVRayExport::done(int result) {
    // The pages are the monitor's options also when the dialog is cancelled.
    for (TPovOptionsPage* page : pages_)
        page->Save();
    QDialog::done(result);
}

} // namespace qv
