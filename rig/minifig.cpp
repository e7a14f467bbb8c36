/*
 * Keeps one chosen candidate and colour per slot and turns them into placements and LDraw text.
 * The choice methods only edit `states`. Assemble clears every placement and walks the attach tree
 * from the torso: Place positions a slot, and PlaceChild hands each attach point to the slot hung
 * there. MiniFigSubModels groups the placed slots. MiniFigMPDText writes a main model that places
 * each group, plus one file per group listing its members relative to the group's frame.
 */
#include "rig/minifig.h"

#include "app/language.h"
#include "foundation/numconv.h"
#include "foundation/safe_write.h"
#include "foundation/text_utils.h"
#include "model/object_data.h"
#include "model/package.h"
#include "rig/actors.h"
#include "rig/parts.h"

namespace qv {

namespace {

TMatrix4 Inverse(TMatrix4 m) {
    MatrixInvert(m);
    return m;
}

// `m` relative to the frame `frame`.
TMatrix4 Relative(const TMatrix4& m, const TMatrix4& frame) {
    // For a sub-model's first member, whose matrix is the frame itself, this gives the identity.
    return MatrixMultiply(m, Inverse(frame));
}

// Both sides must be placed, so two empty slots never count as a match.
bool SameFileAndColour(const TMiniFigSlotState& a, const TMiniFigSlotState& b) {
    return a.placed && b.placed && SameText(a.file, b.file) && a.color == b.color;
}

} // namespace

TMiniFig::TMiniFig(const TMiniFigGenMan& man) : man_(man) {
    Reset();
}

void TMiniFig::Reset() {
    for (int s = 0; s < mfsCount; ++s)
        Choose(s, man_.DefaultCandidate(s));
}

// An index out of range, -1 included, clears the file and index but keeps the slot's previous
// colour.
void TMiniFig::Choose(int slot, int index) {
    TMiniFigSlotState& st = states[static_cast<size_t>(slot)];
    const auto& list = man_.Candidates(slot);
    if (index < 0 || index >= static_cast<int>(list.size())) {
        st.index = -1;
        st.file.clear();
        return;
    }
    st.index = index;
    st.file = list[static_cast<size_t>(index)].fileName;
    st.color = list[static_cast<size_t>(index)].defColor;
}

void TMiniFig::ApplyColorGroup(TMiniFigColorGroup group, int colour) {
    for (int s : MiniFigColorGroupSlots(group))
        SetColor(s, colour);
}

void TMiniFig::ApplyTemplate(const TMiniFigTemplate& tpl) {
    for (int s = 0; s < mfsCount; ++s) {
        TMiniFigSlotState& st = states[static_cast<size_t>(s)];
        // A template file that is no longer among the candidates leaves the slot empty, though the
        // template's colour is still taken.
        st.index = man_.FindCandidate(s, tpl.file[static_cast<size_t>(s)]);
        st.file = st.index >= 0 ? man_.Candidates(s)[static_cast<size_t>(st.index)].fileName : std::string();
        st.color = tpl.color[static_cast<size_t>(s)];
    }
}

TMiniFigTemplate TMiniFig::MakeTemplate(const std::string& name) const {
    TMiniFigTemplate tpl{.name = name};
    for (size_t s = 0; s < states.size(); ++s) {
        tpl.file[s] = states[s].file;
        tpl.color[s] = states[s].color;
    }
    return tpl;
}

const TMiniFigLDPart* TMiniFig::Candidate(int slot) const {
    const int i = states[static_cast<size_t>(slot)].index;
    return i < 0 ? nullptr : &man_.Candidates(slot)[static_cast<size_t>(i)];
}

bool TMiniFig::Assemble(const std::function<bool(const std::string& file)>& loadable) {
    // Without a torso nothing is placed and the figure is not ready. A file that `loadable`
    // rejects clears the flag, but its slot is still placed. An empty `loadable` skips the check
    // entirely.
    ready_ = Candidate(mfsTorso) != nullptr;
    for (TMiniFigSlotState& st : states) {
        st.placed = false;
        st.matrix = st.attach = MatrixIdentity();
        if (!st.file.empty() && loadable && !loadable(st.file)) ready_ = false;
    }
    if (Candidate(mfsTorso)) Place(mfsTorso, MatrixIdentity());
    if (onChange) onChange();
    return ready_;
}

// Only called for a slot that has a candidate. Attach entry i of the slot table matches attach
// place i of the part. Each entry with a child passes that place on, carried into figure
// coordinates by this slot's matrix.
void TMiniFig::Place(int slot, const TMatrix4& matrix) {
    TMiniFigSlotState& st = states[static_cast<size_t>(slot)];
    st.placed = true;
    st.matrix = matrix;
    const TMiniFigLDPart& part = *Candidate(slot);
    const TMiniFigSlotInfo& info = MiniFigSlot(slot);
    for (int i = 0; i < info.AttachCount(); ++i) {
        const int child = info.attach[static_cast<size_t>(i)].child;
        if (child >= 0)
            PlaceChild(child, MatrixMultiply(part.attach[static_cast<size_t>(i)].Matrix(), matrix));
    }
}

// The attach matrix is stored even for an empty slot. Any empty slot other than the neck accessory
// leaves its whole sub-tree unplaced. For example, a link point at (0, -24, 0) ends exactly at the
// attach point's origin.
void TMiniFig::PlaceChild(int child, const TMatrix4& attach) {
    states[static_cast<size_t>(child)].attach = attach;
    if (const TMiniFigLDPart* part = Candidate(child)) {
        // The child's link point meets the attach point: the inverse of its frame (orientation, then
        // translation), so that a joint between the two points rests exactly here.
        Place(child, MatrixMultiply(Inverse(part->attach[0].Matrix()), attach));
    } else if (child == mfsNeckAso) {
        // Without a neck accessory the head sits at the torso's neck.
        PlaceChild(mfsHead, attach);
    }
}

std::vector<TMiniFigSubModel> MiniFigSubModels(const TMiniFig& fig) {
    const auto& s = fig.states;
    std::vector<TMiniFigSubModel> out;
    auto add = [&](const char* name, std::vector<int> group) {
        // Unplaced slots are dropped, and an empty group yields no sub-model. The first remaining
        // member's matrix becomes the frame.
        std::erase_if(group, [&](int slot) { return !s[static_cast<size_t>(slot)].placed; });
        if (group.empty()) return;
        out.push_back(
            {.name = name, .members = group, .placements = {s[static_cast<size_t>(group[0])].matrix}});
    };
    add("torso.ldr", {mfsTorso, mfsNeckAso, mfsHips});
    add("head.ldr", {mfsHead, mfsHeadAso});
    add("headClipon.ldr", {mfsHeadClipOn});
    add("leftArm.ldr", {mfsLeftArm});
    add("rightArm.ldr", {mfsRightArm});
    auto pair = [&](const char* shared, const char* left, const char* right, int l, int r) {
        // Sharing happens only when both sides are placed with the same file and colour: one
        // sub-model, with the left slot as its only member, placed twice. Otherwise each side
        // becomes its own sub-model.
        if (SameFileAndColour(s[static_cast<size_t>(l)], s[static_cast<size_t>(r)])) {
            out.push_back(
                {.name = shared,
                 .members = {l},
                 .placements = {s[static_cast<size_t>(l)].matrix, s[static_cast<size_t>(r)].matrix}});
            return;
        }
        add(left, {l});
        add(right, {r});
    };
    pair("hand.ldr", "leftHand.ldr", "rightHand.ldr", mfsLeftHand, mfsRightHand);
    pair("leg.ldr", "leftLeg.ldr", "rightLeg.ldr", mfsLeftLeg, mfsRightLeg);
    return out;
}

std::string LdrTransformText(const TMatrix4& m) {
    std::string out;
    auto put = [&](double v) {
        if (!out.empty()) out += ' ';
        out += FloatToStrF(v, 4);
    };
    // The translation comes from row 3. The 3×3 block follows column by column: m(0,0), m(1,0),
    // m(2,0), m(0,1), and so on.
    for (int c = 0; c < 3; ++c)
        put(m(3, c));
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            put(m(r, c));
    return out;
}

std::string MiniFigMPDText(const TMiniFig& fig) {
    const std::vector<TMiniFigSubModel> subs = MiniFigSubModels(fig);
    std::string out = "0 FILE main.ldr\r\n0 //Generated by Quarvenith 1.2.\r\n\r\n";
    // There is one line per placement, so a shared hand or leg appears twice. Every line ends with
    // CR LF.
    for (const TMiniFigSubModel& sub : subs)
        for (const TMatrix4& place : sub.placements)
            out += "1 16 " + LdrTransformText(place) + " " + sub.name + "\r\n";
    for (const TMiniFigSubModel& sub : subs) {
        out += "\r\n0 FILE " + sub.name + "\r\n\r\n";
        for (int slot : sub.members) {
            const TMiniFigSlotState& st = fig.states[static_cast<size_t>(slot)];
            out += "1 " + IntToStr(st.color) + " " + LdrTransformText(Relative(st.matrix, sub.Frame())) +
                   " " + st.file + "\r\n";
        }
    }
    return out;
}

} // namespace qv
