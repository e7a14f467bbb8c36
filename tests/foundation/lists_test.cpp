/*
 * Exercises the foundation list templates: integer lists that carry an object pointer beside each
 * value, and string, unsigned, bool, pointer and double lists, plus the CountCommon helper. Empty
 * and out-of-range access returns the element type's zero and leaves the list unchanged. An
 * optional sorted mode keeps values ordered, with equal values in insertion order and each object
 * moving with its value. Capacity grows to the needed size plus a hundred and never shrinks on
 * Clear.
 */
#include "foundation/kq_lists.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// On an empty list, Pop and Top return 0, and SetTop and AddToTop change nothing instead of
// creating an element.
TEST(TKQIntList, PopAndTopOnEmptyGiveZeroAndCountStaysZero) {
    TKQIntList list;
    EXPECT_EQ(list.Pop(), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Top(), 0);
    list.SetTop(5);
    list.AddToTop(5);
    EXPECT_EQ(list.Count(), 0);
}

TEST(TKQIntList, OutOfRangeReadsAndWritesAreHarmless) {
    TKQIntListOf<int> list;
    int dummy = 0;
    list.Add(7, &dummy);
    // Index -1, one past the end, and a far index probe both edges. Swap with one bad index must
    // also do nothing.
    for (int index : {-1, 1, 1000}) {
        EXPECT_EQ(list.Get(index), 0) << index;
        EXPECT_EQ(list.GetObject(index), nullptr) << index;
        list.Set(index, 9);
        list.Delete(index);
        list.Swap(0, index);
    }
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0), 7);
    EXPECT_EQ(list.GetObject(0), &dummy);
}

TEST(TKQIntList, StackUseKeepsObjectsInStep) {
    int a = 0, b = 0;
    TKQIntListOf<int> list;
    // Push returns the index of the new element, the same way Add does.
    EXPECT_EQ(list.Push(1, &a), 0);
    EXPECT_EQ(list.Push(2, &b), 1);
    // AddToTop adds to the top value in place: 2 + 40 = 42.
    list.AddToTop(40);
    EXPECT_EQ(list.Top(), 42);
    list.SetTop(3);
    EXPECT_EQ(list.Pop(), 3);
    EXPECT_EQ(list.Top(), 1);
    EXPECT_EQ(list.GetObject(0), &a);
    // The pointer to b left the list together with the popped value.
    EXPECT_EQ(list.IndexOfObject(&b), -1);
}

TEST(TKQIntList, InsertDeleteSwapMoveObjectsWithValues) {
    int objs[4] = {};
    TKQIntListOf<int> list;
    list.Add(10, &objs[0]);
    list.Add(30, &objs[2]);
    EXPECT_EQ(list.Insert(1, 20, &objs[1]), 1);
    // Insert clamps its index, -5 to 0 and 99 to Count() (4 here), and returns the index it used.
    EXPECT_EQ(list.Insert(-5, 0, &objs[3]), 0); // clamped to the front
    EXPECT_EQ(list.Insert(99, 40, nullptr), 4); // clamped to the end
    EXPECT_EQ(list.Items(), (std::vector<int32_t>{0, 10, 20, 30, 40}));
    // Before the swap the list is 0,10,20,30,40 with objects objs[3],objs[0],objs[1],objs[2],null.
    // Swapping 0 and 3 puts 30 with objs[2] first and 0 with objs[3] at index 3.
    list.Swap(0, 3);
    EXPECT_EQ(list.Get(0), 30);
    EXPECT_EQ(list.GetObject(0), &objs[2]);
    EXPECT_EQ(list.GetObject(3), &objs[3]);
    list.Delete(0);
    // Delete shifts the later elements down, so value 0 and objs[3] move from index 3 to index 2.
    EXPECT_EQ(list.Items(), (std::vector<int32_t>{10, 20, 0, 40}));
    EXPECT_EQ(list.GetObject(2), &objs[3]);
    EXPECT_EQ(list.IndexOf(0), 2);
}

TEST(TKQIntList, SwitchingSortedOnSortsValuesWithTheirObjects) {
    int objs[6] = {};
    const int32_t values[] = {5, -3, 9, 5, 0, -3};
    TKQIntListOf<int> list;
    for (int i = 0; i < 6; ++i)
        list.Add(values[i], &objs[i]);
    list.SetSorted(true);
    EXPECT_EQ(list.Items(), (std::vector<int32_t>{-3, -3, 0, 5, 5, 9}));
    // Each object's position in objs must map back to the value now stored beside it.
    for (int i = 0; i < list.Count(); ++i) {
        const int* obj = list.GetObject(i);
        EXPECT_EQ(values[obj - objs], list.Get(i)) << "object separated from its value at " << i;
    }
    // Equal values keep their original order, so the first -3 is the one added first.
    EXPECT_EQ(list.GetObject(0), &objs[1]);
    // Index 3 holds the first 5, the one added at position 0.
    EXPECT_EQ(list.GetObject(3), &objs[0]);
}

TEST(TKQIntList, SortedModeFindsFirstMatchAndInsertsInOrder) {
    TKQIntList list;
    list.SetSorted(true);
    for (int32_t v : {50, 10, 30, 30, 20, 40, 10})
        list.Add(v);
    // In sorted mode, Add places each value at its ordered position, duplicates included.
    EXPECT_EQ(list.Items(), (std::vector<int32_t>{10, 10, 20, 30, 30, 40, 50}));
    struct Case {
        int32_t value;
        int index;
    };
    // IndexOf returns the first of equal values (30 at 3, not 4). It returns -1 for values below,
    // between or above the stored ones.
    for (Case c : {Case{10, 0}, Case{30, 3}, Case{50, 6}, Case{5, -1}, Case{35, -1}, Case{60, -1}})
        EXPECT_EQ(list.IndexOf(c.value), c.index) << c.value;
    // An index is meaningless in sorted mode; the order wins.
    EXPECT_EQ(list.Insert(0, 45), 6);
    // Set replaces the first 10 and re-places the new value, so one 10 remains and 100 goes last.
    list.Set(0, 100); // moves to the end
    EXPECT_EQ(list.Items(), (std::vector<int32_t>{10, 20, 30, 30, 40, 45, 50, 100}));
    list.Swap(0, 1); // refused, would break the order
    EXPECT_EQ(list.Get(0), 10);
}

