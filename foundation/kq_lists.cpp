#include "foundation/kq_lists.h"

#include "foundation/numconv.h"
#include "foundation/text_utils.h"

#include <numeric>

namespace qv {

int TKQDblList::ParseCommaText(std::string_view text, bool clearFirst) {
    if (clearFirst) Clear();
    if (Trim(text).empty()) return Count();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string_view part = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        Add(StrToFloatDef(Trim(part), 0.0));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return Count();
}

void TKQIntList::InsertRaw(int index, int32_t value, void* object) {
    if (values_.size() + 1 > values_.capacity()) {
        values_.reserve(values_.size() + 1 + kKQListGrowth);
        objects_.reserve(values_.capacity());
    }
    values_.insert(values_.begin() + index, value);
    objects_.insert(objects_.begin() + index, object);
}

int TKQIntList::LowerBound(int32_t value) const {
    return static_cast<int>(std::lower_bound(values_.begin(), values_.end(), value) - values_.begin());
}

int TKQIntList::UpperBound(int32_t value) const {
    return static_cast<int>(std::upper_bound(values_.begin(), values_.end(), value) - values_.begin());
}

int TKQIntList::IndexOf(int32_t value) const {
    if (sorted_) {
        int i = LowerBound(value);
        return i < Count() && values_[static_cast<size_t>(i)] == value ? i : -1;
    }
    auto it = std::find(values_.begin(), values_.end(), value);
    return it == values_.end() ? -1 : static_cast<int>(it - values_.begin());
}

int TKQIntList::IndexOfObject(const void* object) const {
    auto it = std::find(objects_.begin(), objects_.end(), object);
    return it == objects_.end() ? -1 : static_cast<int>(it - objects_.begin());
}

int TKQIntList::Add(int32_t value, void* object) {
    int index = sorted_ ? UpperBound(value) : Count();
    InsertRaw(index, value, object);
    return index;
}

int TKQIntList::Insert(int index, int32_t value, void* object) {
    if (sorted_) return Add(value, object);
    index = std::clamp(index, 0, Count());
    InsertRaw(index, value, object);
    return index;
}

void TKQIntList::Delete(int index) {
    if (!InRange(index)) return;
    values_.erase(values_.begin() + index);
    objects_.erase(objects_.begin() + index);
}

void TKQIntList::Set(int index, int32_t value) {
    if (!InRange(index)) return;
    if (sorted_) {
        void* object = objects_[static_cast<size_t>(index)];
        Delete(index);
        Add(value, object);
    } else {
        values_[static_cast<size_t>(index)] = value;
    }
}

void TKQIntList::Swap(int a, int b) {
    if (sorted_ || !InRange(a) || !InRange(b)) return;
    std::swap(values_[static_cast<size_t>(a)], values_[static_cast<size_t>(b)]);
    std::swap(objects_[static_cast<size_t>(a)], objects_[static_cast<size_t>(b)]);
}

int32_t TKQIntList::Pop() {
    if (values_.empty()) return 0;
    int32_t value = values_.back();
    values_.pop_back();
    objects_.pop_back();
    return value;
}

void TKQIntList::SetTop(int32_t value) {
    if (!values_.empty()) Set(Count() - 1, value);
}

void TKQIntList::AddToTop(int32_t delta) {
    if (values_.empty()) return;
    // Wrap around like the 32-bit arithmetic callers expect, without signed-overflow UB.
    SetTop(static_cast<int32_t>(static_cast<uint32_t>(values_.back()) + static_cast<uint32_t>(delta)));
}

void TKQIntList::SetSorted(bool sorted) {
    if (sorted == sorted_) return;
    sorted_ = sorted;
    if (!sorted_) return;
    // Sort a permutation so each object follows its value; stable, so equal values keep their order.
    std::vector<size_t> order(values_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return values_[a] < values_[b]; });
    std::vector<int32_t> values;
    std::vector<void*> objects;
    values.reserve(values_.capacity());
    objects.reserve(values_.capacity());
    for (size_t i : order) {
        values.push_back(values_[i]);
        objects.push_back(objects_[i]);
    }
    values_.swap(values);
    objects_.swap(objects);
}

} // namespace qv
