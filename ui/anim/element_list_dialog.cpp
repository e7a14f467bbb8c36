/*
 * Provides the element chooser dialog, the filter template strip it shares with the control panel
 * editor, and the Qt chooser that opens the dialog. The strip shows a TFilterTemplateStripModel:
 * its combo and buttons call the model, and Show refreshes the strip afterwards. The owning dialog
 * hooks in through Attach to copy ticks between its filter and a template. TfrmAniElmList wraps a
 * TAniElmListModel: the criteria list toggles filter ticks, the element list shows the filtered
 * elements, and ShowState takes the selection text, dummy button and OK state from the model.
 * TQtAniElmChooser keeps one filter set read from the configuration, opens the dialog on the
 * filter for the requested use, writes the set back with Store after every dialog, and returns
 * results only on OK.
 */
#include "ui/anim/element_list_dialog.h"

#include "anim/ani_elements.h"
#include "anim/element_host.h"
#include "app/config.h"
#include "app/message_keys.h"
#include "model/object_data.h"
#include "model/project_questions.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QString Text(int key) {
    return QString::fromStdString(KeyText(key));
}

// Asks a template name in an input dialog; none when cancelled.
std::optional<std::string> AskTemplateName(QWidget* parent, int titleKey, const std::string& proposed) {
    // The dialog lives on the stack; the text is returned as typed, without trimming.
    QInputDialog dialog(parent);
    dialog.setObjectName("TemplateName");
    dialog.setWindowTitle(Text(titleKey));
    dialog.setLabelText(Text(mkName));
    dialog.setTextValue(QString::fromStdString(proposed));
    // A cancelled dialog yields no name.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

} // namespace

// ---- Template strip ------------------------------------------------------------------------------------

TFrmeAniElmFilterTemplates::TFrmeAniElmFilterTemplates(TAniElmFilterTemplates& templates, QWidget* parent)
    : QWidget(parent) {
    // The model gets callbacks, so it can ask for names, yes/no answers and show notices through
    // Qt dialogs without knowing the widgets; the name dialog has this strip as its parent.
    model_ = std::make_unique<TFilterTemplateStripModel>(
        templates, TFilterTemplateQuestions{.askName =
                                                [this](int title, const std::string& proposed) {
                                                    return AskTemplateName(this, title, proposed);
                                                },
                                            .askYesNo = [](const std::string& q) { return AskYesNo(q); },
                                            .notice = [](const std::string& text) { ShowMessage(text); }});
    auto* box = new QGroupBox(Text(mkFilterTemplate), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->addWidget(new QLabel(Text(mkName), box));
    list_ = new QComboBox(box);
    list_->setObjectName("templates");
    // Keeps the combo wide enough for 16 characters.
    list_->setMinimumContentsLength(16);
    row->addWidget(list_, 1);
    // Ignores the index changes that Show's rebuild of the combo emits.
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_) return;
        model_->Choose(index);
        Show();
    });
    // Ties each button's object name and caption key to the model method it runs.
    struct TCommand {
        const char* name;
        int caption;
        void (TFilterTemplateStripModel::*run)();
    };
    for (const TCommand& c : {TCommand{"tplNew", mkNew, &TFilterTemplateStripModel::New},
                              TCommand{"tplSave", mkSave, &TFilterTemplateStripModel::Save},
                              TCommand{"tplSaveAs", mkSaveAs, &TFilterTemplateStripModel::SaveAs},
                              TCommand{"tplRename", mkRename, &TFilterTemplateStripModel::Rename},
                              TCommand{"tplDelete", mkDelete, &TFilterTemplateStripModel::Delete}}) {
        auto* b = new QPushButton(Text(c.caption), box);
        b->setObjectName(c.name);
        b->setAutoDefault(false);
        // The member pointer is captured by value; Run calls it and then refreshes the strip.
        connect(b, &QPushButton::clicked, this, [this, run = c.run] { Run(run); });
        row->addWidget(b);
    }
}

TFrmeAniElmFilterTemplates::~TFrmeAniElmFilterTemplates() = default;

QPushButton* TFrmeAniElmFilterTemplates::Button(const char* name) const {
    return findChild<QPushButton*>(name);
}

// Hands the owner's callback to the model and shows the strip's state; both dialogs call this
// after creating the strip.
void TFrmeAniElmFilterTemplates::Attach(TFilterTemplateStripModel::TOwnerRequest request) {
    model_->Attach(std::move(request));
    Show();
}

void TFrmeAniElmFilterTemplates::Run(void (TFilterTemplateStripModel::*command)()) {
    (model_.get()->*command)();
    Show();
}

