#pragma once
// What qvx commands on animations share: loading a package, or every package of a project, finding the
// animation by name, and evaluating one frame of it as the studio does.

#include "apps/qvx/package_session.h"
#include "apps/qvx/qvx_commands.h"

#include <cstdint>
#include <string>

namespace qv {
class TAnimation;
}

namespace qvx {

// Reads "FIRST:LAST" (--frames) with 0 <= FIRST <= LAST.
bool ParseFrames(const std::string& text, int32_t& first, int32_t& last);

class TAnimSession {
public:
    // Loads `file` (.qpk, or .qpj with its packages) and finds the animation named `name` (first match in
    // the project's package order). -1 when fine, else the exit code of the one error line printed.
    int Open(TContext& ctx, const std::string& file, const std::string& name);
    qv::TAnimation& Animation() const { return *animation_; }
    int32_t Fps() const;
    int32_t FrameCount() const;
    // Prepares the items and applies every action due at the frame's time; returns that time in ms.
    double EvaluateFrame(int32_t frame);

private:
    int LoadProject(TContext& ctx, const std::string& file);

    TPackageSession packages_;
    qv::TAnimation* animation_ = nullptr;
};

} // namespace qvx
