/*
 * Holds the channel wizard's name helpers, its row model and the sequences command that runs the
 * wizard dialog. The model keeps a row list and a cursor, `current_`, that is -1 when no row is
 * selected. Add, CopyFrom and the move and delete operations all keep that cursor inside the list.
 * `Create` checks every name before it makes anything, then creates the sequence if needed and
 * pairs each row with a new channel. The dialog runner lives in one process-wide slot, and the
 * command is enabled only while that slot holds a function.
 */
#include "anim/channel_wizard.h"

#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/sequences.h"
#include "app/key_text.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "model/managers.h"
#include "model/object_data.h"
#include "model/project_questions.h"

#include <algorithm>

namespace qv {

namespace {

// ASCII only: accented letters count as neither case, so SplitWords and RemoveSpaces treat them as
// other characters.
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}

// A function-local static, so the slot exists before any caller uses it; it stays empty until
// SetSequenceWizardRunner fills it.
TSequenceWizardRunner& Runner() {
    static TSequenceWizardRunner runner;
    return runner;
}

} // namespace

const TSequenceWizardRunner& SequenceWizardRunner() {
    return Runner();
}

void SetSequenceWizardRunner(TSequenceWizardRunner runner) {
    Runner() = std::move(runner);
}

void AddSequenceWizardCommand(TSequences& sequences) {
    // The command keeps a handle rather than a pointer; the handler resolves it again when run and
    // does nothing if that gives no container.
    TObjectHandle self = sequences.Handle();
    sequences.AddCommand({.captionKey = mkNewSequenceWizard,
                          .enabled = [](TQVXObject*) { return static_cast<bool>(Runner()); },
                          .handler =
                              [self](IWorkspace* workspace) {
                                  auto* container = self.As<TSequences>();
                                  // The runner is tested again here, because it may have been
                                  // cleared after the enabled check ran.
                                  TSequence* made =
                                      container && Runner() ? Runner()(*container, workspace) : nullptr;
                                  if (!made) return;
                                  ManagersOf(*made).ItemAdded(*made, workspace);
                                  made->ShowWindow(workspace);
                                  auto* animation = container->FindAncestorOfClass<TAnimation>();
                                  // The offer is made only while the animation has no main
                                  // sequence; answering no leaves it unset.
                                  if (animation && !animation->MainSequence() &&
                                      AskYesNo(KeyText(mkThisAnimationHasNoMainSequenceUseThisNewOne)))
                                      animation->SetMainSequence(made);
                              },
                          .image = "RC_24_SEQNEWWIZ"});
}

// "Bob.joint.Neck.angle.y" becomes "Bob joint Neck angle y", then "Bob Joint Neck Angle Y", then
// loses its blanks.
std::string ChannelNameOfElement(const TAniElm& element) {
    std::string text = element.GetPath();
    std::replace(text.begin(), text.end(), '.', ' ');
    text = CapitalizeWords(text);
    std::erase(text, ' ');
    return text;
}

// k counts the leading characters every name shares with the first, without case, and stops at the
// shortest name. "ArmLeft" and "armRight" give k = 3, leaving "Left" and "Right". Identical names
// all become empty.
void RemoveCommonPrefix(std::vector<std::string>& names) {
    if (names.size() < 2) return;
    const std::string first = LowerCase(names[0]);
    size_t k = 0;
    for (; k < first.size(); ++k) {
        bool shared = true;
        for (size_t r = 1; r < names.size() && shared; ++r)
            shared = k < names[r].size() && LowerChar(names[r][k]) == first[k];
        if (!shared) break;
    }
    for (std::string& name : names)
        name.erase(0, std::min(k, name.size()));
}

// Each capital gets a blank before it and each underscore becomes a blank. The result is lowered
// and its first letter raised: "Neck_Y" gives " Neck  Y", then "Neck y".
std::string SplitWords(const std::string& name) {
    std::string spaced;
    for (char c : name) {
        if (IsUpper(c)) spaced += ' ';
        spaced += c == '_' ? ' ' : c;
    }
    // Double blanks become single ones in one pass, as the user would see a single replace do it.
    std::string single;
    // Only the one blank after this one is skipped, so a run of three blanks becomes two.
    for (size_t i = 0; i < spaced.size(); ++i) {
        single += spaced[i];
        if (spaced[i] == ' ' && i + 1 < spaced.size() && spaced[i + 1] == ' ') ++i;
    }
    std::string out = LowerCase(Trim(single));
    if (!out.empty() && IsLower(out[0])) out[0] = UpperChar(out[0]);
    return out;
}

// Pieces are runs of ASCII letters. Any other character, digits included, ends a piece and is
// dropped. The first piece is all lower case, so "Hello World" gives "helloWorld".
std::string RemoveSpaces(const std::string& name) {
    std::string out;
    bool first = true;
    std::string piece;
    auto flush = [&] {
        if (piece.empty()) return;
        piece = LowerCase(piece);
        if (!first) piece[0] = UpperChar(piece[0]);
        out += piece;
        piece.clear();
        first = false;
    };
    for (char c : name) {
        if (IsUpper(c) || IsLower(c))
            piece += c;
        else
            flush();
    }
    flush();
    return out;
}

bool IsValidWizardName(const std::string& name) {
    return !name.empty() && name.find(':') == std::string::npos;
}

