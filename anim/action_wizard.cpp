/*
 * Builds batches of animation actions from rows of elements and values, and supplies the wizard
 * form's defaults, value text and value parsing. RunAniWizard first checks placement on the target
 * channels and refuses before changing anything. It then creates any missing channels, and
 * optionally a new sequence with a sequence-reference action aimed at it, and finally creates one
 * action per row and aims it at the row's element and value. Move-to rows go to consecutive
 * channels, one per row; init rows all share one channel at the same offset.
 */
#include "anim/action_wizard.h"

#include "anim/animation.h"
#include "anim/gen_kinds.h"
#include "anim/seqref_action.h"
#include "anim/sequences.h"
#include "app/key_text.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"

#include <algorithm>

namespace qv {

namespace {

// The program's sequence reference, aimed by its own checks (a circular reference is refused there).
TAniSeqRefMaker& Maker() {
    // The maker is a function-local static shared by every caller. Its aim casts without checking,
    // so it relies on the action having been created from kItemClass. A negative duration leaves
    // the action's own duration untouched.
    static TAniSeqRefMaker maker{.cls = &TSeqRefAniAction::kItemClass,
                                 .aim = [](TAniAction& action, TSequence& sequence, int32_t duration) {
                                     auto& reference = static_cast<TSeqRefAniAction&>(action);
                                     reference.SetSequence(&sequence);
                                     if (duration >= 0) reference.SetDuration(duration);
                                 }};
    return maker;
}

// The end of the channel's last action (0 when it has none).
int32_t EndOfChannel(const TChannel* channel) {
    if (!channel || channel->Actions().Count() == 0) return 0;
    const TAniActions& actions = channel->Actions();
    // This takes the furthest end rather than the last action's end, because an earlier long
    // action can reach further. For example, actions at 0 lasting 500 and at 100 lasting 50 give
    // 500.
    int32_t end = 0;
    for (int i = 0; i < actions.Count(); ++i)
        end = std::max(end, actions.At(i)->Offset() + actions.At(i)->EffectiveDuration());
    return end;
}

// Returns -1 when the channel is not in the list; callers use this to test that a channel belongs
// to the sequence.
int IndexOf(const TChannels& channels, const TChannel* channel) {
    for (int i = 0; i < channels.Count(); ++i)
        if (channels.At(i) == channel) return i;
    return -1;
}

// Makes sure `n` channels follow from `first` on (the missing ones appended at the end); the channels.
std::vector<TChannel*> ChannelsFrom(TChannels& channels, int first, int n, IWorkspace* workspace) {
    // For example, with 3 channels, first 2 and n 3, missing is 2: two channels are appended and
    // indexes 2, 3 and 4 are returned.
    const int missing = first + n - channels.Count();
    if (missing > 0) channels.CreateChannels(workspace, missing, false, false);
    std::vector<TChannel*> list;
    for (int i = 0; i < n; ++i)
        list.push_back(channels.At(first + i));
    return list;
}

// The refusal text carries both the rejected offset and the text of the placement's message key.
std::string Refusal(int32_t offset, int messageKey) {
    return FormatMsg(KeyText(mkCanNotGenerateActionsWithCurOfs), {IntToStr(offset), KeyText(messageKey)});
}

void Aim(TAniAction& action, const TAniWizardRow& row, TAniWizardKind kind) {
    // Only generic actions get a target and a value; any other kind is left as it was created.
    auto* generic = dynamic_cast<TGenImpAniAction*>(&action);
    if (!generic) return;
    TGenImpAniActionMainData& g = generic->Gen();
    g.enabled = true;
    g.target = row.element;
    g.targetPath = row.element ? row.element->GetPath() : std::string();
    // The init kinds force the set operation, while move-to keeps the operation its class starts
    // with.
    if (kind != TAniWizardKind::MoveTo) g.SetOperation(aoSet);
    g.value = row.value;
    g.valueBool = row.valueBool;
    // Resolving references lets the new target path take effect, and reordering re-sorts the
    // channel.
    action.Changed(true, true);
}

} // namespace

TAniWizardLook AniWizardLook(TAniWizardKind kind) {
    switch (kind) {
    case TAniWizardKind::Init:
        return {mkWizAAInit, mkWizAAInitHint, "RC_24_WIZAAINIT", "actWizAAInit"};
    case TAniWizardKind::BinInit:
        return {mkWizAABinInit, mkWizAABinInitHint, "RC_24_WIZAABININIT", "actWizAABinInit"};
    case TAniWizardKind::MoveTo:
        break;
    }
    // Move-to breaks out of the switch, so a value outside the enum also gets the move-to look;
    // AniWizardActionClass works the same way.
    return {mkWizAAMoveTo, mkWizAAMoveToHint, "RC_24_WIZAAMOVETO", "actWizAAMoveTo"};
}

const TPackageItemClass& AniWizardActionClass(TAniWizardKind kind) {
    switch (kind) {
    case TAniWizardKind::Init:
        return TMutateAniAction::kItemClass;
    case TAniWizardKind::BinInit:
        return TBinMutateAniAction::kItemClass;
    case TAniWizardKind::MoveTo:
        break;
    }
    return TMoveToAniAction::kItemClass;
}

const TAniSeqRefMaker& AniSeqRefMaker() {
    return Maker();
}

TAniWizardRow AniWizardRowOf(TAniElm& element) {
    TAniWizardRow row{.element = &element};
    // The resolved element decides between analogue and binary and supplies the value, while the
    // row keeps the element as given. The casts rely on IsAnalogue.
    TAniElm& r = element.Resolved();
    if (r.IsAnalogue())
        row.value = static_cast<TAniElmAna&>(r).Value();
    else
        row.valueBool = static_cast<TAniElmBin&>(r).Value();
    return row;
}

std::string AniWizardValueText(const TAniWizardRow& row, bool binary) {
    if (binary) return row.valueBool ? "true" : "false";
    std::string text = FloatToStrF(row.value, 4);
    // Trailing zeros are trimmed only when the text has a dot, and trimming stops after the dot.
    // For example, 1.2500 becomes 1.25, 3.0000 becomes 3, and 100 keeps its zeros.
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
        const bool dot = text.back() == '.';
        text.pop_back();
        if (dot) break;
    }
    return text;
}

