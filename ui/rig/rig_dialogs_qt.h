#pragma once
// The studio's rigging dialogs: LDraw files through the program's file browser, the sub-model list of
// a multi-part file with a name prefix, the two points of a bone, and the joint dialog.

#include "rig/rig_dialogs.h"

class QDialog;
class QWidget;

namespace qv {

class TQtRigDialogs : public IRigDialogs {
public:
    bool ChooseLDrawFiles(TFileRequest& request) override;
    bool ChooseSubModels(TSubModelRequest& request) override;
    bool ChooseBonePoints(TBonePointsRequest& request) override;
    bool ChooseJoint(TJointRequest& request) override;
    bool GenerateMiniFig(TQVXPackage& package) override;
    bool GenerateSinglePartActor(TQVXPackage& package) override;
};

// The bone-points dialog (BoneEdit): From and To lists of the part's points; OK only for a valid pair,
// with a warning for the same point twice or a pair that already has a bone. Exposed for tests.
QDialog* NewBoneEditDialog(TBonePointsRequest& request, QWidget* parent);

// Installs the studio's dialogs for the rigging objects (once, for the program's life).
void InstallRigDialogs();

} // namespace qv
