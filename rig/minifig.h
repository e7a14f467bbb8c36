#pragma once
// The minifig being edited: one chosen candidate and colour per slot, assembled into placement matrices
// from the torso outwards; and the generation of a minifig actor from it: a multi-part LDraw file with
// one sub-model per movable body group, the parts with their points, the actor and its joints.

#include "rig/minifig_gen.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class TActor;
class TQVXPackage;

struct TMiniFigSlotState {
    int color = 15;
    std::string file; // the chosen LDraw file name; empty for none
    int index = -1;   // in the slot's candidate list
    bool placed = false;
    TMatrix4 matrix = MatrixIdentity(); // part coordinates to figure coordinates
    TMatrix4 attach = MatrixIdentity(); // where the slot hangs, in figure coordinates
};

class TMiniFig {
public:
    explicit TMiniFig(const TMiniFigGenMan& man);
    const TMiniFigGenMan& Manager() const { return man_; }
    // Every slot takes its default candidate and that candidate's colour.
    void Reset();
    // Chooses candidate `index` of the slot (-1: none); the slot takes the candidate's colour.
    void Choose(int slot, int index);
    void SetColor(int slot, int colour) { states[static_cast<size_t>(slot)].color = colour; }
    void ApplyColorGroup(TMiniFigColorGroup group, int colour);
    void ApplyTemplate(const TMiniFigTemplate& tpl);
    TMiniFigTemplate MakeTemplate(const std::string& name) const;
    const TMiniFigLDPart* Candidate(int slot) const;
    // Places the slots from the torso; `loadable` tells whether a chosen file can be read. Returns the
    // ready flag: every chosen part loadable and the torso chosen.
    bool Assemble(const std::function<bool(const std::string& file)>& loadable);
    bool Ready() const { return ready_; }

    std::array<TMiniFigSlotState, mfsCount> states;
    std::function<void()> onChange; // the dialog's refresh

private:
    void Place(int slot, const TMatrix4& matrix);
    void PlaceChild(int child, const TMatrix4& attach);
    const TMiniFigGenMan& man_;
    bool ready_ = false;
};

// One sub-model of the generated file: its name, its placement(s) in the main model and its member slots (the
// first one stands at the identity).
struct TMiniFigSubModel {
    std::string name;
    std::vector<int> members;
    std::vector<TMatrix4> placements; // two for a shared hand or leg file
    TMatrix4 Frame() const { return placements.front(); }
};
std::vector<TMiniFigSubModel> MiniFigSubModels(const TMiniFig& fig);
// The translation and the nine rotation values of an LDraw type 1 line, 4 decimals, blank-separated.
std::string LdrTransformText(const TMatrix4& m);
std::string MiniFigMPDText(const TMiniFig& fig);

struct TMiniFigResult {
    bool ok = false;
    TActor* actor = nullptr;
    std::string error;
};
// Writes the MPD to `mpdPath` and builds the parts, points, actor and joints in `package`; nothing is
// created when the file cannot be written. The figure must be assembled and ready.
TMiniFigResult GenerateMiniFigActor(const TMiniFig& fig, const TMiniFigNames& names, TQVXPackage& package,
                                    const std::string& mpdPath);

} // namespace qv
