#pragma once
// The joint dialog (TfrmEditJoint): the parts of the actor's package and their points in drop-down
// lists for the six tasks of building an actor (choosing, inserting and editing the main part,
// appending, inserting and editing a joint), with the likely choices made from the points' names and
// the joint's degrees of freedom. It only collects the choices; the caller applies them.

#include "rig/joint_choice.h"

#include <QDialog>

#include <array>
#include <map>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

namespace qv {

class TfrmEditJoint : public QDialog {
    Q_OBJECT
public:
    TfrmEditJoint(const TJointRequest& request, QWidget* parent = nullptr);
    // The choices so far (all of them once accepted).
    const TJointRequest& Request() const { return request_; }
    // The list of a field (object names "MainPart", "Centre", "FromPart", ...).
    QComboBox* Box(TJointField field) const { return boxes_.at(field); }
    bool OkEnabled() const;

private:
    void Changed(TJointField field);
    void Fill();
    void Check();
    std::vector<TPartPoint*> PointsOf(TJointField field) const;
    TPart*& PartField(TJointField field);
    TPartPoint*& PointField(TJointField field);

    TJointRequest request_;
    std::map<TJointField, QComboBox*> boxes_;
    std::vector<TPart*> parts_;
    std::array<QCheckBox*, 6> freedom_{};
    QLabel* warning_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    bool filling_ = false;
};

} // namespace qv
