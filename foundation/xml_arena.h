#pragma once
// Storage behind the XML model. Large files are parsed into slabs: fixed-size, size-aligned blocks the
// parser fills by bumping a pointer, so a loaded document costs a few bytes over its content and no
// allocator call per node. Nodes keep single ownership and may outlive their document or move to
// another one: every node or string placed in a slab holds one reference to it, and the slab goes back
// to the system when the last reference is released. Nodes made through the API use the heap.

#include <cstddef>
#include <cstdint>

namespace qv::xml_detail {

constexpr size_t kSlabSize = size_t{256} * 1024;
// Bytes left unused at the end of every slab, so short strings in it can be read and written as whole
// 8- or 16-byte words.
constexpr size_t kSlabSlack = 16;

// One parse's bump allocator. Not thread-safe; releasing references is (slabs may die on any thread).
class TSlabArena {
public:
    TSlabArena() = default;
    ~TSlabArena();
    TSlabArena(const TSlabArena&) = delete;
    TSlabArena& operator=(const TSlabArena&) = delete;

    // Memory for one referencing object, or nullptr when `size` does not fit a slab.
    void* Alloc(size_t size, size_t align) {
        const uintptr_t p = (reinterpret_cast<uintptr_t>(pos_) + align - 1) & ~(uintptr_t{align} - 1);
        if (!pos_ || p + size > reinterpret_cast<uintptr_t>(end_)) return AllocSlow(size, align);
        pos_ = reinterpret_cast<char*>(p + size);
        ++refs_;
        return reinterpret_cast<void*>(p);
    }
    // One more reference to memory in the current slab (a string shared by several nodes).
    void AddRef() { ++refs_; }
    // Changes whenever a new slab is started; lets callers cache pointers into the current slab.
    uint64_t Generation() const { return generation_; }

private:
    void* AllocSlow(size_t size, size_t align);
    void Retire();
    struct TSlab* slab_ = nullptr;
    char* pos_ = nullptr;
    char* end_ = nullptr;
    int64_t refs_ = 0;
    uint64_t generation_ = 0;
};

// Drops one reference to the slab that holds `p`.
void SlabRelease(const void* p);

// While one lives, this thread's releases are gathered per slab and applied when it dies (or when the
// next release hits another slab). Used when freeing whole trees.
class TSlabReleaseBatch {
public:
    TSlabReleaseBatch();
    ~TSlabReleaseBatch();
    TSlabReleaseBatch(const TSlabReleaseBatch&) = delete;
    TSlabReleaseBatch& operator=(const TSlabReleaseBatch&) = delete;

private:
    void* previous_;
    alignas(8) unsigned char state_[16];
};
// Bytes of slabs in use by live nodes (for memory statistics; cached free slabs excluded).
size_t SlabBytesInUse();

} // namespace qv::xml_detail
