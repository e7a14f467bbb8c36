/*
 * Resolves the folders that tests read from, each of which a non-empty environment variable can
 * override. Also provides a temporary folder that deletes itself and helpers that read or write a
 * whole file as bytes.
 */
#include "tests/support/test_env.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace qvtest {

namespace fs = std::filesystem;

static fs::path FromEnv(const char* name, const char* builtIn) {
    const char* v = std::getenv(name);
    return (v && *v) ? fs::path(v) : fs::path(builtIn);
}

fs::path DataDir() {
    return FromEnv("QV_TEST_DATA", QV_TEST_DATA);
}
fs::path BinDir() {
    return FromEnv("QV_BIN_DIR", QV_BIN_DIR);
}
fs::path SourceDir() { return fs::path(QV_SOURCE_DIR); }
fs::path SharedDir() {
    return FromEnv("QV_SHARED_DIR", QV_SHARED_DIR);
}

fs::path LDrawDir() {
    fs::path dir = FromEnv("QV_LDRAW_DIR", QV_LDRAW_DIR);
    // The library counts as present only when the folder holds the .unpacked marker; otherwise the
    // empty path lets QV_REQUIRE_LDRAW skip the test.
    if (dir.empty() || !fs::exists(dir / ".unpacked")) return {};
    return dir;
}

TTempDir::TTempDir() {
    std::random_device rd;
    for (;;) {
        path_ = fs::temp_directory_path() / ("qvtest-" + std::to_string(rd()));
        // create_directory returns false when the random name already exists, so the loop draws
        // another name.
        if (fs::create_directory(path_)) break;
    }
}

TTempDir::~TTempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace qvtest
