#pragma once
// What the rigging objects ask of the user beyond yes/no questions and notices (those go through the
// platform's message dialog): choosing LDraw files, picking the sub-models of a multi-part file, choosing
// the two points of a bone. The studio installs its widgets; without an
// installed chooser every choice counts as cancelled, so headless runs never wait for anyone.

#include "app/file_request.h"
#include "rig/joints.h"

#include <string>
#include <vector>

namespace qv {

class TActor;
class TQVXPackage;
class TPart;
class TPartBone;
class TPartPoint;

// Choosing LDraw files to open, in the "LDraw" browser: the LDraw extensions, starting where the user
// took the last ones (parts mostly come from one place in the library).
TFileRequest LDrawOpenRequest(const std::string& title, const std::string& startFolder, bool multiple);

// The sub-models of a multi-part file to add as parts, and the prefix of their names.
struct TSubModelRequest {
    std::string fileName{};            // the multi-part file
    std::vector<std::string> names{};  // its sub-models, in file order
    std::vector<std::string> picked{}; // on return: the chosen ones, in file order
    std::string prefix{};              // on return: put before every new part's name
};

// The two points of a bone (from and to). `bone` is the bone being edited, none for a new bone.
struct TBonePointsRequest {
    TPart* part = nullptr;
    TPartBone* bone = nullptr;
    TPartPoint* from = nullptr; // pre-selected; the choice on return
    TPartPoint* to = nullptr;
};

// What the joint dialog is asked for; the numbers are the dialog's modes.
enum class TJointDialogMode : int {
    SelectMainPart = 0,
    InsertMainPart = 1,
    EditMainPart = 2,
    AppendJoint = 3,
    InsertJoint = 4,
    EditJoint = 5,
};

// The choices of the joint dialog. The fields a mode uses are
// pre-set by the caller where they are given (the from part and point of a new joint), and hold the
// user's choice on return.
struct TJointRequest {
    TJointDialogMode mode = TJointDialogMode::AppendJoint;
    TActor* actor = nullptr;
    const TQVXPackage* package = nullptr; // where the parts come from (none: the actor's package)
    TPart* mainPart = nullptr;
    TPartPoint* centre = nullptr;
    TPart* fromPart = nullptr;
    TPartPoint* fromPoint = nullptr;
    TPart* insertPart = nullptr; // mode 4: the part put between the from part and the to part
    TPartPoint* insertFrom = nullptr;
    TPartPoint* insertTo = nullptr;
    TPart* toPart = nullptr;
    TPartPoint* toPoint = nullptr;
    TJointFreedom freedom = kAllFree;
    bool keepToPart = false; // editing a joint with sub-joints: they hang on its to part
};

class IRigDialogs {
public:
    virtual ~IRigDialogs() = default;
    // False when cancelled (or nothing was chosen).
    virtual bool ChooseLDrawFiles(TFileRequest& request) = 0;
    virtual bool ChooseSubModels(TSubModelRequest& request) = 0;
    // Only ever returns true with two points that form a valid bone (CheckPoints gives 3).
    virtual bool ChooseBonePoints(TBonePointsRequest& request) = 0;
    // The joint dialog; only returns true with every field of the mode chosen.
    virtual bool ChooseJoint(TJointRequest& /*request*/) { return false; }
    // The minifig generator for a package; true when it made an actor.
    virtual bool GenerateMiniFig(TQVXPackage& /*package*/) { return false; }
    // The single-part actor generator for a package; true when it made at least one actor.
    virtual bool GenerateSinglePartActor(TQVXPackage& /*package*/) { return false; }
};

// The installed dialogs; none until the studio (or a test) installs them.
IRigDialogs* RigDialogs();
void SetRigDialogs(IRigDialogs* dialogs);

} // namespace qv
