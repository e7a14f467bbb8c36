// The online information check through the real Qt fetcher, against a small HTTP server on 127.0.0.1
// that the test runs in its own event loop.
#include "app/config.h"
#include "app/log.h"
#include "app/online_info.h"
#include "app/platform_headless.h"
#include "tests/support/test_env.h"
#include "ui/config/qt_config_services.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <optional>

namespace {

using namespace qv;

// Answers every request for a path from a fixed table (HTTP/1.0, then closes); a path missing from
// the table is never answered.
class TTinyHttpServer {
public:
    // Keyed by the request path exactly as it stands in the request line, such as "/empty"; each
    // value is the whole raw response, headers included.
    std::map<std::string, std::string> responses;
    TTinyHttpServer() {
        // Listening on port 0 lets the system pick a free port, which Url reads back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // Drains every pending connection, as one newConnection signal can stand for several.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // The socket is the context object, so the handler goes with it; readyRead may
                // fire several times while a request arrives in pieces.
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Serve(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }
    static std::string Ok(const std::string& body) {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    static std::string Redirect(const std::string& to) {
        return "HTTP/1.0 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }

private:
    void Serve(QTcpSocket* s) {
        // peek leaves the bytes buffered, so a partial request waits until the blank line ending
        // its headers arrives; only then are they consumed.
        const QByteArray request = s->peek(s->bytesAvailable());
        if (!request.contains("\r\n\r\n")) return;
        s->readAll();
        // The path is the second space-separated word, as in "GET /empty HTTP/1.1"; an empty path
        // matches no entry.
        const QList<QByteArray> words = request.split(' ');
        const std::string path = words.size() > 1 ? words[1].toStdString() : "";
        auto it = responses.find(path);
        // The connection stays open, so the client can only end by timing out, as the /silent test
        // needs.
        if (it == responses.end()) return; // never answers
        s->write(it->second.data(), static_cast<qint64>(it->second.size()));
        // disconnectFromHost writes out pending data before closing, which ends the HTTP/1.0
        // response.
        s->disconnectFromHost();
    }
    QTcpServer server_;
};

// Records each URL instead of opening it and reports success.
class TRecordingOpener : public IUrlOpener {
public:
    std::vector<std::string> opened;
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

class OnlineFetchTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so home exists before config takes its program and
    // data folders inside it.
    OnlineFetchTest() : config({(home.Path() / "program/").string(), (home.Path() / "data/").string()}) {
        // Log is global; each test gets a fresh one, deleted again in the destructor.
        Log = new TLog();
        config.LoadDefaults();
        // Online access counts as already asked about and allowed.
        config.onlineAsked = config.onlineEnabled = true;
    }
    ~OnlineFetchTest() override {
        delete Log;
        Log = nullptr;
    }
    // Drops the fixed-width time prefix; expects at least one logged line.
    std::string LastLog() const { return Log->Lines().back().text.substr(TLog::kTimeWidth); }
    TOnlineInfo Check(const std::string& url, int timeoutMs = 3000) {
        config.onlineAddress = url;
        return CheckOnlineInformation(config, false, {&platform.dialog, &fetcher, &opener, timeoutMs});
    }

    qvtest::TTempDir home;
    THeadlessPlatform platform;
    TConfig config;
    TTinyHttpServer server;
    TQtHttpFetcher fetcher;
    TRecordingOpener opener;
};

TEST_F(OnlineFetchTest, ANewerVersionOffersTheDownloadsPage) {
    server.responses["/action/onlineInfo"] =
        TTinyHttpServer::Ok("Quarvenith online info\r\ncurrentVersion=1.3\r\nnews=bricks\r\n");
    // Queued before the check, so the headless dialog answers Yes when it is shown.
    platform.dialog.Answer(TMsgButton::Yes);
    const TOnlineInfo info = Check(server.Url("/action/onlineInfo"));
    EXPECT_EQ(info.status, TOnlineInfo::TStatus::Ok);
    EXPECT_EQ(info.currentVersion, "1.3");
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_NE(platform.dialog.Shown()[0].text.find("1.3"), std::string::npos);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], kDownloadsPage);
    EXPECT_EQ(LastLog(), ".Done.");
}

TEST_F(OnlineFetchTest, FailuresEndWithTheirLogLine) {
    server.responses["/empty"] = TTinyHttpServer::Ok("");
    server.responses["/invalid"] = TTinyHttpServer::Ok("<html>Quarvenith online info</html>\r\n");
    server.responses["/missing"] = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    // Points to a host other than this computer over plain http; the case below expects the
    // retrieval failure for it.
    server.responses["/away"] = TTinyHttpServer::Redirect("http://192.0.2.1/action/onlineInfo");
    server.responses["/moved"] = TTinyHttpServer::Redirect(server.Url("/empty"));
    // A port nobody listens on: take one and free it again.
    std::string closedPort;
    {
        // The probe takes a free port and closes it when it leaves the scope, leaving a URL on a
        // port with no listener.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        closedPort = "http://127.0.0.1:" + std::to_string(probe.serverPort()) + "/x";
    }
    const struct {
        std::string url;
        const char* log;
    } cases[] = {
        {server.Url("/empty"), ".Error: Empty document received."},
        {server.Url("/moved"), ".Error: Empty document received."}, // a redirect on this computer is followed
        {server.Url("/invalid"), ".Error: Invalid document received."},
        {server.Url("/missing"), ".Error: Could not retrieve document."},
        {server.Url("/away"), ".Error: Could not retrieve document."}, // never to http elsewhere
        {closedPort, ".Error: Could not retrieve document."},
    };
    for (const auto& k : cases) {
        Check(k.url);
        EXPECT_EQ(LastLog(), k.log) << k.url;
    }
    // No failure opens a page, and each one shows exactly one dialog, so the count equals the six
    // cases.
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(platform.dialog.Shown().size(), std::size(cases)); // "see the log" each time
}

TEST_F(OnlineFetchTest, AServerThatNeverAnswersTimesOut) {
    QElapsedTimer t;
    t.start();
    // A 300 ms limit: the check must end after at least 200 ms but well before the 3000 ms
    // default.
    Check(server.Url("/silent"), 300);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_GE(t.elapsed(), 200);
    EXPECT_EQ(LastLog(), ".Error: Could not retrieve document.");
    // The line before the final failure names the time limit that ran out.
    EXPECT_NE(Log->Lines()[Log->Lines().size() - 2].text.find("No answer within 300 ms."), std::string::npos);
}

TEST_F(OnlineFetchTest, TheOpenerOpensOnlyHttpsPages) {
    TQtUrlOpener real;
    // Both addresses are refused because neither uses https.
    EXPECT_FALSE(real.Open("http://example.org/"));
    EXPECT_FALSE(real.Open("file:///etc/passwd"));
}

} // namespace
