#pragma once
// The minifig generator's data: the fixed table of body slots and how they hang together, the candidate
// LDraw parts of every slot (read from "miniFigGen.xml" against the library's parts folder), and the
// generator's settings in the configuration.

#include "app/message_keys.h"
#include "foundation/vector_math.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TConfig;
class TKQXMLElement;
class TLDFolderIndex;
class TLog;

enum TMiniFigSlot : int {
    mfsHead,
    mfsTorso,
    mfsHips,
    mfsHeadAso,
    mfsHeadClipOn,
    mfsNeckAso,
    mfsLeftArm,
    mfsRightArm,
    mfsLeftHand,
    mfsRightHand,
    mfsLeftLeg,
    mfsRightLeg,
    mfsCount
};

constexpr int kMiniFigMaxAttach = 4;

// One attach point of a slot: its name and the slot hanging there (-1 for the link to the parent).
struct TMiniFigAttach {
    const char* name = nullptr;
    int child = -1;
};

struct TMiniFigSlotInfo {
    const char* element; // in "miniFigGen.xml" and in templates
    TMsgKey caption;
    bool noneAllowed;
    std::array<TMiniFigAttach, kMiniFigMaxAttach> attach; // the first is the parent link, except the torso's
    int AttachCount() const;
    // The index of the attach point leading to `child`, or -1.
    int AttachOf(int child) const;
};

const TMiniFigSlotInfo& MiniFigSlot(int slot);
// The slot `slot` hangs from (-1 for the torso).
int MiniFigParentSlot(int slot);

enum class TMiniFigColorGroup : int {
    Everything,
    Clothes,
    Legs,
    Arms,
    Trousers,
    EverythingExceptSkin,
    Skin,
    HeadAndNeckAso,
    Count
};
TMsgKey MiniFigColorGroupCaption(TMiniFigColorGroup group);
std::vector<int> MiniFigColorGroupSlots(TMiniFigColorGroup group);

// The transparency toggle of the dialog: solid colours below 16 gain 32 when switched on; only the
// transparent colours 32..47 lose it again when switched off (others, such as 71, are no transparent
// variants and stay).
int MiniFigTransparentColor(int colour, bool transparent);
// A view angle in whole degrees kept in 0..359 (-360 and -720 give 0).
int NormalizeMiniFigAngle(int angle);

// The joint axis and range of a candidate: axis 0..2 (X, Y, Z) or -1 for none; 9999 = no limit.
struct TMiniFigJointRot {
    int axis = -1;
    double min = 9999, max = 9999;
    static TMiniFigJointRot Parse(const std::string& text);
};

struct TMiniFigAttachPlace {
    TVec3 position{};
    TMatrix4 orientation = MatrixIdentity();
    // Orientation then translation (row vectors).
    TMatrix4 Matrix() const;
};

// A candidate part of a slot (`miniFigLDPartRec`).
struct TMiniFigLDPart {
    std::string fileName;    // as found in the parts folder
    std::string description; // the file's title line
    int defColor = 0;
    TMiniFigJointRot jointRot;
    std::array<TMiniFigAttachPlace, kMiniFigMaxAttach> attach;
};

struct TMiniFigTemplate {
    std::string name;
    std::array<std::string, mfsCount> file;
    std::array<int, mfsCount> color{};
};

// The name settings; an empty one stands for its key's text without blanks.
struct TMiniFigNames {
    std::string actorName;
    // head, headExt, torso, leftArm, arm, rightArm, leftHand, rightHand, hand, leftLeg, rightLeg, leg
    std::array<std::string, 12> parts;
    // head, headExt, leftArm, rightArm, leftHand, rightHand, leftLeg, rightLeg
    std::array<std::string, 8> joints;
};
enum TMiniFigPartName : int {
    mpnHead,
    mpnHeadExt,
    mpnTorso,
    mpnLeftArm,
    mpnArm,
    mpnRightArm,
    mpnLeftHand,
    mpnRightHand,
    mpnHand,
    mpnLeftLeg,
    mpnRightLeg,
    mpnLeg
};
enum TMiniFigJointName : int {
    mjnHead,
    mjnHeadExt,
    mjnLeftArm,
    mjnRightArm,
    mjnLeftHand,
    mjnRightHand,
    mjnLeftLeg,
    mjnRightLeg
};
extern const std::array<const char*, 12> kMiniFigPartNameAttrs;
extern const std::array<const char*, 8> kMiniFigJointNameAttrs;

// The effective names: the settings, or the key texts without blanks (actor and joints with the first
// letter lower-cased).
std::string MiniFigActorName(const TMiniFigNames& names);
std::string MiniFigPartName(const TMiniFigNames& names, int which);
std::string MiniFigJointName(const TMiniFigNames& names, int which);

// Where a candidate goes in the dialog's list, by its title: 0 a current part, 1 an obsolete one ("~"
// or "_" titles, "obsolete" in the title), 2 one moved to another number ("~Moved to ...").
int MiniFigCandidateRank(const std::string& description);

class TMiniFigGenMan {
public:
    // The generator file: the data folder's own copy when there is one, else the program's.
    static std::string GeneratorFile(const TConfig& config);
    // Builds the candidate lists from `file` against the library's parts folder `partsFolder` (with "/"),
    // unless they were built from the same file with the same modification time. Logs in `log`.
    void BuildPartLists(const std::string& file, const std::string& partsFolder, TLDFolderIndex& index,
                        TLog& log);
    const std::vector<TMiniFigLDPart>& Candidates(int slot) const { return lists_[slot]; }
    int DefaultCandidate(int slot) const { return defaults_[slot]; }
    int FindCandidate(int slot, const std::string& fileName) const;
    bool ListsBuilt() const { return built_; }
    // The dialog's entries of a slot's list: "description (file)", filtered by `filter` (contained,
    // ignoring case), current parts before obsolete and moved ones (MiniFigCandidateRank), then
    // "(None)" for a slot that allows none. `indexes` gets the candidate of each
    // entry (-1 for none).
    std::vector<std::string> Entries(int slot, const std::string& filter, std::vector<int>& indexes) const;

    // Settings (the configuration's MiniFigGen element).
    bool rotate = true;
    int angle = 0;
    TMiniFigNames names;
    std::vector<TMiniFigTemplate> templates;
    // Adds `tpl`, or replaces the template of the same name (ignoring case); its index.
    int AddTemplate(TMiniFigTemplate tpl);
    // The template named `name` (ignoring case), or -1.
    int FindTemplate(const std::string& name) const;
    void Exchange(TKQXMLElement& element, bool loading);

private:
    void ReadSlot(int slot, const TKQXMLElement& element, const std::string& partsFolder,
                  TLDFolderIndex& index);
    std::array<std::vector<TMiniFigLDPart>, mfsCount> lists_;
    std::array<int, mfsCount> defaults_{};
    int64_t stamp_ = 0;
    std::string builtFrom_;
    bool built_ = false;
};

// The first line of an LDraw file that starts with "0 ", without that; empty when none.
std::string MiniFigTitleOf(const std::string& path);

} // namespace qv
