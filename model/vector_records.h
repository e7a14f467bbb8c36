#pragma once
// Inspector records over an owner's vectors and matrices: a vector, Euler angles, a matrix and a
// rotation shown both ways. They have no stored form of their own; the owners store the underlying
// values. Vectors are three floats (x, y, z) and matrices sixteen doubles, row-major, element (row r,
// column c) at 4r + c, as everywhere in the program.

#include "model/object_data.h"

namespace qv {

// X, Y and Z of a vector of the owner.
class TVectorData : public TQVXObjectData {
public:
    TVectorData(TQVXObject* owner, float* xyz, TCaption caption, TQVXObjectData* parent);

    // Record behaviour.
    void CreateChildren() override;
    // Passes a component's change on to the parent.
    void ChildChanged(int index) override;

private:
    float* xyz_;
};

// Angles in degrees about X, Y and Z; read-only exactly when a parent that controls its own read-only
// state is.
class TAngleData : public TVectorData {
public:
    using TVectorData::TVectorData;
    bool IsReadOnly() const override;
};

// One value per element, captioned "[row, column]": 3 x 3 when rotation-only, else 4 x 4.
class TMatrixData : public TQVXObjectData {
public:
    TMatrixData(TQVXObject* owner, double* matrix, bool rotationOnly, TCaption caption,
                TQVXObjectData* parent);
    bool IsReadOnly() const override;

    // Record behaviour.
    void CreateChildren() override;
    void ChildChanged(int index) override;

private:
    double* matrix_;
    bool rotationOnly_;
};

// A rotation matrix of the owner shown as Euler angles and as its 3 x 3 elements. Edited angles rebuild
// the rotation part of the matrix (its translation stays).
class TRotationData : public TQVXObjectData {
public:
    TRotationData(TQVXObject* owner, double* matrix, TCaption caption, TQVXObjectData* parent);
    bool OwnsReadOnly() const override { return true; }
    const float* Angles() const { return angles_; }

    enum : int { ciAngles = 0, ciMatrix = 1 };

    // Record behaviour.
    void CreateChildren() override;
    void PrepareValues() override;
    void ChildChanged(int index) override;

private:
    double* matrix_;
    float angles_[3] = {0, 0, 0};
};

// Euler angles in degrees of a rotation matrix and back: M = Rz(z) x Ry(y) x Rx(x) for row vectors.
// At y = +-90 degrees, z is 0 and x takes the whole turn about the vertical.
void EulerFromMatrix(const double* matrix, float* angles);
void RotationFromEuler(double* matrix, const float* angles);

} // namespace qv
