#pragma once
// Posing an actor: where every part is for a set of joint values, which parts are visible, where the
// springs run, and the bounds of the result. A render helper belongs to one view of one actor; it keeps
// one joint info per part of the actor (the main part first, then the joints depth first) and one
// spring info per spring, and rebuilds them lazily after the actor changed. Drawing and picking through
// the renderer are in actor_drawing.cpp.

#include "ldraw/ld_instances.h"
#include "render/part_renderer.h"
#include "render/render_mode.h"
#include "rig/actors.h"
#include "rig/spring_mesh.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class TActorRenderHelperBase;
class TLDLibrary;
class TOpenGLContext;
struct TRigColours;

// The eight values of one joint info: angles about X, Y, Z (degrees), moves along X, Y, Z (LDraw
// units), visible, and whether hiding it hides everything below.
struct TJointValues {
    std::array<double, 3> angles{0, 0, 0};
    std::array<double, 3> moves{0, 0, 0};
    bool visible = true, recHide = true;
};

// The motion of a joint: with move first Rz(az) Ry(ay) Rx(ax) Tr(m), else Tr(m) Rz(az) Ry(ay) Rx(ax)
// (row vectors; products in the order they apply to a point).
TMatrix4 JointMotion(const TJointValues& v, bool moveFirst);
// Part coordinates to parent coordinates: Tr(-pT) RT^T Mv RF Tr(pF) (then the parent's matrix).
TMatrix4 JointLocalMatrix(const TPointDef& from, const TPointDef& to, const TMatrix4& motion);
// The rotation turning +Y onto the direction of `q` (a proper rotation, also for q along -Y); the
// identity when q is within 0.01 radians of +Y or has no length.
TMatrix4 AlignYTo(const TVec3& q);
// A spring's frame in actor coordinates and its length, from its end points in actor coordinates...
// `frameA` is Tr(pA) MA: the frame of end A; `b` is end B in actor coordinates. A positive roll turns the
// coil about its own axis first.
TMatrix4 SpringMatrix(const TMatrix4& frameA, const TVec3& b, double rollAngle, double& length);

class TJointInfo {
public:
    TJointInfo(TActorRenderHelperBase& helper, TJoint* joint);
    virtual ~TJointInfo() = default;
    // The joint's move-first flag; false for the root.
    virtual bool MoveFirst() const;
    // Where the values come from (the actor window keeps its own; characters read animation).
    virtual TJointValues Values() const = 0;

    TJoint* Joint() const { return joint_.As<TJoint>(); }
    bool IsRoot() const { return isRoot_; }
    // The positioned part: the joint's to part, or the actor's main part.
    TPart* Part() const;
    // Part coordinates to actor coordinates for the current values.
    const TMatrix4& Matrix() const { return matrix_; }
    // The same chain without the joint's motion (where the joint's marker is drawn).
    const TMatrix4& RestFrame() const { return restFrame_; }
    bool Visible() const { return visible_; }
    int ParentIndex() const { return parent_; }
    // The part's instances in part coordinates (empty until the geometry is loaded) and their bounds.
    const std::vector<TLDInstance>& Instances() const { return instances_; }
    bool HasBox() const { return hasBox_; }

    // When set, the root applies its values too (an animated character moves its actor).
    bool rootMotion = false;

protected:
    TActorRenderHelperBase& Helper() const { return helper_; }

private:
    friend class TActorRenderHelperBase;
    TActorRenderHelperBase& helper_;
    TObjectHandle joint_;
    bool isRoot_;
    int parent_ = -1;
    TMatrix4 matrix_ = MatrixIdentity(), restFrame_ = MatrixIdentity();
    bool visible_ = true;
    std::vector<TLDInstance> instances_;
    TVec3 lo_{}, hi_{};
    bool hasBox_ = false;
    const TPart* loadedPart_ = nullptr; // whose instances `instances_` holds
    size_t first_ = 0;                  // where its instances start in the helper's posed list
};

// A joint info that keeps its own values (the actor window's test values).
class TActorJointInfo : public TJointInfo {
public:
    TActorJointInfo(TActorRenderHelperBase& helper, TJoint* joint);
    TJointValues Values() const override { return values; }
    // Copies the chosen groups from the joint's value records (the root: the actor's visibility).
    void ResetValues(bool angles, bool moves, bool flags);
    // Values 0..5 directly; 6 (visible) and 7 (recursive hide) are set exactly when `value` is 1.
    void SetValue(int index, double value);

    TJointValues values;
};

struct TSpringInfo {
    TObjectHandle spring;
    int infoA = 0, infoB = 0; // joint infos of the two ends
    TMatrix4 matrix = MatrixIdentity();
    bool visible = false;
    double length = 0;
    int generation = -1; // of the spring the mesh was built for
    TSpringMesh mesh;
    TSpringGrant grant; // the mesh's share of the scene's spring budget
};

struct TActorBounds {
    TVec3 centre{};
    double radius = 250;
    bool valid = false;
};

// What a pick found: the info and its kind (1 the main part, 2 a joint, 3 a spring).
struct TActorHit {
    int kind = 0;
    int info = -1; // joint info index (kinds 1, 2) or spring info index (kind 3)
    double distance = -1;
};

