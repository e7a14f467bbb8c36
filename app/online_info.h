#pragma once
// The online information check: fetch a small text document, see whether a newer version exists, and
// offer the downloads page. Parsing, the address rules and the decisions live here; the HTTP GET and
// the browser are reached through the two interfaces below (Qt implementations in ui/).

#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TConfig;
class IMessageDialog;

// Where the downloads page lives. A constant of the program, never taken from the fetched document,
// so a tampered document cannot send the user elsewhere.
inline constexpr const char* kDownloadsPage = "https://downloads.quarvenith.invalid/";
inline constexpr const char* kOnlineInfoHeader = "Quarvenith online info";
inline constexpr int kOnlineTimeoutMs = 10000;

struct THttpResult {
    bool ok = false;   // a 2xx answer arrived
    std::string body;  // the document
    std::string error; // why not, for the log
};

class IHttpFetcher {
public:
    virtual ~IHttpFetcher() = default;
    // GET with redirects (never from https to http, never to an address the rules refuse); gives up
    // after `timeoutMs`.
    virtual THttpResult Get(const std::string& url, int timeoutMs) = 0;
};

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // Opens an https page in the user's browser.
    virtual bool Open(const std::string& url) = 0;
};

// https to anywhere, or http to this computer only (127.0.0.0/8, ::1, localhost) for local testing.
bool IsAllowedOnlineAddress(std::string_view url);
// A redirect is followed when its target is allowed and it does not fall from https to http.
bool IsAllowedRedirect(std::string_view from, std::string_view to);
// Lowercase scheme and host of an absolute URL ("" when it has none); IPv6 hosts without brackets.
bool SplitUrl(std::string_view url, std::string& scheme, std::string& host);

struct TOnlineInfo {
    enum class TStatus { Ok, NotRetrieved, Empty, Invalid };
    TStatus status = TStatus::NotRetrieved;
    std::string currentVersion; // empty when the document names none
    bool newerVersion = false;  // currentVersion is given and differs from ours
    bool checked = false;       // the check ran (it was enabled or asked for)
};
TOnlineInfo ParseOnlineInfo(std::string_view document);
// The log text of a failed status ("" for Ok).
std::string OnlineErrorText(TOnlineInfo::TStatus status);

struct TOnlineServices {
    IMessageDialog* dialog = nullptr;
    IHttpFetcher* fetcher = nullptr;
    IUrlOpener* opener = nullptr;
    int timeoutMs = kOnlineTimeoutMs;
};

// The check as start-up (manual = false) and the menu (manual = true) run it. Asks once whether to
// enable it at all; stops unless manual or enabled. Returns the outcome.
TOnlineInfo CheckOnlineInformation(TConfig& config, bool manual, const TOnlineServices& services);

} // namespace qv
