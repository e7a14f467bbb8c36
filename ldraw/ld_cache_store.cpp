#include "ldraw/ld_cache_store.h"

#include "foundation/data_file.h"
#include "foundation/memory_stream.h"

#include <filesystem>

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

class TLDDataFileCacheStore : public ILDCacheStore {
public:
    TOpenResult Open(const std::string& path, std::string_view version, int blockSize) override {
        file_.Close();
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        // The free table has 512 entries: 2 KB.
        auto create = [&] { return file_.CreateNew(path, blockSize, version, 2); };
        if (!std::filesystem::exists(path, ec)) return create() ? TOpenResult::Created : TOpenResult::Failed;
        const TKQDataFileResult r = file_.CheckedOpen(path, version);
        if (r == TKQDataFileResult::Ok) return TOpenResult::Opened;
        if (!create()) return TOpenResult::Failed;
        if (r == TKQDataFileResult::WrongVersion) return TOpenResult::ReplacedOldFormat;
        return TOpenResult::ReplacedDirty; // dirty, or damaged beyond use
    }
    void Close() override { file_.Close(); }
    bool IsOpen() const override { return file_.IsOpen(); }
    bool Has(const std::string& key) override { return file_.IsOpen() && file_.IndexOfName(key) >= 0; }
    bool Read(const std::string& key, std::string& bytes) override {
        if (!file_.ReadStream(key, stream_)) return false;
        bytes.assign(stream_.View());
        return true;
    }
    bool Write(const std::string& key, std::string_view bytes) override {
        return file_.WriteStream(key, bytes);
    }
    void Remove(const std::string& key) override {
        if (const int i = file_.IndexOfName(key); i >= 0) file_.DeleteStream(i);
    }
    void RemovePrefix(const std::string& prefix) override {
        for (int i = file_.NameCount() - 1; i >= 0; --i) {
            const std::string& n = file_.NameAt(i);
            if (n.size() >= prefix.size() && SameStart(n, prefix)) file_.DeleteStream(i);
        }
    }
    void Clear() override { file_.Clear(); }
    void Flush() override {
        if (file_.IsOpen() && file_.Modified()) file_.Flush();
    }

private:
    static bool SameStart(const std::string& name, const std::string& prefix) {
        for (size_t i = 0; i < prefix.size(); ++i) {
            char a = name[i], b = prefix[i];
            if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
            if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
            if (a != b) return false;
        }
        return true;
    }
    TKQDataFile file_;
    TKQMemoryStream stream_;
};

} // namespace

std::unique_ptr<ILDCacheStore> CreateDataFileCacheStore() {
    return std::make_unique<TLDDataFileCacheStore>();
}

std::unique_ptr<ILDCacheStore> CreateDefaultCacheStore() {
    return CreateDataFileCacheStore();
}

} // namespace qv
