#pragma once
// The spring dialog (TfrmEditSpring): the two ends of a spring, each a joint of the actor (or its main
// part) and a point of that joint's part. Used to add a spring and to edit one.

#include <QDialog>

#include <array>

class QComboBox;
class QDialogButtonBox;

namespace qv {

class TActor;
class TJoint;
class TPartPoint;
class TSpring;

class TfrmEditSpring : public QDialog {
    Q_OBJECT
public:
    // `spring` (may be none) is the spring being edited: its ends are pre-selected by name.
    TfrmEditSpring(TActor& actor, TSpring* spring, QWidget* parent = nullptr);

    // End 0 is From, 1 is To; a joint of none stands for the main part.
    QComboBox* JointBox(int end) const { return joints_[static_cast<size_t>(end)]; }
    QComboBox* PointBox(int end) const { return points_[static_cast<size_t>(end)]; }
    TJoint* Joint(int end) const;
    TPartPoint* Point(int end) const;
    bool OkEnabled() const;

private:
    void FillPoints(int end, const std::string& wanted);
    void Check();

    TActor& actor_;
    std::array<QComboBox*, 2> joints_{}, points_{};
    QDialogButtonBox* buttons_ = nullptr;
};

// Shows the dialog; on OK creates the spring when none is given and sets both ends. The spring, or none
// when cancelled.
TSpring* EditSpring(TActor& actor, TSpring* spring, QWidget* parent);

} // namespace qv
