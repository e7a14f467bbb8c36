#pragma once
// The window of a free-hand action: the drawing panel with the commands around it (drawing with the
// mouse on or off, the zooms, the selection, inserting rest values, the generators, the samples as text
// and as files) and a status line with the zoom, the selection and the sample under the mouse. Every
// edit goes through the action's sample store and marks the action changed, so the package is modified
// and the animation plays the new curve.

#include "model/object_handle.h"
#include "ui/workspace/window_manager.h"

#include <QDialog>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;

namespace qv {

class TFreeHandAniAction;
class TFreeHandWindowState;
class TFreehandSamplesPanel;

// The window class of free-hand actions.
void RegisterFreeHandActionWindow();

// A small form of named numbers and choices for the generators.
class TFreeHandParamsDialog : public QDialog {
    Q_OBJECT
public:
    TFreeHandParamsDialog(QWidget* parent, const QString& title);
    void AddNumber(const char* name, const QString& caption, double min, double max, int decimals,
                   double value);
    void AddChoice(const char* name, const QString& caption, const QStringList& items, int index);
    double Number(const char* name) const;
    int Choice(const char* name) const;
};

class TFrmeFreeHandAniActionWindow : public QWidget, public IWindowFrame {
    Q_OBJECT
public:
    explicit TFrmeFreeHandAniActionWindow(TFreeHandAniAction& action, QWidget* parent = nullptr);
    ~TFrmeFreeHandAniActionWindow() override;

    TFreehandSamplesPanel* Panel() const { return panel_; }
    QLabel* Status() const { return status_; }
    // A command by its object name ("actFHMouseSampling", "actFHZoomSel", "actFHSelIns", ...).
    QAction* Command(const std::string& name) const;
    TFreeHandWindowState* State() const { return state_; }

    // The operations behind the commands (the dialogs ask for the numbers, then call these).
    void FillRange(double value);
    void InsertAtSelection(int count, double value);
    void RandomWalk(int stepLength, double low, double high);
    void FillWave(int kind, double timePerSample, double phaseDegrees, double ampOffset, double amplitude,
                  double frequency);
    // The range (or every sample) as text, and back; false (nothing changed) when a value is not a number.
    QString SamplesText(bool selectionOnly) const;
    bool SetSamplesText(const QString& text, bool selectionOnly);
    bool LoadSamples(const std::string& path);
    bool SaveSamples(const std::string& path);

    // IWindowFrame
    void RefreshContent() override;
    void Notify(int code) override;
    void StateAttached(TQVXWindowState& state) override;

private:
    TFreeHandAniAction* Action() const;
    QAction* NewCommand(const char* name, const QString& caption, const QString& hint, const char* icon,
                        bool checkable = false);
    void BuildCommands();
    void UpdateActions();
    void UpdateStatus();
    void StoreState();
    // The store changed by an edit: the action is changed (package modified, the animation updated).
    void Edited();
    void AskFill();
    void AskInsert();
    void AskNoise();
    void AskWave();
    void AskText();
    void AskLoad();
    void AskSave();

    TObjectHandle action_;
    TFreehandSamplesPanel* panel_ = nullptr;
    QLabel* status_ = nullptr;
    QMenu* generateMenu_ = nullptr;
    TFreeHandWindowState* state_ = nullptr;
    std::map<std::string, QAction*> commands_;
    int mouseIndex_ = -1;
    double mouseValue_ = 0.0;
    bool refreshing_ = false;
};

} // namespace qv
