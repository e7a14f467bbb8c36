#pragma once
// Writers never replace what they read: an output that names one of the command's input files (by any
// path, link or spelling) is refused before anything is written.

#include "apps/qvx/qvx_commands.h"

#include <string>
#include <vector>

namespace qvx {

// True when `a` and `b` are the same file: the same file on disk when both exist, else the same path
// once made absolute and normal.
bool SameFile(const std::string& a, const std::string& b);

// -1 when `out` is none of `inputs`, else the exit code of the usage line printed (`option` names the
// output, e.g. "--ldr").
int RefuseOwnInput(const TContext& ctx, const std::string& option, const std::string& out,
                   const std::vector<std::string>& inputs);

} // namespace qvx
