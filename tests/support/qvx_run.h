#pragma once
// Runs qvx in-process and keeps what it printed, for tests of its commands.

#include "apps/qvx/qvx_commands.h"

#include <sstream>
#include <string>
#include <vector>

namespace qvtest {

struct TQvxResult {
    int code;
    std::string out, err;
};

inline TQvxResult RunQvx(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = qvx::Run(args, out, err);
    return {code, out.str(), err.str()};
}

} // namespace qvtest
