// The general pages: language and author, log and online check, default folders and file handling.
#include "app/config.h"
#include "app/language.h"
#include "app/log.h"
#include "model/object_data.h"
#include "ui/config/config_dialog.h"
#include "ui/config/config_pages.h"
#include "ui/common/qt_platform.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <map>

namespace qv {

namespace {

// Ok means the file loaded, belongs to this host and has every key; Incomplete means it loaded and
// belongs here but lacks keys; Invalid covers a failed load or a file of another host.
enum class TLanguageState { Ok, Incomplete, Invalid };

struct TLanguageInfo {
    // Starts as Invalid, so each early return in ReadLanguageInfo yields Invalid with an empty
    // name.
    TLanguageState state = TLanguageState::Invalid;
    std::string name;
};

// Reads a language file into a scratch table, so the loaded language stays untouched.
TLanguageInfo ReadLanguageInfo(const std::string& path) {
    // A separate manager with its own main table, so the globally loaded language is not replaced;
    // the probed file sits at index 0.
    TKQMultiLanguageManager probe;
    probe.AddTable(std::make_unique<TMainLanguageTable>());
    TLanguageInfo info;
    if (!probe.LoadLanguageFile(path, 0)) return info;
    const TKQMultiLanguageFile& file = probe.File(0);
    // A file that loads but names another host counts as Invalid and gets no language name.
    if (file.hostName != TLanguageManager::kHostName) return info;
    info.name = file.langName;
    std::vector<std::string> missing;
    // MissingKeys returns true when nothing is missing; otherwise it fills missing, and the file
    // is reported as Incomplete.
    if (TKQMultiLanguageManager::MissingKeys(file, probe.Table(0), &missing)) {
        info.state = TLanguageState::Ok;
        return info;
    }
    info.state = TLanguageState::Incomplete;
    TLog& log = Logger();
    // liOpen opens an indented block so the missing keys are listed under this line; Unindent
    // below closes it again.
    log.AddFmt(llWarning, "Languagefile \"%1\" is incomplete, missing values are:", liOpen, {path});
    for (const std::string& key : missing)
        log.Add(llWarning, key);
    log.Unindent();
    return info;
}

// Equal strings match at once; otherwise both must be non-empty and refer to the same file, and
// the error_code keeps a missing file from throwing, making it simply not equal.
bool SamePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (a == b) return true;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec);
}

// ---- Main: language and default author ----

class TMainPage : public TConfigPage {
public:
    // Builds a three-column list of file name, language and status, a status label with an apply
    // button, and the default author fields.
    explicit TMainPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        auto* box = new QGroupBox(this);
        Captioned([box] { box->setTitle(KeyQt(mkLanguage)); });
        auto* column = new QVBoxLayout(box);
        files_ = new QTreeWidget(box);
        files_->setObjectName("twLanguages");
        files_->setRootIsDecorated(false);
        files_->setColumnCount(3);
        files_->setMinimumHeight(150);
        // Only the file name column stretches; the language and status columns keep their own
        // width.
        files_->header()->setStretchLastSection(false);
        files_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        column->addWidget(files_);
        auto* row = new QHBoxLayout();
        state_ = new QLabel(box);
        state_->setObjectName("lblLanguageState");
        row->addWidget(state_, 1);
        apply_ = new QPushButton(box);
        apply_->setObjectName("btnLanguageApply");
        Caption(apply_, mkApply);
        row->addWidget(apply_);
        column->addLayout(row);
        Root()->addWidget(box);
        // Rewrites the headers and the status of every file already read in the current language;
        // unread rows stay blank, because ShowState skips them.
        Captioned([this] {
            files_->setHeaderLabels({KeyQt(mkFileName), KeyQt(mkLanguage), KeyQt(mkStatus)});
            for (int i = 0; i < files_->topLevelItemCount(); ++i)
                ShowState(files_->topLevelItem(i));
            Selected();
        });

        // These fields are bound to config_, so TConfigPage's Load and Save move their values.
        QFormLayout* author = Group(mkDefAuthor);
        Text(author, mkName, config_.authorName);
        Text(author, mkEMail, config_.authorEmail);
        Text(author, mkWebsite, config_.authorWebsite);

