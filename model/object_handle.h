#pragma once
// Non-owning references to tree objects that may be freed while the reference is still held (deferred
// messages, references by name, registries). A handle never dangles: once its object is freed, Get()
// gives null, so the reference is dropped instead of followed.

#include <cstdint>
#include <memory>

namespace qv {

class TQVXObject;

// Serial numbers of objects; never reused within a run, 0 is no object.
using TObjectId = uint64_t;

// Shared between an object and the handles to it; the object clears it when it goes away.
struct TObjectLife {
    TQVXObject* object;
    TObjectId id;
};

class TObjectHandle {
public:
    TObjectHandle() = default;
    // A handle to `object` (none for null).
    TObjectHandle(const TQVXObject* object);

    TQVXObject* Get() const {
        const std::shared_ptr<TObjectLife> life = life_.lock();
        return life ? life->object : nullptr;
    }
    template <class T> T* As() const { return dynamic_cast<T*>(Get()); }
    TObjectId Id() const { return id_; }
    bool Alive() const { return Get() != nullptr; }
    explicit operator bool() const { return Alive(); }
    void Reset() {
        life_.reset();
        id_ = 0;
    }
    bool operator==(const TObjectHandle& other) const { return id_ == other.id_; }

private:
    std::weak_ptr<TObjectLife> life_;
    TObjectId id_ = 0;
};

// The living object with this id, or null.
TQVXObject* FindObjectById(TObjectId id);

} // namespace qv
