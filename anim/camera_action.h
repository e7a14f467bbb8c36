#pragma once
// The camera switch: an instant action that makes one of the animation's cameras its output camera from
// the action's start on. The switch is part of the evaluation, not a change of the stored output camera:
// at any time the output camera is the one named by the last camera switch due then (the stored one
// when none is), so playing, scrubbing back and exporting frames all see the same camera, and playing
// leaves the package unmodified.

#include "anim/gen_actions.h"
#include "model/object_handle.h"

#include <string>

namespace qv {

class TAnimation;
class TCamera;

// The camera, stored by name as the "camera" attribute.
class TCameraAniActionMainData : public TAniActionMainData {
public:
    using TAniActionMainData::TAniActionMainData;
    void CreateChildren() override;
    // The row shows the camera's present name (renamed, or none once deleted).
    void PrepareValues() override;
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;
    void Exchange(TKQXMLElement& element, bool loading) override;

    std::string camera;
};

class TCameraAniAction : public TCustomGenImpAniAction {
    QV_PACKAGE_ITEM_CLASS
public:
    TCameraAniAction() = default;
    bool IsInstant() const override { return true; }
    // Scheduled only while its camera exists.
    bool IsActive() const override;
    void Compute(int32_t duration, double t) override;
    void WriteOutput() override {}
    void ResolveReferences() override;
    // Resolves the stored name; one the animation lacks is reported and cleared.
    void BindReferences() override;
    // Saving writes the camera's present name (it may have been renamed) or none once it was deleted.
    void ExchangeData(bool loading) override;
    void ElementsRenamedNotice() override;
    TObjectStatus GetStatus() const override;
    void GetInfoLines(std::vector<TInfoLine>& lines) const override;

    TCameraAniActionMainData& Data() const { return static_cast<TCameraAniActionMainData&>(Main()); }
    // The camera switched to; none when unset or gone.
    TCamera* Camera() const;
    // Its present name: the bound camera's, or empty once that camera was deleted.
    std::string CameraName() const;
    void SetCamera(TCamera* camera);

protected:
    TAniActionMainData& CreateMainData() override;

private:
    TAnimation* Animation() const;

    TObjectHandle camera_;
};

// Registers the camera switch with the action class manager at its rank.
void RegisterCameraAction();

} // namespace qv
