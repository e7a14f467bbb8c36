/*
 * Builds a Qt dialog that collects animation elements with their target values, a sequence and
 * channel choice and a position, then hands those choices to RunAniWizard. The constructor fills
 * the form from DefaultAniWizardOptions and connects each control to UpdateEnables, which rebuilds
 * the options through Options() and enables OK only when AniWizardCanRun accepts them. rows_ and
 * the table's rows stay index-aligned: AddElements appends to both, DeleteRow erases from both,
 * and ValueEdited maps a table row to the entry at the same index. filling_ mutes the cellChanged
 * handler while the code writes cells itself. accept runs the wizard and closes only on success,
 * and RunAniActionWizard reports whether the dialog was accepted.
 */
#include "ui/wizards/action_wizard_dialog.h"

#include "anim/ani_elements.h"
#include "anim/element_chooser.h"
#include "anim/sequences.h"
#include "app/key_text.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "model/object_data.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

QString Text(int key) {
    return ToQt(KeyText(key));
}

// Shows the text as an error with a single OK button, and silently does nothing when the platform
// has no dialog.
void Tell(const std::string& text) {
    if (IMessageDialog* dialog = Platform().dialog)
        dialog->Show(KeyText(mkError), text, Buttons({TMsgButton::Ok}));
}

// setRange comes before setValue, so Qt clamps the start value into [min, max].
QSpinBox* MsSpin(QWidget* parent, int min, int max, int value) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(min, max);
    spin->setValue(value);
    spin->setSuffix(" ms");
    spin->setSingleStep(100);
    return spin;
}

} // namespace

