// The workspaces page: a picture of the monitors, and per monitor its workspace settings and wallpaper.
#include "app/config.h"
#include "app/platform.h"
#include "app/resource_manager.h"
#include "model/object_data.h"
#include "ui/config/config_dialog.h"
#include "ui/config/config_pages.h"
#include "ui/common/qt_platform.h"
#include "ui/common/resource_images.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// The monitors in their arrangement, scaled to fit; a click selects one.
class TMonitorPicture : public QWidget {
public:
    // Takes the monitor list by value and keeps it; the list decides how many numbered rectangles
    // are drawn and hit-tested.
    TMonitorPicture(std::vector<TMonitorInfo> monitors, QWidget* parent)
        : QWidget(parent), monitors_(std::move(monitors)) {
        setObjectName("monitorPicture");
        setMinimumSize(280, 130);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Called on a click on an unselected monitor; the picture does not change its own selection,
    // the owner calls Select.
    std::function<void(int)> onSelect;
    int Selected() const { return selected_; }
    // No range check: an index with no monitor just leaves nothing highlighted.
    void Select(int index) {
        selected_ = index;
        update();
    }
    // The rectangle of a monitor on the picture.
    QRectF MonitorRect(int index) const {
        // A null QRect united with the first monitor becomes that monitor, so bounds ends as the
        // box around all monitors.
        QRect bounds;
        for (const TMonitorInfo& m : monitors_)
            bounds = bounds.united(QRect(m.x, m.y, m.width, m.height));
        // No monitors, or only zero-sized ones, give an empty rectangle, which paints nothing and
        // contains no click.
        if (bounds.isEmpty()) return {};
        const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
        // One scale for both axes keeps the arrangement's shape, e.g. two 1920x1080 monitors side
        // by side in a 296x146 widget: area 280x130, scale min(280/3840, 130/1080) ≈ 0.073, so the
        // pair is 280 wide and about 79 high.
        const double scale = std::min(area.width() / bounds.width(), area.height() / bounds.height());
        // Centres the scaled arrangement in the area; in the example the origin is (8, about 33.6)
        // and the second monitor starts at x 148.
        const QPointF origin(area.center().x() - bounds.width() * scale / 2,
                             area.center().y() - bounds.height() * scale / 2);
        // `index` must be in range; the callers here loop over 0..size-1.
        const TMonitorInfo& m = monitors_[static_cast<size_t>(index)];
        // The 2-pixel inset on each side leaves a gap between neighbouring monitors.
        return QRectF(origin.x() + (m.x - bounds.x()) * scale, origin.y() + (m.y - bounds.y()) * scale,
                      m.width * scale, m.height * scale)
            .adjusted(2, 2, -2, -2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < static_cast<int>(monitors_.size()); ++i) {
            const QRectF r = MonitorRect(i);
            const bool selected = i == selected_;
            p.setPen(
                QPen(palette().color(selected ? QPalette::Highlight : QPalette::Dark), selected ? 3 : 1));
            p.setBrush(palette()
                           .color(selected ? QPalette::Highlight : QPalette::Mid)
                           .lighter(selected ? 150 : 110));
            p.drawRoundedRect(r, 4, 4);
            QFont f = font();
            f.setPointSizeF(f.pointSizeF() * 1.6);
            f.setBold(true);
            p.setFont(f);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r, Qt::AlignCenter, QString::number(i + 1));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        for (int i = 0; i < static_cast<int>(monitors_.size()); ++i)
            if (MonitorRect(i).contains(e->position())) {
                // The first rectangle hit wins; a click on the selected monitor or on empty space
                // does nothing.
                if (i != selected_ && onSelect) onSelect(i);
                return;
            }
    }

private:
    std::vector<TMonitorInfo> monitors_;
    int selected_ = 0;
};

class TWorkspacesPage : public TConfigPage {
public:
    explicit TWorkspacesPage(TfrmConfig& dialog) : TConfigPage(dialog) {
        std::vector<TMonitorInfo> monitors;
        // Monitors come from the platform, else from the config's defaults, and are cut to the
        // number of workspaces, so each rectangle has a workspace record; the list never grows
        // here.
        if (IMonitorList* list = Platform().monitors) monitors = list->Monitors();
        if (monitors.empty()) monitors = TConfig::DefaultMonitors();
        monitors.resize(std::min(monitors.size(), static_cast<size_t>(config_.WorkspaceCount())));
        picture_ = new TMonitorPicture(monitors, this);
        Root()->addWidget(picture_);
        picture_->onSelect = [this](int i) { ShowMonitor(i); };

        QFormLayout* form = Group(mkWorkspaces);
        create_ = new QCheckBox(this);
        create_->setObjectName("cbCreateWorkspace");
        Caption(create_, mkCreateWorkspace);
        form->addRow(create_);
        keep_ = new QCheckBox(this);
        keep_->setObjectName("cbKeepInPlace");
        Caption(keep_, mkKeepWorkspaceInPlace);
        form->addRow(keep_);
        ruler_ = new QCheckBox(this);
        ruler_->setObjectName("cbShowRuler");
        Caption(ruler_, mkRuler);
        form->addRow(ruler_);
        rulerW_ = RulerSpin(form, mkWidth);
        rulerH_ = RulerSpin(form, mkHeight);

        auto* wallpapers = new QGroupBox(this);
        Captioned([wallpapers] { wallpapers->setTitle(KeyQt(mkWallpaper)); });
        auto* row = new QHBoxLayout(wallpapers);
        group_ = new QButtonGroup(this);
        // Exclusive, so only one wallpaper button is checked at a time.
        group_->setExclusive(true);
        // Id 0 is "none"; image i has id i + 1.
        auto* none = new QToolButton(wallpapers);
        none->setObjectName("btnWallpaperNone");
        none->setCheckable(true);
        none->setFixedSize(72, 72);
        Captioned([none] { none->setText(KeyQt(mkNone)); });
        group_->addButton(none, 0);
        row->addWidget(none);
        // Without a resource manager only the none button exists.
        const int count = ResourceManager ? ResourceManager->WallpaperImages().Count() : 0;
        for (int i = 0; i < count; ++i) {
            auto* b = new QToolButton(wallpapers);
            b->setObjectName(QString("btnWallpaper%1").arg(i));
            b->setCheckable(true);
            b->setFixedSize(72, 72);
            b->setIconSize(QSize(64, 64));
            b->setIcon(QIcon(ListPixmap(ResourceManager->WallpaperImages(), i)));
            group_->addButton(b, i + 1);
            row->addWidget(b);
        }
        row->addStretch(1);
        Root()->addWidget(wallpapers);
    }

