#pragma once
// The value pools of the frame data: every distinct value that changes over the export range is stored
// once and referred to by index. Values are truncated to 4 decimals before they are compared, so values
// that differ only by noise share an entry; minus zero counts as zero.

#include "foundation/vector_math.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv::exporter {

using TPovMatrix = std::array<double, 12>; // the first three elements of each of the four rows
using TPovVec = std::array<float, 3>;
using TPovColour = std::array<float, 4>; // r, g, b, alpha 0

class TPovPools {
public:
    int PoolMatrix(const TMatrix4& m);
    int PoolVector(const TVec3& v);
    int PoolVector(const TVec3D& v) { return PoolVector(TVec3{float(v.x), float(v.y), float(v.z)}); }
    int PoolColor(const TColorRGBA& c);
    int PoolNumber(double v);
    void Clear();

    const std::vector<TPovMatrix>& Matrices() const { return matrices_; }
    const std::vector<TPovVec>& Vectors() const { return vectors_; }
    const std::vector<TPovColour>& Colours() const { return colours_; }
    const std::vector<double>& Numbers() const { return numbers_; }

private:
    // Sorted (key, index) pairs; equal keys are compared entry by entry.
    template <class T> int Pool(std::vector<T>& pool, std::vector<std::pair<int64_t, int>>& keys, const T& v,
                                int64_t key);
    std::vector<TPovMatrix> matrices_;
    std::vector<TPovVec> vectors_;
    std::vector<TPovColour> colours_;
    std::vector<double> numbers_;
    std::vector<std::pair<int64_t, int>> matrixKeys_, vectorKeys_, colourKeys_;
};

// trunc(v × 10000) toward zero, with minus zero made zero.
int64_t Trunc4(double v);
// trunc(v × 10000) ÷ 10000 (so -0.00001 becomes 0, never -0).
double Truncated4(double v);
// The column width of a series of reals: the longer text of the truncated smallest and largest value
// (one more for a negative smallest), plus 5 for the decimals.
int RealColumnWidth(double lo, double hi);

} // namespace qv::exporter
