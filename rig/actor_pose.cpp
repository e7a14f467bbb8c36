/*
 * Poses an actor for drawing and export. Rebuild mirrors the actor's joints and springs as joint
 * infos and spring infos, reusing infos already made, and LoadInfoGeometry fills each info with
 * part instances and bounds. UpdatePosedList lays all instances out in one flat list, with
 * parallel owner and visibility lists and each info remembering its first slot. Pose walks the
 * infos in order, chaining each joint's local matrix onto its parent's and writing the results
 * into that list. A change reported by the actor only marks the helper dirty, and EnsureBuilt
 * rebuilds before use.
 */
#include "rig/actor_pose.h"

#include "foundation/numconv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "ldraw/ld_library.h"
#include "ldraw/ld_loader.h"
#include "ldraw/ld_names.h"
#include "rig/parts.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string_view>

namespace qv {

namespace {

TMatrix4 Transposed(const TMatrix4& m) {
    // For an orthonormal orientation the transposed rotation is its inverse; any translation in m
    // is dropped.
    TMatrix4 t = MatrixRotationOnly(m);
    MatrixTranspose(t);
    return t;
}

TMatrix4 Translation(const TVec3& v, double sign = 1) {
    return MatrixTranslation(sign * v.x, sign * v.y, sign * v.z);
}

TVec3 Transformed(TVec3 p, const TMatrix4& m) {
    MatrixTransformPoint(p, m);
    return p;
}

void Extend(TVec3& lo, TVec3& hi, bool& any, const TVec3& p) {
    // The first point sets both corners; later points widen them.
    if (!any) {
        lo = hi = p;
        any = true;
        return;
    }
    lo = Vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
}

void ExtendBox(TVec3& lo, TVec3& hi, bool& any, const TVec3& a, const TVec3& b, const TMatrix4& m) {
    // The three low bits of c choose a or b per axis, so transforming all eight corners gives an
    // axis-aligned box around the turned one.
    for (int c = 0; c < 8; ++c)
        Extend(lo, hi, any, Transformed(Vec3(c & 1 ? b.x : a.x, c & 2 ? b.y : a.y, c & 4 ? b.z : a.z), m));
}

// True when `path` lies below `folder` (letters compared ignoring case, as LDraw names are).
bool LiesBelow(const std::string& path, const std::string& folder) {
    const std::string f = WithSeparator(folder);
    // The path must be longer than the folder with its separator, so the folder itself does not
    // lie below itself.
    return !f.empty() && path.size() > f.size() && SameText(std::string_view(path).substr(0, f.size()), f);
}

std::string Spaced(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops each comma that is followed by a space; for example "1, 0, 0" becomes "1 0 0".
        if (text[i] == ',' && i + 1 < text.size() && text[i + 1] == ' ') continue;
        out += text[i];
    }
    return out;
}

} // namespace

// ---- Matrices -----------------------------------------------------------------------------------------

TMatrix4 JointMotion(const TJointValues& v, bool moveFirst) {
    const TMatrix4 turn = MatrixFromEuler(v.angles[0], v.angles[1], v.angles[2]);
    const TMatrix4 move = MatrixTranslation(v.moves[0], v.moves[1], v.moves[2]);
    // moveFirst swaps the order of the two factors; with row vectors the left factor applies to a
    // point first.
    return moveFirst ? MatrixMultiply(turn, move) : MatrixMultiply(move, turn);
}

TMatrix4 JointLocalMatrix(const TPointDef& from, const TPointDef& to, const TMatrix4& motion) {
    // The child's to-point is brought to the origin and its orientation undone, then the motion is
    // applied there. The result is placed with the parent's from-point orientation and position,
    // and with the identity motion this is the rest placement.
    TMatrix4 m = MatrixMultiply(Translation(to.Position(), -1), Transposed(to.Orientation()));
    m = MatrixMultiply(m, motion);
    m = MatrixMultiply(m, MatrixRotationOnly(from.Orientation()));
    return MatrixMultiply(m, Translation(from.Position()));
}

