#pragma once
// The options and set-up several qvx commands share, each parsed in one place: `--size WxH` and
// `--detail full|moving` (taken out of the arguments as TakeLibraryOption takes `--library`), and the
// LDraw library a command loads its models through.

#include "apps/qvx/qvx_commands.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qv {
enum class TLDDetail; // render/part_renderer.h
} // namespace qv

namespace qvx {

// Takes "--size WxH" out of `ctx.args`: -1 when absent or valid (then in width and height), else the
// usage line "bad size" and kUsage. A last "--size" without a value is left to the command.
int TakeSizeOption(TContext& ctx, int& width, int& height);

// Takes "--detail full|moving" out of `ctx.args`: -1 when absent or valid (then in `detail`), else the
// usage line `wrongValue` ("%1" stands for the value given) and kUsage. A last "--detail" without a
// value is left to the command.
int TakeDetailOption(TContext& ctx, std::optional<qv::TLDDetail>& detail, const std::string& wrongValue);

// Takes "--frames FIRST:LAST" out of `ctx.args`: -1 when absent or valid (then in first and last, and
// `given` set), else the usage line and kUsage. A last "--frames" without a value is left to the command.
int TakeFramesOption(TContext& ctx, int32_t& first, int32_t& last, bool& given);

// How a command uses the library.
struct TLibraryUse {
    // The LDraw cache on or off; unset: as configured.
    std::optional<bool> caching{};
    // Loading is logged as the configuration says; otherwise quietly.
    bool verbose = false;
    // The material files are read (colours for drawing).
    bool materials = false;
    // Without a usable LDraw folder there is no library.
    bool needsFolder = false;
};

// The LDraw library as the program sets it up from the user's configuration, its folder taken from
// `folder` (a --library value), else LDRAWDIR, else the configuration; none when the use needs a
// folder and there is no usable one.
std::unique_ptr<qv::TLDLibrary> OpenLibrary(const std::string& folder, const TLibraryUse& use);

} // namespace qvx
