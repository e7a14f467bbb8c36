/*
 * Frames a log panel with a toolbar of font-size actions above it and a status line of message
 * counts below it. Each action steps the panel's font by one point. Both the actions and the
 * panel's `LinesChanged` signal go through `UpdateState`, which refreshes the actions' enabled
 * state and the counts.
 */
#include "ui/workspace/log_window.h"

#include "app/key_text.h"
#include "app/log.h"
#include "ui/workspace/log_panel.h"
#include "ui/common/qt_platform.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {

TFrmeLogWindow::TFrmeLogWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(tr("Log"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    actFontInc = bar->addAction(ToQt(TextOfKeyOr("FontSizeEnlargeCap", "Larger font")));
    actFontInc->setToolTip(ToQt(TextOfKeyOr("FontSizeEnlargeHint", "Show the log in a larger font")));
    actFontInc->setShortcut(QKeySequence::ZoomIn);
    actFontDec = bar->addAction(ToQt(TextOfKeyOr("FontSizeReduceCap", "Smaller font")));
    actFontDec->setToolTip(ToQt(TextOfKeyOr("FontSizeReduceHint", "Show the log in a smaller font")));
    actFontDec->setShortcut(QKeySequence::ZoomOut);
    layout->addWidget(bar);
    panel_ = new TLogPanel(this);
    layout->addWidget(panel_, 1);
    status_ = new QLabel(this);
    status_->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(status_);
    // The panel clamps the size anyway, but `UpdateState` disables each action at its limit, so a
    // step past 24 or below 6 cannot be clicked.
    connect(actFontInc, &QAction::triggered, this, [this] { SetFontSize(panel_->FontSize() + 1); });
    connect(actFontDec, &QAction::triggered, this, [this] { SetFontSize(panel_->FontSize() - 1); });
    connect(panel_, &TLogPanel::LinesChanged, this, &TFrmeLogWindow::UpdateState);
    // Fills in the counts and the action states before any new line arrives.
    UpdateState();
}

void TFrmeLogWindow::SetFontSize(int size) {
    panel_->SetFontSize(size);
    UpdateState();
}

QString TFrmeLogWindow::StatusText() const {
    const TLog& log = Logger();
    const int total = static_cast<int>(log.Lines().size());
    // The error and warning totals come from the log's own counters, not from scanning its lines
    // here.
    const int errors = log.ErrorCount(), warnings = log.WarningCount();
    return ToQt(TextOfKeyOr("MsgCntTotal", "Messages") + ": " + std::to_string(total) + ", " +
                TextOfKeyOr("MsgCntError", "Errors") + ": " + std::to_string(errors) + ", " +
                TextOfKeyOr("MsgCntWarning", "Warnings") + ": " + std::to_string(warnings));
}

void TFrmeLogWindow::UpdateState() {
    // At the default size of 8, both actions are enabled. At 24 only the smaller-font action stays
    // on, and at 6 only the larger-font one.
    actFontInc->setEnabled(panel_->FontSize() < TLogPanel::kMaxFontSize);
    actFontDec->setEnabled(panel_->FontSize() > TLogPanel::kMinFontSize);
    status_->setText(StatusText());
}

} // namespace qv