bool AniWizardParseValue(const std::string& text, bool binary, TAniWizardRow& row) {
    // Trimming and lowercasing mean " TRUE " is accepted. On any rejected text the row is left as
    // it was.
    const std::string t = LowerCase(Trim(text));
    if (binary) {
        if (t == "true" || t == "1") return row.valueBool = true, true;
        if (t == "false" || t == "0") return row.valueBool = false, true;
        return false;
    }
    double v = 0.0;
    // Infinite and not-a-number values are rejected like unreadable text.
    if (!TryStrToFiniteFloat(t, v)) return false;
    row.value = v;
    return true;
}

std::string UniqueWizardSequenceName(TSequence& sequence) {
    const std::string caption = KeyText(mkSequence);
    auto* container = dynamic_cast<TSequences*>(sequence.Parent());
    std::string name = caption;
    // Without a sequences container, the plain caption is returned without a uniqueness check.
    if (container) container->MakeUniqueName(nullptr, &caption, name, true, false);
    return name;
}

TAniWizardOptions DefaultAniWizardOptions(TAniWizardKind kind, TSequence& sequence, TChannel* selected,
                                          bool seqRefAvailable) {
    TAniWizardOptions o{.kind = kind};
    // Going through a new sequence is the default only for move-to, and only when a
    // sequence-reference maker exists.
    o.viaNewSequence = kind == TAniWizardKind::MoveTo && seqRefAvailable;
    o.sequenceName = UniqueWizardSequenceName(sequence);
    TChannels& channels = sequence.Channels();
    // The selected channel is used only if it belongs to this sequence. Otherwise the last channel
    // is used, and with no channels at all a new one is created under channelName.
    o.channel = selected && IndexOf(channels, selected) >= 0 ? selected
                : channels.Count() > 0                       ? channels.At(channels.Count() - 1)
                                                             : nullptr;
    std::string base = KeyText(mkChannel);
    // channelName is always filled in, although it is only used when no channel is chosen.
    channels.MakeUniqueName(nullptr, &base, o.channelName, true, false);
    o.length = 1000;
    return o;
}

bool AniWizardCanRun(const TAniWizardOptions& o) {
    if (o.rows.empty()) return false;
    if (!o.channel && Trim(o.channelName).empty()) return false;
    if (o.viaNewSequence && Trim(o.sequenceName).empty()) return false;
    return true;
}