        connect(files_, &QTreeWidget::currentItemChanged, this, [this] { Selected(); });
        connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
        // Double-clicking applies only under the same conditions that enable the button.
        connect(files_, &QTreeWidget::itemDoubleClicked, this, [this] {
            if (apply_->isEnabled()) Apply();
        });
    }

    // Clearing infos_ makes every file be read again after a reload; each row shows the file name
    // and keeps the full path in UserRole, sorted by name without regard to case.
    void Load() override {
        TConfigPage::Load();
        files_->clear();
        infos_.clear();
        const QString folder = ToQt(Folder());
        for (const QString& name :
             QDir(folder).entryList({"*.xml"}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
            auto* item = new QTreeWidgetItem(files_, {name});
            item->setData(0, Qt::UserRole, QDir(folder).filePath(name));
        }
        MarkCurrent();
        Selected();
    }

private:
    // Prefers the folder of the loaded language manager, then the configured folder, else an empty
    // string.
    static std::string Folder() {
        if (LanguageManager) return LanguageManager->LanguagesFolder();
        return Config ? Config->LanguageFolder() : std::string();
    }
    // The file the manager has loaded wins over the one named in the configuration.
    std::string Current() const {
        if (LanguageManager && !LanguageManager->File(0).fileName.empty())
            return LanguageManager->File(0).fileName;
        return config_.languageFile;
    }
    // Returns an empty path for a null item.
    static std::string PathOf(const QTreeWidgetItem* item) {
        return item ? FromQt(item->data(0, Qt::UserRole).toString()) : std::string();
    }

    // Each file is read once, when it is first selected.
    const TLanguageInfo* InfoOf(QTreeWidgetItem* item, bool read) {
        const std::string path = PathOf(item);
        auto it = infos_.find(path);
        if (it == infos_.end()) {
            if (!read) return nullptr;
            it = infos_.emplace(path, ReadLanguageInfo(path)).first;
            ShowState(item);
        }
        return &it->second;
    }

    // Leaves the language and status columns untouched for a file not yet read.
    void ShowState(QTreeWidgetItem* item) {
        const auto it = infos_.find(PathOf(item));
        if (it == infos_.end()) return;
        item->setText(1, ToQt(it->second.name));
        item->setText(2, StateText(it->second.state));
    }

    static QString StateText(TLanguageState s) {
        return KeyQt(s == TLanguageState::Ok           ? mkOk
                     : s == TLanguageState::Incomplete ? mkIncomplete
                                                       : mkInvalid);
    }

    // Bolds just the row whose path is the same file as Current; all other rows lose the bold
    // font.
    void MarkCurrent() {
        const std::string current = Current();
        for (int i = 0; i < files_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = files_->topLevelItem(i);
            QFont font = item->font(0);
            font.setBold(SamePath(PathOf(item), current));
            item->setFont(0, font);
        }
    }

    // Reading happens lazily here, for the current row. Apply needs an Ok file, a language manager
    // and a file other than the current one; for example, selecting the file already in use
    // disables it.
    void Selected() {
        QTreeWidgetItem* item = files_->currentItem();
        const TLanguageInfo* info = item ? InfoOf(item, true) : nullptr;
        state_->setText(info ? KeyQt(mkStatus) + ": " + StateText(info->state) : QString());
        apply_->setEnabled(info && info->state == TLanguageState::Ok && LanguageManager &&
                           !SamePath(PathOf(item), Current()));
    }

    // Only a successful InitLanguage updates languageFile, and it takes the manager's file name.
    // The bold row and the dialog's captions are refreshed either way.
    void Apply() {
        const std::string path = PathOf(files_->currentItem());
        if (path.empty() || !LanguageManager) return;
        if (LanguageManager->InitLanguage(path)) config_.languageFile = LanguageManager->File(0).fileName;
        MarkCurrent();
        dialog_.Recaption();
    }

    QTreeWidget* files_;
    QLabel* state_;
    QPushButton* apply_;
    // The cache of read files, keyed by full path and emptied on each Load.
    std::map<std::string, TLanguageInfo> infos_;
};

