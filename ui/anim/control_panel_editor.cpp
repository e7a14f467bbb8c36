/*
 * Builds the control panel editor dialog: a group combo, an optional filter template strip, a
 * criteria list, an available-elements list and a used-controls list, each with its buttons. Each
 * user action goes to one of two models and then the affected widgets are refilled from them.
 * TAniElmListModel decides which elements pass the filter. TControlPanelEditModel holds the groups
 * and controls being edited and says which buttons are enabled. The Fill methods raise filling_
 * while they rebuild widgets, so the combo and criteria handlers ignore the signals those rebuilds
 * emit, and most end with ShowState; the panel itself is written only by Apply, which
 * EditControlPanel calls after OK.
 */
#include "ui/anim/control_panel_editor.h"

#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/element_list_model.h"
#include "app/config.h"
#include "app/message_keys.h"
#include "input/control_panel_edit.h"
#include "input/control_panels.h"
#include "model/object_data.h"
#include "model/project_questions.h"
#include "ui/anim/element_list_dialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace qv {

namespace {

// Looks up the text for a message key and converts it to a QString.
QString Text(int key) {
    return QString::fromStdString(KeyText(key));
}

// Tag colours are stored as red + 256 green + 65536 blue.
QColor TagColour(uint32_t c) {
    // Example: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

// One square per colour, made on first use.
QIcon Square(uint32_t colour) {
    // Cache keyed by the packed colour; entries are never removed, so each distinct colour is
    // painted once for the rest of the run.
    static std::map<uint32_t, QIcon> squares;
    auto it = squares.find(colour);
    if (it != squares.end()) return it->second;
    QPixmap pixmap(12, 12);
    pixmap.fill(TagColour(colour));
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    // With a one-pixel pen, a rectangle from 0 to 11 outlines the outermost pixels of the 12 by 12
    // pixmap.
    p.drawRect(0, 0, 11, 11);
    // The painter is ended before the icon is built, so the drawing is finished when the icon
    // takes the pixmap.
    p.end();
    return squares.emplace(colour, QIcon(pixmap)).first->second;
}

QPushButton* NewButton(const char* name, int key, QWidget* parent) {
    auto* b = new QPushButton(Text(key), parent);
    b->setObjectName(name);
    // Without this, a QPushButton in a QDialog becomes the default button when focused, and Enter
    // would press it instead of going to OK.
    b->setAutoDefault(false);
    return b;
}

// The studio's element chooser keeps the configuration's filters; without it (a bare test) the dialog
// works on a filter of its own.
TQtAniElmChooser* StudioChooser() {
    // Null when no chooser is installed or the installed one is not the Qt chooser; the
    // constructor then uses its own filter and shows no template strip.
    return dynamic_cast<TQtAniElmChooser*>(AniElmChooser());
}

} // namespace

TfrmEditControlPanel::TfrmEditControlPanel(TAnimation& animation, TControlPanel& panel, int group,
                                           QWidget* parent)
    : QDialog(parent), panel_(panel) {
    setObjectName("EditControlPanel");
    setWindowTitle(Text(mkEditCtrlPanel) + " - " + QString::fromStdString(panel.name));
    TQtAniElmChooser* chooser = StudioChooser();
    if (chooser) {
        // filter_ points into the chooser's shared set, so ticks changed here change the
        // configuration's control filter; the destructor stores them.
        filter_ = &chooser->Filters().controlEdit;
    } else {
        // ownFilter_ owns the private filter so that filter_ stays valid for the dialog's whole
        // life.
        ownFilter_ = std::make_unique<TAniElmFilter>();
        filter_ = ownFilter_.get();
    }
    // listing_ supplies the criteria lines and the filtered element list in Multiple mode.
    listing_ = std::make_unique<TAniElmListModel>(TAniElmListMode::Multiple, animation.Elements(), *filter_);
    // Without a configuration, new controls get tag colour 0.
    model_ = std::make_unique<TControlPanelEditModel>(panel, animation.Elements(), group,
                                                      Config ? Config->defTagColor : 0);

    auto* layout = new QVBoxLayout(this);
    auto* groupBox = new QGroupBox(Text(mkCtrlGrp), this);
    auto* groupRow = new QHBoxLayout(groupBox);
    groups_ = new QComboBox(groupBox);
    groups_->setObjectName("groups");
    groupRow->addWidget(groups_, 1);
    groupRow->addWidget(NewButton("newGroup", mkNew, groupBox));
    groupRow->addWidget(NewButton("editGroup", mkEdit, groupBox));
    layout->addWidget(groupBox);
    if (chooser) {
        // The strip is only created with a chooser, because the templates live in the chooser's
        // filter set.
        strip_ = new TFrmeAniElmFilterTemplates(chooser->Filters().templates, this);
        layout->addWidget(strip_);
    }

    auto* middle = new QHBoxLayout;
    auto* filterBox = new QGroupBox(Text(mkFilter), this);
    auto* filterLayout = new QVBoxLayout(filterBox);
    criteria_ = new QListWidget(filterBox);
    criteria_->setObjectName("criteria");
    filterLayout->addWidget(criteria_);
    auto* showRow = new QHBoxLayout;
    showRow->addWidget(NewButton("showAll", mkShowAll, filterBox));
    showRow->addWidget(NewButton("showNone", mkShowNone, filterBox));
    filterLayout->addLayout(showRow);
    middle->addWidget(filterBox, 2);

    auto* availBox = new QGroupBox(Text(mkAvail), this);
    auto* availLayout = new QVBoxLayout(availBox);
    available_ = new QListWidget(availBox);
    available_->setObjectName("available");
    available_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    availLayout->addWidget(available_);
    auto* availRow = new QHBoxLayout;
    availRow->addWidget(NewButton("add", mkAdd, availBox));
    availRow->addWidget(NewButton("availAll", mkSelectAll, availBox));
    availRow->addWidget(NewButton("availNone", mkSelectNone, availBox));
    availLayout->addLayout(availRow);
    middle->addWidget(availBox, 3);

    auto* usedBox = new QGroupBox(Text(mkUsed), this);
    auto* usedLayout = new QVBoxLayout(usedBox);
    used_ = new QListWidget(usedBox);
    used_->setObjectName("used");
    used_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    usedLayout->addWidget(used_);
    auto* usedGrid = new QGridLayout;
    int cell = 0;
    // Buttons fill the grid two per row: cell 0 goes to (0,0), cell 1 to (0,1), and cell 6,
    // "colour", to (3,0).
    for (auto [name, key] : {std::pair{"addDummy", mkAddDummy}, std::pair{"delete", mkDelete},
                             std::pair{"up", mkUp}, std::pair{"down", mkDown}, std::pair{"usedAll", mkSelectAll},
                             std::pair{"usedNone", mkSelectNone}, std::pair{"colour", mkColor},
                             std::pair{"delUnbound", mkDelUnbound}}) {
        usedGrid->addWidget(NewButton(name, key, usedBox), cell / 2, cell % 2);
        ++cell;
    }
    // The colour button sets the tag colour of the chosen controls.
    Button("colour")->setText(Text(mkTagColor));
    usedLayout->addLayout(usedGrid);
    middle->addWidget(usedBox, 3);
    layout->addLayout(middle, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Text(mkOk), QDialogButtonBox::AcceptRole)->setObjectName("ok");
    buttons->addButton(Text(mkCancel), QDialogButtonBox::RejectRole)->setObjectName("cancel");
    layout->addWidget(buttons);
    // Accepts only while ShowState has left OK enabled.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Button("ok")->isEnabled()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Clearing and refilling the combo in FillGroups emits this signal; filling_ keeps those
    // emissions from changing the model's group.
    connect(groups_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_) return;
        model_->SelectGroup(i);
        FillAvailable();
        FillUsed();
    });
    connect(Button("newGroup"), &QPushButton::clicked, this, [this] { AskGroupName(false); });
    connect(Button("editGroup"), &QPushButton::clicked, this, [this] { AskGroupName(true); });
    for (const char* name : {"showAll", "showNone"}) {
        // Each lambda captures its own flag by value, so one loop serves both buttons.
        const bool all = std::string(name) == "showAll";
        connect(Button(name), &QPushButton::clicked, this, [this, all] {
            // Only the criteria and available lists are refilled, because the filter does not
            // affect the used list.
            all ? listing_->ShowAll() : listing_->ShowNone();
            FillCriteria();
            FillAvailable();
        });
    }
    connect(criteria_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_) return;
        // The criteria row is the index into listing_->CheckLines(), since FillCheckLines adds one
        // item per line in order.
        listing_->SetLineChecked(static_cast<size_t>(criteria_->row(item)), item->checkState() == Qt::Checked);
        FillAvailable();
    });
    connect(Button("add"), &QPushButton::clicked, this, [this] {
        std::vector<TAniElm*> chosen;
        // Available rows index availableElements_, which FillAvailable builds in the same order as
        // the items.
        for (int row : SelectedRows(available_))
            chosen.push_back(availableElements_[static_cast<size_t>(row)]);
        // The current row of the used list (−1 when none) tells the model where to insert.
        model_->Add(chosen, used_->currentRow());
        // Both lists are refilled, because elements that were added no longer appear as available.
        FillAvailable();
        FillUsed();
    });
    connect(Button("availAll"), &QPushButton::clicked, available_, &QListWidget::selectAll);
    connect(Button("availNone"), &QPushButton::clicked, available_, &QListWidget::clearSelection);
    connect(Button("addDummy"), &QPushButton::clicked, this, [this] {
        model_->AddDummy(used_->currentRow());
        FillUsed();
    });
    connect(Button("delete"), &QPushButton::clicked, this, [this] {
        model_->Delete(SelectedRows(used_));
        FillAvailable();
        available_->setCurrentRow(-1);
        FillUsed();
    });
    // Up returns the rows to select afterwards, so the selection follows the moved lines through
    // FillUsed.
    connect(Button("up"), &QPushButton::clicked, this, [this] { FillUsed(model_->Up(SelectedRows(used_))); });
    connect(Button("down"), &QPushButton::clicked, this,
            [this] { FillUsed(model_->Down(SelectedRows(used_))); });
    connect(Button("usedAll"), &QPushButton::clicked, used_, &QListWidget::selectAll);
    connect(Button("usedNone"), &QPushButton::clicked, used_, &QListWidget::clearSelection);
    connect(Button("colour"), &QPushButton::clicked, this, [this] {
        const std::vector<int> rows = SelectedRows(used_);
        if (rows.empty()) return;
        // The colour dialog starts from the first selected line's colour; the chosen colour is
        // then set on every selected line.
        const QColor c = QColorDialog::getColor(TagColour(model_->LineColour(rows.front())), this,
                                                Text(mkTagColor));
        // An invalid colour means the colour dialog was cancelled.
        if (!c.isValid()) return;
        // Packs the colour the other way from TagColour: red 0x40, green 0x80 and blue 0xFF give
        // 0xFF8040.
        model_->SetColour(rows, uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16);
        FillUsed(rows);
    });
    connect(Button("delUnbound"), &QPushButton::clicked, this, [this] {
        model_->DeleteUnbound();
        FillUsed();
    });
    // These selection handlers do not check filling_, so every refill of either list also
    // recomputes the enables.
    connect(available_, &QListWidget::itemSelectionChanged, this, [this] { ShowState(); });
    connect(used_, &QListWidget::itemSelectionChanged, this, [this] { ShowState(); });
    if (strip_)
        strip_->Attach([this](TAniElmFilterTemplate& t, bool apply) {
            if (apply) {
                filter_->CopyChecksFrom(t.filter);
                // listing_ is refreshed because filter_ was changed behind it, before its lines
                // and elements are read again.
                listing_->Refresh();
                FillCriteria();
                FillAvailable();
            } else {
                t.filter.CopyChecksFrom(*filter_);
            }
        });
    // Groups are filled first so the combo shows the model's current group before the lists that
    // depend on it.
    FillGroups();
    FillCriteria();
    FillAvailable();
    FillUsed();
    resize(900, 560);
}

