#pragma once
// The minifig generator dialog: per body slot a part from the slot's list (filtered by a text) and a
// colour, colour groups, the transparency switch, named templates of whole figures, the actor's name,
// and a turning preview. OK saves the figure as a multi-part LDraw file and builds the actor in the
// package.

#include "rig/minifig.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace qv {

class TMiniFigRenderPanel;
class TQVXPackage;

class TMiniFigDialog : public QDialog {
    Q_OBJECT
public:
    TMiniFigDialog(TQVXPackage& package, TMiniFigGenMan& man, QWidget* parent = nullptr);
    ~TMiniFigDialog() override;
    TMiniFig& Figure() { return fig_; }
    TMiniFigRenderPanel* Preview() const { return preview_; }
    // The chosen file (after OK).
    const std::string& MpdPath() const { return mpdPath_; }
    // Writes the file and builds the actor in the package; the actor, or none when that failed.
    TActor* Generate();
    TActor* Generated() const { return generated_; }
    void SelectSlot(int slot);
    // The templates: Add keeps the figure under a name asked for, Apply puts the chosen one on the figure.
    void AddTemplate();
    void ApplyTemplate();
    void RenameTemplate();
    void DeleteTemplate();

    void accept() override;

private:
    void FillParts();
    void PartChosen();
    void ColourChanged();
    void Reassemble();
    // The swatch and name of the colour number shown.
    void UpdateSwatch();
    void WriteSettings();
    void FillTemplates(int current);

    TQVXPackage& package_;
    TMiniFigGenMan& man_;
    TMiniFig fig_;
    TActor* generated_ = nullptr;
    std::vector<int> entryIndexes_;
    int slot_ = mfsTorso;
    std::string initialName_, mpdPath_;
    QListWidget *slots_ = nullptr, *parts_ = nullptr;
    QLineEdit *filter_ = nullptr, *actorName_ = nullptr;
    QSpinBox* colour_ = nullptr;
    QLabel *swatch_ = nullptr, *colourName_ = nullptr;
    QCheckBox *transparent_ = nullptr, *rotate_ = nullptr;
    QComboBox *group_ = nullptr, *templates_ = nullptr;
    TMiniFigRenderPanel* preview_ = nullptr;
};

// The process's generator lists and settings (the settings are read from the configuration first).
TMiniFigGenMan& MiniFigGenManager();
// The parts folder of the configured library (empty without one).
std::string MiniFigPartsFolder();
// Builds the lists for the configured library and runs the dialog for `package` until a minifig is
// generated (true) or the dialog is cancelled.
bool RunMiniFigGenerator(TQVXPackage& package, QWidget* parent);

} // namespace qv