// ---- Advanced: log and online check ----

class TAdvancedPage : public TConfigPage {
public:
    explicit TAdvancedPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* log = Group(mkLog);
        // The number of kept log files is limited to 1 through 999.
        Spin(log, mkMaxNrOfLogFiles, config_.maxLogFileCount, 1, 999);
        QFormLayout* online = Group(mkOnline);
        Check(online, mkCheckOnlineInfoAtAppStart, config_.onlineEnabled);
        Text(online, mkWebsite, config_.onlineAddress);
    }
};

// ---- Files ----

class TFilesPage : public TConfigPage {
public:
    explicit TFilesPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* folders = Group(mkDefDirectories);
        Path(folders, mkLibraryBaseDir, config_.libDefDir, true, mkSelectLibRootDir);
        Path(folders, mkScreenshots, config_.defScreenShotDir, true, mkSelectDefScreenshotDir);
    }
};

// The common settings of projects, packages and suggestion packages.
struct TFileKindSettings {
    // References into the dialog's TConfig, so the page edits those fields directly and the struct
    // must not outlive that configuration.
    bool &autoBackup, &askSave, &askOverwrite, &asoFiles;
    std::string& defDir;
    // dirKey captions the folder row and titleKey is the title of its folder browser.
    int dirKey, titleKey;
};

class TFileKindPage : public TConfigPage {
public:
    // With a null reOpen the reopen check box is left out; only the projects page passes one.
    TFileKindPage(TfrmConfig& dialog, const TFileKindSettings& s, bool* reOpen) : TConfigPage(dialog) {
        QFormLayout* options = Group(mkOptions);
        Check(options, mkAutoBackup, s.autoBackup);
        Check(options, mkAskSave, s.askSave);
        Check(options, mkAskBeforeOverwrite, s.askOverwrite);
        Check(options, mkAsoFile, s.asoFiles);
        if (reOpen) Check(options, mkPrjReopen, *reOpen);
        QFormLayout* folders = Group(mkDefDirectories);
        Path(folders, s.dirKey, s.defDir, true, s.titleKey);
    }
};

} // namespace

// Each factory returns a new page and hands ownership to the caller.
TConfigPage* NewMainPage(TfrmConfig& dialog) {
    return new TMainPage(dialog);
}

TConfigPage* NewAdvancedPage(TfrmConfig& dialog) {
    return new TAdvancedPage(dialog);
}

TConfigPage* NewFilesPage(TfrmConfig& dialog) {
    return new TFilesPage(dialog);
}

// Projects use the prj* fields and the only reopen option.
TConfigPage* NewProjectsPage(TfrmConfig& dialog) {
    TConfig& c = dialog.Configuration();
    return new TFileKindPage(dialog,
                             {c.prjAutoBackup, c.prjAskSave, c.prjAskOverwrite, c.prjAsoFiles, c.prjDefDir,
                              mkDefDir, mkSelectDefPrjPackDir},
                             &c.reOpen);
}

// Packages use the pkg* fields and have no reopen option.
TConfigPage* NewPacksPage(TfrmConfig& dialog) {
    TConfig& c = dialog.Configuration();
    return new TFileKindPage(dialog,
                             {c.pkgAutoBackup, c.pkgAskSave, c.pkgAskOverwrite, c.pkgAsoFiles, c.pkgDefLibDir,
                              mkPackDefLibDir, mkSelectDefLibPackDir},
                             nullptr);
}

// Suggestion packages use the sug* fields and share the mkDefDir caption with projects.
TConfigPage* NewSugDBPage(TfrmConfig& dialog) {
    TConfig& c = dialog.Configuration();
    return new TFileKindPage(dialog,
                             {c.sugAutoBackup, c.sugAskSave, c.sugAskOverwrite, c.sugAsoFiles, c.sugDefLibDir,
                              mkDefDir, mkSelectDefSugDBPackDir},
                             nullptr);
}

} // namespace qv