    void Load() override {
        records_.clear();
        for (int i = 0; i < config_.WorkspaceCount(); ++i)
            records_.push_back(config_.Workspace(i));
        // Reset so the StoreShown inside ShowMonitor does not write the widgets' old state over
        // the fresh records.
        shown_ = -1;
        ShowMonitor(0);
    }

    void Save() override {
        // Takes the edits of the monitor still on screen, which only reach records_ when another
        // monitor is shown.
        StoreShown();
        for (int i = 0; i < static_cast<int>(records_.size()) && i < config_.WorkspaceCount(); ++i) {
            TWorkspaceConfig& ws = config_.Workspace(i);
            const TWorkspaceConfig& r = records_[static_cast<size_t>(i)];
            // Workspace 0 is always saved as created, matching the checked and disabled box in
            // ShowMonitor.
            ws.create = r.create || i == 0;
            ws.keepInPlace = r.keepInPlace;
            ws.showRuler = r.showRuler;
            ws.rulerW = r.rulerW;
            ws.rulerH = r.rulerH;
            // Fields of the workspace not listed here keep their values.
            ws.wallpaperIndex = r.wallpaperIndex;
        }
    }

private:
    QSpinBox* RulerSpin(QFormLayout* form, int key) {
        auto* spin = new QSpinBox(this);
        // Ruler sizes are kept between 1 and 100000.
        spin->setRange(1, 100000);
        spin->setMaximumWidth(120);
        form->addRow(Label(key), spin);
        return spin;
    }

    // The settings of the monitor left go back into its record.
    void StoreShown() {
        // Nothing is stored before Load has shown a monitor.
        if (shown_ < 0 || shown_ >= static_cast<int>(records_.size())) return;
        TWorkspaceConfig& r = records_[static_cast<size_t>(shown_)];
        r.create = create_->isChecked();
        r.keepInPlace = keep_->isChecked();
        r.showRuler = ruler_->isChecked();
        r.rulerW = rulerW_->value();
        r.rulerH = rulerH_->value();
        // An image the resource library does not have (any more) stays chosen until another is.
        const int id = group_->checkedId();
        // id 0 (none) or -1 (nothing checked) gives index -1, and image id i + 1 gives i. When
        // none is checked only because the stored index has no button, e.g. index 5 with three
        // images, the old index is kept.
        if (!(id <= 0 && !group_->button(r.wallpaperIndex + 1))) r.wallpaperIndex = std::max(0, id) - 1;
    }

    void ShowMonitor(int index) {
        // Stores the monitor being left before the range check, so an invalid index still saves
        // the current edits and keeps that monitor shown.
        StoreShown();
        if (index < 0 || index >= static_cast<int>(records_.size())) return;
        shown_ = index;
        picture_->Select(index);
        const TWorkspaceConfig& r = records_[static_cast<size_t>(index)];
        create_->setChecked(r.create || index == 0);
        create_->setEnabled(index != 0); // the main workspace always exists
        keep_->setChecked(r.keepInPlace);
        ruler_->setChecked(r.showRuler);
        rulerW_->setValue(r.rulerW);
        rulerH_->setValue(r.rulerH);
        // Index -1 finds the none button, and an index with no button also falls back to none,
        // which StoreShown then leaves alone.
        QAbstractButton* b = group_->button(r.wallpaperIndex + 1);
        (b ? b : group_->button(0))->setChecked(true);
    }

    TMonitorPicture* picture_;
    QCheckBox *create_, *keep_, *ruler_;
    QSpinBox *rulerW_, *rulerH_;
    QButtonGroup* group_;
    // Working copies of every workspace's settings, edited per monitor and written back only by
    // Save.
    std::vector<TWorkspaceConfig> records_;
    // -1 while no monitor is shown; otherwise the index into records_ whose values the widgets
    // hold.
    int shown_ = -1;
};

} // namespace

TConfigPage* NewWorkspacesPage(TfrmConfig& dialog) {
    return new TWorkspacesPage(dialog);
}

} // namespace qv
