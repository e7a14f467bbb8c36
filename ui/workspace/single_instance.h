#pragma once
// One running program per user and data root. The first start holds a lock file and listens on a local
// socket in the user's runtime folder (owner-only access); a second start sends its file argument there
// and exits.

#include "app/startup.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace qv {

class TQtSingleInstance : public QObject, public ISingleInstance {
    Q_OBJECT
public:
    // `key` separates independent installations (the data root); files received go to `onFile`.
    explicit TQtSingleInstance(const QString& key);
    ~TQtSingleInstance() override;

    TResult Acquire() override;
    void HandOver(const std::string& fileArgument) override;
    void Release() override;

    // Files received before the receiver is ready are kept and delivered when it is set.
    void SetReceiver(std::function<void(const std::string&)> onFile);
    QString SocketPath() const { return socketPath_; }

    static constexpr int kTimeoutMs = 3000;

private:
    void OnNewConnection();
    void Deliver(const std::string& file);

    QString lockPath_, socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    std::function<void(const std::string&)> receiver_;
    std::vector<std::string> pending_;
};

} // namespace qv
