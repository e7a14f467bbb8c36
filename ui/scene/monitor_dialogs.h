#pragma once
// The monitor's dialogs: the aspect ratio (TfrmAspectRatioSelect), choosing cameras, and editing a
// monitor's camera list (TfrmEditMonitor). What they decide lives in anim/scene_choices.h.

#include "anim/scene_choices.h"

#include <QDialog>
#include <QFrame>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv {

// The preview box: a black rectangle of the ratio, centred.
class TAspectPreview : public QFrame {
    Q_OBJECT
public:
    explicit TAspectPreview(QWidget* parent = nullptr);
    void SetRatio(double ratio);
    double Ratio() const { return ratio_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double ratio_ = 0;
};

class TfrmAspectRatioSelect : public QDialog {
    Q_OBJECT
public:
    TfrmAspectRatioSelect(double ratio, QWidget* parent = nullptr);
    QListWidget* List() const { return list_; }
    QLineEdit* ValueEdit() const { return value_; }
    QLabel* Description() const { return description_; }
    TAspectPreview* Preview() const { return preview_; }
    double Value() const { return choice_.Value(); }

private:
    void Show();

    TAspectRatioChoice choice_;
    QListWidget* list_ = nullptr;
    QLineEdit* value_ = nullptr;
    QLabel* description_ = nullptr;
    TAspectPreview* preview_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// A list of cameras, one or several to choose (SelectCamera / SelectCameras).
class TfrmSelectCameras : public QDialog {
    Q_OBJECT
public:
    TfrmSelectCameras(TCameraChoice& choice, QWidget* parent = nullptr);
    QListWidget* List() const { return list_; }
    // The chosen cameras into the choice (list order).
    void TakeChoice();

private:
    TCameraChoice& choice_;
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
};

class TfrmEditMonitor : public QDialog {
    Q_OBJECT
public:
    TfrmEditMonitor(TMonitor& monitor, QWidget* parent = nullptr);
    QListWidget* Avail() const { return avail_; }
    QListWidget* Used() const { return used_; }
    // "Add", "AddOutput", "Delete", "Up", "Down", "AvailAll", "AvailNone", "UsedAll", "UsedNone".
    QPushButton* Button(const char* name) const;
    const TMonitorEditLists& Lists() const { return lists_; }

private:
    void Fill(const std::vector<int>& usedSelection = {});
    void Check();

    TMonitorEditLists lists_;
    QListWidget *avail_ = nullptr, *used_ = nullptr;
};

// Shows the dialogs modally; true on OK.
bool SelectAspectRatio(double& ratio, QWidget* parent = nullptr);
bool SelectCameras(TCameraChoice& choice, QWidget* parent = nullptr);
bool EditMonitorDialog(TMonitor& monitor, QWidget* parent = nullptr);

} // namespace qv
