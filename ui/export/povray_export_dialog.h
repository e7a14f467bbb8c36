#pragma once
// The POV-Ray export dialog: the monitor's export options on five pages, Default to take the settings'
// options, and OK to export. OK clamps and checks the options; a failed check is said and the dialog
// stays open; otherwise the run is handed the expanded copy, and the dialog closes once it succeeded.
// Whatever the way it closes, the pages are written back into the options (they are the monitor's own).

#include "export/povray_options.h"
#include "ui/export/povray_pages.h"

#include <QDialog>

#include <functional>
#include <vector>

class QPushButton;
class QTabWidget;

namespace qv {

class TfrmPOVRayExport : public QDialog {
    Q_OBJECT
public:
    // Runs the export with the expanded options; `onSlurm` renders through the cluster. True on success.
    using TRun = std::function<bool(const exporter::TPovrayOptions& expanded, bool onSlurm)>;

    TfrmPOVRayExport(exporter::TPovrayOptions& options, const exporter::TPovrayOptions& defaults,
                     const TPovPageContext& context, TRun run, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return tabs_; }
    const std::vector<TPovOptionsPage*>& Pages() const { return pages_; }
    template <class T> T* PageOf() const {
        for (TPovOptionsPage* p : pages_)
            if (auto* t = dynamic_cast<T*>(p)) return t;
        return nullptr;
    }
    // "Ok", "Cancel", "Default".
    QPushButton* Button(const char* name) const;
    // The options the last OK checked and handed to the run (expanded).
    const exporter::TPovrayOptions& Expanded() const { return expanded_; }

    void accept() override;
    void done(int result) override;

private:
    void Show();

    exporter::TPovrayOptions& options_;
    exporter::TPovrayOptions defaults_, expanded_;
    TPovPageContext context_;
    TRun run_;
    QTabWidget* tabs_ = nullptr;
    std::vector<TPovOptionsPage*> pages_;
    QPushButton *ok_ = nullptr, *cancel_ = nullptr, *default_ = nullptr;
};

} // namespace qv
