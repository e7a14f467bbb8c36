#pragma once
// The control panel editor: a panel's control groups made and renamed, and each group's controls chosen
// from the animation's elements (through the configuration's control filter and its templates), ordered,
// coloured or added as placeholders. Everything is done on a working copy that OK writes onto the panel
// position by position; Cancel leaves the panel as it was.

#include <QDialog>

#include <memory>
#include <vector>

class QComboBox;
class QListWidget;
class QPushButton;

namespace qv {

class TAniElm;
class TAniElmFilter;
class TAniElmListModel;
class TAnimation;
class TControlPanel;
class TControlPanelEditModel;
class TFrmeAniElmFilterTemplates;

class TfrmEditControlPanel : public QDialog {
    Q_OBJECT
public:
    // Opened on `group` of `panel` (an animation's panel).
    TfrmEditControlPanel(TAnimation& animation, TControlPanel& panel, int group, QWidget* parent = nullptr);
    ~TfrmEditControlPanel() override;

    TControlPanelEditModel& Model() { return *model_; }
    QComboBox* Groups() const { return groups_; }
    QListWidget* Criteria() const { return criteria_; }
    QListWidget* Available() const { return available_; }
    QListWidget* Used() const { return used_; }
    // By object name: "newGroup", "editGroup", "showAll", "showNone", "add", "availAll", "availNone",
    // "addDummy", "delete", "up", "down", "usedAll", "usedNone", "colour", "delUnbound", "ok", "cancel".
    QPushButton* Button(const char* name) const;
    // What OK does after the dialog closed: the working copy goes onto the panel.
    void Apply();

private:
    void AskGroupName(bool rename);
    void FillGroups();
    void FillCriteria();
    void FillAvailable();
    void FillUsed(const std::vector<int>& selected = {});
    std::vector<int> SelectedRows(QListWidget* list) const;
    void ShowState();

    TControlPanel& panel_;
    std::unique_ptr<TAniElmFilter> ownFilter_;
    TAniElmFilter* filter_ = nullptr;
    std::unique_ptr<TAniElmListModel> listing_;
    std::unique_ptr<TControlPanelEditModel> model_;
    std::vector<TAniElm*> availableElements_;
    TFrmeAniElmFilterTemplates* strip_ = nullptr;
    QComboBox* groups_ = nullptr;
    QListWidget *criteria_ = nullptr, *available_ = nullptr, *used_ = nullptr;
    bool filling_ = false;
};

// Opens the editor on `group` of `panel`; true when OK wrote the working copy onto the panel.
bool EditControlPanel(TAnimation& animation, TControlPanel& panel, int group, QWidget* parent = nullptr);

} // namespace qv
