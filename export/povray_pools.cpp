/*
 * Removes duplicate values from the frame data, one pool each for matrices, vectors, colours and
 * numbers. Each call truncates the value to 4 decimals and returns the index of an equal entry,
 * appending a new one when none matches. Matrices, vectors and colours share one lookup keyed by
 * the sum of their truncated components, while numbers are searched one by one. Clear empties
 * every pool and key list together, which keeps the indices valid.
 */
#include "export/povray_pools.h"

#include "export/povray_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv::exporter {

// For example 1.23456 gives 12345, and -0.00004 gives 0.
int64_t Trunc4(double v) {
    const double t = std::trunc(v * 10000.0);
    return t == 0 ? 0 : static_cast<int64_t>(t);
}

double Truncated4(double v) {
    return static_cast<double>(Trunc4(v)) / 10000.0;
}

int RealColumnWidth(double lo, double hi) {
    const int a = static_cast<int>(TruncText(lo).size());
    int b = static_cast<int>(TruncText(hi).size());
    if (lo < 0) b += 1;
    return std::max(a, b) + 5;
}

template <class T>
int TPovPools::Pool(std::vector<T>& pool, std::vector<std::pair<int64_t, int>>& keys, const T& v, int64_t key) {
    // This finds the first pair with this key. Different values can share a key (the same sum of
    // components), so each entry in that run is compared byte for byte. Inserting at the end of
    // the run keeps the list sorted, because the new index is the largest.
    auto it = std::lower_bound(keys.begin(), keys.end(), std::pair<int64_t, int>{key, INT32_MIN});
    for (; it != keys.end() && it->first == key; ++it)
        if (std::memcmp(&pool[static_cast<size_t>(it->second)], &v, sizeof(T)) == 0) return it->second;
    const int index = static_cast<int>(pool.size());
    pool.push_back(v);
    keys.insert(it, {key, index});
    return index;
}

int TPovPools::PoolMatrix(const TMatrix4& m) {
    TPovMatrix e{};
    int32_t key = 0; // the sum wraps at 32 bits
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            const int64_t t = Trunc4(m(r, c));
            e[static_cast<size_t>(r * 3 + c)] = static_cast<double>(t) / 10000.0;
            key = static_cast<int32_t>(static_cast<uint32_t>(key) + static_cast<uint32_t>(t));
        }
    return Pool(matrices_, matrixKeys_, e, key);
}

int TPovPools::PoolVector(const TVec3& v) {
    const int64_t x = Trunc4(v.x), y = Trunc4(v.y), z = Trunc4(v.z);
    const TPovVec e{float(x / 10000.0), float(y / 10000.0), float(z / 10000.0)};
    return Pool(vectors_, vectorKeys_, e, x + y + z);
}

int TPovPools::PoolColor(const TColorRGBA& c) {
    const int64_t r = Trunc4(c.red), g = Trunc4(c.green), b = Trunc4(c.blue);
    const TPovColour e{float(r / 10000.0), float(g / 10000.0), float(b / 10000.0), 0.0f};
    return Pool(colours_, colourKeys_, e, r + g + b);
}

int TPovPools::PoolNumber(double v) {
    const int64_t key = Trunc4(v);
    // The first number stored for a truncated value wins: after 0.12341 is stored, 0.12349 returns
    // its index, and the stored value is not truncated.
    for (size_t i = 0; i < numbers_.size(); ++i)
        if (Trunc4(numbers_[i]) == key) return static_cast<int>(i);
    numbers_.push_back(v == 0 ? 0.0 : v);
    return static_cast<int>(numbers_.size()) - 1;
}

void TPovPools::Clear() {
    matrices_.clear();
    vectors_.clear();
    colours_.clear();
    numbers_.clear();
    matrixKeys_.clear();
    vectorKeys_.clear();
    colourKeys_.clear();
}

} // namespace qv::exporter
