#include "ldraw/ld_cache_store.h"

#include "foundation/data_file.h"
#include "foundation/memory_stream.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv {

std::string TLDMemoryCacheStore::Fold(std::string_view key) {
    std::string out(key);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

ILDCacheStore::TOpenResult TLDMemoryCacheStore::Open(const std::string&, std::string_view, int) {
    open_ = true;
    const bool existed = opened_before_;
    opened_before_ = true;
    return existed ? TOpenResult::Opened : TOpenResult::Created;
}

bool TLDMemoryCacheStore::Has(const std::string& key) {
    return open_ && records_.count(Fold(key)) != 0;
}

bool TLDMemoryCacheStore::Read(const std::string& key, std::string& bytes) {
    if (!open_) return false;
    auto it = records_.find(Fold(key));
    if (it == records_.end()) return false;
    bytes = it->second;
    return true;
}

bool TLDMemoryCacheStore::Write(const std::string& key, std::string_view bytes) {
    if (!open_) return false;
    records_[Fold(key)] = std::string(bytes);
    return true;
}

void TLDMemoryCacheStore::Remove(const std::string& key) {
    records_.erase(Fold(key));
}

void TLDMemoryCacheStore::RemovePrefix(const std::string& prefix) {
    const std::string p = Fold(prefix);
    for (auto it = records_.lower_bound(p); it != records_.end() && it->first.compare(0, p.size(), p) == 0;)
        it = records_.erase(it);
}

namespace {

bool SameStart(const std::string& name, const std::string& prefix) {
    if (name.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = name[i], b = prefix[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

// Every operation runs under the lock: shared to read, exclusive to change. The data file itself is
// marked in use only from the first change to the commit that ends the exclusive hold, so between holds
// it is always whole and clean, and a mark found under the lock means a writer died in the middle.
class TLDDataFileCacheStore : public ILDCacheStore {
public:
    explicit TLDDataFileCacheStore(int lockTimeoutMs) : timeoutMs_(lockTimeoutMs) {}
    ~TLDDataFileCacheStore() override { Close(); }

    TOpenResult Open(const std::string& path, std::string_view version, int blockSize) override {
        Close();
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        lockFd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lockFd_ < 0) return TOpenResult::Failed;
        path_ = path;
        version_ = std::string(version);
        blockSize_ = blockSize;
        if (!Lock(THold::Exclusive)) {
            Close();
            return TOpenResult::Failed;
        }
        TOpenResult result = TOpenResult::Opened;
        if (!std::filesystem::exists(path, ec)) {
            result = Create() ? TOpenResult::Created : TOpenResult::Failed;
        } else if (const TKQDataFileResult r = file_.CheckedOpen(path, version_, false);
                   r != TKQDataFileResult::Ok) {
            if (!Create())
                result = TOpenResult::Failed;
            else
                result = r == TKQDataFileResult::WrongVersion ? TOpenResult::ReplacedOldFormat
                                                              : TOpenResult::ReplacedDirty;
        }
        Unlock();
        if (result == TOpenResult::Failed) Close();
        return result;
    }
    void Close() override {
        batch_ = 0;
        Finish();
        file_.Detach();
        if (lockFd_ >= 0) ::close(lockFd_);
        lockFd_ = -1;
    }
    bool IsOpen() const override { return lockFd_ >= 0; }
    bool Has(const std::string& key) override {
        if (!Enter(THold::Shared)) return false;
        const bool found = file_.IndexOfName(key) >= 0;
        Leave();
        return found;
    }
    bool Read(const std::string& key, std::string& bytes) override {
        if (!Enter(THold::Shared)) return false;
        const bool ok = file_.ReadStream(key, stream_);
        if (ok) bytes.assign(stream_.View());
        Leave();
        return ok;
    }
    bool Write(const std::string& key, std::string_view bytes) override {
        const bool ok = Enter(THold::Exclusive) && BeginChange() && file_.WriteStream(key, bytes);
        Leave();
        return ok;
    }
    void Remove(const std::string& key) override {
        // Looked up under the shared lock first: most removals find nothing to remove.
        if (!Enter(THold::Shared)) return;
        if (file_.IndexOfName(key) >= 0 && Enter(THold::Exclusive) && BeginChange())
            if (const int i = file_.IndexOfName(key); i >= 0) file_.DeleteStream(i);
        Leave();
    }
    void RemovePrefix(const std::string& prefix) override {
        if (!Enter(THold::Shared)) return;
        if (AnyWithPrefix(prefix) && Enter(THold::Exclusive) && BeginChange())
            for (int i = file_.NameCount() - 1; i >= 0; --i)
                if (SameStart(file_.NameAt(i), prefix)) file_.DeleteStream(i);
        Leave();
    }
    void Clear() override {
        if (Enter(THold::Exclusive) && BeginChange()) file_.Clear();
        Leave();
    }
    void Flush() override {
        if (hold_ == THold::Exclusive && changing_) {
            file_.Commit();
            changing_ = false;
        }
    }
    void BeginBatch() override { ++batch_; }
    void EndBatch() override {
        if (batch_ > 0 && --batch_ == 0) Finish();
    }

private:
    enum class THold { None, Shared, Exclusive };

    // Opening or creating closes an open file first, which would write this store's view of it back:
    // that view is out of date here, so the file is let go without a word.
    bool Create() {
        file_.Detach();
        return file_.CreateNew(path_, blockSize_, version_, 2) && file_.Commit();
    }

    // Takes (or converts to) the lock, waiting up to the time-out.
    bool Lock(THold hold) {
        const int op = (hold == THold::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
        // Converting gives the shared hold up first: whatever was read under it is read again.
        if (hold_ != THold::None) hold_ = THold::None;
        while (::flock(lockFd_, op) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return false;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        hold_ = hold;
        return true;
    }
    void Unlock() {
        if (lockFd_ >= 0 && hold_ != THold::None) ::flock(lockFd_, LOCK_UN);
        hold_ = THold::None;
    }

    // Holds at least `hold` with the file as it is on disk now.
    bool Enter(THold hold) {
        if (lockFd_ < 0 || gaveUp_) return false;
        if (hold_ == THold::Exclusive || hold_ == hold) return file_.IsOpen();
        if (!Lock(hold)) {
            // Another process holds the cache too long: go on without it for the rest of the batch.
            gaveUp_ = batch_ > 0;
            Unlock();
            return false;
        }
        if (Sync()) return true;
        if (batch_ == 0) Unlock();
        return false;
    }
    // Ends the hold unless a batch keeps it.
    void Leave() {
        if (batch_ == 0) Finish();
    }
    void Finish() {
        Flush();
        Unlock();
        gaveUp_ = false;
    }
    bool Sync() {
        if (file_.IsOpen() && !file_.ChangedOnDisk()) return true;
        file_.Detach();
        if (file_.CheckedOpen(path_, version_, false) == TKQDataFileResult::Ok) return true;
        // Gone, marked by a writer that died in the middle, damaged or of another version: only the
        // exclusive holder starts it again.
        if (hold_ != THold::Exclusive) return Lock(THold::Exclusive) && Sync();
        return Create();
    }
    bool BeginChange() {
        if (!changing_) changing_ = file_.MarkInUse();
        return changing_;
    }
    bool AnyWithPrefix(const std::string& prefix) const {
        for (int i = 0; i < file_.NameCount(); ++i)
            if (SameStart(file_.NameAt(i), prefix)) return true;
        return false;
    }

    TKQDataFile file_;
    TKQMemoryStream stream_;
    std::string path_, version_;
    int blockSize_ = 0;
    int timeoutMs_;
    int lockFd_ = -1;
    THold hold_ = THold::None;
    int batch_ = 0;
    bool changing_ = false, gaveUp_ = false;
};

} // namespace

std::unique_ptr<ILDCacheStore> CreateDataFileCacheStore(int lockTimeoutMs) {
    return std::make_unique<TLDDataFileCacheStore>(lockTimeoutMs);
}

std::unique_ptr<ILDCacheStore> CreateDefaultCacheStore() {
    return CreateDataFileCacheStore();
}

} // namespace qv
