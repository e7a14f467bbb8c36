/*
 * Tests the online information check: parsing the fetched document, which addresses may be fetched
 * and which redirects may be followed, and the whole check driven through a fake fetcher, a fake
 * URL opener and a scripted dialog. The fixture builds a config from defaults, and every check
 * call passes the dialog, fetcher, opener and a number together in one bundle. Outcomes are read
 * from the returned info, the fakes' records, the dialogs shown and the last log line.
 */
#include "app/online_info.h"
#include "tests/app/config_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace qv;
using ::testing::ElementsAre;

// The header must be the whole first line exactly, with case and no trailing space; lines may end
// in CR LF, LF or CR. Later lines are trimmed key=value pairs split at the first equals sign, so
// "2.0=beta" keeps its second one, and lines without an equals sign are ignored. An empty document
// is Empty while a lone line break is Invalid. By these cases 1.2 is not newer, and 1.3 and
// 2.0=beta are.
TEST(OnlineInfo, ParsesTheDocument) {
    using S = TOnlineInfo::TStatus;
    struct Case {
        const char* doc;
        S status;
        const char* version;
        bool newer;
    } cases[] = {
        {"", S::Empty, "", false},
        {"\r\n", S::Invalid, "", false},
        {"Quarvenith online info ", S::Invalid, "", false}, // exactly the header
        {"quarvenith online info", S::Invalid, "", false},
        {"Quarvenith online info", S::Ok, "", false},
        {"Quarvenith online info\r\ncurrentVersion=1.2\r\n", S::Ok, "1.2", false},
        {"Quarvenith online info\ncurrentVersion=1.3", S::Ok, "1.3", true},
        {"Quarvenith online info\r  news = none \r  currentVersion=2.0=beta  \r", S::Ok, "2.0=beta", true},
        {"Quarvenith online info\nno equals here\ncurrentVersion\n", S::Ok, "", false},
    };
    for (const Case& k : cases) {
        const TOnlineInfo info = ParseOnlineInfo(k.doc);
        EXPECT_EQ(info.status, k.status) << k.doc;
        EXPECT_EQ(info.currentVersion, k.version) << k.doc;
        EXPECT_EQ(info.newerVersion, k.newer) << k.doc;
    }
}

TEST(OnlineInfo, OnlyHttpsOrHttpToThisComputerIsFetched) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://example.org/action/onlineInfo", true},
        {"HTTPS://Example.org", true},
        {"http://example.org/action/onlineInfo", false},
        {"http://127.0.0.1:8080/info", true},
        {"http://127.255.3.4/", true},
        {"http://localhost/", true},
        {"http://[::1]:99/", true},
        {"http://128.0.0.1/", false},
        {"http://127.0.0.1.evil.org/", false},
        {"http://127.0.0.1@evil.org/", false},
        {"http://evil.org#@127.0.0.1/", false},
        {"http://127.0.0.1\\@evil.org/", false},
        {"http://0127.0.0.1/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"example.org", false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(IsAllowedOnlineAddress(k.url), k.allowed) << k.url;
}

// A redirect target must itself be an allowed address, and a redirect from https may not go to
// http, not even to loopback.
TEST(OnlineInfo, RedirectsNeverFallFromHttpsToHttp) {
    EXPECT_TRUE(IsAllowedRedirect("https://a.org/x", "https://b.org/y"));
    EXPECT_FALSE(IsAllowedRedirect("https://a.org/x", "http://a.org/x"));
    EXPECT_FALSE(IsAllowedRedirect("https://a.org/x", "http://127.0.0.1/x"));
    EXPECT_TRUE(IsAllowedRedirect("http://127.0.0.1/x", "http://localhost/y"));
    EXPECT_TRUE(IsAllowedRedirect("http://127.0.0.1/x", "https://a.org/y"));
    EXPECT_FALSE(IsAllowedRedirect("http://127.0.0.1/x", "http://a.org/y"));
}

// Records every requested address and returns the preset answer; the timeout argument is ignored.
class TFakeFetcher : public IHttpFetcher {
public:
    THttpResult answer;
    std::vector<std::string> asked;
    THttpResult Get(const std::string& url, int) override {
        asked.push_back(url);
        return answer;
    }
};

// Records each address it is asked to open and reports success.
class TFakeOpener : public IUrlOpener {
public:
    std::vector<std::string> opened;
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

class OnlineCheckTest : public qvtest::ConfigBench {
protected:
    // Defaults are loaded so every test starts from the same settings.
    OnlineCheckTest() : config(Folders()) { config.LoadDefaults(); }
    TOnlineInfo Check(bool manual) {
        return CheckOnlineInformation(config, manual, {&platform.dialog, &fetcher, &opener, 100});
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& s : platform.dialog.Shown())
            t.push_back(s.text);
        return t;
    }
    TConfig config;
    TFakeFetcher fetcher;
    TFakeOpener opener;
};