TFrmAniActionWizard::TFrmAniActionWizard(TAniWizardKind kind, TSequence& sequence, TChannel* selected,
                                         IWorkspace* workspace, QWidget* parent)
    : QDialog(parent), kind_(kind), sequence_(&sequence), workspace_(workspace) {
    const TAniWizardLook look = AniWizardLook(kind);
    // The flag only records whether AniSeqRefMaker yields something that converts to true, and it
    // feeds the defaults below.
    const bool seqRef = static_cast<bool>(AniSeqRefMaker());
    const TAniWizardOptions o = DefaultAniWizardOptions(kind, sequence, selected, seqRef);
    setObjectName("aniActionWizard");
    setWindowTitle(Text(look.captionKey));
    setWindowIcon(CommandIcon(look.image));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(Text(look.hintKey), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    // The elements and their values.
    auto* elements = new QGroupBox(Text(mkAniElms), this);
    auto* elementsLayout = new QHBoxLayout(elements);
    // Column 0 holds the read-only element path and column 1 the editable value; the table starts
    // empty and grows in step with rows_.
    table_ = new QTableWidget(0, 2, elements);
    table_->setObjectName("wizardRows");
    table_->setHorizontalHeaderLabels({Text(mkName), Text(mkValue)});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
    table_->setColumnWidth(1, 110);
    table_->verticalHeader()->setVisible(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
    table_->setMinimumSize(420, 260);
    elementsLayout->addWidget(table_, 1);
    auto* buttons = new QVBoxLayout;
    add_ = new QPushButton(Text(mkAdd), elements);
    add_->setObjectName("add");
    delete_ = new QPushButton(Text(mkDelete), elements);
    delete_->setObjectName("delete");
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    elementsLayout->addLayout(buttons);
    layout->addWidget(elements, 1);

    // Via a new sequence.
    auto* via = new QHBoxLayout;
    viaNew_ = new QCheckBox(Text(mkViaNewSequence), this);
    viaNew_->setObjectName("viaNewSequence");
    viaNew_->setChecked(o.viaNewSequence);
    sequenceName_ = new QLineEdit(ToQt(o.sequenceName), this);
    sequenceName_->setObjectName("sequenceName");
    via->addWidget(viaNew_);
    via->addWidget(sequenceName_, 1);
    layout->addLayout(via);

    // The channel.
    auto* channel = new QGroupBox(Text(mkChannel), this);
    auto* channelLayout = new QGridLayout(channel);
    existing_ = new QRadioButton(Text(mkChannel), channel);
    existing_->setObjectName("existingChannel");
    channels_ = new QComboBox(channel);
    channels_->setObjectName("channels");
    // channelList_ keeps the channels in combo order, so a combo index maps straight back to a
    // channel in Options(); the default channel, if listed, becomes current.
    for (int i = 0; i < sequence.Channels().Count(); ++i) {
        channelList_.push_back(sequence.Channels().At(i));
        channels_->addItem(ToQt(sequence.Channels().At(i)->GetName()));
        if (sequence.Channels().At(i) == o.channel) channels_->setCurrentIndex(i);
    }
    newChannel_ = new QRadioButton(Text(mkCreateNewChannel), channel);
    newChannel_->setObjectName("newChannel");
    channelName_ = new QLineEdit(ToQt(o.channelName), channel);
    channelName_->setObjectName("channelName");
    channelLayout->addWidget(existing_, 0, 0);
    channelLayout->addWidget(channels_, 0, 1);
    channelLayout->addWidget(newChannel_, 1, 0);
    channelLayout->addWidget(channelName_, 1, 1);
    channelLayout->setColumnStretch(1, 1);
    (o.channel ? existing_ : newChannel_)->setChecked(true);
    existing_->setEnabled(o.channel != nullptr);

    // The position and, for moves, their length.
    auto* position = new QGroupBox(Text(mkPosition), this);
    auto* positionLayout = new QGridLayout(position);
    append_ = new QRadioButton(Text(mkAppend), position);
    append_->setObjectName("append");
    append_->setChecked(true);
    atOffset_ = new QRadioButton(Text(mkOffset), position);
    atOffset_->setObjectName("atOffset");
    // The upper bound is clamped to 0, so an empty sequence of length 0 gives the range 0..0
    // rather than 0..-1.
    offset_ = MsSpin(position, 0, std::max(0, sequence.Length() - 1), 0);
    offset_->setObjectName("offset");
    positionLayout->addWidget(append_, 0, 0);
    positionLayout->addWidget(atOffset_, 1, 0);
    positionLayout->addWidget(offset_, 1, 1);
    // length_ exists only for MoveTo; otherwise it stays null and Options() leaves the length as
    // the options struct holds it.
    if (kind == TAniWizardKind::MoveTo) {
        positionLayout->addWidget(new QLabel(Text(mkDuration), position), 2, 0);
        length_ = MsSpin(position, 1, 3600000, o.length);
        length_->setObjectName("length");
        positionLayout->addWidget(length_, 2, 1);
    }
    positionLayout->setColumnStretch(2, 1);
    layout->addWidget(channel);
    layout->addWidget(position);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    ok_->setText(Text(mkOk));
    box->button(QDialogButtonBox::Cancel)->setText(Text(mkCancel));
    layout->addWidget(box);
    // OK goes to this class's accept, so the wizard runs before the dialog can close.
    connect(box, &QDialogButtonBox::accepted, this, &TFrmAniActionWizard::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(add_, &QPushButton::clicked, this, &TFrmAniActionWizard::ChooseElements);
    connect(delete_, &QPushButton::clicked, this, &TFrmAniActionWizard::DeleteRow);
    connect(table_, &QTableWidget::cellChanged, this, &TFrmAniActionWizard::ValueEdited);
    // Delete depends on having a current row, so the enables are refreshed whenever the current
    // cell moves.
    connect(table_, &QTableWidget::currentCellChanged, this, [this] { UpdateEnables(); });
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(viaNew_), static_cast<QAbstractButton*>(existing_),
          static_cast<QAbstractButton*>(newChannel_), static_cast<QAbstractButton*>(append_),
          static_cast<QAbstractButton*>(atOffset_)})
        connect(b, &QAbstractButton::toggled, this, [this] { UpdateEnables(); });
    for (QLineEdit* e : {sequenceName_, channelName_})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateEnables(); });
    resize(560, 560);
    // This runs only after every widget, ok_ included, exists, because UpdateEnables reads them
    // all.
    UpdateEnables();
}

void TFrmAniActionWizard::AddElements(const std::vector<TAniElm*>& elements) {
    const bool binary = AniWizardIsBinary(kind_);
    // While this is set, ValueEdited ignores the cells written below.
    filling_ = true;
    for (TAniElm* e : elements) {
        // Skips nulls and elements of the wrong kind: analogue ones in a binary wizard,
        // non-analogue ones otherwise. Duplicates are not filtered.
        if (!e || e->IsAnalogue() == binary) continue;
        rows_.push_back(AniWizardRowOf(*e));
        const int row = table_->rowCount();
        table_->insertRow(row);
        auto* name = new QTableWidgetItem(ToQt(e->GetPath()));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        table_->setItem(row, 0, name);
        table_->setItem(row, 1, new QTableWidgetItem(ToQt(AniWizardValueText(rows_.back(), binary))));
        // Making the new value cell current gives Delete a row to act on.
        table_->setCurrentCell(row, 1);
    }
    filling_ = false;
    UpdateEnables();
}