TAniWizardResult RunAniWizard(TSequence& sequence, const TAniWizardOptions& o, IWorkspace* workspace,
                              const TAniSeqRefMaker& maker) {
    TAniWizardResult result;
    // With no rows the result is not ok and carries an empty message.
    if (o.rows.empty()) return result;
    const bool moveTo = o.kind == TAniWizardKind::MoveTo;
    const TPackageItemClass& cls = AniWizardActionClass(o.kind);
    // Move-to needs one channel per row; the init kinds put every action on a single channel.
    const int n = moveTo ? static_cast<int>(o.rows.size()) : 1;
    TChannels& channels = sequence.Channels();
    // A channel that is not in this sequence counts as none, so new channels are created instead.
    TChannel* channel = o.channel && IndexOf(channels, o.channel) >= 0 ? o.channel : nullptr;
    // This refusal comes before any change, so a missing maker never leaves half-built channels.
    if (o.viaNewSequence && !maker) {
        result.message =
            TextOfKeyOr("WizNoSeqRef", "This program has no sequence-reference actions: place the "
                                       "actions into this sequence instead.");
        return result;
    }
    // An explicit offset is clamped to 0 or more. Without one, the actions are appended after the
    // channel's furthest end, which is 0 when no channel is chosen.
    const int32_t offset = o.offset ? std::max<int32_t>(0, *o.offset) : EndOfChannel(channel);
    const int32_t length = std::max<int32_t>(1, o.length);

    // The check comes first: a refusal leaves everything as it was.
    if (channel) {
        const int first = IndexOf(channels, channel);
        // Via a new sequence, only the chosen channel receives an action (the reference).
        // Otherwise only existing channels are checked, since missing ones are appended empty. For
        // example, with 4 channels, the chosen channel at index 2 and 3 move-to rows, indexes 2
        // and 3 are checked.
        const int checked = o.viaNewSequence ? 1 : std::min(n, channels.Count() - first);
        // A move must fit before the next action on its channel.
        const int32_t required = moveTo ? length : -1; // instant actions need no room
        for (int i = 0; i < checked; ++i) {
            const TAniPlacement p =
                channels.At(first + i)->Actions().ValidatePlacement(offset, required, nullptr, nullptr);
            if (!p.ok) {
                result.message = Refusal(offset, p.messageKey);
                return result;
            }
        }
    } else if (offset >= sequence.Length()) {
        // New channels are empty, but the offset must still lie on the timeline.
        result.message = Refusal(offset, mkOutOfRange);
        return result;
    }

    // Where the actions go: the chosen channels of this sequence, or channels of a new one.
    std::vector<TChannel*> targets;
    TSequence* into = &sequence;
    int32_t at = offset;
    if (!channel) {
        const int count = o.viaNewSequence ? 1 : n;
        // Without a chosen channel, the channels are created first; the returned channel is where
        // the targets or the reference begin.
        TChannel* created = channels.CreateChannels(workspace, count, true, false, {Trim(o.channelName)});
        channel = created;
    }
    if (o.viaNewSequence) {
        auto* animation = sequence.FindAncestorOfClass<TAnimation>();
        if (!animation) return result;
        // The new sequence is long enough for the moves it holds.
        into = &animation->Sequences().CreateSequence(workspace, false, 0, Trim(o.sequenceName), true);
        // The new sequence grows to length + 1 when it is too short. For example, a move length of
        // 1000 gives 1001.
        if (moveTo && into->Length() <= length) into->SetLength(length + 1);
        TAniAction& reference =
            channel->Actions().CreateAction(workspace, *maker.cls, moveTo ? length : 0, nullptr, offset);
        maker.aim(reference, *into, moveTo ? length : -1);
        result.reference = &reference;
        targets = ChannelsFrom(into->Channels(), 0, n, workspace);
        // Inside the new sequence, the row actions start at 0.
        at = 0;
    } else {
        targets = ChannelsFrom(channels, IndexOf(channels, channel), n, workspace);
    }

    for (size_t r = 0; r < o.rows.size(); ++r) {
        // For move-to, row r goes to channel r of the targets; for the init kinds, every row goes
        // to the first target.
        TChannel* target = targets[moveTo ? r : 0];
        TAniAction& action = target->Actions().CreateAction(workspace, cls, moveTo ? length : 0, nullptr, at);
        if (moveTo)
            if (auto* generic = dynamic_cast<TGenImpAniAction*>(&action))
                generic->Gen().SetDurationChecked(length);
        Aim(action, o.rows[r], o.kind);
        result.actions.push_back(&action);
    }
    result.ok = true;
    // The sequence reported is the one holding the row actions, which is the new sequence when one
    // was made.
    result.sequence = into;
    return result;
}

} // namespace qv