// Store writes the chooser's whole filter set to the configuration and makes the next Filters call
// read it again.
TfrmEditControlPanel::~TfrmEditControlPanel() {
    // The ticks are kept whether or not OK was pressed, as in the element list dialog.
    if (TQtAniElmChooser* chooser = StudioChooser()) chooser->Store();
}

QPushButton* TfrmEditControlPanel::Button(const char* name) const {
    // findChild searches all descendants by object name, including the OK button inside the button
    // box; it returns null for an unknown name, so the names must stay unique.
    return findChild<QPushButton*>(name);
}

void TfrmEditControlPanel::Apply() {
    // Called only after exec returned Accepted; until then the panel is untouched.
    model_->Apply(panel_);
}

void TfrmEditControlPanel::AskGroupName(bool rename) {
    // CurrentGroup is −1 when there is no group, and a rename then does nothing.
    const int entry = model_->CurrentGroup();
    if (rename && entry < 0) return;
    QString name = QString::fromStdString(rename ? model_->Groups()[static_cast<size_t>(entry)].name
                                                 : model_->ProposedGroupName());
    // The name dialog is reopened until the model accepts the name, each time starting from the
    // last entry so the user can correct it.
    for (;;) {
        QInputDialog dialog(this);
        dialog.setObjectName("GroupName");
        dialog.setWindowTitle(Text(rename ? mkEditCtrlGrp : mkNewCtrlGrp));
        dialog.setLabelText(Text(mkName));
        dialog.setTextValue(name);
        // A cancel adds or renames nothing.
        if (dialog.exec() != QDialog::Accepted) return;
        // Surrounding spaces are dropped before checking and storing, so "  A " becomes "A".
        name = dialog.textValue().trimmed();
        // A rename passes the edited group's index and a new group passes −1; an empty result
        // means the name is accepted.
        const std::string error = model_->CheckGroupName(name.toStdString(), rename ? entry : -1);
        if (error.empty()) break;
        ShowMessage(error);
    }
    if (rename)
        model_->RenameGroup(name.toStdString());
    else
        model_->NewGroup(name.toStdString());
    // All three are refilled, because a new or renamed group can change the current group and with
    // it both element lists.
    FillGroups();
    FillAvailable();
    FillUsed();
}

