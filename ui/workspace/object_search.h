#pragma once
// The object search: finds the next node of a workspace's object tree whose text contains a text,
// from the first node or from the node found last, and selects its object.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class TFrmWorkSpace;

class TfrmObjectSearch : public QDialog {
    Q_OBJECT
public:
    explicit TfrmObjectSearch(TFrmWorkSpace& workspace);

    QLineEdit* TextEdit() const { return text_; }
    QRadioButton* FromRoot() const { return fromRoot_; }
    QPushButton* SearchButton() const { return search_; }
    QPushButton* NextButton() const { return next_; }
    bool HasMatch() const { return hasMatch_; }
    // Search from the start (or the node found last); Next continues after the current match. Both
    // return whether a node was found; a miss shows ObjectNotFound unless `quiet`.
    bool Search(bool quiet = false);
    bool Next(bool quiet = false);

protected:
    void done(int result) override;

private:
    bool Find(bool fromStart, bool quiet);
    void ClearMatch();
    void UpdateButtons();

    TFrmWorkSpace& workspace_;
    QLineEdit* text_;
    QRadioButton *fromRoot_, *fromCurrent_;
    QPushButton *search_, *next_, *close_;
    bool hasMatch_ = false;
    quint64 lastFound_ = 0; // id of the object found last
};

} // namespace qv
