#pragma once
// Small growable lists of plain values that double as stacks. Reads outside 0..Count()-1 give a
// zero value instead of failing, because callers use them as "peek, and 0 means nothing there".

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qv {

// Storage grows to the needed size plus this many elements, so pushes in a loop rarely reallocate.
inline constexpr int kKQListGrowth = 100;

template <typename T> class TKQList {
public:
    // Scalars come back by value (std::vector<bool> has no addressable elements), strings by reference.
    using ValueRef = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

    int Count() const { return static_cast<int>(items_.size()); }
    int Capacity() const { return static_cast<int>(items_.capacity()); }
    bool Empty() const { return items_.empty(); }

    ValueRef Get(int index) const {
        if (index < 0 || index >= Count()) return None();
        return items_[static_cast<size_t>(index)];
    }
    // Out-of-range writes are ignored, like out-of-range reads.
    void Set(int index, T value) {
        if (index >= 0 && index < Count()) items_[static_cast<size_t>(index)] = std::move(value);
    }
    // Linear search; the first match, or -1.
    int IndexOf(const T& value) const {
        auto it = std::find(items_.begin(), items_.end(), value);
        return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
    }
    bool Contains(const T& value) const { return IndexOf(value) >= 0; }

    int Add(T value) {
        Reserve(items_.size() + 1);
        items_.push_back(std::move(value));
        return Count() - 1;
    }
    int Push(T value) { return Add(std::move(value)); }
    // Index clamped to 0..Count().
    void Insert(int index, T value) {
        Reserve(items_.size() + 1);
        items_.insert(items_.begin() + std::clamp(index, 0, Count()), std::move(value));
    }
    void Delete(int index) {
        if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
    }
    T Pop() {
        if (items_.empty()) return T{};
        T value = std::move(items_.back());
        items_.pop_back();
        return value;
    }
    ValueRef Top() const { return items_.empty() ? None() : ValueRef(items_.back()); }
    void SetTop(T value) {
        if (!items_.empty()) items_.back() = std::move(value);
    }
    // Count to 0; the storage is kept for the next fill.
    void Clear() { items_.clear(); }

    const std::vector<T>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    static ValueRef None() {
        if constexpr (std::is_scalar_v<T>) {
            return T{};
        } else {
            static const T none{};
            return none;
        }
    }
    void Reserve(size_t needed) {
        if (needed > items_.capacity()) items_.reserve(needed + kKQListGrowth);
    }

    std::vector<T> items_;
};

using TKQCardList = TKQList<uint32_t>;
using TKQBoolList = TKQList<bool>;
using TKQStrList = TKQList<std::string>;
// Non-owning object references; TKQObjList<> holds untyped pointers.
template <typename T = void> using TKQObjList = TKQList<T*>;

class TKQDblList : public TKQList<double> {
public:
    // Appends one value per comma-separated part of `text` (trimmed, "." decimals); a part that is not a
    // number, empty parts included, gives 0. A blank text adds nothing. Returns the new count.
    int ParseCommaText(std::string_view text, bool clearFirst = true);
};

// Stands in for the object type of a list whose elements carry none.
struct TKQNoObject;

// 32-bit integers with an optional object per element (of type TObject, not owned), and a sorted mode
// in which IndexOf and Add use binary search.
template <class TObject> class TKQIntListOf {
public:
    int Count() const { return static_cast<int>(values_.size()); }
    int Capacity() const { return static_cast<int>(values_.capacity()); }
    bool Empty() const { return values_.empty(); }

    int32_t Get(int index) const { return InRange(index) ? values_[static_cast<size_t>(index)] : 0; }
    TObject* GetObject(int index) const {
        return InRange(index) ? objects_[static_cast<size_t>(index)] : nullptr;
    }
    // Ignored out of range. In sorted mode a new value moves the element to keep the order.
    void Set(int index, int32_t value);
    void SetObject(int index, TObject* object) {
        if (InRange(index)) objects_[static_cast<size_t>(index)] = object;
    }

    // The first index holding `value`, or -1 (binary search in sorted mode).
    int IndexOf(int32_t value) const;
    int IndexOfObject(const TObject* object) const;
    bool Contains(int32_t value) const { return IndexOf(value) >= 0; }

    // Appends, or in sorted mode inserts behind equal values; returns the element's index.
    int Add(int32_t value, TObject* object = nullptr);
    int Push(int32_t value, TObject* object = nullptr) { return Add(value, object); }
    // Index clamped to 0..Count(). In sorted mode the index is ignored and the order kept (as Add).
    int Insert(int index, int32_t value, TObject* object = nullptr);
    void Delete(int index);
    // Swaps two elements with their objects; ignored when either index is out of range or sorted mode is on.
    void Swap(int a, int b);
    // True when both lists hold the same values in the same order (objects are not compared).
    bool Compare(const TKQIntListOf& other) const { return values_ == other.values_; }

    int32_t Pop();
    int32_t Top() const { return values_.empty() ? 0 : values_.back(); }
    // Replaces the last value (nothing when empty).
    void SetTop(int32_t value);
    // Adds `delta` to the last value (nothing when empty).
    void AddToTop(int32_t delta);
    void Clear() {
        values_.clear();
        objects_.clear();
    }

    bool Sorted() const { return sorted_; }
    // Switching sorted mode on sorts the list ascending, objects travelling with their values.
    void SetSorted(bool sorted);

    const std::vector<int32_t>& Items() const { return values_; }
    auto begin() const { return values_.begin(); }
    auto end() const { return values_.end(); }

private:
    bool InRange(int index) const { return index >= 0 && index < Count(); }
    void InsertRaw(int index, int32_t value, TObject* object);
    int LowerBound(int32_t value) const;
    int UpperBound(int32_t value) const;

    std::vector<int32_t> values_;
    std::vector<TObject*> objects_; // parallel to values_, nullptr where none was given
    bool sorted_ = false;
};

template <class TObject> void TKQIntListOf<TObject>::InsertRaw(int index, int32_t value, TObject* object) {
    if (values_.size() + 1 > values_.capacity()) {
        values_.reserve(values_.size() + 1 + kKQListGrowth);
        objects_.reserve(values_.capacity());
    }
    values_.insert(values_.begin() + index, value);
    objects_.insert(objects_.begin() + index, object);
}

template <class TObject> int TKQIntListOf<TObject>::LowerBound(int32_t value) const {
    return static_cast<int>(std::lower_bound(values_.begin(), values_.end(), value) - values_.begin());
}

template <class TObject> int TKQIntListOf<TObject>::UpperBound(int32_t value) const {
    return static_cast<int>(std::upper_bound(values_.begin(), values_.end(), value) - values_.begin());
}

template <class TObject> int TKQIntListOf<TObject>::IndexOf(int32_t value) const {
    if (sorted_) {
        int i = LowerBound(value);
        return i < Count() && values_[static_cast<size_t>(i)] == value ? i : -1;
    }
    auto it = std::find(values_.begin(), values_.end(), value);
    return it == values_.end() ? -1 : static_cast<int>(it - values_.begin());
}

template <class TObject> int TKQIntListOf<TObject>::IndexOfObject(const TObject* object) const {
    auto it = std::find(objects_.begin(), objects_.end(), object);
    return it == objects_.end() ? -1 : static_cast<int>(it - objects_.begin());
}

template <class TObject> int TKQIntListOf<TObject>::Add(int32_t value, TObject* object) {
    int index = sorted_ ? UpperBound(value) : Count();
    InsertRaw(index, value, object);
    return index;
}

template <class TObject> int TKQIntListOf<TObject>::Insert(int index, int32_t value, TObject* object) {
    if (sorted_) return Add(value, object);
    index = std::clamp(index, 0, Count());
    InsertRaw(index, value, object);
    return index;
}

template <class TObject> void TKQIntListOf<TObject>::Delete(int index) {
    if (!InRange(index)) return;
    values_.erase(values_.begin() + index);
    objects_.erase(objects_.begin() + index);
}

template <class TObject> void TKQIntListOf<TObject>::Set(int index, int32_t value) {
    if (!InRange(index)) return;
    if (sorted_) {
        TObject* object = objects_[static_cast<size_t>(index)];
        Delete(index);
        Add(value, object);
    } else {
        values_[static_cast<size_t>(index)] = value;
    }
}

template <class TObject> void TKQIntListOf<TObject>::Swap(int a, int b) {
    if (sorted_ || !InRange(a) || !InRange(b)) return;
    std::swap(values_[static_cast<size_t>(a)], values_[static_cast<size_t>(b)]);
    std::swap(objects_[static_cast<size_t>(a)], objects_[static_cast<size_t>(b)]);
}

template <class TObject> int32_t TKQIntListOf<TObject>::Pop() {
    if (values_.empty()) return 0;
    int32_t value = values_.back();
    values_.pop_back();
    objects_.pop_back();
    return value;
}

template <class TObject> void TKQIntListOf<TObject>::SetTop(int32_t value) {
    if (!values_.empty()) Set(Count() - 1, value);
}

template <class TObject> void TKQIntListOf<TObject>::AddToTop(int32_t delta) {
    if (values_.empty()) return;
    // Wrap around like the 32-bit arithmetic callers expect, without signed-overflow UB.
    SetTop(static_cast<int32_t>(static_cast<uint32_t>(values_.back()) + static_cast<uint32_t>(delta)));
}

template <class TObject> void TKQIntListOf<TObject>::SetSorted(bool sorted) {
    if (sorted == sorted_) return;
    sorted_ = sorted;
    if (!sorted_) return;
    // Sort a permutation so each object follows its value; stable, so equal values keep their order.
    std::vector<size_t> order(values_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return values_[a] < values_[b]; });
    std::vector<int32_t> values;
    std::vector<TObject*> objects;
    values.reserve(values_.capacity());
    objects.reserve(values_.capacity());
    for (size_t i : order) {
        values.push_back(values_[i]);
        objects.push_back(objects_[i]);
    }
    values_.swap(values);
    objects_.swap(objects);
}

using TKQIntList = TKQIntListOf<TKQNoObject>;

// How many items of `list` occur in `other` (each item of `list` counted once per occurrence in `list`).
template <typename ListA, typename ListB> int CountCommon(const ListA& list, const ListB& other) {
    int n = 0;
    for (const auto& item : list)
        if (other.IndexOf(item) >= 0) ++n;
    return n;
}

// For the rare list that does own its objects: deletes each one, then empties the list.
template <typename T> void FreeObjectsAndClear(TKQList<T*>& list) {
    static_assert(!std::is_void_v<T>, "untyped references cannot be deleted");
    for (T* object : list)
        delete object;
    list.Clear();
}

} // namespace qv
