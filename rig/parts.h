#pragma once
// Parts: one LDraw model or part file (or one sub-model of a multi-part file) registered in a package
// under a unique name, with the points placed on it and the bones between them. Actors are built from
// parts; the geometry comes from the LDraw library, prepared when a view first needs it.

#include "ldraw/ld_instances.h"
#include "render/point_markers.h"
#include "render/render_mode.h"
#include "rig/part_bones.h"
#include "rig/part_points.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class TLDLibrary;
class TLDPartRenderer;
class TOpenGLContext;

struct TPartPointHit {
    TPartPoint* point = nullptr;
    double distance = -1; // from the ray start; -1 for none
};
struct TPartBoneHit {
    TPartBone* bone = nullptr;
    double distance = -1;
};

// The colours parts are drawn with, from the settings: markers, bones and colour 16.
struct TRigColours {
    TMarkerColours markers;
    TRGBA boneNormal{0.5f, 0.5f, 0.5f, 1}, boneSelected{1, 0, 0, 1};
    TRGBA colour16{0.5f, 0.5f, 0.5f, 1};
};

class TPart : public TPackageItem {
    QV_PACKAGE_ITEM_CLASS
public:
    ~TPart() override;
    void InitItemClass() override;
    void AfterCreate2() override;
    void CreateData() override;
    std::string GetName() const override { return name_; }
    bool RepairName() override;
    void ExchangeData(bool loading) override;
    int ChildClassCount() const override { return 2; }
    const TPackageItemClass* ChildClass(int index) const override;
    bool ReuseExisting(int) const override { return true; }
    // Finds the file (asking the user to locate a missing one, or marking the part for removal) and
    // makes the name unique; then binds the bones.
    void BindAll() override;

    // ---- File and name ----
    // The absolute path, possibly followed by "?" and a sub-model name.
    const std::string& File() const { return file_; }
    // Stores the path; the name becomes the package-unique form of the file's base name (the sub-model's
    // when there is one), without extension.
    void SetFile(const std::string& path);
    // Only the path, the name stays.
    void SetFileOnly(const std::string& path) { file_ = path; }
    // The file without the sub-model part, and the sub-model name (empty when none).
    std::string DiskFile() const;
    std::string SubModel() const;
    void SetName(const std::string& name) { name_ = name; }
    // The bind step found no file and the user did not locate one: the part leaves its package.
    bool RemovalRequested() const { return removeRequested_; }

    TPartPoints& Points() const;
    // Its points or bones went (deleted by the user): its windows show it at once. Nothing while the part
    // itself or its package goes.
    void ItemRemoved();
    TPartBones& Bones() const;

    // ---- LDraw content ----
    // Gets the content through the library the first time (logged as a block, with statistics) and
    // prepares it for rendering into `list`; later calls only prepare again. False when no content.
    bool Prepare(TLDLibrary& library, std::vector<TLDInstance>& list);
    TLDContent* Content() const { return content_; }
    bool ContentReady() const { return contentReady_; }
    int32_t InstanceCount() const { return instanceCount_; }
    int32_t DistinctContents() const { return distinctContents_; }
    int32_t Memory() const { return memory_; }

    // Starts the configured LDraw editor on the file (or tells that there is none).
    void EditFile();

    // ---- Drawing and picking for the views (see part_drawing.cpp); nothing while the content is not
    // ready. Matrices take part coordinates to eye coordinates; rays are in part coordinates. ----
    // The model in `mode` (full and skeleton draw the parts, boxed one box, recBoxed one per instance);
    // colour 16 at the top is `colour16`. `renderer` holds the instances' buffers and visible flags.
    void Draw(TLDPartRenderer& renderer, const std::vector<TLDInstance>& list, const TMatrix4& view,
              TRenderMode mode, const TRGBA& colour16) const;
    // Markers of kind 0 (normal points) and 1 (passive ones), or of kind 2 for all while bones are edited;
    // the selected and the hovered point in full colour.
    // With `only` just that point's marker.
    void DrawPoints(TOpenGLContext& context, const TMatrix4& view, bool boneMode, const TPartPoint* selected,
                    const TPartPoint* hovered, const TMarkerColours& colours,
                    const TPartPoint* only = nullptr) const;
    void DrawBones(TOpenGLContext& context, const TMatrix4& view, const TPartBone* selected,
                   const TRGBA& normalColour, const TRGBA& selectedColour) const;
    // The nearest visible part instance hit (index -1 for none).
    TLDPickHit PickInstance(const std::vector<TLDInstance>& list, const LDContentInfoArray& info,
                            const TVec3& start, const TVec3& end) const;
    // The nearest point marker hit (markers as DrawPoints draws them); with `only` just that point.
    TPartPointHit PickPoint(const TVec3& start, const TVec3& end, bool boneMode,
                            const TPartPoint* only = nullptr) const;
    TPartBoneHit PickBone(const TVec3& start, const TVec3& end) const;
    // Where a suggestion point lies on the n-th part instance: its position and orientation moved by
    // that instance's transform.
    TPointDef SuggestionPoint(const std::vector<TLDInstance>& list, int n, const TPointDef& suggestion) const;

    // Inspector text of the file.
    std::string fileText;

private:
    friend class TParts;
    bool BindFile();
    void Locate(const std::string& file, const std::string& sub, const std::string& chosen);

    std::string name_, file_;
    TObjectHandle package_; // reached by the destructor, when the part no longer has a parent
    TLDContent* content_ = nullptr;
    bool contentReady_ = false, removeRequested_ = false, dying_ = false;
    int32_t instanceCount_ = 0, distinctContents_ = 0, memory_ = 0;
};

class TParts : public TPackageItems {
    QV_PACKAGE_ITEM_CLASS
public:
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TPart::kItemClass; }
    // Binds every part, then removes those whose file is gone for good.
    void BindAll() override;
    // Interactive creation: AddParts with the open dialog.
    TPackageItem* NewItem(IWorkspace* workspace) override;

    // Adds parts from LDraw files: with `path` that file without the open dialog. The last part made is
    // selected in `workspace`; returns it (none when nothing was added).
    TPart* AddParts(IWorkspace* workspace, const std::optional<std::string>& path = std::nullopt);
    // A new part for `file` ("path" or "path?sub-model"), named after it (or `name` when given).
    TPart& AddPart(const std::string& file, const std::string* name = nullptr);

    // The part with that name; with `fuzzy`, when none matches exactly, the best candidate: the longest
    // part name that starts the wanted name, else the part name found inside the wanted name at the
    // latest position, else the part whose name holds the wanted name at the latest position, else the
    // part sharing the most words with it.
    TPart* FindByName(const std::string& name, bool ignoreCase, bool fuzzy) const;
    int Count() const { return ChildCount(); }
    TPart* At(int i) const { return static_cast<TPart*>(ChildAt(i)); }
};

class TConfig;
class TLDMaterials;
// The settings' colours; colour 16 from the material table when one is given, else from the setting.
TRigColours RigColoursOf(const TConfig& config, const TLDMaterials* materials);

// The two lines of a file that stands in a package's folder for a library part.
std::string RedirectFileText(const std::string& libraryName);
// True when the first line of type 0 to 5 of the file is a FILE meta line (a multi-part file).
bool IsMultiPartFile(const std::string& path);
// The name on the FILE line that opens a multi-part file (its main model); empty for other files.
std::string MultiPartMainName(const std::string& path);

} // namespace qv