void TfrmEditControlPanel::FillGroups() {
    // Keeps currentIndexChanged from calling SelectGroup while the combo is rebuilt.
    filling_ = true;
    groups_->clear();
    for (const TControlEditGroup& g : model_->Groups())
        groups_->addItem(QString::fromStdString(g.name));
    // With CurrentGroup −1, the combo is left with no current item.
    groups_->setCurrentIndex(model_->CurrentGroup());
    filling_ = false;
    ShowState();
}

void TfrmEditControlPanel::FillCriteria() {
    filling_ = true;
    FillCheckLines(*criteria_, listing_->CheckLines());
    filling_ = false;
}

void TfrmEditControlPanel::FillAvailable() {
    filling_ = true;
    // availableElements_ is rebuilt together with the items so that row numbers keep matching.
    availableElements_ = model_->Available(listing_->Elements());
    available_->clear();
    for (const TAniElm* e : availableElements_)
        available_->addItem(QString::fromStdString(e->GetPath()));
    filling_ = false;
    ShowState();
}

void TfrmEditControlPanel::FillUsed(const std::vector<int>& selected) {
    filling_ = true;
    used_->clear();
    const int count = static_cast<int>(model_->Used().size());
    for (int row = 0; row < count; ++row)
        new QListWidgetItem(Square(model_->LineColour(row)), QString::fromStdString(model_->LineText(row)),
                            used_);
    // Rows outside 0 to count−1 are skipped.
    for (int row : selected)
        if (row >= 0 && row < count) used_->item(row)->setSelected(true);
    // NoUpdate makes the first selected row current without changing the selection just made.
    if (!selected.empty() && selected.front() < count)
        used_->setCurrentRow(selected.front(), QItemSelectionModel::NoUpdate);
    filling_ = false;
    ShowState();
}

