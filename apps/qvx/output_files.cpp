/*
 * Detects when an output path names one of a command's inputs.
 */
#include "apps/qvx/output_files.h"

#include <filesystem>

namespace qvx {

bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // When both paths exist, the files themselves are compared, so links and other spellings of
    // one file match.
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    // Otherwise the absolute, normalised paths are compared.
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return pa == pb;
}

int RefuseOwnInput(const TContext& ctx, const std::string& option, const std::string& out,
                   const std::vector<std::string>& inputs) {
    // Empty input paths are skipped.
    for (const std::string& in : inputs)
        if (!in.empty() && SameFile(out, in))
            return ctx.Usage(option + " \"" + out + "\" is a file the command reads (\"" + in +
                             "\"); choose another file");
    return -1;
}

} // namespace qvx
