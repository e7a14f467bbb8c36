// The materials page: the computed colours and the material files in reading order.
#include "app/config.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"
#include "ui/config/config_dialog.h"
#include "ui/config/config_pages.h"
#include "ui/common/qt_platform.h"

#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

// The path roots of the two sources, in tab order, with their tags.
struct TSource {
    // A five-character root written in front of each file name in the used list.
    const char* root;
    // Tag 1 is the LDraw folder and tag 2 the application's material folder, as Load and Save map
    // them.
    int tag;
};
// Order matters: index 0 is tab 0 and the material folder, index 1 is tab 1 and the LDraw folder,
// in FillAvailable and AddSelected alike.
constexpr TSource kSources[] = {{":qvx:", 2}, {":ldr:", 1}};

class TMaterialsPage : public TConfigPage {
public:
    explicit TMaterialsPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        QFormLayout* computed = Group(mkMaterials);
        Check(computed, mkCalcMissingTransparentColorIDs, config_.calcTransparent);
        // Each donor material is limited to 0 through 511.
        Spin(computed, mkDonorMaterial, config_.calcTransparentDonor, 0, 511);
        Check(computed, mkCalcMissingDitheredColorIDs, config_.calcDithered);
        Spin(computed, mkDonorMaterial, config_.calcDitheredDonor, 0, 511);
        Colour(computed, mkColorNr16And24, config_.nr16Color);
        Colour(computed, mkColorNrUnknown, config_.nrUnknownColor);
        Check(computed, mkMonitorFileChanges, config_.matMonitorChanges);
        Check(computed, mkConfirmReload, config_.matConfirmReload);

        auto* files = new QGroupBox(this);
        Captioned([files] { files->setTitle(KeyQt(mkFiles)); });
        auto* grid = new QGridLayout(files);
        auto* usedLabel = Label(mkUsed);
        grid->addWidget(usedLabel, 0, 0);
        used_ = new QListWidget(files);
        used_->setObjectName("lbUsedMaterials");
        // Several files can be selected at once, for moving them in a batch.
        used_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        grid->addWidget(used_, 1, 0);
        auto* buttons = new QVBoxLayout();
        add_ = Button(buttons, "btnMaterialAdd", mkAdd);
        delete_ = Button(buttons, "btnMaterialDelete", mkDelete);
        buttons->addSpacing(12);
        up_ = Button(buttons, "btnMaterialUp", mkUp);
        down_ = Button(buttons, "btnMaterialDown", mkDown);
        buttons->addStretch(1);
        grid->addLayout(buttons, 1, 1);
        grid->addWidget(Label(mkAvail), 0, 2);
        tabs_ = new QTabWidget(files);
        tabs_->setObjectName("tabAvailMaterials");
        for (const TSource& s : kSources) {
            auto* list = new QListWidget(tabs_);
            list->setObjectName(QString("lbAvailMaterials") + (s.tag == 1 ? "Ldr" : "Qvx"));
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            tabs_->addTab(list, QString());
            avail_.push_back(list);
        }
        Captioned([this] {
            tabs_->setTabText(0, KeyQt(mkVFN_AppDir) + " (:qvx:)");
            tabs_->setTabText(1, KeyQt(mkLDrawLocation) + " (:ldr:)");
        });
        grid->addWidget(tabs_, 1, 2);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(2, 1);
        Root()->addWidget(files, 1);

        connect(add_, &QPushButton::clicked, this, [this] { AddSelected(); });
        connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
        connect(up_, &QPushButton::clicked, this, [this] { MoveCurrentRow(used_, -1); });
        connect(down_, &QPushButton::clicked, this, [this] { MoveCurrentRow(used_, 1); });
    }

    void Load() override {
        TConfigPage::Load();
        used_->clear();
        // Tag 1 gets the :ldr: root and any other tag the :qvx: root.
        for (const TMaterialFile& f : config_.MaterialFiles(false))
            used_->addItem(QString(f.tag == 1 ? ":ldr:" : ":qvx:") + ToQt(f.name));
        // A copy of the folder, so the LDraw tab can follow edits on the LDraw page before they
        // are saved.
        ldrawDir_ = config_.ldrawDir;
        FillAvailable();
    }

    // Cuts the five-character root and keeps its tag; for example ":ldr:abc.xml" becomes abc.xml
    // with tag 1, and a line with neither root is dropped.
    void Save() override {
        TConfigPage::Save();
        std::vector<TMaterialFile> files;
        for (int i = 0; i < used_->count(); ++i) {
            const QString line = used_->item(i)->text();
            for (const TSource& s : kSources)
                if (line.startsWith(s.root)) files.push_back({FromQt(line.mid(5)), s.tag});
        }
        config_.SetMaterialFiles(files, false);
    }

    void LDrawFolderChanged(const QString& stored) override {
        // The LDraw tab is refilled from the folder being edited, not the saved one.
        ldrawDir_ = Expanded(stored, true);
        FillAvailable();
    }

private:
    QPushButton* Button(QVBoxLayout* column, const char* name, int key) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        Caption(b, key);
        column->addWidget(b);
        return b;
    }

    // Compares whole lines, root included, without regard to case.
    bool IsUsed(const QString& line) const {
        for (int i = 0; i < used_->count(); ++i)
            if (used_->item(i)->text().compare(line, Qt::CaseInsensitive) == 0) return true;
        return false;
    }

    // The material files of each source that are not in use yet.
    void FillAvailable() {
        // Follows the order of kSources; a source with an empty folder leaves its tab empty.
        const QString folders[] = {ToQt(config_.MaterialFolder()), ToQt(ldrawDir_)};
        for (size_t i = 0; i < avail_.size(); ++i) {
            avail_[i]->clear();
            if (folders[i].isEmpty()) continue;
            const QStringList names =
                QDir(folders[i]).entryList({"*.xml", "*.ldr"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
            for (const QString& name : names)
                if (!IsUsed(kSources[i].root + name)) avail_[i]->addItem(name);
        }
    }

    // Moves the selected files of the current tab into the used list under that tab's root and
    // takes them out of the tab.
    void AddSelected() {
        const int tab = tabs_->currentIndex();
        if (tab < 0) return;
        QListWidget* list = avail_[static_cast<size_t>(tab)];
        for (QListWidgetItem* item : list->selectedItems()) {
            used_->addItem(kSources[tab].root + item->text());
            delete list->takeItem(list->row(item));
        }
    }

    // The tabs are refilled so that removed files become available again.
    void DeleteSelected() {
        for (QListWidgetItem* item : used_->selectedItems())
            delete used_->takeItem(used_->row(item));
        FillAvailable();
    }

    QListWidget* used_;
    QTabWidget* tabs_;
    std::vector<QListWidget*> avail_;
    QPushButton *add_, *delete_, *up_, *down_;
    std::string ldrawDir_;
};

} // namespace

TConfigPage* NewMaterialsPage(TfrmConfig& dialog) {
    return new TMaterialsPage(dialog);
}

} // namespace qv
