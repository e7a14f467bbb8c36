// Any input, taken as a data file: open it, walk the name index and read every chain. Damage must be
// reported, never followed. A file that passes Verify must stay sound through a write, a shrinking
// rewrite and a delete (which may compact it), keep every other stream's bytes, and reopen clean.

#include "foundation/data_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what, const qv::TKQDataFile& file) {
    std::fprintf(stderr, "data_file_fuzz: %s (%s)\n", what, qv::DataFileResultText(file.LastResult()));
    std::abort();
}

const std::string& ScratchPath() {
    static const std::string path = "/tmp/qv-data-file-fuzz-" + std::to_string(getpid()) + ".bin";
    return path;
}

bool WriteScratch(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// What ReadStream gives back for `bytes`: whole data areas, zero-filled.
std::string Padded(std::string_view bytes, int area) {
    const size_t blocks = bytes.empty() ? 1 : (bytes.size() + size_t(area) - 1) / size_t(area);
    std::string out(bytes);
    out.resize(blocks * size_t(area), '\0');
    return out;
}

void CheckChanges(qv::TKQDataFile& file, std::map<std::string, std::string>& expected, const uint8_t* data,
                  size_t size) {
    const int area = file.DataAreaSize();
    const std::string fresh(size_t(data[size - 1]) * 7, static_cast<char>(data[0] | 1));
    if (file.WriteStream("zz/fuzz-new.dat", fresh))
        expected["zz/fuzz-new.dat"] = Padded(fresh, area);
    else
        Fail("write to a sound file failed", file);
    if (file.NameCount() > 1) {
        const std::string name = file.NameAt(0);
        if (!file.WriteStream(name, "x")) Fail("rewrite of a sound stream failed", file);
        expected[name] = Padded("x", area);
    }
    if (file.NameCount() > 2) {
        const std::string name = file.NameAt(file.NameCount() - 2);
        if (!file.DeleteStream(file.NameCount() - 2)) Fail("delete of a sound stream failed", file);
        expected.erase(name);
    }
    if (!file.Verify()) Fail("changes broke a sound file", file);
    qv::TKQMemoryStream stream;
    for (const auto& [name, bytes] : expected) {
        if (!file.ReadStream(name, stream)) Fail("a stream went missing", file);
        if (stream.View() != bytes) Fail("a stream changed", file);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || !WriteScratch(data, size)) return 0;
    qv::TKQDataFile file;
    if (!file.Open(ScratchPath())) {
        if (file.IsOpen()) Fail("a failed open left the file open", file);
        return 0;
    }
    const bool sound = file.Verify();
    const bool wasClean = file.WasClean();
    std::map<std::string, std::string> expected;
    qv::TKQMemoryStream stream;
    for (int i = 0; i < file.NameCount(); ++i) {
        const std::string name = file.NameAt(i);
        const bool read = file.ReadStream(name, stream);
        if (sound && !read) Fail("a verified stream did not read", file);
        if (read) expected[name] = std::string(stream.View());
    }
    if (!sound) return 0; // damaged files are only read: the owner replaces them

    CheckChanges(file, expected, data, size);
    file.Close();
    if (!file.Open(ScratchPath())) Fail("a closed file did not reopen", file);
    // A file found marked stays marked; one found clean must be clean again.
    if (file.WasClean() != wasClean) Fail("the clean mark changed", file);
    if (!file.Verify() || file.NameCount() != int(expected.size())) Fail("reopened file differs", file);
    return 0;
}