TMatrix4 AlignYTo(const TVec3& q) {
    TVec3 d = q;
    if (!Vec3Normalize(d)) return MatrixIdentity();
    const double angle = std::acos(std::clamp(static_cast<double>(d.y), -1.0, 1.0));
    // Directions within 0.01 radian of +Y need no turn.
    if (angle <= 0.01) return MatrixIdentity();
    // Y x d turns +Y towards d; opposite to +Y any perpendicular axis does, by half a turn.
    TVec3 axis = Vec3(d.z, 0, -d.x);
    // Near −Y the cross product vanishes, and the check on the unnormalised axis falls back to X.
    if (!Vec3Normalize(axis) || Vec3Length(Vec3(d.z, 0, -d.x)) < 1e-6) axis = Vec3(1, 0, 0);
    return MatrixAxisAngle(false, angle, axis.x, axis.y, axis.z);
}

TMatrix4 SpringMatrix(const TMatrix4& frameA, const TVec3& b, double rollAngle, double& length) {
    TMatrix4 inverse = frameA;
    // B is expressed in frame A's coordinates, so its distance from the origin is the spring's
    // length and its direction is the one +Y is turned to.
    MatrixInvert(inverse);
    const TVec3 q = Transformed(b, inverse);
    length = Vec3Length(q);
    TMatrix4 m = MatrixMultiply(AlignYTo(q), frameA);
    // The roll turns the coil about its own axis, so end B stays where it is.
    if (rollAngle > 0) m = MatrixMultiply(MatrixAxisAngle(true, rollAngle, 0, 1, 0), m);
    return m;
}

// ---- Joint infos --------------------------------------------------------------------------------------

TJointInfo::TJointInfo(TActorRenderHelperBase& helper, TJoint* joint)
    : helper_(helper), joint_(joint), isRoot_(joint == nullptr) {}

bool TJointInfo::MoveFirst() const {
    const TJoint* j = Joint();
    return j && j->MoveFirst();
}

TPart* TJointInfo::Part() const {
    // The root info shows the actor's main part and a joint info shows the joint's to-part; with
    // no actor or no joint there is none.
    if (isRoot_) return helper_.Actor() ? helper_.Actor()->MainPart() : nullptr;
    const TJoint* j = Joint();
    return j ? j->ToPart() : nullptr;
}

TActorJointInfo::TActorJointInfo(TActorRenderHelperBase& helper, TJoint* joint) : TJointInfo(helper, joint) {
    ResetValues(true, true, true);
}

void TActorJointInfo::ResetValues(bool angles, bool moves, bool flags) {
    // A joint's values come from its defaults. The root's angles and moves reset to zero, and its
    // flags come from the actor.
    if (const TJoint* j = Joint()) {
        for (int i = 0; i < 3; ++i) {
            if (angles) values.angles[static_cast<size_t>(i)] = j->Angles().Part(i)->Value();
            if (moves) values.moves[static_cast<size_t>(i)] = j->Movement().Part(i)->Value();
        }
        if (flags) {
            values.visible = j->DefVisible().Value();
            values.recHide = j->DefRecHide().Value();
        }
        return;
    }
    if (angles) values.angles = {0, 0, 0};
    if (moves) values.moves = {0, 0, 0};
    if (const TActor* actor = Helper().Actor(); actor && flags) {
        values.visible = actor->DefVisible().Value();
        values.recHide = actor->DefRecHide().Value();
    }
}

void TActorJointInfo::SetValue(int index, double value) {
    // Indices 0 to 2 are angles, 3 to 5 are moves, and 6 and 7 are the visible and recursive-hide
    // flags, each true only for exactly 1. Other indices are ignored.
    if (index >= 0 && index < 3) values.angles[static_cast<size_t>(index)] = value;
    if (index >= 3 && index < 6) values.moves[static_cast<size_t>(index - 3)] = value;
    if (index == 6) values.visible = value == 1;
    if (index == 7) values.recHide = value == 1;
}

