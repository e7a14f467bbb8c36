/*
 * Inspector records over arrays an owner holds: a vector of three floats, Euler angles, a matrix
 * of doubles, and a rotation that shows both. A child's edit goes up through ChildChanged and
 * PassOn, which tells the parent the child's index. An angle edit thus reaches
 * TRotationData::ChildChanged as ciAngles and rebuilds the matrix. The rotation keeps its angles
 * in its own array and recomputes them from the matrix in PrepareValues. The angle and matrix
 * records take their read-only state from a rotation parent, which reports OwnsReadOnly.
 */
#include "model/vector_records.h"

#include "foundation/vector_math.h"

#include "app/message_keys.h"
#include "foundation/numconv.h"

#include <cmath>
#include <numbers>

namespace qv {

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

// Reports this record's index to its parent; a record without a parent tells no one.
void PassOn(TQVXObjectData& record) {
    if (TQVXObjectData* parent = record.Parent()) parent->NotifyChanged(record.IndexInParent());
}

bool ParentReadOnly(const TQVXObjectData& record) {
    const TQVXObjectData* parent = record.Parent();
    // Only a parent that declares OwnsReadOnly counts; any other parent leaves the record
    // editable.
    return parent && parent->OwnsReadOnly() && parent->IsReadOnly();
}

} // namespace

void RotationFromEuler(double* matrix, const float* angles) {
    // Only the rotation part changes; the translation row stays as it is.
    const TMatrix4 r = MatrixFromEuler(angles[0], angles[1], angles[2]);
    // Only elements 0-2, 4-6 and 8-10 are written; 3, 7, 11 and 12-15 keep their values.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            matrix[4 * i + j] = r[4 * i + j];
}

void EulerFromMatrix(const double* m, float* angles) {
    TMatrix4 matrix;
    // All sixteen elements are copied; the angles are then narrowed to float.
    std::copy(m, m + 16, matrix.m.begin());
    const TVec3D a = MatrixToEuler(matrix);
    angles[0] = static_cast<float>(a.x);
    angles[1] = static_cast<float>(a.y);
    angles[2] = static_cast<float>(a.z);
}

// ---- TVectorData, TAngleData --------------------------------------------------------------------------

TVectorData::TVectorData(TQVXObject* owner, float* xyz, TCaption caption, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, std::move(caption), parent), xyz_(xyz) {}

void TVectorData::CreateChildren() {
    AddValue("X", &xyz_[0]);
    AddValue("Y", &xyz_[1]);
    AddValue("Z", &xyz_[2]);
}

void TVectorData::ChildChanged(int /*index*/) {
    PassOn(*this);
}

bool TAngleData::IsReadOnly() const {
    return ParentReadOnly(*this);
}

// ---- TMatrixData --------------------------------------------------------------------------------------

TMatrixData::TMatrixData(TQVXObject* owner, double* matrix, bool rotationOnly, TCaption caption,
                         TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, std::move(caption), parent), matrix_(matrix),
      rotationOnly_(rotationOnly) {}

void TMatrixData::CreateChildren() {
    // Rotation-only shows elements 0-2, 4-6 and 8-10; "[1, 2]" binds element 6.
    const int n = rotationOnly_ ? 3 : 4;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            AddValue("[" + IntToStr(r) + ", " + IntToStr(c) + "]", &matrix_[4 * r + c]);
}

bool TMatrixData::IsReadOnly() const {
    return ParentReadOnly(*this);
}

void TMatrixData::ChildChanged(int /*index*/) {
    PassOn(*this);
}

// ---- TRotationData ------------------------------------------------------------------------------------

TRotationData::TRotationData(TQVXObject* owner, double* matrix, TCaption caption, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, std::move(caption), parent), matrix_(matrix) {}

void TRotationData::CreateChildren() {
    // Added in ciAngles, ciMatrix order; the matrix child is 3 x 3.
    AddTyped<TAngleData>(Owner(), angles_, mkAngles);
    AddTyped<TMatrixData>(Owner(), matrix_, true, mkMatrix);
}

void TRotationData::PrepareValues() {
    // Recomputed each time the record is shown, so the angles follow the matrix after edits made
    // elsewhere.
    EulerFromMatrix(matrix_, angles_);
}

void TRotationData::ChildChanged(int index) {
    // Only angle edits rebuild the matrix; matrix edits change the angles at the next
    // PrepareValues.
    if (index == ciAngles) RotationFromEuler(matrix_, angles_);
    PassOn(*this);
}

} // namespace qv