class TActorRenderHelperBase : public IActorObserver {
public:
    explicit TActorRenderHelperBase(TActor& actor);
    ~TActorRenderHelperBase() override;
    TActorRenderHelperBase(const TActorRenderHelperBase&) = delete;
    TActorRenderHelperBase& operator=(const TActorRenderHelperBase&) = delete;

    TActor* Actor() const { return actor_; }
    // Collects the joints again, keeping the infos of joints still present; lazily before any use.
    void Rebuild();
    // Reads each part's instances through the library (once per part; a rebuild keeps them).
    void LoadGeometry(TLDLibrary& library);
    // Matrices and visibility of every info from its values, then the springs.
    void Pose();

    int InfoCount() const { return static_cast<int>(infos_.size()); }
    TJointInfo& Info(int i) const { return *infos_[static_cast<size_t>(i)]; }
    // The info of a joint (none for a joint not in the actor).
    TJointInfo* InfoOf(const TJoint* joint) const;
    const std::vector<TSpringInfo>& Springs() const { return springs_; }
    // The budget the spring meshes take their quads from: the helper's own unless a scene shares one
    // among its actors. Meshes are built again from the new budget.
    void SetSpringBudget(std::shared_ptr<TSpringBudget> budget);
    TSpringBudget& SpringBudget() const { return *springBudget_; }

    // The union of the visible parts' boxes; with `selectionOnly` the selected joint's subtree or the
    // selected spring. Without geometry the centre is the origin and the radius 250.
    TActorBounds Bounds(bool selectionOnly = false);
    // Every visible part instance placed in actor coordinates (what a renderer draws and picks).
    const std::vector<TLDInstance>& PosedInstances() const { return posed_; }
    bool InstanceVisible(size_t index) const { return posedVisible_[index] != 0; }
    // The joint info an instance of PosedInstances belongs to.
    int InfoOfInstance(size_t index) const;

    // ---- Selection (0 none, 1 the actor, 2 a joint, 3 a spring) ----
    void Select(int kind, int info);
    int SelectionKind() const { return selKind_; }
    int SelectionInfo() const { return selInfo_; }
    bool showSelected = true, showJointOrientation = false;

    // ---- Drawing and picking (actor_drawing.cpp); GPU data belongs to the view's context ----
    void BuildGPUData(TOpenGLContext& context);
    void FreeGPUData();
    // Under the model-view matrix `view` (actor coordinates to eye coordinates).
    void Draw(TOpenGLContext& context, const TMatrix4& view, TRenderMode mode, const TRigColours& colours);
    // Only the visible springs (for a caller that draws the parts itself); leaves `view` loaded.
    void DrawSprings(TOpenGLContext& context, const TMatrix4& view);
    // The nearest hit of the ray (actor coordinates) on a visible part, point or bone (skeleton mode),
    // or spring.
    TActorHit Pick(const TVec3& start, const TVec3& end, TRenderMode mode);

    // IActorObserver
    void ActorChanged(int change, const TQVXObject* object) override;
    void ActorGone() override;

protected:
    virtual std::unique_ptr<TJointInfo> NewJointInfo(TJoint* joint) = 0;
    void EnsureBuilt();

private:
    void LoadInfoGeometry(TJointInfo& info);
    void PoseSprings();
    void UpdatePosedList();

    TActor* actor_;
    TObjectHandle actorHandle_;
    std::vector<std::unique_ptr<TJointInfo>> infos_;
    std::vector<TSpringInfo> springs_;
    std::shared_ptr<TSpringBudget> springBudget_ = std::make_shared<TSpringBudget>();
    std::vector<TLDInstance> posed_;
    std::vector<int> posedOwner_;
    std::vector<uint8_t> posedVisible_;
    bool dirty_ = true, geometryLoaded_ = false;
    TLDLibrary* library_ = nullptr;
    int selKind_ = 0, selInfo_ = -1;
    std::unique_ptr<TLDPartRenderer> renderer_;
};

// The actor window's helper: joint infos with their own values, addressable by joint name.
class TActorRenderHelper : public TActorRenderHelperBase {
public:
    explicit TActorRenderHelper(TActor& actor) : TActorRenderHelperBase(actor) {}
    // The info of the joint named `name` (ignoring case; ":mp:" is the main part), none when unknown.
    TActorJointInfo* FindInfo(const std::string& name);
    TActorJointInfo& ActorInfo(int i) { return static_cast<TActorJointInfo&>(Info(i)); }
    // ResetValues of the selected info and those after it, or of all.
    void ResetPose(bool fromSelected, bool angles, bool flags, bool moves);

protected:
    std::unique_ptr<TJointInfo> NewJointInfo(TJoint* joint) override;
};

// One type 1 line per visible part of the posed actor, through the parts' files: the file's name as the
// library finds it (relative to a search folder) or else its path, in colour 16 (lines end in CR LF).
// A part that is a sub-model of a multi-part file names the sub-model: the text is then a multi-part
// file, its first part `fileName` (posed.ldr when empty), followed by those sub-models and the ones
// they refer to, copied from their files.
std::string PosedActorLDrawText(TActorRenderHelperBase& helper, const std::vector<std::string>& searchFolders,
                                const std::string& fileName = {});

} // namespace qv