// ---- The helper ---------------------------------------------------------------------------------------

TActorRenderHelperBase::TActorRenderHelperBase(TActor& actor) : actor_(&actor), actorHandle_(&actor) {
    // Registered as an observer so that changes to the actor mark the helper dirty.
    actor.AddObserver(this);
}

TActorRenderHelperBase::~TActorRenderHelperBase() {
    // The handle tells whether the actor still exists. After ActorGone, actor_ is null and no
    // longer matches, so nothing is removed.
    if (auto* actor = actorHandle_.As<TActor>(); actor && actor == actor_) actor->RemoveObserver(this);
}

void TActorRenderHelperBase::ActorChanged(int change, const TQVXObject* object) {
    // Only marks dirty; the rebuild waits for EnsureBuilt.
    dirty_ = true;
    // A deleted joint or spring that is the selection clears it at once.
    const bool selectedGone = (change == acJointDeleted && selKind_ == 2 && selInfo_ >= 0 &&
                               selInfo_ < InfoCount() && Info(selInfo_).joint_.Get() == object) ||
                              (change == acSpringDeleted && selKind_ == 3 && selInfo_ >= 0 &&
                               selInfo_ < static_cast<int>(springs_.size()) &&
                               springs_[static_cast<size_t>(selInfo_)].spring.Get() == object);
    if (selectedGone) Select(0, -1);
}

void TActorRenderHelperBase::SetSpringBudget(std::shared_ptr<TSpringBudget> budget) {
    // A null budget, or the current one, changes nothing.
    if (!budget || budget == springBudget_) return;
    for (TSpringInfo& s : springs_) {
        s.grant.Release();
        s.mesh = {};
        // Setting generation to −1 drops the record of which spring generation the mesh was built
        // for, so PoseSprings rebuilds the mesh when the spring's generation differs.
        s.generation = -1;
    }
    springBudget_ = std::move(budget);
}

void TActorRenderHelperBase::ActorGone() {
    // With actor_ null, the next rebuild empties the infos, the lists and the selection.
    actor_ = nullptr;
    dirty_ = true;
}

void TActorRenderHelperBase::EnsureBuilt() {
    if (dirty_) Rebuild();
}

TJointInfo* TActorRenderHelperBase::InfoOf(const TJoint* joint) const {
    // The root info is skipped, and an unknown joint gives nullptr.
    for (const auto& info : infos_)
        if (!info->IsRoot() && info->Joint() == joint) return info.get();
    return nullptr;
}

