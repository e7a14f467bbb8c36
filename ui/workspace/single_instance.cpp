#include "ui/workspace/single_instance.h"

#include "ui/common/qt_platform.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace qv {

namespace {

QString RuntimeFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir;
}

// A hand-over message is a 4-byte big-endian length followed by the UTF-8 path; the receiver answers
// with one byte once it has the message, so the sender knows it was taken.
constexpr quint32 kMaxMessage = 1 << 16;

} // namespace

TQtSingleInstance::TQtSingleInstance(const QString& key) {
    const QString id = QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    const QString base = RuntimeFolder() + "/quarvenith-" + id;
    lockPath_ = base + ".lock";
    socketPath_ = base + ".sock";
}

TQtSingleInstance::~TQtSingleInstance() {
    Release();
}

ISingleInstance::TResult TQtSingleInstance::Acquire() {
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0); // a lock left by a dead process is stale whatever its age
    if (!lock_->tryLock(0)) {
        const auto error = lock_->error();
        lock_.reset();
        return error == QLockFile::LockFailedError ? TResult::HeldByOther : TResult::Error;
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath_); // a socket file left by a crash; we hold the lock
    if (!server_->listen(socketPath_)) {
        delete server_;
        server_ = nullptr;
        lock_->unlock();
        lock_.reset();
        return TResult::Error;
    }
    connect(server_, &QLocalServer::newConnection, this, &TQtSingleInstance::OnNewConnection);
    return TResult::Acquired;
}

void TQtSingleInstance::HandOver(const std::string& fileArgument) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kTimeoutMs)) return; // the first instance hangs or just went away
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    const QByteArray path = QByteArray::fromStdString(fileArgument);
    out << static_cast<quint32>(path.size());
    message.append(path);
    socket.write(message);
    if (socket.waitForBytesWritten(kTimeoutMs)) socket.waitForReadyRead(kTimeoutMs);
    socket.disconnectFromServer();
}

void TQtSingleInstance::Release() {
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    if (lock_) {
        lock_->unlock();
        lock_.reset();
    }
}

void TQtSingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QByteArray data = socket->peek(4 + kMaxMessage + 1);
            if (data.size() < 4) return;
            QDataStream in(data);
            quint32 size = 0;
            in >> size;
            if (size > kMaxMessage) { // not one of ours
                socket->abort();
                return;
            }
            if (static_cast<quint32>(data.size()) < 4 + size) return; // wait for the rest
            socket->read(4 + size);
            socket->write("k", 1);
            socket->flush();
            Deliver(data.mid(4, static_cast<qsizetype>(size)).toStdString());
        });
    }
}

void TQtSingleInstance::SetReceiver(std::function<void(const std::string&)> onFile) {
    receiver_ = std::move(onFile);
    std::vector<std::string> pending;
    pending.swap(pending_);
    for (const std::string& f : pending)
        Deliver(f);
}

void TQtSingleInstance::Deliver(const std::string& file) {
    if (receiver_)
        receiver_(file);
    else
        pending_.push_back(file);
}

} // namespace qv
