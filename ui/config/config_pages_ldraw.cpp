// The LDraw page (library folder, cache commands, library options) and the search folder list.
#include "app/config.h"
#include "app/platform.h"
#include "ldraw/ld_library.h"
#include "model/object_data.h"
#include "ui/common/studio_managers.h"
#include "ui/config/config_dialog.h"
#include "ui/config/config_pages.h"
#include "ui/common/qt_platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// ---- LDraw ----

class TLDrawPage : public TConfigPage {
public:
    // The folder field is bound to config_.ldrawDir, and each edit is sent to the dialog trimmed
    // so other pages can follow the new folder before saving.
    explicit TLDrawPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* location = Group(mkLDrawLocation);
        folder_ = Path(location, mkDirectory, config_.ldrawDir, true, mkSelectLDrawLocation);
        folder_->setObjectName("edLDrawDir");
        connect(folder_, &QLineEdit::textChanged, this, [this](const QString& text) {
            // loading_ mutes this while Load fills the field, so loading is not reported as an
            // edit.
            if (!loading_) dialog_.LDrawFolderChanged(text.trimmed());
        });

        QFormLayout* cache = Group(mkCache);
        // Kept so RunCacheCommand can compare the box with the saved setting.
        caching_ = Check(cache, mkCacheEnabled, config_.enableCaching);
        caching_->setObjectName("cbEnableCaching");
        auto* commands = new QWidget(this);
        auto* row = new QHBoxLayout(commands);
        // Zero margins line the button row up with the other rows of the form.
        row->setContentsMargins(0, 0, 0, 0);
        rebuild_ = CommandButton(row, "btnRebuildCache", mkRebuild);
        clear_ = CommandButton(row, "btnClearCache", mkClear);
        delete_ = CommandButton(row, "btnDeleteCache", mkDelete);
        row->addStretch(1);
        cache->addRow(commands);
        hint_ = new QLabel(this);
        hint_->setObjectName("lblCacheHint");
        cache->addRow(hint_);
        // The hint explains why the cache buttons are disabled; Load shows it only when there is
        // no library.
        Captioned([this] { hint_->setText(KeyQt(mkLibrary) + ": " + KeyQt(mkNotFound)); });
        // Each button first asks for confirmation through RunCacheCommand and then acts on the
        // current library.
        connect(rebuild_, &QPushButton::clicked, this, [this] {
            RunCacheCommand(mkConfigRebuildCacheWarn,
                            [](TLDLibrary& l) { l.RebuildCache(Platform().progress); });
        });
        connect(clear_, &QPushButton::clicked, this, [this] {
            RunCacheCommand(mkConfigClearCacheWarn, [](TLDLibrary& l) { l.ClearCache(false); });
        });
        connect(delete_, &QPushButton::clicked, this, [this] {
            RunCacheCommand(mkConfigDelCacheWarn, [](TLDLibrary& l) { l.DeleteCacheFile(); });
        });

        QFormLayout* options = Group(mkOptions);
        Check(options, mkVerboseLogging, config_.verboseLDraw)->setObjectName("cbVerboseLDraw");
        Check(options, mkMonitorFileChanges, config_.ldrawMonitorChanges);
        Check(options, mkConfirmReload, config_.ldrawConfirmReload);
        Check(options, mkCheckVersion, config_.checkVersion);
    }

    // Load fills the bound editors with loading_ set, which keeps the folder's textChanged from
    // reaching the dialog.
    void Load() override {
        loading_ = true;
        TConfigPage::Load();
        loading_ = false;
        // Without a library there is no cache to act on.
        const bool library = LDLibrary != nullptr;
        // Without a library all three cache buttons are disabled and the hint is shown.
        for (QPushButton* b : {rebuild_, clear_, delete_})
            b->setEnabled(library);
        hint_->setVisible(!library);
    }

    void Save() override {
        // The base Save writes the bound fields first; the folder is then set again from the
        // expanded text through SetLDrawDir.
        TConfigPage::Save();
        config_.SetLDrawDir(Expanded(folder_->text(), true)); // also decides whether it is valid
    }

private:
    // Creates a captioned button and appends it to the row.
    QPushButton* CommandButton(QHBoxLayout* row, const char* name, int key) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        Caption(b, key);
        row->addWidget(b);
        return b;
    }

    // Runs nothing without a library, without a message dialog, or unless the user answers Yes.
    void RunCacheCommand(int questionKey, const std::function<void(TLDLibrary&)>& command) {
        if (!LDLibrary) return;
        IMessageDialog* ask = Platform().dialog;
        if (!ask || ask->Show(KeyText(mkConfirm), KeyText(questionKey),
                              Buttons({TMsgButton::Yes, TMsgButton::No}), TMsgButton::Yes) != TMsgButton::Yes)
            return;
        // The command works on the cache as the check box has it.
        if (caching_->isChecked() != config_.enableCaching) {
            // A changed check box is written to the configuration and applied to the library
            // before the command runs.
            config_.enableCaching = caching_->isChecked();
            LDLibrary->ApplyCacheSetting();
        }
        command(*LDLibrary);
    }

    QLineEdit* folder_;
    QCheckBox* caching_;
    QPushButton *rebuild_, *clear_, *delete_;
    QLabel* hint_;
    bool loading_ = false;
};

