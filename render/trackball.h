#pragma once
// A virtual trackball that turns mouse drags into rotations of a view.
//
// Mouse positions have their origin at the bottom left of the view (y grows upwards), the convention
// of the edit views; a window system with a top-left origin flips y before calling. With this origin
// the model follows the mouse: dragging up turns the near side of the model upwards.

#include "foundation/vector_math.h"

namespace qv {

class TTrackBall {
public:
    static constexpr float kSize = 0.4f;
    static constexpr int kRenormaliseEvery = 100;

    TTrackBall() { Reset(); }
    void Reset();
    void BeginDrag(int x, int y);
    // Turns by the drag from the last position to (x, y) in a view of width x height pixels.
    void Drag(int x, int y, int width, int height);
    void SetRotation(const TMatrix4& m);
    void Normalise();

    // Row-vector rotation (p' = p x M) and its inverse (the transposed rotation).
    const TMatrix4& Rotation() const { return rotation_; }
    const TMatrix4& InverseRotation() const { return inverse_; }
    const TQuaternion& Quaternion() const { return quat_; }
    int UpdateCount() const { return updates_; }

private:
    void Rebuild();

    float size_ = kSize;
    TMatrix4 rotation_, inverse_;
    TQuaternion quat_;
    int lastX_ = 0, lastY_ = 0;
    int updates_ = 0;
};

} // namespace qv