// Compare ignores the attached objects. The same values in the same order are equal, and any
// reordering or change of length is not.
TEST(TKQIntList, CompareLooksAtValuesAndOrder) {
    TKQIntListOf<int> a, b;
    int object = 0;
    for (int32_t v : {1, 2, 3})
        a.Add(v);
    for (int32_t v : {1, 2, 3})
        b.Add(v, &object);
    EXPECT_TRUE(a.Compare(b));
    b.Swap(0, 1);
    EXPECT_FALSE(a.Compare(b));
    b.Delete(0);
    EXPECT_FALSE(a.Compare(b));
}

// The first Add reserves 1 + 100 = 101. The 102nd element needs 102, so capacity becomes 202.
// Clear empties the list without releasing that space.
TEST(TKQIntList, CapacityGrowsToNeedPlusHundredAndClearKeepsIt) {
    TKQIntList list;
    list.Add(1);
    EXPECT_EQ(list.Capacity(), 101);
    for (int i = 1; i < 101; ++i)
        list.Add(i);
    EXPECT_EQ(list.Capacity(), 101);
    list.Add(0);
    EXPECT_EQ(list.Capacity(), 202);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 202);
}

// The string list follows the same rules: an empty string out of range, a case-sensitive IndexOf
// that finds the first "a", and the same 101 capacity.
TEST(TKQList, CommonOperationsOnStrings) {
    TKQStrList list;
    EXPECT_EQ(list.Pop(), "");
    EXPECT_EQ(list.Top(), "");
    EXPECT_EQ(list.Get(0), "");
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Push("b"), 1);
    EXPECT_EQ(list.Add("a"), 2);
    EXPECT_EQ(list.IndexOf("a"), 0);
    EXPECT_EQ(list.IndexOf("A"), -1);
    EXPECT_EQ(list.Get(-1), "");
    EXPECT_EQ(list.Top(), "a");
    EXPECT_EQ(list.Pop(), "a");
    EXPECT_EQ(list.Pop(), "b");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Capacity(), 101);
}

// Each element type has its own zero out of range: 0u, false or nullptr. 0xFFFFFFFF comes back
// whole as unsigned.
TEST(TKQList, ZeroOutOfRangeForEveryElementType) {
    TKQCardList cards;
    cards.Add(0xFFFFFFFFu);
    EXPECT_EQ(cards.Get(0), 0xFFFFFFFFu);
    EXPECT_EQ(cards.Get(1), 0u);
    TKQBoolList bools;
    EXPECT_FALSE(bools.Pop());
    bools.Push(true);
    EXPECT_TRUE(bools.Top());
    EXPECT_FALSE(bools.Get(1));
    int x = 0;
    TKQObjList<int> objs;
    objs.Add(&x);
    EXPECT_EQ(objs.Get(0), &x);
    EXPECT_EQ(objs.Get(1), nullptr);
    EXPECT_EQ(objs.Pop(), &x);
    EXPECT_EQ(objs.Pop(), nullptr);
    // The default template argument behaves the same, returning nullptr when empty.
    TKQObjList<> untyped;
    EXPECT_EQ(untyped.Top(), nullptr);
}

// ParseCommaText replaces the contents by default, so the 99 added first is gone, and it returns
// the list's new count. Passing false appends instead, so 99 stays and the count is 3.
TEST(TKQDblList, ParseCommaText) {
    struct Case {
        const char* text;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"1.5, -2 ,3e2", {1.5, -2, 300}},
        {" .25 ,5.", {0.25, 5}},
        {"1,,x,2", {1, 0, 0, 2}}, // unparsable and empty parts read as 0
        {"1,5", {1, 5}},          // "," separates, it is never a decimal comma
        {"  ", {}},
        {"", {}},
        {"7", {7}},
    };
    for (const Case& c : cases) {
        TKQDblList list;
        list.Add(99);
        EXPECT_EQ(list.ParseCommaText(c.text), static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(list.Items(), c.expected) << c.text;
    }
    TKQDblList list;
    list.Add(99);
    EXPECT_EQ(list.ParseCommaText("1,2", false), 3);
    EXPECT_EQ(list.Items(), (std::vector<double>{99, 1, 2}));
}

// Every item of the first list counts, duplicates each time. x misses and y, y, z hit, giving 3.
// The other way round, y and z hit, giving 2.
TEST(CountCommon, CountsItemsOfTheFirstListFoundInTheSecond) {
    TKQStrList a, b;
    for (const char* s : {"x", "y", "y", "z"})
        a.Add(s);
    for (const char* s : {"y", "z", "w"})
        b.Add(s);
    EXPECT_EQ(CountCommon(a, b), 3);
    EXPECT_EQ(CountCommon(b, a), 2);
    EXPECT_EQ(CountCommon(a, TKQStrList()), 0);
    TKQIntList i, j;
    i.Add(1);
    i.Add(2);
    j.Add(2);
    EXPECT_EQ(CountCommon(i, j), 1);
}

} // namespace
} // namespace qv