std::string ProposedSequenceName(const TSequences& sequences) {
    const std::string caption = KeyText(mkSeq);
    std::string name = caption;
    sequences.MakeUniqueName(nullptr, &caption, name, true, false);
    return name;
}

// ---- The rows ---------------------------------------------------------------------------------------------

void TChannelWizardModel::SetName(int row, const std::string& name) {
    // A row outside the list is ignored.
    if (row >= 0 && row < RowCount()) rows_[static_cast<size_t>(row)].name = name;
}

void TChannelWizardModel::Add(const std::vector<TAniElm*>& elements) {
    for (TAniElm* e : elements)
        if (e) rows_.push_back({e, e->GetPath(), ChannelNameOfElement(*e)});
    // The cursor moves whenever the input list is non-empty, even if every entry was null and no
    // row was added.
    if (!elements.empty()) current_ = RowCount() - 1;
}

void TChannelWizardModel::Edit(TAniElm& element) {
    // With no current row nothing changes. The row's name is kept even though its element changes.
    if (current_ < 0) return;
    TChannelWizardRow& row = rows_[static_cast<size_t>(current_)];
    row.element = &element;
    row.path = element.GetPath();
}

void TChannelWizardModel::Delete() {
    if (current_ < 0) return;
    rows_.erase(rows_.begin() + current_);
    // The next row slides into the deleted slot and stays current; deleting the last row selects
    // the new last one, or -1 when none remain.
    current_ = std::min(current_, RowCount() - 1);
}

void TChannelWizardModel::Up() {
    if (current_ < 1) return;
    std::swap(rows_[static_cast<size_t>(current_)], rows_[static_cast<size_t>(current_ - 1)]);
    --current_;
}

void TChannelWizardModel::Down() {
    if (current_ < 0 || current_ + 1 >= RowCount()) return;
    std::swap(rows_[static_cast<size_t>(current_)], rows_[static_cast<size_t>(current_ + 1)]);
    ++current_;
}

void TChannelWizardModel::CopyFrom(const TSequence& sequence) {
    const TChannels& channels = sequence.Channels();
    const int before = RowCount();
    for (int i = 0; i < channels.Count(); ++i) {
        const TChannel* c = channels.At(i);
        // The analogue target wins; a channel with neither target gives no row.
        TAniElm* e = c->DefAnaTarget() ? c->DefAnaTarget() : c->DefBinTarget();
        if (e) rows_.push_back({e, e->GetPath(), c->GetName()});
    }
    // The cursor moves only if a row was added.
    if (RowCount() > before) current_ = RowCount() - 1;
}

void TChannelWizardModel::RemovePrefix() {
    std::vector<std::string> names;
    for (const TChannelWizardRow& r : rows_)
        names.push_back(r.name);
    RemoveCommonPrefix(names);
    for (size_t i = 0; i < rows_.size(); ++i)
        rows_[i].name = names[i];
}

void TChannelWizardModel::SplitNames() {
    for (TChannelWizardRow& r : rows_)
        r.name = SplitWords(r.name);
}

void TChannelWizardModel::RemoveNameSpaces() {
    for (TChannelWizardRow& r : rows_)
        r.name = RemoveSpaces(r.name);
}

TChannelWizardModel::TEnables TChannelWizardModel::Enables(const std::string& name) const {
    TEnables e;
    e.edit = e.remove = current_ >= 0;
    e.up = current_ > 0;
    e.down = current_ >= 0 && current_ + 1 < RowCount();
    // Channel mode needs only a row; sequence mode also needs a name that is not blank.
    e.ok = RowCount() > 0 && (mode_ == TMode::Channels || !Trim(name).empty());
    return e;
}

TChannelWizardModel::TResult TChannelWizardModel::Create(TSequences* sequences, TSequence* sequence,
                                                         IWorkspace* workspace) const {
    TResult result;
    auto refuse = [&](const std::string& name) {
        result.message = FormatMsg(KeyText(mkInvalidObjectName), {name});
        return result;
    };
    const std::string trimmed = Trim(sequenceName);
    // Every name is checked before anything is created, so a refused name leaves no half-made
    // sequence.
    if (mode_ == TMode::Sequence && !IsValidWizardName(trimmed)) return refuse(trimmed);
    for (const TChannelWizardRow& r : rows_)
        if (!IsValidWizardName(Trim(r.name))) return refuse(Trim(r.name));
    if (mode_ == TMode::Sequence) {
        if (!sequences) return result;
        // A duration below 1 is raised to 1.
        sequence = &sequences->CreateSequence(nullptr, false, static_cast<int32_t>(std::max(1, duration)),
                                              trimmed, false);
        // The check box is honoured: the user chose it.
        sequence->SetNonStop(nonStop);
    }
    if (!sequence) return result;
    std::vector<std::string> names;
    for (const TChannelWizardRow& r : rows_)
        names.push_back(Trim(r.name));
    TChannels& channels = sequence->Channels();
    // Row i is paired with the channel at first + i, the slots after the channels that already
    // existed.
    const int first = channels.Count();
    channels.CreateChannels(workspace, RowCount(), true, false, names);
    for (int i = 0; i < RowCount(); ++i) {
        TChannel* channel = channels.At(first + i);
        // A row without an element leaves its channel's default target unset.
        if (TAniElm* e = rows_[static_cast<size_t>(i)].element) channel->SetDefaultTarget(*e);
        result.channels.push_back(channel);
    }
    result.ok = true;
    result.sequence = sequence;
    return result;
}

} // namespace qv
