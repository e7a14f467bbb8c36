#pragma once
// The sequence and channel wizard: channels made from a list of elements, one per element, each named
// after its element and taking it as its default target, so that actions placed on it later drive that
// element. In sequence mode it also creates the sequence that receives them. The rows, their names and
// the creation live here; the dialog shows them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class IWorkspace;
class TAniElm;
class TChannel;
class TSequence;
class TSequences;

// "Bob.joint.Neck.angle.y" gives "BobJointNeckAngleY".
std::string ChannelNameOfElement(const TAniElm& element);

// The three name transforms. Remove prefix drops the prefix all names share (compared without case);
// with fewer than two names nothing changes.
void RemoveCommonPrefix(std::vector<std::string>& names);
// "BobJointNeckAngleY" gives "Bob joint neck angle y".
std::string SplitWords(const std::string& name);
// "Bob joint neck angle y" gives "bobJointNeckAngleY"; "arm_2 left" gives "armLeft".
std::string RemoveSpaces(const std::string& name);

// A name a new sequence or channel may take: not empty, no ":".
bool IsValidWizardName(const std::string& name);

struct TChannelWizardRow {
    TAniElm* element = nullptr;
    std::string path; // the element's path, as shown
    std::string name; // the channel's name
};

class TChannelWizardModel {
public:
    enum class TMode { Sequence, Channels };
    explicit TChannelWizardModel(TMode mode) : mode_(mode) {}

    TMode Mode() const { return mode_; }
    const std::vector<TChannelWizardRow>& Rows() const { return rows_; }
    int Current() const { return current_; }
    void SetCurrent(int row) { current_ = row >= 0 && row < RowCount() ? row : -1; }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    void SetName(int row, const std::string& name);

    // One row per element, named from it; the last added becomes current.
    void Add(const std::vector<TAniElm*>& elements);
    // The current row's element and path; its name stays.
    void Edit(TAniElm& element);
    void Delete();
    void Up();
    void Down();
    // A row for each channel of `sequence` with a default target (analogue first), named as the channel.
    void CopyFrom(const TSequence& sequence);
    void RemovePrefix();
    void SplitNames();
    void RemoveNameSpaces();

    struct TEnables {
        bool edit = false, remove = false, up = false, down = false, ok = false;
    };
    // `sequenceName` counts in sequence mode only.
    TEnables Enables(const std::string& sequenceName) const;

    // The sequence's settings in sequence mode.
    std::string sequenceName;
    bool nonStop = true;
    int32_t duration = 4000;

    struct TResult {
        bool ok = false;
        std::string message; // the invalid-name message
        TSequence* sequence = nullptr;
        std::vector<TChannel*> channels;
    };
    // Sequence mode: a new sequence in `sequences`; channel mode: the channels go into `sequence`.
    TResult Create(TSequences* sequences, TSequence* sequence, IWorkspace* workspace) const;

private:
    TMode mode_;
    std::vector<TChannelWizardRow> rows_;
    int current_ = -1;
};

// The studio's wizard dialog in sequence mode: the new sequence, or none when cancelled. The sequences
// container's wizard command runs it; without one (headless) the command is disabled.
using TSequenceWizardRunner = std::function<TSequence*(TSequences& sequences, IWorkspace* workspace)>;
const TSequenceWizardRunner& SequenceWizardRunner();
void SetSequenceWizardRunner(TSequenceWizardRunner runner);
// Adds the wizard command to an animation's sequences container. A sequence it makes is shown in the
// workspace, its window opens, and an animation without a main sequence offers it as the main one.
void AddSequenceWizardCommand(TSequences& sequences);

// The name the wizard proposes for a new sequence: the sequence caption, a blank and the first free number.
std::string ProposedSequenceName(const TSequences& sequences);

} // namespace qv
