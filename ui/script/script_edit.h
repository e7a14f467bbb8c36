#pragma once
// A plain-text editor for scripts with the line numbers in a gutter on its left, in a fixed font.

#include <QPlainTextEdit>

namespace qv {

class TScriptEdit : public QPlainTextEdit {
public:
    explicit TScriptEdit(QWidget* parent, bool readOnly = false);
    int GutterWidth() const;
    // Puts the cursor on `line` and `column` (from 1; 0 means the start) and marks the line.
    void GoTo(int line, int column);
    // Marks `line` (from 1) in the background of `colour`; 0 clears the mark.
    void MarkLine(int line, const QColor& colour);
    int MarkedLine() const { return markedLine_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    class TGutter;
    TGutter* gutter_;
    int markedLine_ = 0;
};

} // namespace qv
