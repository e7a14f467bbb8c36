#pragma once
// The log window: one log panel with both scroll bars, font size actions and a status line of counts.

#include <QWidget>

class QAction;
class QLabel;

namespace qv {

class TLogPanel;

class TFrmeLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit TFrmeLogWindow(QWidget* parent = nullptr);

    TLogPanel* Panel() const { return panel_; }
    QAction* actFontInc = nullptr;
    QAction* actFontDec = nullptr;
    QString StatusText() const;
    void SetFontSize(int size);

private:
    void UpdateState();

    TLogPanel* panel_;
    QLabel* status_;
};

} // namespace qv
