#pragma once
// The dialog that maps several chosen elements as one array variable: the elements in an order the user
// can change, the base name, the start index and the declared range (minimum at most the start index,
// maximum at least the last index; both follow the start index until edited).

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QLineEdit;
class QSpinBox;

namespace qv {

class TFrmScriptVarArrayMap : public QDialog {
    Q_OBJECT
public:
    TFrmScriptVarArrayMap(const std::vector<std::string>& elementPaths, const std::string& baseName,
                          QWidget* parent = nullptr);
    // The element positions (into the given list) in the order the user left them.
    std::vector<int> Order() const;
    // The mapped name of each element, in Order().
    std::vector<std::string> Names() const;
    void accept() override;

    QListWidget* List() const { return list_; }
    QLineEdit* BaseName() const { return base_; }
    QSpinBox* StartIndex() const { return start_; }
    QSpinBox* MinIndex() const { return min_; }
    QSpinBox* MaxIndex() const { return max_; }
    void Move(int delta);

private:
    void StartChanged();

    QListWidget* list_;
    QLineEdit* base_;
    QSpinBox *start_, *min_, *max_;
    bool minEdited_ = false, maxEdited_ = false, following_ = false;
};

} // namespace qv
