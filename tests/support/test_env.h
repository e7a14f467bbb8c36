#pragma once
// Where tests find their data: fixtures in the source tree, the unpacked LDraw library in the build tree.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace qvtest {

// Folder of the small hand-made fixtures (tests/data).
std::filesystem::path DataDir();
// Folder holding the built executables (quarvenith, qvx).
std::filesystem::path BinDir();
// The root of the source tree (shipped assets such as languages/english.xml).
std::filesystem::path SourceDir();
// The shared material beside the checkout (ldraw/, models/).
std::filesystem::path SharedDir();
// The unpacked official library, or empty when the archive was absent (the caller skips).
std::filesystem::path LDrawDir();
// A fresh, empty temporary folder removed when the returned object dies.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or, with a null value, removes) an environment variable for the lifetime of the object.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~TScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace qvtest

// Skips the current test with a clear message when the real LDraw library is not available.
#define QV_REQUIRE_LDRAW(dirVar)                                                                             \
    const std::filesystem::path dirVar = qvtest::LDrawDir();                                                 \
    if (dirVar.empty())                                                                                      \
    GTEST_SKIP() << "the LDraw library archive (../shared/ldraw) is absent; skipping the real-library test"