// ---- Search folders ----

constexpr const char* kUserPrefix = "USR - ";
// Every prefix is six characters long, which kPrefixLength must match for the prefix to be cut off
// correctly.
constexpr const char* kLibPrefix = "LIB - ";
constexpr const char* kOffPrefix = "OFF - ";
constexpr int kPrefixLength = 6;

// lkUser and lkLib double as the indices of the kind combo box; lkOff has no entry there and marks
// the LDraw library line.
enum TLineKind : int { lkUser = 0, lkLib = 1, lkOff = 2 };

// Any line without the OFF or LIB prefix counts as a user folder.
TLineKind KindOf(const QString& line) {
    if (line.startsWith(kOffPrefix)) return lkOff;
    return line.startsWith(kLibPrefix) ? lkLib : lkUser;
}

// One list holds the search folders and a single OFF line for the LDraw library; lines above it
// are searched before the library, lines below it after.
class TUserDirsPage : public TConfigPage {
public:
    explicit TUserDirsPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        auto* box = new QGroupBox(this);
        Captioned([box] { box->setTitle(KeyQt(mkUserDirs)); });
        auto* grid = new QGridLayout(box);
        list_ = new QListWidget(box);
        list_->setObjectName("lbSearchDirs");
        list_->setMinimumHeight(220);
        grid->addWidget(list_, 0, 0, 1, 3);
        auto* moves = new QVBoxLayout();
        up_ = Button("btnSearchDirUp", mkUp);
        down_ = Button("btnSearchDirDown", mkDown);
        moves->addWidget(up_);
        moves->addWidget(down_);
        moves->addStretch(1);
        grid->addLayout(moves, 0, 3);

        grid->addWidget(Label(mkDirectory), 1, 0);
        folder_ = new QLineEdit(box);
        folder_->setObjectName("edSearchDir");
        grid->addWidget(folder_, 1, 1);
        auto* browse = new QToolButton(box);
        browse->setObjectName("btnSearchDirBrowse");
        browse->setText("...");
        Captioned([browse] { browse->setToolTip(KeyQt(mkBrowse)); });
        grid->addWidget(browse, 1, 2);
        grid->addWidget(Label(mkKind), 2, 0);
        kind_ = new QComboBox(box);
        kind_->setObjectName("cbSearchDirKind");
        // Two placeholder items whose indices match lkUser and lkLib; the caption lambda gives
        // them their texts.
        kind_->addItems({QString(), QString()});
        Captioned([this] {
            kind_->setItemText(lkUser, KeyQt(mkUser));
            kind_->setItemText(lkLib, KeyQt(mkLibrary));
        });
        grid->addWidget(kind_, 2, 1);
        auto* edits = new QHBoxLayout();
        add_ = Button("btnSearchDirAdd", mkAdd);
        update_ = Button("btnSearchDirUpdate", mkModify);
        delete_ = Button("btnSearchDirDelete", mkDelete);
        for (QPushButton* b : {add_, update_, delete_})
            edits->addWidget(b);
        edits->addStretch(1);
        grid->addLayout(edits, 3, 1, 1, 2);
        grid->setColumnStretch(1, 1);
        Root()->addWidget(box);

