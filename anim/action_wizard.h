#pragma once
// The action wizards: many actions at once from a list of elements and their values. The init wizard sets
// analogue elements with Mutate actions, the binary init wizard sets binary ones with BinMutate actions,
// and the move-to wizard moves analogue elements to their values with MoveTo actions of a common length.
// The actions go into the sequence (an existing or a new channel, appended or at an offset), or into a
// new sequence that a sequence-reference action plays. Everything here is the wizards' logic; the form
// only fills in the options.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class IWorkspace;
class TAniAction;
class TAniElm;
class TChannel;
class TPackageItemClass;
class TSequence;

enum class TAniWizardKind { Init, BinInit, MoveTo };

// The caption, hint and image of a wizard.
struct TAniWizardLook {
    int captionKey = -1, hintKey = -1;
    const char* image = nullptr;
    const char* command = nullptr; // the command's object name in the sequence window
};
TAniWizardLook AniWizardLook(TAniWizardKind kind);
// The action class a wizard creates (Mutate, BinMutate or MoveTo).
const TPackageItemClass& AniWizardActionClass(TAniWizardKind kind);
inline bool AniWizardIsBinary(TAniWizardKind kind) {
    return kind == TAniWizardKind::BinInit;
}

// How a sequence-reference action is made to play a sequence: its class and the call that aims an action
// of that class at a sequence (a duration of -1 keeps the class's own).
struct TAniSeqRefMaker {
    const TPackageItemClass* cls = nullptr;
    std::function<void(TAniAction& action, TSequence& sequence, int32_t duration)> aim;
    explicit operator bool() const { return cls && aim; }
};
// The program's maker: its sequence-reference action.
const TAniSeqRefMaker& AniSeqRefMaker();

struct TAniWizardRow {
    TAniElm* element = nullptr;
    double value = 0.0; // analogue elements
    bool valueBool = false;
};

// The row of an element, with its current value.
TAniWizardRow AniWizardRowOf(TAniElm& element);
// The value column's text: a number with "." for analogue elements, "true" or "false" for binary ones.
std::string AniWizardValueText(const TAniWizardRow& row, bool binary);
// Reads a value typed into the value column; false (the row unchanged) when it is not one.
bool AniWizardParseValue(const std::string& text, bool binary, TAniWizardRow& row);

struct TAniWizardOptions {
    TAniWizardKind kind = TAniWizardKind::Init;
    std::vector<TAniWizardRow> rows;
    TChannel* channel = nullptr; // an existing channel of the sequence; none: a new channel
    std::string channelName;     // of the new channel
    bool viaNewSequence = false;
    std::string sequenceName;      // of the new sequence
    std::optional<int32_t> offset; // none: appended to the chosen channel
    int32_t length = 1000;         // move-to: the duration of each action at most
};

// The form as it opens on `sequence` with `selected` (the sequence window's channel, if any).
TAniWizardOptions DefaultAniWizardOptions(TAniWizardKind kind, TSequence& sequence, TChannel* selected,
                                          bool seqRefAvailable);
// A unique new sequence name in `sequence`'s animation, from the caption of the sequence key.
std::string UniqueWizardSequenceName(TSequence& sequence);
// OK: rows, and a name for a new channel or a new sequence.
bool AniWizardCanRun(const TAniWizardOptions& options);

struct TAniWizardResult {
    bool ok = false;
    std::string message;             // why nothing was created
    TSequence* sequence = nullptr;   // where the actions went
    TAniAction* reference = nullptr; // the sequence-reference action, via a new sequence
    std::vector<TAniAction*> actions;
};

// Places and creates the actions in row order. A refused placement creates nothing and says why.
TAniWizardResult RunAniWizard(TSequence& sequence, const TAniWizardOptions& options, IWorkspace* workspace,
                              const TAniSeqRefMaker& maker = AniSeqRefMaker());

} // namespace qv
