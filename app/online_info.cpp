/*
 * Decides which addresses the program may contact online, parses the version document fetched from
 * them and runs the whole check. CheckOnlineInformation asks the user once whether checking is
 * wanted and stores the answer in the configuration. It fetches the configured address only when
 * IsAllowedOnlineAddress accepts it, and opens the downloads page only after the user confirms a
 * newer version. The log block it opens is closed either by the error line or by Done.
 */
#include "app/online_info.h"

#include "app/config.h"
#include "app/key_text.h"
#include "app/log.h"
#include "app/platform.h"
#include "app/version.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"

namespace qv {

namespace {

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    // Dotted IPv4 with four decimal parts, the first 127.
    std::vector<std::string> parts;
    size_t pos = 0;
    for (;;) {
        size_t dot = host.find('.', pos);
        parts.push_back(host.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos));
        if (dot == std::string::npos) break;
        pos = dot + 1;
    }
    if (parts.size() != 4) return false;
    for (const std::string& p : parts) {
        if (p.empty() || p.size() > 3 || p.find_first_not_of("0123456789") != std::string::npos) return false;
        // A part that does not convert gets the default 256 and is rejected together with the
        // out-of-range ones.
        if (StrToIntDef(p, 256) > 255) return false;
    }
    return parts[0] == "127";
}

// The lines of a document, splitting at CR LF, LF or CR; a last line without its end still counts.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

TMsgButton Ask(IMessageDialog* dialog, const std::string& text) {
    // Without a dialog the answer is No, so a run without one never enables online checks or opens
    // the downloads page.
    if (!dialog) return TMsgButton::No;
    return dialog->Show(TextOfKeyOr("Confirm", "Confirm"), text, Buttons({TMsgButton::Yes, TMsgButton::No}),
                        TMsgButton::Yes);
}

void Tell(IMessageDialog* dialog, const std::string& text) {
    if (dialog)
        dialog->Show(TextOfKeyOr("Message", "Message"), text, Buttons({TMsgButton::Ok}), TMsgButton::Ok);
}

} // namespace

bool SplitUrl(std::string_view url, std::string& scheme, std::string& host) {
    scheme.clear();
    host.clear();
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    scheme = LowerCase(url.substr(0, colon));
    if (scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") != std::string::npos)
        return false;
    std::string_view rest = url.substr(colon + 3);
    // A backslash is a path separator to some parsers and part of the host to others: refuse it.
    if (rest.find('\\') != std::string_view::npos) return false;
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Only the text after the last '@' can be the host, so user information that contains '@'
    // cannot pose as the host.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = LowerCase(authority.substr(1, close - 1));
    } else {
        host = LowerCase(authority.substr(0, authority.find(':')));
    }
    return !host.empty();
}

bool IsAllowedOnlineAddress(std::string_view url) {
    std::string scheme, host;
    if (!SplitUrl(url, scheme, host)) return false;
    // Plain http is allowed only to the local machine; every other scheme is refused.
    if (scheme == "https") return true;
    return scheme == "http" && IsLoopbackHost(host);
}

bool IsAllowedRedirect(std::string_view from, std::string_view to) {
    std::string fromScheme, toScheme, host;
    if (!SplitUrl(from, fromScheme, host) || !SplitUrl(to, toScheme, host)) return false;
    // A redirect may not leave https, and its target must itself be an allowed address.
    if (fromScheme == "https" && toScheme != "https") return false;
    return IsAllowedOnlineAddress(to);
}

TOnlineInfo ParseOnlineInfo(std::string_view document) {
    TOnlineInfo info;
    const std::vector<std::string> lines = Lines(document);
    if (lines.empty()) {
        info.status = TOnlineInfo::TStatus::Empty;
        return info;
    }
    // The first line must equal the header exactly. Later lines are trimmed and split at "=",
    // lines without one are skipped, and a repeated currentVersion replaces the earlier value.
    if (lines[0] != kOnlineInfoHeader) {
        info.status = TOnlineInfo::TStatus::Invalid;
        return info;
    }
    info.status = TOnlineInfo::TStatus::Ok;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string name, value;
        if (!SplitOnce(Trim(lines[i]), "=", name, value)) continue;
        if (name == "currentVersion") {
            info.currentVersion = value;
            // Any version other than this build's counts as newer; versions are not ordered.
            info.newerVersion = value != kVersion;
        }
    }
    return info;
}

std::string OnlineErrorText(TOnlineInfo::TStatus status) {
    switch (status) {
    case TOnlineInfo::TStatus::NotRetrieved:
        return "Could not retrieve document.";
    case TOnlineInfo::TStatus::Empty:
        return "Empty document received.";
    case TOnlineInfo::TStatus::Invalid:
        return "Invalid document received.";
    case TOnlineInfo::TStatus::Ok:
        break;
    }
    return {};
}

TOnlineInfo CheckOnlineInformation(TConfig& config, bool manual, const TOnlineServices& services) {
    // The question is asked only until it has been answered once; a manual check runs even when
    // online checks are disabled.
    if (!config.onlineAsked) {
        config.onlineEnabled =
            Ask(services.dialog, TextOfKeyOr("ConfirmEnableOnlineInfo",
                                             "Do you want Quarvenith to check online for news and new "
                                             "versions when it starts?")) == TMsgButton::Yes;
        config.onlineAsked = true;
    }
    TOnlineInfo info;
    if (!manual && !config.onlineEnabled) return info;
    info.checked = true;
    Logger().Add(llInfo, "Checking online information.", liOpen);
    const std::string& address = config.onlineAddress;
    if (address.empty()) {
        Logger().Add(llDetail, "No online information address is configured.");
    } else if (!IsAllowedOnlineAddress(address)) {
        Logger().AddFmt(llWarning, "Refused the online information address \"%1\": only https is used.",
                        liNone, {address});
    } else if (services.fetcher) {
        THttpResult r = services.fetcher->Get(address, services.timeoutMs);
        if (r.ok)
            info = ParseOnlineInfo(r.body);
        else
            Logger().AddFmt(llDetail, "%1", liNone, {r.error});
        info.checked = true;
    }
    // Any status but Ok closes the log block with its error text and points the user to the log.
    if (info.status != TOnlineInfo::TStatus::Ok) {
        Logger().Add(llError, OnlineErrorText(info.status), liClose);
        Tell(services.dialog,
             TextOfKeyOr("OnlineErrorSeeLog",
                         "The online information could not be read; see the log for details."));
        return info;
    }
    // The downloads page opens only when a newer version was found, the user said Yes and an
    // opener is present; the question comes before the opener is checked.
    if (info.newerVersion &&
        Ask(services.dialog,
            FormatMsg(
                TextOfKeyOr("OnlineThereIsANewerVersion",
                            "A newer version (%1) is available. Do you want to open the downloads page?"),
                {info.currentVersion})) == TMsgButton::Yes &&
        services.opener)
        services.opener->Open(kDownloadsPage);
    Logger().Done();
    // Only a manual check reports that nothing is new, so a check at start-up stays silent.
    if (manual && !info.newerVersion)
        Tell(services.dialog, TextOfKeyOr("OnlineNoNewInfoAvail", "There is no new information available."));
    return info;
}

} // namespace qv
