#include "foundation/xml_arena.h"

#include <atomic>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace qv::xml_detail {

struct TSlab;

namespace {

// While a slab is being filled its count carries this bias, so releases that happen meanwhile can
// never bring it to zero; retiring the slab replaces the bias by the number of references handed out.
constexpr int64_t kOpenBias = int64_t{1} << 40;

std::atomic<size_t> g_slabBytes{0};

// Freed slabs kept for the next parse, so reloading a file does not fault in fresh pages. Their pages
// are marked MADV_FREE: the kernel may still take them back under memory pressure.
constexpr size_t kMaxCachedSlabs = 256; // 64 MB
std::mutex g_cacheMutex;
std::vector<void*>& Cache() {
    static auto* cache = new std::vector<void*>(); // never destroyed: slabs may be freed at exit
    return *cache;
}

// Releases made while a batch is active on this thread are counted locally and applied per slab, so
// freeing a large tree costs one atomic operation per slab run instead of one per node.
struct TReleaseBatch {
    TSlab* slab = nullptr;
    int64_t count = 0;
};
thread_local TReleaseBatch* t_batch = nullptr;

} // namespace

struct alignas(64) TSlab {
    std::atomic<int64_t> live{kOpenBias};
};

namespace {

TSlab* MapSlab() {
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        if (!Cache().empty()) {
            void* slab = Cache().back();
            Cache().pop_back();
            g_slabBytes.fetch_add(kSlabSize, std::memory_order_relaxed);
            return new (slab) TSlab();
        }
    }
    // Map twice the size and trim, so the slab starts on a multiple of its size and any pointer
    // into it finds the header by masking.
    const size_t span = 2 * kSlabSize;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (base + kSlabSize - 1) & ~(kSlabSize - 1);
    if (start > base) munmap(raw, start - base);
    const uintptr_t tail = base + span - (start + kSlabSize);
    if (tail > 0) munmap(reinterpret_cast<void*>(start + kSlabSize), tail);
    g_slabBytes.fetch_add(kSlabSize, std::memory_order_relaxed);
    return new (reinterpret_cast<void*>(start)) TSlab();
}

void UnmapSlab(TSlab* slab) {
    slab->~TSlab();
    g_slabBytes.fetch_sub(kSlabSize, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        if (Cache().size() < kMaxCachedSlabs) {
            madvise(slab, kSlabSize, MADV_FREE);
            Cache().push_back(slab);
            return;
        }
    }
    munmap(slab, kSlabSize);
}

} // namespace

TSlabArena::~TSlabArena() {
    Retire();
}

void TSlabArena::Retire() {
    if (!slab_) return;
    const int64_t delta = refs_ - kOpenBias;
    if (slab_->live.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) UnmapSlab(slab_);
    slab_ = nullptr;
    pos_ = end_ = nullptr;
    refs_ = 0;
}

void* TSlabArena::AllocSlow(size_t size, size_t align) {
    if (size > kSlabSize - sizeof(TSlab) - kSlabSlack) return nullptr;
    Retire();
    slab_ = MapSlab();
    ++generation_;
    pos_ = reinterpret_cast<char*>(slab_) + sizeof(TSlab);
    end_ = reinterpret_cast<char*>(slab_) + kSlabSize - kSlabSlack;
    return Alloc(size, align);
}

namespace {

void ReleaseMany(TSlab* slab, int64_t n) {
    if (slab->live.fetch_sub(n, std::memory_order_acq_rel) == n) UnmapSlab(slab);
}

} // namespace

void SlabRelease(const void* p) {
    auto* slab = reinterpret_cast<TSlab*>(reinterpret_cast<uintptr_t>(p) & ~(kSlabSize - 1));
    if (TReleaseBatch* batch = t_batch) {
        if (batch->slab != slab) {
            if (batch->slab) ReleaseMany(batch->slab, batch->count);
            batch->slab = slab;
            batch->count = 0;
        }
        ++batch->count;
        return;
    }
    ReleaseMany(slab, 1);
}

TSlabReleaseBatch::TSlabReleaseBatch() : previous_(t_batch) {
    static_assert(sizeof(TReleaseBatch) <= sizeof(state_));
    t_batch = new (state_) TReleaseBatch();
}

TSlabReleaseBatch::~TSlabReleaseBatch() {
    TReleaseBatch* batch = t_batch;
    if (batch->slab) ReleaseMany(batch->slab, batch->count);
    t_batch = static_cast<TReleaseBatch*>(previous_);
}

size_t SlabBytesInUse() {
    return g_slabBytes.load(std::memory_order_relaxed);
}

} // namespace qv::xml_detail