void TFrmeAniElmFilterTemplates::Show() {
    filling_ = true;
    list_->clear();
    for (const std::string& name : model_->Names())
        list_->addItem(QString::fromStdString(name));
    // Done under filling_, so selecting the model's template does not call Choose again.
    list_->setCurrentIndex(model_->Selected());
    filling_ = false;
    // Button states are set after the list, from the model's current state.
    Button("tplNew")->setEnabled(model_->NewEnabled());
    Button("tplSave")->setEnabled(model_->SaveEnabled());
    Button("tplSaveAs")->setEnabled(model_->SaveAsEnabled());
    Button("tplRename")->setEnabled(model_->RenameEnabled());
    Button("tplDelete")->setEnabled(model_->DeleteEnabled());
}

// ---- Dialog --------------------------------------------------------------------------------------------

TfrmAniElmList::TfrmAniElmList(TAniElmListMode mode, IAniElmHost& animation, TAniElmFilter& filter,
                               TAniElmFilterTemplates& templates, TAniElm* chosen, QWidget* parent)
    : QDialog(parent), filter_(filter) {
    setObjectName("AniElmList");
    // The model gets the chosen element so it can preselect its row.
    model_ = std::make_unique<TAniElmListModel>(mode, animation.Elements(), filter, chosen);
    // The model picks the title from the mode.
    setWindowTitle(Text(model_->TitleKey()));
    auto* layout = new QVBoxLayout(this);
    strip_ = new TFrmeAniElmFilterTemplates(templates, this);
    layout->addWidget(strip_);

    auto* middle = new QHBoxLayout;
    auto* filterBox = new QGroupBox(Text(mkFilter), this);
    auto* filterLayout = new QVBoxLayout(filterBox);
    criteria_ = new QListWidget(filterBox);
    criteria_->setObjectName("criteria");
    filterLayout->addWidget(criteria_);
    auto* showRow = new QHBoxLayout;
    for (auto [name, caption] : {std::pair{"showAll", mkShowAll}, std::pair{"showNone", mkShowNone}}) {
        auto* b = new QPushButton(Text(caption), filterBox);
        b->setObjectName(name);
        b->setAutoDefault(false);
        // Each button's lambda gets its own flag, so one loop creates both.
        const bool all = caption == mkShowAll;
        connect(b, &QPushButton::clicked, this, [this, all] {
            all ? model_->ShowAll() : model_->ShowNone();
            FillCriteria();
            FillElements();
        });
        showRow->addWidget(b);
    }
    filterLayout->addLayout(showRow);
    middle->addWidget(filterBox, 2);

    auto* listBox = new QGroupBox(Text(mkAniElms), this);
    auto* listLayout = new QVBoxLayout(listBox);
    elements_ = new QListWidget(listBox);
    elements_->setObjectName("elements");
    // Single-choice modes allow one selected row; other modes allow extended multi-selection.
    elements_->setSelectionMode(model_->SingleChoice() ? QAbstractItemView::SingleSelection
                                                       : QAbstractItemView::ExtendedSelection);
    listLayout->addWidget(elements_);
    middle->addWidget(listBox, 3);
    layout->addLayout(middle, 1);

    auto* info = new QGroupBox(Text(mkInfo), this);
    info->setObjectName("info");
    auto* infoRow = new QHBoxLayout(info);
    infoRow->addWidget(new QLabel(Text(mkCurSelected), info));
    selection_ = new QLineEdit(info);
    selection_->setObjectName("selection");
    selection_->setReadOnly(true);
    infoRow->addWidget(selection_, 1);
    dummy_ = new QPushButton(Text(mkDummy), info);
    dummy_->setObjectName("dummy");
    dummy_->setAutoDefault(false);
    // The dummy button and the info box are shown only in the modes where the model asks for them.
    dummy_->setVisible(model_->HasDummy());
    infoRow->addWidget(dummy_);
    info->setVisible(model_->ShowsInfo());
    layout->addWidget(info);
    auto* tagRow = new QWidget(this);
    tagRow->setObjectName("tagRow");
    auto* tagLayout = new QHBoxLayout(tagRow);
    tagLayout->setContentsMargins(0, 0, 0, 0);
    tagLayout->addWidget(new QLabel(Text(mkTagColor), tagRow));
    tagButton_ = new QPushButton(tagRow);
    tagButton_->setObjectName("tagColour");
    tagButton_->setAutoDefault(false);
    tagButton_->setFixedWidth(60);
    tagLayout->addWidget(tagButton_);
    tagLayout->addStretch(1);
    // The tag colour row is shown only in modes that ask for a tag colour.
    tagRow->setVisible(model_->ShowsTagColour());
    layout->addWidget(tagRow);
    connect(tagButton_, &QPushButton::clicked, this, [this] {
        // Unpacks the stored colour in the same order as it is packed below: red in the low byte
        // and blue in the third.
        const QColor start(int(tagColour_ & 0xFF), int(tagColour_ >> 8 & 0xFF), int(tagColour_ >> 16 & 0xFF));
        const QColor c = QColorDialog::getColor(start, this, Text(mkTagColor));
        if (c.isValid())
            SetTagColour(uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16);
    });
    // Starts black; ChooseControlElement then sets the caller's colour.
    SetTagColour(0);

    buttons_ = new QDialogButtonBox(this);
    buttons_->setObjectName("buttons");
    buttons_->addButton(Text(mkOk), QDialogButtonBox::AcceptRole)->setObjectName("ok");
    buttons_->addButton(Text(mkCancel), QDialogButtonBox::RejectRole)->setObjectName("cancel");
    layout->addWidget(buttons_);

    connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
        // Accepts only while ShowState has left OK enabled.
        if (OkButton()->isEnabled()) accept();
    });
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The selection is cleared under filling_, so SelectionChanged does not choose a row again
    // after PressDummy; ShowState is then called directly.
    connect(dummy_, &QPushButton::clicked, this, [this] {
        model_->PressDummy();
        filling_ = true;
        elements_->clearSelection();
        filling_ = false;
        ShowState();
    });
    connect(criteria_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_) return;
        // The criteria row is the index into the model's CheckLines, since FillCheckLines adds one
        // item per line in order.
        model_->SetLineChecked(static_cast<size_t>(criteria_->row(item)), item->checkState() == Qt::Checked);
        FillElements();
    });
    connect(elements_, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    // A double-click chooses the row and closes the dialog at once, but only if that choice
    // enables OK.
    connect(elements_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        model_->ChooseRow(elements_->row(item));
        ShowState();
        if (OkButton()->isEnabled()) accept();
    });
    // Applying a template copies its ticks into the shared filter and re-reads the lists; saving
    // copies the current ticks into template t.
    strip_->Attach([this](TAniElmFilterTemplate& t, bool apply) {
        if (apply) {
            filter_.CopyChecksFrom(t.filter);
            model_->Refresh();
            FillCriteria();
            FillElements();
        } else {
            t.filter.CopyChecksFrom(filter_);
        }
    });
    FillCriteria();
    FillElements();
    resize(720, 520);
}