        // The chosen folder is written into the folder field, ready for Add or Modify.
        connect(browse, &QToolButton::clicked, this,
                [this] { dialog_.BrowseFolder(mkSelectAddLDrawSearchDir, folder_); });
        connect(list_, &QListWidget::currentRowChanged, this, [this] { LineSelected(); });
        connect(add_, &QPushButton::clicked, this, [this] { AddLine(); });
        connect(update_, &QPushButton::clicked, this, [this] { UpdateLine(); });
        connect(delete_, &QPushButton::clicked, this, [this] { DeleteLine(); });
        connect(up_, &QPushButton::clicked, this, [this] { MoveCurrentRow(list_, -1); });
        connect(down_, &QPushButton::clicked, this, [this] { MoveCurrentRow(list_, 1); });
    }

    // Rebuilds the list from config_.userDirs; for example, A (high priority), B and C (both low)
    // give A, OFF, B, C.
    void Load() override {
        list_->clear();
        bool libraryShown = false;
        const QString library = kOffPrefix + Stored(config_.ldrawDir);
        for (const TLDrawUserDir& d : config_.userDirs) {
            // The library comes before the first folder that is not searched ahead of it.
            if (!d.highPrio && !libraryShown) {
                list_->addItem(library);
                libraryShown = true;
            }
            list_->addItem((d.isLib ? kLibPrefix : kUserPrefix) + Stored(d.dir));
        }
        // When no folder is low priority, or there are none, the library line goes last.
        if (!libraryShown) list_->addItem(library);
        LineSelected();
    }

    // Lines before the OFF line are saved as high priority and the rest as low; the prefix is cut
    // off, the folder expanded, and a folder that expands to empty is dropped.
    void Save() override {
        std::vector<TLDrawUserDir> dirs;
        bool aboveLibrary = true;
        for (int i = 0; i < list_->count(); ++i) {
            const QString line = list_->item(i)->text();
            const TLineKind kind = KindOf(line);
            if (kind == lkOff) {
                aboveLibrary = false;
                continue;
            }
            const std::string folder = Expanded(line.mid(kPrefixLength), true);
            if (folder.empty()) continue;
            dirs.push_back({folder, aboveLibrary, kind == lkLib});
        }
        config_.userDirs = std::move(dirs);
    }

    // Only the library line's text changes; its place in the list, and so the priority split,
    // stays.
    void LDrawFolderChanged(const QString& stored) override {
        for (int i = 0; i < list_->count(); ++i)
            if (KindOf(list_->item(i)->text()) == lkOff) list_->item(i)->setText(kOffPrefix + stored);
    }

private:
    QPushButton* Button(const char* name, int key) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        Caption(b, key);
        return b;
    }

    // Returns an empty string for a blank folder, otherwise the folder with the prefix of the
    // chosen kind.
    QString LineOfFields() const {
        const QString folder = folder_->text().trimmed();
        if (folder.isEmpty()) return {};
        return (kind_->currentIndex() == lkLib ? kLibPrefix : kUserPrefix) + folder;
    }

    // Compares whole lines without regard to case, prefix included, so one folder may appear once
    // as a user line and once as a library line.
    int FindLine(const QString& text) const {
        for (int i = 0; i < list_->count(); ++i)
            if (list_->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    // Copies the selected line into the fields; for the library line the kind combo is cleared, as
    // it has no kind there.
    void LineSelected() {
        const int row = list_->currentRow();
        const bool any = row >= 0;
        const bool library = any && KindOf(list_->item(row)->text()) == lkOff;
        if (any) {
            const QString line = list_->item(row)->text();
            folder_->setText(line.mid(kPrefixLength));
            kind_->setCurrentIndex(library ? -1 : KindOf(line));
        }
        // The library line follows the LDraw page; it only moves here.
        update_->setEnabled(any && !library);
        delete_->setEnabled(any && !library);
        // Up needs a row above and Down a row below, so the library line can be moved too.
        up_->setEnabled(row > 0);
        down_->setEnabled(any && row < list_->count() - 1);
    }

    // A cleared kind, as left by selecting the library line, defaults to user; blank and duplicate
    // lines are ignored, and the new line is selected.
    void AddLine() {
        if (kind_->currentIndex() < 0) kind_->setCurrentIndex(lkUser);
        const QString line = LineOfFields();
        if (line.isEmpty() || FindLine(line) >= 0) return;
        list_->addItem(line);
        list_->setCurrentRow(list_->count() - 1);
    }

    // The library line cannot be edited; a line equal to another row is refused, but the same row
    // may be rewritten, for instance to change letter case.
    void UpdateLine() {
        const int row = list_->currentRow();
        if (row < 0 || KindOf(list_->item(row)->text()) == lkOff) return;
        if (kind_->currentIndex() < 0) kind_->setCurrentIndex(lkUser);
        const QString line = LineOfFields();
        const int existing = FindLine(line);
        if (line.isEmpty() || (existing >= 0 && existing != row)) return;
        list_->item(row)->setText(line);
    }

    // The library line cannot be deleted.
    void DeleteLine() {
        const int row = list_->currentRow();
        if (row < 0 || KindOf(list_->item(row)->text()) == lkOff) return;
        delete list_->takeItem(row);
        // The kind combo keeps its value, so several folders of one kind can be added in a row.
        list_->setCurrentRow(-1); // nothing selected: the field stays empty for the next folder
        folder_->clear();
    }

    QListWidget* list_;
    QLineEdit* folder_;
    QComboBox* kind_;
    QPushButton *add_, *update_, *delete_, *up_, *down_;
};

} // namespace

TConfigPage* NewLDrawPage(TfrmConfig& dialog) {
    return new TLDrawPage(dialog);
}

TConfigPage* NewUserDirsPage(TfrmConfig& dialog) {
    return new TUserDirsPage(dialog);
}

} // namespace qv