void TActorRenderHelperBase::Rebuild() {
    dirty_ = false;
    // The selected joint or spring is remembered by object before the infos are replaced, so the
    // selection can be found again by identity.
    const TQVXObject* selected =
        selKind_ == 2 && selInfo_ >= 0 && selInfo_ < InfoCount() ? Info(selInfo_).joint_.Get()
        : selKind_ == 3 && selInfo_ >= 0 && selInfo_ < static_cast<int>(springs_.size())
            ? springs_[static_cast<size_t>(selInfo_)].spring.Get()
            : nullptr;
    // Old infos are kept for reuse, so an info that survives keeps its values and loaded geometry.
    std::vector<std::unique_ptr<TJointInfo>> old = std::move(infos_);
    infos_.clear();
    springs_.clear();
    if (!actor_) {
        posed_.clear();
        posedOwner_.clear();
        posedVisible_.clear();
        if (selKind_ != 0) Select(0, -1);
        return;
    }
    // The root matches only the old root and a joint matches the old info of the same joint;
    // anything unmatched gets a new info from NewJointInfo.
    auto take = [&](TJoint* joint) -> std::unique_ptr<TJointInfo> {
        for (auto& info : old)
            if (info && info->IsRoot() == (joint == nullptr) && (!joint || info->Joint() == joint))
                return std::move(info);
        return NewJointInfo(joint);
    };
    infos_.push_back(take(nullptr));
    for (TJoint* j : actor_->AllJoints()) {
        infos_.push_back(take(j));
        const TJoint* parent = j->ParentJoint();
        int p = 0;
        // The parent is searched only among infos already added, so a parent listed later in
        // AllJoints, or no parent, leaves the root (0) as parent. This keeps every parent_ below
        // its own index.
        for (int i = 1; parent && i < InfoCount(); ++i)
            if (Info(i).Joint() == parent) p = i;
        infos_.back()->parent_ = p;
    }
    const TSprings& springs = actor_->Springs();
    for (int i = 0; i < springs.Count(); ++i) {
        TSpringInfo s;
        s.spring = TObjectHandle(springs.At(i));
        for (int e = 0; e < 2; ++e) {
            const TJoint* j = (e == 0 ? springs.At(i)->From() : springs.At(i)->To()).Joint();
            // An end whose joint is null or not found keeps the index it had.
            int& index = e == 0 ? s.infoA : s.infoB;
            for (int k = 1; j && k < InfoCount(); ++k)
                if (Info(k).Joint() == j) index = k;
        }
        springs_.push_back(std::move(s));
    }
    // Geometry is loaded only once LoadGeometry has supplied a library.
    if (library_)
        for (auto& info : infos_)
            LoadInfoGeometry(*info);
    // The selection follows its joint or spring; one that is gone is dropped.
    int kind = 0, index = -1;
    for (int i = 0; selected && selKind_ == 2 && i < InfoCount(); ++i)
        if (Info(i).joint_.Get() == selected) kind = 2, index = i;
    for (size_t i = 0; selected && selKind_ == 3 && i < springs_.size(); ++i)
        if (springs_[i].spring.Get() == selected) kind = 3, index = static_cast<int>(i);
    // A root selection (kind 1) is always kept; kinds 2 and 3 survive only when their object was
    // found again.
    if (selKind_ == 1) kind = 1, index = 0;
    selKind_ = kind;
    selInfo_ = index;
    UpdatePosedList();
}

void TActorRenderHelperBase::LoadInfoGeometry(TJointInfo& info) {
    TPart* part = info.Part();
    // Nothing is done when the part is unchanged and its content is ready, or when there is no
    // part and none was loaded.
    if (part == info.loadedPart_ && (!part || part->ContentReady())) return;
    info.instances_.clear();
    info.hasBox_ = false;
    info.loadedPart_ = part;
    // Without a library, or when Prepare fails, the info stays without instances and without a
    // box.
    if (part && library_ && part->Prepare(*library_, info.instances_))
        info.hasBox_ = InstancesBounds(info.instances_, info.lo_, info.hi_);
}

void TActorRenderHelperBase::LoadGeometry(TLDLibrary& library) {
    library_ = &library;
    EnsureBuilt();
    // Every info, reused or new, is loaded now that a library exists.
    for (auto& info : infos_)
        LoadInfoGeometry(*info);
    // The posed list is laid out again because instance counts may have changed.
    UpdatePosedList();
    geometryLoaded_ = true;
}

void TActorRenderHelperBase::UpdatePosedList() {
    posed_.clear();
    posedOwner_.clear();
    for (int i = 0; i < InfoCount(); ++i) {
        TJointInfo& info = Info(i);
        // first_ is the info's offset into posed_; its instances follow contiguously, in info
        // order.
        info.first_ = posed_.size();
        for (const TLDInstance& inst : info.instances_) {
            posed_.push_back(inst);
            posedOwner_.push_back(i);
        }
    }
    // Every instance starts visible until Pose sets the flags.
    posedVisible_.assign(posed_.size(), 1);
}

