/*
 * Shows a channel wizard model in a dialog: a grid of element paths and channel names, with
 * buttons and a context menu whose commands each change the model and then redraw the grid. In
 * sequence mode it also shows a group for the new sequence's name, non-stop flag and duration.
 * Every widget edit is written straight into the model and is followed by UpdateEnables, which
 * asks the model which buttons and OK are allowed. The filling_ flag covers the time Fill rewrites
 * the grid, so the grid's own change signals are not fed back into the model. On OK the model
 * creates the sequence or channels, and the Run functions read the result it keeps.
 */
#include "ui/wizards/channel_wizard_dialog.h"

#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/element_chooser.h"
#include "anim/sequences.h"
#include "app/core_settings.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "model/object_data.h"
#include "model/package.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

// Looks up a message key's text and converts it to a QString; every caption of the dialog goes
// through it.
QString Text(int key) {
    return ToQt(KeyText(key));
}

} // namespace

// Sequence mode when `sequences` is non-null, else channel mode on `sequence`. Both objects are
// kept as handles, which Host, CopyFrom and accept later read back with As.
TFrmNewSequenceWizard::TFrmNewSequenceWizard(TSequences* sequences, TSequence* sequence,
                                             IWorkspace* workspace, QWidget* parent)
    : QDialog(parent),
      model_(std::make_unique<TChannelWizardModel>(sequences ? TChannelWizardModel::TMode::Sequence
                                                             : TChannelWizardModel::TMode::Channels)),
      workspace_(workspace) {
    if (sequences) sequences_ = sequences->Handle();
    if (sequence) sequence_ = sequence->Handle();
    const bool sequenceMode = sequences != nullptr;
    setObjectName("newSequenceWizard");
    setWindowTitle(Text(sequenceMode ? mkNewSequenceWizard : mkNewChannelsWizard));
    setWindowIcon(CommandIcon("RC_24_SEQNEWWIZ"));
    auto* layout = new QVBoxLayout(this);

    sequenceGroup_ = new QGroupBox(Text(mkSequence), this);
    auto* form = new QFormLayout(sequenceGroup_);
    name_ = new QLineEdit(sequenceGroup_);
    name_->setObjectName("sequenceName");
    nonStop_ = new QCheckBox(sequenceGroup_);
    nonStop_->setObjectName("nonStop");
    // Checked before the toggled connection further down, so this does not write to the model.
    nonStop_->setChecked(true);
    duration_ = new QSpinBox(sequenceGroup_);
    duration_->setObjectName("duration");
    // From 1 ms up to 86,400,000 ms, which is 24 hours.
    duration_->setRange(1, 86400000);
    duration_->setSingleStep(100);
    duration_->setSuffix(" ms");
    form->addRow(Text(mkName), name_);
    form->addRow(Text(mkNonStop), nonStop_);
    form->addRow(Text(mkDuration), duration_);
    layout->addWidget(sequenceGroup_);
    // The model gets the proposed name and default length first, and the widgets then show them.
    // The change signals are connected only further down, so these set-calls do not write back.
    if (sequences) {
        model_->sequenceName = ProposedSequenceName(*sequences);
        model_->duration = SettingsOf(*sequences).SeqDefLength();
        name_->setText(ToQt(model_->sequenceName));
        duration_->setValue(model_->duration);
    } else {
        // In channel mode the group is hidden, and the model's sequence name keeps whatever value
        // the model starts with.
        sequenceGroup_->hide();
    }

    auto* channels = new QGroupBox(Text(mkChannels), this);
    auto* channelsLayout = new QHBoxLayout(channels);
    // Column 0 holds the element path, which Fill makes read-only; column 1 holds the editable
    // channel name.
    grid_ = new QTableWidget(0, 2, channels);
    grid_->setObjectName("channelRows");
    grid_->setHorizontalHeaderLabels({Text(mkAniElm), Text(mkName)});
    grid_->setColumnWidth(0, 150);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid_->verticalHeader()->setVisible(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Each row is the font height plus 8 pixels.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
    grid_->setMinimumSize(440, 240);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    channelsLayout->addWidget(grid_, 1);
    auto* buttons = new QVBoxLayout;
    // The captions and the handlers are parallel arrays in the same order. Button i gets object
    // name commands[i].first, which Button() later finds, and runs handlers[i], so a new command
    // must go into both at the same index.
    const std::pair<const char*, int> commands[] = {{"add", mkAdd},       {"edit", mkEdit},
                                                    {"delete", mkDelete}, {"up", mkUp},
                                                    {"down", mkDown},     {"copyFrom", mkCopyFrom}};
    void (TFrmNewSequenceWizard::*const handlers[])() = {
        &TFrmNewSequenceWizard::Add, &TFrmNewSequenceWizard::Edit, &TFrmNewSequenceWizard::Delete,
        &TFrmNewSequenceWizard::Up,  &TFrmNewSequenceWizard::Down, &TFrmNewSequenceWizard::CopyFrom};
    for (size_t i = 0; i < std::size(commands); ++i) {
        auto* b = new QPushButton(Text(commands[i].second), channels);
        b->setObjectName(commands[i].first);
        connect(b, &QPushButton::clicked, this, handlers[i]);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    channelsLayout->addLayout(buttons);
    layout->addWidget(channels, 1);

    // The grid's context menu holds the commands that rewrite all channel names at once.
    menu_ = new QMenu(this);
    menu_->setObjectName("nameMenu");
    connect(menu_->addAction(Text(mkRemovePrefix)), &QAction::triggered, this,
            &TFrmNewSequenceWizard::RemovePrefix);
    connect(menu_->addAction(Text(mkSplitWords)), &QAction::triggered, this,
            &TFrmNewSequenceWizard::SplitWords);
    connect(menu_->addAction(Text(mkRemoveSpaces)), &QAction::triggered, this,
            &TFrmNewSequenceWizard::RemoveSpaces);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { menu_->popup(grid_->viewport()->mapToGlobal(p)); });

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    ok_->setText(Text(mkOk));
    box->button(QDialogButtonBox::Cancel)->setText(Text(mkCancel));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &TFrmNewSequenceWizard::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(name_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_->sequenceName = FromQt(t);
        UpdateEnables();
    });
    connect(nonStop_, &QCheckBox::toggled, this, [this](bool on) {
        model_->nonStop = on;
        UpdateEnables();
    });
    connect(duration_, &QSpinBox::valueChanged, this, [this](int v) {
        model_->duration = v;
        UpdateEnables();
    });
    // Only the new row is taken. During Fill the model already holds the current row, so the
    // change is ignored.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (filling_) return;
        model_->SetCurrent(row);
        UpdateEnables();
    });
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // Only name edits reach the model; column 0 items are not editable.
        if (filling_ || column != 1) return;
        model_->SetName(row, FromQt(grid_->item(row, 1)->text()));
        UpdateEnables();
    });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // Double-clicking the element column does the same as the Edit button.
        if (column == 0 && row >= 0) Edit();
    });
    resize(sequenceMode ? 600 : 600, sequenceMode ? 520 : 400);
    // Sets the buttons for the initial, still empty grid.
    UpdateEnables();
}

