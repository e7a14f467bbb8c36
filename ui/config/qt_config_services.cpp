/*
 * Implements the configuration's Qt services: a folder chooser over the file browser, a blocking
 * HTTP GET and a page opener limited to https. Get checks the address twice, once as a string and
 * once as Qt parsed it. It then runs the request in a local event loop under one timeout and vets
 * each redirect before Qt may follow it.
 */
#include "ui/config/qt_config_services.h"

#include "ui/browser/file_browser.h"
#include "ui/common/qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace qv {

bool TQtFolderChooser::Choose(const std::string& title, const std::string& startFolder, std::string& folder) {
    TBrowseRequest request{.title = title, .setting = "genDir", .folder = startFolder, .mode = TBrowseMode::Folder};
    // A confirmed but empty folder counts as a cancel and leaves `folder` unchanged.
    if (!BrowseFiles(request) || request.folder.empty()) return false;
    folder = request.folder;
    return true;
}

namespace {

// The rules checked on what Qt itself parsed, so a URL the two parsers read differently is refused.
bool AllowedByQt(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    // QUrl gives an IPv6 host without brackets, so they are put back to keep the rebuilt
    // scheme-and-host string parseable; only scheme and host are rechecked this way.
    const QString host = url.host().contains(':') ? "[" + url.host() + "]" : url.host();
    return IsAllowedOnlineAddress(FromQt(url.scheme() + "://" + host + "/"));
}

} // namespace

THttpResult TQtHttpFetcher::Get(const std::string& address, int timeoutMs) {
    THttpResult result;
    const QUrl url(ToQt(address), QUrl::StrictMode);
    if (!IsAllowedOnlineAddress(address) || !AllowedByQt(url)) {
        result.error = "Refused address \"" + address + "\".";
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // With this policy Qt follows a redirect only after redirectAllowed is emitted, which the
    // handler below does for approved targets only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false, refused = false;
    QUrl current = url;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& target) {
        // `current` holds the last approved URL, so a relative target resolves against the hop
        // that sent it, and each hop is judged as a pair.
        const QUrl next = current.resolved(target);
        if (IsAllowedRedirect(FromQt(current.toString()), FromQt(next.toString())) && AllowedByQt(next)) {
            current = next;
            emit reply->redirectAllowed();
        } else {
            refused = true;
            result.error = "Refused the redirect to \"" + FromQt(next.toString()) + "\".";
            reply->abort();
        }
    });
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // Skipped when the reply has already finished; user input is held back while waiting.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked first, since the abort also sets a reply error; a refused redirect keeps the message
    // set in its handler. Only 2xx counts as success, e.g. a 404 gives "HTTP status 404.".
    if (timedOut) {
        result.error = "No answer within " + std::to_string(timeoutMs) + " ms.";
    } else if (!refused && reply->error() != QNetworkReply::NoError) {
        result.error = FromQt(reply->errorString());
    } else if (!refused && (status < 200 || status > 299)) {
        result.error = "HTTP status " + std::to_string(status) + ".";
    } else if (!refused) {
        result.ok = true;
        result.body = reply->readAll().toStdString();
    }
    delete reply;
    return result;
}

bool TQtUrlOpener::Open(const std::string& address) {
    const QUrl url(ToQt(address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "https") return false;
    return QDesktopServices::openUrl(url);
}

} // namespace qv