// Answering No to the first question records that it was asked and disables the check. The second
// call neither asks, fetches nor logs.
TEST_F(OnlineCheckTest, TheUserIsAskedOnceAndADisabledCheckStopsThere) {
    platform.dialog.Answer(TMsgButton::No);
    EXPECT_FALSE(Check(false).checked);
    EXPECT_TRUE(config.onlineAsked);
    EXPECT_FALSE(config.onlineEnabled);
    EXPECT_FALSE(Check(false).checked); // not asked again
    EXPECT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_TRUE(fetcher.asked.empty());
    EXPECT_TRUE(Bodies().empty());
}

// The check is enabled but has no address, so nothing is fetched: the block is logged as failed
// and one dialog points to the log.
TEST_F(OnlineCheckTest, WithoutAnAddressItEndsAtOnceWithoutFetching) {
    config.onlineAsked = config.onlineEnabled = true;
    const TOnlineInfo info = Check(false);
    EXPECT_EQ(info.status, TOnlineInfo::TStatus::NotRetrieved);
    EXPECT_TRUE(fetcher.asked.empty());
    EXPECT_EQ(Bodies().front(), "Checking online information.");
    EXPECT_EQ(Bodies().back(), ".Error: Could not retrieve document.");
    EXPECT_THAT(Texts(), ElementsAre(::testing::HasSubstr("see the log")));
}

// Plain http to a remote host fails the address test, so the fetcher is never called.
TEST_F(OnlineCheckTest, ARefusedAddressIsNeverFetched) {
    config.onlineAsked = config.onlineEnabled = true;
    config.onlineAddress = "http://example.org/info";
    EXPECT_EQ(Check(false).status, TOnlineInfo::TStatus::NotRetrieved);
    EXPECT_TRUE(fetcher.asked.empty());
}

// By these cases 1.2 counts as the running version. A newer one asks whether to open the downloads
// page and opens it only on Yes. The same version shows a dialog only when the check comes from
// the menu. Empty, invalid and transport failures each log an error and show one dialog.
TEST_F(OnlineCheckTest, OutcomesOfAFetch) {
    struct Case {
        const char* name;
        THttpResult answer;
        bool manual;
        std::vector<TMsgButton> answers;
        const char* lastLog;
        size_t dialogs;
        size_t opened;
    } cases[] = {
        {"newer, yes",
         {true, "Quarvenith online info\r\ncurrentVersion=1.3\r\n", {}},
         false,
         {TMsgButton::Yes},
         ".Done.",
         1,
         1},
        {"newer, no",
         {true, "Quarvenith online info\r\ncurrentVersion=1.3\r\n", {}},
         false,
         {TMsgButton::No},
         ".Done.",
         1,
         0},
        {"same, at start",
         {true, "Quarvenith online info\r\ncurrentVersion=1.2\r\n", {}},
         false,
         {},
         ".Done.",
         0,
         0},
        {"same, from the menu",
         {true, "Quarvenith online info\r\ncurrentVersion=1.2\r\n", {}},
         true,
         {},
         ".Done.",
         1,
         0},
        {"empty", {true, "", {}}, false, {}, ".Error: Empty document received.", 1, 0},
        {"invalid", {true, "<html>", {}}, false, {}, ".Error: Invalid document received.", 1, 0},
        {"transport",
         {false, "", "Connection refused"},
         false,
         {},
         ".Error: Could not retrieve document.",
         1,
         0},
    };
    for (const Case& k : cases) {
        // Frees the log installed before and starts an empty one, so the last line checked belongs
        // to this case. Fresh platform and fakes keep dialogs and records from carrying over.
        delete Log;
        Log = new TLog();
        THeadlessPlatform headless;
        TFakeOpener localOpener;
        TFakeFetcher localFetcher;
        localFetcher.answer = k.answer;
        for (TMsgButton b : k.answers)
            headless.dialog.Answer(b);
        config.onlineAsked = config.onlineEnabled = true;
        config.onlineAddress = "https://info.example.org/action/onlineInfo";
        CheckOnlineInformation(config, k.manual, {&headless.dialog, &localFetcher, &localOpener, 100});
        EXPECT_THAT(localFetcher.asked, ElementsAre(config.onlineAddress)) << k.name;
        EXPECT_EQ(Bodies().back(), k.lastLog) << k.name;
        EXPECT_EQ(headless.dialog.Shown().size(), k.dialogs) << k.name;
        ASSERT_EQ(localOpener.opened.size(), k.opened) << k.name;
        if (k.opened) {
            EXPECT_EQ(localOpener.opened[0], kDownloadsPage) << k.name;
        }
        // Every scripted answer must be used, so a case cannot pass while a question it expects
        // goes unasked.
        EXPECT_EQ(headless.dialog.UnusedAnswers(), 0u) << k.name;
    }
}

} // namespace
