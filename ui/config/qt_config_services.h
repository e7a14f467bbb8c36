#pragma once
// The Qt side of the configuration's seams: the folder chooser, the HTTP GET of the online
// information check and opening the downloads page in the browser.

#include "app/folder_chooser.h"
#include "app/online_info.h"

namespace qv {

class TQtFolderChooser : public IFolderChooser {
public:
    bool Choose(const std::string& title, const std::string& startFolder, std::string& folder) override;
};

// A GET through QNetworkAccessManager, waiting in a local event loop. Redirects are checked one by one
// against the address rules; the whole request (redirects included) ends after the timeout.
class TQtHttpFetcher : public IHttpFetcher {
public:
    THttpResult Get(const std::string& url, int timeoutMs) override;
};

// QDesktopServices::openUrl for https pages only.
class TQtUrlOpener : public IUrlOpener {
public:
    bool Open(const std::string& url) override;
};

} // namespace qv
