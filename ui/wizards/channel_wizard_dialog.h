#pragma once
// The sequence and channel wizard: a grid of elements and the names of the channels made for them, with
// the commands that fill and order it and rewrite the names. In sequence mode it also names the new
// sequence and sets its length; in channel mode the channels go into an open sequence.

#include "anim/channel_wizard.h"
#include "model/object_handle.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace qv {

class IAniElmHost;

class TFrmNewSequenceWizard : public QDialog {
    Q_OBJECT
public:
    // Sequence mode on `sequences`, or channel mode on `sequence`.
    TFrmNewSequenceWizard(TSequences* sequences, TSequence* sequence, IWorkspace* workspace,
                          QWidget* parent = nullptr);
    ~TFrmNewSequenceWizard() override;

    TChannelWizardModel& Model() { return *model_; }
    const TChannelWizardModel::TResult& Result() const { return result_; }
    void accept() override;

    // The commands, as the buttons and the context menu run them.
    void AddElements(const std::vector<TAniElm*>& elements);
    void Add();
    void Edit();
    void Delete();
    void Up();
    void Down();
    void CopyFrom();
    void RemovePrefix();
    void SplitWords();
    void RemoveSpaces();

    QTableWidget* Grid() const { return grid_; }
    QGroupBox* SequenceGroup() const { return sequenceGroup_; }
    QLineEdit* SequenceName() const { return name_; }
    QCheckBox* NonStop() const { return nonStop_; }
    QSpinBox* Duration() const { return duration_; }
    QPushButton* Button(const char* name) const;
    QMenu* ContextMenu() const { return menu_; }

private:
    void Fill();
    void UpdateEnables();
    IAniElmHost* Host() const;

    std::unique_ptr<TChannelWizardModel> model_;
    TObjectHandle sequences_, sequence_;
    IWorkspace* workspace_;
    TChannelWizardModel::TResult result_;
    bool filling_ = false;

    QGroupBox* sequenceGroup_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* nonStop_ = nullptr;
    QSpinBox* duration_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QMenu* menu_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// Sequence mode: the new sequence, or none when cancelled.
TSequence* RunSequenceWizard(QWidget* owner, TSequences& sequences, IWorkspace* workspace);
// Channel mode: true when channels were added to `sequence`.
bool RunChannelWizard(QWidget* owner, TSequence& sequence, IWorkspace* workspace);
// Makes the sequences container's wizard command run the dialog (once, for the program's life).
void InstallSequenceWizard();

} // namespace qv