void TFrmAniActionWizard::ChooseElements() {
    // If the sequence can't be obtained, there is no host and nothing is chosen.
    TSequence* sequence = sequence_.As<TSequence>();
    IAniElmChooser* chooser = AniElmChooser();
    IAniElmHost* host = sequence ? sequence->GetAnimation() : nullptr;
    std::vector<TAniElm*> chosen;
    const TAniElmFilterUse use =
        AniWizardIsBinary(kind_) ? TAniElmFilterUse::BinElms : TAniElmFilterUse::AnaElms;
    // Rows are added only when a chooser and a host exist and the chooser returns true; otherwise
    // the table is unchanged.
    if (chooser && host && chooser->ChooseElements(*host, chosen, use)) AddElements(chosen);
}

void TFrmAniActionWizard::DeleteRow() {
    const int row = table_->currentRow();
    // Without a current row, currentRow is -1 and nothing is deleted.
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    // Both removals use the same index, which keeps rows_ aligned with the table.
    rows_.erase(rows_.begin() + row);
    table_->removeRow(row);
    UpdateEnables();
}

// A value that is not one goes back to what the row holds.
void TFrmAniActionWizard::ValueEdited(int row, int column) {
    // Ignores cell writes made by the code itself and any change to the name column.
    if (filling_ || column != 1 || row < 0 || row >= static_cast<int>(rows_.size())) return;
    const bool binary = AniWizardIsBinary(kind_);
    TAniWizardRow& r = rows_[static_cast<size_t>(row)];
    // The parse updates r in place, and the cell is then rewritten from r so it always shows the
    // row's normalised value.
    AniWizardParseValue(FromQt(table_->item(row, 1)->text()), binary, r);
    // Without this guard, setText would fire cellChanged and re-enter this slot.
    filling_ = true;
    table_->item(row, 1)->setText(ToQt(AniWizardValueText(r, binary)));
    filling_ = false;
}

TAniWizardOptions TFrmAniActionWizard::Options() const {
    // Built fresh from the widgets on every call, so it always reflects the form as it is now.
    TAniWizardOptions o{.kind = kind_, .rows = rows_};
    const int index = channels_->currentIndex();
    // The channel is null unless the existing-channel option is checked and the combo index is
    // valid; an empty combo gives index -1 and so null.
    o.channel = existing_->isChecked() && index >= 0 && index < static_cast<int>(channelList_.size())
                    ? channelList_[static_cast<size_t>(index)]
                    : nullptr;
    o.channelName = FromQt(channelName_->text());
    // A disabled checkbox counts as unchecked.
    o.viaNewSequence = viaNew_->isEnabled() && viaNew_->isChecked();
    o.sequenceName = FromQt(sequenceName_->text());
    // With Append chosen, the offset keeps the value the options struct starts with.
    if (atOffset_->isChecked()) o.offset = offset_->value();
    if (length_) o.length = length_->value();
    return o;
}

void TFrmAniActionWizard::UpdateEnables() {
    delete_->setEnabled(table_->currentRow() >= 0);
    sequenceName_->setEnabled(viaNew_->isEnabled() && viaNew_->isChecked());
    channels_->setEnabled(existing_->isChecked());
    channelName_->setEnabled(newChannel_->isChecked());
    offset_->setEnabled(atOffset_->isChecked());
    // OK tracks AniWizardCanRun on the current options, so any change that can alter them must
    // call this method.
    ok_->setEnabled(AniWizardCanRun(Options()));
}

// A refused placement is told and the form stays open.
void TFrmAniActionWizard::accept() {
    TSequence* sequence = sequence_.As<TSequence>();
    // Checks the options again instead of relying on the OK button's state, and stops if the
    // sequence is gone.
    if (!sequence || !AniWizardCanRun(Options())) return;
    // result_ keeps the outcome, including a failure, for later reading.
    result_ = RunAniWizard(*sequence, Options(), workspace_);
    if (!result_.ok) {
        // A failure with an empty message keeps the form open without telling the user anything.
        if (!result_.message.empty()) Tell(result_.message);
        return;
    }
    QDialog::accept();
}

bool RunAniActionWizard(TAniWizardKind kind, TSequence& sequence, TChannel* selected, IWorkspace* workspace,
                        QWidget* parent) {
    // The dialog lives on the stack, and exec blocks until it closes.
    TFrmAniActionWizard dialog(kind, sequence, selected, workspace, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace qv