TFrmNewSequenceWizard::~TFrmNewSequenceWizard() = default;

// Finds a button by the object name it got from the commands table in the constructor.
QPushButton* TFrmNewSequenceWizard::Button(const char* name) const {
    return findChild<QPushButton*>(name);
}

// The animation of the sequence in channel mode, else that of the sequences container; null when
// neither handle yields an object.
IAniElmHost* TFrmNewSequenceWizard::Host() const {
    if (auto* s = sequence_.As<TSequence>()) return s->GetAnimation();
    if (auto* s = sequences_.As<TSequences>()) return s->GetAnimation();
    return nullptr;
}

// The grid shows the rows anew, in one update.
void TFrmNewSequenceWizard::Fill() {
    // setItem emits cellChanged and setCurrentCell emits currentCellChanged. The flag makes both
    // handlers return, so rebuilding the grid never edits the model.
    filling_ = true;
    grid_->setUpdatesEnabled(false);
    // Shrinks or grows the grid to the model. For example, after Delete turns 3 rows into 2, the
    // last row is dropped and rows 0 and 1 get new items.
    grid_->setRowCount(model_->RowCount());
    for (int i = 0; i < model_->RowCount(); ++i) {
        const TChannelWizardRow& r = model_->Rows()[static_cast<size_t>(i)];
        auto* path = new QTableWidgetItem(ToQt(r.path));
        path->setFlags(path->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(i, 0, path);
        grid_->setItem(i, 1, new QTableWidgetItem(ToQt(r.name)));
    }
    // The current row is put on the name column, so typing edits the name.
    if (model_->Current() >= 0) grid_->setCurrentCell(model_->Current(), 1);
    grid_->setUpdatesEnabled(true);
    filling_ = false;
    // Needed here because the guarded handlers skipped their own UpdateEnables.
    UpdateEnables();
}

void TFrmNewSequenceWizard::UpdateEnables() {
    // The model decides from its rows and the sequence name which commands and OK are allowed.
    const TChannelWizardModel::TEnables e = model_->Enables(model_->sequenceName);
    Button("edit")->setEnabled(e.edit);
    Button("delete")->setEnabled(e.remove);
    Button("up")->setEnabled(e.up);
    Button("down")->setEnabled(e.down);
    ok_->setEnabled(e.ok);
}

void TFrmNewSequenceWizard::AddElements(const std::vector<TAniElm*>& elements) {
    model_->Add(elements);
    Fill();
}

void TFrmNewSequenceWizard::Add() {
    IAniElmChooser* chooser = AniElmChooser();
    IAniElmHost* host = Host();
    std::vector<TAniElm*> chosen;
    // Nothing happens when there is no chooser or host, or when the chooser returns false.
    if (chooser && host && chooser->ChooseElements(*host, chosen, TAniElmFilterUse::AllElms))
        AddElements(chosen);
}

void TFrmNewSequenceWizard::Edit() {
    const int row = model_->Current();
    IAniElmChooser* chooser = AniElmChooser();
    IAniElmHost* host = Host();
    // A row below zero means no current row.
    if (row < 0 || !chooser || !host) return;
    TAniElm* element = model_->Rows()[static_cast<size_t>(row)].element;
    // The chooser may replace `element` through the reference; the row changes only on a true
    // result with a non-null element.
    if (chooser->ChooseElement(*host, element, false, TAniElmFilterUse::AllElms) && element) {
        model_->Edit(*element);
        Fill();
    }
}

void TFrmNewSequenceWizard::Delete() {
    model_->Delete();
    Fill();
}

void TFrmNewSequenceWizard::Up() {
    model_->Up();
    Fill();
}

void TFrmNewSequenceWizard::Down() {
    model_->Down();
    Fill();
}

// The sequences of the animation, picked by name.
void TFrmNewSequenceWizard::CopyFrom() {
    // Works only when the host is a TAnimation; in any other case the command does nothing.
    auto* animation = dynamic_cast<TAnimation*>(Host());
    if (!animation) return;
    TSequences& all = animation->Sequences();
    QStringList names;
    for (int i = 0; i < all.Count(); ++i)
        names << ToQt(all.At(i)->GetName());
    // With no sequences, no picker is shown.
    if (names.isEmpty()) return;
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(this, Text(mkCopyFrom), Text(mkSequence), names, 0, false, &ok);
    if (!ok) return;
    if (TSequence* source = all.Find(FromQt(chosen))) {
        model_->CopyFrom(*source);
        Fill();
    }
}

void TFrmNewSequenceWizard::RemovePrefix() {
    model_->RemovePrefix();
    Fill();
}

void TFrmNewSequenceWizard::SplitWords() {
    model_->SplitNames();
    Fill();
}

void TFrmNewSequenceWizard::RemoveSpaces() {
    model_->RemoveNameSpaces();
    Fill();
}

// An invalid name is told and the dialog stays open.
void TFrmNewSequenceWizard::accept() {
    // accept can be reached without clicking the enabled OK button, so the model's check is
    // repeated here.
    if (!model_->Enables(model_->sequenceName).ok) return;
    // One of the two pointers is null, depending on the mode.
    result_ = model_->Create(sequences_.As<TSequences>(), sequence_.As<TSequence>(), workspace_);
    if (!result_.ok) {
        // The message is shown only when a dialog service exists and the text is non-empty; either
        // way the dialog stays open.
        if (IMessageDialog* dialog = Platform().dialog; dialog && !result_.message.empty())
            dialog->Show(KeyText(mkError), result_.message, Buttons({TMsgButton::Ok}));
        return;
    }
    QDialog::accept();
}

TSequence* RunSequenceWizard(QWidget* owner, TSequences& sequences, IWorkspace* workspace) {
    TFrmNewSequenceWizard dialog(&sequences, nullptr, workspace, owner);
    // The result is read only after an accepted run.
    return dialog.exec() == QDialog::Accepted ? dialog.Result().sequence : nullptr;
}

bool RunChannelWizard(QWidget* owner, TSequence& sequence, IWorkspace* workspace) {
    TFrmNewSequenceWizard dialog(nullptr, &sequence, workspace, owner);
    return dialog.exec() == QDialog::Accepted;
}

void InstallSequenceWizard() {
    // The runner parents each dialog to the window that is active when the wizard is run.
    SetSequenceWizardRunner([](TSequences& sequences, IWorkspace* workspace) {
        return RunSequenceWizard(QApplication::activeWindow(), sequences, workspace);
    });
}

} // namespace qv
