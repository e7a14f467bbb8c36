#pragma once
// The store behind the LDraw cache: named records in one file, with a version text and a clean flag.
// The library talks to it only through this interface, so the container format stays in one place
// (the data file of the foundation layer) and tests can use the in-memory store below.

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

class ILDCacheStore {
public:
    enum class TOpenResult {
        Opened,            // an existing, clean file of the right version
        Created,           // no file was there
        ReplacedOldFormat, // the version text differed; a new file replaces it
        ReplacedDirty,     // the file was not closed cleanly; a new file replaces it
        Failed
    };
    virtual ~ILDCacheStore() = default;
    // Opens the file at `path` (creating or replacing it as the result says); marks it in use (not clean).
    virtual TOpenResult Open(const std::string& path, std::string_view version, int blockSize) = 0;
    // Flushes, marks the file clean and closes it.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool Has(const std::string& key) = 0;
    virtual bool Read(const std::string& key, std::string& bytes) = 0;
    virtual bool Write(const std::string& key, std::string_view bytes) = 0;
    virtual void Remove(const std::string& key) = 0;
    // Removes every record whose key begins with `prefix` (case-insensitively).
    virtual void RemovePrefix(const std::string& prefix) = 0;
    virtual void Clear() = 0;
    virtual void Flush() = 0;
    // Brackets a run of reads and writes (a whole load): a store shared with other processes keeps its
    // lock from the first use inside until the end, rather than taking it for every record. Nested.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}
};

// Records in memory only; "opening" keeps what an earlier session of the same object stored. For tests,
// and the store in use until a file-backed one is installed.
class TLDMemoryCacheStore : public ILDCacheStore {
public:
    TOpenResult Open(const std::string& path, std::string_view version, int blockSize) override;
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    bool Has(const std::string& key) override;
    bool Read(const std::string& key, std::string& bytes) override;
    bool Write(const std::string& key, std::string_view bytes) override;
    void Remove(const std::string& key) override;
    void RemovePrefix(const std::string& prefix) override;
    void Clear() override { records_.clear(); }
    void Flush() override {}
    size_t Count() const { return records_.size(); }

private:
    static std::string Fold(std::string_view key);
    std::map<std::string, std::string> records_; // folded key -> record
    bool open_ = false, opened_before_ = false;
};

// The cache in a data file (the block container of the foundation layer), shared safely by every
// process that uses the same file: a lock file beside it ("<file>.lock") lets one process change it at
// a time while others wait, readers see only whole records, and each process reads the file's index
// again when another one changed it. A process that waits longer than `lockTimeoutMs` goes on
// without the cache for that operation (or batch).
std::unique_ptr<ILDCacheStore> CreateDataFileCacheStore(int lockTimeoutMs = 30000);
// The store the library uses unless given another: the data file.
std::unique_ptr<ILDCacheStore> CreateDefaultCacheStore();

} // namespace qv
