#pragma once
// The editors of the object and reference actions, each the window of its action: the item maps of a
// sequence reference (pick the two items, add, delete; a refused map says why), the stored values of an
// object-init action (apply flag and value per element, copy from current or rest, apply now), and the
// element maps of an object-follow action (which target element follows which source element, and
// whether it is applied).

#include "model/object_handle.h"
#include "ui/workspace/window_manager.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace qv {

class TObjFollowAniAction;
class TObjInitAniAction;
class TSeqRefAniAction;

// The window classes of the three editors, and the information views of the maps and values containers.
void RegisterObjectActionEditors();

class TfrmeSeqRefMapsWindow : public QWidget, public IWindowFrame {
    Q_OBJECT
public:
    explicit TfrmeSeqRefMapsWindow(TSeqRefAniAction& action, QWidget* parent = nullptr);
    void RefreshContent() override;

    QTableWidget* Grid() const { return grid_; }
    QComboBox* FromChoice() const { return from_; }
    QComboBox* ToChoice() const { return to_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* DeleteButton() const { return delete_; }
    QLabel* Message() const { return message_; }
    QLabel* SequenceLabel() const { return sequence_; }

    // Adds a map of the chosen items; false (the reason shown) when it is refused.
    bool AddChosen();
    void DeleteSelected();

private:
    TSeqRefAniAction* Action() const;
    TObjectHandle action_;
    QLabel *sequence_ = nullptr, *message_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QComboBox *from_ = nullptr, *to_ = nullptr;
    QPushButton *add_ = nullptr, *delete_ = nullptr;
};

class TfrmeObjInitValuesWindow : public QWidget, public IWindowFrame {
    Q_OBJECT
public:
    explicit TfrmeObjInitValuesWindow(TObjInitAniAction& action, QWidget* parent = nullptr);
    void RefreshContent() override;

    QTableWidget* Grid() const { return grid_; }
    QLabel* TargetLabel() const { return target_; }
    QPushButton* CopyCurrentButton() const { return copyCurrent_; }
    QPushButton* CopyRestButton() const { return copyRest_; }
    QPushButton* ApplyButton() const { return apply_; }

private:
    void CellChanged(QTableWidgetItem* item);
    TObjInitAniAction* Action() const;
    TObjectHandle action_;
    QLabel* target_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPushButton *copyCurrent_ = nullptr, *copyRest_ = nullptr, *apply_ = nullptr;
    bool filling_ = false;
};

class TfrmeObjFollowMapsWindow : public QWidget, public IWindowFrame {
    Q_OBJECT
public:
    explicit TfrmeObjFollowMapsWindow(TObjFollowAniAction& action, QWidget* parent = nullptr);
    void RefreshContent() override;

    QTableWidget* Grid() const { return grid_; }
    QLabel* ItemsLabel() const { return items_; }

private:
    void CellChanged(QTableWidgetItem* item);
    TObjFollowAniAction* Action() const;
    TObjectHandle action_;
    QLabel* items_ = nullptr;
    QTableWidget* grid_ = nullptr;
    bool filling_ = false;
};

} // namespace qv
