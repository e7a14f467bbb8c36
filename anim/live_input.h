#pragma once
// Live input devices that drive elements of an animation. A device joins an animation as one of its views
// (TAnimation::AddView); each evaluation asks such views for their values before any view is told, so
// what a device holds wins over the actions for the elements it drives and every view shows it.

namespace qv {

class TAnimation;

class ILiveInput {
public:
    virtual ~ILiveInput() = default;
    virtual void ApplyLiveInput(TAnimation& animation) = 0;
};

} // namespace qv
