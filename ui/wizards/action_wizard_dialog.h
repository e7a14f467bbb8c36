#pragma once
// The form the three action wizards share: the elements and their values, where the actions go (this
// sequence or a new one, an existing or a new channel), when they start (appended or at an offset) and,
// for the move-to wizard, how long each move lasts.

#include "anim/action_wizard.h"
#include "model/object_handle.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace qv {

class TFrmAniActionWizard : public QDialog {
    Q_OBJECT
public:
    TFrmAniActionWizard(TAniWizardKind kind, TSequence& sequence, TChannel* selected, IWorkspace* workspace,
                        QWidget* parent = nullptr);

    // Rows for `elements`, each with its current value (what Add does after the element chooser).
    void AddElements(const std::vector<TAniElm*>& elements);
    // The options as the form shows them.
    TAniWizardOptions Options() const;
    const TAniWizardResult& Result() const { return result_; }
    void accept() override;

    QTableWidget* Rows() const { return table_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* DeleteButton() const { return delete_; }
    QCheckBox* ViaNewSequence() const { return viaNew_; }
    QLineEdit* SequenceName() const { return sequenceName_; }
    QRadioButton* ExistingChannel() const { return existing_; }
    QComboBox* Channels() const { return channels_; }
    QRadioButton* NewChannel() const { return newChannel_; }
    QLineEdit* ChannelName() const { return channelName_; }
    QRadioButton* Append() const { return append_; }
    QRadioButton* AtOffset() const { return atOffset_; }
    QSpinBox* Offset() const { return offset_; }
    QSpinBox* Length() const { return length_; }
    QPushButton* OkButton() const { return ok_; }

private:
    void ChooseElements();
    void DeleteRow();
    void ValueEdited(int row, int column);
    void UpdateEnables();

    TAniWizardKind kind_;
    TObjectHandle sequence_;
    IWorkspace* workspace_;
    std::vector<TAniWizardRow> rows_;
    std::vector<TChannel*> channelList_;
    TAniWizardResult result_;
    bool filling_ = false;

    QTableWidget* table_ = nullptr;
    QPushButton *add_ = nullptr, *delete_ = nullptr, *ok_ = nullptr;
    QCheckBox* viaNew_ = nullptr;
    QLineEdit *sequenceName_ = nullptr, *channelName_ = nullptr;
    QRadioButton *existing_ = nullptr, *newChannel_ = nullptr, *append_ = nullptr, *atOffset_ = nullptr;
    QComboBox* channels_ = nullptr;
    QSpinBox *offset_ = nullptr, *length_ = nullptr;
};

// Runs a wizard on `sequence` (the selected channel first); true when actions were created.
bool RunAniActionWizard(TAniWizardKind kind, TSequence& sequence, TChannel* selected, IWorkspace* workspace,
                        QWidget* parent);

} // namespace qv
