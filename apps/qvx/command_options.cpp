/*
 * Parses the --size, --detail and --frames options through one helper that pulls each name and
 * value pair out of the command's arguments, and builds the LDraw library a command loads through.
 * Each Take function returns -1 to let the command go on with the remaining arguments, or the exit
 * code of the first usage error. After such an error, ctx.args is left unchanged.
 */
#include "apps/qvx/command_options.h"

#include "apps/qvx/anim_session.h"
#include "apps/qvx/picture_limits.h"

#include "app/log.h"
#include "render/part_renderer.h"

#include <functional>

namespace qvx {

namespace {

// Takes every "`name` VALUE" out of `ctx.args`, handing each value to `take` (-1 to go on, else the exit
// code to stop with). A last `name` without a value stays where it is.
int TakeValueOption(TContext& ctx, const std::string& name,
                    const std::function<int(const std::string&)>& take) {
    std::vector<std::string> rest;
    auto& a = ctx.args;
    for (size_t i = 0; i < a.size(); ++i) {
        // A repeated option hands each value to `take` in order, so with valid values the last one
        // is what stays.
        if (a[i] == name && i + 1 < a.size()) {
            if (int rc = take(a[++i]); rc >= 0) return rc;
        } else {
            rest.push_back(a[i]);
        }
    }
    // The arguments are replaced only after every value has been accepted.
    a = std::move(rest);
    return -1;
}

} // namespace

int TakeSizeOption(TContext& ctx, int& width, int& height) {
    return TakeValueOption(ctx, "--size", [&](const std::string& v) {
        return ParsePictureSize(v, width, height) ? -1 : ctx.Usage("bad size \"" + v + "\" (WxH)");
    });
}

int TakeDetailOption(TContext& ctx, std::optional<qv::TLDDetail>& detail, const std::string& wrongValue) {
    return TakeValueOption(ctx, "--detail", [&](const std::string& v) {
        if (v == "full")
            detail = qv::TLDDetail::Full;
        else if (v == "moving")
            detail = qv::TLDDetail::Moving;
        else
            return ctx.Usage(qv::FormatMsg(wrongValue, {v}));
        return -1;
    });
}

int TakeFramesOption(TContext& ctx, int32_t& first, int32_t& last, bool& given) {
    return TakeValueOption(ctx, "--frames", [&](const std::string& v) {
        if (!ParseFrames(v, first, last))
            return ctx.Usage("--frames takes FIRST:LAST with 0 <= FIRST <= LAST");
        given = true;
        return -1;
    });
}

std::unique_ptr<qv::TLDLibrary> OpenLibrary(const std::string& folder, const TLibraryUse& use) {
    qv::TLDLibrarySettings settings = LDrawSettingsFor(folder);
    // A null library is returned only when the use asks for a folder and the settings have no
    // valid one.
    if (use.needsFolder && !settings.ldrawValid) return nullptr;
    if (use.caching) settings.enableCaching = *use.caching;
    // Loading is verbose only when both the configuration and the use ask for it.
    settings.verbose = settings.verbose && use.verbose;
    // The settings are copied into the lambda, so the library reads this adjusted copy.
    auto library = std::make_unique<qv::TLDLibrary>([settings] { return settings; });
    library->ApplyCacheSetting();
    if (use.materials) {
        library->ResetSpecialMaterials();
        library->ReloadMaterials();
    }
    return library;
}

} // namespace qvx