void TActorRenderHelperBase::Pose() {
    EnsureBuilt();
    const TPartPoint* centre = actor_ ? actor_->CenterPoint() : nullptr;
    // Values are kept per info so that a child can read its parent's recursive-hide flag.
    std::vector<TJointValues> values(infos_.size());
    for (int i = 0; i < InfoCount(); ++i) {
        TJointInfo& info = Info(i);
        const TJointValues& v = values[static_cast<size_t>(i)] = info.Values();
        if (info.IsRoot()) {
            // The root's rest frame moves the actor's centre point to the origin and undoes its
            // orientation; with no centre point it is the identity.
            info.restFrame_ = centre ? MatrixMultiply(Translation(centre->Position(), -1),
                                                      Transposed(centre->Orientation()))
                                     : MatrixIdentity();
            // rootMotion applies the root's own values on top of the rest frame.
            info.matrix_ =
                info.rootMotion ? MatrixMultiply(info.restFrame_, JointMotion(v, false)) : info.restFrame_;
            info.visible_ = v.visible;
        } else {
            // Rebuild keeps parent_ below i, so the parent's matrix has already been posed in this
            // pass.
            const TJointInfo& parent = Info(info.parent_);
            const TJoint* j = info.Joint();
            const TPartPoint* from = j ? j->FromPoint() : nullptr;
            const TPartPoint* to = j ? j->ToPoint() : nullptr;
            if (from && to) {
                info.restFrame_ = MatrixMultiply(
                    JointLocalMatrix(from->PointDef(), to->PointDef(), MatrixIdentity()), parent.matrix_);
                info.matrix_ = MatrixMultiply(
                    JointLocalMatrix(from->PointDef(), to->PointDef(), JointMotion(v, info.MoveFirst())),
                    parent.matrix_);
            } else {
                // A joint that lacks either point follows its parent unchanged.
                info.restFrame_ = info.matrix_ = parent.matrix_;
            }
            // Below a parent that hides recursively, a part shows only while its parent does.
            info.visible_ =
                v.visible && (!values[static_cast<size_t>(info.parent_)].recHide || parent.visible_);
        }
        for (size_t k = 0; k < info.instances_.size(); ++k) {
            // Each instance's matrix within its part is carried by the info's matrix into actor
            // coordinates.
            posed_[info.first_ + k].matrix = MatrixMultiply(info.instances_[k].matrix, info.matrix_);
            posedVisible_[info.first_ + k] = info.visible_ ? 1 : 0;
        }
    }
    PoseSprings();
}

void TActorRenderHelperBase::PoseSprings() {
    for (TSpringInfo& s : springs_) {
        s.visible = false;
        s.length = 0;
        s.matrix = MatrixIdentity();
        TSpring* spring = s.spring.As<TSpring>();
        if (!spring || !spring->Complete()) continue;
        const TJointInfo& a = Info(s.infoA);
        const TJointInfo& b = Info(s.infoB);
        // End A's frame is A's point position carried by A's matrix, and end B is the
        // actor-coordinate position of B's point.
        const TMatrix4 frameA = MatrixMultiply(Translation(spring->From().Point()->Position()), a.matrix_);
        const TVec3 pB = Transformed(spring->To().Point()->Position(), b.matrix_);
        s.matrix = SpringMatrix(frameA, pB, spring->rollAngle, s.length);
        // A spring hidden at either end, or shorter than 0.001, is not shown and gets no new mesh.
        s.visible = a.visible_ && b.visible_ && s.length > 0.001;
        if (!s.visible) continue;
        // The mesh is rebuilt, with its shape taken through the budget, only when the spring's
        // generation changed. Otherwise only its length is stretched, when it differs by more than
        // 0.01.
        if (s.generation != spring->Generation()) {
            s.mesh = {};
            s.mesh = BuildSpringMesh(springBudget_->Take(spring->Shape(), s.grant));
            s.generation = spring->Generation();
        }
        if (std::abs(s.mesh.length - s.length) > 0.01) SetSpringLength(s.mesh, s.length);
    }
}

int TActorRenderHelperBase::InfoOfInstance(size_t index) const {
    // An index past the posed list gives −1.
    return index < posedOwner_.size() ? posedOwner_[index] : -1;
}

void TActorRenderHelperBase::Select(int kind, int info) {
    selKind_ = kind;
    // Kind 0 means no selection and always stores −1.
    selInfo_ = kind == 0 ? -1 : info;
}

