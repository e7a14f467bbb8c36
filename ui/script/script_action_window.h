#pragma once
// The window of a script action: the source in a highlighting editor (Apply makes it the action's
// source and compiles it, Restore brings the action's back), Load and Save of the source as a text file,
// Undo and Redo, Test (a compile and a run with the test values, the source left alone), the mapped variables
// with their test input and output, the test environment, and lists of the built-in functions, the constants
// and the variables, where a double click inserts the name. Errors put the cursor on their line and column
// and show the message.

#include "model/object_handle.h"
#include "ui/workspace/window_manager.h"

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QSpinBox;
class QTableWidget;

namespace qv {

class TScriptAniAction;
class TScriptEdit;
class TScriptHighlighter;
struct TScriptTestResult;

// The window class of script actions.
void RegisterScriptActionWindow();

class TfrmeScriptAniActionWindow : public QWidget, public IWindowFrame {
    Q_OBJECT
public:
    explicit TfrmeScriptAniActionWindow(TScriptAniAction& action, QWidget* parent = nullptr);

    // A command by its object name ("actScriptApply", "actScriptTest", ...).
    QAction* Command(const std::string& name) const;
    TScriptEdit* Editor() const { return editor_; }
    TScriptHighlighter* Highlighter() const { return highlighter_; }
    QTableWidget* Grid() const { return grid_; }
    QLabel* Message() const { return message_; }
    QLabel* Times() const { return times_; }
    QListWidget* Functions() const { return functions_; }
    QListWidget* Constants() const { return constants_; }
    QListWidget* Variables() const { return variables_; }
    QSpinBox* Fps() const { return fps_; }
    QSpinBox* Frame() const { return frame_; }
    QSpinBox* StartOffset() const { return offset_; }
    std::vector<std::string> EditorLines() const;

    // The commands.
    // The editor's lines become the action's source and compile; false (the error shown) on an error.
    bool Apply();
    void Restore();
    bool Test();
    bool LoadSourceFrom(const std::string& path);
    bool SaveSourceTo(const std::string& path);
    void AddMappings();
    void DeleteSelectedMappings();
    void RemapSelected();
    // The animation's frame rate and current frame, and an offset of 0.
    void TakeCurrentFrame();

    // IWindowFrame
    void RefreshContent() override;
    void Notify(int code) override;

private:
    TScriptAniAction* Action() const;
    QAction* NewCommand(const char* name, int caption, int hint, const char* icon);
    void BuildLists();
    void FillGrid();
    void FillVariables();
    void ShowResult(const TScriptTestResult& result, bool ran);
    void ShowError(const std::string& text, int line, int column);
    void InsertName(const QString& text);

    TObjectHandle action_;
    TScriptEdit* editor_ = nullptr;
    TScriptHighlighter* highlighter_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QLabel *message_ = nullptr, *times_ = nullptr;
    QListWidget *functions_ = nullptr, *constants_ = nullptr, *variables_ = nullptr;
    QSpinBox *fps_ = nullptr, *frame_ = nullptr, *offset_ = nullptr;
    std::map<std::string, QAction*> commands_;
    bool filling_ = false;
};

} // namespace qv
