#pragma once
// The single-part actor generator dialog: an LDraw file (for a multi-part file its sub-models, all
// chosen, with the name as their prefix), the actor's name, and the name and place of its centre point.

#include "rig/single_part_actor.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv {

class TQVXPackage;

class TFrmSinglePartActorGen : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSinglePartActorGen(TQVXPackage& package, QWidget* parent = nullptr);
    // Takes `file` as if chosen in the file browser; false (after telling the user) when it does not load.
    bool SetFile(const std::string& file);
    // The choices as they stand.
    TSinglePartActorChoice Choice() const;
    const std::vector<TActor*>& Generated() const { return generated_; }

    void accept() override;

private:
    void Browse();
    void UpdateState();

    TQVXPackage& package_;
    TSinglePartFile info_;
    std::string file_;
    std::vector<TActor*> generated_;
    QLineEdit *fileEdit_ = nullptr, *name_ = nullptr, *centerName_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QListWidget* subModels_ = nullptr;
    QCheckBox* useSubModels_ = nullptr;
    QPushButton *all_ = nullptr, *none_ = nullptr, *generate_ = nullptr;
    QDoubleSpinBox *x_ = nullptr, *y_ = nullptr, *z_ = nullptr;
};

// Runs the dialog for `package`; true when it made at least one actor.
bool RunSinglePartActorGenerator(TQVXPackage& package, QWidget* parent);

} // namespace qv