TActorBounds TActorRenderHelperBase::Bounds(bool selectionOnly) {
    Pose();
    TVec3 lo{}, hi{};
    bool any = false;
    // Walks from i up through its parents to the root, where info 0 ends the walk. Info i belongs
    // to the selection when the selected info lies on that path.
    const auto inSelection = [&](int i) {
        if (!selectionOnly || selKind_ != 2) return true;
        for (int k = i; k >= 0; k = k == 0 ? -1 : Info(k).parent_)
            if (k == selInfo_) return true;
        return false;
    };
    // With a spring selected, only that spring's box counts.
    if (!(selectionOnly && selKind_ == 3))
        for (int i = 0; i < InfoCount(); ++i)
            if (Info(i).visible_ && Info(i).hasBox_ && inSelection(i))
                ExtendBox(lo, hi, any, Info(i).lo_, Info(i).hi_, Info(i).matrix_);
    for (size_t i = 0; i < springs_.size(); ++i) {
        const TSpringInfo& s = springs_[i];
        if (!s.visible || (selectionOnly && !(selKind_ == 3 && selInfo_ == static_cast<int>(i)))) continue;
        const auto w = static_cast<float>(s.mesh.shape.innerDiameter / 2 + s.mesh.shape.thickness);
        // The coil's box in spring coordinates, carried into actor coordinates.
        ExtendBox(lo, hi, any, Vec3(-w, 0, -w), Vec3(w, static_cast<float>(s.length), w), s.matrix);
    }
    TActorBounds b;
    if (!any) return b;
    b.centre = Vec3((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    // The radius is half the box diagonal, and boxes smaller than 0.01 are reported invalid.
    b.radius = Vec3Distance(lo, hi) / 2.0;
    b.valid = b.radius > 0.01;
    return b;
}

// ---- The actor window's helper ------------------------------------------------------------------------

std::unique_ptr<TJointInfo> TActorRenderHelper::NewJointInfo(TJoint* joint) {
    return std::make_unique<TActorJointInfo>(*this, joint);
}

TActorJointInfo* TActorRenderHelper::FindInfo(const std::string& name) {
    EnsureBuilt();
    for (int i = 0; i < InfoCount(); ++i) {
        TJointInfo& info = Info(i);
        // The root is named ":mp:", and joint names are compared ignoring case.
        if (info.IsRoot() ? name == ":mp:" : info.Joint() && SameText(info.Joint()->Name(), name))
            return &ActorInfo(i);
    }
    return nullptr;
}

void TActorRenderHelper::ResetPose(bool fromSelected, bool angles, bool flags, bool moves) {
    EnsureBuilt();
    // From the selected joint, every info at that index and after it is reset; otherwise all infos
    // from the root are. A negative selection index clamps to 0.
    const int first = fromSelected && SelectionKind() == 2 ? SelectionInfo() : 0;
    for (int i = std::max(first, 0); i < InfoCount(); ++i)
        ActorInfo(i).ResetValues(angles, moves, flags);
}

// ---- LDraw text ---------------------------------------------------------------------------------------

namespace {

// The lines of `text` (ending in CR LF, LF or CR) without their ends.
std::vector<std::string_view> TextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            // CR LF counts as one line end. For example "a\r\nb\nc" gives "a", "b", "c", and a
            // text ending in a line end has no empty last line.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The sub-models `wanted` of the multi-part file `path`, with every sub-model of that file they refer
// to, as "0 FILE" sections copied line by line. `written` holds the names already embedded (folded): a
// name met again, from this file or another, is written once.
std::string SubModelSections(const std::string& path, const std::vector<std::string>& wanted,
                             std::vector<std::string>& written) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    // The text is parsed for section bounds and references, while the raw lines are copied so each
    // section keeps its original text.
    const TLDParsedFile parsed = TLDLoader().Run(text);
    const std::vector<std::string_view> lines = TextLines(text);
    // Section 0 is skipped; only the later sections are searched by folded name.
    auto sectionNamed = [&](const std::string& folded) -> const TLDParsedSection* {
        for (size_t i = 1; i < parsed.sections.size(); ++i)
            if (NormalizeLDrawName(parsed.sections[i].name) == folded) return &parsed.sections[i];
        return nullptr;
    };
    std::string out;
    std::vector<std::string> queue;
    for (const std::string& name : wanted)
        queue.push_back(NormalizeLDrawName(name));
    // Works breadth-first: the references of each copied section join the queue, so every
    // sub-model it uses follows it.
    for (size_t next = 0; next < queue.size(); ++next) {
        const std::string& folded = queue[next];
        // A name already written, here or in an earlier file, is skipped, and so is a name with no
        // section in this file.
        if (std::find(written.begin(), written.end(), folded) != written.end()) continue;
        const TLDParsedSection* section = sectionNamed(folded);
        if (!section) continue;
        written.push_back(folded);
        // Each section gets its own "0 FILE" header line, with its name as written in the file.
        out += "0 FILE " + section->name + "\r\n";
        for (auto i = static_cast<size_t>(std::max(section->firstLine, 0));
             i <= static_cast<size_t>(std::max(section->lastLine, -1)) && i < lines.size(); ++i)
            out += std::string(lines[i]) + "\r\n";
        // References naming library parts find no section later and are dropped.
        for (const TLDParsedRef& ref : section->refs)
            queue.push_back(NormalizeLDrawName(ref.ref.name));
    }
    return out;
}

} // namespace

std::string PosedActorLDrawText(TActorRenderHelperBase& helper, const std::vector<std::string>& searchFolders,
                                const std::string& fileName) {
    // Posed first so that each info's matrix is current.
    helper.Pose();
    std::string body = "0 " + (helper.Actor() ? helper.Actor()->Name() : std::string()) + "\r\n";
    // Sub-models the lines name, by the file holding them, in order of first use.
    std::vector<std::pair<std::string, std::vector<std::string>>> subModels;
    for (int i = 0; i < helper.InfoCount(); ++i) {
        const TJointInfo& info = helper.Info(i);
        const TPart* part = info.Part();
        if (!info.Visible() || !part) continue;
        // The library finds a file of a search folder by its name there; others keep their path.
        std::string name = part->DiskFile();
        // The shortest path relative to any search folder is used.
        for (const std::string& folder : searchFolders)
            if (LiesBelow(part->DiskFile(), folder)) {
                const std::string rel = part->DiskFile().substr(WithSeparator(folder).size());
                if (rel.size() < name.size()) name = rel;
            }
        // A sub-model part is referenced by its sub-model name, and the file holding it is noted
        // for embedding.
        if (!part->SubModel().empty()) {
            body += "0 // " + part->GetName() + ": sub-model " + part->SubModel() + " of " +
                    part->DiskFile() + "\r\n";
            name = part->SubModel();
            auto file = std::find_if(subModels.begin(), subModels.end(),
                                     [&](const auto& f) { return f.first == part->DiskFile(); });
            if (file == subModels.end()) file = subModels.insert(subModels.end(), {part->DiskFile(), {}});
            file->second.push_back(name);
        }
        // Each part line uses colour 16 and the info's matrix as text, with the commas of the
        // matrix text removed.
        body += "1 16 " + Spaced(MatrixToText(info.Matrix(), 6, true)) + " " + name + "\r\n";
    }
    if (subModels.empty()) return body;
    // A sub-model is found only inside its own file: the posed lines become the first part of a
    // multi-part file that carries the sub-models along.
    std::string main = fileName.empty() ? "posed.ldr" : fileName;
    // The main name goes into written first, so a sub-model with the same name is not embedded
    // again.
    std::vector<std::string> written{NormalizeLDrawName(main)};
    std::string sections;
    for (const auto& [file, names] : subModels)
        sections += SubModelSections(file, names, written);
    // The posed lines form the first section of the multi-part text, followed by every embedded
    // sub-model.
    return "0 FILE " + main + "\r\n" + body + "\r\n" + sections;
}

} // namespace qv
