/*
 * Builds the editing window of a free-hand action: a toolbar of commands, a TFreehandSamplesPanel
 * on the action's sample store, and a status line. RegisterFreeHandActionWindow creates it for
 * objects that are TFreeHandAniAction. The action is reached through the action_ handle, whose
 * Get() turns null once the action is gone, and every operation first fetches Action() and does
 * nothing without one. The panel's signals flow back here: store changes mark the action changed
 * through Edited, and these changes, like zoom and scroll changes, are copied into the attached
 * window state and refresh the commands and the status. The generators, the text editor and file
 * loading ask their parameters through TFreeHandParamsDialog or the file browser, edit the store,
 * and then call Edited.
 */
#include "ui/anim/freehand_window.h"

#include "anim/freehand_action.h"
#include "anim/freehand_window_state.h"
#include "anim/gen_formulas.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "ui/anim/freehand_panel.h"
#include "ui/browser/file_browser.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <random>

namespace qv {

namespace {

constexpr const char* kFrameClass = "TFrmeFreeHandAniActionWindow";

QString Text(int key) {
    return ToQt(KeyText(key));
}

// Texts without a message key of their own: looked up by name, with their English text.
QString Text(const char* key, const char* english) {
    return ToQt(TextOfKeyOr(key, english));
}

void Notice(const std::string& text) {
    // Without a platform dialog, the notice is dropped silently.
    if (IMessageDialog* dialog = Platform().dialog)
        dialog->Show(KeyText(mkAniActFreeHand), text, Buttons({TMsgButton::Ok}));
}

TBrowseRequest SamplesBrowse(QWidget* owner, int titleKey, bool save) {
    TBrowseRequest r;
    r.owner = owner;
    r.title = KeyText(titleKey);
    r.setting = "freeHand";
    r.extensions = {"txt"};
    // Only saving asks before overwriting a file. Loading and saving share the same browse setting
    // and extension.
    if (save) r.askOverwrite = true, r.mode = TBrowseMode::SaveFile;
    return r;
}

} // namespace

void RegisterFreeHandActionWindow() {
    // For any object that is not a free-hand action the factory returns null.
    RegisterWindowFrameClass(kFrameClass, [](TQVXObject& object, TWindow&) -> QWidget* {
        auto* action = dynamic_cast<TFreeHandAniAction*>(&object);
        return action ? new TFrmeFreeHandAniActionWindow(*action) : nullptr;
    });
}

// ---- The generators' form ---------------------------------------------------------------------------------

TFreeHandParamsDialog::TFreeHandParamsDialog(QWidget* parent, const QString& title) : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    // The form layout is item 0 of the vertical layout. AddNumber and AddChoice reach it by that
    // index, so nothing may be inserted before it.
    layout->addLayout(new QFormLayout);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("buttons");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TFreeHandParamsDialog::AddNumber(const char* name, const QString& caption, double min, double max,
                                      int decimals, double value) {
    auto* box = new QDoubleSpinBox(this);
    // The object name is the key that Number looks the box up by, through findChild.
    box->setObjectName(name);
    // Decimals are set first and the range before the value. Otherwise the range and the value
    // would be rounded or clamped to the spin box's defaults of two decimals and 0..99.99.
    box->setDecimals(decimals);
    box->setRange(min, max);
    box->setValue(value);
    static_cast<QFormLayout*>(layout()->itemAt(0)->layout())->addRow(caption, box);
}

void TFreeHandParamsDialog::AddChoice(const char* name, const QString& caption, const QStringList& items,
                                      int index) {
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->addItems(items);
    box->setCurrentIndex(index);
    static_cast<QFormLayout*>(layout()->itemAt(0)->layout())->addRow(caption, box);
}

double TFreeHandParamsDialog::Number(const char* name) const {
    auto* box = findChild<QDoubleSpinBox*>(name);
    // An unknown name yields 0, and Choice likewise yields -1.
    return box ? box->value() : 0.0;
}

int TFreeHandParamsDialog::Choice(const char* name) const {
    auto* box = findChild<QComboBox*>(name);
    return box ? box->currentIndex() : -1;
}

// ---- The window -------------------------------------------------------------------------------------------

TFrmeFreeHandAniActionWindow::TFrmeFreeHandAniActionWindow(TFreeHandAniAction& action, QWidget* parent)
    : QWidget(parent), action_(&action) {
    setObjectName("frmeFreeHandAniActionWindow");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("freeHandToolBar");
    bar->setIconSize(QSize(24, 24));
    layout->addWidget(bar);
    panel_ = new TFreehandSamplesPanel(this);
    panel_->setObjectName("freeHandPanel");
    layout->addWidget(panel_, 1);
    status_ = new QLabel(this);
    status_->setObjectName("freeHandStatus");
    status_->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(status_);

    BuildCommands();
    // Each string lists one group of commands separated by '|'. The groups are set apart by
    // separators, and the names must match those created in BuildCommands.
    for (const char* group :
         {"actFHMouseSampling", "actFHZoomSel|actFHZoomHorIn|actFHZoomHorOut|actFHZoomVerIn|actFHZoomVerOut",
          "actFHSelAll|actFHSelVisible|actFHSelClear|actFHSelDel|actFHSelIns"}) {
        for (const QString& name : QString(group).split('|'))
            bar->addAction(commands_[name.toStdString()]);
        bar->addSeparator();
    }
    auto* generate = new QToolButton(bar);
    generate->setObjectName("freeHandGenerate");
    generate->setText(Text(mkGenerate));
    generate->setIcon(CommandIcon("RC_24_FREEHANDAAGENFREQ"));
    generate->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    generate->setPopupMode(QToolButton::InstantPopup);
    // generateMenu_ is created in BuildCommands, which therefore has to run before this point.
    generate->setMenu(generateMenu_);
    bar->addWidget(generate);
    bar->addSeparator();
    bar->addAction(commands_["actFHLoad"]);
    bar->addAction(commands_["actFHSave"]);

    // The lambda holds a copy of the handle. The panel asks it at each event and drops the store
    // once the action is gone.
    panel_->SetStore(&action.Samples(), [handle = action_] { return handle.Get() != nullptr; });
    panel_->SetDuration(action.Gen().duration);
    connect(panel_, &TFreehandSamplesPanel::StoreChanged, this, [this](unsigned flags) {
        // Drawn samples and the dragged rest line play at once; the selection only changes the commands.
        if (flags & (fhcSamples | fhcRest | fhcCount)) Edited();
        StoreState();
        UpdateActions();
    });
    connect(panel_, &TFreehandSamplesPanel::ZoomChanged, this, [this] {
        StoreState();
        UpdateActions();
    });
    connect(panel_, &TFreehandSamplesPanel::MouseAt, this, [this](int index, double value) {
        mouseIndex_ = index;
        mouseValue_ = value;
        UpdateStatus();
    });
    connect(panel_, &TFreehandSamplesPanel::InsertRequested, this, [this] { AskInsert(); });
    for (QScrollBar* b : {panel_->HorizontalBar(), panel_->VerticalBar()})
        connect(b, &QScrollBar::valueChanged, this, [this] { StoreState(); });
    // Focus given to the window goes to the panel, so the keys reach its handler.
    setFocusProxy(panel_);
    UpdateActions();
}

TFrmeFreeHandAniActionWindow::~TFrmeFreeHandAniActionWindow() = default;

TFreeHandAniAction* TFrmeFreeHandAniActionWindow::Action() const {
    return action_.As<TFreeHandAniAction>();
}

QAction* TFrmeFreeHandAniActionWindow::NewCommand(const char* name, const QString& caption,
                                                  const QString& hint, const char* icon, bool checkable) {
    auto* a = new QAction(this);
    a->setObjectName(name);
    a->setText(caption);
    // The hint serves as both tool tip and status tip. UpdateActions later replaces the tool tips
    // of the commands it manages.
    if (!hint.isEmpty()) a->setToolTip(hint), a->setStatusTip(hint);
    if (icon) a->setIcon(CommandIcon(icon));
    a->setCheckable(checkable);
    // commands_ holds the actions by name. Later lookups through commands_[name] expect the name
    // to have been created here.
    commands_[name] = a;
    return a;
}

QAction* TFrmeFreeHandAniActionWindow::Command(const std::string& name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : it->second;
}

void TFrmeFreeHandAniActionWindow::BuildCommands() {
    connect(NewCommand("actFHMouseSampling", Text(mkMouseReSamples), Text(mkMouseReSamplesHint),
                       "RC_24_FREEHANDAAMOUSEMODE", true),
            &QAction::toggled, this, [this](bool on) {
                panel_->SetMouseSampling(on);
                // The sampling mode is part of the stored window state.
                StoreState();
            });
    connect(NewCommand("actFHZoomSel", Text("FreeHandZoomSelection", "Zoom to Selection"), {},
                       "RC_24_FREEHANDAAZOOM"),
            &QAction::triggered, this, [this] { panel_->ZoomToSelection(); });
    // Each zoom command steps one axis by 0.5, inwards or outwards.
    const struct {
        const char *name, *key, *english, *icon;
        double vertical, horizontal;
    } zooms[] = {
        {"actFHZoomHorIn", "FreeHandZoomHorIn", "Zoom In Horizontally", "RC_24_FREEHANDAAZOOMHORIN", 0, 0.5},
        {"actFHZoomHorOut", "FreeHandZoomHorOut", "Zoom Out Horizontally", "RC_24_FREEHANDAAZOOMHOROUT", 0,
         -0.5},
        {"actFHZoomVerIn", "FreeHandZoomVerIn", "Zoom In Vertically", "RC_24_FREEHANDAAZOOMVERIN", 0.5, 0},
        {"actFHZoomVerOut", "FreeHandZoomVerOut", "Zoom Out Vertically", "RC_24_FREEHANDAAZOOMVEROUT", -0.5,
         0},
    };
    for (const auto& z : zooms) {
        const QString caption = Text(z.key, z.english);
        connect(NewCommand(z.name, caption, caption, z.icon), &QAction::triggered, this,
                [this, z] { panel_->SetZoom(panel_->ZoomH() + z.vertical, panel_->ZoomW() + z.horizontal); });
    }
    connect(NewCommand("actFHSelAll", Text(mkSelectAll), {}, nullptr), &QAction::triggered, this, [this] {
        // Select All spans index 0 to LastIndex.
        if (TFreeHandAniAction* a = Action()) a->Samples().Select(0, a->Samples().LastIndex());
    });
    connect(NewCommand("actFHSelVisible", Text("FreeHandSelectVisible", "Select Visible"),
                       Text("FreeHandSelectVisibleHint", "Select the samples shown in the plot."), nullptr),
            &QAction::triggered, this, [this] { panel_->SelectVisible(); });
    connect(NewCommand("actFHSelClear", Text(mkClearSelection), {}, "RC_24_FREEHANDAASELCLEAR"),
            &QAction::triggered, this, [this] {
                if (TFreeHandAniAction* a = Action()) a->Samples().ClearSelection();
            });
    connect(NewCommand("actFHSelDel", Text(mkDeleteSelection), {}, "RC_24_FREEHANDAASELDEL"),
            &QAction::triggered, this, [this] {
                if (TFreeHandAniAction* a = Action(); a && a->Samples().HasSelection()) {
                    a->Samples().DeleteSelection();
                    Edited();
                }
            });
    connect(NewCommand("actFHSelIns", Text(mkInsertSilence), {}, "RC_24_FREEHANDAASELINS"),
            &QAction::triggered, this, [this] { AskInsert(); });

    generateMenu_ = new QMenu(this);
    generateMenu_->setObjectName("freeHandGenerateMenu");
    connect(NewCommand("actFHFill", Text("FreeHandFillValue", "Fill with Value..."), {}, nullptr),
            &QAction::triggered, this, [this] { AskFill(); });
    connect(NewCommand("actFHGenSil", Text(mkGenerateSilence), {}, "RC_24_FREEHANDAAGENSIL"),
            &QAction::triggered, this, [this] {
                // Silence fills the range with the store's rest value.
                if (TFreeHandAniAction* a = Action()) FillRange(a->Samples().Rest());
            });
    connect(NewCommand("actFHGenNoise", Text(mkGenerateNoise), {}, "RC_24_FREEHANDAAGENNOISE"),
            &QAction::triggered, this, [this] { AskNoise(); });
    connect(NewCommand("actFHGenFreq", Text(mkGenerateFrequency), {}, "RC_24_FREEHANDAAGENFREQ"),
            &QAction::triggered, this, [this] { AskWave(); });
    connect(NewCommand("actFHText", Text("FreeHandEditText", "Edit as Text..."), {}, nullptr),
            &QAction::triggered, this, [this] { AskText(); });
    for (const char* name : {"actFHFill", "actFHGenSil", "actFHGenNoise", "actFHGenFreq", "actFHText"})
        generateMenu_->addAction(commands_[name]);
    connect(NewCommand("actFHLoad", Text(mkLoadFreeHandSamples), {}, "RC_24_FREEHANDAALOAD"),
            &QAction::triggered, this, [this] { AskLoad(); });
    connect(NewCommand("actFHSave", Text(mkSaveFreeHandSamples), {}, "RC_24_FREEHANDAASAVE"),
            &QAction::triggered, this, [this] { AskSave(); });
}

// Commands that cannot act say why in their hint.
void TFrmeFreeHandAniActionWindow::UpdateActions() {
    TFreeHandAniAction* action = Action();
    const TFreeHandSamples* store = action ? &action->Samples() : nullptr;
    const bool selection = store && store->HasSelection();
    // An insertion needs a place, meaning exactly one of the two selection ends is set. This is
    // the same test AskInsert makes.
    const bool place = store && (store->SelFirst() >= 0) != (store->SelLast() >= 0);
    const QString needSelection =
        Text("FreeHandNeedSelectionHint",
             "Select samples first: drag across the plot (with drawing switched off).");
    auto enable = [&](const char* name, bool on, const QString& why, const QString& hint) {
        QAction* a = commands_[name];
        a->setEnabled(on);
        // A disabled command shows why it cannot act, and an enabled one shows its usual hint.
        a->setToolTip(on ? hint : why);
    };
    enable("actFHZoomSel", selection, needSelection, Text("FreeHandZoomSelection", "Zoom to Selection"));
    enable("actFHSelDel", selection, needSelection, Text(mkDeleteSelection));
    enable("actFHSelClear", store && (store->SelFirst() >= 0 || store->SelLast() >= 0),
           Text(mkFreeHandActionWindowNoSelectionStatus), Text(mkClearSelection));
    enable("actFHSelIns", place,
           Text("FreeHandNeedPlaceHint",
                "Click the plot once (with drawing switched off) to mark where the rest values go."),
           Text(mkInsertSilence));
    const TFreeHandView& view = panel_->View();
    enable("actFHZoomHorIn", store && panel_->ZoomW() < view.MaxZoomW(),
           Text("FreeHandZoomLimitHint", "The samples are already as far apart as they can be."),
           Text("FreeHandZoomHorIn", "Zoom In Horizontally"));
    enable("actFHZoomHorOut", store && panel_->ZoomW() > 1,
           Text("FreeHandZoomAllHint", "The whole curve is shown."),
           Text("FreeHandZoomHorOut", "Zoom Out Horizontally"));
    enable("actFHZoomVerIn", store && panel_->ZoomH() < view.MaxZoomH(),
           Text("FreeHandZoomLimitHint", "The samples are already as far apart as they can be."),
           Text("FreeHandZoomVerIn", "Zoom In Vertically"));
    enable("actFHZoomVerOut", store && panel_->ZoomH() > 1,
           Text("FreeHandZoomAllHint", "The whole curve is shown."),
           Text("FreeHandZoomVerOut", "Zoom Out Vertically"));
    // These commands need nothing but a store.
    for (const char* name : {"actFHSelAll", "actFHSelVisible", "actFHFill", "actFHGenSil", "actFHGenNoise",
                             "actFHGenFreq", "actFHText", "actFHLoad", "actFHSave", "actFHMouseSampling"})
        commands_[name]->setEnabled(store != nullptr);
    {
        // The blocker keeps setChecked from firing toggled, which would call SetMouseSampling and
        // StoreState again.
        const QSignalBlocker block(commands_["actFHMouseSampling"]);
        commands_["actFHMouseSampling"]->setChecked(panel_->MouseSampling());
    }
    UpdateStatus();
}

void TFrmeFreeHandAniActionWindow::UpdateStatus() {
    TFreeHandAniAction* action = Action();
    if (!action) {
        status_->clear();
        return;
    }
    const TFreeHandSamples& store = action->Samples();
    const int32_t n = store.SegmentCount(), d = action->Gen().duration;
    // For example, zooms of 1.5 and 2 read "<zoom text>: 1.50 x 2.00", horizontal first.
    QString line = QString("%1: %2 x %3")
                       .arg(Text(mkFreeHandActionWindowZoomStatus))
                       .arg(panel_->ZoomW(), 0, 'f', 2)
                       .arg(panel_->ZoomH(), 0, 'f', 2);
    if (store.HasSelection())
        line += QString("   %1: %2..%3 (%4..%5 ms)")
                    .arg(Text(mkFreeHandActionWindowSelectionStatus))
                    .arg(store.SelFirst())
                    .arg(store.SelLast())
                    .arg(TFreeHandView::TimeOf(store.SelFirst(), n, d))
                    .arg(TFreeHandView::TimeOf(store.SelLast(), n, d));
    else if (const int32_t at = std::max(store.SelFirst(), store.SelLast()); at >= 0)
        line += QString("   %1: %2 (%3 ms)")
                    .arg(Text(mkFreeHandActionWindowSelectedStatus))
                    .arg(at)
                    .arg(TFreeHandView::TimeOf(at, n, d));
    else
        line += "   " + Text(mkFreeHandActionWindowNoSelectionStatus);
    // A mouse index outside 0..n adds nothing to the line.
    if (mouseIndex_ >= 0 && mouseIndex_ <= n)
        line += QString("   %1: %2 (%3 ms) = %4")
                    .arg(Text(mkFreeHandActionWindowCurrentSampleStatus))
                    .arg(mouseIndex_)
                    .arg(TFreeHandView::TimeOf(mouseIndex_, n, d))
                    .arg(mouseValue_, 0, 'f', 4);
    status_->setText(line);
}

void TFrmeFreeHandAniActionWindow::Edited() {
    // While Changed runs, refreshing_ is set, so any call that reaches this method again in that
    // time does nothing.
    if (TFreeHandAniAction* action = Action(); action && !refreshing_) {
        refreshing_ = true;
        action->Changed(false, false);
        refreshing_ = false;
    }
}

void TFrmeFreeHandAniActionWindow::StoreState() {
    TFreeHandAniAction* action = Action();
    // Nothing is recorded until a state is attached and while the action is gone.
    if (!state_ || !action) return;
    state_->mouseSampling = panel_->MouseSampling();
    state_->zoomW = panel_->ZoomW();
    state_->zoomH = panel_->ZoomH();
    state_->ofsX = panel_->ScrollPosX();
    state_->ofsY = panel_->ScrollPosY();
    state_->selStart = action->Samples().SelFirst();
    state_->selEnd = action->Samples().SelLast();
}

void TFrmeFreeHandAniActionWindow::StateAttached(TQVXWindowState& state) {
    auto* stored = dynamic_cast<TFreeHandWindowState*>(&state);
    if (!stored) return;
    // Every setting taken reports back: the state is attached once all are taken.
    state_ = nullptr;
    const bool sampling = stored->mouseSampling;
    const double zoomW = stored->zoomW, zoomH = stored->zoomH;
    const int32_t ofsX = stored->ofsX, ofsY = stored->ofsY, selStart = stored->selStart,
                  selEnd = stored->selEnd;
    panel_->SetMouseSampling(sampling);
    // SetZoom takes the vertical factor first, hence zoomH before zoomW. The zoom comes before the
    // scroll position, since SetZoom moves the offsets to keep the middle in place.
    panel_->SetZoom(zoomH, zoomW);
    if (TFreeHandAniAction* action = Action()) action->Samples().Select(selStart, selEnd);
    panel_->SetScrollPos(ofsX, ofsY);
    // Once attached, the state is written back with the values as the panel clamped them.
    state_ = stored;
    StoreState();
    UpdateActions();
}

void TFrmeFreeHandAniActionWindow::RefreshContent() {
    TFreeHandAniAction* action = Action();
    if (!action) {
        panel_->SetStore(nullptr);
    } else {
        // The store is replaced only when it differs, so the same store keeps its callback and
        // view.
        if (panel_->Store() != &action->Samples())
            panel_->SetStore(&action->Samples(), [handle = action_] { return handle.Get() != nullptr; });
        if (panel_->Duration() != action->Gen().duration) panel_->SetDuration(action->Gen().duration);
        panel_->update();
    }
    UpdateActions();
}

void TFrmeFreeHandAniActionWindow::Notify(int) {
    RefreshContent();
}

// ---- Operations -------------------------------------------------------------------------------------------

void TFrmeFreeHandAniActionWindow::FillRange(double value) {
    // The comma operator runs the fill and then Edited, both only when there is an action.
    if (TFreeHandAniAction* a = Action()) a->Samples().FillRange(value), Edited();
}

void TFrmeFreeHandAniActionWindow::InsertAtSelection(int count, double value) {
    if (TFreeHandAniAction* a = Action()) a->Samples().InsertAtSelection(count, value), Edited();
}

void TFrmeFreeHandAniActionWindow::RandomWalk(int stepLength, double low, double high) {
    TFreeHandAniAction* a = Action();
    if (!a) return;
    // Each call seeds a fresh generator from random_device, so repeated noise differs.
    std::mt19937 random{std::random_device{}()};
    a->Samples().RandomWalk(stepLength, low, high, random);
    Edited();
}

void TFrmeFreeHandAniActionWindow::FillWave(int kind, double timePerSample, double phaseDegrees,
                                            double ampOffset, double amplitude, double frequency) {
    if (TFreeHandAniAction* a = Action()) {
        a->Samples().FillWave(static_cast<uint8_t>(kind), timePerSample, phaseDegrees, ampOffset, amplitude,
                              frequency);
        Edited();
    }
}

QString TFrmeFreeHandAniActionWindow::SamplesText(bool selectionOnly) const {
    TFreeHandAniAction* a = Action();
    return a ? QString::fromStdString(a->Samples().ToText(0, selectionOnly, TFreeHandSamples::kFileLineWidth))
             : QString();
}

bool TFrmeFreeHandAniActionWindow::SetSamplesText(const QString& text, bool selectionOnly) {
    TFreeHandAniAction* a = Action();
    // A negative result from FromText means the text was not taken. The action is then not marked
    // changed.
    if (!a || a->Samples().FromText(text.toStdString(), selectionOnly) < 0) return false;
    Edited();
    return true;
}

bool TFrmeFreeHandAniActionWindow::LoadSamples(const std::string& path) {
    TFreeHandAniAction* a = Action();
    std::string error;
    if (!a) return false;
    // A failed load shows the error text and leaves the action unmarked.
    if (!a->Samples().LoadFromFile(path, &error)) {
        Notice(error);
        return false;
    }
    Edited();
    return true;
}

bool TFrmeFreeHandAniActionWindow::SaveSamples(const std::string& path) {
    TFreeHandAniAction* a = Action();
    std::string error;
    if (!a) return false;
    if (!a->Samples().SaveToFile(path, &error)) {
        Notice(error);
        return false;
    }
    return true;
}

// ---- Dialogs ----------------------------------------------------------------------------------------------

void TFrmeFreeHandAniActionWindow::AskFill() {
    TFreeHandAniAction* a = Action();
    if (!a) return;
    const TFreeHandSamples& s = a->Samples();
    TFreeHandParamsDialog d(this, Text("FreeHandFillValue", "Fill with Value..."));
    // The value is limited to the store's minimum..maximum and starts at the rest value, with 4
    // decimals.
    d.AddNumber("value", Text(mkValue), s.Min(), s.Max(), 4, s.Rest());
    if (d.exec() == QDialog::Accepted) FillRange(d.Number("value"));
}

void TFrmeFreeHandAniActionWindow::AskInsert() {
    TFreeHandAniAction* a = Action();
    if (!a) return;
    const TFreeHandSamples& s = a->Samples();
    // Neither end set, or both set, is not a single place, so a notice explains how to mark one.
    if ((s.SelFirst() >= 0) == (s.SelLast() >= 0)) {
        Notice(Text("FreeHandNeedPlaceHint",
                    "Click the plot once (with drawing switched off) to mark where the rest values go.")
                   .toStdString());
        return;
    }
    TFreeHandParamsDialog d(this, Text(mkInsertSilence));
    // The count ranges from 1 to the segment count, as a whole number.
    d.AddNumber("count", Text(mkNumberOfSamples), 1, s.SegmentCount(), 0, 1);
    d.AddNumber("value", Text(mkValue), s.Min(), s.Max(), 4, s.Rest());
    if (d.exec() == QDialog::Accepted)
        InsertAtSelection(static_cast<int>(d.Number("count")), d.Number("value"));
}

void TFrmeFreeHandAniActionWindow::AskNoise() {
    TFreeHandAniAction* a = Action();
    if (!a) return;
    const TFreeHandSamples& s = a->Samples();
    TFreeHandParamsDialog d(this, Text(mkGenerateNoise));
    // The default step is a tenth of the segment count, but at least 1. For example, 50 segments
    // give 5 and 5 segments give 1.
    d.AddNumber("step", Text("FreeHandNoiseStep", "Samples per Step"), 1, s.SegmentCount() + 1, 0,
                std::max(1, s.SegmentCount() / 10));
    d.AddNumber("low", Text(mkMin), s.Min(), s.Max(), 4, s.Min());
    d.AddNumber("high", Text(mkMax), s.Min(), s.Max(), 4, s.Max());
    if (d.exec() == QDialog::Accepted)
        RandomWalk(static_cast<int>(d.Number("step")), d.Number("low"), d.Number("high"));
}

void TFrmeFreeHandAniActionWindow::AskWave() {
    TFreeHandAniAction* a = Action();
    if (!a) return;
    const TFreeHandSamples& s = a->Samples();
    TFreeHandParamsDialog d(this, Text(mkGenerateFrequency));
    QStringList kinds;
    for (int k = 0; k < kWaveKindCount; ++k)
        kinds << Text(WaveKindCaptionKey(k));
    d.AddChoice("kind", Text(mkFreqKind), kinds, wkSin);
    // The default time per sample is the duration spread over the segments. For example, 500 ms
    // over 100 segments gives 5 ms. max guards against zero segments.
    const double perSample = double(a->Gen().duration) / std::max(1, s.SegmentCount());
    d.AddNumber("timePerSample", Text("FreeHandTimePerSample", "Time per Sample (ms)"), 0.001, 1e6, 3,
                perSample);
    d.AddNumber("phase", Text("FreeHandPhase", "Phase Offset (degrees)"), -360, 360, 2, 0);
    // By default the wave is centred between the minimum and the maximum, with an amplitude
    // reaching both.
    d.AddNumber("ampOffset", Text(mkAmpOfs), -99999, 99999, 4, (s.Min() + s.Max()) / 2);
    d.AddNumber("amplitude", Text(mkAmp), 0, 99999, 4, (s.Max() - s.Min()) / 2);
    d.AddNumber("frequency", Text(mkFreq), 0.001, 1000, 3, 1);
    if (d.exec() == QDialog::Accepted)
        FillWave(d.Choice("kind"), d.Number("timePerSample"), d.Number("phase"), d.Number("ampOffset"),
                 d.Number("amplitude"), d.Number("frequency"));
}

void TFrmeFreeHandAniActionWindow::AskText() {
    TFreeHandAniAction* a = Action();
    if (!a) return;
    const bool selection = a->Samples().HasSelection();
    QDialog d(this);
    d.setWindowTitle(Text("FreeHandEditText", "Edit as Text..."));
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(
        new QLabel(selection ? Text("FreeHandTextSelection", "The selected samples, separated by commas:")
                             : Text("FreeHandTextAll", "All samples, separated by commas:"),
                   &d));
    // With a selection, only the selected samples are edited; otherwise all samples are.
    auto* edit = new QPlainTextEdit(SamplesText(selection), &d);
    edit->setObjectName("samplesText");
    edit->setFont(QFont("Monospace"));
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    buttons->setObjectName("buttons");
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // OK closes the dialog only when the text is taken. Otherwise a notice appears and the dialog
    // stays open for correction. The by-reference captures stay valid because exec blocks until it
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, &d, [&] {
        if (SetSamplesText(edit->toPlainText(), selection))
            d.accept();
        else
            Notice(Text(mkInvalidValue).toStdString());
    });
    layout->addWidget(buttons);
    d.resize(700, 400);
    d.exec();
}

void TFrmeFreeHandAniActionWindow::AskLoad() {
    TBrowseRequest r = SamplesBrowse(this, mkLoadFreeHandSamples, false);
    // Nothing happens when the browser is cancelled. Load errors are shown by LoadSamples.
    if (BrowseFiles(r)) LoadSamples(r.folder + r.fileName);
}

void TFrmeFreeHandAniActionWindow::AskSave() {
    TBrowseRequest r = SamplesBrowse(this, mkSaveFreeHandSamples, true);
    if (BrowseFiles(r)) SaveSamples(r.folder + WithDefaultExtension(r.fileName, r.extensions));
}

} // namespace qv