std::vector<int> TfrmEditControlPanel::SelectedRows(QListWidget* list) const {
    std::vector<int> rows;
    // Rows are collected in ascending order.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

void TfrmEditControlPanel::ShowState() {
    // The model gets the number of available rows, the number of them selected, and the selected
    // used rows.
    const TControlPanelEditModel::TEnables e =
        model_->Enables(available_->count(), static_cast<int>(SelectedRows(available_).size()),
                        SelectedRows(used_));
    Button("editGroup")->setEnabled(e.edit);
    Button("ok")->setEnabled(e.ok);
    // One flag enables or disables the three lists, the show buttons and the add-dummy button
    // together.
    for (QWidget* w : {static_cast<QWidget*>(criteria_), static_cast<QWidget*>(available_),
                       static_cast<QWidget*>(used_), static_cast<QWidget*>(Button("showAll")),
                       static_cast<QWidget*>(Button("showNone")), static_cast<QWidget*>(Button("addDummy"))})
        w->setEnabled(e.lists);
    if (strip_) strip_->setEnabled(e.lists);
    // Maps each button's object name to its enable flag.
    const std::pair<const char*, bool> rules[] = {
        {"add", e.add},       {"availAll", e.availAll}, {"availNone", e.availNone}, {"delete", e.remove},
        {"up", e.up},         {"down", e.down},         {"usedAll", e.usedAll},     {"usedNone", e.usedNone},
        {"colour", e.colour}, {"delUnbound", e.unbound}};
    for (const auto& [name, on] : rules)
        Button(name)->setEnabled(on);
}

// The dialog lives on the stack; its destructor stores the filter ticks when this returns, whether
// or not OK was pressed.
bool EditControlPanel(TAnimation& animation, TControlPanel& panel, int group, QWidget* parent) {
    TfrmEditControlPanel dialog(animation, panel, group, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.Apply();
    return true;
}

} // namespace qv