TfrmAniElmList::~TfrmAniElmList() = default;

void TfrmAniElmList::SetTagColour(uint32_t colour) {
    // Keeps only the low 24 bits: 0x12FF8040 becomes 0xFF8040.
    tagColour_ = colour & 0xFFFFFF;
    // A style sheet wants #RRGGBB, while the packed value keeps red in the low byte, so the bytes
    // are written from low to high: 0xFF8040 gives "#4080ff".
    tagButton_->setStyleSheet(QString("background-color: #%1%2%3")
                                  .arg(tagColour_ & 0xFF, 2, 16, QChar('0'))
                                  .arg(tagColour_ >> 8 & 0xFF, 2, 16, QChar('0'))
                                  .arg(tagColour_ >> 16 & 0xFF, 2, 16, QChar('0')));
}

// Used by both dialogs; the items can be checked but not selected, since the flags leave out
// ItemIsSelectable.
void FillCheckLines(QListWidget& list, const std::vector<TAniElmCheckLine>& lines) {
    list.clear();
    for (const TAniElmCheckLine& line : lines) {
        auto* item = new QListWidgetItem(QString::fromStdString(line.caption), &list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(line.checked ? Qt::Checked : Qt::Unchecked);
    }
}

QPushButton* TfrmAniElmList::OkButton() const {
    // Looks up the button by name inside the button box.
    return buttons_->findChild<QPushButton*>("ok");
}

void TfrmAniElmList::FillCriteria() {
    filling_ = true;
    FillCheckLines(*criteria_, model_->CheckLines());
    filling_ = false;
}

void TfrmAniElmList::FillElements() {
    filling_ = true;
    elements_->clear();
    for (const TAniElm* e : model_->Elements())
        elements_->addItem(QString::fromStdString(e->GetPath()));
    // ChosenRow is −1 when the chosen element is not among the filtered ones; no row is made
    // current then.
    if (const int row = model_->ChosenRow(); row >= 0) {
        // Happens under filling_, so SelectionChanged ignores this programmatic selection.
        elements_->setCurrentRow(row);
        elements_->scrollToItem(elements_->item(row));
    }
    filling_ = false;
    ShowState();
}

void TfrmAniElmList::SelectionChanged() {
    if (filling_) return;
    // Only single-choice modes move the model's choice on selection; multi-selection is read at
    // the end through SelectedElements.
    if (model_->SingleChoice()) {
        const QList<QListWidgetItem*> selected = elements_->selectedItems();
        if (!selected.isEmpty()) model_->ChooseRow(elements_->row(selected.front()));
    }
    ShowState();
}

void TfrmAniElmList::ShowState() {
    selection_->setText(QString::fromStdString(model_->SelectionText()));
    dummy_->setEnabled(model_->DummyEnabled());
    // Whether OK is enabled depends on how many rows are selected.
    OkButton()->setEnabled(model_->OkEnabled(static_cast<int>(elements_->selectedItems().size())));
}

std::vector<TAniElm*> TfrmAniElmList::SelectedElements() const {
    std::vector<TAniElm*> list;
    for (int i = 0; i < elements_->count(); ++i)
        if (elements_->item(i)->isSelected()) list.push_back(model_->Elements()[static_cast<size_t>(i)]);
    return list;
}

// ---- Chooser -------------------------------------------------------------------------------------------

TQtAniElmChooser::TQtAniElmChooser() : filters_(std::make_unique<TAniElmFilterSet>()) {}
TQtAniElmChooser::~TQtAniElmChooser() = default;

// A fresh set is built only while read_ is false, which is before the first call and after each
// Store; calls in between return the same set.
TAniElmFilterSet& TQtAniElmChooser::Filters() {
    // Read afresh at every pick: the configuration may have been loaded again since.
    if (!read_) {
        filters_ = std::make_unique<TAniElmFilterSet>();
        // Without a configuration, the set stays at its defaults.
        if (Config) filters_->Read(*Config->AniElmFiltersElement());
        read_ = true;
    }
    return *filters_;
}

// Any use not listed in the cases gets the all-elements filter.
TAniElmFilter& TQtAniElmChooser::FilterOf(TAniElmFilterUse use) {
    TAniElmFilterSet& f = Filters();
    switch (use) {
    case TAniElmFilterUse::BinElms:
        return f.binElms;
    case TAniElmFilterUse::AnaElms:
        return f.anaElms;
    case TAniElmFilterUse::ControlEdit:
        return f.controlEdit;
    default:
        return f.allElms;
    }
}

void TQtAniElmChooser::Store() {
    // Writes the ticks back, then clears read_ so the next Filters call rebuilds the set from the
    // configuration.
    if (Config) filters_->Write(*Config->AniElmFiltersElement());
    read_ = false;
}

bool TQtAniElmChooser::ChooseElement(IAniElmHost& animation, TAniElm*& element, bool withNone,
                                     TAniElmFilterUse filter) {
    // withNone selects the mode that also accepts no element.
    TfrmAniElmList dialog(withNone ? TAniElmListMode::SingleOrNone : TAniElmListMode::Single, animation,
                          FilterOf(filter), Filters().templates, element);
    const bool ok = dialog.exec() == QDialog::Accepted;
    Store();
    // On cancel, element keeps the value the caller passed in.
    if (ok) element = dialog.Model().Result();
    return ok;
}

bool TQtAniElmChooser::ChooseElements(IAniElmHost& animation, std::vector<TAniElm*>& elements,
                                      TAniElmFilterUse filter) {
    TfrmAniElmList dialog(TAniElmListMode::Multiple, animation, FilterOf(filter), Filters().templates,
                          nullptr);
    const bool ok = dialog.exec() == QDialog::Accepted;
    Store();
    // The selection is read while the dialog still exists; on cancel, elements is left unchanged.
    if (ok) elements = dialog.SelectedElements();
    return ok;
}

bool TQtAniElmChooser::ChooseControlElement(IAniElmHost& animation, TAniElm*& element, uint32_t& tagColour) {
    TfrmAniElmList dialog(TAniElmListMode::Control, animation, FilterOf(TAniElmFilterUse::ControlEdit),
                          Filters().templates, element);
    // Set before exec, so the colour button starts with the caller's colour.
    dialog.SetTagColour(tagColour);
    const bool ok = dialog.exec() == QDialog::Accepted;
    Store();
    if (!ok) return false;
    element = dialog.Model().Result();
    // Both outputs are written only on OK.
    tagColour = dialog.TagColour();
    return true;
}

void InstallAniElmChooser() {
    // A single static chooser serves the whole run; each call registers that same object.
    static TQtAniElmChooser chooser;
    SetAniElmChooser(&chooser);
}

} // namespace qv
